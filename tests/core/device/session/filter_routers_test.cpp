// The routers of the DDI table on a device enabled through the driver's table, and the host-kind
// rules of the filter module.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/object/config_object.h"
#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "config/object/extension_dll.h"
#include "core/device/device_enable.h"
#include "runtime/driver_state.h"
#include "contracts/modules/filter_module.h"
#include "contracts/function_cast.h"
#include "core/transform/page_transform.h"
#include "contracts/device/pdev.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "plat/spooler_control.h"
#include "support/session/scripted_pdl.h"
#include "support/session/session_host.h"
#include "core/filter/filter_module_loader.h"

namespace {

constexpr DWORD kFilterModeBit = 0x2;
constexpr ULONG kEscJobFlags = 0x3100;
constexpr ULONG kEscQuery = 8;
constexpr DWORD kPrintCancelled = 63;

using PFN_Escape = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);

// The references the process holds on the filter module, as the platform's module table counts
// them (0 when it is not loaded).
LONG FilterModuleReferences() {
  HMODULE module = GetModuleHandleW(u"QPF10S.DLL");
  return module != nullptr ? XlModuleRefCount(module) : 0;
}

// The printer's device options put it in the mode whose devmodes keep the filter-mode bits (the
// session's own record is all zero).
constexpr DWORD kDeviceOptionMode = 519;
DriverConfigInterface* ConfigInFilterCapableMode(const ConfigCreateParams* params, DWORD mode) {
  DriverConfigInterface* config = SessionCreateConfig(params, mode);
  if (config != nullptr && config->SetDeviceOptionItem != nullptr && config->GetDeviceOptions != nullptr) {
    config->SetDeviceOptionItem(config, config->GetDeviceOptions(config), kDeviceOptionMode, 1, 2);
  }
  return config;
}

class FilterRoutersTest : public testing::Test {
 protected:
  ScriptedPdl script;
  SessionHost host;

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
    const size_t cb = static_cast<size_t>(current->dmSize) + current->dmDriverExtra;
    std::vector<BYTE> devmode(reinterpret_cast<const BYTE*>(current), reinterpret_cast<const BYTE*>(current) + cb);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    DWORD mode = 0;
    EXPECT_TRUE(config->GetDevmodeProperty(config, dm, DM_Id(DevmodeItem::DeviceFlags), &mode, sizeof mode));
    mode = bFilter ? (mode | kFilterModeBit) : (mode & ~kFilterModeBit);
    EXPECT_TRUE(config->SetDevmodeProperty(config, dm, DM_Id(DevmodeItem::DeviceFlags), &mode, sizeof mode));
    return devmode;
  }
  std::vector<BYTE> DevmodeInMode(bool bFilter) {
    PDEV* pdev = host.Enable();
    EXPECT_NE(pdev, nullptr);
    if (pdev == nullptr) return {};
    std::vector<BYTE> devmode = DevmodeInModeOf(pdev, bFilter);
    host.DisablePdev();
    return devmode;
  }
  PDEV* EnableInMode(bool bFilter) {
    host.SetConfigCreator(bFilter ? ConfigInFilterCapableMode : SessionCreateConfig);
    std::vector<BYTE> devmode = DevmodeInMode(bFilter);
    if (devmode.empty()) return nullptr;
    PDEV* pdev = host.Enable(reinterpret_cast<DEVMODEW*>(devmode.data()));
    if (pdev != nullptr) host.EnableSurface();
    return pdev;
  }
  ULONG Escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    return host.Ddi<PFN_Escape>(INDEX_DrvEscape)(host.Surface(), iEsc, cjIn, pvIn, cjOut, pvOut);
  }
};

TEST_F(FilterRoutersTest, WithoutFilterModeNoModuleIsLoaded) {
  PDEV* pdev = EnableInMode(false);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(SP_FilterPdev(pdev), nullptr);
  EXPECT_EQ(FilterModuleReferences(), 0);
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
    EXPECT_EQ(SP_IsHostProcess(u"spoolsv") != FALSE, c.spooler);
  }
}

TEST_F(FilterRoutersTest, JobFlagsEscapeIsAnsweredByTheRouter) {
  ASSERT_NE(EnableInMode(false), nullptr);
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
  SetLastError(0);
  EXPECT_FALSE(host.StartDoc());
  EXPECT_EQ(GetLastError(), kPrintCancelled);
}

}  // namespace

