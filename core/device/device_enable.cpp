// DrvEnablePDEV builds a device step by step; before the PDEV exists a failure releases the heap
// and the configuration object, afterwards the PDEV's own destruction releases everything.
#include "core/device/device_enable.h"

#include <cstring>
#include <utility>

#include "config/object/config_object.h"
#include "config/qmd/qmd_description.h"
#include "contracts/config/devmode_items.h"
#include "core/addins/addin_hooks.h"
#include "core/gate/ddi_guard.h"
#include "core/device/device_caps.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "core/colour/icm_entries.h"
#include "core/output/held_job.h"
#include "core/device/job_lifecycle.h"
#include "core/transform/page_transform.h"
#include "core/transform/page_transform_switch.h"
#include "contracts/device/pdev.h"
#include "render/rendering_interface.h"
#include "contracts/services/service_objects.h"
#include "core/device/session_neighbours.h"
#include "core/output/spool_output.h"
#include "plat/eventlog.h"
#include "plat/colorsys.h"
#include "plat/kernel.h"
#include "plat/spooler.h"
#include "render/fontcache/download_cache_lifecycle.h"
#include "render/image/image_filter_chain.h"
#include "core/device/pdev_lifecycle.h"
#include "core/services/devmode_value.h"
#include "core/services/service_functions.h"
#include "core/device/slot_loading.h"

namespace {

constexpr DWORD kRenderPathRaster = 1;  // the value of the render-path byte that selects the raster path
constexpr DWORD kDescModelId = 0x1000001;
constexpr DWORD kDescColourFeature = 0x2000001;
constexpr DWORD kFlagsFontSubstitution = 0x800;
constexpr DWORD kRenderingFlagForceBlack = 0x1000000;
constexpr DWORD kFlCapsNoFixedPitchAdjust = 0x400000;
constexpr DWORD kCapsBlockBytes = PDEV_CAPS_WORDS * sizeof(DWORD);
constexpr DWORD kMaxAddins = PDEV_MAX_ADDINS;

// Holds what enabling has gathered before there is a PDEV to own it. Each resource starts null or
// false, so FailBeforePdev can run after whichever step failed and releases just what was reached.
// The strings are the caller's or lie on hHeap, so they need no release of their own.
struct EnableAttempt {
  HANDLE hHeap = nullptr;
  DriverConfigInterface* pConfig = nullptr;
  bool bTookFontHook = false;
  PRINTER_INFO_2W* pPrinterInfo = nullptr;
  LPCWSTR pszPrinterName = nullptr;
  LPCWSTR pszDeviceName = nullptr;
  WCHAR szDriverPath[MAX_PATH] = {};
  WCHAR szDataFile[MAX_PATH] = {};
  WCHAR szConfigFile[MAX_PATH] = {};
  LPWSTR pszDriverDir = nullptr;
  // Indexed by the PDL lifecycle constants. An entry the PDL module does not list stays null, and
  // EnablePdev then skips that step, except for the state size, which it requires.
  PFN apfnLifecycle[PDL_LIFECYCLE_COUNT] = {};
};

// Failure before the PDEV exists.
DHPDEV FailBeforePdev(EnableAttempt& a) {
  // The heap goes last, because the printer name given to the configuration object can lie on it.
  if (a.pConfig != nullptr) CFG_DestroyConfig(a.pConfig);
  if (a.bTookFontHook) DDI_ReleaseFontMgmtHook();
  if (a.hHeap != nullptr) HeapDestroy(a.hHeap);
  return nullptr;
}

// Failure once the PDEV exists.
DHPDEV FailWithPdev(PDEV* pdev) {
  // The state has to be read before the destruction, since the PDEV's memory goes with its heap.
  // DEV_DestroyPDEV also releases the configuration object, the font hook and the heap, so
  // FailBeforePdev must not run as well.
  if (pdev->dwState & PDEV_STATE_ALLOC_FAILED) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  DEV_DestroyPDEV(pdev);
  return nullptr;
}

// The destination must have room for MAX_PATH characters. A longer source is cut to MAX_PATH - 1
// characters plus the terminator, and a null source gives an empty string.
void CopyBounded(WCHAR* pszDest, LPCWSTR pszSrc) {
  pszDest[0] = 0;
  if (pszSrc != nullptr) lstrcpynW(pszDest, pszSrc, MAX_PATH);
}

// Returns a pointer into the argument, which must not be null. A path without a backslash comes
// back whole, and one that ends in a backslash gives an empty string.
LPCWSTR BaseName(LPCWSTR pszPath) {
  LPCWSTR pszBase = pszPath;
  for (LPCWSTR p = pszPath; *p != 0; ++p) {
    if (*p == u'\\') pszBase = p + 1;
  }
  return pszBase;
}

// Failure is tolerated here: the names stay those the caller of EnablePdev passed in, and
// pPrinterInfo stays null.
void ReadPrinterInfo(EnableAttempt& a, HANDLE hPrinter) {
  DWORD cbNeeded = 0;
  // Called without a buffer just to learn the size; the failure this call reports is expected.
  GetPrinterW(hPrinter, 2, nullptr, 0, &cbNeeded);
  if (cbNeeded == 0) return;
  auto* buffer = static_cast<BYTE*>(HeapAlloc(a.hHeap, HEAP_ZERO_MEMORY, cbNeeded));
  if (buffer == nullptr) return;
  if (!GetPrinterW(hPrinter, 2, buffer, cbNeeded, &cbNeeded)) {
    HeapFree(a.hHeap, 0, buffer);
    return;
  }
  // The buffer is kept, not freed, because the two names taken below point into it. EnablePdev
  // later stores it in the PDEV.
  a.pPrinterInfo = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
  if (a.pPrinterInfo->pPrinterName != nullptr) a.pszPrinterName = a.pPrinterInfo->pPrinterName;
  if (a.pPrinterInfo->pDriverName != nullptr) a.pszDeviceName = a.pPrinterInfo->pDriverName;
}

// Unlike the printer information this is required, and false ends the enabling. The paths are
// copied into the attempt's own arrays because the buffer is freed before the return.
bool ReadDriverInfo(EnableAttempt& a, HANDLE hPrinter) {
  DWORD cbNeeded = 0;
  GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &cbNeeded);
  if (cbNeeded == 0) return false;
  auto* buffer = static_cast<BYTE*>(HeapAlloc(a.hHeap, HEAP_ZERO_MEMORY, cbNeeded));
  if (buffer == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  bool bRead = GetPrinterDriverW(hPrinter, nullptr, 2, buffer, cbNeeded, &cbNeeded) != FALSE;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer);
  // The driver path and the data file must be there. A missing configuration file is accepted and
  // leaves szConfigFile empty.
  if (bRead && info->pDriverPath != nullptr && info->pDataFile != nullptr) {
    CopyBounded(a.szDriverPath, info->pDriverPath);
    CopyBounded(a.szDataFile, info->pDataFile);
    CopyBounded(a.szConfigFile, info->pConfigFile);
  } else {
    bRead = false;
  }
  HeapFree(a.hHeap, 0, buffer);
  return bRead;
}

