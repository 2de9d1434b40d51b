/*
 * Keeps a fixed array of font slots and a running estimate of the printer memory they take. A slot
 * is claimed by DLC_AllocSlot, filled by DLC_InitSlot and then charged for its header and glyphs;
 * the same amounts go into the slot and into the cache total, so that eviction can give them back.
 * To evict, a caller picks a victim, releases its memory and only then clears or frees the slot,
 * since the release ignores a slot whose identifier is already 0. The fit tests change nothing,
 * and the charge functions do not check the limit themselves.
 */
#include "render/fontcache/download_font_cache.h"

#include <cstring>

#include "plat/heap.h"

namespace {

// Zero filling matters: a zero identifier marks a free slot, and null pointers let cleanup run
// over records that were never filled.
void* Alloc(HANDLE heap, SIZE_T bytes) { return HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes); }
void Free(HANDLE heap, void* p) {
  if (p != nullptr) HeapFree(heap, 0, p);
}

}  // namespace

DownloadFontCache* DLC_AllocCache(HANDLE heap) {
  auto* cache = static_cast<DownloadFontCache*>(Alloc(heap, sizeof(DownloadFontCache)));
  if (cache != nullptr) cache->heap = heap;
  return cache;
}

// Expects a freshly allocated cache, as pointers it already holds would be overwritten without
// being freed. All three allocations are made before the cache is touched, so a failure leaves it
// as it was. On success the cache takes over the shared buffer in the values; on failure the
// buffer stays with the caller.
BOOL DLC_InitCache(DownloadFontCache* cache, const DownloadFontCacheConfig* config, const DownloadDescriptor* values) {
  if (cache == nullptr || config == nullptr || values == nullptr || config->slotCount <= 0 ||
      config->codeMapCount == 0 || config->codeMaps == nullptr)
    return FALSE;
  auto* descriptor = static_cast<DownloadDescriptor*>(Alloc(cache->heap, sizeof(DownloadDescriptor)));
  auto* slots = static_cast<FontSlot*>(Alloc(cache->heap, sizeof(FontSlot) * SIZE_T(config->slotCount)));
  auto* maps = static_cast<GlyphCodeMap*>(Alloc(cache->heap, sizeof(GlyphCodeMap) * config->codeMapCount));
  if (descriptor == nullptr || slots == nullptr || maps == nullptr) {
    Free(cache->heap, descriptor);
    Free(cache->heap, slots);
    Free(cache->heap, maps);
    return FALSE;
  }
  cache->memoryLimit = config->memoryLimit;
  // With a limit of 0 the initial amount is dropped, and DLC_Fits then refuses every glyph.
  cache->memoryUsed = config->memoryLimit != 0 ? values->initialUsed : 0;
  *descriptor = *values;
  cache->descriptor = descriptor;
  cache->slotCount = config->slotCount;
  cache->slots = slots;
  std::memcpy(maps, config->codeMaps, sizeof(GlyphCodeMap) * config->codeMapCount);
  cache->codeMapCount = config->codeMapCount;
  cache->codeMaps = maps;
  return TRUE;
}

void DLC_DestroyCache(DownloadFontCache* cache) {
  if (cache == nullptr) return;
  HANDLE heap = cache->heap;
  // The slots go first because their glyph blocks and descriptors can be reached only through the
  // array freed below.
  if (cache->slots != nullptr)
    for (LONG i = 0; i < cache->slotCount; ++i) DLC_ClearSlot(cache, &cache->slots[i]);
  Free(heap, cache->codeMaps);
  Free(heap, cache->slots);
  if (cache->descriptor != nullptr) {
    Free(heap, cache->descriptor->sharedBuffer);
    Free(heap, cache->descriptor);
  }
  Free(heap, cache);
}

FontSlot* DLC_GetSlot(DownloadFontCache* cache, LONG index) {
  if (cache == nullptr || index < 0 || index >= cache->slotCount) return nullptr;
  return &cache->slots[index];
}

LONG DLC_SlotIndex(const DownloadFontCache* cache, const FontSlot* slot) {
  if (cache == nullptr || slot < cache->slots || slot >= cache->slots + cache->slotCount) return -1;
  return LONG(slot - cache->slots);
}

// Claims the first free slot by setting its identifier: slot 0 gets -1, slot 31 gets -32, so a
// claimed slot never reads as free. Null means the cache is full and the caller has to evict.
FontSlot* DLC_AllocSlot(DownloadFontCache* cache) {
  for (LONG i = 0; i < cache->slotCount; ++i) {
    if (cache->slots[i].identifier != 0) continue;
    cache->slots[i].identifier = -1 - i;
    return &cache->slots[i];
  }
  return nullptr;
}

// Fills a slot already claimed; the identifier is not changed, so after a failure the slot still
// counts as occupied until the caller frees it. On success the slot owns the work buffer in the
// values, which DLC_ClearSlot later frees.
BOOL DLC_InitSlot(DownloadFontCache* cache, FontSlot* slot, const GlyphCodeMap* map, const DownloadFontInfo* info,
                  const SlotDescriptor* values) {
  if (cache == nullptr || slot == nullptr || map == nullptr || info == nullptr || values == nullptr) return FALSE;
  auto* descriptor = static_cast<SlotDescriptor*>(Alloc(cache->heap, sizeof(SlotDescriptor)));
  if (descriptor == nullptr) return FALSE;
  if (!DLC_AllocGlyphTable(cache, map, slot)) {
    Free(cache->heap, descriptor);
    return FALSE;
  }
  *descriptor = *values;
  slot->descriptor = descriptor;
  slot->codeMapId = map->id;
  slot->glyphIdSpace = map->glyphIdSpace;
  // The map is referenced, not copied, so it must outlive the slot's use.
  slot->codeMap = map;
  slot->info = *info;
  slot->hashFull = 0;
  slot->useCount = 0;
  slot->chargedMemory = 0;
  return TRUE;
}

