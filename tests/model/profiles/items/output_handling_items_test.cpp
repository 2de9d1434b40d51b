// Output-handling items decoded from the packets they send.
#include <gtest/gtest.h>

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "encoding/jobattr/jpk_items.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/op_bindings.h"
#include "tests/model/profiles/items/item_fixture.h"

namespace items_test {
namespace {

using Bytes = std::vector<uint8_t>;
using Op = void (*)(PDEV*);

// Runs output-handling operations on a fake device and compares the bytes they send. A case puts
// its inputs into the device's settings, private fields and properties, calls one operation, then
// reads the packet back by attribute with OnlyValue or checks that dev.out stayed empty. Variants
// that are bound together with a table row are first looked up by name and called through the proc
// in their binding.
class OutputHandling : public ItemTest {};

struct BinCase {
  const char* name;
  Op op;
  BYTE outputBin;
  BYTE deviceKind;
  BYTE deviceFlags;
  Bytes wire;  // empty: no packet
};

TEST_F(OutputHandling, OutputBinByVariantAndDevice) {
  // The same bin can get different codes by device: C38 bin 4 is 108 on kind 0x13 with flag 0x20,
  // but 106 on kind 0x12 without flags. A bin with no code of its own, such as C10 bin 3, is
  // expected as 23 and zeros. C10 bin 2 expects 18 with a second byte of 2, so the bytes after the
  // first are not mere padding.
  const BinCase cases[] = {
      {"C10 bin 2", MOP_OutputBin_C10, 2, 0, 0, {18, 2, 0, 0, 0}},
      {"C10 bin 3", MOP_OutputBin_C10, 3, 0, 0, {23, 0, 0, 0, 0}},
      {"C35 bin 1", MOP_OutputBin_C35, 1, 0, 0, {106, 0, 0, 0, 0}},
      {"C35 bin 2", MOP_OutputBin_C35, 2, 0, 0, {107, 0, 0, 0, 0}},
      {"C38 bin 1", MOP_OutputBin_C38, 1, 0x13, 0x20, {23, 0, 0, 0, 0}},
      {"C38 bin 4 wide", MOP_OutputBin_C38, 4, 0x13, 0x20, {108, 0, 0, 0, 0}},
      {"C38 bin 4", MOP_OutputBin_C38, 4, 0x12, 0, {106, 0, 0, 0, 0}},
      {"C38 bin 5 kind 15", MOP_OutputBin_C38, 5, 0x15, 0, {118, 0, 0, 0, 0}},
      {"C38 bin 7 kind 27", MOP_OutputBin_C38, 7, 0x27, 0x20, {121, 0, 0, 0, 0}},
      {"C38 bin 8", MOP_OutputBin_C38, 8, 0, 0x10, {101, 0, 0, 0, 0}},
      {"C38 bin 15 no finisher", MOP_OutputBin_C38, 15, 0x14, 0, {23, 0, 0, 0, 0}},
      {"C45 bin 11", MOP_OutputBin_C45, 11, 0x12, 0, {108, 0, 0, 0, 0}},
      {"C45 other device", MOP_OutputBin_C45, 11, 0x11, 0, {23, 0, 0, 0, 0}},
      {"C55 bin 4 sample tray", MOP_OutputBin_C55, 4, 0, 0x80, {143, 0, 0, 0, 0}},
      {"C55 bin 19", MOP_OutputBin_C55, 19, 0, 0, {134, 0, 0, 0, 0}},
      {"C55 bin 3", MOP_OutputBin_C55, 3, 0, 0, {23, 0, 0, 0, 0}},
      {"C60 bin 10", MOP_OutputBin_C60, 10, 0, 0, {107, 0, 0, 0, 0}},
      {"C09", MOP_OutputBin_C09, 1, 0, 0, {}},
  };
  for (const BinCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device per row keeps settings and packets of one row out of the next; the check for
    // empty output depends on that.
    ItemDevice dev;
    dev.SetSettings(settings_field::OutputBin, c.outputBin);
    dev.SetPrivate(private_field::FinisherCode, c.deviceKind);
    dev.SetPrivate(private_field::AccessoryFlags, c.deviceFlags);
    c.op(dev.pdev());
    // An empty wire checks the whole output, so a packet of some other attribute fails the row
    // too.
    if (c.wire.empty()) {
      EXPECT_TRUE(dev.out.empty());
    } else {
      EXPECT_EQ(OnlyValue(dev, jpk_attribute::OutputKind), c.wire);
    }
  }
}

TEST_F(OutputHandling, MediaTestsOfTheC16AndC17Families) {
  {
    SCOPED_TRACE("C17: transparency as inserted sheet on a kind-11 device");
    ItemDevice dev;
    dev.SetPrivate(private_field::FinisherCode, 11);
    dev.SetProperty(DMPROP_SpecialPages_319, 1, 1);
    dev.SetSettings(settings_field::MediaFlags, 0x02);
    dev.SetSettings(settings_field::MediaType4, 4);
    MOP_OutputBin_C17(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::OutputKind), (Bytes{18, 1, 0, 0, 0}));
  }
  {
    SCOPED_TRACE("C16: flag 0x4000 on kind 0x15");
    ItemDevice dev;
    dev.SetPrivate(private_field::FinisherCode, 0x15);
    dev.SetSettings(settings_field::SettingsFlags, 0x4000);
    MOP_OutputBin_C16(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::OutputKind), (Bytes{18, 1, 0, 0, 0}));
  }
  {
    SCOPED_TRACE("C16: kind 0x14 without flag 0x08 makes no test");
    ItemDevice dev;
    // The 0x4000 flag that gives 18 on kind 0x15 above must give 23 here, even with special pages
    // set as well.
    dev.SetPrivate(private_field::FinisherCode, 0x14);
    dev.SetSettings(settings_field::SettingsFlags, 0x4000);
    dev.SetProperty(DMPROP_SpecialPages_319, 3, 1);
    MOP_OutputBin_C16(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::OutputKind), (Bytes{23, 0, 0, 0, 0}));
  }
  {
    SCOPED_TRACE("C16: plain paper as the special media does not match");
    ItemDevice dev;
    // The accessory flag missing from the block above is present here, so the 23 has to come from
    // the media comparison and not from the device test.
    dev.SetPrivate(private_field::AccessoryFlags, 0x08);
    dev.pageMediaFlag = 1;
    dev.SetSettings(settings_field::MediaType5, 2);
    MOP_OutputBin_C16(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::OutputKind), (Bytes{23, 0, 0, 0, 0}));
  }
}

