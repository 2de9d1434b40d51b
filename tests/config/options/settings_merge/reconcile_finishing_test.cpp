// Duplex, stapling, collation, output bins and section 4 of the settings after a merge, by what
// the printer has installed and by model.
#include "config/options/settings_finishing_groups.h"
#include "contracts/config/devmode_items.h"
#include "tests/config/options/settings_merge/merge_fixture.h"

using namespace private_field;
using namespace settings_field;

namespace devmode_io_test {
namespace {


// Checks how a merge trims finishing settings to what the printer can do: two-sided printing,
// staples, collation, output bins, mixed sizes, binding and folding. The helpers describe the
// printer through the description, the private block and the model, then put settings into the
// source or destination. After Merge() the tests compare the destination's properties, settings
// block and public fields, which have to agree with one another. State stays in the fixture
// between rows, so a row must write again whatever its rule reads. Two tests need no merge and
// call the bin and group lookups directly.
class ReconcileFinishingTest : public MergeFixture {
 protected:
  void SetUp() override {
    MergeFixture::SetUp();
    // Stapling and handling are on by default, so tests about other settings do not run into a
    // missing capability; the staple and collation tests write their own values over these.
    description->device.finishing.states[QMD_FIN_STAPLE] = QMD_STATE_ON;
    description->device.finishing.states[QMD_FIN_HANDLING] = QMD_STATE_ON;
  }
  SHORT Public(DWORD offset) { return DM_LoadI16(DM_Bytes(destination) + offset); }
  // The merge's rules look at the model of the source in some places and of the destination in
  // others, so both sides get the same one.
  void SetBoth(SHORT model) {
    SetModel(destination, model);
    SetModel(source, model);
  }
  void SetPaper(SHORT paper) {
    SetProp(source, DM_Id(DevmodeItem::OutputPaperKind), static_cast<WORD>(paper), 2);
    SetProp(destination, DM_Id(DevmodeItem::OutputPaperKind), static_cast<WORD>(paper), 2);
  }
  // Code and flags are set together because a finisher can be recognised by either, and a value
  // left from the previous row would change the result.
  void SetFinisher(DWORD code, DWORD flags) {
    SetPrivateField(privateBlock, FinisherCode, code);
    SetPrivateField(privateBlock, AccessoryFlags, flags);
  }
  // Reads come from the destination while In writes to the source, so a value seen here after In
  // has passed through the merge.
  LONG Out(const SettingsField& f) { return GetSettingsField(Settings(destination), f); }
  void In(const SettingsField& f, LONG v) { SetSettingsField(Settings(source), f, v); }
};

struct DuplexCase {
  const char* name;
  DWORD duplexWord;  // the description's: 1 needs the optional unit
  DWORD wordB;       // bit 0x1: the unit is installed
  bool kept;
};

// A description word of 1 makes the unit optional, and then word B bit 0x1 decides; with 2 the
// setting is kept though word B is 0.
TEST_F(ReconcileFinishingTest, TwoSidedPrintingNeedsTheDuplexUnitWhereItIsAnOption) {
  const DuplexCase cases[] = {
      {"optional unit missing", 1, 0, false},
      {"optional unit installed", 1, 1, true},
      {"built-in duplex", 2, 0, true},
  };
  for (const DuplexCase& t : cases) {
    description->device.finishing.states[QMD_FIN_DUPLEX] = t.duplexWord;
    SetPrivateField(privateBlock, OptionWordB, t.wordB);
    // Two-sided printing is recorded in three places, the arrangement, flag bit 0x1 and the public
    // duplex field. All three must be withdrawn together or the devmode would contradict itself.
    SetProp(destination, DM_Id(DevmodeItem::PageArrangement), 2, 1);
    // Bit 0x100 has nothing to do with duplex and must survive: 0x101 becomes 0x100 when the unit
    // is missing.
    SetProp(destination, DM_Id(DevmodeItem::PageOptionFlags), 0x1 | 0x100, 4);
    DM_StoreU16(DM_Bytes(destination) + dmpub::kDuplex, 2);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::PageArrangement), 1), t.kept ? 2u : 0u) << t.name;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::PageOptionFlags), 4), t.kept ? 0x101u : 0x100u) << t.name;
    // 2 is the public value for two-sided along the long edge and 1 is one-sided.
    EXPECT_EQ(Public(dmpub::kDuplex), t.kept ? 2 : 1) << t.name;
  }
}