// Frees what the slot owns and makes it free for reuse, but carries its charge across the wipe.
// The cache total is not reduced here.
void DLC_ClearSlot(DownloadFontCache* cache, FontSlot* slot) {
  if (cache == nullptr || slot == nullptr) return;
  Free(cache->heap, slot->glyphBlock);
  if (slot->descriptor != nullptr) {
    Free(cache->heap, slot->descriptor->workBuffer);
    Free(cache->heap, slot->descriptor);
  }
  const DWORD charged = slot->chargedMemory;
  std::memset(slot, 0, sizeof(*slot));
  slot->chargedMemory = charged;
}

// Unlike DLC_ClearSlot this forgets the charge too, so DLC_ReleaseSlotMemory has to run first if
// the total is to drop.
void DLC_FreeSlot(DownloadFontCache* cache, FontSlot* slot) {
  DLC_ClearSlot(cache, slot);
  if (slot != nullptr) slot->chargedMemory = 0;
}

LONG DLC_OccupiedCount(const DownloadFontCache* cache) {
  LONG n = 0;
  for (LONG i = 0; i < cache->slotCount; ++i) n += cache->slots[i].identifier != 0;
  return n;
}

// Picks the lowest use count, and the lowest index on a tie: counts 5, 2, 2 give slot 1. A pinned
// slot comes back only when every occupied slot is pinned, so the caller must check for that. Null
// means no slot is occupied.
FontSlot* DLC_SelectVictim(DownloadFontCache* cache) {
  FontSlot* best = nullptr;
  for (LONG i = 0; i < cache->slotCount; ++i) {
    FontSlot* s = &cache->slots[i];
    if (s->identifier == 0) continue;
    if (best == nullptr || s->useCount < best->useCount) best = s;
  }
  return best;
}

DWORD DLC_UseCount(FontSlot* slot, DWORD operation, DWORD value) {
  switch (operation) {
    case kDlcUseSet: slot->useCount = value; break;
    case kDlcUseAdd: {
      // A busy font stops short of the pinned value rather than wrapping to a small count.
      const ULONGLONG sum = ULONGLONG(slot->useCount) + value;
      slot->useCount = sum >= kDlcPinnedUseCount ? kDlcPinnedUseCount - 1 : DWORD(sum);
      break;
    }
    case kDlcUsePin: slot->useCount = kDlcPinnedUseCount; break;
    // An unknown operation leaves the count alone and simply returns it.
    default: break;
  }
  return slot->useCount;
}

namespace {
// A glyph of estimated size 0 still counts as 1, in the fit tests and in the charge alike, so the
// two agree.
DWORD AtLeastOne(DWORD n) { return n == 0 ? 1 : n; }
}  // namespace

// The sum is taken in 64 bits so that a large request cannot wrap and seem to fit. When used
// equals the limit, n = 0 does not fit here, while DLC_HeaderFits accepts e = 0.
BOOL DLC_Fits(const DownloadFontCache* cache, DWORD n) {
  if (cache == nullptr) return FALSE;
  return ULONGLONG(cache->memoryUsed) + AtLeastOne(n) <= cache->memoryLimit;
}

BOOL DLC_HeaderFits(const DownloadFontCache* cache, DWORD e) {
  return ULONGLONG(cache->memoryUsed) + e <= cache->memoryLimit;
}

BOOL DLC_FitsWithHeadroom(const DownloadFontCache* cache, DWORD n, DWORD e) {
  return ULONGLONG(cache->memoryUsed) + AtLeastOne(n) + e <= cache->memoryLimit;
}

// Sets the slot's charge rather than adding to it, so it must come before the slot's first
// DLC_ChargeGlyph.
void DLC_ChargeHeader(DownloadFontCache* cache, FontSlot* slot, DWORD e) {
  slot->chargedMemory = e;
  cache->memoryUsed += e;
}

void DLC_ChargeGlyph(DownloadFontCache* cache, FontSlot* slot, DWORD n) {
  slot->chargedMemory += AtLeastOne(n);
  cache->memoryUsed += AtLeastOne(n);
}

void DLC_AddCacheMemory(DownloadFontCache* cache, DWORD n) {
  if (cache != nullptr) cache->memoryUsed += n;
}

void DLC_ReleaseSlotMemory(DownloadFontCache* cache, FontSlot* slot) {
  if (slot->identifier == 0) return;
  // Stops at 0 instead of wrapping: releasing 500 from a total of 300 leaves 0.
  cache->memoryUsed = slot->chargedMemory <= cache->memoryUsed ? cache->memoryUsed - slot->chargedMemory : 0;
  slot->chargedMemory = 0;
}

// With 1000 used and occupied slots charged 300 and 500, the answer is 200.
DWORD DLC_UnchargedMemory(const DownloadFontCache* cache) {
  ULONGLONG charged = 0;
  for (LONG i = 0; i < cache->slotCount; ++i)
    if (cache->slots[i].identifier != 0) charged += cache->slots[i].chargedMemory;
  return charged >= cache->memoryUsed ? 0 : DWORD(cache->memoryUsed - charged);
}
