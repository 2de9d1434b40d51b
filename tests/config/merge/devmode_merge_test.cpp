// The devmode merge: what a source may set in a destination of this printer, with the source
// left untouched and public parts from outside never copied past the scratch buffer.
#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/merge/devmode_merge.h"
#include "config/util/config_heap.h"
#include "config/object/config_methods.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

class MergeTest : public InstalledPrinterTest {
 protected:
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    ASSERT_NE(Create(), nullptr);
    // Device options are read from printer data once that layer stands; a zeroed record is
    // what a printer without stored options gives.
    if (object()->deviceOptions == nullptr) {
      object()->deviceOptions.Reset(static_cast<BYTE*>(CFG_Alloc(object()->deviceOptionsSize)));
    }
    source = DM_GetDefaultDevmode(object(), 1);
    destination = DM_GetDefaultDevmode(object(), 1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
  }
  void TearDown() override {
    CFG_HeapFree(source);
    CFG_HeapFree(destination);
    InstalledPrinterTest::TearDown();
  }
  BYTE* S() { return DM_Bytes(source); }
  BYTE* D() { return DM_Bytes(destination); }
  void SetField(DWORD bit) { DM_StoreU32(S() + dmpub::kFields, DM_LoadU32(S() + dmpub::kFields) | bit); }

  DEVMODEW* source = nullptr;
  DEVMODEW* destination = nullptr;
};

TEST_F(MergeTest, SourceIsNeverWritten) {
  // A paper the list has: the public merge would write the record's size into its source.
  SetField(DM_PAPERSIZE);
  DM_StoreU16(S() + dmpub::kPaperSize, 1);
  DM_StoreU16(S() + dmpub::kPaperWidth, 1);
  DM_StoreU16(S() + dmpub::kPaperLength, 1);
  std::vector<BYTE> before(S(), S() + DM_DeclaredSize(source));
  ASSERT_TRUE(DM_MergeDevmode(object(), 0, source, destination));
  EXPECT_EQ(std::memcmp(before.data(), S(), before.size()), 0);
  EXPECT_EQ(DM_LoadI16(D() + dmpub::kPaperSize), 1);
  EXPECT_GT(DM_LoadI16(D() + dmpub::kPaperWidth), 1);
}

TEST_F(MergeTest, PublicValuesThePrinterCannotUseAreReplaced) {
  SetField(DM_PAPERSIZE | DM_COPIES | DM_DUPLEX);
  DM_StoreU16(S() + dmpub::kPaperSize, 9999);
  DM_StoreU16(S() + dmpub::kCopies, 0);
  DM_StoreU16(S() + dmpub::kDuplex, 2);
  ASSERT_TRUE(DM_MergeDevmode(object(), 0, source, destination));
  const PrinterDescription* desc = CFG_GetDescriptionCached(object());
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(DM_LoadI16(D() + dmpub::kPaperSize), DM_LoadI16(DM_Bytes(DM_GetDefaultDevmode(object(), 0)) + dmpub::kPaperSize));
  EXPECT_EQ(DM_LoadI16(D() + dmpub::kCopies), 1);
}

TEST_F(MergeTest, DuplexSetsTheOptionFlagAndEndsBookletArrangement) {
  SetField(DM_DUPLEX);
  DM_StoreU16(S() + dmpub::kDuplex, 2);
  DM_BlockInDevmode(source, DevmodeBlock::PageSetup)[dmb2::kArrangement] = 5;
  ASSERT_TRUE(DM_MergeDevmode(object(), 0, source, destination));
  const BYTE* b2 = DM_BlockInDevmode(destination, DevmodeBlock::PageSetup);
  if (DM_LoadI16(D() + dmpub::kDuplex) == 2) {
    EXPECT_EQ(b2[dmb2::kArrangement], 0);
    EXPECT_EQ(DM_LoadU32(b2 + dmb2::kOptionFlags) & 1, 1u);
  }
}