// Cuts the file name off a heap copy, so that szDriverPath stays whole for DDI_SetDriverDirectory
// and for the PDEV.
bool SetDriverDirectory(EnableAttempt& a) {
  const SIZE_T cch = static_cast<SIZE_T>(lstrlenW(a.szDriverPath)) + 1;
  a.pszDriverDir = static_cast<LPWSTR>(HeapAlloc(a.hHeap, HEAP_ZERO_MEMORY, cch * sizeof(WCHAR)));
  if (a.pszDriverDir == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  std::memcpy(a.pszDriverDir, a.szDriverPath, cch * sizeof(WCHAR));
  WCHAR* pLast = nullptr;
  for (WCHAR* p = a.pszDriverDir; *p != 0; ++p) {
    if (*p == u'\\') pLast = p;
  }
  // In C:\drv\x.dll the last backslash is at index 6, and a zero there leaves C:\drv. A path
  // without a backslash is kept as it is.
  if (pLast != nullptr) *pLast = 0;
  DDI_SetDriverDirectory(a.szDriverPath);
  return true;
}

// Sorts the PDL module's pairs of index and function into apfnLifecycle. For an index listed twice
// the later pair wins. A table without pairs still returns true, but EnablePdev then stops for
// want of the state size entry.
bool ReadLifecycleTable(EnableAttempt& a, const DeviceSources* pSources) {
  FunctionTableRecord record{};
  if (!pSources->pfnPdlQuery(a.pszPrinterName, PDL_TABLE_LIFECYCLE, FUNCTION_TABLE_VERSION, sizeof(record), &record)) {
    return false;
  }
  for (DWORD i = 0; record.pPairs != nullptr && i < record.cPairs; ++i) {
    const FunctionPair& pair = record.pPairs[i];
    // The index comes from the PDL module and addresses a fixed array, so one beyond the known
    // entries is passed over. This lets a module list more entries than the core knows.
    if (pair.iIndex >= PDL_LIFECYCLE_COUNT) continue;
    a.apfnLifecycle[pair.iIndex] = pair.pfn;
    // The flag limits an attempt to one DDI_SetFontMgmtHook, because the failure path and
    // DEV_DestroyPDEV each release the hook just once.
    if (pair.iIndex == PDL_FONT_MANAGEMENT && pair.pfn != nullptr && !a.bTookFontHook) {
      DDI_SetFontMgmtHook(pair.pfn);
      a.bTookFontHook = true;
    }
  }
  return true;
}

// The count stored in pcch includes the terminator: "abc" gives 4, with three characters copied
// and the fourth left zero by the allocation. A null name becomes an empty string with count 1. On
// failure pcch is not written.
LPWSTR CopyName(PDEV* pdev, LPCWSTR pszName, DWORD* pcch, bool* pbAllocFailed) {
  const SIZE_T cch = (pszName != nullptr ? static_cast<SIZE_T>(lstrlenW(pszName)) : 0) + 1;
  auto* copy = static_cast<LPWSTR>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, cch * sizeof(WCHAR)));
  if (copy == nullptr) {
    *pbAllocFailed = true;
    return nullptr;
  }
  if (pszName != nullptr) std::memcpy(copy, pszName, (cch - 1) * sizeof(WCHAR));
  *pcch = static_cast<DWORD>(cch);
  return copy;
}

