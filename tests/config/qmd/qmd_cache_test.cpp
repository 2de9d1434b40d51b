// The description cache, the name checksums and the per-printer file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "config/qmd/qmd_cache.h"
#include "contracts/formats/qmd_keyword_ids.h"
#include "config/qmd/qmd_names.h"
#include "config/qmd/qmd_query.h"
#include "plat/kernel_control.h"
#include "support/qmd/qmd_image_builder.h"

namespace {

// Gives each test a fresh cache and a directory of its own. Tests write small descriptions there
// through Write, acquire them by path and look at the slots, relying on the first file loaded
// landing in slot 0.
class QmdCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlKernelResetForTest();
    // The process id keeps test processes running side by side out of each other's files. The
    // removal below clears what an earlier run with the same id may have left.
    root_ = std::filesystem::path(::testing::TempDir()) / ("qmd_cache_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    QMD_CacheInit();
  }
  void TearDown() override {
    QMD_CacheTerm();
    std::filesystem::remove_all(root_);
  }

  // Writes a description of the model id at dir/name and returns its wide path.
  std::u16string Write(const std::string& dir, const std::string& name, int modelId, int padding = 0) {
    std::filesystem::create_directories(root_ / dir);
    const std::filesystem::path path = root_ / dir / name;
    QmdImageBuilder b;
    b.Open(QMD_KW_General).Block(QMD_KW_ModelId, 1, std::to_string(modelId));
    // The padding blocks use a keyword the parser skips, so they make the file larger without
    // changing the model id.
    for (int i = 0; i < padding; ++i) b.Block(0x1F0, 1, "pad");
    b.End();
    const std::vector<std::uint8_t> image = b.Image();
    // Opening for writing empties an existing file, so a second Write to the same path replaces
    // the description.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    const std::string s = path.string();
    // Widens byte by byte, which gives the right path only while the directory name is plain
    // ASCII.
    return std::u16string(s.begin(), s.end());
  }

  static DWORD ModelId(const PrinterDescription* d) { return static_cast<DWORD>(QMD_GetProperty(d, QMD_PROP_MODEL_ID)); }

  std::filesystem::path root_;
};

}  // namespace

