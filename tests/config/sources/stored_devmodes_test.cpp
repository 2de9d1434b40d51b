// Devmodes stored outside the driver: the configuration file's default devmode, settings name,
// profiles and device options, and the profiles kept in the printer data.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "contracts/formats/config_file_format.h"
#include "tools/cfgfilec/config_file_writer.h"
#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/devoptions/device_options.h"
#include "config/export/export_devmode.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "config/qmd/qmd_description.h"
#include "config/qmd/qmd_names.h"
#include "config/sources/devmode_import.h"
#include "config/sources/devmode_sources.h"
#include "config/sources/stored_devmodes.h"
#include "plat/path_translation.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

// Gives each test a temporary directory that serves as the spooler's driver directory, with a
// printer installed on top of the base fixture's setup. A test normally calls Start to learn the
// file name, writes a configuration file under it, then calls Restart so that a fresh
// configuration object meets the file. The helpers that use ASSERT return void because gtest's
// ASSERT macros return from the function they stand in; those that return a value use EXPECT.
class StoredDevmodesTest : public InstalledPrinterTest {
 protected:
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    // Saved before it is changed below, because the driver directory is spooler state rather than
    // a member of this fixture, and TearDown has to put it back.
    savedDirectory = XlSpoolerDriverDirectory();
    // The process id keeps test processes that run side by side apart. Tests in one process share
    // the path, which works because TearDown removes the directory after each test.
    directory_ = std::filesystem::temp_directory_path() / ("xlstored-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    // Without XL_DRIVER_DIR the current directory is used. The copy below throws if the library is
    // not there, so a wrong setting already shows up in the setup.
    const char* driverDir = std::getenv("XL_DRIVER_DIR");
    // The resource library (the module's default settings name) is found beside the file.
    std::filesystem::copy_file(std::string(driverDir != nullptr ? driverDir : ".") + "/LIBXLDR409.DLL",
                               directory_ / "LIBXLDR409.DLL", std::filesystem::copy_options::overwrite_existing);
    const std::u16string qmd =
        XlWindowsPathFromUnix(std::string(driverDir != nullptr ? driverDir : ".") + "/KYQ2048.QMD");
    // The reset comes before the directory and the install, so that this printer is not set up on
    // top of what the base fixture left in the spooler.
    XlSpoolerReset();
    XlSpoolerSetDriverDirectory(XlWindowsPathFromUnix(directory_.string()));
    XlPrinterSetup setup;
    setup.name = kPrinter;
    setup.driverName = u"Kyrel XL Driver";
    setup.dataFile = qmd;
    ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
  }
  // The temporary directory goes last, after the base teardown and after the spooler has been
  // pointed back at the saved directory.
  void TearDown() override {
    InstalledPrinterTest::TearDown();
    XlSpoolerSetDriverDirectory(savedDirectory);
    std::filesystem::remove_all(directory_);
  }
  // A configuration object whose description names a binary configuration file.
  void Start(const DEVMODEW* user = nullptr) {
    ASSERT_NE(Create(user), nullptr);
    PrinterDescription* d = iface->GetDescription(iface);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->configFile.fileName, nullptr);
    // The mark sits on the description of the current object. Restart goes through Start, so the
    // mark is set again for each new object.
    d->configFile.kind = QMD_CONFIG_BINFILE;  // the samples name no binary file
    // The string takes a copy, so the name stays usable after Restart has destroyed the object it
    // came from.
    fileName = d->configFile.fileName;
  }
  // Pointers taken from the old object, such as its default devmode or option data, must not be
  // used after this call; copy what is needed first. iface is cleared in between so that no stale
  // pointer remains if Start stops early.
  void Restart(const DEVMODEW* user = nullptr) {
    CFG_DestroyConfig(iface);
    iface = nullptr;
    Start(user);
  }
  // Builds the whole file image in memory and writes it beside the resource library. Start must
  // have run before, because fileName is empty until then and the path would name the directory
  // itself. An object that already exists is not told about the file; Restart makes a new one.
  void WriteConfigFile(const std::vector<ConfigFileItemValue>& items) {
    std::vector<BYTE> image;
    ASSERT_TRUE(CFW_Build(nullptr, items.data(), static_cast<DWORD>(items.size()), 1, &image));
    const std::u16string path = XlWindowsPathFromUnix((directory_ / fileName).string());
    ASSERT_TRUE(CFW_WriteFile(path.c_str(), image));
  }
  // An exported devmode of this printer: the default with a tray choice of 3.
  std::vector<BYTE> ExportedWithTray3() {
    // With 1 as the last argument the caller gets a devmode of its own, which it may change and
    // has to release with CFG_HeapFree. The tests that pass 0 just read the result and do not free
    // it.
    DEVMODEW* internal = DM_GetDefaultDevmode(object(), 1);
    EXPECT_NE(internal, nullptr);
    DM_BlockInDevmode(internal, DevmodeBlock::Tray)[0] = 3;
    // The exported form has its own size, distinct from internalDevmodeSize, so the buffer is
    // measured with DM_ExportedDevmodeSize.
    std::vector<BYTE> exported(DM_ExportedDevmodeSize(object()), 0);
    EXPECT_TRUE(CFG_ExportInternalDevmode(object(), reinterpret_cast<DEVMODEW*>(exported.data()), internal));
    CFG_HeapFree(internal);
    return exported;
  }
  // Works on the internal layout, where the blocks are found through DM_BlockInDevmode. Exported
  // bytes have to be imported before this or SettingsName can read them.
  static BYTE Tray(const DEVMODEW* dm) { return DM_BlockInDevmode(dm, DevmodeBlock::Tray)[0]; }
  static std::u16string SettingsName(const DEVMODEW* dm) {
    const BYTE* b = DM_BlockInDevmode(dm, DevmodeBlock::SettingsName);
    // One unit more than the 32 that are loaded, zeroed beforehand, so a name that fills its field
    // still ends in a zero.
    WCHAR name[33] = {};
    DM_LoadWideText(b, 32, name);
    return name;
  }
  // An absent value and a value stored with no bytes can both come back as an empty vector;
  // present tells them apart.
  std::vector<BYTE> Value(const std::u16string& name, BOOL* present = nullptr) {
    BOOL here = FALSE;
    std::vector<BYTE> v = XlSpoolerPrinterData(kPrinter, name, nullptr, &here);
    if (present != nullptr) *present = here;
    return v;
  }

  std::filesystem::path directory_;
  std::u16string savedDirectory;
  std::string fileName;
};