namespace {

TEST_F(FilterRoutersTest, FilterModeGivesTheDeviceAFilledFilterPdevAndTheJobStaysTheSame) {
  PDEV* pdev = EnableInMode(true);
  ASSERT_NE(pdev, nullptr) << GetLastError();
  auto* head = static_cast<FilterPdevHead*>(SP_FilterPdev(pdev));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(FilterModuleReferences(), 1);
  EXPECT_EQ(head->pDdiList, SP_DriverDdiList());
  EXPECT_EQ(head->pDdiList->apfn[DDL_SendPage], reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvSendPage)));
  ASSERT_NE(head->pUiData400, nullptr);
  // The UI module's main block asks for the extra kind in its word 62.
  EXPECT_NE(static_cast<const DWORD*>(head->pUiData400)[UI_DATA_MAIN_EXTRA_WORD], 0u);
  EXPECT_NE(head->pUiData42F, nullptr);
  EXPECT_EQ(head->dwUiData412 & 0xFFFF, 1u);
  EXPECT_EQ(head->cbExportedDevmode, pdev->pConfig->GetExportDevmodeSize(pdev->pConfig));
  EXPECT_NE(head->pExportedDevmode, nullptr);
  EXPECT_EQ(head->pszDriverDir, pdev->pszDriverDir);
  EXPECT_EQ(head->dwHostKind, static_cast<DWORD>(FILTER_HOST_OTHER));
  // The driver answers whether a filter device exists, whatever the filter does with escapes.
  DWORD filterDevice = 0;
  EXPECT_EQ(Escape(0x2401, 0, nullptr, sizeof filterDevice, &filterDevice), 1u);
  EXPECT_EQ(filterDevice, 1u);

  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.PrintJob(2));
  host.EndSpoolerJob();
  EXPECT_EQ(XlSpoolerLastJobBytes(), script.ExpectedJob(2));
  host.DisableSurface();
  host.DisablePdev();
  EXPECT_EQ(FilterModuleReferences(), 0);
}

// A refill (as a reset inside a filtered document asks for) replaces the record's blocks: the
// driver heap holds as many blocks after any number of refills as after the first fill.
TEST_F(FilterRoutersTest, RefillingTheFilterRecordReplacesItsBlocks) {
  PDEV* pdev = EnableInMode(true);
  ASSERT_NE(pdev, nullptr);
  auto* head = static_cast<FilterPdevHead*>(SP_FilterPdev(pdev));
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->pUiData42F, nullptr);
  const SIZE_T filled = XlHeapLiveBlocks(DDI_DriverHeap());
  for (int refill = 1; refill <= 3; ++refill) {
    ASSERT_TRUE(SP_FillFilterRecord(pdev, head));
    EXPECT_EQ(XlHeapLiveBlocks(DDI_DriverHeap()), filled) << "refill " << refill;
    ASSERT_NE(head->pUiData400, nullptr);
    EXPECT_NE(static_cast<const DWORD*>(head->pUiData400)[UI_DATA_MAIN_EXTRA_WORD], 0u);
    EXPECT_NE(head->pUiData42F, nullptr);
  }
  host.DisableSurface();
  host.DisablePdev();
}

// Each filtered device holds the module and its table itself: the first device's end leaves the
// second's filter in place (the module stays loaded for it) and its job still goes through it.
TEST_F(FilterRoutersTest, TwoFilteredDevicesEachHoldTheModule) {
  host.SetConfigCreator(ConfigInFilterCapableMode);
  std::vector<BYTE> devmode = DevmodeInMode(true);
  ASSERT_FALSE(devmode.empty());
  PDEV* first = host.Enable(reinterpret_cast<DEVMODEW*>(devmode.data()));
  ASSERT_NE(first, nullptr) << GetLastError();
  ASSERT_NE(SP_FilterPdev(first), nullptr);
  PDEV* second = host.Enable(reinterpret_cast<DEVMODEW*>(devmode.data()));
  ASSERT_NE(second, nullptr) << GetLastError();
  ASSERT_NE(SP_FilterPdev(second), nullptr);
  EXPECT_EQ(FilterModuleReferences(), 2);

  host.Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(reinterpret_cast<DHPDEV>(first));
  EXPECT_EQ(FilterModuleReferences(), 1);
  ASSERT_NE(SP_FilterEntry(second, FLT_SEND_PAGE), nullptr);
  ASSERT_NE(host.EnableSurface(), nullptr);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.PrintJob(2));
  host.EndSpoolerJob();
  EXPECT_EQ(XlSpoolerLastJobBytes(), script.ExpectedJob(2));
  host.DisableSurface();
  host.DisablePdev();
  EXPECT_EQ(FilterModuleReferences(), 0);
}

