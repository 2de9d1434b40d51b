// The merge's own rules, as tables of (printer capabilities, incoming settings) -> result.
#include "contracts/config/devmode_items.h"
#include "tests/config/options/settings_merge/merge_fixture.h"

using namespace private_field;

namespace devmode_io_test {
namespace {


// Runs the merge on tables of printer capabilities and settings and checks what it leaves in the
// destination devmode. The tests write printer state into the description and the private block
// and settings into the source or destination, then call Merge() and read properties back. The
// fixture lives through a whole table, so a row's inputs are all written again before its merge.
// The last two tests look at the other side as well: the source the caller passed in has to come
// out unchanged.
class MergeRulesTest : public MergeFixture {
 protected:
  // Feature 13 sits at index 7 of the finishing states, while the others count from 24, so 26
  // lands at index 2. Pass 13 or a number from 24 up, because the subtraction is unsigned and a
  // smaller number would wrap to a huge index.
  void SetFeature(DWORD feature, DWORD value) {
    if (feature == 13) description->device.finishing.states[feature - 6] = value;
    else description->device.states19E[feature - 24] = value;
  }
};

// The O1 to O5 prefix of a name tells which rule the row exercises; in and out are the
// destination's OutputMode before and after the merge.
struct OutputModeCase {
  const char* name;
  DWORD feature13, feature24, feature26, feature27;
  DWORD wordB, wordC;
  SHORT option207;
  DWORD in, out;
};

// Mode 4 falls back to 1 when feature 13 is exactly 1 and neither box word has bit 8. Rule O5 is
// more than dropping bit 0x20: with option 2, 0x21 becomes 0x01 but 0x24 becomes 0x05, not 0x04.
TEST_F(MergeRulesTest, OutputModeFollowsWhatThePrinterCanStoreOrSecure) {
  const OutputModeCase cases[] = {
      {"O1 mailbox without a box becomes print", 1, 0, 0, 0, 0, 0, 0, 4, 1},
      {"O1 kept with box word C", 1, 0, 0, 0, 0, 8, 0, 4, 4},
      {"O1 kept with box word B", 1, 0, 0, 0, 8, 0, 0, 4, 4},
      {"O1 needs feature 13 exactly 1", 2, 0, 0, 0, 0, 0, 0, 4, 4},
      {"O2 print-and-store becomes print", 0, 0, 1, 0, 0, 0, 0, 5, 1},
      {"O2 to O4 off with word B bit 8", 0, 1, 1, 1, 8, 0, 0, 5, 5},
      {"O3 secure print becomes print", 0, 0, 0, 1, 0, 0, 0, 0x10, 1},
      {"O4 mode 0x40 becomes print", 0, 1, 0, 0, 0, 0, 0, 0x40, 1},
      {"O4 needs its feature", 0, 0, 1, 1, 0, 0, 0, 0x40, 0x40},
      {"O5 0x21 with option 2", 0, 0, 0, 0, 0, 0, 2, 0x21, 0x01},
      {"O5 0x24 with option 2", 0, 0, 0, 0, 0, 0, 2, 0x24, 0x05},
      {"O5 needs option 2", 0, 0, 0, 0, 0, 0, 1, 0x24, 0x24},
      {"untouched mode", 1, 1, 1, 1, 0, 0, 2, 1, 1},
  };
  for (const OutputModeCase& t : cases) {
    SetFeature(13, t.feature13);
    SetFeature(24, t.feature24);
    SetFeature(26, t.feature26);
    SetFeature(27, t.feature27);
    SetPrivateField(privateBlock, OptionWordB, t.wordB);
    SetPrivateField(privateBlock, OptionWordC, t.wordC);
    SetOutputPaperOption(t.option207);
    SetProp(destination, DM_Id(DevmodeItem::OutputMode), t.in, 2);
    // A failed merge ends the test, since the value read next would mean nothing; a wrong mode is
    // recorded and the remaining rows still run.
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::OutputMode), 2), t.out) << t.name;
  }
}

struct ModelRuleCase {
  SHORT sourceModel;
  SHORT option207;
  DWORD wordB;
  DWORD in, out;
};

