// The extension library of the driver package, loaded for a model option module that names it:
// its load count, its parts of the devmode and the device options, and what an object without
// one does with an extension size it is handed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/devoptions/device_options.h"
#include "config/export/export_devmode.h"
#include "config/extension_module/separator_extension.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "config/object/extension_dll.h"
#include "config/sources/devmode_import.h"
#include "plat/kernel_control.h"
#include "plat/module.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

std::u16string g_extensionName;
std::vector<ModuleFunctionPair> g_table;

// Module slot 31 of the test: names g_extensionName (nothing when it is empty).
BOOL NameExtension(HostInterface*, DWORD, PWSTR buffer) {
  if (g_extensionName.empty()) return FALSE;
  if (buffer != nullptr) std::memcpy(buffer, g_extensionName.c_str(), 2 * (g_extensionName.size() + 1));
  return TRUE;
}

// The linked model option module with slot 31 filled.
BOOL ModuleWithExtension(HANDLE context, DWORD reserved, DWORD version, DWORD size, ModuleTableRecord* record) {
  ModuleTableRecord real{};
  if (!MDL_GetFunctionTable(context, reserved, version, size, &real)) return FALSE;
  g_table.assign(real.table, real.table + real.count);
  for (ModuleFunctionPair& pair : g_table)
    if (pair.id == MDLFN_ExtensionName) pair.function = reinterpret_cast<ModuleProc>(NameExtension);
  record->count = static_cast<DWORD>(g_table.size());
  record->table = g_table.data();
  return TRUE;
}

// The references the process holds on an extension library of the driver directory, as the
// platform's module table counts them (0 when it is not loaded).
LONG ExtensionReferences(const char16_t* file = u"XLEXTSET.DLL") {
  HMODULE module = GetModuleHandleW(file);
  return module != nullptr ? XlModuleRefCount(module) : 0;
}

class ExtensionDllTest : public InstalledPrinterTest {
 protected:
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    // The sizes of an object without the extension, to compare with.
    ASSERT_NE(Create(), nullptr);
    plainInternal = object()->internalDevmodeSize;
    plainOptions = object()->deviceOptionsSize;
    CFG_DestroyConfig(iface);
    iface = nullptr;
    g_extensionName = u"XLEXTSET.DLL";
    config_test::UseModuleEntry(ModuleWithExtension);
  }
  void TearDown() override {
    InstalledPrinterTest::TearDown();
    g_extensionName.clear();
    EXPECT_EQ(ExtensionReferences(), 0);
  }
  BYTE* Part(DEVMODEW* devmode) {
    return static_cast<BYTE*>(host()->GetObject(host(), HOSTGET_ExtensionSettingsPart, devmode));
  }
  DWORD plainInternal = 0;
  DWORD plainOptions = 0;
};

TEST_F(ExtensionDllTest, LoadedOncePerProcessAndCounted) {
  ASSERT_NE(Create(), nullptr);
  EXPECT_NE(object()->extensionTable, nullptr);
  EXPECT_EQ(ExtensionReferences(), 1);
  ConfigCreateParams params{};
  params.printerName = kPrinter;
  DriverConfigInterface* second = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ExtensionReferences(), 2);
  CFG_DestroyConfig(second);
  EXPECT_EQ(ExtensionReferences(), 1);
  // Its sizes are added to the module's.
  EXPECT_EQ(object()->internalDevmodeSize, plainInternal + ((0x620 + sepext::kDevmodePartBytes + 3) & ~3u) - 0x620);
  EXPECT_EQ(object()->deviceOptionsSize, plainOptions + sepext::kOptionsPartBytes);
}

// Objects whose modules name different extension files each load the file their module names:
// the second object gets its own file's library, not the one the first happened to load, and
// each library goes with the last object that holds it.
TEST_F(ExtensionDllTest, EachObjectLoadsTheFileItsModuleNames) {
  const char* dir = std::getenv("XL_DRIVER_DIR");
  ASSERT_NE(dir, nullptr);
  const std::filesystem::path copy = std::filesystem::path(dir) / "XLEXTCPY.DLL";
  std::filesystem::copy_file(std::filesystem::path(dir) / "XLEXTSET.DLL", copy,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_NE(Create(), nullptr);
  g_extensionName = u"XLEXTCPY.DLL";
  ConfigCreateParams params{};
  params.printerName = kPrinter;
  DriverConfigInterface* second = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
  std::filesystem::remove(copy);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ExtensionReferences(u"XLEXTSET.DLL"), 1);
  EXPECT_EQ(ExtensionReferences(u"XLEXTCPY.DLL"), 1);
  EXPECT_EQ(CFG_FromConfig(second)->extensionModule, GetModuleHandleW(u"XLEXTCPY.DLL"));
  EXPECT_EQ(object()->extensionModule, GetModuleHandleW(u"XLEXTSET.DLL"));
  CFG_DestroyConfig(second);
  EXPECT_EQ(ExtensionReferences(u"XLEXTCPY.DLL"), 0);
  EXPECT_EQ(ExtensionReferences(u"XLEXTSET.DLL"), 1);
}

