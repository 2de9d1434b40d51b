/*
 * Checks which settings blocks the validator accepts, by changing one valid block a little at a
 * time. ValidBlock takes the defaults of one model from a FakeHost, and most tests copy it, write
 * a field with SetSettingsField and ask MDL_ValidateSettingsBlock for the verdict. The starting
 * block must pass, because otherwise a refusal would say nothing about the field just written. The
 * last tests cover a block of zeros and a devmode that has no settings block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/options/module_functions.h"
#include "model/options/settings_block_layout.h"
#include "model/options/settings_validation.h"
#include "tests/support/options/fake_host.h"

namespace {

using options_test::FakeHost;

// A valid block: the defaults of one model.
std::vector<BYTE> ValidBlock() {
  FakeHost fake;
  fake.description.modelId = 2047;
  fake.ResetDevmode();
  EXPECT_TRUE(MDL_SetDefaultDevmode(fake.host(), fake.devmode()));
  // The bytes are copied out because the fake host, which owns the block, ends with this function.
  return std::vector<BYTE>(fake.settingsBlock(), fake.settingsBlock() + kSettingsBlockSize);
}

// The field is held by reference, not by value, because the boundary test recognises one field by
// its address. The index picks the element in fields that hold several.
struct Case {
  const SettingsField& field;
  std::size_t index;
  LONG refused;
  LONG accepted;
};

// One row a boundary: the refused value fails the block alone, the accepted one passes.
const Case kCases[] = {
    {Sec1Field2, 0, 3, 2},          {Sec1Field28, 0, 4, 3},        {Sec1Field29, 0, -1, 0},
    {Sec1Field32, 0, 0, 7},         {Sec1Field32, 0, 8, 1},        {Sec1Field39, 0, 3, 0},
    {Sec1Field13, 0, 0x20, 0x10},   {Sec1Field15, 0, 0x10, 0x8000}, {Sec1Field15, 0, 0x10000, 0x1},
    {Sec1Field16, 0, 16, 15},       {Sec1Field17, 0, 3, 4},        {Sec1Field17, 0, 19, 21},
    {Sec1Field17, 0, 10, 11},       {Sec1Field18, 0, 5, 4},        {Sec1Field19, 0, 2, 3},
    {Sec1Field19, 0, 23, 8},        {Sec1Field20, 0, 2, 1},        {Sec1Field21, 0, 6, 5},
    {Sec1Field22, 0, 2, 1},         {Sec1Field23, 0, 0, 5},        {Sec1Field24, 0, 10, 11},
    {Sec1Field24, 0, 16, 15},       {Sec2Field3, 0, 2, 1},         {Sec2Field2, 0, 101, 100},
    {Sec2Field2, 0, -1, 0},         {Sec2Field1, 0, 100, 99},      {Sec4Field1, 0, 0x08000000, 0x04000000},
    {Sec4Field2, 0, 3, 2},          {Sec4Field3, 0, 2, 1},         {Sec4Field4, 0, 3, 32},
    {Sec4Field4, 0, 64, 16},        {Sec4Field5, 0, 16, 8},        {Sec4Field55, 0, 3, 4},
    {Sec4Field6, 0, 5, 264},        {Sec4Field6, 0, 402, 403},     {Sec4Field6, 0, 270, 500},
    {Sec4Field7, 0, 96, 95},        {Sec4Field8, 0, 2, 1},         {Sec4Field9, 0, 16, 15},
    {Sec4Field10, 0, -52, -51},     {Sec4Field10, 0, 201, 200},    {Sec4Field11, 0, 2, 1},
    {Sec4Field12, 0, 31, 30},       {Sec4Field13, 0, 0, 9999},     {Sec4Field13, 0, 10000, 1},
    {Sec4Field14, 0, 3, 2},         {Sec4Field18, 0, 2, 1},        {Sec4Field19, 0, 3, 2},
    {Sec4Field56, 0, 4, 3},         {Sec4Field57, 0, 5, 4},        {Sec4Field58, 0, 4, 3},
    {Sec4Field58, 0, 0, 1},         {Sec4Field21, 0, 509, 508},    {Sec4Field24, 0, -509, -508},
    {Sec4Field27, 0, 0, 9999},      {Sec4Field28, 0, 2, 0},        {Sec4Field29, 0, 4, 3},
    {Sec4Field30, 0, -1, 3},        {Sec4Field31, 0, 3, 266},      {Sec4Field32, 0, 3, 2},
    {Sec4Field33, 0, -1, 0},        {Sec4Field35, 0, -1, 30000},   {Sec4Field36, 0, 0x10, 0xF},
    {Sec4Field37, 0, 103, 102},     {Sec4Field39, 0, -103, -102},  {Sec4Field51, 0, 52, 51},
    {Sec4Field54, 0, -52, -51},     {Sec4Field41, 0, 1017, 1016},  {Sec4Field15, 0, 2, 1},
    {Sec4Field16, 0, -1, 1},        {Sec4Field17, 0, 0x1000, 0xFFF}, {Sec4Field25, 0, 2, 1},
    {Sec4Field26, 0, 2, 0},         {Sec4Field42, 0, 2, 3},        {Sec4Field45, 0, 5, 4},
    {Sec4Field46, 0, 4, 3},         {Sec4Field47, 0, 5, 4},        {Sec4Field48, 0, 3, 2},
    {Sec4Field49, 0, 2, 1},         {Sec4Field50, 0, 0x8, 0x7},    {Sec5Field3, 0, 2, 1},
    {Sec6Field1, 0, 0x800, 0x7FF},  {Sec6Field2, 0, -1, 0},        {Sec6Field9, 0, -1, 5},
    {Sec6Field10, 0, 0x40, 0x3F},   {Sec6Field11, 0, 2, 1},        {Sec6Field12, 0, 2, 0},
    {Sec6Field15, 0, 4, 3},         {Sec6Field16, 0, 4, 0},        {Sec6Field17, 0, 12, 407},
    {Sec6Field17, 0, 408, 14},      {Sec6Field18, 0, 257, 256},    {Sec6Field18, 0, 0, 11},
    {Sec6Field19, 0, -1, 0},        {Sec6Field20, 0, -1, 0},       {Sec6Field21, 0, 4, 3},
    {Sec6Field23, 0, 4, 0},         {Sec6Field24, 0, 407, 406},    {Sec6Field24, 0, 401, 402},
    {Sec6Field25, 0, 5, 7},         {Sec6Field26, 0, 271, 270},    {Sec6Field27, 0, 101, 100},
    {Sec6Field29, 0, 101, 0},       {Sec6Field33, 0, -1, 0},       {Sec6Field42, 0, -1, 0},
    {Sec6Field45, 0, -1, 0},        {Sec6Field43, 0, 2, 9},        {Sec6Field44, 0, 0, 1},
    {Sec7Field1, 0, 3, 2},          {Sec7Field2, 0, 2, 1},         {Sec7Field3, 0, -1, 2},
    {Sec7Field15, 0, 0x4, 0x2},     {Sec8Field1, 0, 3, 2},         {Sec8Field2, 0, 2, 1},
    {Sec8Field5, 0, 2, 1},          {Sec8Field6, 0, 17, 16},       {Sec8Field9, 0, 2, 1},
    {Sec8Field10, 0, 2, 0},         {Sec8Field11, 0, 16, 15},      {Sec8Field12, 29, -1, 0},
    {Sec8Field13, 0, -1, 3},        {Sec8Field14, 0, 1819, 1820},  {Sec8Field14, 0, 2287, 2286},
    {Sec8Field15, 0, 2569, 2970},   {Sec8Field16, 0, 2161, 1380},  {Sec8Field17, 0, 2029, 2030},
    {Sec8Field18, 0, 2971, 2570},   {Sec8Field19, 0, 3639, 4877},  {Sec8Field19, 0, 4878, 0},
    {Sec10Field1, 0, 10, 9},        {Sec10Field1, 0, 15, 16},
};

TEST(ValidateSettings, EachFieldPassesOrRefusesOnItsOwn) {
  const std::vector<BYTE> valid = ValidBlock();
  // ASSERT, not EXPECT: if the defaults were already refused, each refusal below would succeed for
  // the wrong reason.
  ASSERT_TRUE(MDL_ValidateSettingsBlock(valid.data()));
  // Two rows for one field often mark the two ends of its range: Sec4Field10 refuses -52 and 201
  // and accepts -51 and 200. Others show gaps or single bits: Sec4Field4 refuses 3 but accepts 16
  // and 32.
  for (const Case& k : kCases) {
    std::vector<BYTE> block = valid;
    // The validator looks at as many elements of Sec2Field1 as Sec2Field2 says. A count of 1
    // brings element 0 under test, whatever count the defaults hold.
    if (&k.field == &Sec2Field1) SetSettingsField(block.data(), Sec2Field2, 1);
    SetSettingsField(block.data(), k.field, k.refused, k.index);
    EXPECT_FALSE(MDL_ValidateSettingsBlock(block.data()))
        << "section " << int(k.field.section) << " field " << int(k.field.id) << " value " << k.refused;
    // The accepted value replaces the refused one in the same block, so the pass shows that this
    // field alone caused the refusal.
    SetSettingsField(block.data(), k.field, k.accepted, k.index);
    EXPECT_TRUE(MDL_ValidateSettingsBlock(block.data()))
        << "section " << int(k.field.section) << " field " << int(k.field.id) << " value " << k.accepted;
  }
}

TEST(ValidateSettings, MailboxBytesBeyondTheCountAreNotExamined) {
  std::vector<BYTE> block = ValidBlock();
  // With a count of 3 the elements 0 to 2 are examined. The value 200 is above the limit of 99,
  // yet it passes at index 3 and fails at index 2.
  SetSettingsField(block.data(), Sec2Field2, 3);
  SetSettingsField(block.data(), Sec2Field1, 200, 3);
  EXPECT_TRUE(MDL_ValidateSettingsBlock(block.data()));
  SetSettingsField(block.data(), Sec2Field1, 200, 2);
  EXPECT_FALSE(MDL_ValidateSettingsBlock(block.data()));
}

TEST(ValidateSettings, UntestedFieldsMayHoldAnything) {
  std::vector<BYTE> block = ValidBlock();
  // -1 is refused by many of the tested fields, such as Sec1Field29, so it would expose a check on
  // any of these. They are all set in one block and judged by one call, so a failure does not tell
  // which field caused it.
  for (const SettingsField* f : {&Sec1Field1, &Sec1Field12, &Sec1Field14, &Sec4Field40, &Sec6Field13, &Sec6Field14,
                                 &Sec6Field31, &Sec6Field32, &Sec7Field4, &Sec7Field6, &Sec10Field2})
    SetSettingsField(block.data(), *f, -1);
  // The array fields are filled element by element, so a check on a later element would show as
  // well.
  for (std::size_t i = 0; i < 100; ++i) SetSettingsField(block.data(), Sec6Field30, -1, i);
  for (std::size_t i = 0; i < 8; ++i) SetSettingsField(block.data(), Sec3Values, -1, i);
  EXPECT_TRUE(MDL_ValidateSettingsBlock(block.data()));
}

TEST(ValidateSettings, WideStringsMustEndWithinTheirCapacity) {
  const std::vector<BYTE> valid = ValidBlock();
  for (const SettingsField* f : {&Sec2Field4, &Sec5Field1, &Sec5Field2, &Sec5Field4, &Sec7Field5, &Sec7Field14,
                                 &Sec8Field3, &Sec8Field4, &Sec8Field7, &Sec8Field8}) {
    std::vector<BYTE> block = valid;
    // Filling all elements leaves no terminating zero within the capacity, and the validator must
    // refuse instead of reading on into the next field.
    for (std::size_t i = 0; i < f->count; ++i) SetSettingsField(block.data(), *f, u'x', i);
    EXPECT_FALSE(MDL_ValidateSettingsBlock(block.data())) << int(f->section) << "/" << int(f->id);
    // A zero in the last element is enough: the longest valid string has one character fewer than
    // the field's count.
    SetSettingsField(block.data(), *f, 0, f->count - 1);
    EXPECT_TRUE(MDL_ValidateSettingsBlock(block.data())) << int(f->section) << "/" << int(f->id);
  }
}

TEST(ValidateSettings, AllZeroBlockFailsAndNothingIsChanged) {
  // Zero is no neutral value here: Sec1Field32, Sec1Field23 and Sec4Field13, among others, refuse
  // 0. The second check makes sure that validation reports the block without filling in defaults.
  std::vector<BYTE> zero(kSettingsBlockSize, 0);
  EXPECT_FALSE(MDL_ValidateSettingsBlock(zero.data()));
  EXPECT_EQ(zero, std::vector<BYTE>(kSettingsBlockSize, 0));
}

TEST(ValidateSettings, DevmodeWithoutBlockIsInvalid) {
  FakeHost fake;
  // A missing block has to give false, so a caller cannot mistake it for valid settings.
  fake.hasSettingsBlock = false;
  EXPECT_FALSE(MDL_ValidateSettings(fake.host(), fake.devmode()));
}

}  // namespace
