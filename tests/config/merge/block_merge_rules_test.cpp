// The rules each private block follows after its copy from the source, checked one by one on
// the fixed blocks and on block 0x20000's paper selections and device-option mode word.
#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/merge/devmode_merge.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

// Merges hand-made source blocks into a default devmode and checks the values that the merge
// adjusts instead of copying. A test sets the public fields or the destination's block 0x20000
// first, then fills the source, calls DM_MergeFixedBlock or DM_MergeBlock20000 and reads the
// destination block. The order matters because the rules look at what the destination already
// holds. Destination, source and device options are shared by the steps of a test and keep their
// values from one merge to the next.
class BlockRulesTest : public InstalledPrinterTest {
 protected:
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    ASSERT_NE(Create(), nullptr);
    // The tests write into the device options directly, so a buffer must exist even if the object
    // has not built one yet.
    if (object()->deviceOptions == nullptr)
      object()->deviceOptions.Reset(static_cast<BYTE*>(CFG_Alloc(object()->deviceOptionsSize)));
    destination = DM_GetDefaultDevmode(object(), 1);
    ASSERT_NE(destination, nullptr);
    std::memset(source, 0, sizeof source);
  }
  void TearDown() override {
    CFG_HeapFree(destination);
    InstalledPrinterTest::TearDown();
  }
  BYTE* P() { return DM_Bytes(destination); }
  // Gives null once the block's entry in the offset table is zero, so a pointer should be fetched
  // again after the table changes.
  BYTE* Block(DWORD id) { return DM_BlockInDevmode(destination, id); }
  // Replaces the whole field mask, so bits set by an earlier case do not linger.
  void Public(DWORD fields, SHORT duplex, SHORT orientation) {
    DM_StoreU32(P() + dmpub::kFields, fields);
    DM_StoreU16(P() + dmpub::kDuplex, static_cast<WORD>(duplex));
    DM_StoreU16(P() + dmpub::kOrientation, static_cast<WORD>(orientation));
  }
  // Points into the device options buffer and is valid only while the object holds that buffer.
  BYTE* OptionModeWord() { return object()->deviceOptions + 34; }

  // Must be at least as long as the block merged from it; the JobFile block takes all 268 bytes.
  BYTE source[268];
  DEVMODEW* destination = nullptr;
};

TEST_F(BlockRulesTest, StaplingFollowsDuplexAndOrientation) {
  // The three plain bytes go into the source; want3 and want6 are what the destination must hold
  // at offsets 3 and 6.
  struct Case {
    SHORT duplex, orientation;
    BYTE byte3, byte5, byte6;
    BYTE want3, want6;
  } cases[] = {
      {2, 1, 3, 1, 9, 0, 9},  // long-edge duplex ends short-edge binding
      {3, 1, 1, 1, 9, 2, 9},  // short-edge duplex in portrait
      {3, 2, 0, 1, 9, 3, 9},  // ... and in landscape
      {1, 1, 2, 0, 5, 2, 0},  // no binding: portrait allows 0 and 1 only
      {1, 2, 2, 0, 1, 2, 2},  // landscape allows 2 and 3 only
      {1, 2, 2, 0, 3, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duplex << "/" << c.orientation << "/" << int(c.byte3));
    // Only the duplex bit is switched on, yet the results still depend on the orientation word.
    // With duplex 3, byte 3 goes from 1 to 2 in portrait and from 0 to 3 in landscape.
    Public(DM_DUPLEX, c.duplex, c.orientation);
    source[3] = c.byte3;
    source[5] = c.byte5;
    source[6] = c.byte6;
    DM_MergeFixedBlock(object(), DM_Id(DevmodeBlock::PageLayout), source, destination);
    EXPECT_EQ(Block(DM_Id(DevmodeBlock::PageLayout))[3], c.want3);
    // Byte 6 is limited only in the rows where byte 5 is 0: portrait turns 5 into 0 and landscape
    // turns 1 into 2, while the 9 beside a byte 5 of 1 passes unchanged.
    EXPECT_EQ(Block(DM_Id(DevmodeBlock::PageLayout))[6], c.want6);
  }
}

