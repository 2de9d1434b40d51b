// The default, current and profile devmodes built from their sources: the printer's own
// devmode, the user's devmode and a stored profile.
#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/export_devmode.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "config/sources/devmode_sources.h"
#include "config/sources/stored_devmodes.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

// SetUp is not extended here, because a test must first decide what the printer or the user
// supplies and only then call Create. Most tests take an export from a first object, hand it to a
// second one as its source, and look at the devmode built in made, which the fixture frees.
class DevmodeSourcesTest : public InstalledPrinterTest {
 protected:
  void TearDown() override {
    CFG_HeapFree(made);
    InstalledPrinterTest::TearDown();
  }
  // An export made by a first object of the printer, from its default with a change applied.
  std::vector<BYTE> ExportWith(void (*tweak)(DEVMODEW*)) {
    EXPECT_NE(Create(), nullptr);
    DEVMODEW* internal = DM_GetDefaultDevmode(object(), 1);
    // The change is a plain function pointer, so a lambda passed here cannot capture anything.
    tweak(internal);
    std::vector<BYTE> exported(DM_ExportedDevmodeSize(object()), 0);
    EXPECT_TRUE(CFG_ExportInternalDevmode(object(), reinterpret_cast<DEVMODEW*>(exported.data()), internal));
    CFG_HeapFree(internal);
    // The first object goes away before the export is used, so the test's own Create starts anew
    // with the sources it has prepared. Clearing iface keeps the destroyed object from being
    // reached through it.
    CFG_DestroyConfig(iface);
    iface = nullptr;
    return exported;
  }
  void ReinstallWithDevmode(const std::vector<BYTE>& devmode) {
    XlPrinterSetup setup;
    setup.name = kPrinter;
    setup.driverName = u"Kyrel XL Driver";
    setup.dataFile = u"KYQ2048.QMD";
    setup.devmode = devmode;
    // The spooler is emptied first, so the printer exists once, with this devmode. A configuration
    // object must be created after this call to see it.
    XlSpoolerReset();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
  }
  static void CopiesFiveAndTray(DEVMODEW* dm) {
    // The copies bit is added to the mask and the marks of the default are kept. Without the bit,
    // a reader that goes by the mask would pass over the 5.
    DM_StoreU32(DM_Bytes(dm) + dmpub::kFields, DM_LoadU32(DM_Bytes(dm) + dmpub::kFields) | DM_COPIES);
    DM_StoreU16(DM_Bytes(dm) + dmpub::kCopies, 5);
    DM_BlockInDevmode(dm, DevmodeBlock::Tray)[0] = 3;
  }
  BYTE* Made() { return DM_Bytes(made); }

  DEVMODEW* made = nullptr;
};

// Copies and tray cover the public part and a private block, and the soundness check covers the
// layout as a whole.
TEST_F(DevmodeSourcesTest, DefaultTakesThePrintersExportedDevmode) {
  const std::vector<BYTE> exported = ExportWith(CopiesFiveAndTray);
  ReinstallWithDevmode(exported);
  ASSERT_NE(Create(), nullptr);
  made = CFG_BuildDefaultDevmode(object());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(DM_LoadI16(Made() + dmpub::kCopies), 5);
  EXPECT_EQ(DM_BlockInDevmode(made, DevmodeBlock::Tray)[0], 3);
  EXPECT_TRUE(DM_IsSoundInternalDevmode(Made(), object()->internalDevmodeSize, CFG_ModuleSettingsBytes(object())));
}

// The devmode ends at byte 220 with a private length of 0, so there are no blocks to read and the
// two marked fields are all it can contribute.
TEST_F(DevmodeSourcesTest, DefaultTakesThePublicFieldsOfAPublicOnlyDevmode) {
  std::vector<BYTE> pub(220, 0);
  DM_StoreU16(pub.data() + dmpub::kSpecVersion, 0x401);
  DM_StoreU16(pub.data() + dmpub::kSize, 220);
  DM_StoreU32(pub.data() + dmpub::kFields, DM_COPIES | DM_ORIENTATION);
  DM_StoreU16(pub.data() + dmpub::kCopies, 4);
  DM_StoreU16(pub.data() + dmpub::kOrientation, 2);
  ReinstallWithDevmode(pub);
  ASSERT_NE(Create(), nullptr);
  made = CFG_BuildDefaultDevmode(object());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(DM_LoadI16(Made() + dmpub::kCopies), 4);
  EXPECT_EQ(DM_LoadI16(Made() + dmpub::kOrientation), 2);
}

TEST_F(DevmodeSourcesTest, DamagedPrivatePartOfThePrintersDevmodeIsNotTaken) {
  std::vector<BYTE> exported = ExportWith(CopiesFiveAndTray);
  // This declares 65520 tag bytes. The rest of the export is left intact, so a tray of 3 in the
  // result would mean that the damaged part had been followed.
  DM_StoreU16(exported.data() + kExportedTagCountAt, 0xFFF0);
  ReinstallWithDevmode(exported);
  ASSERT_NE(Create(), nullptr);
  made = CFG_BuildDefaultDevmode(object());
  ASSERT_NE(made, nullptr);
  // Counts that do not fit make it a devmode with a public part only: its public fields count,
  // its blocks do not.
  EXPECT_EQ(DM_LoadI16(Made() + dmpub::kCopies), 5);
  EXPECT_EQ(DM_BlockInDevmode(made, DevmodeBlock::Tray)[0], DM_BlockInDevmode(DM_GetDefaultDevmode(object(), 0), DM_Id(DevmodeBlock::Tray))[0]);
}

