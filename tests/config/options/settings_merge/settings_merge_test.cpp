// The module's part of a devmode merge, run on devmodes of a configuration object for the
// installed sample printer.
#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "config/qmd/qmd_description.h"
#include "config/options/settings_block_layout.h"
#include "config/options/module_functions.h"
#include "config/options/settings_merge.h"
#include "support/devmode_io/installed_printer.h"

using namespace settings_field;

namespace devmode_io_test {
namespace {

// Source and destination are two separate copies of the same default devmode, so any difference a
// test finds after a merge comes from what it wrote beforehand.
class SettingsMergeTest : public InstalledPrinterTest {
 protected:
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    ASSERT_NE(Create(), nullptr);
    source = DM_GetDefaultDevmode(object(), 1);
    destination = DM_GetDefaultDevmode(object(), 1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
  }
  // The devmodes belong to the fixture and go back to the configuration heap before the base class
  // takes down the printer and the object they were made from.
  void TearDown() override {
    CFG_HeapFree(source);
    CFG_HeapFree(destination);
    InstalledPrinterTest::TearDown();
  }
  // The settings block has no fixed address: the word at kFixedSize gives its distance from the
  // start of the devmode. The result points into the devmode itself, so writes through it change
  // what the merge reads.
  BYTE* Settings(DEVMODEW* dm) {
    BYTE* p = DM_Bytes(dm);
    return p + DM_LoadU16(p + dmhdr::kFixedSize);
  }
  // Changes the model of one devmode only. The form test sets it on the destination, the test of
  // the output paper option on the source.
  void SetModel(DEVMODEW* dm, SHORT model) { DM_StoreU16(DM_Bytes(dm) + dmhdr::kModelId, static_cast<WORD>(model)); }