// Derives the device's working settings from the devmode and the description. pConfig,
// pDescription and pDevmode must already be set in the PDEV. False means there is no usable
// resolution, and EnablePdev gives the device up.
bool FillDeviceSettings(PDEV* pdev) {
  PDEV_SetTailSignature(pdev);
  DriverConfigInterface* config = pdev->pConfig;
  pdev->dwDescProp1 = static_cast<DWORD>(config->GetDescProperty(config, kDescModelId));

  // Cleared before each read, so that a one-byte item cannot pick up bytes left by the item read
  // before it.
  DWORD dwValue = 0;
  DEV_ReadDevmodeValue(pdev, DM_Id(DevmodeItem::RenderPath), 1, &dwValue);
  // 1 is the raster path; any other byte a devmode brings prints on the vector path.
  pdev->wRenderPath = dwValue == kRenderPathRaster ? 1 : 0;
  dwValue = 0;
  DEV_ReadDevmodeValue(pdev, DM_Id(DevmodeItem::RenderBitsPerPixel), 1, &dwValue);
  // Depths other than 8 and 24 fall back to 1, so later code has three values to handle. A devmode
  // that brings 4 or 32 therefore renders at 1 bit.
  pdev->wRenderBpp = (dwValue == 8 || dwValue == 24) ? static_cast<WORD>(dwValue) : 1;
  dwValue = 0;
  DEV_ReadDevmodeValue(pdev, DM_Id(DevmodeItem::OutputBitsPerPixel), 1, &dwValue);
  pdev->wOutputBpp = (dwValue == 8 || dwValue == 24) ? static_cast<WORD>(dwValue) : 1;
  // On the raster path the output depth decides: rendering at 8 with output at 24 becomes 24 for
  // both. On the vector path the two may differ.
  if (pdev->wRenderPath == 1 && pdev->wRenderBpp != pdev->wOutputBpp) pdev->wRenderBpp = pdev->wOutputBpp;

  // The scale between the devmode's resolution and the description's dot unit; a description or
  // devmode that gives no usable resolution cannot make a device.
  const auto* description = static_cast<const PrinterDescription*>(pdev->pDescription);
  const auto* devmode = static_cast<const DEVMODEW*>(pdev->pDevmode);
  if (description->device.resolutions.count == 0 || description->device.resolutions.items == nullptr) return false;
  // Taken as a signed 16-bit number, so a value from 0x8000 to 0xFFFF turns negative and is
  // refused below along with zero.
  const LONGLONG llBase = static_cast<SHORT>(description->device.resolutions.items[0].dotsPerInch);
  // llBase is the divisor of the next step. The devmode's print quality can also be one of the
  // negative DMRES constants, which name a quality and not dots per inch, so these are refused
  // too.
  if (llBase <= 0 || devmode->dmPrintQuality <= 0) return false;
  // The scale is in thousandths and the division truncates: 600 in the devmode over a base of 300
  // gives 2000, and 600 over 1200 gives 500.
  pdev->dwResScale = static_cast<LONG>(static_cast<LONGLONG>(devmode->dmPrintQuality) * 1000 / llBase);

  // Colour needs both the description's colour feature and a devmode that asks for colour; either
  // one alone gives a monochrome device.
  pdev->bColor = config->GetDescProperty(config, kDescColourFeature) != 0 && devmode->dmColor == DMCOLOR_COLOR ? 1 : 0;
  pdev->cCopies = devmode->dmCopies;
  return true;
}

// Gives a lifecycle entry its real signature. The index is not checked, so it must be below
// PDL_LIFECYCLE_COUNT, and callers test the result for null before they call it.
template <class Fn>
Fn Hook(const EnableAttempt& a, DWORD iIndex) {
  return EntryAs<Fn>(a.apfnLifecycle[iIndex]);
}

// Gives the add-ins an exported copy of the devmode instead of the one the device works with. When
// the configuration object cannot export, or memory runs out, the add-ins are not called and the
// device is still enabled.
void HandAddinsTheDevmode(PDEV* pdev) {
  DriverConfigInterface* config = pdev->pConfig;
  if (config->GetExportDevmodeSize == nullptr || config->ExportDevmode == nullptr) return;
  const DWORD cb = config->GetExportDevmodeSize(config);
  if (cb == 0) return;
  auto buffer = DeviceHeapBlock<BYTE>::Allocate(pdev->hHeap, cb);
  if (buffer == nullptr) return;
  if (config->ExportDevmode(config, static_cast<DEVMODEW*>(pdev->pDevmode), buffer)) {
    Addin_EnablePDEV(&pdev->Addins, buffer);
  }
}

