// The cache's fields by the keys the driver services hand to the PDL module (service entries
// 62 to 65): what the font download reads of a slot, of the download descriptor and of a slot's
// descriptor. Each answers FALSE for a key it does not know or a missing record.
#pragma once

#include "plat/basetypes.h"
#include "render/fontcache/download_font_cache.h"

// 1 identifier, 2 code map id, 3 glyph-id space, 10..15 the first six DownloadFontInfo values.
BOOL DLC_GetSlotField(const FontSlot* slot, DWORD key, ULONG_PTR* value);
// 1 download mode, 2 glyph format value, 3 shared buffer.
BOOL DLC_GetDescriptorValue(const DownloadFontCache* cache, DWORD key, ULONG_PTR* value);
// 1 code map id, 2 iUniq, 3 iTTUniq, 4 flFontType, 5 glyph format, 6 work buffer.
BOOL DLC_GetSlotDescriptorValue(const FontSlot* slot, DWORD key, ULONG_PTR* value);
// Only key 5 (glyph format) can be set.
BOOL DLC_SetSlotDescriptorValue(FontSlot* slot, DWORD key, ULONG_PTR value);