// The first object supplies valid exported bytes, and the second has to find them in the file. A
// tray of 3 is the marker that shows which default was taken.
TEST_F(StoredDevmodesTest, TheConfigurationFileDefaultReplacesTheBuiltOne) {
  Start();
  const std::vector<BYTE> stored = ExportedWithTray3();
  const char16_t name[] = u"Front Desk";
  // Sizes are in bytes and include the terminator: "Front Desk" is 10 characters plus the zero, so
  // the name item is 22 bytes long.
  WriteConfigFile({{CFF_ITEM_DEVMODE, CFF_TYPE_BYTES, stored.data(), static_cast<DWORD>(stored.size()), 0},
                   {CFF_ITEM_SETTINGS_NAME, CFF_TYPE_WIDE, name, sizeof name, 0}});
  Restart();
  const DEVMODEW* defaults = DM_GetDefaultDevmode(object(), 0);
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(Tray(defaults), 3);
  EXPECT_EQ(SettingsName(defaults), u"Front Desk");
  // A devmode begins with its device name, so this checks that the default carries this printer's
  // name.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(DM_Bytes(defaults))), kPrinter);
  const DWORD flags = DM_LoadU32(DM_BlockInDevmode(defaults, DevmodeBlock::PageSetup));
  // The mask 0x6C is 4 + 8 + 32 + 64, so bits outside these four may have any value without
  // failing the test.
  EXPECT_EQ(flags & 0x6Cu, 0x20u);  // bits 2, 3, 6 cleared, bit 5 set
  // The same devmode is what the current devmode is built from.
  EXPECT_EQ(Tray(iface->GetDevmode(iface, CFGDM_Current)), 3);
}