// Works in two phases. First the heap, the driver paths, the configuration object and the PDL's
// function table are gathered in an EnableAttempt; then the PDEV takes them over and is filled in.
// A PDL hook that is absent is skipped, while one that returns false ends the enabling. The
// engine's buffers pdevcaps and pdi are written only after the PDL module has adjusted the PDEV's
// own copies.
DHPDEV EnablePdev(const DeviceSources* pSources, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                  HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                  LPWSTR pwszDeviceName, HANDLE hPrinter) {
  EnableAttempt a;
  a.pszPrinterName = pwszLogAddress;
  a.pszDeviceName = pwszDeviceName;

  // A maximum size of 0 lets the heap grow. The PDEV itself is allocated on it too.
  a.hHeap = HeapCreate(0, PDEV_INITIAL_HEAP_SIZE, 0);
  if (a.hHeap == nullptr) return nullptr;
  ReadPrinterInfo(a, hPrinter);
  if (!ReadDriverInfo(a, hPrinter)) return FailBeforePdev(a);
  if (!SetDriverDirectory(a)) return FailBeforePdev(a);

  ConfigCreateParams params{hPrinter, a.pszPrinterName,      DDI_ModuleHandle(), DDI_ModuleHandle(), pdm, nullptr,
                            hdev,     DDI_FilterModuleLock()};
  a.pConfig = pSources->pfnCreateConfig(&params, 1);
  if (a.pConfig == nullptr) return FailBeforePdev(a);
  // The description and the device options are obtained from the configuration object and are not
  // released separately, so the PDEV must not use them once pConfig is destroyed.
  PrinterDescription* description = a.pConfig->GetDescription(a.pConfig);
  if (description == nullptr) return FailBeforePdev(a);
  BYTE* deviceOptions = a.pConfig->GetDeviceOptions(a.pConfig);
  if (deviceOptions == nullptr) return FailBeforePdev(a);

  if (!ReadLifecycleTable(a, pSources)) return FailBeforePdev(a);
  // The PDL module's state size goes into the allocation of the PDEV, which is why the lifecycle
  // table has to be read before the PDEV can exist.
  auto getStateSize = Hook<PFN_PdlGetStateSize>(a, PDL_GET_STATE_SIZE);
  if (getStateSize == nullptr) return FailBeforePdev(a);
  PDEV* pdev = PDEV_Allocate(a.hHeap, getStateSize());
  if (pdev == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FailBeforePdev(a);
  }

  // From here on the PDEV owns the heap, the configuration object and the font hook.
  pdev->Sources = *pSources;
  pdev->hPrinter = pdev->hPrinter2 = hPrinter;
  pdev->pszDriverDir = a.pszDriverDir;
  pdev->hModule = pdev->hModule2 = DDI_ModuleHandle();
  pdev->pDescription = description;
  pdev->pDeviceOptions = deviceOptions;
  pdev->pConfig = a.pConfig;
  // DEV_DestroyPDEV finds the font hook and the PDL's disable function in the PDEV, so the hooks
  // must be stored before the first FailWithPdev.
  PDEV_StorePdlHooks(pdev, a.apfnLifecycle);
  SVC_ClearLastError(pdev);
  if (!XF_Create(&pdev->pXform)) return FailWithPdev(pdev);
  // Where the colour code finds the system's colour profiles; without one the folder stays empty.
  DWORD cbColourDir = sizeof(pdev->szColorDir);
  if (!GetColorDirectoryW(nullptr, pdev->szColorDir, &cbColourDir)) pdev->szColorDir[0] = 0;
  pdev->hRedirectFile = INVALID_HANDLE_VALUE;
  pdev->dwOutputMode = PDEV_OUTPUT_SPOOLER;

  // The services and both driver tables are set up before the first PDL hook that receives the
  // PDEV.
  SVC_InitServices(pdev);
  Rdr_FillDriverTable(pdev);
  Vec_FillDriverTable(pdev);

  pdev->pPrinterInfo[1] = a.pPrinterInfo;
  std::memcpy(pdev->szDriverPath, a.szDriverPath, sizeof(pdev->szDriverPath));
  std::memcpy(pdev->szDataFile, a.szDataFile, sizeof(pdev->szDataFile));
  // Only the file name of the configuration file is kept, whereas the driver and data file keep
  // their full paths.
  CopyBounded(pdev->szConfigFile, BaseName(a.szConfigFile));

  // Both members start at the same devmode. The steps below read through pDevmode without testing
  // it again, so a null ends the enabling here.
  pdev->pDevmode = pdev->pDevmodeEnabled = a.pConfig->GetDevmode(a.pConfig, CFGDM_Current);
  if (pdev->pDevmode == nullptr) return FailWithPdev(pdev);

  bool bAllocFailed = false;
  pdev->pszPrinterName = CopyName(pdev, a.pszPrinterName, &pdev->cchPrinterName, &bAllocFailed);
  if (!bAllocFailed) pdev->pszDeviceName = CopyName(pdev, a.pszDeviceName, &pdev->cchDeviceName, &bAllocFailed);
  if (bAllocFailed) {
    // FailWithPdev turns this bit into ERROR_NOT_ENOUGH_MEMORY.
    pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
    return FailWithPdev(pdev);
  }

  DWORD dwValue = 0;
  DEV_ReadDevmodeValue(pdev, DM_Id(DevmodeItem::OutputMode), 2, &dwValue);
  pdev->wJobOutputMode = static_cast<WORD>(dwValue);
  // Kept until near the end, where the font substitution bit is taken from the same flags.
  DWORD dwFlags = 0;
  DEV_ReadDevmodeValue(pdev, DM_Id(DevmodeItem::RenderingFlags), 4, &dwFlags);
  pdev->bForceBlack = (dwFlags & kRenderingFlagForceBlack) ? 1 : 0;

  // Comes before the PDL's enable hook, so that the hook already finds the render path, depths,
  // scale and copies in the PDEV.
  if (!FillDeviceSettings(pdev)) return FailWithPdev(pdev);

  if (auto enable = Hook<PFN_PdlEnablePDEV>(a, PDL_ENABLE_PDEV)) {
    if (!enable(pdev, pdev->services.pPdlState)) return FailWithPdev(pdev);
  }
  if (auto caps = Hook<PFN_PdlGetCapsBlock>(a, PDL_GET_CAPS_BLOCK)) {
    if (!caps(pdev, kCapsBlockBytes, pdev->Caps)) return FailWithPdev(pdev);
  }
  // A default the PDL module supplied in its caps block wins; the devmode's resolution fills in
  // just when that entry is still zero.
  if (pdev->Caps[PDEV_CAPS_DEFAULT] == 0) {
    DWORD dwResolution = 0;
    DEV_ReadDevmodeValue(pdev, DM_Id(DevmodeItem::Resolution), 2, &dwResolution);
    pdev->Caps[PDEV_CAPS_DEFAULT] = dwResolution;
  }
  XF_InitSwitch(pdev);

  if (auto printableArea = Hook<PFN_PdlGetPrintableArea>(a, PDL_GET_PRINTABLE_AREA)) {
    pdev->Filter.cbSize = 96;
    if (StringCchCopyW(pdev->Filter.szModule, 32, u"QPF10S.DLL") < 0) return FailWithPdev(pdev);
    if (!printableArea(pdev, &pdev->Filter)) return FailWithPdev(pdev);
  }

  pdev->bFontSubst = (dwFlags & kFlagsFontSubstitution) ? 1 : 0;
  // Drops the state bits raised during the steps above. From here on FailWithPdev reports a lack
  // of memory only for a bit set after this line.
  pdev->dwState = 0;
  pdev->cPages = 0;
  const auto* devmode = static_cast<const DEVMODEW*>(pdev->pDevmode);
  // The orientation counts only when dmFields marks it as valid; 2 is landscape.
  pdev->wLandscape = (devmode->dmFields & DM_ORIENTATION) && devmode->dmOrientation == 2 ? 1 : 0;
  DOC_ReleaseResources(pdev);
  pdev->dwReady = 1;
  if (BYTE* watermark = a.pConfig->FindDevmodeBlock(a.pConfig, static_cast<DEVMODEW*>(pdev->pDevmode),
                                                    DM_Id(DevmodeBlock::Watermark))) {
    std::memcpy(pdev->Watermark, watermark, PDEV_WATERMARK_BYTES);
  }
  pdev->dwWatermarkExtra = 0;
  if (pdev->wRenderPath == 0) ApplyDensityLevel(pdev);
  if (pdev->wRenderPath == 0) ImgFilter_InitFlags(pdev);
  // Needs the caps block from above. Its bit switches the adjustment off; otherwise the lowest bit
  // of the driver-wide setting applies.
  pdev->dwFontFlags = (pdev->Caps[PDEV_CAPS_FLCAPS] & kFlCapsNoFixedPitchAdjust) ? 0 : (DDI_FixedPitchFlag() & 1);

  // The default GDIINFO comes first because the default DEVINFO below takes its halftone pattern
  // size. The PDL's PDL_FILL_GDIINFO hook runs after both, so a pattern size it changes does not
  // flow into the DEVINFO built here.
  if (!CAPS_BuildDefaultGdiInfo(pdev, sizeof(GDIINFO), &pdev->GdiInfo)) return FailWithPdev(pdev);
  pdev->cDeviceFonts = 0;
  if (auto fonts = Hook<PFN_PdlGetDeviceFonts>(a, PDL_GET_DEVICE_FONTS)) {
    ULONG cFonts = 0;
    PVOID* ppFonts = nullptr;
    if (!fonts(pdev, hdev, &ppFonts, &cFonts)) return FailWithPdev(pdev);
    pdev->pDeviceFonts = ppFonts;
    pdev->cDeviceFonts = cFonts;
  }
  if (!CAPS_BuildDefaultDevInfo(pdev, sizeof(DEVINFO), &pdev->DevInfo, pdev->GdiInfo.ulHTPatternSize)) {
    return FailWithPdev(pdev);
  }
  if (phsurfPatterns != nullptr) std::memset(phsurfPatterns, 0, cPat * sizeof(HSURF));

  if (auto fillGdi = Hook<PFN_PdlFillGdiInfo>(a, PDL_FILL_GDIINFO)) {
    if (!fillGdi(pdev, sizeof(GDIINFO), &pdev->GdiInfo)) return FailWithPdev(pdev);
  }
  // The transform adjusts the values last, so it works on what the PDL module settled and not on
  // the defaults.
  if (XF_WantsAdjustment(pdev) && !XF_AdjustGdiInfo(pdev, 0, nullptr)) return FailWithPdev(pdev);
  // The engine may pass a buffer smaller or larger than GDIINFO; the smaller of the two sizes is
  // copied, and the PDEV keeps the full structure.
  if (pdevcaps != nullptr) std::memcpy(pdevcaps, &pdev->GdiInfo, cjCaps < sizeof(GDIINFO) ? cjCaps : sizeof(GDIINFO));
  if (auto fillDev = Hook<PFN_PdlFillDevInfo>(a, PDL_FILL_DEVINFO)) {
    if (!fillDev(pdev, sizeof(DEVINFO), &pdev->DevInfo)) return FailWithPdev(pdev);
  }
  if (pdi != nullptr) std::memcpy(pdi, &pdev->DevInfo, cjDevInfo < sizeof(DEVINFO) ? cjDevInfo : sizeof(DEVINFO));

  // Add-ins are loaded after the last step that can fail. DEV_DestroyPDEV does not unload them,
  // DrvDisablePDEV does, so a failing step added below this line would have to unload them itself.
  Addin_LoadAll(pdev, &pdev->Addins);
  HandAddinsTheDevmode(pdev);
  PVOID apEscapeLists[kMaxAddins] = {};
  Addin_GetEscapeLists(&pdev->Addins, apEscapeLists);
  Addin_BuildEscapeList(pdev, apEscapeLists);
  return reinterpret_cast<DHPDEV>(pdev);
}