// in and out are the destination's finishing word, of which the low nine bits are compared;
// positionCleared tells whether the staple position goes back to 0.
struct StapleCase {
  const char* name;
  SHORT model;
  DWORD code, flags;
  DWORD stapleFeature;
  SHORT paper;
  DWORD in, out;
  bool positionCleared;
};

// A lost staple turns into a collation choice that depends on the model: on 2048, 0x10 becomes
// 0x1, while on model 5, 0x11 becomes 0x100. Paper matters as well, since code 0x15 staples paper
// 1 but not paper 6 on model 2048. The last row takes another path: without the capability the
// word becomes 0x100 and the position is left alone.
TEST_F(ReconcileFinishingTest, StaplingStaysOnlyWithAFinisherThatStaplesThePaper) {
  const StapleCase cases[] = {
      {"no finisher: collated sets", 2048, 0, 0, 2, 1, 0x10, 0x1, true},
      {"stapling finisher", 2048, 0x15, 0, 2, 1, 0x10, 0x10, false},
      {"accessory that staples", 2048, 0, 0x8, 2, 1, 0x10, 0x10, false},
      {"stapler, paper 6 on a group-one model", 2048, 0x15, 0, 2, 6, 0x10, 0x1, true},
      {"stapler, paper 7 on a group-three model 5", 5, 0x15, 0, 2, 7, 0x11, 0x100, true},
      {"stapler, paper 6 on a model of neither group", 2065, 0x15, 0, 2, 6, 0x10, 0x10, false},
      {"no finisher on model 5", 5, 0, 0, 2, 1, 0x111, 0x100, true},
      {"no staple capability", 2048, 0x15, 0, 0, 1, 0x10, 0x100, false},
  };
  for (const StapleCase& t : cases) {
    SetBoth(t.model);
    SetFinisher(t.code, t.flags);
    description->device.finishing.states[QMD_FIN_STAPLE] = t.stapleFeature;
    SetPaper(t.paper);
    SetProp(destination, DM_Id(DevmodeItem::FinishingFlags), t.in, 4);
    // Starts from a nonzero position, so that clearing it can be told from never having set it.
    SetProp(destination, DM_Id(DevmodeItem::StaplePosition), 12, 1);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::FinishingFlags), 4) & 0x1FF, t.out) << t.name;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::StaplePosition), 1), t.positionCleared ? 0u : 12u) << t.name;
  }
}

struct CollationCase {
  const char* name;
  SHORT model;
  DWORD handling;  // the description's handling feature
  DWORD in, out;
  SHORT collate;
  bool sheetsFlag;  // SettingsFlags bit 0x4000 in the destination
};

// Bit 0x1 means collated and 0x100 uncollated. A word with neither gets 0x1 when handling is 2 and
// 0x100 when it is 1; a word that already holds 0x100 keeps it even with handling 2. Model 1005
// gets 0x100 in spite of handling 2, and the 0x4000 flag along with it.
TEST_F(ReconcileFinishingTest, AFinishingWordWithoutACollationChoiceGetsThePrintersAndThePublicFieldFollows) {
  const CollationCase cases[] = {
      {"hardware handling collates", 2048, 2, 0x0, 0x1, 1, false},
      {"without it: uncollated", 2048, 1, 0x0, 0x100, 0, false},
      {"a choice stands", 2048, 2, 0x100, 0x100, 0, false},
      {"models that print uncollated by default", 1005, 2, 0x0, 0x100, 0, true},
  };
  for (const CollationCase& t : cases) {
    SetBoth(t.model);
    description->device.finishing.states[QMD_FIN_HANDLING] = t.handling;
    SetProp(destination, DM_Id(DevmodeItem::FinishingFlags), t.in, 4);
    // With the source's flags cleared, a 0x4000 bit found afterwards was set by the merge and not
    // copied.
    In(SettingsFlags, 0);
    // 7 is not a valid collate value, so reading 0 or 1 later proves that the merge wrote the
    // field.
    DM_StoreU16(DM_Bytes(destination) + dmpub::kCollate, 7);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::FinishingFlags), 4) & 0x1FF, t.out) << t.name;
    EXPECT_EQ(Public(dmpub::kCollate), t.collate) << t.name;
    // The public collate field counts only when its bit in the fields mask is set, so the merge
    // has to set both.
    EXPECT_NE(DM_LoadU32(DM_Bytes(destination) + dmpub::kFields) & DM_COLLATE, 0u) << t.name;
    EXPECT_EQ((Out(SettingsFlags) & 0x4000) != 0, t.sheetsFlag) << t.name;
  }
}