TEST_F(BlockRulesTest, ColourIntentSetsAllThreeMatchingBytes) {
  const PrinterDescription* desc = CFG_GetDescriptionCached(object());
  ASSERT_NE(desc, nullptr);
  DM_StoreU32(P() + dmpub::kFields, DM_ICMINTENT);
  DM_StoreU32(P() + dmpub::kICMMethod, 2);
  // Indexed by the intent, so entry 0 is only a filler and intents 1 to 4 give 2, 0, 1 and 3.
  const BYTE want[] = {0, 2, 0, 1, 3};
  for (DWORD intent = 1; intent <= 4; ++intent) {
    DM_StoreU32(P() + dmpub::kICMIntent, intent);
    DM_MergeFixedBlock(object(), DM_Id(DevmodeBlock::ColourMatching), source, destination);
    const BYTE* b = Block(DM_Id(DevmodeBlock::ColourMatching));
    // With a colorState of 0 the value 3 is not available, so intent 4 gives 1 instead.
    const BYTE expected = desc->device.colorState == 0 && want[intent] == 3 ? 1 : want[intent];
    EXPECT_EQ(b[37], expected) << intent;
    EXPECT_EQ(b[93], expected);
    EXPECT_EQ(b[149], expected);
    // The source is zero here, so the 2 in both bytes was not copied from it.
    EXPECT_EQ(b[176], 2);
    EXPECT_EQ(b[177], 2);
  }
}

TEST_F(BlockRulesTest, LayoutBlockCopiesItsFirstTenBytesOnly) {
  std::memset(source, 7, sizeof source);
  source[2] = 0;
  BYTE* b = Block(DM_Id(DevmodeBlock::Quality));
  b[10] = 0x55;
  // The rule reads the destination's block 0x20000, so this byte must be in place before the
  // merge.
  Block(DM_Id(DevmodeBlock::PageSetup))[dmb2::kRenderPath] = 1;
  DM_MergeFixedBlock(object(), DM_Id(DevmodeBlock::Quality), source, destination);
  EXPECT_EQ(b[2], 1);  // raised while byte 89 of block 0x20000 asks for it
  EXPECT_EQ(b[9], 7);
  // Offsets 0 to 9 come from the source; byte 10 is the first that keeps the destination's own
  // value.
  EXPECT_EQ(b[10], 0x55);
}

TEST_F(BlockRulesTest, BookletArrangementDropsOverlayAndWatermark) {
  Block(DM_Id(DevmodeBlock::PageSetup))[dmb2::kArrangement] = 5;
  source[0] = 0xFF;
  source[4] = 1;
  DM_MergeFixedBlock(object(), DM_Id(DevmodeBlock::JobFile), source, destination);
  EXPECT_EQ(Block(DM_Id(DevmodeBlock::JobFile))[4], 0);
  DM_MergeFixedBlock(object(), DM_Id(DevmodeBlock::Watermark), source, destination);
  // Only bit 0 is cleared, so 0xFF becomes 0xFE and the other watermark flags survive.
  EXPECT_EQ(Block(DM_Id(DevmodeBlock::Watermark))[0], 0xFE);
}

TEST_F(BlockRulesTest, MissingSourceBlockGivesDefaultsAndMissingDestinationBlockStaysMissing) {
  std::vector<BYTE> expected(DM_BlockSize(DevmodeBlock::Finishing));
  std::memcpy(expected.data(), DM_BlockInDevmode(DM_GetDefaultDevmode(object(), 0), DM_Id(DevmodeBlock::Finishing)), expected.size());
  // The filler makes sure the defaults are really written by the merge and were not simply still
  // there.
  std::memset(Block(DM_Id(DevmodeBlock::Finishing)), 0x3C, expected.size());
  DM_MergeFixedBlock(object(), DM_Id(DevmodeBlock::Finishing), nullptr, destination);
  EXPECT_EQ(std::memcmp(Block(DM_Id(DevmodeBlock::Finishing)), expected.data(), expected.size()), 0);
  // Offsets are two-byte entries starting with block 0x20000, so block 0x70000 is entry 5. A zero
  // offset means the block is absent, and the merge must not bring it back.
  DM_StoreU16(P() + dmhdr::kOffsetTable + 2 * 5, 0);  // no block 0x70000 any more
  DM_MergeFixedBlock(object(), DM_Id(DevmodeBlock::JobFile), source, destination);
  EXPECT_EQ(Block(DM_Id(DevmodeBlock::JobFile)), nullptr);
}