// Calls the function in the object's first entry with the object itself. A null object or an empty
// entry is ignored. The caller clears its own pointer afterwards.
void ReleaseFirstEntry(PVOID pObject) {
  if (pObject == nullptr) return;
  if (auto release = EntryAs<void (*)(PVOID)>(EntryAt(pObject, 0))) release(pObject);
}

// Accepts a handle only when the memory behind it carries the PDEV signatures; the entry points
// turn a null result into ERROR_INVALID_PARAMETER.
PDEV* ValidPdev(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  return PDEV_HasSignatures(pdev) ? pdev : nullptr;
}

// The file handle is copied, not moved, so both devices hold the same one afterwards.
void CopyRedirectState(PDEV* pdevNew, const PDEV* pdevOld) {
  pdevNew->hRedirectFile = pdevOld->hRedirectFile;
  pdevNew->dwRedirectFlags = pdevOld->dwRedirectFlags;
  pdevNew->dwRedirectError = pdevOld->dwRedirectError;
  pdevNew->bRedirectFailed = pdevOld->bRedirectFailed;
  pdevNew->cbOutput = pdevOld->cbOutput;
}

// The running job's state as the new device continues it.
bool CarryJobState(PDEV* pdevOld, PDEV* pdevNew) {
  const bool bDocStarted = (pdevOld->dwState & PDEV_STATE_DOC_STARTED) != 0;
  if (pdevOld->dwState & PDEV_STATE_JOB_HEADER_SENT) {
    const auto* dmOld = static_cast<const DEVMODEW*>(pdevOld->pDevmode);
    const auto* dmNew = static_cast<const DEVMODEW*>(pdevNew->pDevmode);
    // The copy count in progress is carried over only when both devmodes ask for the same number.
    // If the old one asks for 3 and the new one for 5, the new device keeps the count it was
    // enabled with.
    if (dmOld != nullptr && dmNew != nullptr && dmOld->dmCopies == dmNew->dmCopies) pdevNew->cCopies = pdevOld->cCopies;
    pdevNew->dwWatermarkExtra = pdevOld->dwWatermarkExtra;
  }
  if (bDocStarted) {
    if (pdevOld->pszDocName != nullptr) {
      auto copy = DeviceHeapString(pdevNew->hHeap, pdevOld->pszDocName);
      if (copy == nullptr) return false;
      pdevNew->pszDocName = std::move(copy);
    }
    pdevNew->dwJobId = pdevOld->dwJobId;
  }
  CopyRedirectState(pdevNew, pdevOld);
  return true;
}