TEST_F(FilterRoutersTest, InsideTheSpoolerNoFilterPdevIsMade) {
  XlSetExecutablePath(u"C:\\Windows\\System32\\SPOOLSV.EXE");
  DDI_CaptureHostExeName();
  PDEV* pdev = EnableInMode(true);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(SP_FilterPdev(pdev), nullptr);
  EXPECT_EQ(FilterModuleReferences(), 0);
}

TEST_F(FilterRoutersTest, CancelledJobNeverReachesTheFilter) {
  ASSERT_NE(EnableInMode(true), nullptr);
  ASSERT_NE(SP_FilterPdev(host.pdev()), nullptr);
  DWORD cancel = 1;
  ASSERT_EQ(Escape(kEscJobFlags, sizeof cancel, &cancel, 0, nullptr), 1u);
  const size_t before = script.module.calls.size();
  SetLastError(0);
  EXPECT_FALSE(host.StartDoc());
  EXPECT_EQ(GetLastError(), kPrintCancelled);
  EXPECT_EQ(script.module.calls.size(), before);  // the driver's document start did not run
  EXPECT_EQ(host.pdev()->bFilterDocStarted, 0u);
}

// A document started through the filter goes on through it when the device is reset to one that
// came up without a filter (inside the spooler no filter is attached at enable).
TEST_F(FilterRoutersTest, ResetInsideAFilteredDocumentKeepsTheFilter) {
  ASSERT_NE(EnableInMode(true), nullptr);
  ASSERT_NE(SP_FilterPdev(host.pdev()), nullptr);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  EXPECT_EQ(host.pdev()->bFilterDocStarted, 1u);
  std::vector<BYTE> again = DevmodeInModeOf(host.pdev(), true);
  XlSetExecutablePath(u"C:\\Windows\\System32\\spoolsv.exe");
  DDI_CaptureHostExeName();
  ASSERT_TRUE(host.Reset(reinterpret_cast<DEVMODEW*>(again.data())));
  EXPECT_NE(SP_FilterPdev(host.pdev()), nullptr);
  EXPECT_EQ(host.pdev()->pDevmode, host.pdev()->pDevmodeEnabled);
  EXPECT_EQ(host.pdev()->bFilterDocStarted, 1u);
  EXPECT_EQ(FilterModuleReferences(), 1);
  EXPECT_TRUE(host.EndDoc());
  EXPECT_EQ(host.pdev()->bFilterDocStarted, 0u);
  host.EndSpoolerJob();
}

}  // namespace