TEST_F(OutputHandling, TrimmingOnlyForItsPaperSizes) {
  // Paper 1 separates the variants: with flags 3 and a special job, C17 sends the packet and C35
  // does not.
  struct Case {
    const char* variant;
    USHORT paper;
    BYTE flags;
    BYTE specialJob;
    bool sent;
  } cases[] = {{"MOP_Trimming_C17", 9, 3, 0, true},  {"MOP_Trimming_C17", 11, 3, 0, false},
               {"MOP_Trimming_C17", 17, 1, 0, false}, {"MOP_Trimming_C17", 1, 3, 1, true},
               {"MOP_Trimming_C35", 1, 3, 1, false},  {"MOP_Trimming_C35", 12, 3, 0, true}};
  for (const Case& c : cases) {
    // The cast prints the flags as a number; a BYTE would be streamed as a character.
    SCOPED_TRACE(testing::Message() << c.variant << " paper " << c.paper << " flags " << int(c.flags));
    const MopBinding* op = PRF_FindBinding(c.variant, MOPE_MOP_Trimming);
    // This has to be fatal, because op is dereferenced below.
    ASSERT_NE(op, nullptr);
    ItemDevice dev;
    dev.specialJob = c.specialJob;
    dev.SetSettings(settings_field::TrimFlags, c.flags);
    dev.SetSettings(settings_field::TrimPosition, 0x0102);
    // The binding holds the proc under a general type, so it must be cast back to its real
    // signature, which takes the paper besides the device.
    reinterpret_cast<MOP_Trimming_Fn>(op->proc)(dev.pdev(), c.paper);
    if (c.sent) {
      // The position 0x0102 goes out high byte first, as 01 02. The last byte can be a literal 3
      // because each row that is sent has flags 3.
      EXPECT_EQ(OnlyValue(dev, jpk_attribute::TrimmingPosition), (Bytes{0x01, 0x02, 3}));
    } else {
      EXPECT_TRUE(dev.out.empty());
    }
  }
}

struct SortCase {
  const char* name;
  Op op;
  BYTE offsetMethod;
  WORD offsetOn;
  DWORD finishing;
  DWORD saddle;
  DWORD settingsFlags;
  BYTE specialJob;
  // Puts a proc into the MOPE_MOP_Pkt38 entry of the operations table before the call; otherwise
  // the entry keeps the device's initial value.
  bool entry46;
  WORD setCount;
  BYTE wire;
};