// What only one device may release moves once the reset has succeeded: the output file, the
// library and the add-ins' escape list leave the old device, so that its end releases none of
// them a second time. The old device's heap goes with it, so its blocks reach the new device as
// copies on the new heap.
bool MoveOwnedResources(PDEV* pdevOld, PDEV* pdevNew) {
  // Null and INVALID_HANDLE_VALUE both stand for no open file.
  const bool bOldFileOpen = pdevOld->hOutputFile != nullptr && pdevOld->hOutputFile != INVALID_HANDLE_VALUE;
  if (pdevOld->pszOutputFile != nullptr || bOldFileOpen) {
    DeviceHeapBlock<WCHAR> name;
    if (pdevOld->pszOutputFile != nullptr) {
      name = DeviceHeapString(pdevNew->hHeap, pdevOld->pszOutputFile);
      // The name is copied before anything moves, so a lack of memory here leaves both devices
      // with their own output files.
      if (name == nullptr) return false;
    }
    // The new device gives up its own file before it takes the old one. Clearing the old device's
    // members afterwards keeps its destruction from closing the file still in use.
    OUT_ReleaseOutputFile(pdevNew);
    pdevNew->pszOutputFile = std::move(name);
    pdevNew->hOutputFile = pdevOld->hOutputFile;
    pdevOld->pszOutputFile.Reset();
    pdevOld->hOutputFile = nullptr;
  }
  pdevNew->dwOutputMode = pdevOld->dwOutputMode;
  // If the new device already has a library, the old device keeps its own and releases it when it
  // is destroyed.
  if (pdevNew->hLibrary == nullptr) pdevNew->hLibrary = std::move(pdevOld->hLibrary);
  if (pdevOld->pAddinCallbacks != nullptr) {
    // The first DWORD of the list is its size in bytes. A list under 8 bytes, or one that cannot
    // be allocated, is not carried over, and the reset still goes on.
    const DWORD cb = pdevOld->pAddinCallbacks[0];
    DeviceHeapBlock<DWORD> list;
    if (cb >= 2 * sizeof(DWORD)) list = DeviceHeapBlock<DWORD>::Allocate(pdevNew->hHeap, cb);
    if (list != nullptr) std::memcpy(list, pdevOld->pAddinCallbacks, cb);
    pdevNew->pAddinCallbacks = std::move(list);
    pdevOld->pAddinCallbacks.Reset();
  }
  return true;
}