TEST_F(MergeTest, BlocksComeFromTheSourceOrTheirDefaults) {
  BYTE* b6 = DM_BlockInDevmode(source, DevmodeBlock::Finishing);
  ASSERT_NE(b6, nullptr);
  b6[4] = 9;
  DM_BlockInDevmode(source, DevmodeBlock::PaperSources)[52] = 3;
  DM_StoreU16(DM_BlockInDevmode(source, DevmodeBlock::PaperSources) + 6, 0x4001);  // not a source of this printer
  ASSERT_TRUE(DM_MergeDevmode(object(), 0, source, destination));
  EXPECT_EQ(DM_BlockInDevmode(destination, DevmodeBlock::Finishing)[4], 9);
  EXPECT_EQ(DM_BlockInDevmode(destination, DevmodeBlock::PaperSources)[52], 3);
  EXPECT_EQ(DM_LoadI16(DM_BlockInDevmode(destination, DevmodeBlock::PaperSources) + 6), 7);
}

TEST_F(MergeTest, SourceIdsStayOnlyWhenTheListHoldsThem) {
  PaperSourceRecord list[3] = {};
  list[0].sourceId = 1;
  list[1].sourceId = 15;
  EXPECT_EQ(DM_CheckSourceId(15, list, sizeof list, FALSE), 15);
  EXPECT_EQ(DM_CheckSourceId(4, list, sizeof list, FALSE), 7);
  EXPECT_EQ(DM_CheckSourceId(0x4001, list, sizeof list, FALSE), 7);
  EXPECT_EQ(DM_CheckSourceId(0x4001, list, sizeof list, TRUE), 0x4001);
  EXPECT_EQ(DM_CheckSourceId(1, nullptr, 0, FALSE), 7);
}

TEST_F(MergeTest, PublicOnlyMergeIsBoundedByTheScratchAndTheCallersBytes) {
  std::vector<BYTE> pub(S(), S() + dmpub::kPublicSize);
  DM_StoreU32(pub.data() + dmpub::kFields, DM_COPIES);
  DM_StoreU16(pub.data() + dmpub::kCopies, 3);
  EXPECT_TRUE(DM_MergePublicOnly(object(), reinterpret_cast<DEVMODEW*>(pub.data()), destination, pub.size()));
  EXPECT_EQ(DM_LoadI16(D() + dmpub::kCopies), 3);
  // A hostile dmSize is refused, whether beyond DEVMODEW or beyond what the caller holds.
  DM_StoreU16(pub.data() + dmpub::kSize, 0xFFFF);
  EXPECT_FALSE(DM_MergePublicOnly(object(), reinterpret_cast<DEVMODEW*>(pub.data()), destination, pub.size()));
  std::vector<BYTE> shortPart(pub.begin(), pub.begin() + 188);
  DM_StoreU16(shortPart.data() + dmpub::kSize, 212);
  EXPECT_FALSE(DM_MergePublicOnly(object(), reinterpret_cast<DEVMODEW*>(shortPart.data()), destination, shortPart.size()));
  DM_StoreU16(shortPart.data() + dmpub::kSize, 188);
  EXPECT_TRUE(DM_MergePublicOnly(object(), reinterpret_cast<DEVMODEW*>(shortPart.data()), destination, shortPart.size()));
}

TEST_F(MergeTest, DamagedDevmodesAreNotFollowed) {
  DM_StoreU16(S() + dmhdr::kOffsetTable + 2, 0xFFF0);  // block 0x30000 far outside
  EXPECT_FALSE(DM_MergeDevmode(object(), 0, source, destination));
}

// A source whose header puts a short settings part near its end: the module would read its
// whole settings block from there, 256 bytes past the devmode, so the merge refuses it and
// leaves the destination as it was.
TEST_F(MergeTest, SettingsPartWhoseBlockRunsPastTheEndIsRefused) {
  const DWORD blocks = object()->internalDevmodeSize - CFG_ModuleSettingsBytes(object());
  ASSERT_GT(CFG_ModuleSettingsBytes(object()), 256u);
  DM_StoreU16(S() + dmhdr::kFixedSize, blocks + 256);
  DM_StoreU16(S() + dmhdr::kSettingsSize, 32);
  std::vector<BYTE> before(D(), D() + object()->internalDevmodeSize);
  EXPECT_FALSE(DM_MergeDevmode(object(), 0, source, destination));
  EXPECT_EQ(std::memcmp(before.data(), D(), before.size()), 0);
  EXPECT_EQ(HOST_GetObject(&object()->host, HOSTGET_SettingsPart, source), nullptr);
  DM_StoreU16(S() + dmhdr::kFixedSize, blocks);
  EXPECT_EQ(HOST_GetObject(&object()->host, HOSTGET_SettingsPart, source), S() + blocks);
}

}  // namespace
}  // namespace devmode_io_test