// Shares its name with a struct in the merge rules test but has other fields; the unnamed
// namespaces keep the two types apart when both files are linked into one program.
struct ModelRuleCase {
  SHORT model;
  SHORT option207;
  DWORD wordB;
  DWORD in, out;
};

// With no finisher installed every staple becomes collation first; the models' own rules then
// print two-sided sets uncollated and keep the pair bits 0x4 and 0x8 together.
TEST_F(ReconcileFinishingTest, ModelsWithTheDeviceSettingTwoPrintUncollated) {
  // Model 2007 with 0x15 shows the order: the staple 0x10 goes first and leaves 0x5, then 0x1
  // becomes 0x100 and 0x4 becomes 0x8, giving 0x108. Model 2008 with word B at 8 stays collated
  // and ends at 0x9. Model 2048 is not one of these models and keeps 0x1 even with option 2.
  const ModelRuleCase cases[] = {
      {2004, 2, 0, 0x1, 0x100}, {2004, 1, 0, 0x1, 0x1},   {14, 2, 0, 0x5, 0x108},  {2005, 2, 0, 0x11, 0x100},
      {2007, 2, 0, 0x15, 0x108}, {2008, 2, 8, 0x15, 0x9}, {2009, 2, 0, 0x11, 0x100}, {2048, 2, 0, 0x1, 0x1},
  };
  for (const ModelRuleCase& t : cases) {
    SetBoth(t.model);
    SetOutputPaperOption(t.option207);
    SetPrivateField(privateBlock, OptionWordB, t.wordB);
    SetProp(destination, DM_Id(DevmodeItem::FinishingFlags), t.in, 4);
    ASSERT_TRUE(Merge()) << t.model;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::FinishingFlags), 4) & 0x1FF, t.out) << t.model << " option " << t.option207;
  }
}

// The conflict is settled in favour of the staple mode: the public duplex field starts two-sided
// and is the one that gives way.
TEST_F(ReconcileFinishingTest, StapleModeThreePrintsOneSided) {
  SetProp(destination, DM_Id(DevmodeItem::SpecialPages), 3, 1);
  DM_StoreU16(DM_Bytes(destination) + dmpub::kDuplex, 2);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Public(dmpub::kDuplex), 1);
}

// in is the bin asked for in the source and out the one in the destination; 0 means the request
// was dropped.
struct BinCase {
  const char* name;
  SHORT model;
  DWORD capability, code, flags;
  LONG in, out;
};

// Capability bit 0x2000 is needed first, and then the model decides which bins its finisher has.
// On 2048 code 0x28 has bin 9 at once, but bin 16 only with flag 0x80. Model 2065 has bin 9
// without a finisher and loses it with code 0x2A, which brings bin 17 instead. A model without a
// row of its own, such as 1001, lets the value through.
TEST_F(ReconcileFinishingTest, OutputBinsNeedTheCapabilityAndAFinisherThatHasThem) {
  const BinCase cases[] = {
      {"no finisher", 2048, 0x2000, 0, 0, 4, 0},
      {"no bin capability", 2048, 0, 0x28, 0, 4, 0},
      {"finisher with the bin", 2048, 0x2000, 0x28, 0, 9, 9},
      {"finisher without the bin", 2048, 0x2000, 0x28, 0, 16, 0},
      {"finisher with its tray unit", 2048, 0x2000, 0x28, 0x80, 16, 16},
      {"colour model: the finisher's own set", 2065, 0x2000, 0x2A, 0x200, 9, 0},
      {"colour model: in the set", 2065, 0x2000, 0x2A, 0x200, 17, 17},
      {"colour model needs no finisher for its own bins", 2065, 0x2000, 0, 0, 9, 9},
      {"side-stitch finisher without the side unit", 2010, 0x2000, 0x1A, 0, 6, 0},
      {"side-stitch finisher with it", 2010, 0x2000, 0x1A, 0x10, 6, 6},
      {"a row that keeps what it does not know", 2072, 0x2000, 0x15, 0x10, 7, 7},
      {"a model no row names", 1001, 0x2000, 0x15, 0, 7, 7},
  };
  for (const BinCase& t : cases) {
    SetBoth(t.model);
    SetPrivateField(privateBlock, CapabilityWord, t.capability);
    SetFinisher(t.code, t.flags);
    In(OutputBin, t.in);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Out(OutputBin), t.out) << t.name;
  }
}