// Continues a running job on a new device. State that can be copied goes over first, then the PDL
// module is asked, and only after its consent do owned resources move. The two flags are read at
// the start, so the steps between cannot change which branches run.
BOOL ResetPdev(PDEV* pdevOld, PDEV* pdevNew) {
  const bool bDocStarted = (pdevOld->dwState & PDEV_STATE_DOC_STARTED) != 0;
  const bool bHeaderSent = (pdevOld->dwState & PDEV_STATE_JOB_HEADER_SENT) != 0;
  // The printer keeps the downloaded fonts while the new device starts its own cache from the
  // same font names: they leave the printer first.
  if (bHeaderSent) Vec_CloseDownloadCache(pdevOld);
  if (bDocStarted) {
    pdevNew->cPages = pdevOld->cPages;
    // Set before the resources are set up, so that this step and the PDL's reset hook already see
    // a continued document.
    pdevNew->dwState |=
        PDEV_STATE_DOC_CONTINUED | (pdevOld->dwState & (PDEV_STATE_DOC_STARTED | PDEV_STATE_JOB_HEADER_SENT));
  }
  if (!DOC_SetupResources(pdevNew, TRUE) || !CarryJobState(pdevOld, pdevNew)) {
    SVC_RestoreLastError(pdevOld);
    return FALSE;
  }
  if (auto reset = EntryAs<PFN_PdlResetPDEV>(pdevOld->pfnPdlHook.pfnResetPDEV)) {
    if (!reset(pdevOld, pdevNew)) {
      // The saved error is put back only when neither device recorded a failed allocation.
      // DrvResetPDEV clears both marks first, so only failures of this reset count.
      if (!DDI_TakeAllocFailure(pdevOld) && !DDI_TakeAllocFailure(pdevNew)) SVC_RestoreLastError(pdevOld);
      return FALSE;
    }
  }
  // Copied a second time: CarryJobState ran before the PDL's reset hook, so changes the hook made
  // to the old device's redirect state or output count are picked up here.
  CopyRedirectState(pdevNew, pdevOld);
  if (!MoveOwnedResources(pdevOld, pdevNew) || !ICM_ResetDevice(pdevOld, pdevNew)) {
    SVC_RestoreLastError(pdevOld);
    return FALSE;
  }
  HELD_ResetDevice(pdevOld, pdevNew);
  if (bDocStarted) SVC_LoadSlotTablesFrom(pdevNew, DEV_SourcesOf(pdevNew)->pSlotSources);
  Addin_ResetPDEV(&pdevNew->Addins, &pdevOld->Addins);
  SVC_CopyLastError(pdevOld, pdevNew);
  // With the job header already sent the new device finishes the job, so the old one's document
  // resources go now and not at its destruction.
  if (bHeaderSent) {
    DOC_ReleaseResources(pdevOld);
    SVC_LoadSlotTablesFrom(pdevNew, DEV_SourcesOf(pdevNew)->pSlotSources);
    // The raster path's band output function is otherwise chosen in DrvEnableSurface; here the new
    // device continues with the old device's choice.
    if (pdevNew->wRenderPath == 1) pdevNew->pfnPdlHook.dwHook17Result = pdevOld->pfnPdlHook.dwHook17Result;
    DOC_SetupFontSubst(pdevNew);
  }
  return TRUE;
}

}  // namespace

// The record is built on the first call and stays for the life of the module, so callers may keep
// the pointer.
const DeviceSources* DEV_DriverSources() {
  static const DeviceSources sources = {&PDL_QueryInterface, SVC_DriverSlotSources(), &CFG_CreateConfig};
  return &sources;
}

// An enabled device has its slot sources filled in by DEV_EnablePDEVFrom, so an empty member marks
// a PDEV that never went that way.
const DeviceSources* DEV_SourcesOf(const PDEV* pdev) {
  return pdev != nullptr && pdev->Sources.pSlotSources != nullptr ? &pdev->Sources : DEV_DriverSources();
}

