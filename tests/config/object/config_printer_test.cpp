/*
 * Runs configuration objects against a printer installed in the test spooler. A test installs the
 * printer, adds forms or printer data, creates the object by printer name, and then checks the
 * papers, strings, paths and stored values that result. The description is found through the
 * installed driver, not passed in. The second half covers the printer data value that names
 * another configuration file, using a temporary driver directory. Spooler state is shared by the
 * tests, so the fixtures reset it before and after each one.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/devmode/devmode_layout.h"
#include "config/object/config_file_paths.h"
#include "config/util/config_heap.h"
#include "config/object/config_methods.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "contracts/config/devmode_items.h"
#include "contracts/config/paper_records.h"
#include "config/object/sub_objects.h"
#include "config/qmd/qmd_description.h"
#include "plat/path_translation.h"
#include "plat/spooler_control.h"
#include "tests/config/object/config_fixture.h"

namespace config_test {
namespace {

inline constexpr char16_t kPrinter[] = u"Kyrel QL 2048";

class PrinterConfigTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    XlSpoolerReset();
    // User forms are cleared by a call of their own next to the reset, since a form left by
    // another test would shift the paper ids that start at 300.
    XlSpoolerClearUserForms();
    Install(u"KYQ2048.QMD");
  }
  void TearDown() override {
    // The base class goes first so that the object closes its printer handle while the spooler
    // still knows the printer.
    ConfigObjectTest::TearDown();
    XlSpoolerReset();
    XlSpoolerClearUserForms();
  }
  void Install(const char16_t* dataFile, std::vector<std::u16string> dependent = {}) {
    XlPrinterSetup setup;
    setup.name = kPrinter;
    setup.driverName = u"Kyrel XL Driver";
    setup.dataFile = dataFile;
    setup.dependentFiles = std::move(dependent);
    // A failed assertion in a helper like this returns from the helper alone, and the calling test
    // carries on.
    ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
  }
  // The description path stays null, which makes the object look for its description through the
  // printer's driver.
  DriverConfigInterface* CreateForPrinter() {
    ConfigCreateParams params{};
    params.printerName = kPrinter;
    iface = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
    return iface;
  }
  // The helper opens and closes a handle of its own, so it does not disturb the open-handle counts
  // that some tests check.
  void SetDword(const char16_t* name, DWORD value) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
    SetPrinterDataW(printer, name, 4, reinterpret_cast<const BYTE*>(&value), 4);
    ClosePrinter(printer);
  }
  // A missing value, one shorter than four bytes and a stored 0 all return 0, so a test that must
  // tell them apart has to look at present.
  DWORD GetDword(const char16_t* name, BOOL* present) {
    std::vector<BYTE> v = XlSpoolerPrinterData(kPrinter, name, nullptr, present);
    DWORD value = 0;
    if (v.size() >= 4) std::memcpy(&value, v.data(), 4);
    return value;
  }
  const PaperRecord* Paper(SHORT id) {
    // The list ends at the first record whose kind is not positive, and the null test covers an
    // object without a list. The result points into the object's own list, so it has to be looked
    // up again after the object is replaced.
    for (const PaperRecord* r = iface->GetPaperList(iface, 0); r != nullptr && r->kind > 0; ++r)
      if (r->paperId == id) return r;
    return nullptr;
  }
};

TEST_F(PrinterConfigTest, DescriptionAndDriverPathsComeFromTheInstalledDriver) {
  ASSERT_NE(CreateForPrinter(), nullptr);
  EXPECT_EQ(iface->GetDescProperty(iface, 0x1000001), 2048u);
  EXPECT_EQ(std::u16string(CFG_GetDriverFileName(object())), u"libxldrv.so");
  EXPECT_EQ(std::u16string(iface->GetResourceModuleName(iface)), u"LIBXLDR409.DLL");
  ASSERT_NE(iface->GetPrinterHandle(iface), nullptr);
  // The lookups above and GetPrinterHandle share a single open handle.
  EXPECT_EQ(XlSpoolerOpenHandles(), 1u);
  CFG_DestroyConfig(iface);
  iface = nullptr;
  EXPECT_EQ(XlSpoolerOpenHandles(), 0u);  // opened by the object, closed by it
}

TEST_F(PrinterConfigTest, PrintersOwnDevmodeIsCopiedWithinItsSizes) {
  XlPrinterSetup setup;
  setup.name = kPrinter;
  setup.driverName = u"Kyrel XL Driver";
  setup.dataFile = u"KYQ2048.QMD";
  setup.devmode.assign(300, 0);
  // The 300 bytes are the public size at offset 68 plus the driver's extra size at offset 70: 220
  // + 80. The mark in the last byte shows that the copy reaches the end of the extra part.
  DM_StoreU16(&setup.devmode[68], 220);
  DM_StoreU16(&setup.devmode[70], 80);
  setup.devmode[299] = 0x5A;
  ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
  ASSERT_NE(CreateForPrinter(), nullptr);
  DWORD size = 0;
  DEVMODEW* copy = CFG_GetPrinterDevmode(object(), &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(size, 300u);
  EXPECT_EQ(DM_Bytes(copy)[299], 0x5A);
  // The copy belongs to the caller, who frees it on the configuration heap.
  CFG_HeapFree(copy);
}

TEST_F(PrinterConfigTest, TheCreatorsHandleIsNotClosed) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
  ConfigCreateParams params{};
  params.printer = printer;
  params.printerName = kPrinter;
  iface = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->GetPrinterHandle(iface), printer);
  CFG_DestroyConfig(iface);
  iface = nullptr;
  // A handle passed in by the creator is borrowed, so one is still open after the object is gone
  // and the test closes it itself.
  EXPECT_EQ(XlSpoolerOpenHandles(), 1u);
  ClosePrinter(printer);
}

TEST_F(PrinterConfigTest, DependentDescriptionWhenTheDataFileIsNone) {
  // Two dependent files qualify. NOTES.QMD.BAK comes after both but must not win, so a name has to
  // end in the extension, not merely contain it.
  Install(u"KYUI.DAT", {u"KYQ2081.QMD", u"README.TXT", u"KYQ2072.QMD", u"NOTES.QMD.BAK"});
  ASSERT_NE(CreateForPrinter(), nullptr);
  EXPECT_EQ(iface->GetDescProperty(iface, 0x1000001), 2072u);  // the last description wins
}

TEST_F(PrinterConfigTest, ResourceLibraryServesStrings) {
  ASSERT_NE(CreateForPrinter(), nullptr);
  WCHAR text[32] = {};
  ASSERT_GT(HOST_LoadString(host(), 10726, text, 32), 0);
  EXPECT_EQ(std::u16string(text), u"Default Settings");
  // A buffer of zero characters has no room even for the terminator, so the result is 0 although
  // the string exists.
  EXPECT_EQ(HOST_LoadString(host(), 10726, text, 0), 0);
  EXPECT_NE(HOST_GetHandle(host(), HOSTHANDLE_ResourceDll), nullptr);
  void* out = nullptr;
  ASSERT_TRUE(iface->CreateSubObject(iface, CFGSUB_ResourceAccessor, &out));
  auto* accessor = static_cast<ResourceAccessor*>(out);
  EXPECT_NE(accessor->resourceDll, nullptr);
  EXPECT_GT(accessor->LoadString(accessor, 8777, text, 32), 0);
  EXPECT_EQ(std::u16string(text), u"CONFIDENTIAL");
  // Releasing the accessor also drops the object's own library handle, and the last check shows
  // that the next string lookup brings it back.
  accessor->Release(accessor);
  EXPECT_EQ(object()->resourceDll, nullptr);  // loaded again on next need
  EXPECT_GT(HOST_LoadString(host(), 8710, text, 32), 0);
}

TEST_F(PrinterConfigTest, NoResourceLibraryForAnotherLanguage) {
  ASSERT_NE(CreateForPrinter(), nullptr);
  // The name is swapped before any string is asked for, because the library is loaded on first
  // need. The object owns the name, so the old one is freed and the new one is made with the
  // matching heap functions.
  CFG_HeapFree(object()->resourceDllName);
  object()->resourceDllName = CFG_DupStringW(u"LIBXLDR411.DLL");
  WCHAR text[8];
  EXPECT_EQ(HOST_LoadString(host(), 10726, text, 8), 0);
  EXPECT_EQ(HOST_GetHandle(host(), HOSTHANDLE_ResourceDll), nullptr);
}

TEST_F(PrinterConfigTest, SpoolerFormsThatFitBecomePapers) {
  // Spooler forms are measured in thousandths of a millimetre and paper records in tenths, so
  // 215900 becomes 2159 and the odd 210004 becomes 2100. Ids are handed out from 300 in the order
  // of the forms.
  XlSpoolerAddUserForm(u"Office Letter", 215900, 279400, {4230, 4230, 215900 - 4230, 279400 - 4230});
  XlSpoolerAddUserForm(u"Too Wide", 400000, 500000, {0, 0, 400000, 500000});
  XlSpoolerAddUserForm(u"Odd Size", 210004, 297000, {5000, 5000, 205004, 292000});
  ASSERT_NE(CreateForPrinter(), nullptr);
  const PaperRecord* letter = Paper(300);
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(std::u16string(letter->name), u"Office Letter");
  EXPECT_EQ(letter->kind, 256);
  EXPECT_EQ(letter->width, 2159);
  EXPECT_EQ(letter->length, 2794);
  EXPECT_EQ(Paper(301), nullptr);  // the form that does not fit takes its id
  const PaperRecord* odd = Paper(302);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->width, 2100);
  EXPECT_EQ(odd->area[0], 50);
  DWORD size = 0, count = 0;
  ASSERT_NE(iface->GetForms(iface, &size, &count), nullptr);
  // The form list holds the spooler's own forms beside the three added here, including the one
  // that did not become a paper.
  EXPECT_GT(count, 3u);
}

// The module's form-size limits decide which forms qualify; a form given the printer's area
// (module flag 8) gets the description's margins whichever limits qualified it.
TEST_F(PrinterConfigTest, FormSizeLimitsQualifyAndTheAreaIsThePrintersMargins) {
  XlSpoolerAddUserForm(u"Narrow Margins", 210000, 297000, {3500, 3500, 210000 - 3500, 297000 - 3500});
  const struct {
    const char* what;
    DWORD mode;
    bool qualifies;
  } kCases[] = {{"description's margins", 0, false}, {"module's limits", 1, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    module->flags = 8;
    module->formSizeMode = c.mode;
    // The form's margins are 3500, or 3.5 mm. A module limit of 3 mm lets it qualify, while the
    // description's margins, checked below to be wider than 35 tenths, do not.
    for (DWORD& limit : module->formSizeLimits) limit = 3000;
    // The module settings are in place before creation, so each case needs a fresh object and the
    // previous one has to go first.
    if (iface != nullptr) CFG_DestroyConfig(iface);
    iface = nullptr;
    ASSERT_NE(CreateForPrinter(), nullptr);
    const PaperRecord* form = Paper(300);
    ASSERT_EQ(form != nullptr, c.qualifies);
    if (form == nullptr) continue;
    const PrinterDescription* d = iface->GetDescription(iface);
    ASSERT_NE(d, nullptr);
    ASSERT_GT(d->device.customSizes.count, 0u);
    const auto& m = d->device.customSizes.items[0].minMargins;  // tenths of a millimetre
    ASSERT_GT(m.left, 35) << "the description's margins are wider than the form's";
    EXPECT_EQ(form->area[0], static_cast<LONG>(m.left));
    EXPECT_EQ(form->area[1], static_cast<LONG>(m.top));
    // The area holds edges, not margins: left and top are the margins themselves, while right and
    // bottom are subtracted from the paper's 2100 by 2970.
    EXPECT_EQ(form->area[2], 2100 - static_cast<LONG>(m.right));
    EXPECT_EQ(form->area[3], 2970 - static_cast<LONG>(m.bottom));
  }
}

TEST_F(PrinterConfigTest, LandscapeFormsTurnedWhenTheModuleAsks) {
  XlSpoolerAddUserForm(u"Wide A4", 297000, 210000, {5000, 5000, 292000, 205000});
  // The flag stays set for both creations below, so the difference comes from the second argument
  // alone: with 1 the 297 by 210 mm form is turned to portrait and marked, with 2 it keeps its
  // width of 2970 and has no mark.
  module->flags = 4;
  ASSERT_NE(CreateForPrinter(), nullptr);
  const PaperRecord* wide = Paper(300);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->width, 2100);
  EXPECT_EQ(wide->length, 2970);
  EXPECT_EQ(wide->flags & PAPERREC_FORM_TURNED, PAPERREC_FORM_TURNED);
  // There is no need to clear iface here, because the creation that follows overwrites it even
  // when it fails.
  CFG_DestroyConfig(iface);
  ConfigCreateParams params{};
  params.printerName = kPrinter;
  iface = CFG_CreateConfigWith(&params, 2, config_test::CurrentModuleEntry());
  ASSERT_NE(iface, nullptr);
  wide = Paper(300);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->width, 2970);
  EXPECT_EQ(wide->flags & PAPERREC_FORM_TURNED, 0u);
}

TEST_F(PrinterConfigTest, UserPaperFromPrinterData) {
  SetDword(u"udpEnable", 1);
  SetDword(u"udpWidth", 1500);
  SetDword(u"udpLength", 2500);
  ASSERT_NE(CreateForPrinter(), nullptr);
  const PaperRecord* user = Paper(256);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->width, 1500);
  EXPECT_EQ(user->length, 2500);
  // The lower edge of the printable area is the length less a margin of 42 tenths of a millimetre:
  // 2500 - 42 = 2458.
  EXPECT_EQ(user->area[3], 2500 - 42);
  EXPECT_EQ(object()->userPaperState, 2);
  // Writing has to change both the stored printer data and the object's own copy, otherwise the
  // two would disagree until the next object is created.
  EXPECT_TRUE(iface->WriteUserPaper(iface, 1000, 1200));
  BOOL present = FALSE;
  EXPECT_EQ(GetDword(u"udpWidth", &present), 1000u);
  EXPECT_EQ(object()->userPaperWidth, 1000);
  EXPECT_TRUE(iface->SaveUserPaper(iface));  // no user devmode: the stored size is switched off
  EXPECT_EQ(GetDword(u"udpEnable", &present), 0u);
}

TEST_F(PrinterConfigTest, PreConfigStatusOnlyOfKindOne) {
  ASSERT_NE(CreateForPrinter(), nullptr);
  // With nothing stored yet, the caller's default of 42 comes back. Kind 2 still returns it after
  // kind 1 has stored 7, so the stored value does not leak between kinds.
  EXPECT_EQ(iface->ReadPreConfigStatus(iface, 1, 42), 42u);
  EXPECT_TRUE(iface->WritePreConfigStatus(iface, 1, 7));
  EXPECT_EQ(iface->ReadPreConfigStatus(iface, 1, 42), 7u);
  EXPECT_EQ(iface->ReadPreConfigStatus(iface, 2, 42), 42u);
  EXPECT_FALSE(iface->WritePreConfigStatus(iface, 2, 7));
}

TEST_F(PrinterConfigTest, FontSubstitutionTableIsWrittenWithBoundedNames) {
  ASSERT_NE(CreateForPrinter(), nullptr);
  void* out = nullptr;
  ASSERT_TRUE(iface->CreateSubObject(iface, CFGSUB_FontSubstBuilder, &out));
  auto* builder = static_cast<FontSubstBuilder*>(out);
  EXPECT_FALSE(builder->Add(builder, u"Arial", u"Helvetica", 1));  // nothing reserved
  // Reserve sets a fixed capacity. The table does not grow, so the third name pair is refused.
  ASSERT_TRUE(builder->Reserve(builder, 2));
  std::u16string longFace(200, u'x');
  // A face name ends at a tab, so five characters of this one are kept. The next call shows the
  // other bound: 200 characters are cut to 32.
  EXPECT_TRUE(builder->Add(builder, u"Arial\tBold", u"Helvetica", 1));
  EXPECT_TRUE(builder->Add(builder, longFace.c_str(), longFace.c_str(), 2));
  EXPECT_FALSE(builder->Add(builder, u"Times", u"CG Times", 3));  // full
  EXPECT_FALSE(builder->Add(builder, u"", u"CG Times", 3));
  ASSERT_TRUE(builder->Commit(builder));
  BOOL present = FALSE;
  const DWORD used = GetDword(u"FontSubstTableSize", &present);
  EXPECT_TRUE(present);
  EXPECT_EQ(GetDword(u"FontSubstTableNum", &present), 2u);
  // "Arial" NUL "Helvetica" NUL n 0, then 32 + 32 characters with their NULs, n 0, then the end.
  EXPECT_EQ(used, (6 + 10) * 2u + 4 + (33 + 33) * 2u + 4 + 2);
  builder->Release(builder);
  EXPECT_EQ(object()->cachedTables[2].data, nullptr);
}

TEST_F(PrinterConfigTest, LinkedModelModuleBuildsTheModelsDefaults) {
  // The real module has to be chosen before the object is created, since SetUp has already put the
  // double in place.
  UseLinkedModule();
  ASSERT_NE(CreateForPrinter(), nullptr);
  EXPECT_EQ(std::u16string(iface->GetDefaultSettingsName(iface)), u"Default Settings");
  DEVMODEW* dm = iface->GetDevmode(iface, CFGDM_BuiltDefault);
  ASSERT_NE(dm, nullptr);
  DWORD value = 0;
  ASSERT_TRUE(iface->GetDevmodeProperty(iface, dm, DM_Id(DevmodeItem::WatermarkFontHeight), &value, 4));
  EXPECT_EQ(value, 72u);  // the module's watermark font height
  ASSERT_TRUE(iface->GetDevmodeProperty(iface, dm, DM_Id(DevmodeItem::SettingsBlockSize), &value, 4));
  EXPECT_EQ(value, 0x620u);
  // The built devmode must also pass the structural check against the object's devmode size and
  // the module's settings size, not just hold the right values.
  EXPECT_TRUE(DM_IsSoundInternalDevmode(DM_Bytes(dm), iface->GetDevmodeSize(iface), CFG_ModuleSettingsBytes(object())));
  EXPECT_EQ(iface->GetDevmodeSize(iface), 1416u + 0x620);
  EXPECT_NE(iface->GetSourceList(iface, 0), nullptr);
}

}  // namespace
}  // namespace config_test

namespace config_test {
namespace {

// An accepted name has no directory part, so it cannot lead out of the directory it is joined to.
// Both kinds of slash, a drive prefix such as C:x.cfg, the dot names, control characters and empty
// or null names are refused, while a space is allowed.
TEST(ConfigFileName, OnlyBareFileNamesAreAccepted) {
  const struct {
    const char16_t* name;
    BOOL bare;
  } cases[] = {{u"KYQ2048.CFG", TRUE}, {u"other file.cfg", TRUE}, {u"", FALSE},         {u"..", FALSE},
               {u".", FALSE},           {u"..\\x.cfg", FALSE},     {u"sub\\x.cfg", FALSE}, {u"C:x.cfg", FALSE},
               {u"/etc/x", FALSE},      {u"a\tb", FALSE}};
  for (const auto& c : cases) EXPECT_EQ(CFG_IsBareFileName(c.name), c.bare) ;
  EXPECT_FALSE(CFG_IsBareFileName(nullptr));
}

class RenameConfigFileTest : public PrinterConfigTest {
 protected:
  void SetUp() override {
    // The parent's SetUp is skipped on purpose: it would install the printer at once, but here the
    // driver directory has to be changed before the installation.
    ConfigObjectTest::SetUp();
    XlSpoolerReset();
    savedDirectory_ = XlSpoolerDriverDirectory();
    // The process id in the name keeps test programs running at the same time out of each other's
    // directory.
    directory_ = std::filesystem::temp_directory_path() / ("xlcfg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    // The temporary stream closes at the end of this statement, so the file is on disk before any
    // test looks for it.
    std::ofstream(directory_ / "other.cfg") << "x";
    XlSpoolerSetDriverDirectory(XlWindowsPathFromUnix(directory_.string()));
    const char* driverDir = std::getenv("XL_DRIVER_DIR");
    // The description is given by its full path because the temporary driver directory does not
    // contain it.
    std::u16string qmd = XlWindowsPathFromUnix(std::string(driverDir != nullptr ? driverDir : ".") + "/KYQ2048.QMD");
    Install(qmd.c_str());
  }
  void TearDown() override {
    // The object and the printer go first. The driver directory is then put back, and the
    // temporary one is deleted last, when nothing points to it any more.
    PrinterConfigTest::TearDown();
    XlSpoolerSetDriverDirectory(savedDirectory_);
    std::filesystem::remove_all(directory_);
  }
  void SetRename(const char16_t* name) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
    // The size is in bytes and includes the terminator: other.cfg has 9 characters, so (9 + 1) * 2
    // = 20.
    const DWORD size = static_cast<DWORD>((std::char_traits<char16_t>::length(name) + 1) * 2);
    SetPrinterDataW(printer, u"RenameConfigFile", 1, reinterpret_cast<const BYTE*>(name), size);
    ClosePrinter(printer);
  }
  // Returns the path of the replacement file, or an empty string when the stored name was ignored.
  // The default path is checked on the way, so a refused name is also shown to leave that one
  // intact.
  std::u16string Rename() {
    PrinterDescription* d = iface->GetDescription(iface);
    EXPECT_NE(d, nullptr);
    // A fatal assertion cannot be used in a function that returns a value, so a missing
    // description returns a text that none of the tests expects.
    if (d == nullptr) return u"?";
    // This must come before the paths are asked for, because the kind in the description is what
    // says that there is a binary file to look for.
    d->configFile.kind = QMD_CONFIG_BINFILE;  // the samples name no binary file
    WCHAR defaultPath[MAX_PATH], renamePath[MAX_PATH];
    EXPECT_TRUE(CFG_ConfigFilePaths(object(), defaultPath, renamePath, MAX_PATH));
    EXPECT_EQ(std::u16string(defaultPath), XlWindowsPathFromUnix(directory_.string()) + u"\\KYQ2048.CFG");
    return renamePath;
  }
  std::filesystem::path directory_;
  std::u16string savedDirectory_;
};

// The name is accepted because it is a bare file name and because SetUp has created that file in
// the driver directory.
TEST_F(RenameConfigFileTest, NamesAFileBesideTheDefaultOne) {
  SetRename(u"other.cfg");
  ASSERT_NE(CreateForPrinter(), nullptr);
  EXPECT_EQ(Rename(), XlWindowsPathFromUnix(directory_.string()) + u"\\other.cfg");
}

TEST_F(RenameConfigFileTest, PathsAndMissingFilesAreIgnored) {
  // The first two names are refused for their form. The third is a proper bare name, but no such
  // file exists, and the last is empty.
  for (const char16_t* name : {u"..\\other.cfg", u"C:\\Windows\\other.cfg", u"missing.cfg", u""}) {
    SetRename(name);
    ASSERT_NE(CreateForPrinter(), nullptr);
    EXPECT_EQ(Rename(), u"");
    // A new object is made for each name, so that a result kept from the previous round cannot
    // hide a wrong answer.
    CFG_DestroyConfig(iface);
    iface = nullptr;
  }
}

}  // namespace
}  // namespace config_test