namespace {

constexpr FLONG kEndDocAbort = 0x1;

// A PDL module that asks for the page transform with a quarter turn.
BOOL TurnedCaps(PDEV*, ULONG, DWORD* caps) {
  caps[PDEV_CAPS_FLCAPS2] = PDEV_FLCAPS2_PAGE_TRANSFORM;
  caps[PDEV_CAPS_ORIENTATION] = 1;
  caps[PDEV_CAPS_PAGE_WIDTH] = 4800;
  caps[PDEV_CAPS_PAGE_HEIGHT] = 6800;
  return TRUE;
}
bool Turned(const PDEV* pdev) {
  return pdev->pXform != nullptr && pdev->pXform->xf.bActive != 0 && pdev->pXform->xf.ulAngle == 90;
}

TEST_F(FilterRoutersTest, TheFilterModeTransformRunsOnlyWhereNoFilterIsAttached) {
  script.module.lifecycle[PDL_GET_CAPS_BLOCK] = AsEntry(TurnedCaps);
  script.module.Install();
  const struct {
    const char16_t* host;
    bool filter;
  } kCases[] = {{u"C:\\Apps\\winword.exe", true}, {u"C:\\Windows\\System32\\spoolsv.exe", false}};
  for (const auto& c : kCases) {
    XlSetExecutablePath(c.host);
    DDI_CaptureHostExeName();
    PDEV* pdev = EnableInMode(true);
    ASSERT_NE(pdev, nullptr) << XlUtf8FromUtf16(c.host);
    EXPECT_EQ(SP_FilterPdev(pdev) != nullptr, c.filter) << XlUtf8FromUtf16(c.host);
    // The filter turns the page itself; without it the device does.
    EXPECT_EQ(Turned(pdev), !c.filter) << XlUtf8FromUtf16(c.host);
    host.DisableSurface();
    host.DisablePdev();
  }
  // A document started without the filter (inside the spooler) drops the new device's filter on
  // reset, and that device then turns its page itself.
  XlSetExecutablePath(u"C:\\Windows\\System32\\spoolsv.exe");
  DDI_CaptureHostExeName();
  ASSERT_NE(EnableInMode(true), nullptr);
  ASSERT_EQ(SP_FilterPdev(host.pdev()), nullptr);
  std::vector<BYTE> filtered = DevmodeInModeOf(host.pdev(), true);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  XlSetExecutablePath(u"");
  DDI_CaptureHostExeName();
  ASSERT_TRUE(host.Reset(reinterpret_cast<DEVMODEW*>(filtered.data())));
  EXPECT_EQ(SP_FilterPdev(host.pdev()), nullptr);
  EXPECT_TRUE(Turned(host.pdev()));
  EXPECT_TRUE(host.EndDoc());
  host.EndSpoolerJob();
  host.DisableSurface();
  host.DisablePdev();
  // The other way round: a document started through the filter is reset to a device that came up
  // without one (inside the spooler) and turned its page itself; the filter it is handed again
  // turns the page, so the device no longer does.
  XlSetExecutablePath(u"C:\\Apps\\winword.exe");
  DDI_CaptureHostExeName();
  ASSERT_NE(EnableInMode(true), nullptr);
  ASSERT_NE(SP_FilterPdev(host.pdev()), nullptr);
  ASSERT_FALSE(Turned(host.pdev()));
  std::vector<BYTE> again = DevmodeInModeOf(host.pdev(), true);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  XlSetExecutablePath(u"C:\\Windows\\System32\\spoolsv.exe");
  DDI_CaptureHostExeName();
  ASSERT_TRUE(host.Reset(reinterpret_cast<DEVMODEW*>(again.data())));
  EXPECT_NE(SP_FilterPdev(host.pdev()), nullptr);
  EXPECT_FALSE(Turned(host.pdev()));
  EXPECT_TRUE(host.EndDoc());
  host.EndSpoolerJob();
}

// An extension table of the test in a configuration object that has none of its own; it must be
// taken out again before the object is destroyed (which frees the table of a loaded extension).
struct ExtensionDouble {
  ExtensionTable table{};
  ConfigObject* object = nullptr;
  bool Install(PDEV* pdev, DWORD iSlot, void (*entry)()) {
    object = CFG_FromConfig(pdev->pConfig);
    if (object->extensionTable != nullptr) return false;
    table.slots[iSlot] = entry;
    object->extensionTable = &table;
    return true;
  }
  void Remove() {
    if (object != nullptr) object->extensionTable = nullptr;
    object = nullptr;
  }
  ~ExtensionDouble() { Remove(); }
};

constexpr SHORT kMarkCopies = 77;
struct ResetCall {
  ExtensionDouble* extension = nullptr;
  int calls = 0;
  const DEVMODEW* oldDevmode = nullptr;
  DWORD oldOffset = 0;
  DEVMODEW* newDevmode = nullptr;
  DWORD newOffset = 0;
  BOOL oldHasFilter = FALSE;
  BOOL answer = FALSE;
} g_reset;
BOOL RecordReset(const DEVMODEW* oldDm, DWORD oldOff, DEVMODEW* newDm, DWORD newOff, BOOL oldHasFilter) {
  ++g_reset.calls;
  // The old device, and its configuration object, are disabled right after the reset.
  if (g_reset.extension != nullptr) g_reset.extension->Remove();
  g_reset.oldDevmode = oldDm;
  g_reset.oldOffset = oldOff;
  g_reset.newDevmode = newDm;
  g_reset.newOffset = newOff;
  g_reset.oldHasFilter = oldHasFilter;
  newDm->dmCopies = kMarkCopies;  // seen in the filter record only when it is refilled
  return g_reset.answer;
}
DWORD ExtensionOffset(const DEVMODEW* devmode) {
  const BYTE* p = DM_Bytes(devmode);
  return static_cast<DWORD>(DM_LoadI16(p + dmhdr::kFixedSize) + DM_LoadI16(p + dmhdr::kSettingsSize));
}

TEST_F(FilterRoutersTest, ResetHandsBothDevmodesToTheExtensionAndRefillsWhenAsked) {
  const struct {
    BOOL answer;
    bool refilled;
  } kCases[] = {{TRUE, true}, {FALSE, false}};
  for (const auto& c : kCases) {
    PDEV* pdev = EnableInMode(true);
    ASSERT_NE(pdev, nullptr);
    ASSERT_NE(SP_FilterPdev(pdev), nullptr);
    ExtensionDouble extension;
    ASSERT_TRUE(extension.Install(pdev, EXTFN_ResetDevmodes, reinterpret_cast<void (*)()>(&RecordReset)));
    g_reset = {};
    g_reset.extension = &extension;
    g_reset.answer = c.answer;
    const DEVMODEW* oldDevmode = static_cast<const DEVMODEW*>(pdev->pDevmode);
    const DWORD oldOffset = ExtensionOffset(oldDevmode);
    std::vector<BYTE> again = DevmodeInModeOf(pdev, true);
    ASSERT_TRUE(host.Reset(reinterpret_cast<DEVMODEW*>(again.data())));
    ASSERT_EQ(g_reset.calls, 1);
    EXPECT_EQ(g_reset.oldDevmode, oldDevmode);
    EXPECT_EQ(g_reset.oldOffset, oldOffset);
    EXPECT_EQ(g_reset.newDevmode, host.pdev()->pDevmode);
    EXPECT_EQ(g_reset.newOffset, ExtensionOffset(g_reset.newDevmode));
    EXPECT_GT(g_reset.newOffset, static_cast<DWORD>(dmhdr::kEnd));
    EXPECT_TRUE(g_reset.oldHasFilter);
    auto* head = static_cast<FilterPdevHead*>(SP_FilterPdev(host.pdev()));
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->pExportedDevmode, nullptr);
    EXPECT_EQ(static_cast<const DEVMODEW*>(head->pExportedDevmode)->dmCopies == kMarkCopies, c.refilled)
        << c.answer;
    host.DisableSurface();
    host.DisablePdev();
  }
}