struct AllowedCase {
  LONG model;
  DWORD code, flags, value, result;
};

// The lookup depends on its four arguments alone, so no fixture is needed; it returns the value
// itself or 0.
TEST(AllowedOutputBins, EachModelRowAllowsItsFinishersValues) {
  // Flags can take a bin away as well as add one: on model 2071 without a finisher, 0x80 allows
  // 24, but 0x880 turns it into 0. On 2010 with code 0x15, value 12 needs flag 0x10.
  const AllowedCase cases[] = {
      {2010, 0x15, 0, 12, 0},    {2010, 0x15, 0x10, 12, 12}, {2010, 0x1A, 0x30, 12, 12}, {2010, 0x1A, 0x20, 6, 0},
      {2010, 0x27, 0x20, 7, 7},  {2010, 0x27, 0, 7, 0},      {2035, 0x15, 0, 5, 5},      {2035, 0x12, 0, 4, 0},
      {1025, 0x18, 0x20, 10, 10}, {1025, 0x18, 0, 10, 0},    {1029, 0x0F, 0, 14, 14},    {2069, 0x2C, 0, 3, 3},
      {2069, 0, 0, 3, 0},        {2071, 0, 0x80, 24, 24},    {2071, 0, 0x880, 24, 0},    {2071, 0x28, 0x800, 27, 27},
      {2071, 0x28, 0x80, 27, 0}, {2072, 0x2E, 0, 12, 0},     {2072, 0x15, 0, 12, 12},    {2073, 0x30, 0x10, 8, 8},
      {2076, 0x33, 0, 15, 15},   {2047, 0, 0x80, 19, 19},    {2047, 0, 0x180, 13, 13},   {2093, 0x35, 0, 11, 11},
      {2094, 0x40, 0, 30, 30},   {2094, 0x12, 0, 11, 0},     {3001, 0, 0, 30, 30},
  };
  // std::hex stays in force on a stream, so std::dec is needed before the bin value, which the
  // table gives in decimal.
  for (const AllowedCase& t : cases)
    EXPECT_EQ(AllowedOutputBin(t.model, t.code, t.flags, t.value), t.result)
        << t.model << " code " << std::hex << t.code << " flags " << t.flags << " value " << std::dec << t.value;
}

// Group three is defined by exclusion, so adding a model to group one or two takes it out of
// three. Other groups may overlap, as 2090 shows by being in both Z1 and Y2.
TEST(FinishingGroups, GroupThreeIsEveryModelOfNeitherOtherGroup) {
  EXPECT_TRUE(InFinishingGroup(2048, FinishingGroup::G1));
  EXPECT_FALSE(InFinishingGroup(2048, FinishingGroup::G3));
  EXPECT_TRUE(InFinishingGroup(2065, FinishingGroup::G2));
  EXPECT_FALSE(InFinishingGroup(2065, FinishingGroup::G3));
  EXPECT_TRUE(InFinishingGroup(5, FinishingGroup::G3));
  EXPECT_TRUE(InFinishingGroup(2090, FinishingGroup::Z1) && InFinishingGroup(2090, FinishingGroup::Y2));
}

struct CopyCase {
  const char* name;
  SHORT model;
  // A reference to the field's descriptor, which has to outlive the table.
  const SettingsField& field;
  LONG in, out;
};

