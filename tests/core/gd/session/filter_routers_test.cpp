// The routers of the DDI table on a device enabled through the driver's table, and the host-kind
// rules of the filter module.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/object/driver_config_interface.h"
#include "core/gd/driver_state.h"
#include "core/gd/filter_module.h"
#include "core/gd/pdev.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "plat/spooler_control.h"
#include "tests/support/session/scripted_pdl.h"
#include "tests/support/session/session_host.h"

namespace {

constexpr DWORD kPropFilterMode = 0x20001;
constexpr DWORD kFilterModeBit = 0x2;
constexpr ULONG kEscJobFlags = 0x3100;
constexpr ULONG kEscQuery = 8;
constexpr DWORD kPrintCancelled = 63;

using PFN_Escape = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);

class FilterRoutersTest : public testing::Test {
 protected:
  ScriptedPdl script;
  SessionHost host;

  // A test may leave its own executable path in place, so the path is replaced and then captured
  // again, in the same order the tests use, before the next test runs.
  void TearDown() override {
    XlSetExecutablePath(u"");
    DDI_CaptureHostExeName();
  }

  // A device's devmode with the filter-mode bit set or cleared.
  static std::vector<BYTE> DevmodeInModeOf(PDEV* pdev, bool bFilter) {
    DriverConfigInterface* config = pdev->pConfig;
    const DEVMODEW* current = config->GetDevmode(config, CFGDM_Current);
    EXPECT_NE(current, nullptr);
    if (current == nullptr) return {};
    // The driver's private data follows the public part, so the copy must span both sizes; dmSize
    // alone would cut off dmDriverExtra.
    const size_t cb = static_cast<size_t>(current->dmSize) + current->dmDriverExtra;
    std::vector<BYTE> devmode(reinterpret_cast<const BYTE*>(current), reinterpret_cast<const BYTE*>(current) + cb);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    DWORD mode = 0;
    // The property is read first so that only the filter bit changes: a mode of 0x5 becomes 0x7
    // with the filter on, and 0x7 goes back to 0x5 with it off.
    EXPECT_TRUE(config->GetDevmodeProperty(config, dm, kPropFilterMode, &mode, sizeof mode));
    mode = bFilter ? (mode | kFilterModeBit) : (mode & ~kFilterModeBit);
    EXPECT_TRUE(config->SetDevmodeProperty(config, dm, kPropFilterMode, &mode, sizeof mode));
    return devmode;
  }
  // A devmode can only be had from an enabled device, so one is enabled with defaults and disabled
  // again. The returned vector is a copy and outlives that PDEV; it is empty when enabling failed.
  std::vector<BYTE> DevmodeInMode(bool bFilter) {
    PDEV* pdev = host.Enable();
    EXPECT_NE(pdev, nullptr);
    if (pdev == nullptr) return {};
    std::vector<BYTE> devmode = DevmodeInModeOf(pdev, bFilter);
    host.DisablePdev();
    return devmode;
  }
  // Enables twice: once to obtain an edited devmode, then for real with that devmode. The surface
  // is made here because Escape passes host.Surface(). Returns null when either device could not
  // be enabled.
  PDEV* EnableInMode(bool bFilter) {
    std::vector<BYTE> devmode = DevmodeInMode(bFilter);
    if (devmode.empty()) return nullptr;
    PDEV* pdev = host.Enable(reinterpret_cast<DEVMODEW*>(devmode.data()));
    if (pdev != nullptr) host.EnableSurface();
    return pdev;
  }
  // Looks the function up by index in the driver's table instead of calling it directly, so the
  // routed entry is what gets tested.
  ULONG Escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    return host.Ddi<PFN_Escape>(INDEX_DrvEscape)(host.Surface(), iEsc, cjIn, pvIn, cjOut, pvOut);
  }
};

TEST_F(FilterRoutersTest, WithoutFilterModeNoModuleIsLoaded) {
  PDEV* pdev = EnableInMode(false);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(SP_FilterPdev(pdev), nullptr);
  EXPECT_EQ(SP_FilterLoadCount(), 0);
  // Starts at 7 so that the 0 expected below must have been written by the escape.
  DWORD filterDevice = 7;
  EXPECT_EQ(Escape(0x2401, 0, nullptr, sizeof filterDevice, &filterDevice), 1u);
  EXPECT_EQ(filterDevice, 0u);
}

TEST_F(FilterRoutersTest, HostKindsFollowTheExecutableName) {
  const struct {
    const char16_t* path;
    DWORD kind;
    bool spooler;
  } kCases[] = {{u"C:\\Apps\\AcroRd32.exe", FILTER_HOST_READER, false},
                {u"C:\\Apps\\ACROBAT.EXE", FILTER_HOST_READER, false},
                {u"C:\\Apps\\acroex32.exe", FILTER_HOST_READER, false},
                {u"C:\\Apps\\Binder.exe", FILTER_HOST_BINDER, false},
                {u"C:\\Apps\\winword.exe", FILTER_HOST_OTHER, false},
                {u"C:\\Windows\\System32\\SpoolSv.exe", FILTER_HOST_OTHER, true}};
  for (const auto& c : kCases) {
    XlSetExecutablePath(c.path);
    DDI_CaptureHostExeName();
    EXPECT_EQ(SP_HostKind(), c.kind) << XlUtf8FromUtf16(c.path);
    // The name is given in lower case without its extension, yet must match SpoolSv.exe.
    EXPECT_EQ(SP_IsHostProcess(u"spoolsv") != FALSE, c.spooler);
  }
}

TEST_F(FilterRoutersTest, JobFlagsEscapeIsAnsweredByTheRouter) {
  ASSERT_NE(EnableInMode(false), nullptr);
  // The query escape takes the number of the escape asked about as its input.
  DWORD query = kEscJobFlags;
  EXPECT_EQ(Escape(kEscQuery, sizeof query, &query, 0, nullptr), 1u);
  EXPECT_EQ(Escape(kEscJobFlags, 0, nullptr, 0, nullptr), 0u);
  DWORD flags = 0xFFFF;
  EXPECT_EQ(Escape(kEscJobFlags, 0, nullptr, 3, &flags), 0u);  // too small to take the flags
  EXPECT_EQ(flags, 0xFFFFu);
  EXPECT_EQ(Escape(kEscJobFlags, 0, nullptr, sizeof flags, &flags), 1u);
  EXPECT_EQ(flags, 0u);
  DWORD cancel = 1;
  EXPECT_EQ(Escape(kEscJobFlags, sizeof cancel, &cancel, 0, nullptr), 1u);
  // Cleared so that the 63 read below can't be left over from an earlier call.
  SetLastError(0);
  EXPECT_FALSE(host.StartDoc());
  EXPECT_EQ(GetLastError(), kPrintCancelled);
}

}  // namespace
