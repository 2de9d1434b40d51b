/*
 * Decides for one character whether it can be printed from a downloaded font, and makes the
 * printer hold it if so. DLC_PlaceGlyph finds or builds the font's slot, picks an id, evicts fonts
 * until the glyph fits, downloads it and marks it in the slot's table. The cache does the
 * bookkeeping, while the caller's operations write to the printer. A glyph is marked after its
 * download succeeds, so a failed one is not taken for loaded.
 */
#include "render/fontcache/glyph_placement.h"

namespace {

// Rounds a character's size up to the printer's 4-byte granule.
DWORD Granule(DWORD n) { return n > 0xFFFFFFFCu ? 0xFFFFFFFCu : (n + 3) & ~DWORD(3); }

// The slot is cleared last because the removeFont operation still reads the font's identifier from
// it.
void Remove(DownloadFontCache* cache, const GlyphPlacementOps* ops, FontSlot* victim) {
  DLC_ReleaseSlotMemory(cache, victim);
  ops->removeFont(ops->context, victim);
  DLC_ClearSlot(cache, victim);
}

}  // namespace

FontSlot* DLC_FindFontSlot(DownloadFontCache* cache, const GlyphPlacementOps* ops) {
  for (LONG i = 0; i < cache->slotCount; ++i) {
    FontSlot* s = &cache->slots[i];
    if (s->identifier != 0 && ops->holdsFont(ops->context, s)) return s;
  }
  return nullptr;
}

LONG DLC_EvictFont(DownloadFontCache* cache, const GlyphPlacementOps* ops, FontSlot* protectedSlot, BOOL runPending) {
  FontSlot* victim = DLC_SelectVictim(cache);
  if (victim == nullptr) return kEvictNothing;
  if (victim == protectedSlot) {
    // The protected slot is pinned just for a second selection, then gets its old count back. If
    // it is chosen even so, no other font is left to remove.
    const DWORD count = DLC_UseCount(protectedSlot, 0, 0);
    DLC_UseCount(protectedSlot, kDlcUsePin, 0);
    victim = DLC_SelectVictim(cache);
    DLC_UseCount(protectedSlot, kDlcUseSet, count);
    if (victim == protectedSlot) {
      // The pending run still refers to this font, so nothing is removed until the caller has
      // printed it.
      if (runPending) return kEvictRunPending;
      Remove(cache, ops, victim);
      return kEvictProtectedRemoved;
    }
  }
  Remove(cache, ops, victim);
  return kEvictRemoved;
}

LONG DLC_PlaceGlyph(DownloadFontCache* cache, const GlyphPlacementOps* ops, WORD code, BOOL runPending,
                    FontSlot** out) {
  *out = nullptr;
  const GlyphCodeMap* map = DLC_FindCodeMap(cache, code);
  if (map == nullptr) return kPlaceAsImage;
  // Each pass either places the glyph or removes at least one font; the font's own removal
  // restarts it at most once per slot.
  for (LONG pass = 0; pass <= cache->slotCount + 1; ++pass) {
    const DWORD e = ops->headerEstimate(ops->context);
    FontSlot* slot = DLC_FindFontSlot(cache, ops);
    if (slot == nullptr) {
      if (!DLC_HeaderFits(cache, e)) {
        if (DLC_OccupiedCount(cache) == 0) return kPlaceAsImage;
        while (!DLC_HeaderFits(cache, e))
          if (DLC_EvictFont(cache, ops, nullptr, FALSE) == kEvictNothing) return kPlaceAsImage;
      }
      slot = DLC_AllocSlot(cache);
      // All slots are taken although memory may suffice; one eviction frees a slot and the
      // allocation is tried once more.
      if (slot == nullptr) {
        DLC_EvictFont(cache, ops, nullptr, FALSE);
        slot = DLC_AllocSlot(cache);
        if (slot == nullptr) return kPlaceNoSlot;
      }
      // Nothing is charged yet at this point, so freeing the slot is the whole cleanup.
      if (!ops->initSlot(ops->context, cache, slot, map)) {
        DLC_FreeSlot(cache, slot);
        return kPlaceFatal;
      }
      DLC_ChargeHeader(cache, slot, e);
      if (!ops->downloadHeader(ops->context, slot)) {
        // Never defined in the printer: nothing to remove there.
        DLC_ReleaseSlotMemory(cache, slot);
        DLC_FreeSlot(cache, slot);
        return kPlaceAsImage;
      }
    }
    const LONG loaded = DLC_IsGlyphLoaded(slot, code);
    if (loaded == 1) {
      *out = slot;
      return kPlaceInPrinter;
    }
    if (loaded < 0) return kPlaceAsImage;
    // This computes an id without reserving it; DLC_MarkGlyph records it below.
    const LONG id = DLC_AssignGlyphId(slot, code);
    if (id < 0) return kPlaceAsImage;
    const DWORD b = ops->glyphSize(ops->context, slot, code);
    if (b == 0) return kPlaceAsImage;
    // Memory is charged in whole granules: 13 bytes count as 16.
    const DWORD need = Granule(b);
    if (!DLC_Fits(cache, need)) {
      // A glyph that cannot fit beside one font header even in an otherwise empty printer is
      // drawn as an image: evicting for it would only remove and rebuild its own font forever.
      if (ULONGLONG(DLC_UnchargedMemory(cache)) + need + e > cache->memoryLimit) return kPlaceAsImage;
      bool restart = false;
      while (!DLC_FitsWithHeadroom(cache, need, e)) {
        const LONG r = DLC_EvictFont(cache, ops, slot, runPending);
        if (r == kEvictRunPending) {
          *out = slot;
          return kPlaceFlushRun;
        }
        if (r == kEvictNothing) return kPlaceAsImage;
        if (r == kEvictProtectedRemoved) {
          restart = true;
          break;
        }
      }
      // The font's own slot was removed, so slot and id are stale; the next pass builds the font
      // again.
      if (restart) continue;
    }
    DLC_ChargeGlyph(cache, slot, need);
    if (!ops->downloadChar(ops->context, slot, code, WORD(id))) return kPlaceAsImage;
    DLC_MarkGlyph(slot, code, WORD(id));
    *out = slot;
    return kPlaceInPrinter;
  }
  return kPlaceAsImage;
}

void DLC_CountPrinted(FontSlot* slot, DWORD characters) { DLC_UseCount(slot, kDlcUseAdd, characters); }

// Fonts are removed before the cache is destroyed because removeFont reads the slots. Without
// operations the cache is destroyed and nothing is written.
void DLC_CloseCache(DownloadFontCache* cache, const GlyphPlacementOps* ops) {
  if (cache == nullptr) return;
  for (LONG i = 0; i < cache->slotCount; ++i)
    if (cache->slots[i].identifier != 0 && ops != nullptr) ops->removeFont(ops->context, &cache->slots[i]);
  DLC_DestroyCache(cache);
}