TEST_F(ExtensionDllTest, ItsSettingHasADefaultAndIsMergedWithinItsRange) {
  ASSERT_NE(Create(), nullptr);
  DEVMODEW* defaults = DM_GetDefaultDevmode(object(), 0);
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(DM_LoadU16(DM_Bytes(defaults) + dmhdr::kExtensionSize), sepext::kDevmodePartBytes);
  BYTE* part = Part(defaults);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(DM_LoadU32(part + sepext::kMagicAt), sepext::kMagic);
  EXPECT_EQ(DM_LoadU16(part + sepext::kSheetsAt), 0);
  // The part lies behind the module's settings and inside the internal devmode.
  const BYTE* d = DM_Bytes(defaults);
  EXPECT_EQ(part - d, DM_LoadI16(d + dmhdr::kFixedSize) + DM_LoadI16(d + dmhdr::kSettingsSize));
  EXPECT_LE(static_cast<DWORD>(part - d) + sepext::kDevmodePartBytes, object()->internalDevmodeSize);

  for (WORD asked : {2, 12}) {
    DEVMODEW* source = DM_GetDefaultDevmode(object(), 1);
    DEVMODEW* target = DM_GetDefaultDevmode(object(), 1);
    DM_StoreU16(Part(source) + sepext::kSheetsAt, asked);
    ASSERT_TRUE(iface->MergeDevmode(iface, source, target, 1));
    EXPECT_EQ(DM_LoadU16(Part(target) + sepext::kSheetsAt), asked > 9 ? 9 : asked);
    CFG_HeapFree(source);
    CFG_HeapFree(target);
  }
}

TEST_F(ExtensionDllTest, ItsSettingTravelsInTheExportedDevmode) {
  ASSERT_NE(Create(), nullptr);
  DEVMODEW* internal = DM_GetDefaultDevmode(object(), 1);
  ASSERT_NE(internal, nullptr);
  DM_StoreU16(Part(internal) + sepext::kSheetsAt, 4);
  std::vector<BYTE> exported(iface->GetExportDevmodeSize(iface), 0);
  ASSERT_TRUE(iface->ExportDevmode(iface, internal, exported.data()));
  CFG_HeapFree(internal);
  // The stream closes with the extension's section: its byte, its item (id 1, u16), then 0.
  const DWORD tags = DM_LoadU16(exported.data() + kExportedTagCountAt);
  const BYTE* tagArea = exported.data() + kExportedTagArea;
  EXPECT_EQ(DM_LoadU16(exported.data() + kExportedExtensionTagsAt), 3);
  EXPECT_EQ(DM_LoadU16(exported.data() + dmhdr::kExtensionSize), 2);
  ASSERT_GE(tags, 4u);
  EXPECT_EQ(tagArea[tags - 4], 0xC9);
  EXPECT_EQ(tagArea[tags - 3], 1);
  EXPECT_EQ(tagArea[tags - 2], 6);
  EXPECT_EQ(tagArea[tags - 1], 0);
  // A second object reads it back into its own part.
  CFG_DestroyConfig(iface);
  iface = nullptr;
  ASSERT_NE(Create(reinterpret_cast<const DEVMODEW*>(exported.data())), nullptr);
  DEVMODEW* current = iface->GetDevmode(iface, CFGDM_Current);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(DM_LoadU16(Part(current) + sepext::kSheetsAt), 4);
  EXPECT_EQ(DM_LoadU16(DM_Bytes(current) + dmhdr::kExtensionSize), sepext::kDevmodePartBytes);
}

