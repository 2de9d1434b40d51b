// The cache's fields by the keys the driver services hand to the PDL module (service entries
// 62 to 65): what the font download reads of a slot, of the download descriptor and of a slot's
// descriptor. Each answers FALSE for a key it does not know or a missing record. They only read
// the records' fields, so every layer that holds a slot may use them.
#pragma once

#include "plat/basetypes.h"
#include "render/fontcache/download_font_cache.h"

// 1 identifier, 2 code map id, 3 glyph-id space, 10..15 the first six DownloadFontInfo values.
inline BOOL DLC_GetSlotField(const FontSlot* slot, DWORD key, ULONG_PTR* value) {
  if (slot == nullptr || value == nullptr) return FALSE;
  const LONG info[6] = {slot->info.advanceX,   slot->info.advanceY,    slot->info.cxMax,
                        slot->info.cellHeight, slot->info.cellHeight2, slot->info.variablePitch};
  switch (key) {
    case 1: *value = ULONG_PTR(LONG_PTR(slot->identifier)); return TRUE;
    case 2: *value = slot->codeMapId; return TRUE;
    case 3: *value = slot->glyphIdSpace; return TRUE;
    default:
      if (key >= 10 && key <= 15) {
        *value = ULONG_PTR(LONG_PTR(info[key - 10]));
        return TRUE;
      }
      return FALSE;
  }
}

// 1 download mode, 2 glyph format value, 3 shared buffer.
inline BOOL DLC_GetDescriptorValue(const DownloadFontCache* cache, DWORD key, ULONG_PTR* value) {
  if (cache == nullptr || cache->descriptor == nullptr || value == nullptr) return FALSE;
  switch (key) {
    case 1: *value = cache->descriptor->downloadMode; return TRUE;
    case 2: *value = cache->descriptor->glyphFormat; return TRUE;
    case 3: *value = reinterpret_cast<ULONG_PTR>(cache->descriptor->sharedBuffer); return TRUE;
    default: return FALSE;
  }
}

// 1 code map id, 2 iUniq, 3 iTTUniq, 4 flFontType, 5 glyph format, 6 work buffer.
inline BOOL DLC_GetSlotDescriptorValue(const FontSlot* slot, DWORD key, ULONG_PTR* value) {
  if (slot == nullptr || slot->descriptor == nullptr || value == nullptr) return FALSE;
  const SlotDescriptor& d = *slot->descriptor;
  switch (key) {
    case 1: *value = d.codeMapId; return TRUE;
    case 2: *value = d.iUniq; return TRUE;
    case 3: *value = d.iTTUniq; return TRUE;
    case 4: *value = d.flFontType; return TRUE;
    case 5: *value = d.glyphFormat; return TRUE;
    case 6: *value = reinterpret_cast<ULONG_PTR>(d.workBuffer); return TRUE;
    default: return FALSE;
  }
}

// Only key 5 (glyph format) can be set.
inline BOOL DLC_SetSlotDescriptorValue(FontSlot* slot, DWORD key, ULONG_PTR value) {
  if (slot == nullptr || slot->descriptor == nullptr || key != 5) return FALSE;
  slot->descriptor->glyphFormat = DWORD(value);
  return TRUE;
}
