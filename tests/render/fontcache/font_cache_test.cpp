// Slots, budget and victims of the download-font cache, and glyph placement with eviction
// against a recording double of the printer side.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "plat/heap.h"
#include "render/fontcache/cache_values.h"
#include "render/fontcache/glyph_placement.h"

namespace {

// Builds a cache on a private heap for each test. Make is called by the test rather than by SetUp,
// because the tests need different limits and starting charges.
class FontCache : public ::testing::Test {
 protected:
  void Make(DWORD limit = kDlcDefaultMemoryLimit, DWORD initial = 0) {
    heap = HeapCreate(0, 0, 0);
    cache = DLC_AllocCache(heap);
    const DownloadFontCacheConfig config{kDlcDefaultSlotCount, 1, &DLC_CodeMapW(), limit};
    // The fixture keeps no pointer of its own to this 48-byte buffer; it belongs to the private
    // heap and goes at the latest with HeapDestroy.
    const DownloadDescriptor values{HeapAlloc(heap, HEAP_ZERO_MEMORY, 48), initial, kDlcModeOutline, 0};
    ASSERT_TRUE(DLC_InitCache(cache, &config, &values));
  }
  void TearDown() override {
    // Tests that close the cache themselves set `cache` to null first, so this call also has to
    // accept null.
    DLC_DestroyCache(cache);
    if (heap != nullptr) HeapDestroy(heap);
  }
  // Takes a free slot and sets it up with the first code map. It returns null when no slot is
  // free, and leaves that for the caller to notice.
  FontSlot* NewFont() {
    FontSlot* s = DLC_AllocSlot(cache);
    const DownloadFontInfo info{};
    const SlotDescriptor d{nullptr, 2, 0, 0, 0, 1};
    if (s != nullptr) {
      EXPECT_TRUE(DLC_InitSlot(cache, s, &cache->codeMaps[0], &info, &d));
    }
    return s;
  }
  HANDLE heap = nullptr;
  DownloadFontCache* cache = nullptr;
};

// Walks through the bookkeeping without a printer. Identifiers are negative and follow the slot
// index, so slot 0 has -1. The victim is the unpinned slot with the lowest use count, and on a tie
// the earlier slot: with counts 5, 2, 2 it is b. Once b and c are pinned, a is chosen in spite of
// its higher count.
TEST_F(FontCache, BudgetSlotsAndVictims) {
  Make();
  EXPECT_EQ(cache->memoryUsed, 0u);
  EXPECT_EQ(cache->memoryLimit, 2097152u);
  FontSlot* a = NewFont();
  DLC_ChargeHeader(cache, a, kDlcHeaderEstimateOutline);
  EXPECT_EQ(cache->memoryUsed, 34880u);
  EXPECT_EQ(a->identifier, -1);
  FontSlot* b = NewFont();
  FontSlot* c = NewFont();
  DLC_UseCount(a, kDlcUseSet, 5);
  DLC_UseCount(b, kDlcUseSet, 2);
  DLC_UseCount(c, kDlcUseSet, 2);
  EXPECT_EQ(DLC_SelectVictim(cache), b);
  DLC_UseCount(b, kDlcUsePin, 0);
  DLC_UseCount(c, kDlcUsePin, 0);
  EXPECT_EQ(DLC_SelectVictim(cache), a);
  DLC_UseCount(a, kDlcUsePin, 0);
  EXPECT_EQ(DLC_SelectVictim(cache), a);  // all pinned: the first
  // A freed slot is handed out again under the same identifier.
  DLC_ReleaseSlotMemory(cache, a);
  DLC_ClearSlot(cache, a);
  EXPECT_EQ(cache->memoryUsed, 0u);
  EXPECT_EQ(DLC_AllocSlot(cache), a);
  EXPECT_EQ(a->identifier, -1);
  // The default is 32 slots, so valid indexes run from 0 to 31 and either side of that gives null.
  // Slot 31 was never handed out and still has identifier 0.
  EXPECT_EQ(DLC_GetSlot(cache, 32), nullptr);
  EXPECT_EQ(DLC_GetSlot(cache, -1), nullptr);
  EXPECT_EQ(DLC_GetSlot(cache, 31)->identifier, 0);
  // Fits treats 0 as 1.
  cache->memoryUsed = cache->memoryLimit;
  EXPECT_FALSE(DLC_Fits(cache, 0));
  cache->memoryUsed = cache->memoryLimit - 1;
  EXPECT_TRUE(DLC_Fits(cache, 0));
  EXPECT_FALSE(DLC_FitsWithHeadroom(cache, 0, 1));
  cache->memoryUsed = 0;
  EXPECT_EQ(DLC_UseCount(b, kDlcUseSet, 0xFFFFFFF0u), 0xFFFFFFF0u);
  // A plain 32-bit sum of 0xFFFFFFF0 and 100 would wrap to 84 and turn a heavily used font into a
  // likely victim, so the count stops at 0xFFFFFFFE.
  EXPECT_EQ(DLC_UseCount(b, kDlcUseAdd, 100), 0xFFFFFFFEu);  // stops short of the pin
}

// Slot fields, cache descriptor values and slot descriptor values are each read by their own
// numeric keys, and an unknown key returns FALSE. The inputs are mostly different numbers, so that
// a key wired to the wrong field shows up.
TEST_F(FontCache, ValuesByServiceKey) {
  Make();
  // Make sets outline mode, so the mode is changed here to show that key 1 below reads the current
  // descriptor value.
  cache->descriptor->downloadMode = kDlcModeBitmap;
  FontSlot* s = DLC_AllocSlot(cache);
  ASSERT_EQ(s, DLC_GetSlot(cache, 0));
  const DownloadFontInfo info{7, 0, 40, 50, 50, 1, 2700};
  const SlotDescriptor d{nullptr, 2, 11, 12, 13, kDlcModeBitmap};
  ASSERT_TRUE(DLC_InitSlot(cache, s, &cache->codeMaps[0], &info, &d));
  const std::pair<DWORD, LONG_PTR> fields[] = {{1, -1}, {2, 2}, {3, 1024}, {10, 7}, {11, 0}, {12, 40}, {13, 50}, {15, 1}};
  for (const auto& [key, expected] : fields) {
    ULONG_PTR v = 0;
    ASSERT_TRUE(DLC_GetSlotField(s, key, &v)) << key;
    // The identifier -1 travels through an unsigned value, so it is cast back to signed before
    // comparing.
    EXPECT_EQ(LONG_PTR(v), expected) << key;
  }
  ULONG_PTR v = 0;
  EXPECT_FALSE(DLC_GetSlotField(s, 16, &v));
  ASSERT_TRUE(DLC_GetDescriptorValue(cache, 1, &v));
  EXPECT_EQ(v, kDlcModeBitmap);
  ASSERT_TRUE(DLC_GetDescriptorValue(cache, 3, &v));
  EXPECT_EQ(v, reinterpret_cast<ULONG_PTR>(cache->descriptor->sharedBuffer));
  EXPECT_FALSE(DLC_GetDescriptorValue(nullptr, 1, &v));
  ASSERT_TRUE(DLC_SetSlotDescriptorValue(s, 5, 1));
  ASSERT_TRUE(DLC_GetSlotDescriptorValue(s, 5, &v));
  EXPECT_EQ(v, 1u);
  ASSERT_TRUE(DLC_GetSlotDescriptorValue(s, 3, &v));
  EXPECT_EQ(v, 12u);
  // Key 5 can be written, as shown above, but key 2 is refused.
  EXPECT_FALSE(DLC_SetSlotDescriptorValue(s, 2, 5));
}

// The printer side of placement: fonts by name, what was written, in order.
struct FakePrinter {
  std::string font = "A";                     // the font of the text being printed
  std::map<LONG, std::string> fontOfSlot;     // identifier -> font
  std::vector<std::string> log;               // "header A -1", "char A 65", "remove A -1"
  DWORD glyphBytes = 100;
  DWORD header = 1000;
  bool failInit = false;
  static FakePrinter& Of(void* c) { return *static_cast<FakePrinter*>(c); }
  GlyphPlacementOps Ops() {
    GlyphPlacementOps ops{};
    ops.context = this;
    // Looking up an unknown identifier inserts a default entry, which matches none of the font
    // names used by the tests.
    ops.holdsFont = [](void* c, const FontSlot* s) -> BOOL { return Of(c).fontOfSlot[s->identifier] == Of(c).font; };
    ops.headerEstimate = [](void* c) { return Of(c).header; };
    ops.initSlot = [](void* c, DownloadFontCache* cache, FontSlot* s, const GlyphCodeMap* map) -> BOOL {
      // Fails before the font is noted, so a slot whose set-up failed is not remembered as holding
      // a font.
      if (Of(c).failInit) return FALSE;
      const DownloadFontInfo info{};
      const SlotDescriptor d{nullptr, 2, 0, 0, 0, 1};
      Of(c).fontOfSlot[s->identifier] = Of(c).font;
      return DLC_InitSlot(cache, s, map, &info, &d);
    };
    ops.downloadHeader = [](void* c, FontSlot* s) -> BOOL {
      Of(c).log.push_back("header " + Of(c).font + " " + std::to_string(s->identifier));
      return TRUE;
    };
    ops.glyphSize = [](void* c, FontSlot*, WORD) { return Of(c).glyphBytes; };
    ops.downloadChar = [](void* c, FontSlot*, WORD code, WORD) -> BOOL {
      Of(c).log.push_back("char " + Of(c).font + " " + std::to_string(code));
      return TRUE;
    };
    ops.removeFont = [](void* c, const FontSlot* s) {
      // The log line needs the font name, so it is built before the entry is erased. The erase
      // matters because the identifier is reused: a stale entry would make holdsFont claim the old
      // font is still there.
      Of(c).log.push_back("remove " + Of(c).fontOfSlot[s->identifier] + " " + std::to_string(s->identifier));
      Of(c).fontOfSlot.erase(s->identifier);
    };
    return ops;
  }
};

// With a limit of 3000, A and B take 1100 each, 2200 in all. C's header would bring that to 3200,
// so a font has to go: B with use count 2, not A with 5. That leaves 1100, and C brings it back to
// 2200 in B's old slot, under the same identifier -2.
TEST_F(FontCache, PlacementEvictsTheLeastUsedFont) {
  Make(3000);  // room for two headers and a few glyphs
  FakePrinter p;
  GlyphPlacementOps ops = p.Ops();
  FontSlot* slot = nullptr;
  ASSERT_EQ(DLC_PlaceGlyph(cache, &ops, 'H', FALSE, &slot), kPlaceInPrinter);
  DLC_CountPrinted(slot, 5);
  p.font = "B";
  ASSERT_EQ(DLC_PlaceGlyph(cache, &ops, 'H', FALSE, &slot), kPlaceInPrinter);
  DLC_CountPrinted(slot, 2);
  ASSERT_EQ(DLC_PlaceGlyph(cache, &ops, 'H', FALSE, &slot), kPlaceInPrinter);  // known: nothing written
  p.font = "C";
  ASSERT_EQ(DLC_PlaceGlyph(cache, &ops, 'x', FALSE, &slot), kPlaceInPrinter);
  const std::vector<std::string> expected = {"header A -1", "char A 72", "header B -2", "char B 72",
                                             "remove B -2", "header C -2", "char C 120"};
  EXPECT_EQ(p.log, expected);
  EXPECT_LE(cache->memoryUsed, cache->memoryLimit);
  EXPECT_EQ(cache->memoryUsed, 2u * 1000 + 2 * 100);
}

// Header and first glyph take 1100 of 1150, so 'b' does not fit and the only font to remove is the
// one in use. While a run is pending, the placement removes nothing and returns kPlaceFlushRun.
// The caller prints the run and asks again with FALSE; only then is the font removed and rebuilt,
// and 'a' is no longer in it.
TEST_F(FontCache, OwnFontWithAPendingRunIsFlushedThenRebuilt) {
  Make(1150);  // one header and one glyph
  FakePrinter p;
  GlyphPlacementOps ops = p.Ops();
  FontSlot* slot = nullptr;
  ASSERT_EQ(DLC_PlaceGlyph(cache, &ops, 'a', FALSE, &slot), kPlaceInPrinter);
  EXPECT_EQ(DLC_PlaceGlyph(cache, &ops, 'b', TRUE, &slot), kPlaceFlushRun);
  EXPECT_EQ(slot->identifier, -1);
  ASSERT_EQ(DLC_PlaceGlyph(cache, &ops, 'b', FALSE, &slot), kPlaceInPrinter);
  const std::vector<std::string> expected = {"header A -1", "char A 97", "remove A -1", "header A -1", "char A 98"};
  EXPECT_EQ(p.log, expected);
}

// The starting charge of 200 can never be evicted. Even with A gone, B would need 200 + 1000 +
// 3900 = 5100 of 5000, so A is left alone instead of being removed for nothing. B's header has
// already been written by then and is the last log entry.
TEST_F(FontCache, GlyphBeyondTheWholeBudgetIsAnImageWithoutLooping) {
  Make(5000, 200);
  FakePrinter p;
  GlyphPlacementOps ops = p.Ops();
  FontSlot* slot = nullptr;
  ASSERT_EQ(DLC_PlaceGlyph(cache, &ops, 'a', FALSE, &slot), kPlaceInPrinter);
  p.font = "B";
  p.glyphBytes = 3900;  // 200 + 3900 + 1000 > 5000: no eviction can make room
  EXPECT_EQ(DLC_PlaceGlyph(cache, &ops, 'b', FALSE, &slot), kPlaceAsImage);
  EXPECT_EQ(p.log.back(), "header B -2");
  EXPECT_EQ(std::count(p.log.begin(), p.log.end(), "remove A -1"), 0);
  // A header larger than the budget with nothing to remove: image at once.
  p.font = "C";
  p.header = 6000;
  DLC_CloseCache(cache, &ops);
  cache = nullptr;
  // Make overwrites `heap`, so the old heap has to be destroyed first or its handle would be lost.
  HeapDestroy(heap);
  Make(5000);
  ops = p.Ops();
  EXPECT_EQ(DLC_PlaceGlyph(cache, &ops, 'c', FALSE, &slot), kPlaceAsImage);
}

// The huge limit leaves the slot count as the only reason to evict: 32 fonts of 110 bytes take
// just 3520. F32 therefore needs a victim, and with equal counts at i = 6, 13, 20 and 27 the first
// one goes.
TEST_F(FontCache, ThirtyThirdFontTakesAnEvictedSlotAndFailedSetUpFreesIt) {
  Make(100000000);
  FakePrinter p;
  p.header = 10;
  GlyphPlacementOps ops = p.Ops();
  FontSlot* slot = nullptr;
  for (int i = 0; i < 32; ++i) {
    p.font = "F" + std::to_string(i);
    ASSERT_EQ(DLC_PlaceGlyph(cache, &ops, 'a', FALSE, &slot), kPlaceInPrinter);
    DLC_CountPrinted(slot, DWORD(100 - i % 7));
  }
  p.font = "F32";
  ASSERT_EQ(DLC_PlaceGlyph(cache, &ops, 'a', FALSE, &slot), kPlaceInPrinter);
  // counts 100 - i % 7: the smallest (94) first appears at i = 6
  EXPECT_NE(std::find(p.log.begin(), p.log.end(), "remove F6 -7"), p.log.end());
  EXPECT_EQ(slot->identifier, -7);
  p.font = "F33";
  p.failInit = true;
  EXPECT_EQ(DLC_PlaceGlyph(cache, &ops, 'a', FALSE, &slot), kPlaceFatal);
  // F33 also evicted a font to get a slot, and its failed set-up released that slot again, so 31
  // of the 32 remain occupied.
  EXPECT_EQ(DLC_OccupiedCount(cache), 31);
  // Closing writes RemoveFont for every font still in the printer.
  p.log.clear();
  DLC_CloseCache(cache, &ops);
  cache = nullptr;
  EXPECT_EQ(p.log.size(), 31u);
}

}  // namespace