TEST_F(ExtensionDllTest, DevmodesMadeWithoutItGetItsDefaultPart) {
  // Exported by an object without the extension.
  g_extensionName.clear();
  ASSERT_NE(Create(), nullptr);
  std::vector<BYTE> exported(iface->GetExportDevmodeSize(iface), 0);
  ASSERT_TRUE(iface->ExportDevmode(iface, DM_GetDefaultDevmode(object(), 0), exported.data()));
  CFG_DestroyConfig(iface);
  iface = nullptr;
  g_extensionName = u"XLEXTSET.DLL";
  ASSERT_NE(Create(), nullptr);
  std::vector<BYTE> internal(object()->internalDevmodeSize, 0);
  ASSERT_TRUE(CFG_ImportDevmodeInto(object(), reinterpret_cast<DEVMODEW*>(internal.data()),
                                    reinterpret_cast<const DEVMODEW*>(exported.data()), 0, exported.size()));
  BYTE* part = Part(reinterpret_cast<DEVMODEW*>(internal.data()));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(DM_LoadU32(part + sepext::kMagicAt), sepext::kMagic);
  EXPECT_EQ(DM_LoadU16(part + sepext::kSheetsAt), 0);
}

TEST_F(ExtensionDllTest, ItsDeviceOptionPartFollowsTheModulesPart) {
  ASSERT_NE(Create(), nullptr);
  BYTE* data = DOPT_GetData(object());
  ASSERT_NE(data, nullptr);
  auto* part = static_cast<BYTE*>(host()->GetObject(host(), HOSTGET_OptionsExtensionPart, data));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part - data, 36 + DM_LoadU16(data + dopt::kModuleSizeAt));
  EXPECT_LE(static_cast<DWORD>(part - data) + sepext::kOptionsPartBytes, object()->deviceOptionsSize);
  EXPECT_EQ(DM_LoadU32(part + sepext::kFeederAt), 0u);
}

TEST_F(ExtensionDllTest, NamesThatCannotBeLoadedFailTheObject) {
  for (const char16_t* name : {u"MISSING.DLL", u"..\\XLEXTSET.DLL", u"/tmp/XLEXTSET.DLL"}) {
    g_extensionName = name;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(ExtensionReferences(), 0);
  }
  // A module that says there is no extension gets none, and the object stands.
  g_extensionName.clear();
  ASSERT_NE(Create(), nullptr);
  EXPECT_EQ(object()->extensionTable, nullptr);
  EXPECT_EQ(object()->internalDevmodeSize, plainInternal);
}

// A devmode exported where the extension is installed claims its part; imported where none is,
// the claim is dropped and the module's settings still fill the internal devmode. A claim that
// the internal devmode cannot hold at all is refused.
TEST_F(ExtensionDllTest, WithoutAnExtensionAnImportedExtensionSizeIsDropped) {
  ASSERT_NE(Create(), nullptr);
  std::vector<BYTE> exported(iface->GetExportDevmodeSize(iface), 0);
  ASSERT_TRUE(iface->ExportDevmode(iface, DM_GetDefaultDevmode(object(), 0), exported.data()));
  ASSERT_EQ(DM_LoadU16(exported.data() + dmhdr::kExtensionSize), 2);
  CFG_DestroyConfig(iface);
  iface = nullptr;
  g_extensionName.clear();
  config_test::UseLinkedModule();
  ASSERT_NE(Create(), nullptr);
  ASSERT_EQ(object()->extensionTable, nullptr);
  const struct {
    WORD claimed;
    bool taken;
  } cases[] = {{2, true}, {0, true}, {0x7FFF, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.claimed);
    DM_StoreU16(exported.data() + dmhdr::kExtensionSize, c.claimed);
    std::vector<BYTE> internal(object()->internalDevmodeSize, 0);
    const BOOL ok = CFG_ImportDevmodeInto(object(), reinterpret_cast<DEVMODEW*>(internal.data()),
                                          reinterpret_cast<const DEVMODEW*>(exported.data()), 0, exported.size());
    ASSERT_EQ(ok != FALSE, c.taken);
    if (!c.taken) continue;
    const BYTE* p = internal.data();
    EXPECT_EQ(DM_LoadU16(p + dmhdr::kExtensionSize), 0);
    EXPECT_EQ(static_cast<DWORD>(DM_LoadI16(p + dmhdr::kFixedSize)) + DM_LoadI16(p + dmhdr::kSettingsSize),
              object()->internalDevmodeSize);
  }
}