void DEV_DestroyPDEV(PDEV* pdev) {
  if (pdev == nullptr) return;
  // Mirrors ReadLifecycleTable, which takes the hook only for a font management entry that is not
  // null; the stored entry therefore tells whether there is a hook to release.
  if (pdev->pfnPdlHook.pfnFontManagement != nullptr) DDI_ReleaseFontMgmtHook();
  // The PDL module ends its part while the configuration object, the output file and the services
  // are still there.
  if (auto disable = EntryAs<PFN_PdlDisablePDEV>(pdev->pfnPdlHook.pfnDisablePDEV)) {
    disable(pdev, pdev->services.pPdlState);
  }
  DOC_ReleaseResources(pdev);
  ReleaseFirstEntry(pdev->pXformInfo);
  pdev->pXformInfo = nullptr;
  ReleaseFirstEntry(pdev->Drawing.pAreaFill);
  pdev->Drawing.pAreaFill = nullptr;
  // Merely cleared: nothing is released through this member.
  pdev->pXformInfoWord = nullptr;
  ReleaseFirstEntry(pdev->pConfigHelper);
  pdev->pConfigHelper = nullptr;
  if (pdev->pConfig != nullptr) {
    CFG_DestroyConfig(pdev->pConfig);
    pdev->pConfig = nullptr;
  }
  // The output file closes, and a temporary one is deleted, while its name still stands.
  OUT_ReleaseOutputFile(pdev);
  if (pdev->hpal != nullptr) {
    EngDeletePalette(pdev->hpal);
    pdev->hpal = nullptr;
  }
  // Before the services go: what they release may still call into the library.
  pdev->hLibrary.Reset();
  if (pdev->pGdiServices != nullptr) {
    QIF_Release(QIF_GDI_SERVICES, pdev->pGdiServices);
    pdev->pGdiServices = nullptr;
  }
  if (pdev->pXform != nullptr) {
    XF_Destroy(pdev->pXform);
    pdev->pXform = nullptr;
  }
  // The device's own blocks (the turned devmode, the document and file names, the escape list)
  // go with the device itself, before its heap.
  PDEV_DestroyHeap(pdev);
}

// Each member falls back on its own: a host that supplies just pfnPdlQuery gets the driver's slot
// sources and configuration creation. The merged record lives on this stack frame, which is enough
// because EnablePdev copies it into the PDEV.
DHPDEV DEV_EnablePDEVFrom(const DeviceSources* pSources, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                          HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi,
                          HDEV hdev, LPWSTR pwszDeviceName, HANDLE hPrinter) {
  // What the host leaves out is the driver's own.
  const DeviceSources* own = DEV_DriverSources();
  DeviceSources sources = pSources != nullptr ? *pSources : *own;
  if (sources.pfnPdlQuery == nullptr) sources.pfnPdlQuery = own->pfnPdlQuery;
  if (sources.pSlotSources == nullptr) sources.pSlotSources = own->pSlotSources;
  if (sources.pfnCreateConfig == nullptr) sources.pfnCreateConfig = own->pfnCreateConfig;
  return DDI_Guarded<DHPDEV>(u"DrvEnablePDEV", nullptr, [&] {
    return EnablePdev(&sources, pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi, hdev,
                      pwszDeviceName, hPrinter);
  });
}

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                     HANDLE hPrinter) {
  return DEV_EnablePDEVFrom(DEV_DriverSources(), pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo,
                            pdi, hdev, pwszDeviceName, hPrinter);
}

// Stores the engine's handle for the device. DrvEnableSurface associates the surface with it, so
// this call has to come first.
VOID DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  DDI_GuardedVoid(u"DrvCompletePDEV", [&] {
    PDEV* pdev = ValidPdev(dhpdev);
    if (pdev == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return;
    }
    pdev->hdev = hdev;
  });
}

// The heap handle is read up front because the PDEV lies on that heap. If the teardown raises an
// exception, the last handler destroys the heap through this copy without touching the PDEV again.
VOID DrvDisablePDEV(DHPDEV dhpdev) {
  PDEV* pdev = ValidPdev(dhpdev);
  HANDLE hHeap = pdev != nullptr ? pdev->hHeap : nullptr;
  XlTryExcept(
      [&] {
        if (pdev == nullptr) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return;
        }
        // Unloading add-ins can change the device's recorded error; if it did, the saved one is
        // restored before the device goes.
        const DWORD dwError = SVC_GetLastError(pdev);
        // Must come before DEV_DestroyPDEV, which does not unload add-ins and ends with the memory
        // that holds their list.
        Addin_UnloadAll(&pdev->Addins);
        if (SVC_GetLastError(pdev) != dwError) SVC_RestoreLastError(pdev);
        HELD_DisableDevice(pdev);
        DEV_DestroyPDEV(pdev);
      },
      [](EXCEPTION_POINTERS* pointers) { return CFG_ReportException(pointers, u"DrvDisablePDEV"); },
      [hHeap] {
        if (hHeap != nullptr) HeapDestroy(hHeap);
      });
}

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  return DDI_Guarded<BOOL>(u"DrvResetPDEV", FALSE, [&]() -> BOOL {
    PDEV* pdevOld = ValidPdev(dhpdevOld);
    PDEV* pdevNew = ValidPdev(dhpdevNew);
    if (pdevOld == nullptr || pdevNew == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    DDI_ClearAllocFailure(pdevOld);
    DDI_ClearAllocFailure(pdevNew);
    return ResetPdev(pdevOld, pdevNew);
  });
}