TEST_F(StoredDevmodesTest, WithoutASettingsNameTheImportedOneStays) {
  Start();
  const std::vector<BYTE> stored = ExportedWithTray3();
  std::vector<BYTE> imported(object()->internalDevmodeSize, 0);
  // The same bytes are imported by hand to learn which settings name the import yields. The
  // expectation therefore follows the import instead of a fixed text.
  ASSERT_TRUE(CFG_ImportDevmodeInto(object(), reinterpret_cast<DEVMODEW*>(imported.data()),
                                    reinterpret_cast<const DEVMODEW*>(stored.data()), 0, stored.size()));
  const std::u16string importedName = SettingsName(reinterpret_cast<const DEVMODEW*>(imported.data()));
  WriteConfigFile({{CFF_ITEM_DEVMODE, CFF_TYPE_BYTES, stored.data(), static_cast<DWORD>(stored.size()), 0}});
  Restart();
  const DEVMODEW* defaults = DM_GetDefaultDevmode(object(), 0);
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(Tray(defaults), 3);
  EXPECT_EQ(SettingsName(defaults), importedName);
}

// Both damaged items hold the tray marker 3 or were cut from bytes that did, so a default with
// another tray shows that the load was refused and the built default stayed in use.
TEST_F(StoredDevmodesTest, StoredDefaultsThatDoNotCoverThemselvesAreNotUsed) {
  Start();
  std::vector<BYTE> stored = ExportedWithTray3();
  // The cut copy still carries the size fields written for the full length, which now promise more
  // bytes than the item has.
  std::vector<BYTE> cut(stored.begin(), stored.begin() + 339);
  std::vector<BYTE> overlong = stored;
  // An extra part as long as the whole item, added to the public part in front of it, overruns the
  // item by the size of that public part.
  DM_StoreU16(overlong.data() + dmpub::kDriverExtra, static_cast<WORD>(stored.size()));  // past the item
  for (const std::vector<BYTE>* item : {&cut, &overlong}) {
    WriteConfigFile({{CFF_ITEM_DEVMODE, CFF_TYPE_BYTES, item->data(), static_cast<DWORD>(item->size()), 0}});
    Restart();
    std::vector<BYTE> buffer(object()->internalDevmodeSize, 0);
    // The loader is called directly as well, so that its refusal is seen apart from the fallback
    // that DM_GetDefaultDevmode makes in the next check.
    EXPECT_FALSE(DM_LoadConfigFileDevmode(object(), reinterpret_cast<DEVMODEW*>(buffer.data())));
    EXPECT_NE(Tray(DM_GetDefaultDevmode(object(), 0)), 3);
  }
}