// A devmode of the older generations hands the extension its items, which follow the module's
// part in the stream: here an empty module part (its type byte and end) and the extension's one
// item, 7 separator sheets.
TEST_F(ExtensionDllTest, AnOlderDevmodeHandsTheExtensionItsPart) {
  ASSERT_NE(Create(), nullptr);
  ASSERT_NE(object()->extensionTable, nullptr);
  const BYTE tags[] = {0x65, 100, 0, 1, 6};
  const BYTE values[] = {7, 0};
  std::vector<BYTE> old(324, 0);
  const char16_t name[] = u"Old Printer";
  std::memcpy(old.data(), name, sizeof name);
  DM_StoreU16(old.data() + dmpub::kSpecVersion, 0x401);
  DM_StoreU16(old.data() + dmpub::kSize, dmpub::kPublicSize);
  std::memcpy(old.data() + 220, "Kyrel", 6);
  DM_StoreU16(old.data() + 240, 1);  // form flags: exported
  DM_StoreU32(old.data() + 244, 0x500);
  DM_StoreU16(old.data() + 248, sizeof values);
  DM_StoreU16(old.data() + 252, CFG_DescriptionPdlId(CFG_GetDescriptionCached(object())));
  DM_StoreU16(old.data() + 322, sizeof tags);
  old.insert(old.end(), tags, tags + sizeof tags);
  old.insert(old.end(), values, values + sizeof values);
  old.resize(old.size() + 16, 0);
  DM_StoreU16(old.data() + dmpub::kDriverExtra, static_cast<WORD>(old.size() - dmpub::kPublicSize));
  std::vector<BYTE> internal(object()->internalDevmodeSize, 0);
  ASSERT_TRUE(CFG_ImportDevmodeInto(object(), reinterpret_cast<DEVMODEW*>(internal.data()),
                                    reinterpret_cast<const DEVMODEW*>(old.data()), 0, old.size()));
  auto* dm = reinterpret_cast<DEVMODEW*>(internal.data());
  EXPECT_EQ(DM_LoadU16(internal.data() + dmhdr::kExtensionSize), sepext::kDevmodePartBytes);
  BYTE* part = Part(dm);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(DM_LoadU32(part + sepext::kMagicAt), sepext::kMagic);
  EXPECT_EQ(DM_LoadU16(part + sepext::kSheetsAt), 7);
}

// The extension's check of an imported devmode runs for the devmode the object was created with
// only; the exports and stored devmodes the object imports besides are not the user's.
int g_checks = 0;
BOOL CountCheck(HostInterface*, DEVMODEW*) {
  ++g_checks;
  return TRUE;
}

TEST_F(ExtensionDllTest, ItsCheckRunsOnlyOnTheUsersDevmode) {
  ASSERT_NE(Create(), nullptr);
  std::vector<BYTE> exported(iface->GetExportDevmodeSize(iface), 0);
  ASSERT_TRUE(iface->ExportDevmode(iface, DM_GetDefaultDevmode(object(), 0), exported.data()));
  CFG_DestroyConfig(iface);
  iface = nullptr;
  ASSERT_NE(Create(reinterpret_cast<const DEVMODEW*>(exported.data())), nullptr);
  ASSERT_NE(object()->extensionTable, nullptr);
  ASSERT_NE(object()->userDevmode, nullptr);
  auto* table = static_cast<ExtensionTable*>(object()->extensionTable);
  void (*const check)() = table->slots[EXTFN_ValidateImported];
  table->slots[EXTFN_ValidateImported] = reinterpret_cast<void (*)()>(&CountCheck);
  g_checks = 0;
  const std::vector<BYTE> other = exported;  // the same bytes, not the devmode the object was made with
  std::vector<BYTE> internal(object()->internalDevmodeSize, 0);
  EXPECT_TRUE(CFG_ImportDevmodeInto(object(), reinterpret_cast<DEVMODEW*>(internal.data()),
                                    reinterpret_cast<const DEVMODEW*>(other.data()), 0, other.size()));
  EXPECT_EQ(g_checks, 0) << "another devmode than the user's";
  EXPECT_TRUE(CFG_ImportDevmodeInto(object(), reinterpret_cast<DEVMODEW*>(internal.data()), object()->userDevmode, 0,
                                    exported.size()));
  EXPECT_EQ(g_checks, 1) << "the user's devmode";
  table->slots[EXTFN_ValidateImported] = check;
}

}  // namespace
}  // namespace devmode_io_test