// The same export as in the printer's case, but given to Create as the user's devmode while the
// printer stays as installed.
TEST_F(DevmodeSourcesTest, CurrentTakesTheUsersExportedDevmode) {
  const std::vector<BYTE> exported = ExportWith(CopiesFiveAndTray);
  ASSERT_NE(Create(reinterpret_cast<const DEVMODEW*>(exported.data())), nullptr);
  made = CFG_BuildCurrentDevmode(object());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(DM_LoadI16(Made() + dmpub::kCopies), 5);
  EXPECT_EQ(DM_BlockInDevmode(made, DevmodeBlock::Tray)[0], 3);
}

TEST_F(DevmodeSourcesTest, UserPaperOfAPublicOnlyDevmodeRebuildsThePaperList) {
  std::vector<BYTE> pub(220, 0);
  DM_StoreU16(pub.data() + dmpub::kSpecVersion, 0x401);
  DM_StoreU16(pub.data() + dmpub::kSize, 220);
  DM_StoreU32(pub.data() + dmpub::kFields, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
  DM_StoreU16(pub.data() + dmpub::kPaperSize, kUserDefinedPaperId);
  // Public paper sizes are in tenths of a millimetre, so this sheet is 200 by 300 mm.
  DM_StoreU16(pub.data() + dmpub::kPaperWidth, 2000);
  DM_StoreU16(pub.data() + dmpub::kPaperLength, 3000);
  ASSERT_NE(Create(reinterpret_cast<const DEVMODEW*>(pub.data())), nullptr);
  made = CFG_BuildCurrentDevmode(object());
  ASSERT_NE(made, nullptr);
  // Building the devmode also changes the object: the user size is stored there, and the paper
  // list must then offer a record with the new width.
  EXPECT_EQ(object()->userPaperWidth, 2000);
  EXPECT_EQ(object()->userPaperLength, 3000);
  EXPECT_EQ(DM_LoadI16(Made() + dmpub::kPaperSize), kUserDefinedPaperId);
  const PaperRecord* user = nullptr;
  // The list carries no count; a record whose kind is not positive ends it.
  for (const PaperRecord* r = object()->paperList; r != nullptr && r->kind > 0; ++r)
    if (r->paperId == kUserDefinedPaperId) user = r;
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->width, 2000);
}

// Profile and job disagree on purpose. The tray of 2 must come from the profile, while the job's 3
// copies and its settings name must outlast the profile's values.
TEST_F(DevmodeSourcesTest, ProfileBringsItsSettingsAndTheJobKeepsItsChoices) {
  const std::vector<BYTE> profile = ExportWith([](DEVMODEW* dm) {
    DM_BlockInDevmode(dm, DevmodeBlock::Tray)[0] = 2;
    DM_StoreU16(DM_Bytes(dm) + dmpub::kCopies, 8);
  });
  ASSERT_NE(Create(), nullptr);
  made = DM_GetDefaultDevmode(object(), 1);
  DM_StoreU16(Made() + dmpub::kCopies, 3);
  DM_StoreWideText(DM_BlockInDevmode(made, DevmodeBlock::SettingsName), 32, u"Job settings");
  // The profile is merged into made in place, so the job's values have to be written before this
  // call.
  ASSERT_TRUE(CFG_ApplyProfileDevmode(object(), made, reinterpret_cast<const DEVMODEW*>(profile.data()), profile.size()));
  EXPECT_EQ(DM_BlockInDevmode(made, DevmodeBlock::Tray)[0], 2);
  EXPECT_EQ(DM_LoadI16(Made() + dmpub::kCopies), 3);
  EXPECT_EQ(DM_LoadWChar(DM_BlockInDevmode(made, DevmodeBlock::SettingsName)), u'J');
}

// The printer's current profile comes in only where "PermitSelect" is 0: while it is missing (its
// default is 1) or 1 the profile stored in the printer data is not looked for at all.
TEST_F(DevmodeSourcesTest, TheCurrentProfileIsTakenOnlyWhereThePrinterDoesNotPermitSelection) {
  const std::vector<BYTE> profile = ExportWith([](DEVMODEW* dm) { DM_BlockInDevmode(dm, DevmodeBlock::Tray)[0] = 2; });
  ASSERT_NE(Create(), nullptr);
  std::vector<BYTE> record(kProfileRecordBytes, 0);
  // The profile is stored once, before the loop, so the passes differ only in the printer's
  // permission value.
  ASSERT_TRUE(DM_WriteProfile(object(), u"Letters", record.data(), profile.data(), static_cast<DWORD>(profile.size())));
  const struct {
    const char* what;
    bool set;
    DWORD permit;
    // The tray expected after the call: 0 is the default's value and 2 the profile's.
    BYTE tray;
  } kCases[] = {{"missing", false, 0, 0}, {"permitted", true, 1, 0}, {"not permitted", true, 0, 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
    if (c.set) SetPrinterDataW(printer, u"PermitSelect", REG_DWORD, reinterpret_cast<const BYTE*>(&c.permit), 4);
    else DeletePrinterDataW(printer, u"PermitSelect");
    ClosePrinter(printer);
    // Frees the copy of the previous pass; the new one takes its place at once, so TearDown has
    // only the last to free.
    CFG_HeapFree(made);
    made = DM_GetDefaultDevmode(object(), 1);
    ASSERT_NE(made, nullptr);
    // The starting value must differ from the profile's 2, or the last case would pass without the
    // profile being applied.
    ASSERT_EQ(DM_BlockInDevmode(made, DevmodeBlock::Tray)[0], 0);
    // Leaving the profile out is no failure: the call reports success in all three cases, so only
    // the tray tells them apart.
    EXPECT_TRUE(CFG_ApplyCurrentProfile(object(), made));
    EXPECT_EQ(DM_BlockInDevmode(made, DevmodeBlock::Tray)[0], c.tray);
  }
}

}  // namespace
}  // namespace devmode_io_test