struct AbortCall {
  int calls = 0;
  bool uiEntry = false;
  std::u16string printer;
  std::u16string exportedName;
} g_abort;
void RecordAbort(void (*kyrelDeviceModeW)(), PCWSTR printer, const void* exported) {
  ++g_abort.calls;
  g_abort.uiEntry = kyrelDeviceModeW != nullptr;
  g_abort.printer = printer != nullptr ? printer : u"";
  g_abort.exportedName = exported != nullptr ? static_cast<const DEVMODEW*>(exported)->dmDeviceName : u"";
}

TEST_F(FilterRoutersTest, AbortedDocumentIsToldToTheExtensionWithTheExportedDevmode) {
  const struct {
    FLONG fl;
    int calls;
  } kCases[] = {{kEndDocAbort, 1}, {0, 0}};
  for (const auto& c : kCases) {
    PDEV* pdev = EnableInMode(true);
    ASSERT_NE(pdev, nullptr);
    ExtensionDouble extension;
    ASSERT_TRUE(extension.Install(pdev, EXTFN_AbortDoc, reinterpret_cast<void (*)()>(&RecordAbort)));
    g_abort = {};
    ASSERT_TRUE(host.StartSpoolerJob());
    ASSERT_TRUE(host.StartDoc());
    host.EndDoc(c.fl);
    EXPECT_EQ(host.pdev()->bFilterDocStarted, 0u);
    host.EndSpoolerJob();
    extension.Remove();
    ASSERT_EQ(g_abort.calls, c.calls) << c.fl;
    if (c.calls != 0) {
      EXPECT_TRUE(g_abort.uiEntry);
      EXPECT_EQ(g_abort.printer, std::u16string(pdev->pszPrinterName));
      EXPECT_EQ(g_abort.exportedName,
                std::u16string(static_cast<const DEVMODEW*>(pdev->pDevmode)->dmDeviceName));
    }
    host.DisableSurface();
    host.DisablePdev();
  }
}

}  // namespace
