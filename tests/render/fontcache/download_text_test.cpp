// Downloaded-font text over glyph records: runs in string order with images between them, the
// clip reset at a glyph crossing the clip, and a run whose codes do not translate drawn as images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/heap.h"
#include "render/fontcache/download_text.h"

namespace {

// Stands in for the printer side of text output: the callbacks get this object back through
// `context` and log what they were asked to draw. `holdsFont` answers TRUE for any slot, so all
// text of a test shares the one slot already set up. The ops keep a raw pointer to this object, so
// it must outlive them.
struct FakeText {
  std::vector<std::string> log;
  DWORD glyphBytes = 100;
  WORD imageCode = 0xFFFF;  // this code cannot be downloaded
  // Makes drawImage report failure, but only after the record is logged, so a test can still see
  // the attempt.
  bool failImages = false;
  bool fatal = false;
  static FakeText& Of(void* c) { return *static_cast<FakeText*>(c); }
  DownloadTextOps Ops() {
    DownloadTextOps ops{};
    GlyphPlacementOps& p = ops.placement;
    p.context = this;
    p.holdsFont = [](void*, const FontSlot*) -> BOOL { return TRUE; };
    p.headerEstimate = [](void*) { return DWORD(1000); };
    p.initSlot = [](void* c, DownloadFontCache* cache, FontSlot* s, const GlyphCodeMap* map) -> BOOL {
      if (Of(c).fatal) return FALSE;
      const DownloadFontInfo info{};
      const SlotDescriptor d{nullptr, 2, 0, 0, 0, 1};
      return DLC_InitSlot(cache, s, map, &info, &d);
    };
    p.downloadHeader = [](void*, FontSlot*) -> BOOL { return TRUE; };
    // Size 0 tells the placement that the glyph cannot be downloaded, and its record is then drawn
    // as an image.
    p.glyphSize = [](void* c, FontSlot*, WORD code) { return code == Of(c).imageCode ? 0u : Of(c).glyphBytes; };
    p.downloadChar = [](void*, FontSlot*, WORD, WORD) -> BOOL { return TRUE; };
    p.removeFont = [](void*, const FontSlot*) {};
    ops.printRun = [](void* c, FontSlot*, DWORD first, DWORD count, const BYTE* ids, DWORD idBytes) -> BOOL {
      std::string s = "text " + std::to_string(first) + "+" + std::to_string(count) + ":";
      // Glyph ids come as two bytes, high byte first, so 0x00 0x41 is logged as 65. The test `i +
      // 1 < idBytes` keeps an odd last byte from being read as half an id.
      for (DWORD i = 0; i + 1 < idBytes; i += 2) s += " " + std::to_string((ids[i] << 8) | ids[i + 1]);
      Of(c).log.push_back(s);
      return TRUE;
    };
    ops.drawImage = [](void* c, DWORD record) -> BOOL {
      Of(c).log.push_back("image " + std::to_string(record));
      return !Of(c).failImages;
    };
    ops.resetClip = [](void* c) { Of(c).log.push_back("reset clip"); };
    return ops;
  }
};

class DownloadText : public ::testing::Test {
 protected:
  void SetUp() override {
    heap = HeapCreate(0, 0, 0);
    cache = DLC_AllocCache(heap);
    const DownloadFontCacheConfig config{kDlcDefaultSlotCount, 1, &DLC_CodeMapW(), kDlcDefaultMemoryLimit};
    const DownloadDescriptor values{nullptr, 0, kDlcModeOutline, 0};
    ASSERT_TRUE(DLC_InitCache(cache, &config, &values));
  }
  void TearDown() override {
    // The cache was allocated from `heap`, so it has to go while that heap still exists.
    DLC_DestroyCache(cache);
    HeapDestroy(heap);
  }
  // Records of a string, all to be downloaded unless `modes` says otherwise, and the code string.
  void Build(const std::u16string& text, std::vector<LONG> modes = {}, std::vector<DWORD> crossing = {}) {
    // One zeroed record beyond the text closes the array, just as two zero bytes close the code
    // string; Print leaves it out of the count.
    records.assign(text.size() + 1, GlyphRecord{});
    codes.clear();
    for (size_t i = 0; i < text.size(); ++i) {
      records[i].byteCount = 2;
      records[i].mode = i < modes.size() ? modes[i] : 1;
      records[i].crossesClip = i < crossing.size() ? crossing[i] : 0;
      records[i].code = text[i];
      codes.push_back(BYTE(text[i] >> 8));
      codes.push_back(BYTE(text[i]));
    }
    codes.push_back(0);
    codes.push_back(0);
  }
  BOOL Print() {
    DownloadTextOps ops = fake.Ops();
    return DLC_PrintGlyphRecords(cache, &ops, records.data(), DWORD(records.size() - 1), codes.data(), heap);
  }
  HANDLE heap = nullptr;
  DownloadFontCache* cache = nullptr;
  FakeText fake;
  std::vector<GlyphRecord> records;
  std::vector<BYTE> codes;
};

// Record 2 asks for download (mode 1) but its glyph has size 0, so it is drawn as an image and its
// mode is rewritten to 0; record 3 starts with mode 0. Logged ids are code minus 32 here: 'a' is
// 97 and gives 65. The use count of 3 covers only the glyphs printed as text, a, b and d.
TEST_F(DownloadText, RunsAndImagesInStringOrder) {
  fake.imageCode = u'\u00e9';
  Build(u"ab\u00e9cd", {1, 1, 1, 0, 1});
  ASSERT_TRUE(Print());
  const std::vector<std::string> expected = {"text 0+2: 65 66", "image 2", "image 3", "text 4+1: 68"};
  EXPECT_EQ(fake.log, expected);
  EXPECT_EQ(records[2].mode, 0);
  EXPECT_EQ(DLC_GetSlot(cache, 0)->useCount, 3u);
}

// Glyphs 1 and 2 both cross the clip, yet a single reset is expected. It is logged ahead of the
// text because glyph 0 is still waiting in the run, which is then written as one piece of three.
TEST_F(DownloadText, AGlyphCrossingTheClipResetsItBetweenRuns) {
  Build(u"abc", {1, 1, 1}, {0, 1, 1});
  ASSERT_TRUE(Print());
  const std::vector<std::string> expected = {"reset clip", "text 0+3: 65 66 67"};
  EXPECT_EQ(fake.log, expected);
}

TEST_F(DownloadText, UntranslatableRunIsDrawnAsImagesNotDropped) {
  Build(u"xy");
  DownloadTextOps ops = fake.Ops();
  FontSlot* slot = nullptr;
  // Placing 'x' sets up the slot that the direct DLC_FlushRun calls below need.
  ASSERT_EQ(DLC_PlaceGlyph(cache, &ops.placement, u'x', FALSE, &slot), kPlaceInPrinter);
  const BYTE unknown[] = {0x4E, 0x00, 0x4E, 0x01};  // never downloaded into the slot
  EXPECT_EQ(DLC_FlushRun(cache, &ops, slot, 0, 2, unknown, 4, heap), kRunAsImages);
  const std::vector<std::string> expected = {"image 0", "image 1"};
  EXPECT_EQ(fake.log, expected);
  fake.failImages = true;
  EXPECT_EQ(DLC_FlushRun(cache, &ops, slot, 0, 2, unknown, 4, heap), kRunFailed);
}

// Three outcomes in one cache: a failed slot set-up fails the call, a failed image fails it too,
// and records that draw nothing succeed. The flags are switched back between the steps so that
// each one meets only its own failure.
TEST_F(DownloadText, FatalPlacementAndFailedImagesFailTheCall) {
  fake.fatal = true;
  Build(u"a");
  EXPECT_FALSE(Print());
  fake.fatal = false;
  fake.failImages = true;
  Build(u"ab", {0, 1});
  EXPECT_FALSE(Print());
  // Records that draw nothing (-1) succeed without text.
  fake.failImages = false;
  fake.log.clear();
  Build(u"  ", {-1, -1});
  EXPECT_TRUE(Print());
  EXPECT_TRUE(fake.log.empty());
}

}  // namespace