// Out-of-range values are not all treated alike: a set count of 10000 or 0 becomes 1, while a trim
// position of 10 is raised to its lower limit of 20. On a model without trimming, 40 becomes 0.
TEST_F(ReconcileFinishingTest, SectionFourFieldsComeOverWhereTheModelHasThem) {
  const CopyCase cases[] = {
      {"line control, group-two model", 2048, LineControl, 1, 1},
      {"line control elsewhere", 2065, LineControl, 1, 0},
      {"print face, group-three model", 2072, PrintFace, 2, 2},
      {"page order on its models", 2081, PageOrder, 1, 1},
      {"set count in range", 2048, SetCount, 12, 12},
      {"set count out of range", 2048, SetCount, 10000, 1},
      {"set count zero", 2048, SetCount, 0, 1},
      {"refine on every model", 2065, Refine, 2, 2},
      {"trim position below its range", 2048, TrimPosition, 10, 20},
      {"trim position in range", 2048, TrimPosition, 40, 40},
      {"no trimming elsewhere", 2065, TrimPosition, 40, 0},
      {"secure number without secure print", 2048, SecureNumber, 1234, 1},
  };
  for (const CopyCase& t : cases) {
    SetBoth(t.model);
    // Only the row's own field is written, so fields from earlier rows remain in the source. Keep
    // this in mind when adding a row whose rule reads a second field.
    In(t.field, t.in);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Out(t.field), t.out) << t.name;
  }
  SetBoth(2048);
  // The counterpart of the table's last row: with secure print on, the number 1234 is kept instead
  // of being replaced by 1.
  In(SettingsFlags, 0x2000000);
  In(SecureNumber, 1234);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Out(SecureNumber), 1234);
  EXPECT_NE(Out(SettingsFlags) & 0x2000000, 0);
}

TEST_F(ReconcileFinishingTest, TheUsersOwnFlagBitsSurviveTheMerge) {
  SetBoth(2048);
  In(SettingsFlags, 0x8001);
  SetSettingsField(Settings(destination), SettingsFlags, 0x400000);
  ASSERT_TRUE(Merge());
  // The mask covers the two source bits and the destination's 0x400000. Expecting 0x8001 means the
  // source's bits arrive and the destination's old bit is gone.
  EXPECT_EQ(Out(SettingsFlags) & 0x408001, 0x8001);
}

struct BindingCase {
  const char* name;
  DWORD capability, flags;
  bool kept;
};

// Capability bit 0x8000000 says the printer could bind and accessory bit 0x100 that the binder is
// there; one without the other drops the binding. Cover source 402 and size 8 then go back to 404
// and 17, and the job becomes one-sided.
TEST_F(ReconcileFinishingTest, PerfectBindingNeedsTheBinderAndTakesTwoSidedPrintingWithIt) {
  const BindingCase cases[] = {
      {"capability without the binder installed", 0x8000000, 0, false},
      {"binder installed without the capability", 0, 0x100, false},
      {"both", 0x8000000, 0x100, true},
  };
  for (const BindingCase& t : cases) {
    SetPrivateField(privateBlock, CapabilityWord, t.capability);
    SetPrivateField(privateBlock, AccessoryFlags, t.flags);
    In(PerfectBinding, 1);
    In(CoverSheetSource, 402);
    In(CoverSheetSize, 8);
    // Two-sided printing is switched on for each row, because a row that loses the binding also
    // resets it.
    SetProp(destination, DM_Id(DevmodeItem::PageOptionFlags), 0x1, 4);
    DM_StoreU16(DM_Bytes(destination) + dmpub::kDuplex, 2);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Out(PerfectBinding), t.kept ? 1 : 0) << t.name;
    EXPECT_EQ(Out(CoverSheetSource), t.kept ? 402 : 404) << t.name;
    EXPECT_EQ(Out(CoverSheetSize), t.kept ? 8 : 17) << t.name;  // the printer's locale is 0x409
    EXPECT_EQ(Public(dmpub::kDuplex), t.kept ? 2 : 1) << t.name;
  }
  // A cover medium the installed options cannot feed.
  SetPrivateField(privateBlock, CapabilityWord, 0x8000000);
  // Both binder conditions hold here, and the source still asks for binding from the last row, so
  // the resets below come from the cover source alone.
  SetPrivateField(privateBlock, AccessoryFlags, 0x100);
  SetPrivateField(privateBlock, OptionWordA, 0);
  In(CoverSheetSource, 266);
  In(CoverSpine, 2);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Out(CoverSheetSource), 404);
  EXPECT_EQ(Out(CoverSpine), 0);
}

