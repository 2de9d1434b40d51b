// Code maps and glyph tables: direct and hashed ids, probing with wrap, a full hash table,
// code 0, and the translation of code strings.
#include <gtest/gtest.h>

#include <vector>

#include "plat/heap.h"
#include "render/fontcache/download_font_cache.h"

namespace {

// The ranges of a map must follow each other without a gap or overlap from code 0 to 0xFFFF. A
// direct range gives each code its own id, while hashed ranges share the ids from `directIds` to
// 1023.
TEST(GlyphCodeMaps, RangesCoverEveryCodeWithConsistentIds) {
  for (const GlyphCodeMap* map : {&DLC_CodeMapJ(), &DLC_CodeMapW()}) {
    EXPECT_EQ(map->directIds + map->hashEntries, 1024);
    EXPECT_EQ(map->glyphIdSpace, 1024u);
    EXPECT_EQ(map->id, 2u);
    DWORD next = 0, direct = 0;
    for (DWORD i = 0; i < map->rangeCount; ++i) {
      const GlyphCodeRange& r = map->ranges[i];
      ASSERT_EQ(r.firstCode, next);
      ASSERT_LE(r.firstCode, r.lastCode);
      if (r.kind == kGlyphRangeDirect) {
        EXPECT_EQ(r.lastGlyphId - r.firstGlyphId, r.lastCode - r.firstCode);
        EXPECT_EQ(r.firstGlyphId, direct);  // direct ids are handed out in code order
        direct = r.lastGlyphId + 1u;
      } else {
        EXPECT_EQ(r.firstGlyphId, map->directIds);
        EXPECT_EQ(r.lastGlyphId, 1023);
      }
      // `next` is a DWORD, so the step after 0xFFFF gives 0x10000 instead of wrapping to 0; the
      // check after the loop relies on it.
      next = r.lastCode + 1u;
    }
    EXPECT_EQ(next, 0x10000u);
    EXPECT_EQ(direct, map->directIds);
  }
  EXPECT_EQ(DLC_CodeMapJ().rangeCount, 28u);
  EXPECT_EQ(DLC_CodeMapW().rangeCount, 3u);
}

// Gives each test one slot set up with the chosen code map, with no printer involved.
class GlyphTable : public ::testing::Test {
 protected:
  void Make(const GlyphCodeMap& map) {
    heap = HeapCreate(0, 0, 0);
    cache = DLC_AllocCache(heap);
    const DownloadFontCacheConfig config{32, 1, &map, kDlcDefaultMemoryLimit};
    const DownloadDescriptor values{nullptr, 0, kDlcModeOutline, 0};
    ASSERT_TRUE(DLC_InitCache(cache, &config, &values));
    slot = DLC_AllocSlot(cache);
    const DownloadFontInfo info{};
    const SlotDescriptor descriptor{nullptr, 2, 1, 2, 0, 1};
    ASSERT_TRUE(DLC_InitSlot(cache, slot, &cache->codeMaps[0], &info, &descriptor));
  }
  // One test also calls this between two maps, so the pointers are cleared to make the later call
  // by the framework do nothing.
  void TearDown() override {
    if (cache != nullptr) DLC_DestroyCache(cache);
    if (heap != nullptr) HeapDestroy(heap);
    cache = nullptr;
    heap = nullptr;
  }
  // Picking an id and recording the code are separate calls, and only the second makes the glyph
  // count as loaded. A refusal (-1) must not be recorded, since as a WORD it would become id
  // 65535.
  LONG Load(WORD code) {
    const LONG id = DLC_AssignGlyphId(slot, code);
    if (id >= 0) DLC_MarkGlyph(slot, code, WORD(id));
    return id;
  }
  HANDLE heap = nullptr;
  DownloadFontCache* cache = nullptr;
  FontSlot* slot = nullptr;
};

// Map J has 473 direct ids and 551 hash entries. Code 0xFFBC gets 472, the last direct id; 0x4E00
// has home entry 132 and so gets 473 + 132 = 605.
TEST_F(GlyphTable, MapJDirectAndHashedIds) {
  Make(DLC_CodeMapJ());
  EXPECT_EQ(DLC_IsGlyphLoaded(slot, 0x3042), 0);
  EXPECT_EQ(Load(0x3042), 134);
  EXPECT_EQ(DLC_IsGlyphLoaded(slot, 0x3042), 1);
  EXPECT_EQ(Load(0x4E00), 605);  // home entry 0x4E00 mod 551 = 132
  EXPECT_EQ(DLC_IsGlyphLoaded(slot, 0x4E00), 1);
  EXPECT_EQ(Load(0xFFBC), 472);
}

// Map W has 128 direct ids and 896 hash entries, so a hashed id is 128 plus the entry, counted
// from the code mod 896. Codes 233 and 1129 share home entry 233, and the second moves on to 234.
TEST_F(GlyphTable, MapWCollisionsWrapAndCodeZeroIsRecorded) {
  Make(DLC_CodeMapW());
  EXPECT_EQ(Load(0x0041), 33);
  EXPECT_EQ(Load(0x00E9), 128 + 233);
  EXPECT_EQ(Load(0x00E9 + 896), 128 + 234);  // same home: the next entry
  EXPECT_EQ(Load(895), 128 + 895);           // the last entry
  EXPECT_EQ(Load(895 + 896), 128 + 0);       // wraps to entry 0
  // Code 0 hashes to entry 0, which is taken: it goes to entry 1 and is known from then on.
  EXPECT_EQ(DLC_IsGlyphLoaded(slot, 0), 0);
  EXPECT_EQ(Load(0), 128 + 1);
  EXPECT_EQ(DLC_IsGlyphLoaded(slot, 0), 1);
  const BYTE codes[] = {0x00, 0x00, 0x00, 0x41, 0x00, 0xE9};
  BYTE ids[6];
  ASSERT_TRUE(DLC_TranslateString(slot, sizeof codes, codes, ids));
  // Ids are written high byte first: 128 + 233 = 361 is 0x01 0x69.
  const BYTE expected[] = {0x00, 129, 0x00, 33, 0x01, 0x69};
  EXPECT_EQ(std::vector<BYTE>(ids, ids + 6), std::vector<BYTE>(expected, expected + 6));
  // One code that was never loaded, 0x4E00, fails the whole string even though 0x41 before it is
  // known.
  const BYTE unknown[] = {0x00, 0x41, 0x4E, 0x00};
  EXPECT_FALSE(DLC_TranslateString(slot, sizeof unknown, unknown, ids));
}

// An unused table must not be mistaken for one that holds code 0, so the code stays unknown until
// it has been recorded.
TEST_F(GlyphTable, CodeZeroOnAnEmptyTableStaysUnknownUntilRecorded) {
  Make(DLC_CodeMapW());
  EXPECT_EQ(DLC_IsGlyphLoaded(slot, 0), 0);
  const BYTE zero[] = {0, 0};
  BYTE ids[2];
  EXPECT_FALSE(DLC_TranslateString(slot, 2, zero, ids));
  EXPECT_EQ(Load(0), 128);
  EXPECT_EQ(DLC_IsGlyphLoaded(slot, 0), 1);
  ASSERT_TRUE(DLC_TranslateString(slot, 2, zero, ids));
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(ids[1], 128);
}

TEST_F(GlyphTable, FullHashTableRefusesEveryLaterNewCode) {
  for (const GlyphCodeMap* map : {&DLC_CodeMapJ(), &DLC_CodeMapW()}) {
    Make(*map);
    DWORD loaded = 0;
    // Consecutive codes have different home entries until the table is full, so this fills every
    // entry. At most 896 codes are used, ending at 0x517F, well below the new codes tried next.
    for (DWORD code = 0x4E00; loaded < map->hashEntries; ++code) {
      ASSERT_GE(Load(WORD(code)), map->directIds);
      ++loaded;
    }
    EXPECT_EQ(DLC_AssignGlyphId(slot, 0x9FA0), -1);
    EXPECT_EQ(slot->hashFull, 1u);
    EXPECT_EQ(DLC_AssignGlyphId(slot, 0x9FA1), -1);
    EXPECT_EQ(DLC_IsGlyphLoaded(slot, 0x4E00), 1);  // known codes still print as text
    EXPECT_EQ(Load(0x41), 0x41 - 0x20);              // direct ids are unaffected
    // The next map needs a fresh heap and cache, because Make overwrites the fixture's pointers.
    TearDown();
  }
}

}  // namespace
