/*
 * Covers the two calls through which the module presents itself. The function table is fetched
 * into a record and compared by id, position and address, because its entries are stored as
 * untyped pointers. The module information is filled from the fake host's description and strings,
 * and is checked for its language names, block sizes, default settings name and application table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/options/module_functions.h"
#include "support/options/fake_host.h"

namespace {

using options_test::FakeHost;

TEST(ModuleFunctionTable, HoldsEveryIdInTableOrderEndedByTheTerminator) {
  // The first member is preset because the call must fill in the table and count without touching
  // it.
  ModuleTableRecord record{0xABCD, 0, nullptr};
  ASSERT_TRUE(MDL_GetFunctionTable(nullptr, 0, 1, 12, &record));
  EXPECT_EQ(record.reserved, 0xABCDu);
  ASSERT_EQ(record.count, 21u);
  // The order is fixed but not ascending: 53 is followed by 50, 56 and 40. The count of 21 covers
  // 20 ids and the terminator with id 0.
  const DWORD ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 30, 31, 35, 51, 52, 53, 50, 56, 40, 41, 58, 0};
  for (DWORD i = 0; i < record.count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(record.table[i].id, ids[i]);
    // Ids 31, 35 and 51 are listed without a function, so a null pointer does not mark the end of
    // the table; only id 0 does.
    const bool empty = ids[i] == 0 || ids[i] == 31 || ids[i] == 35 || ids[i] == 51;
    EXPECT_EQ(record.table[i].function == nullptr, empty);
  }
}

TEST(ModuleFunctionTable, EntriesAreTheModuleFunctions) {
  ModuleTableRecord record{};
  MDL_GetFunctionTable(nullptr, 0, 1, 12, &record);
  // Each pointer is cast back to its own function type before comparing. Indexes 0, 4 and 19 hold
  // ids 1, 5 and 58.
  EXPECT_EQ(reinterpret_cast<PFN_MDL_GetModuleInfo>(record.table[0].function), &MDL_GetModuleInfo);
  EXPECT_EQ(reinterpret_cast<PFN_MDL_ParseSettings>(record.table[4].function), &MDL_ParseSettings);
  EXPECT_EQ(reinterpret_cast<PFN_MDL_MergePublicDevmode>(record.table[19].function), &MDL_MergePublicDevmode);
}

// Colour 0 gives PCL6 for either kind. With colour 1 or 2, kinds 0x100 and 0x110 give PCL5c, while
// 0x200 stays PCL6.
struct PdlNameCase {
  DWORD colour;
  WORD pdlKind;
  const char16_t* name;
};

class ModuleInfoPdlName : public ::testing::TestWithParam<PdlNameCase> {};

TEST_P(ModuleInfoPdlName, FollowsColourAndPdlKind) {
  FakeHost fake;
  fake.description.colourState = GetParam().colour;
  fake.description.pdlKind = GetParam().pdlKind;
  ModuleInfo info{};
  ASSERT_TRUE(MDL_GetModuleInfo(fake.host(), &info));
  EXPECT_EQ(std::u16string(info.pdlName), GetParam().name);
  EXPECT_EQ(std::u16string(info.productKeyName), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(All, ModuleInfoPdlName,
                         ::testing::Values(PdlNameCase{2, 0x200, u"PCL6"}, PdlNameCase{2, 0x110, u"PCL5c"},
                                           PdlNameCase{1, 0x100, u"PCL5c"}, PdlNameCase{0, 0x110, u"PCL6"},
                                           PdlNameCase{0, 0x200, u"PCL6"}));

TEST(ModuleInfo, CarriesSizesMaskSettingsNameAndApplicationTable) {
  FakeHost fake;
  ModuleInfo info;
  std::memset(&info, 0x5A, sizeof info);  // the module clears what it leaves unset
  ASSERT_TRUE(MDL_GetModuleInfo(fake.host(), &info));
  EXPECT_EQ(info.flags, 1u);
  EXPECT_EQ(info.settingsBlockSize, 0x620u);
  EXPECT_EQ(info.privateBlockSize, 0x638u);
  EXPECT_EQ(info.devmodeBlockMask, 0x0FFFFFFFu);
  EXPECT_EQ(std::u16string(info.defaultSettingsName), u"Kyrel Default Settings");
  ASSERT_NE(info.appTable, nullptr);
  EXPECT_EQ(std::u16string(info.appTable[0].name), u"acrord32");
  EXPECT_EQ(info.appTable[0].flags, 0x20u);
  EXPECT_EQ(std::u16string(info.appTable[1].name), u"acrobat");
  EXPECT_EQ(info.appTable[1].flags, 0x20u);
  // The application table carries no count; a null name ends it.
  EXPECT_EQ(info.appTable[2].name, nullptr);
  EXPECT_EQ(info.formPaperIdFirst, 0);
  EXPECT_EQ(info.formSizeMode, 0u);
  EXPECT_EQ(info.exportedDevmodeSize, 0u);
  EXPECT_EQ(info.infoString[0], 0);
}

TEST(ModuleInfo, MissingSettingsNameLeavesTheFieldEmpty) {
  FakeHost fake;
  // With no strings in the host the name cannot be found, yet the call still has to succeed.
  fake.strings.clear();
  ModuleInfo info{};
  ASSERT_TRUE(MDL_GetModuleInfo(fake.host(), &info));
  EXPECT_EQ(info.defaultSettingsName[0], 0);
}

}  // namespace
