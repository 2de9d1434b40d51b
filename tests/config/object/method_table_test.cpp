/*
 * Drives a configuration object through its function tables and checks what it answers: null
 * buffers are refused, host handles are looked up by kind, the user locale is parsed once, and
 * opening a printer is retried on one particular error. The tests work on the fixture's iface,
 * made by Create() or straight from ConfigCreateParams, and look at inner state through host() and
 * object(). The locale and spooler tests change state outside the object, so they put it back
 * before they end.
 */
#include <cstring>

#include "config/object/config_methods.h"
#include "config/object/config_tables.h"
#include "plat/kernel_control.h"
#include "plat/registry.h"
#include "plat/spooler_control.h"
#include "tests/config/object/config_fixture.h"

namespace config_test {
namespace {

// Methods that copy into a caller's buffer refuse a missing one.
struct NullBufferCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must capture nothing; the object reaches
  // them as the argument.
  BOOL (*call)(DriverConfigInterface*);
};
class NullBuffer : public ConfigObjectTest, public testing::WithParamInterface<NullBufferCase> {};
TEST_P(NullBuffer, Refused) {
  ASSERT_NE(Create(), nullptr);
  EXPECT_FALSE(GetParam().call(iface));
}
// Where a call takes several pointers, all of them are null, so a row proves that the combination
// is refused and not which pointer decided it.
const NullBufferCase kNullBuffers[] = {
    {"CopyPaperList", [](DriverConfigInterface* i) { return i->CopyPaperList(i, nullptr, 0); }},
    {"CopySourceList", [](DriverConfigInterface* i) { return i->CopySourceList(i, nullptr, 0); }},
    {"CopyCachedTable", [](DriverConfigInterface* i) { return i->CopyCachedTable(i, 2, nullptr, 0, 0); }},
    {"CopyDevmode", [](DriverConfigInterface* i) { return i->CopyDevmode(i, nullptr, CFGDM_Default); }},
    {"CopyDeviceOptions", [](DriverConfigInterface* i) { return i->CopyDeviceOptions(i, nullptr); }},
    {"MergeDevmode", [](DriverConfigInterface* i) { return i->MergeDevmode(i, nullptr, nullptr, 0); }},
    {"ImportDevmode", [](DriverConfigInterface* i) { return i->ImportDevmode(i, nullptr, nullptr); }},
    {"ExportDevmode", [](DriverConfigInterface* i) { return i->ExportDevmode(i, nullptr, nullptr); }},
    {"WriteFontSubstTable", [](DriverConfigInterface* i) { return i->WriteFontSubstTable(i, nullptr); }},
    {"DevmodeProperty", [](DriverConfigInterface* i) { return i->GetDevmodeProperty(i, nullptr, 125, nullptr, 4); }},
    {"SetDevmodeProperty", [](DriverConfigInterface* i) { return i->SetDevmodeProperty(i, nullptr, 125, nullptr, 2); }},
    {"DescFeature", [](DriverConfigInterface* i) { return i->GetDescFeature(i, 1, nullptr); }},
    {"SubObject", [](DriverConfigInterface* i) { return i->CreateSubObject(i, 1, nullptr); }},
};
// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NullBuffer, testing::ValuesIn(kNullBuffers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigObjectTest, HostHandlesByKind) {
  ConfigCreateParams params{};
  // Made-up but distinct values: they are only compared here, and a handle returned for the wrong
  // kind shows up as a mismatch.
  params.moduleA = reinterpret_cast<HMODULE>(0x1000);
  params.moduleB = reinterpret_cast<HMODULE>(0x2000);
  params.engineDevice = reinterpret_cast<HANDLE>(0x3000);
  // The string is kept in path because descriptionPath is a bare pointer into it; a temporary
  // would leave it dangling.
  path = DriverFile("KYQ2048.QMD");
  params.descriptionPath = path.c_str();
  iface = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
  ASSERT_NE(iface, nullptr);
  const struct {
    DWORD kind;
    HANDLE expected;
  } cases[] = {{HOSTHANDLE_Printer, nullptr},  // no printer name, no handle
               {HOSTHANDLE_ModuleA, params.moduleA},
               {HOSTHANDLE_ModuleB, params.moduleB},
               {HOSTHANDLE_EngineDevice, params.engineDevice},
               {HOSTHANDLE_ResourceDll, nullptr},  // no driver paths without a printer
               {9, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(host()->GetHandle(host(), c.kind), c.expected) << c.kind;
}

TEST_F(ConfigObjectTest, UserLocaleReadOnceAsHexadecimal) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            0);
  const char16_t locale[] = u"00000411";
  // sizeof counts the terminating zero as well, 18 bytes for eight digits, as a REG_SZ value
  // should.
  RegSetValueExW(key, u"Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(locale), sizeof locale);
  ASSERT_NE(Create(), nullptr);
  iface->ReadUserLocale(iface);
  EXPECT_EQ(object()->userLocale, 0x411u);
  const char16_t other[] = u"0000040x";
  RegSetValueExW(key, u"Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
  host()->ReadUserLocale(host());
  EXPECT_EQ(object()->userLocale, 0x411u);  // read once
  // Zero counts as not read yet, so clearing the field sends the next call back to the registry,
  // where the bad last character gives 0 and not the 0x40 of the digits before it.
  object()->userLocale = 0;
  host()->ReadUserLocale(host());
  EXPECT_EQ(object()->userLocale, 0u);  // a character that is no digit
  RegDeleteValueW(key, u"Locale");
  RegCloseKey(key);
}

TEST_F(ConfigObjectTest, OpenPrinterRetriedWhileTheSpoolerAnswers87) {
  XlSpoolerReset();
  XlPrinterSetup setup;
  setup.name = u"Retry Printer";
  setup.driverName = u"Kyrel XL Driver";
  setup.dataFile = u"KYQ2048.QMD";
  ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
  XlSetSleepHook([](DWORD) {});
  XlResetSleepCounters();
  // Five opens fail with 87 and the sixth goes through. Each failure costs one sleep, hence the
  // count of 5 below; the empty hook keeps the test from really waiting.
  XlSpoolerFailCall(XL_SPL_OPEN_PRINTER, 87, 5);
  ConfigCreateParams params{};
  params.printerName = u"Retry Printer";
  iface = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
  ASSERT_NE(iface, nullptr);
  EXPECT_NE(iface->GetPrinterHandle(iface), nullptr);
  EXPECT_EQ(XlSleepCallCount(), 5u);
  // Error 5 does not get the retries that 87 gets: with as many attempts the two failures would be
  // used up and a handle would come back.
  XlSpoolerFailCall(XL_SPL_OPEN_PRINTER, 5, 2);
  ConfigCreateParams other{};
  other.printerName = u"Retry Printer";
  DriverConfigInterface* denied = CFG_CreateConfigWith(&other, 1, config_test::CurrentModuleEntry());
  ASSERT_NE(denied, nullptr);
  EXPECT_EQ(denied->GetPrinterHandle(denied), nullptr);  // both opens refused with another error
  CFG_DestroyConfig(denied);
  XlSetSleepHook(nullptr);
  // Destroyed while the printer is still installed, before the spooler is reset; iface is then
  // cleared so that nothing uses or frees the object again.
  CFG_DestroyConfig(iface);
  iface = nullptr;
  XlSpoolerReset();
}

}  // namespace
}  // namespace config_test