// Mode 3 is dropped on models such as 3 and 2003 with option 2, yet model 14 keeps it with option
// 1. Model 3001 treats mode 4 differently: it goes with word B at 0 or with option 2, and stays
// with word B at 1 and option 1.
TEST_F(MergeRulesTest, StapleModeByTheSourceModel) {
  const ModelRuleCase cases[] = {
      {3, 2, 0, 3, 0},    {2003, 2, 0, 3, 0},  {14, 1, 0, 3, 3},    {14, 2, 0, 4, 4},
      {2004, 2, 1, 3, 0}, {2007, 2, 1, 4, 0},  {2008, 1, 1, 4, 4},  {2004, 2, 1, 2, 2},
      {3001, 0, 0, 4, 0}, {3001, 2, 1, 4, 0},  {3001, 1, 1, 4, 4},  {3001, 0, 0, 3, 3},
      {9, 2, 0, 3, 3},
  };
  for (const ModelRuleCase& t : cases) {
    // The model is written to the source alone, because this rule looks at the model the settings
    // came from.
    SetModel(source, t.sourceModel);
    SetOutputPaperOption(t.option207);
    SetPrivateField(privateBlock, OptionWordB, t.wordB);
    SetProp(destination, DM_Id(DevmodeItem::SpecialPages), t.in, 1);
    ASSERT_TRUE(Merge()) << t.sourceModel;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::SpecialPages), 1), t.out) << "model " << t.sourceModel << " option " << t.option207
                                                          << " mode " << t.in;
  }
}

TEST_F(MergeRulesTest, OutputPaperTakesTheDocumentPaperWithoutTouchingTheCallersSource) {
  SetOutputPaperOption(2);
  SetProp(source, DM_Id(DevmodeItem::PageOptionFlags), 0x2 | 0x8, 4);
  SetProp(source, DM_Id(DevmodeItem::DocumentPaperKind), 9, 2);
  SetProp(source, DM_Id(DevmodeItem::DocumentPaperId), 0x77, 2);
  const BYTE size[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  MDL_SetDevProp(host(), source, DM_Id(DevmodeItem::DocumentPaperSize), 0, const_cast<BYTE*>(size), sizeof size);
  SetProp(source, DM_Id(DevmodeItem::PageArrangement), 3, 1);
  // 57 is neither the start nor the result of any rule here, so the 100 expected below must have
  // been written by the merge.
  SetProp(destination, DM_Id(DevmodeItem::ScalePercent), 57, 2);
  // The public part plus the driver's extra bytes make up the whole devmode, so the comparison at
  // the end covers the private settings too.
  const DWORD bytes = DM_LoadU16(DM_Bytes(source) + dmpub::kSize) + DM_LoadU16(DM_Bytes(source) + dmpub::kDriverExtra);
  // The copy is taken after the last write to the source and before the merge; any later
  // difference is the merge's doing.
  const std::vector<BYTE> before(DM_Bytes(source), DM_Bytes(source) + bytes);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::OutputPaperKind), 2), 9u);
  EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::OutputPaperId), 2), 0x77u);
  BYTE got[8] = {};
  MDL_GetDevProp(host(), destination, DM_Id(DevmodeItem::OutputPaperSize), got, sizeof got);
  EXPECT_EQ(std::memcmp(got, size, sizeof size), 0);
  EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::PageOptionFlags), 4) & 0x2, 0u);
  EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::PageArrangement), 1), 0u);
  EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::ScalePercent), 2), 100u);
  // What the rules rewrite on the source side stays in the merge's own copy.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), DM_Bytes(source)));
}

// The value is read back from the same buffer the test wrote, so it can differ from 2 only if the
// merge wrote through the caller's pointer.
TEST_F(MergeRulesTest, SourceIcmMethodIsNotRewrittenInTheCallersDevmode) {
  DM_StoreU32(DM_Bytes(source) + dmpub::kICMMethod, 2);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(DM_LoadU32(DM_Bytes(source) + dmpub::kICMMethod), 2u);
}

}  // namespace
}  // namespace devmode_io_test