// Sends nothing, so a filled table entry can affect the result only by being there.
void NoOp(PDEV*) {}

TEST_F(OutputHandling, SortOffsetSteps) {
  // Neighbouring rows differ in few inputs, to show which one decides. For C09 with method 1,
  // finishing 0x90 gives 3 and 0x10 gives 4, so bit 0x80 makes the difference. For C55 with the
  // entry filled and flag 0x400000 set, two sets give 5 and one set gives 2; without that flag two
  // sets give 4.
  const SortCase cases[] = {
      {"C09 method 2", MOP_SortOffset_C09, 2, 1, 0, 0, 0, 0, false, 1, 2},
      {"C09 staple and cross sort", MOP_SortOffset_C09, 1, 1, 0x90, 0, 0, 0, false, 1, 3},
      {"C09 staple", MOP_SortOffset_C09, 1, 1, 0x10, 0, 0, 0, false, 1, 4},
      {"C10 method 2 without shift", MOP_SortOffset_C10, 2, 1, 0, 0, 0, 0, false, 1, 4},
      {"C10 method 2 with shift", MOP_SortOffset_C10, 2, 1, 0, 0, 0x400000, 0, false, 1, 2},
      {"C10 cross sort and saddle", MOP_SortOffset_C10, 1, 1, 0x80, 1, 0, 0, false, 1, 4},
      {"C10 special job", MOP_SortOffset_C10, 1, 1, 0, 0, 0, 1, false, 1, 4},
      {"C25 other device", MOP_SortOffset_C25, 0, 0, 0, 0, 0, 0, false, 1, 4},
      {"C30", MOP_SortOffset_C30, 1, 1, 0x80, 0, 0, 0, false, 1, 4},
      {"C55 sorted sets", MOP_SortOffset_C55, 0, 1, 0x01, 0, 0x400000, 0, true, 2, 5},
      {"C55 one set", MOP_SortOffset_C55, 0, 1, 0x01, 0, 0x400000, 0, true, 1, 2},
      {"C55 no shift", MOP_SortOffset_C55, 0, 1, 0x01, 0, 0, 0, true, 2, 4},
      {"C55 special job keeps shift", MOP_SortOffset_C55, 0, 1, 0, 0, 0x400000, 1, false, 1, 2},
      {"C55 cross sort", MOP_SortOffset_C55, 0, 0, 0x80, 0, 0, 0, false, 1, 3},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.name);
    ItemDevice dev;
    dev.general.offsetKind = c.offsetMethod;
    dev.SetSettings(settings_field::OffsetOn, c.offsetOn);
    dev.SetProperty(DMPROP_FinishingFlags_190, c.finishing, 4);
    dev.SetProperty(DMPROP_LayoutFlags_130, c.saddle, 4);
    dev.SetSettings(settings_field::SettingsFlags, c.settingsFlags);
    dev.SetSettings(settings_field::SetCount, c.setCount);
    dev.specialJob = c.specialJob;
    if (c.entry46) dev.ops.entry[MOPE_MOP_Pkt38] = MOP_Proc<MOPE_MOP_Pkt38>(&NoOp);
    c.op(dev.pdev());
    // The braces make a vector holding this one byte; parentheses would make a vector of that many
    // zeros.
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::SortOffsetMode), Bytes{c.wire});
  }
}

TEST_F(OutputHandling, SortOffsetOfTheC25FinisherDevice) {
  // On kind 0x1B the result follows finishing: 0 gives 2 and 0x10 gives 4. A device without that
  // kind gives 4 even with no finishing, as the C25 row above shows.
  for (DWORD finishing : {0u, 0x10u}) {
    ItemDevice dev;
    dev.SetPrivate(private_field::FinisherCode, 0x1B);
    dev.SetProperty(DMPROP_FinishingFlags_190, finishing, 4);
    MOP_SortOffset_C25(dev.pdev());
    // Both branches are BYTE so that the braces need no narrowing from int, which would not
    // compile.
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::SortOffsetMode), Bytes{finishing ? BYTE{4} : BYTE{2}});
  }
}

