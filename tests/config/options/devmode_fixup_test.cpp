/*
 * Checks how the options module adjusts a devmode, both while public fields are merged and in a
 * final fixup pass. The merge tests place an ICM method in the source and look at what the
 * destination ends up with. The fixup tests start from one prepared devmode in a fake host, vary a
 * device setting, the gutter flags or a finishing word, run the fixup and read single properties
 * back. Device setting 207 selects between the restricted and unrestricted paths, and the gutter
 * flags decide about the side flag.
 */
#include <gtest/gtest.h>

#include <vector>

#include "contracts/config/devmode_items.h"
#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "config/options/settings_block_layout.h"
#include "support/options/fake_host.h"

using namespace settings_field;

namespace {

using options_test::FakeHost;

// Byte offset of `dmICMMethod` in the public DEVMODEW, where 1 is no ICM, 2 is ICM by the system
// and 3 is ICM by the driver.
constexpr DWORD kIcmMethod = 188;

TEST(MergePublicDevmode, SystemIcmOfTheSourceBecomesNoneEvenWhenTheMergeFails) {
  for (BOOL result : {TRUE, FALSE}) {
    FakeHost fake;
    fake.mergePublicResult = result;
    std::vector<BYTE> source(options_test::kDevmodeSize, 0);
    StoreLe32(source.data() + kIcmMethod, 2);
    // The destination starts with 3, so the 1 expected below can come neither from its old value
    // nor from a plain copy of the source's 2.
    StoreLe32(fake.devmodeBytes() + kIcmMethod, 3);
    EXPECT_EQ(MDL_MergePublicDevmode(fake.host(), reinterpret_cast<DEVMODEW*>(source.data()), fake.devmode()),
              result);
    EXPECT_EQ(fake.mergePublicCalls, 1);
    EXPECT_EQ(LoadLe32(fake.devmodeBytes() + kIcmMethod), 1u);
  }
}

// Only the source value 2 triggers the rewrite tested above; with 3 the destination must not be
// turned into 1.
TEST(MergePublicDevmode, OtherIcmMethodsOfTheSourceLeaveTheDestination) {
  FakeHost fake;
  std::vector<BYTE> source(options_test::kDevmodeSize, 0);
  StoreLe32(source.data() + kIcmMethod, 3);
  StoreLe32(fake.devmodeBytes() + kIcmMethod, 3);
  MDL_MergePublicDevmode(fake.host(), reinterpret_cast<DEVMODEW*>(source.data()), fake.devmode());
  EXPECT_EQ(LoadLe32(fake.devmodeBytes() + kIcmMethod), 3u);
}

class FixupDevmode : public ::testing::Test {
 protected:
  // The values mix bits that the fixup removes with bits it must keep. For example, 0x43 has to
  // become 0x40, and 0x818205 loses only the 0x4.
  void SetUp() override {
    BYTE* setup = fake.block(DM_Id(DevmodeBlock::PageSetup));
    StoreLe32(setup + DM_ItemOffset(DevmodeItem::DeviceFlags), 0x43);
    StoreLe16(setup + DM_ItemOffset(DevmodeItem::OutputMode), 0x20);
    StoreLe32(setup + DM_ItemOffset(DevmodeItem::PageOptionFlags), 0x20001);
    setup[DM_ItemOffset(DevmodeItem::PageArrangement)] = 2;
    StoreLe32(setup + DM_ItemOffset(DevmodeItem::RenderingFlags), 0x818205);
    fake.block(DM_Id(DevmodeBlock::PaperSources))[DM_ItemOffset(DevmodeItem::SpecialPages)] = 4;
  }
  // 0x89 has the side bit 0x80. The value 0x49 used by the untouched case shares the low bits 0x09
  // but has 0x40 instead, so those low bits alone must not force the side.
  void ForceSide() { SetSettingsField(fake.settingsBlock(), GutterFlags, 0x89); }
  BOOL Run() { return MDL_FixupDevmode(fake.host(), fake.devmode()); }
  FakeHost fake;
};

TEST_F(FixupDevmode, UnrestrictedDeviceWithoutTheSideBitLeavesTheDevmodeUntouched) {
  fake.deviceSetting207 = 1;
  SetSettingsField(fake.settingsBlock(), GutterFlags, 0x49);
  // Comparing the whole devmode also catches a write to a field that no other test reads.
  const std::vector<BYTE> before(fake.devmodeBytes(), fake.devmodeBytes() + options_test::kDevmodeSize);
  EXPECT_TRUE(Run());
  EXPECT_EQ(std::vector<BYTE>(fake.devmodeBytes(), fake.devmodeBytes() + options_test::kDevmodeSize), before);
}

TEST_F(FixupDevmode, UnreadableDeviceSettingCountsAsUnrestricted) {
  // The value 2 would select the restricted path if it were used, so the result depends on the
  // failed read being noticed.
  fake.deviceSetting207 = 2;
  fake.deviceSetting207Readable = false;
  EXPECT_TRUE(Run());
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::OutputMode), 2), 0x20);  // the restricted path would have made it 1
}

TEST_F(FixupDevmode, UnrestrictedDeviceWithTheSideBitForcesTheSideFlag) {
  ForceSide();
  EXPECT_TRUE(Run());
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::DeviceFlags), 4), 0x40);
  // 0x20001 gains the side flag 0x8. The 0x20000 stays here, whereas the restricted path clears
  // it.
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::PageOptionFlags), 4), 0x20009);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::PageArrangement), 1), 0);
  fake.description.finishing[1] = 1;  // feature 7 keeps the arrangement
  // The first run set the arrangement to 0, so it is put back to 2 before the second run;
  // otherwise there would be nothing to keep.
  fake.block(DM_Id(DevmodeBlock::PageSetup))[13] = 2;
  EXPECT_TRUE(Run());
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::PageArrangement), 1), 2);
}

TEST_F(FixupDevmode, RestrictedDeviceStripsWhatItCannotUse) {
  fake.deviceSetting207 = 2;
  EXPECT_TRUE(Run());
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::DeviceFlags), 4), 0x40);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::OutputMode), 2), 1);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::PageOptionFlags), 4), 0x1);  // 0x20000 cleared
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::PageArrangement), 1), 0);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::RenderingFlags), 4), 0x818201);
  // The layout options are not prepared in SetUp; the restricted path itself sets them to 1.
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::LayoutOption20), 1), 1);
  for (DWORD id : {DM_Id(DevmodeItem::LayoutOption22), DM_Id(DevmodeItem::LayoutOption24), DM_Id(DevmodeItem::LayoutOption26)}) EXPECT_EQ(fake.Property(id, 2), 1) << std::hex << id;
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::SpecialPages), 1), 0);
}

TEST_F(FixupDevmode, RestrictedDeviceKeepsOtherOutputModesAndFeatureSevenSources) {
  fake.deviceSetting207 = 2;
  fake.description.finishing[1] = 1;
  // Only output mode 0x20 is replaced by 1, so its neighbour 0x21 has to survive.
  StoreLe16(fake.block(DM_Id(DevmodeBlock::PageSetup)) + 4, 0x21);
  StoreLe32(fake.block(DM_Id(DevmodeBlock::PageSetup)) + 8, 0x8);  // side bit set, GutterFlags clear: the bit goes
  EXPECT_TRUE(Run());
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::OutputMode), 2), 0x21);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::SpecialPages), 1), 4);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::PageOptionFlags), 4), 0);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::PageArrangement), 1), 2);
}

}  // namespace
