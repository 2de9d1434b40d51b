// Writer of the exported devmode stream: tag bytes and value bytes go into two areas side by
// side. With null cursors the writer only counts, which is how the exported size is found.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;
struct StreamList;

struct DevmodeStreamWriter {
  BYTE* tagCursor;    // null: count only
  BYTE* valueCursor;  // null: count only
  WORD tagCount;
  WORD valueCount;
  WORD flags;  // set by the module's serializer
};

void DM_PutTag(DevmodeStreamWriter* writer, BYTE tag);
void DM_PutValue(DevmodeStreamWriter* writer, const BYTE* bytes, DWORD count);
// Tag bytes (id, element type, count), then count elements of the element type's width.
void DM_PutArray(DevmodeStreamWriter* writer, BYTE id, const BYTE* elements, BYTE elementType, BYTE count);

// The items of one list, then its end byte; values come from the block.
void DM_PackItemList(DevmodeStreamWriter* writer, const StreamList& list, const BYTE* block);

// Packs the blocks of the object's section mask, then the module part (and the extension part,
// when one is loaded). With a header (the exported devmode being written), the counts are
// stored into it; without one the module only counts. Returns tag count << 16 | value count.
DWORD DM_PackPrivate(ConfigObject* object, DEVMODEW* internal, BYTE* exportedHeader, DevmodeStreamWriter* writer);