// The stored default's sizes are read where its character set puts them: an ANSI devmode (its
// 148-byte public part says so at byte 36) is held to the sizes at 36 and 38, as the import reads it.
TEST(StoredDevmodeSizes, EachFormIsHeldToItsOwnSizes) {
  // The public part plus the driver extra must not exceed the item. Wide: 220 + 400 = 620 fits an
  // item of 620, while 220 + 401 = 621 does not. ANSI: 148 + 400 = 548 fits, and 148 + 100 = 248
  // fits although it is close to the bare wide size. In the last row 148 + 50 = 198 lies within
  // 229, so that refusal comes from a required minimum and not from an overrun.
  struct Case {
    const char* what;
    bool ansi;
    WORD driverExtra;
    DWORD item;
    BOOL fits;
  } const cases[] = {
      {"wide, whole", false, 400, 620, TRUE},       {"wide, past its item", false, 401, 620, FALSE},
      {"ANSI, whole", true, 400, 548, TRUE},        {"ANSI, past its item", true, 401, 548, FALSE},
      {"ANSI, smaller than a wide one", true, 100, 248, TRUE},
      {"ANSI, short of its header", true, 50, 229, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The zero fill matters for the wide rows: byte 36 then lies inside an empty device name and
    // cannot be mistaken for the ANSI size of 148.
    std::vector<BYTE> item(c.item, 0);
    if (c.ansi) {
      DM_StoreU16(item.data() + 36, 148);
      DM_StoreU16(item.data() + 38, c.driverExtra);
      // The text covers bytes 66 to 73. DEVMODEW keeps its size at byte 68, where a reader that
      // assumed the wide form would find the characters " p", which is 0x7020 or 28704, far more
      // than any item here holds.
      std::memcpy(item.data() + 66, "A4 paper", 8);  // the ANSI form name, where the wide sizes are
    } else {
      DM_StoreU16(item.data() + dmpub::kSize, dmpub::kPublicSize);
      DM_StoreU16(item.data() + dmpub::kDriverExtra, c.driverExtra);
    }
    EXPECT_EQ(DM_StoredDevmodeFitsItem(item.data(), c.item), c.fits);
  }
}

// The item is a plain run of records, each made of kProfileRecordBytes followed by an exported
// devmode, with the zero-terminated name 2 bytes into the record. The loader has to step over
// "Drafts" to reach "Letters", the name given as current.
TEST_F(StoredDevmodesTest, ConfigurationFileProfilesAreSteppedInsideTheirItem) {
  Start();
  const std::vector<BYTE> stored = ExportedWithTray3();
  const DWORD step = kProfileRecordBytes + static_cast<DWORD>(stored.size());
  std::vector<BYTE> profiles(2 * step, 0);
  const char16_t first[] = u"Drafts", second[] = u"Letters";
  std::memcpy(profiles.data() + 2, first, sizeof first);
  std::memcpy(profiles.data() + step + 2, second, sizeof second);
  // The first record's devmode stays zero, so returning the wrong record would fail the comparison
  // below as well as the name check.
  std::memcpy(profiles.data() + step + kProfileRecordBytes, stored.data(), stored.size());
  const char16_t current[] = u"Letters";
  // The count of 1000 claims far more records than the item has room for. The lookup must still
  // find the second record, so an excessive count alone does not spoil the item.
  for (DWORD count : {2u, 1000u}) {
    BYTE countBytes[4];
    DM_StoreU32(countBytes, count);
    WriteConfigFile({{CFF_ITEM_PROFILES, CFF_TYPE_BYTES, profiles.data(), static_cast<DWORD>(profiles.size()), 0},
                     {CFF_ITEM_PROFILE_COUNT, CFF_TYPE_BYTES, countBytes, 4, 0},
                     {CFF_ITEM_PROFILE_NAME, CFF_TYPE_WIDE, current, sizeof current, 0}});
    Restart();
    WCHAR name[32] = {};
    DEVMODEW* profile = CFG_LoadConfigFileProfile(object(), name, 32);
    ASSERT_NE(profile, nullptr) << count;
    EXPECT_EQ(std::u16string(name), u"Letters");
    // The profile comes back in exported form, without its record header, in a block that the
    // caller frees.
    EXPECT_EQ(0, std::memcmp(profile, stored.data(), stored.size()));
    CFG_HeapFree(profile);
  }
  // A count larger than the item holds never reads past it (one record too few here).
  profiles.resize(2 * step - 1);
  // The item is now one byte short of two records. The second no longer counts as whole although
  // the count says 2, so "Letters" is not found and the result is null.
  BYTE two[4];
  DM_StoreU32(two, 2);
  WriteConfigFile({{CFF_ITEM_PROFILES, CFF_TYPE_BYTES, profiles.data(), static_cast<DWORD>(profiles.size()), 0},
                   {CFF_ITEM_PROFILE_COUNT, CFF_TYPE_BYTES, two, 4, 0},
                   {CFF_ITEM_PROFILE_NAME, CFF_TYPE_WIDE, current, sizeof current, 0}});
  Restart();
  WCHAR name[32] = {};
  EXPECT_EQ(CFG_LoadConfigFileProfile(object(), name, 32), nullptr);
}

TEST_F(StoredDevmodesTest, DeviceOptionsComeFromTheFileWhenThePrinterDataHasNone) {
  Start();
  std::vector<BYTE> record(iface->GetDeviceOptionsSize(iface), 0);
  // The object's own options serve as the base, so the record differs from a valid one in a single
  // value. It is copied now because Restart destroys the object that supplied it.
  std::memcpy(record.data(), DOPT_GetData(object()), record.size());
  DM_StoreU16(record.data() + dopt::kValuesAt, 0x4321);  // item 514
  WriteConfigFile({{CFF_ITEM_DEVICE_OPTIONS, CFF_TYPE_BYTES, record.data(), static_cast<DWORD>(record.size()), 0}});
  Restart();
  const BYTE* data = DOPT_GetData(object());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(DM_LoadU16(data + dopt::kValuesAt), 0x4321);
}

// The first item is the same kind of valid record that the previous test sees accepted. With its
// keyword repeated, that record must not be used either.
TEST_F(StoredDevmodesTest, ASecondDeviceOptionItemMakesTheFileUnusable) {
  Start();
  std::vector<BYTE> record(iface->GetDeviceOptionsSize(iface), 0);
  std::memcpy(record.data(), DOPT_GetData(object()), record.size());
  DM_StoreU16(record.data() + dopt::kValuesAt, 0x4321);
  std::vector<BYTE> image;
  const ConfigFileItemValue items[] = {
      {CFF_ITEM_DEVICE_OPTIONS, CFF_TYPE_BYTES, record.data(), static_cast<DWORD>(record.size()), 0},
      {0x814, CFF_TYPE_BYTES, record.data(), 4, 0}};
  // The writer gets two different keywords, and the finished image is patched afterwards, so the
  // duplicate keyword is the one difference from a file built normally.
  ASSERT_TRUE(CFW_Build(nullptr, items, 2, 1, &image));
  // The offset belongs to the image made from the two items above. If the items or the file layout
  // change, it has to be worked out again.
  DM_StoreU16(image.data() + 84, CFF_ITEM_DEVICE_OPTIONS);  // the second keyword names 0x812 again
  ASSERT_TRUE(CFW_WriteFile(XlWindowsPathFromUnix((directory_ / fileName).string()).c_str(), image));
  Restart();
  EXPECT_NE(DM_LoadU16(DOPT_GetData(object()) + dopt::kValuesAt), 0x4321);
}

TEST_F(StoredDevmodesTest, FileNamesTiedToTheConfigurationFile) {
  Start();
  WCHAR name[MAX_PATH] = {}, directory[MAX_PATH] = {};
  // Without a file there is no header name to tie to.
  EXPECT_FALSE(iface->GetConfigFileName(iface, u"FONTS.DAT", name, directory, MAX_PATH));
  std::vector<BYTE> image;
  // A file with a header name and no items at all is enough here, since the derived name uses the
  // header name and not an item.
  ASSERT_TRUE(CFW_Build("OFFICE", nullptr, 0, 1, &image));
  ASSERT_TRUE(CFW_WriteFile(XlWindowsPathFromUnix((directory_ / fileName).string()).c_str(), image));
  Restart();
  ASSERT_TRUE(iface->GetConfigFileName(iface, u"FONTS.DAT", name, directory, MAX_PATH));
  EXPECT_EQ(std::u16string(directory), XlWindowsPathFromUnix(directory_.string()));
  WCHAR expected[MAX_PATH] = {};
  ASSERT_TRUE(CFG_MakePrinterFileName(u"OFFICE", u"FONTS.DAT", expected, MAX_PATH));
  EXPECT_EQ(std::u16string(name), std::u16string(expected));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // shows that the dot of "FONTS.DAT" has become an underscore.
  EXPECT_EQ(std::u16string(name).rfind(u"FONTS_D", 0), 0u);
  // A given name without an extension keeps the configuration file's own name.
  ASSERT_TRUE(iface->GetConfigFileName(iface, u"FONTS", name, directory, MAX_PATH));
  EXPECT_EQ(std::u16string(name), std::u16string(fileName.begin(), fileName.end()));
  // The name buffer is required; passing null is answered with failure.
  EXPECT_FALSE(iface->GetConfigFileName(iface, u"FONTS.DAT", nullptr, directory, MAX_PATH));
}

// What is stored is the record followed by the exported devmode, as one stream cut into numbered
// values, with the total length kept separately under the SIZE- name.
TEST_F(StoredDevmodesTest, PrinterDataProfilesRoundTripInChunks) {
  Start();
  std::vector<BYTE> exported = ExportedWithTray3();
  std::vector<BYTE> record(kProfileRecordBytes, 0x11);
  ASSERT_TRUE(DM_WriteProfile(object(), u"Letters", record.data(), exported.data(), static_cast<DWORD>(exported.size())));
  const DWORD total = kProfileRecordBytes + static_cast<DWORD>(exported.size());
  EXPECT_EQ(DM_LoadU32(Value(u"SIZE-Letters").data()), total);
  DWORD seen = 0;
  // The number of chunks is total / 768 + 1. A total that divides evenly therefore ends with an
  // empty chunk, which is why presence is checked and not just the length.
  for (DWORD n = 1; n <= total / 768 + 1; ++n) {
    // The suffix is a decimal number of two digits counted from 01, so this naming reaches 99 at
    // most.
    const std::u16string chunk = u"DATA-Letters" + std::u16string(1, u'0' + n / 10) + std::u16string(1, u'0' + n % 10);
    BOOL present = FALSE;
    seen += static_cast<DWORD>(Value(chunk, &present).size());
    EXPECT_TRUE(present) << n;
  }
  EXPECT_EQ(seen, total);
  // No name is passed here and none was set by the test, so the write itself must have made
  // "Letters" the current profile.
  DEVMODEW* profile = DM_LoadCurrentProfile(object());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(0, std::memcmp(profile, exported.data(), exported.size()));
  CFG_HeapFree(profile);
}

TEST_F(StoredDevmodesTest, ChunksOf768BytesAndTheRemainder) {
  Start();
  std::vector<BYTE> data(1600);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  const DWORD exportedPart = 1600 - kProfileRecordBytes;
  // The record and the devmode part are neighbouring pieces of one buffer, so the stored stream
  // equals data and can be compared with it in one go. Its 1600 bytes split into 768 + 768 + 64.
  ASSERT_TRUE(DM_WriteProfile(object(), u"Big", data.data(), data.data() + kProfileRecordBytes, exportedPart));
  EXPECT_EQ(Value(u"DATA-Big01").size(), 768u);
  EXPECT_EQ(Value(u"DATA-Big02").size(), 768u);
  EXPECT_EQ(Value(u"DATA-Big03").size(), 64u);
  // The third argument is the size of the block to return and the fourth the number of bytes
  // stored. The byte just past the data reads as zero, and the caller frees the block.
  BYTE* back = DM_ReadChunkedPrinterData(object(), u"DATA-Big", 1700, 1600);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(0, std::memcmp(back, data.data(), 1600));
  EXPECT_EQ(back[1600], 0);
  CFG_HeapFree(back);
  // By the same rule as above, 99 * 768 bytes take 99 + 1 = 100 chunks, one more than a two-digit
  // suffix can number.
  EXPECT_EQ(DM_ReadChunkedPrinterData(object(), u"DATA-Big", 1700, 99 * 768), nullptr);  // 100 chunks
  EXPECT_EQ(DM_ReadChunkedPrinterData(object(), u"DATA-Big", 1000, 1600), nullptr);      // no room
  // 2400 bytes are three full chunks and 96 more, so a fourth chunk is looked for, while the write
  // above made three.
  EXPECT_EQ(DM_ReadChunkedPrinterData(object(), u"DATA-Big", 2400, 2400), nullptr);      // chunk 04 missing
}

TEST_F(StoredDevmodesTest, ShortOrUnsizedProfilesAreNotTaken) {
  Start();
  std::vector<BYTE> exported = ExportedWithTray3();
  std::vector<BYTE> record(kProfileRecordBytes, 0);
  // A profile of a driver with a smaller private part comes back padded with zeros.
  const DWORD shorter = static_cast<DWORD>(exported.size()) - 40;
  ASSERT_TRUE(DM_WriteProfile(object(), u"Old", record.data(), exported.data(), shorter));
  // The returned block has the size of this driver's exported devmode, not that of the stored one,
  // which is why the 40 bytes after the stored part may be read.
  DEVMODEW* profile = DM_LoadNamedProfile(object(), u"Old");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(0, std::memcmp(profile, exported.data(), shorter));
  const std::vector<BYTE> zeros(40, 0);
  EXPECT_EQ(0, std::memcmp(DM_Bytes(profile) + shorter, zeros.data(), 40));
  CFG_HeapFree(profile);
  // Without its size value a profile is not read, even with its data there.
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
  // Just the size value goes; the DATA-Old chunks stay behind, and the profile must still be
  // refused.
  DeletePrinterDataW(printer, u"SIZE-Old");
  const DWORD small = 100;
  // "Tiny" gets a size of 100 and no data chunks at all. The 4 before the data is the registry
  // type REG_DWORD.
  SetPrinterDataW(printer, u"SIZE-Tiny", 4, reinterpret_cast<const BYTE*>(&small), 4);
  ClosePrinter(printer);
  EXPECT_EQ(DM_LoadNamedProfile(object(), u"Old"), nullptr);
  EXPECT_EQ(DM_LoadNamedProfile(object(), u"Tiny"), nullptr);
}

// The write makes "Letters" current, and Restart then builds the current devmode from the user's
// devmode with that profile beneath it.
TEST_F(StoredDevmodesTest, TheCurrentProfileReachesTheCurrentDevmode) {
  Start();
  std::vector<BYTE> exported = ExportedWithTray3();
  std::vector<BYTE> record(kProfileRecordBytes, 0);
  ASSERT_TRUE(DM_WriteProfile(object(), u"Letters", record.data(), exported.data(), static_cast<DWORD>(exported.size())));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
  const DWORD permit = 0;
  SetPrinterDataW(printer, u"PermitSelect", 4, reinterpret_cast<const BYTE*>(&permit), 4);
  ClosePrinter(printer);
  // An application's devmode of public fields only: the profile comes in under it.
  std::vector<BYTE> user(220, 0);
  DM_StoreU16(user.data() + dmpub::kSpecVersion, 0x401);
  // The size is the 220 bytes of the public part, and the driver extra stays zero. A tray of 3 can
  // therefore not have come from the application's devmode.
  DM_StoreU16(user.data() + dmpub::kSize, 220);
  Restart(reinterpret_cast<const DEVMODEW*>(user.data()));
  EXPECT_EQ(Tray(iface->GetDevmode(iface, CFGDM_Current)), 3);
}

// Without "PPCurPName" the configuration file is asked first, by its own current profile name;
// when it holds no such profile, the printer data's profile is the one under the default
// settings name, not one under the name the configuration file gave.
TEST_F(StoredDevmodesTest, WithoutACurrentNameThePrinterDataProfileIsTheDefaultSettingsOne) {
  // The tray number tells which source won: 3 is stored just under the default settings name,
  // while 2 stands under "Letters" in the printer data and under "Drafts" in the configuration
  // file. Taking either of those by mistake in the first case would give 2.
  Start();
  const std::vector<BYTE> tray3 = ExportedWithTray3();
  // The copy gives tray2 the right length; the export below then overwrites its contents.
  std::vector<BYTE> tray2 = tray3;
  std::vector<BYTE> record(kProfileRecordBytes, 0);
  {
    DEVMODEW* internal = DM_GetDefaultDevmode(object(), 1);
    ASSERT_NE(internal, nullptr);
    DM_BlockInDevmode(internal, DevmodeBlock::Tray)[0] = 2;
    ASSERT_TRUE(CFG_ExportInternalDevmode(object(), reinterpret_cast<DEVMODEW*>(tray2.data()), internal));
    CFG_HeapFree(internal);
  }
  // Kept as a string of its own because Restart destroys the object before the loop is done. The
  // two checks that follow guard the test itself: an empty name, or one equal to "Letters", would
  // make the cases indistinguishable.
  const std::u16string defaultName = object()->defaultSettingsName;
  ASSERT_FALSE(defaultName.empty());
  ASSERT_NE(defaultName, u"Letters");
  ASSERT_TRUE(DM_WriteProfile(object(), u"Letters", record.data(), tray2.data(), static_cast<DWORD>(tray2.size())));
  ASSERT_TRUE(
      DM_WriteProfile(object(), defaultName.c_str(), record.data(), tray3.data(), static_cast<DWORD>(tray3.size())));
  // The configuration file names "Letters" as its current profile but holds only "Drafts".
  std::vector<BYTE> profiles(kProfileRecordBytes + tray2.size(), 0);
  const char16_t drafts[] = u"Drafts", letters[] = u"Letters";
  std::memcpy(profiles.data() + 2, drafts, sizeof drafts);
  std::memcpy(profiles.data() + kProfileRecordBytes, tray2.data(), tray2.size());
  BYTE one[4];
  DM_StoreU32(one, 1);
  WriteConfigFile({{CFF_ITEM_PROFILES, CFF_TYPE_BYTES, profiles.data(), static_cast<DWORD>(profiles.size()), 0},
                   {CFF_ITEM_PROFILE_COUNT, CFF_TYPE_BYTES, one, 4, 0},
                   {CFF_ITEM_PROFILE_NAME, CFF_TYPE_WIDE, letters, sizeof letters, 0}});
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
  const DWORD permit = 0;
  SetPrinterDataW(printer, u"PermitSelect", 4, reinterpret_cast<const BYTE*>(&permit), 4);
  const struct {
    const char* what;
    const char16_t* current;
    BYTE tray;
  } kCases[] = {{"no current name", nullptr, 3}, {"current name Letters", u"Letters", 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.current != nullptr) {
      // The type 1 is REG_SZ, and the length counts the terminator: "Letters" gives 2 * (7 + 1) =
      // 16 bytes.
      SetPrinterDataW(printer, u"PPCurPName", 1, reinterpret_cast<const BYTE*>(c.current),
                      static_cast<DWORD>(2 * (std::char_traits<char16_t>::length(c.current) + 1)));
    } else {
      // The profile writes above leave a current name behind, so the case without one has to
      // remove it.
      DeletePrinterDataW(printer, u"PPCurPName");
    }
    Restart();
    // Each case starts from a fresh copy of the default, because applying the profile changes the
    // devmode in place.
    DEVMODEW* devmode = DM_GetDefaultDevmode(object(), 1);
    ASSERT_NE(devmode, nullptr);
    EXPECT_TRUE(CFG_ApplyCurrentProfile(object(), devmode));
    EXPECT_EQ(Tray(devmode), c.tray);
    CFG_HeapFree(devmode);
  }
  ClosePrinter(printer);
}

}  // namespace
}  // namespace devmode_io_test