TEST_F(OutputHandling, PrintFaceAndFixedItem) {
  // Faces 1 and 2 swap their numbers on the wire, and values outside that pair, here 0 and 7,
  // become 3.
  const std::pair<BYTE, BYTE> faces[] = {{1, 2}, {2, 1}, {0, 3}, {7, 3}};
  for (auto [face, wire] : faces) {
    ItemDevice dev;
    dev.SetSettings(settings_field::PrintFace, face);
    MOP_PrintFace_C35(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::PrintFace), Bytes{wire}) << int(face);
  }
  ItemDevice dev;
  MOP_Pkt2D_C10(dev.pdev());
  EXPECT_EQ(OnlyValue(dev, jpk_attribute::FixedSwitch), (Bytes{1, 0, 0, 0, 0}));
}

// Stands in for the device's descriptor operation and ignores the paper arguments, so in the loop
// below just the size class varies. It writes four bytes through code and eight through size, so
// both targets must be at least that large.
void FillDescriptor(PDEV*, MediaCode* code, CustomSize* size, USHORT, USHORT) {
  BYTE* d = reinterpret_cast<BYTE*>(code);
  d[0] = 0x11;
  d[1] = 0x22;
  d[2] = 0x34;  // size code 0x1234 in memory order
  d[3] = 0x12;
  DWORD dims[2] = {2100, 2970};
  std::memcpy(size, dims, sizeof dims);
}

// The mixed-size variants are bound by name with their rows.
void MixedSizePage(const char* variant, PDEV* device) {
  const MopBinding* b = PRF_FindBinding(variant, MOPE_MOP_MixedSizePage);
  // A fatal failure returns from this helper only; the calling test goes on to its own checks.
  ASSERT_NE(b, nullptr) << variant;
  reinterpret_cast<MOP_MixedSizePage_Fn>(b->proc)(device);
}

TEST_F(OutputHandling, MixedSizePage) {
  {
    SCOPED_TRACE("outside mixed-size mode");
    ItemDevice dev;
    MixedSizePage("MOP_MixedSizePage_C35", dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::MixedSizeSheet), (Bytes{0xFE, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
    ItemDevice dev10;
    MixedSizePage("MOP_MixedSizePage_C10", dev10.pdev());
    EXPECT_EQ(OnlyValue(dev10, jpk_attribute::MixedSizeSheet), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
  }
  // Pairs of paper id and the size class expected in the last byte: 8 gives 1, 11 gives 2 and 9
  // gives 3.
  const std::pair<SHORT, BYTE> classes[] = {{8, 1}, {11, 2}, {9, 3}};
  for (auto [paper, sizeClass] : classes) {
    SCOPED_TRACE(paper);
    ItemDevice dev;
    dev.SetSettings(settings_field::MixedSizeMode, 1);
    dev.page.paperSizeId = paper;
    dev.ops.entry[MOPE_MOP_MediaDescriptor] = MOP_Proc<MOPE_MOP_MediaDescriptor>(&FillDescriptor);
    MixedSizePage("MOP_MixedSizePage_C35", dev.pdev());
    // The size code leaves high byte first as 12 34, the reverse of its memory order. The
    // dimensions follow as four bytes each: 2100 is 0x0834 and 2970 is 0x0B9A. The descriptor's
    // first two bytes, 0x11 and 0x22, do not appear; FE FE stands there as it does outside
    // mixed-size mode.
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::MixedSizeSheet), (Bytes{0xFE, 0xFE, 0x12, 0x34, 0, 0, 0x08, 0x34, 0, 0, 0x0B, 0x9A, sizeClass}));
  }
}

// A device outside a job-section run drops its packets while a second device in the same process
// still writes its own: the run belongs to the device, not to the process.
TEST_F(OutputHandling, OutputRunsStayWithTheirDevices) {
  ItemDevice silent;
  JPK_SetControl(silent.pdev(), nullptr);
  ItemDevice written;
  // The device with a run goes first, so that a run wrongly kept for the process would let the
  // silent device write afterwards.
  MOP_OutputBin_C10(written.pdev());
  MOP_OutputBin_C10(silent.pdev());
  EXPECT_TRUE(silent.out.empty());
  EXPECT_EQ(written.Packets().size(), 1u);
}

TEST_F(OutputHandling, NoPacketBufferNoOutput) {
  ItemDevice dev;
  // With the control taken away, both a fixed item and one computed from settings must return
  // normally and write nothing.
  JPK_SetControl(dev.pdev(), nullptr);
  MOP_Pkt2D_C10(dev.pdev());
  MOP_OutputBin_C10(dev.pdev());
  EXPECT_TRUE(dev.out.empty());
}

}  // namespace
}  // namespace items_test