// Two acquires give one pointer with both counts at 2. Releasing lowers the reference count alone,
// and at 0 the description stays in its slot for the next acquire.
TEST_F(QmdCacheTest, SamePathIsSharedAndCounted) {
  const std::u16string path = Write("a", "KYQ.QMD", 2048);
  PrinterDescription* first = QMD_AcquireDescription(path.c_str());
  PrinterDescription* second = QMD_AcquireDescription(path.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  QmdCacheSlotView slot = {};
  ASSERT_TRUE(QMD_CacheSlot(0, &slot));
  EXPECT_EQ(slot.description, first);
  EXPECT_EQ(slot.referenceCount, 2u);
  EXPECT_EQ(slot.useCount, 2u);
  QMD_ReleaseDescription(first);
  QMD_ReleaseDescription(second);
  // The view is filled in by the call, so it has to be asked for again to show the counts after
  // the releases.
  ASSERT_TRUE(QMD_CacheSlot(0, &slot));
  EXPECT_EQ(slot.referenceCount, 0u);
  EXPECT_EQ(slot.description, first);  // stays cached
  EXPECT_EQ(QMD_AcquireDescription(path.c_str()), first);
  QMD_ReleaseDescription(first);
}

// The whole path identifies a description, not the file name. The two model ids differ so that a
// mix-up shows in the content as well as in the pointers.
TEST_F(QmdCacheTest, SameBaseNameInAnotherDirectoryIsAnotherDescription) {
  const std::u16string a = Write("printerA", "KYQ.QMD", 2048);
  const std::u16string b = Write("printerB", "KYQ.QMD", 2065);
  PrinterDescription* da = QMD_AcquireDescription(a.c_str());
  PrinterDescription* db = QMD_AcquireDescription(b.c_str());
  ASSERT_NE(da, nullptr);
  ASSERT_NE(db, nullptr);
  EXPECT_NE(da, db);
  EXPECT_EQ(ModelId(da), 2048u);
  EXPECT_EQ(ModelId(db), 2065u);
  QMD_ReleaseDescription(da);
  QMD_ReleaseDescription(db);
}

TEST_F(QmdCacheTest, ReplacedFileIsParsedAgain) {
  const std::u16string path = Write("a", "KYQ.QMD", 2048);
  PrinterDescription* old = QMD_AcquireDescription(path.c_str());
  // 2048 and 2081 have equally many digits, so without the three padding blocks both files would
  // have the same size.
  Write("a", "KYQ.QMD", 2081, 3);  // a different size
  PrinterDescription* fresh = QMD_AcquireDescription(path.c_str());
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(ModelId(old), 2048u);  // the holder of the old one keeps it intact
  EXPECT_EQ(ModelId(fresh), 2081u);
  QMD_ReleaseDescription(old);
  QMD_ReleaseDescription(fresh);
}

// Files 0 to 9 fill slots 0 to 9 in order, so a file's number is also its slot. The use counts
// become 2, 3, 4, 1, 6, 7, 1, 9, 10 and 11, and the lower slot of the tied pair gives way.
TEST_F(QmdCacheTest, EleventhFileEvictsTheLeastUsedUnreferencedSlot) {
  std::vector<std::u16string> paths;
  for (int i = 0; i < 11; ++i) paths.push_back(Write("d", "m" + std::to_string(i) + ".QMD", 2000 + i));
  for (int i = 0; i < 10; ++i) {
    // Slot i is acquired i + 2 times, except slots 3 and 6 which are acquired once (tie: 3 goes).
    const int uses = (i == 3 || i == 6) ? 1 : i + 2;
    // Each acquire is released at once, so no slot is referenced when the eleventh file arrives
    // and the use count alone decides.
    for (int u = 0; u < uses; ++u) QMD_ReleaseDescription(QMD_AcquireDescription(paths[i].c_str()));
  }
  PrinterDescription* eleventh = QMD_AcquireDescription(paths[10].c_str());
  QmdCacheSlotView slot = {};
  ASSERT_TRUE(QMD_CacheSlot(3, &slot));
  EXPECT_EQ(slot.description, eleventh);
  // The count starts again for the new file; carried over from the evicted one it would be 2.
  EXPECT_EQ(slot.useCount, 1u);
  ASSERT_TRUE(QMD_CacheSlot(6, &slot));
  EXPECT_EQ(ModelId(slot.description), 2006u);
  QMD_ReleaseDescription(eleventh);
}

TEST_F(QmdCacheTest, WhenAllSlotsAreReferencedTheNewDescriptionIsUncached) {
  std::vector<PrinterDescription*> held;
  for (int i = 0; i < 10; ++i) held.push_back(QMD_AcquireDescription(Write("d", "h" + std::to_string(i) + ".QMD", i).c_str()));
  const std::u16string extra = Write("d", "extra.QMD", 77);
  // Taken after the ten held descriptions are loaded, so only the blocks of the two extra copies
  // can change the figure.
  const SIZE_T before = XlHeapLiveBlocksAll();
  PrinterDescription* a = QMD_AcquireDescription(extra.c_str());
  PrinterDescription* b = QMD_AcquireDescription(extra.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);  // every holder has its own copy
  QMD_ReleaseDescription(a);
  QMD_ReleaseDescription(b);
  EXPECT_EQ(XlHeapLiveBlocksAll(), before);  // released uncached descriptions are freed
  for (PrinterDescription* d : held) QMD_ReleaseDescription(d);
}

TEST_F(QmdCacheTest, UnparsableFileIsNotCachedAndReported) {
  const std::filesystem::path bad = root_ / "bad.QMD";
  FILE* f = std::fopen(bad.c_str(), "wb");
  std::fputs("not a description", f);
  std::fclose(f);
  const std::string s = bad.string();
  const std::u16string path(s.begin(), s.end());
  QmdLoadResult result = {};
  EXPECT_EQ(QMD_AcquireDescription(path.c_str(), &result), nullptr);
  // The text is 17 bytes long, too short for the 80-byte header, so it fails as a header error.
  EXPECT_EQ(result.error, QMD_E_HEADER);
  EXPECT_EQ(result.win32Error, ERROR_INVALID_DATA);
  QmdCacheSlotView slot = {};
  ASSERT_TRUE(QMD_CacheSlot(0, &slot));
  EXPECT_EQ(slot.description, nullptr);
  EXPECT_EQ(XlRecordedEvents().size(), 1u);
  EXPECT_EQ(QMD_AcquireDescription(nullptr, &result), nullptr);
  EXPECT_EQ(result.error, QMD_E_NO_NAME);
  // The result argument may be null; the failure then shows only in the returned pointer.
  EXPECT_EQ(QMD_AcquireDescription(u"", nullptr), nullptr);
}

TEST_F(QmdCacheTest, ClearFreesEverything) {
  const SIZE_T before = XlHeapLiveBlocksAll();
  // This reference is deliberately never released: clearing frees held descriptions too, so no
  // pointer acquired earlier may be used after QMD_CacheClear.
  QMD_AcquireDescription(Write("a", "x.QMD", 1).c_str());
  QMD_ReleaseDescription(QMD_AcquireDescription(Write("a", "y.QMD", 2).c_str()));
  QMD_CacheClear();
  EXPECT_EQ(XlHeapLiveBlocksAll(), before);
  QmdCacheSlotView slot = {};
  ASSERT_TRUE(QMD_CacheSlot(0, &slot));
  EXPECT_EQ(slot.description, nullptr);
}

// These sums end up in the per-printer file names, as 9738 for "abc" does below, so a different
// table would make existing files impossible to find by name.
TEST(QmdNames, ChecksumKeepsItsOwnTable) {
  EXPECT_EQ(CFG_Crc16A("123456789"), 0x593C);  // the reflected 0xA001 checksum would be 0xBB3D
  EXPECT_EQ(CFG_Crc16A("abc"), 0x9738);
  // A byte above 0x7F is negative where char is signed; it has to enter the sum as 240, not as
  // -16.
  EXPECT_EQ(CFG_Crc16A("\xF0"), 0x4600);
  EXPECT_EQ(CFG_Crc16W(u"123456789"), 0x593C);
  EXPECT_EQ(CFG_Crc16W(u"\u01F0"), 0x4600);  // only the low byte counts
}

// The mark goes in before the last dot, so "a.b.c" becomes "a.b_D9738.c". A name without a dot,
// with nothing before it, or an empty printer name is refused.
TEST(QmdNames, PerPrinterFileName) {
  WCHAR out[64];
  ASSERT_TRUE(CFG_MakePrinterFileName(u"abc", u"cfg.dat", out, 64));
  EXPECT_EQ(std::u16string(out), u"cfg_D9738.dat");
  EXPECT_FALSE(CFG_MakePrinterFileName(u"abc", u"cfgdat", out, 64));
  EXPECT_FALSE(CFG_MakePrinterFileName(u"abc", u".dat", out, 64));
  EXPECT_FALSE(CFG_MakePrinterFileName(u"", u"cfg.dat", out, 64));
  // The result has 13 characters and needs a fourteenth place for the terminator.
  EXPECT_FALSE(CFG_MakePrinterFileName(u"abc", u"cfg.dat", out, 13));  // 7 + 6 is not below 13
  ASSERT_TRUE(CFG_MakePrinterFileName(u"abc", u"a.b.c", out, 64));
  EXPECT_EQ(std::u16string(out), u"a.b_D9738.c");
}

// Only the end of the name counts, in either case of letters, and a null name is answered with
// false.
TEST(QmdNames, DescriptionFileTest) {
  EXPECT_TRUE(CFG_IsDescriptionFile(u"printer.qmd"));
  EXPECT_TRUE(CFG_IsDescriptionFile(u"PRINTER.QMD"));
  EXPECT_FALSE(CFG_IsDescriptionFile(u"printer.qmd.bak"));
  EXPECT_FALSE(CFG_IsDescriptionFile(u"printer"));
  EXPECT_FALSE(CFG_IsDescriptionFile(u"printer.qm"));
  EXPECT_FALSE(CFG_IsDescriptionFile(nullptr));
}

TEST_F(QmdCacheTest, SampleDescriptionIsSharedByTwoDevices) {
  // Without the variable the file is looked for in the current directory. The test fails, rather
  // than being skipped, when it is not there.
  const char* dir = std::getenv("XL_DRIVER_DIR");
  const std::string file = std::string(dir != nullptr ? dir : ".") + "/KYQ2065.QMD";
  const std::u16string path(file.begin(), file.end());
  PrinterDescription* first = QMD_AcquireDescription(path.c_str());
  PrinterDescription* second = QMD_AcquireDescription(path.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(ModelId(first), 2065u);
  DWORD needed = 0, count = 0;
  // With no buffer the call returns false but still reports the record count and the bytes needed,
  // which lets a caller size its buffer first.
  EXPECT_FALSE(QMD_GetList(second, 1, 0, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, first->device.papers.count);
  EXPECT_EQ(needed, count * QMD_PAPER_RECORD_SIZE);
  QMD_ReleaseDescription(first);
  QMD_ReleaseDescription(second);
}