  // Null until SetUp fills them, because gtest also runs TearDown after a SetUp that stopped at an
  // assertion, and the pointers must not be indeterminate there.
  DEVMODEW* source = nullptr;
  DEVMODEW* destination = nullptr;
};

// One is added to the destination's own values so that kept and copied can be told apart. The
// custom width belongs to neither section and shows that mode 1 still copies the rest.
TEST_F(SettingsMergeTest, ModeOneKeepsSectionsFiveAndTwo) {
  const LONG kept5 = GetSettingsField(Settings(destination), Sec5Field3);
  const LONG kept2 = GetSettingsField(Settings(destination), MailboxCount);
  SetSettingsField(Settings(source), Sec5Field3, kept5 + 1);
  SetSettingsField(Settings(source), MailboxCount, kept2 + 1);
  SetSettingsField(Settings(source), BodyCustomWidth, 9);
  ASSERT_TRUE(MDL_MergeSettings(host(), source, destination, 1));
  EXPECT_EQ(GetSettingsField(Settings(destination), Sec5Field3), kept5);
  EXPECT_EQ(GetSettingsField(Settings(destination), MailboxCount), kept2);
  EXPECT_EQ(GetSettingsField(Settings(destination), BodyCustomWidth), 9);
  // The source still holds the raised values, so modes 0 and 2 need no new set-up: both sections
  // now come across as well.
  for (DWORD mode : {0u, 2u}) {
    ASSERT_TRUE(MDL_MergeSettings(host(), source, destination, mode));
    EXPECT_EQ(GetSettingsField(Settings(destination), Sec5Field3), kept5 + 1);
    EXPECT_EQ(GetSettingsField(Settings(destination), MailboxCount), kept2 + 1);
  }
}

TEST_F(SettingsMergeTest, TextsAreCopiedBoundedAndTerminated) {
  BYTE* s = Settings(source);
  // Fills each character and leaves no terminator in the source. The merge has to make one itself:
  // index 14 is the last that keeps its 'A', and index 15 becomes zero.
  for (std::size_t i = 0; i < SecurePassword.count; ++i) SetSettingsField(s, SecurePassword, 'A', i);
  ASSERT_TRUE(MDL_MergeSettings(host(), source, destination, 0));
  const BYTE* d = Settings(destination);
  EXPECT_EQ(GetSettingsField(d, SecurePassword, 14), 'A');
  EXPECT_EQ(GetSettingsField(d, SecurePassword, 15), 0);
}

TEST_F(SettingsMergeTest, FormModeNeedsAModelThatSupportsIt) {
  BYTE* s = Settings(source);
  SetSettingsField(s, DocNameMode, 1);
  // The form mode is byte 4 of the destination's job file block, while the document name mode
  // comes from the source's settings. For model 9 the merge has to clear both, not just the one it
  // copies.
  DM_BlockInDevmode(destination, DevmodeBlock::JobFile)[4] = 1;  // form mode 1
  SetModel(destination, 9);                               // a model without form support
  ASSERT_TRUE(MDL_MergeSettings(host(), source, destination, 0));
  EXPECT_EQ(DM_BlockInDevmode(destination, DevmodeBlock::JobFile)[4], 0);
  EXPECT_EQ(GetSettingsField(Settings(destination), DocNameMode), 0);
  // On a model that supports it the mode stays.
  SetModel(destination, 2048);
  // The first merge cleared this byte, so it is set again. The source still asks for document name
  // mode 1.
  DM_BlockInDevmode(destination, DevmodeBlock::JobFile)[4] = 1;
  ASSERT_TRUE(MDL_MergeSettings(host(), source, destination, 0));
  EXPECT_EQ(DM_BlockInDevmode(destination, DevmodeBlock::JobFile)[4], 1);
  EXPECT_EQ(GetSettingsField(Settings(destination), DocNameMode), 1);
}

TEST_F(SettingsMergeTest, FormLocaleBitFollowsTheDescription) {
  SetSettingsField(Settings(source), Sec7Field15, 0x10);
  ASSERT_TRUE(MDL_MergeSettings(host(), source, destination, 0));
  const PrinterDescription* d = CFG_GetDescriptionCached(object());
  ASSERT_NE(d, nullptr);
  // Bit 0x10 comes from the source and is kept; the merge adds 0x1 for language 0x409 and 0x2 for
  // any other, which gives 0x11 or 0x12.
  EXPECT_EQ(GetSettingsField(Settings(destination), Sec7Field15), d->general.languageId == 0x409 ? 0x11 : 0x12);
}

TEST_F(SettingsMergeTest, ModelsThatNeedTheOutputPaperOptionFailWithoutIt) {
  // Device options that cannot be built (no room for their header) cannot be read, which these
  // models cannot merge without.
  object()->deviceOptions.Reset();
  // Dropping the cached options above forces them to be built again, and a size of 0 makes that
  // fail. The real size is saved here because the last merge needs it back.
  const DWORD optionsSize = object()->deviceOptionsSize;
  object()->deviceOptionsSize = 0;
  SetModel(source, 2004);
  EXPECT_FALSE(MDL_MergeSettings(host(), source, destination, 0));
  // The finishing rules cannot tell what the printer can do without it either, on any model.
  SetModel(source, 2005);
  EXPECT_FALSE(MDL_MergeSettings(host(), source, destination, 0));
  object()->deviceOptionsSize = optionsSize;
  // With the printer's device options the same models merge.
  SetModel(source, 2004);
  EXPECT_TRUE(MDL_MergeSettings(host(), source, destination, 0));
}

TEST_F(SettingsMergeTest, SectionsOfThePendingReconcilersPassThrough) {
  BYTE* s = Settings(source);
  for (const SettingsField& f : {MixedSizeMode, TransparencyMediaType}) {
    // Adding 3 to the destination's value makes sure the two devmodes differ, so equality after
    // the merge can only come from copying.
    SetSettingsField(s, f, GetSettingsField(Settings(destination), f) + 3);
  }
  ASSERT_TRUE(MDL_MergeSettings(host(), source, destination, 0));
  for (const SettingsField& f : {MixedSizeMode, TransparencyMediaType})
    EXPECT_EQ(GetSettingsField(Settings(destination), f), GetSettingsField(s, f)) << int(f.section) << "." << int(f.id);
}

}  // namespace
}  // namespace devmode_io_test
