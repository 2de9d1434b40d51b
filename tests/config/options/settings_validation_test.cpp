/*
 * Tests which settings blocks the validator accepts, starting from one known valid block made by
 * the defaults routine. The main test walks a table of values, changing one field at a time in a
 * fresh copy, so each refusal can be traced to that field. The others cover rules a single value
 * cannot show: arrays limited by a count, strings that need a terminator, fields that are not
 * checked, and a devmode without a block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "config/options/module_functions.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_validation.h"
#include "support/options/fake_host.h"

using namespace settings_field;

namespace {

using options_test::FakeHost;

// A valid block: the defaults of one model.
std::vector<BYTE> ValidBlock() {
  FakeHost fake;
  fake.description.modelId = 2047;
  fake.ResetDevmode();
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns one. A failure here is recorded and the block is still handed back.
  EXPECT_TRUE(MDL_SetDefaultDevmode(fake.host(), fake.devmode()));
  // The bytes are copied out because the fake, which holds the block, ends with this function.
  return std::vector<BYTE>(fake.settingsBlock(), fake.settingsBlock() + kSettingsBlockSize);
}

struct Case {
  // A reference and not a copy, because the main test recognises MailboxNumbers by its address.
  // With a copy that comparison would never match.
  const SettingsField& field;
  // The element to change in an array field; rows for single fields use 0.
  std::size_t index;
  LONG refused;
  LONG accepted;
};

// One row a boundary: the refused value fails the block alone, the accepted one passes.
const Case kCases[] = {
    {Sec1Field2, 0, 3, 2},          {Sec1Field28, 0, 4, 3},        {Sec1Field29, 0, -1, 0},
    {Sec1Field32, 0, 0, 7},         {Sec1Field32, 0, 8, 1},        {Sec1Field39, 0, 3, 0},
    {ResolutionMode, 0, 0x20, 0x10},   {ImageFlags, 0, 0x10, 0x8000}, {ImageFlags, 0, 0x10000, 0x1},
    {ImageSetting, 0, 16, 15},       {Sec1Field17, 0, 3, 4},        {Sec1Field17, 0, 19, 21},
    {Sec1Field17, 0, 10, 11},       {Sec1Field18, 0, 5, 4},        {Sec1Field19, 0, 2, 3},
    {Sec1Field19, 0, 23, 8},        {Sec1Field20, 0, 2, 1},        {Sec1Field21, 0, 6, 5},
    {Sec1Field22, 0, 2, 1},         {Sec1Field23, 0, 0, 5},        {PresetCode, 0, 10, 11},
    {PresetCode, 0, 16, 15},       {DestinationNumber, 0, 2, 1},         {MailboxCount, 0, 101, 100},
    {MailboxCount, 0, -1, 0},         {MailboxNumbers, 0, 100, 99},      {SettingsFlags, 0, 0x08000000, 0x04000000},
    {LineControl, 0, 3, 2},          {MixedSizeMode, 0, 2, 1},         {MixedSizeCriterion, 0, 3, 32},
    {MixedSizeCriterion, 0, 64, 16},        {MixedSizeBinding, 0, 16, 8},        {FoldKind, 0, 3, 4},
    {Sec4Field6, 0, 5, 264},        {Sec4Field6, 0, 402, 403},     {Sec4Field6, 0, 270, 500},
    {MediaType0, 0, 96, 95},        {Sec4Field8, 0, 2, 1},         {TrimFlags, 0, 16, 15},
    {TrimPosition, 0, -52, -51},     {TrimPosition, 0, 201, 200},    {Sec4Field11, 0, 2, 1},
    {OutputBin, 0, 31, 30},       {SecureNumber, 0, 0, 9999},     {SecureNumber, 0, 10000, 1},
    {PrintFace, 0, 3, 2},         {Sec4Field18, 0, 2, 1},        {Refine, 0, 3, 2},
    {PrintSpLevel, 0, 4, 3},         {PrintSpeedLevel, 0, 5, 4},        {PrintSpeedLevel2, 0, 4, 3},
    {PrintSpeedLevel2, 0, 0, 1},         {Sec4Field21, 0, 509, 508},    {Sec4Field24, 0, -509, -508},
    {SetCount, 0, 0, 9999},      {PerfectBinding, 0, 2, 0},        {CoverLaidOut, 0, 4, 3},
    {Sec4Field30, 0, -1, 3},        {CoverSheetSource, 0, 3, 266},      {CoverSpine, 0, 3, 2},
    {CoverSheetSize, 0, -1, 0},        {BodyPaperSize, 0, -1, 30000},   {Sec4Field36, 0, 0x10, 0xF},
    {TrimAngleSide, 0, 103, 102},     {TrimAngleBottom, 0, -103, -102},  {PrintPositionAdjust, 0, 52, 51},
    {TrimPositionAdjust, 0, -52, -51},     {GutterValue, 0, 1017, 1016},  {Sec4Field15, 0, 2, 1},
    {OffsetOn, 0, -1, 1},        {Sec4Field17, 0, 0x1000, 0xFFF}, {Sec4Field25, 0, 2, 1},
    {Sec4Field26, 0, 2, 0},         {PageOrder, 0, 2, 3},        {Sec4Field45, 0, 5, 4},
    {Sec4Field46, 0, 4, 3},         {PlainPaperMode, 0, 5, 4},        {CoatedPaperMode, 0, 3, 2},
    {Sec4Field49, 0, 2, 1},         {FoldMode, 0, 0x8, 0x7},    {Sec5Field3, 0, 2, 1},
    {MediaFlags, 0, 0x800, 0x7FF},  {MediaType1, 0, -1, 0},        {Sec6Field9, 0, -1, 5},
    {InsertFlags, 0, 0x40, 0x3F},   {Sec6Field11, 0, 2, 1},        {Sec6Field12, 0, 2, 0},
    {FrontCoverMode, 0, 4, 3},         {BackCoverMode, 0, 4, 0},        {FrontCoverSource, 0, 12, 407},
    {FrontCoverSource, 0, 408, 14},      {BackCoverSource, 0, 257, 256},    {BackCoverSource, 0, 0, 11},
    {Sec6Field19, 0, -1, 0},        {Sec6Field20, 0, -1, 0},       {InsertTypeA, 0, 4, 3},
    {TabType, 0, 4, 0},         {TabSource, 0, 407, 406},    {TabSource, 0, 401, 402},
    {InsertSourceA, 0, 5, 7},         {InsertSourceB, 0, 271, 270},    {TabCount, 0, 101, 100},
    {InsertCountB, 0, 101, 0},       {InsertPaperSize, 0, -1, 0},       {Sec6Field42, 0, -1, 0},
    {Sec6Field45, 0, -1, 0},        {TabPaperSize, 0, 2, 9},        {TabMediumPaper, 0, 0, 1},
    {FormUseKind, 0, 3, 2},          {DocNameMode, 0, 2, 1},         {BoxStoreMode, 0, -1, 2},
    {Sec7Field15, 0, 0x4, 0x2},     {LoginMode, 0, 3, 2},         {LoginOption, 0, 2, 1},
    {Sec8Field5, 0, 2, 1},          {Sec8Field6, 0, 17, 16},       {PaperSaveCheckOff, 0, 2, 1},
    {Sec8Field10, 0, 2, 0},         {Sec8Field11, 0, 16, 15},      {ChapterPages, 29, -1, 0},
    {SubsetPages, 0, -1, 3},        {BodyCustomWidth, 0, 1819, 1820},  {BodyCustomWidth, 0, 2287, 2286},
    {BodyCustomHeight, 0, 2569, 2970},   {FinishedCustomWidth, 0, 2161, 1380},  {FinishedCustomHeight, 0, 2029, 2030},
    {CoverCustomWidth, 0, 2971, 2570},   {CoverCustomHeight, 0, 3639, 4877},  {CoverCustomHeight, 0, 4878, 0},
    {Sec10Field1, 0, 10, 9},        {Sec10Field1, 0, 15, 16},
};

// The rows cover several kinds of rule. Some are plain ranges, such as MailboxCount from 0 to 100.
// Flag words refuse bits outside a mask, as FoldMode takes 0x7 but not 0x8. Others have holes:
// FrontCoverSource takes 14 and 407 but refuses 12 and 408. CoverCustomHeight refuses 3639 and
// 4878 and takes 4877, yet 0 passes too.
TEST(ValidateSettings, EachFieldPassesOrRefusesOnItsOwn) {
  const std::vector<BYTE> valid = ValidBlock();
  // If the starting block were refused, each refusal below would pass for the wrong reason, so the
  // test stops here.
  ASSERT_TRUE(MDL_ValidateSettingsBlock(valid.data()));
  for (const Case& k : kCases) {
    std::vector<BYTE> block = valid;
    // Mailbox numbers are examined only up to the count, so element 0 needs a count of at least 1
    // to be looked at.
    if (&k.field == &MailboxNumbers) SetSettingsField(block.data(), MailboxCount, 1);
    SetSettingsField(block.data(), k.field, k.refused, k.index);
    EXPECT_FALSE(MDL_ValidateSettingsBlock(block.data()))
        << "section " << int(k.field.section) << " field " << int(k.field.id) << " value " << k.refused;
    // The accepted value replaces the refused one in the same block. Its passing shows that the
    // refusal came from this field's value and nothing else.
    SetSettingsField(block.data(), k.field, k.accepted, k.index);
    EXPECT_TRUE(MDL_ValidateSettingsBlock(block.data()))
        << "section " << int(k.field.section) << " field " << int(k.field.id) << " value " << k.accepted;
  }
}

TEST(ValidateSettings, MailboxBytesBeyondTheCountAreNotExamined) {
  std::vector<BYTE> block = ValidBlock();
  SetSettingsField(block.data(), MailboxCount, 3);
  // Index 3 is the fourth mailbox, just beyond a count of 3, so 200 is ignored although the limit
  // is 99. The same value at index 2, the last one counted, is refused below.
  SetSettingsField(block.data(), MailboxNumbers, 200, 3);
  EXPECT_TRUE(MDL_ValidateSettingsBlock(block.data()));
  SetSettingsField(block.data(), MailboxNumbers, 200, 2);
  EXPECT_FALSE(MDL_ValidateSettingsBlock(block.data()));
}

TEST(ValidateSettings, UntestedFieldsMayHoldAnything) {
  std::vector<BYTE> block = ValidBlock();
  // The fields are set together because the block must still pass: a check on one of them would be
  // enough to fail the test. Storing -1 sets every bit of a field, a value that range or mask
  // checks would be likely to catch.
  for (const SettingsField* f : {&Sec1Field1, &Sec1Field12, &Sec1Field14, &GutterFlags, &TabShift, &TabInsertShift,
                                 &Sec6Field31, &Sec6Field32, &BoxNumber, &Sec7Field6, &Sec10Field2})
    SetSettingsField(block.data(), *f, -1);
  // Unlike ChapterPages, where the table expects -1 to be refused, the elements of InsertPages are
  // not checked.
  for (std::size_t i = 0; i < 100; ++i) SetSettingsField(block.data(), InsertPages, -1, i);
  for (std::size_t i = 0; i < 8; ++i) SetSettingsField(block.data(), Sec3Values, -1, i);
  EXPECT_TRUE(MDL_ValidateSettingsBlock(block.data()));
}

TEST(ValidateSettings, WideStringsMustEndWithinTheirCapacity) {
  const std::vector<BYTE> valid = ValidBlock();
  for (const SettingsField* f : {&DestinationName, &SecureUser, &SecurePassword, &Sec5Field4, &DocNameText, &CompositeFormName,
                                 &LoginUserId, &LoginPassword, &Sec8Field7, &Sec8Field8}) {
    std::vector<BYTE> block = valid;
    // Filling the full capacity leaves no zero anywhere in the field. Putting one in the last
    // element makes the longest valid string: DestinationName has 25 elements and so holds 24
    // characters.
    for (std::size_t i = 0; i < f->count; ++i) SetSettingsField(block.data(), *f, u'x', i);
    EXPECT_FALSE(MDL_ValidateSettingsBlock(block.data())) << int(f->section) << "/" << int(f->id);
    SetSettingsField(block.data(), *f, 0, f->count - 1);
    EXPECT_TRUE(MDL_ValidateSettingsBlock(block.data())) << int(f->section) << "/" << int(f->id);
  }
}

TEST(ValidateSettings, AllZeroBlockFailsAndNothingIsChanged) {
  std::vector<BYTE> zero(kSettingsBlockSize, 0);
  // Zero is not a neutral value for each field. The table above refuses it for SetCount and
  // SecureNumber, among others, so a block that was never filled in cannot pass.
  EXPECT_FALSE(MDL_ValidateSettingsBlock(zero.data()));
  // The second check makes sure that validation reports a bad value without repairing it.
  EXPECT_EQ(zero, std::vector<BYTE>(kSettingsBlockSize, 0));
}

TEST(ValidateSettings, DevmodeWithoutBlockIsInvalid) {
  FakeHost fake;
  fake.hasSettingsBlock = false;
  // This entry point takes the devmode and has to find the block through the host, unlike the
  // calls above that are given the block. With none to find it answers false.
  EXPECT_FALSE(MDL_ValidateSettings(fake.host(), fake.devmode()));
}

}  // namespace
