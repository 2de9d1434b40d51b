// Reader of the exported devmode stream. The reader state is the settings-stream cursor record
// the model option module reads its own part with: both cursors, the last valid byte of each
// area and the ok flag. Nothing outside either area is ever read; the first fault clears the
// flag and every loop stops there.
#pragma once

#include "config/options/settings_stream_context.h"
#include "plat/basetypes.h"

struct StreamList;

// FALSE (and the flag cleared) when the tag area is used up.
BOOL DM_ReadTagByte(SettingsStreamContext* reader, BYTE* out);
// FALSE (and the flag cleared) when fewer than count value bytes are left.
BOOL DM_ReadValueBytes(SettingsStreamContext* reader, BYTE* out, DWORD count);

// Reads one nested item list (up to its end byte) into the block. Strict readers clear the flag
// on an item id the list lacks; lenient ones step over it. Ids above maxId count as unknown.
void DM_ReadItemList(SettingsStreamContext* reader, const StreamList& list, BYTE* block, BOOL strict,
                     BYTE maxId = 0xFF);