// mode, criterionOut and binding are the destination's settings afterwards; rotated stands for bit
// 0x2 of its fold mode.
struct MixedCase {
  const char* name;
  SHORT paper;
  DWORD criterion;
  LONG mode, criterionOut, binding;
  bool rotated;
  DWORD finishing;  // the finishing word after, from 0x100
};

// Paper 12 arrives without a criterion and is given 0x4, binding 1 and the rotation. Paper 1 can
// carry 0x10 and keeps it unchanged. Paper 20 has no mixed sizes, so the source's mode 1 is
// ignored and the destination's 0 stays.
TEST_F(ReconcileFinishingTest, MixedPaperSizesFollowTheOutputPaper) {
  const MixedCase cases[] = {
      {"paper 12 gets its criterion and the rotation", 12, 0, 1, 0x4, 1, true, 0x100},
      {"paper 1 keeps a criterion it can carry", 1, 0x10, 1, 0x10, 0, false, 0x100},
      // The reset also drops the finishing and collates.
      {"paper 9 with the second criterion resets on this model", 9, 0x2, 0, 0, 0, false, 0x1},
      {"a paper without mixed sizes keeps the destination's", 20, 0x1, 0, 0, 0, false, 0x100},
  };
  for (const MixedCase& t : cases) {
    SetBoth(2048);
    SetPaper(t.paper);
    In(MixedSizeMode, 1);
    In(MixedSizeCriterion, static_cast<LONG>(t.criterion));
    In(MixedSizeBinding, 0);
    // The destination is cleared for each row because paper 20 keeps what it finds there; results
    // of an earlier row would otherwise look like its own.
    SetSettingsField(Settings(destination), MixedSizeMode, 0);
    SetSettingsField(Settings(destination), MixedSizeCriterion, 0);
    SetSettingsField(Settings(destination), FoldMode, 0);
    SetProp(destination, DM_Id(DevmodeItem::FinishingFlags), 0x100, 4);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Out(MixedSizeMode), t.mode) << t.name;
    EXPECT_EQ(Out(MixedSizeCriterion), t.criterionOut) << t.name;
    EXPECT_EQ(Out(MixedSizeBinding), t.binding) << t.name;
    EXPECT_EQ((Out(FoldMode) & 0x2) != 0, t.rotated) << t.name;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::FinishingFlags), 4) & 0x1FF, t.finishing) << t.name;
  }
}

// Code 0x2E counts as a folder only together with flag 0x2, and the paper must be large enough: 8
// is A3 and passes, 9 is A4 and does not.
TEST_F(ReconcileFinishingTest, FoldingNeedsAFolderAndAPaperLargeEnough) {
  struct Case {
    const char* name;
    DWORD code, flags;
    SHORT paper;
    bool kept;
  };
  const Case cases[] = {
      {"no folder", 0, 0, 8, false},
      {"folder, A3", 0x2E, 0x2, 8, true},
      {"folder, A4", 0x2E, 0x2, 9, false},
      {"folder without its unit bit", 0x2E, 0, 8, false},
  };
  for (const Case& t : cases) {
    SetBoth(2065);
    SetFinisher(t.code, t.flags);
    SetPaper(t.paper);
    // 0x40 is the fold under test. 0x1 supplies a collation choice, so the merge does not have to
    // fill one in.
    SetProp(destination, DM_Id(DevmodeItem::FinishingFlags), 0x1 | 0x40, 4);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ((Prop(destination, DM_Id(DevmodeItem::FinishingFlags), 4) & 0x40) != 0, t.kept) << t.name;
  }
}

}  // namespace
}  // namespace devmode_io_test