TEST_F(BlockRulesTest, OutputModeBitsSetTheDeviceOptionModeWord) {
  const BYTE* before = DM_BlockInDevmode(DM_GetDefaultDevmode(object(), 0), DM_Id(DevmodeBlock::PageSetup));
  std::vector<BYTE> b2(before, before + 96);
  struct Case {
    DWORD modeBits;
    WORD want;
  } cases[] = {{1, 1}, {2, 2}, {3, 0}};
  for (const Case& c : cases) {
    // 9 is none of the wanted results, so even the 0 expected for mode bits 3 must have been
    // written by the merge.
    DM_StoreU16(OptionModeWord(), 9);
    // The mode sits in bits 20 and 21; a mode of 2 is stored as 0x200000 and all other flags stay
    // at their defaults.
    DM_StoreU32(b2.data(), (DM_LoadU32(before) & ~0x300000u) | (c.modeBits << 20));
    ASSERT_TRUE(DM_MergeBlock20000(object(), b2.data(), destination));
    EXPECT_EQ(DM_LoadU16(OptionModeWord()), c.want) << c.modeBits;
  }
  // Mode word 2 clears the selection bits and the lock button, and output mode 0x20 becomes 1.
  DM_StoreU32(b2.data(), (DM_LoadU32(before) & ~0x300003u) | (2u << 20));
  // 0x21 is bit 0x20 together with bit 0; after the merge only 0x01 may remain.
  DM_StoreU16(b2.data() + 4, 0x21);
  object()->deviceOptions[20] = 0x02;
  ASSERT_TRUE(DM_MergeBlock20000(object(), b2.data(), destination));
  EXPECT_EQ(DM_LoadU32(Block(DM_Id(DevmodeBlock::PageSetup))) & 3, 0u);
  EXPECT_EQ(DM_LoadU16(Block(DM_Id(DevmodeBlock::PageSetup)) + 4), 0x01);
  EXPECT_EQ(object()->deviceOptions[20] & 0x02, 0);
}

TEST_F(BlockRulesTest, FirstPaperSelectionFollowsThePublicPaper) {
  const PaperRecord* a4 = DM_FindPaperById(object(), 9);
  ASSERT_NE(a4, nullptr);
  const BYTE* before = DM_BlockInDevmode(DM_GetDefaultDevmode(object(), 0), DM_Id(DevmodeBlock::PageSetup));
  std::vector<BYTE> b2(before, before + 96);
  // Disagrees with the public paper on purpose: the result must be 9, not the source's 1.
  DM_StoreU16(b2.data() + dmb2::kFirstPaper + 2, 1);  // the source named paper 1
  DM_StoreU32(P() + dmpub::kFields, DM_PAPERSIZE);
  DM_StoreU16(P() + dmpub::kPaperSize, 9);
  ASSERT_TRUE(DM_MergeBlock20000(object(), b2.data(), destination));
  const BYTE* first = Block(DM_Id(DevmodeBlock::PageSetup)) + dmb2::kFirstPaper;
  EXPECT_EQ(DM_LoadI16(first + 2), 9);
  EXPECT_EQ(DM_LoadI32(first + 4), a4->width);
  EXPECT_EQ(DM_LoadI32(first + 8), a4->length);
  EXPECT_EQ(DM_LoadU16(first + 28), DM_PaperNameCrc(object(), a4, 9));
  // The second selection must equal the first in all 32 bytes, the name checksum included.
  EXPECT_EQ(std::memcmp(first, Block(DM_Id(DevmodeBlock::PageSetup)) + dmb2::kSecondPaper, 32), 0);
  // A user-defined size takes its area from the first custom-size range.
  DM_StoreU16(P() + dmpub::kPaperSize, kUserDefinedPaperId);
  // The width and length field bits stay off; the user-defined paper id alone is enough for both
  // values to be taken.
  DM_StoreU16(P() + dmpub::kPaperWidth, 1500);
  DM_StoreU16(P() + dmpub::kPaperLength, 2500);
  ASSERT_TRUE(DM_MergeBlock20000(object(), b2.data(), destination));
  EXPECT_EQ(DM_LoadI16(first), kUserDefinedPaperId);
  EXPECT_EQ(DM_LoadI32(first + 4), 1500);
  EXPECT_EQ(DM_LoadI32(first + 8), 2500);
  // Without the device options (none can be built without room for their header) the block
  // cannot be merged, and nothing changes.
  object()->deviceOptions.Reset();
  const DWORD optionsSize = object()->deviceOptionsSize;
  // With a size of zero the merge cannot build the options anew, which forces the failure. The
  // real size is put back at the end, before the object is torn down.
  object()->deviceOptionsSize = 0;
  // Taken just before the failing call, because the block now holds the 1500 by 2500 paper merged
  // above and not the defaults.
  std::vector<BYTE> kept(Block(DM_Id(DevmodeBlock::PageSetup)), Block(DM_Id(DevmodeBlock::PageSetup)) + 96);
  EXPECT_FALSE(DM_MergeBlock20000(object(), before, destination));
  EXPECT_EQ(std::memcmp(kept.data(), Block(DM_Id(DevmodeBlock::PageSetup)), 96), 0);
  object()->deviceOptionsSize = optionsSize;
}

}  // namespace
}  // namespace devmode_io_test
