// The routers of the DDI table: each finds the driver's device in its arguments and calls either
// the driver's own implementation or, when the device has a filter PDEV, the filter module's entry
// for the call with the filter PDEV appended. The job-cancel escape and the devmode escapes are
// answered here or by the driver itself, never by the filter.
#include <cstring>

#include "config/devmode/devmode_layout.h"
#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "config/object/extension_dll.h"
#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "core/escapes/escape_handler.h"
#include "contracts/modules/filter_module.h"
#include "core/filter/filter_routers.h"
#include "contracts/function_cast.h"
#include "core/colour/icm_entries.h"
#include "core/transform/page_transform.h"
#include "contracts/device/pdev.h"
#include "plat/engine.h"
#include "plat/heap.h"
#include "plat/kernel.h"
#include "plat/module.h"
#include "core/services/service_functions.h"
#include "core/gate/device_check.h"
#include "core/filter/filter_module_loader.h"
#include "core/device/device_enable.h"

namespace {

// Decides per device, on each DDI call, whether the driver or the loaded filter module does the
// work. Enabling builds the driver's own device first and then, in filter mode, loads the module
// and attaches a filter PDEV to it; later calls look that PDEV up again and follow it. The PDEV
// carries the shared state: the module hold, the filter PDEV, the document-started flag and the
// job flags. Start and end of a document set and clear that flag, and a reset in between uses it
// to keep the new device on the path the document began on. Disabling frees the filter PDEV before
// the device itself goes.
constexpr DWORD kFilterModeBit = 0x2;
// Bit of dwJobFlags tested at document start. The word is written through the kEscJobFlags escape
// and zeroed at document end.
constexpr DWORD kJobFlagCancelled = 0x1;
constexpr DWORD kCancelPauseMs = 10;
// Escape that reads and writes the device's dwJobFlags; SP_DrvEscape answers it without calling
// the filter or the driver.
constexpr ULONG kEscJobFlags = 0x3100;
constexpr FLONG kEndDocAbort = 0x1;  // DrvEndDoc flag: the document was aborted

// A NULL handle and one that DDI_IsValidPDEV refuses both come out as NULL, so callers have a
// single "no device" case to test before they touch a field.
PDEV* DeviceOf(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  return pdev != nullptr && DDI_IsValidPDEV(pdev) ? pdev : nullptr;
}
PDEV* DeviceOf(SURFOBJ* pso) { return pso != nullptr ? DeviceOf(pso->dhpdev) : nullptr; }

// Calls the filter's entry with the filter PDEV appended, or the driver's own implementation.
template <auto Own, class R, class... A>
R Route(PDEV* pdev, DWORD iEntry, A... args) {
  // The presence of a filter PDEV alone picks the path. The call type is built from the deduced
  // argument types, so they must match the entry exactly: SP_DrvEndDoc passes SURFOBJ* and FLONG,
  // and the entry is called as BOOL(SURFOBJ*, FLONG, PVOID).
  PVOID pFilter = SP_FilterPdev(pdev);
  if (pFilter == nullptr) return Own(args...);
  auto fn = EntryAs<R (*)(A..., PVOID)>(SP_FilterEntry(pdev, iEntry));
  // A call the module does not handle is not handed back to the driver; it yields the zero value
  // of R: FALSE, 0 or a NULL handle.
  if (fn == nullptr) return R{};
  return fn(args..., pFilter);
}

template <auto Own, class... A>
void RouteVoid(PDEV* pdev, DWORD iEntry, A... args) {
  PVOID pFilter = SP_FilterPdev(pdev);
  if (pFilter == nullptr) {
    Own(args...);
    return;
  }
  if (auto fn = EntryAs<void (*)(A..., PVOID)>(SP_FilterEntry(pdev, iEntry))) fn(args..., pFilter);
}

// Copies byte by byte because an escape buffer or a transform handle carries no promise of DWORD
// alignment. The caller must have checked that four bytes are there.
DWORD ReadU32(const void* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A property that cannot be read counts as filter mode off. With the flags at 0x6 the mask leaves
// 0x2 and the mode is on; with 0x5 it leaves 0 and the mode is off.
bool InFilterMode(PDEV* pdev) {
  DWORD dwMode = 0;
  return SVC_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::DeviceFlags), &dwMode, sizeof dwMode) &&
         (dwMode & kFilterModeBit) != 0;
}

using PFN_FilterEnablePDEV = PVOID (*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR,
                                       HANDLE);
using PFN_FilterPdevOnly = void (*)(PVOID);
using PFN_FilterComplete = void (*)(PVOID, HDEV);
using PFN_FilterReset = BOOL (*)(PVOID, PVOID);

// Attaches a filter PDEV made by entry 0; the caller holds one module reference for it.
bool AttachFilter(PDEV* pdev, PVOID pFilter) {
  if (pFilter == nullptr) return false;
  // The head is filled before the PDEV is attached, so the other routers never find one whose
  // record was refused.
  if (SP_FillFilterRecord(pdev, pFilter)) {
    SP_SetFilterPdev(pdev, pFilter);
    return true;
  }
  // A refused filter PDEV belongs to nobody yet, so it is disabled here. The module must still be
  // loaded for that, which is why the caller releases its reference only after this returns.
  if (auto disable = EntryAs<PFN_FilterPdevOnly>(SP_FilterEntry(pdev, FLT_DISABLE_PDEV))) disable(pFilter);
  return false;
}

// The extension library's entry of a device's configuration object, NULL without one.
template <class Fn>
Fn ExtensionEntry(PDEV* pdev, DWORD iSlot) {
  // Each link may be absent: no device, no configuration object, no table getter, no table, or an
  // empty slot. Callers therefore test the result before calling. iSlot is used unchecked, so it
  // has to be one of the table's own slot numbers, and Fn has to be that slot's type.
  DriverConfigInterface* config = pdev != nullptr ? pdev->pConfig : nullptr;
  if (config == nullptr || config->GetExtensionTable == nullptr) return nullptr;
  auto* table = static_cast<const ExtensionTable*>(config->GetExtensionTable(config));
  return table != nullptr ? reinterpret_cast<Fn>(table->slots[iSlot]) : nullptr;
}

// Where a devmode's extension part starts (after the fixed part and the settings block); FALSE
// when the devmode's own sizes put it outside the devmode.
bool ExtensionOffsetOf(PVOID pDevmode, DWORD* pOffset) {
  // The offset is the distance in bytes from the start of the devmode: a devmode at 0x1000 with
  // its part at 0x1400 gives 0x400. On failure *pOffset is not written.
  auto* devmode = static_cast<DEVMODEW*>(pDevmode);
  const BYTE* part = DM_SettingsPartInDevmode(devmode, 0, TRUE);
  if (part == nullptr) return false;
  *pOffset = static_cast<DWORD>(part - reinterpret_cast<const BYTE*>(devmode));
  return true;
}

// Tells the extension that the document was aborted, with the devmode as the UI module exports it.
void TellExtensionOfAbort(PDEV* pdev) {
  // The entry is looked up first, so a device without an extension that listens for aborts loads
  // no library and exports no devmode.
  auto abort = ExtensionEntry<PFN_EXT_AbortDoc>(pdev, EXTFN_AbortDoc);
  if (abort == nullptr) return;
  // The library is held just for this call. The function pointer handed to the extension rests on
  // that reference, and the exported devmode is freed right after, so the extension cannot keep
  // either one.
  HMODULE hUi = SVC_LoadDriverLibrary(pdev, pdev->szConfigFile);
  if (hUi == nullptr) return;
  if (auto fn = GetProcAddress(hUi, "KyrelDeviceModeW")) {
    DWORD cbExported = 0;
    if (PVOID pExported = SP_ExportDevmodeForFilter(pdev, DDI_DriverHeap(), &cbExported)) {
      abort(reinterpret_cast<void (*)()>(fn), pdev->pszPrinterName, pExported);
      HeapFree(DDI_DriverHeap(), 0, pExported);
    }
  }
  FreeLibrary(hUi);
}

// A device that prints without its filter still gets the page-transform adjustment its
// DrvEnablePDEV left out for filter mode.
bool AdjustUnfiltered(PDEV* pdev, ULONG cb, GDIINFO* pGdiInfo) {
  // Without the page-transform capability there is nothing to adjust, and that counts as success.
  if ((pdev->Caps[PDEV_CAPS_FLCAPS2] & PDEV_FLCAPS2_PAGE_TRANSFORM) == 0) return true;
  return DDI_XformAdjustGdiInfo(pdev, cb, pGdiInfo) != FALSE;
}

}  // namespace

// Returns the driver's own device handle in every case; a filter PDEV hangs on that device and is
// never returned itself. A filter that cannot be loaded or attached does not fail the enable: the
// device goes on unfiltered.
DHPDEV SP_EnablePDEVFrom(const DeviceSources* pSources, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                         HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                         LPWSTR pwszDeviceName, HANDLE hDriver) {
  DHPDEV dhpdev = DEV_EnablePDEVFrom(pSources, pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo,
                                     pdi, hdev, pwszDeviceName, hDriver);
  PDEV* pdev = DeviceOf(dhpdev);
  // A failed or refused device and one outside filter mode end here, before any module is loaded.
  if (pdev == nullptr || !InFilterMode(pdev)) return dhpdev;
  // Inside the spooler process the module is not loaded, and the device takes the unfiltered path
  // below. Elsewhere the module reference goes into the device's own hold.
  if (!SP_IsHostProcess(u"spoolsv") && SP_LoadFilterModule(pdev, &pdev->FilterModule)) {
    auto enable = EntryAs<PFN_FilterEnablePDEV>(SP_FilterEntry(pdev, FLT_ENABLE_PDEV));
    // The disable entry is required before enable is called, because AttachFilter needs it to take
    // down a filter PDEV whose record is refused.
    if (enable != nullptr && SP_FilterEntry(pdev, FLT_DISABLE_PDEV) != nullptr) {
      PVOID pFilter = enable(pdm, pdev->pszPrinterName, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi, hdev,
                             pdev->pszDeviceName, hDriver);
      // On success the module reference stays in pdev->FilterModule, where SP_FilterEntry finds
      // the table for later calls.
      if (AttachFilter(pdev, pFilter)) return dhpdev;
    }
    SP_ReleaseFilterModule(&pdev->FilterModule);
  }
  // Without a caps buffer the size is passed as 0, so the adjustment is not told of bytes that do
  // not exist.
  AdjustUnfiltered(pdev, pdevcaps != nullptr ? cjCaps : 0, reinterpret_cast<GDIINFO*>(pdevcaps));
  return dhpdev;
}

DHPDEV SP_DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                        ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                        HANDLE hDriver) {
  return SP_EnablePDEVFrom(DEV_DriverSources(), pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo,
                           pdi, hdev, pwszDeviceName, hDriver);
}

VOID SP_DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  // The driver's device is completed first, so the filter's entry runs after it. That entry takes
  // the filter PDEV in first place rather than the device handle, so Route does not fit.
  DrvCompletePDEV(dhpdev, hdev);
  PDEV* pdev = DeviceOf(dhpdev);
  if (PVOID pFilter = SP_FilterPdev(pdev)) {
    if (auto complete = EntryAs<PFN_FilterComplete>(SP_FilterEntry(pdev, FLT_COMPLETE_PDEV))) complete(pFilter, hdev);
  }
}

// Moves a document from the old device to the new one. It first brings the new device onto the old
// one's path, then lets the extension carry its devmode part over, then runs the driver's reset
// and, with a filter on both sides, the filter's reset.
BOOL SP_DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  PDEV* pdevOld = DeviceOf(dhpdevOld);
  PDEV* pdevNew = DeviceOf(dhpdevNew);
  if (pdevOld == nullptr || pdevNew == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool bDroppedFilter = false;
  // The paths are matched only while a document is under way; between documents the new device
  // keeps whatever its own enable gave it. When both devices have a filter PDEV, or neither has,
  // nothing needs changing.
  if (pdevOld->bFilterDocStarted != 0) {
    const bool bOldFilter = SP_FilterPdev(pdevOld) != nullptr;
    const bool bNewFilter = SP_FilterPdev(pdevNew) != nullptr;
    if (!bOldFilter && bNewFilter) {
      // A document started without the filter goes on without it.
      SP_FreeFilterPdev(pdevNew);
      bDroppedFilter = true;
    } else if (bOldFilter && !bNewFilter) {
      // A document started through the filter goes on through it: the filter gets the devmode
      // the device was enabled with, and it turns the page itself, so the device stops doing so.
      pdevNew->pDevmode = pdevNew->pDevmodeEnabled;
      if (pdevNew->pXform != nullptr) pdevNew->pXform->xf.bActive = 0;
      DWORD cbExported = 0;
      PVOID pExported = SP_ExportDevmodeForFilter(pdevNew, pdevNew->hHeap, &cbExported);
      if (pExported == nullptr) return FALSE;
      bool bAttached = false;
      if (SP_LoadFilterModule(pdevNew, &pdevNew->FilterModule)) {
        if (auto enable = EntryAs<PFN_FilterEnablePDEV>(SP_FilterEntry(pdevNew, FLT_ENABLE_PDEV))) {
          // The filter is enabled on the new device's stored GdiInfo and DevInfo, with no patterns
          // and with both sizes passed as 0.
          PVOID pFilter = enable(static_cast<DEVMODEW*>(pExported), pdevNew->pszPrinterName, 0, nullptr, 0,
                                 reinterpret_cast<ULONG*>(&pdevNew->GdiInfo), 0, &pdevNew->DevInfo, pdevNew->hdev,
                                 pdevNew->pszDeviceName, pdevNew->hPrinter);
          bAttached = AttachFilter(pdevNew, pFilter);
          if (bAttached) {
            // The complete router reaches the filter only when its PDEV is already attached, so
            // one attached during a reset is given its hdev here.
            if (auto complete = EntryAs<PFN_FilterComplete>(SP_FilterEntry(pdevNew, FLT_COMPLETE_PDEV))) {
              complete(pFilter, pdevNew->hdev);
            }
          }
        }
        // Covers a missing enable entry as well as a failed attach; without it the device would
        // keep a module reference with no filter PDEV to go with it.
        if (!bAttached) SP_ReleaseFilterModule(&pdevNew->FilterModule);
      }
      // Freed on the heap it was exported to, on success and failure alike, and therefore before
      // the failure return.
      HeapFree(pdevNew->hHeap, 0, pExported);
      if (!bAttached) return FALSE;
    }
  }
  // The extension carries its own part of the devmode over; the offsets come from each devmode's
  // own sizes, so one whose sizes do not hold is not handed over.
  if (auto carry = ExtensionEntry<PFN_EXT_ResetDevmodes>(pdevOld, EXTFN_ResetDevmodes)) {
    DWORD offOld = 0, offNew = 0;
    // Both offsets must be found; if either fails, the extension is not called and the reset
    // carries on without it.
    if (ExtensionOffsetOf(pdevOld->pDevmode, &offOld) && ExtensionOffsetOf(pdevNew->pDevmode, &offNew)) {
      const BOOL bOldFilter = SP_FilterPdev(pdevOld) != nullptr ? TRUE : FALSE;
      if (carry(static_cast<const DEVMODEW*>(pdevOld->pDevmode), offOld, static_cast<DEVMODEW*>(pdevNew->pDevmode),
                offNew, bOldFilter) &&
          bOldFilter && SP_FilterPdev(pdevNew) != nullptr) {
        // The extension may just have rewritten the new devmode, so the head of the attached
        // filter PDEV is filled again.
        SP_FillFilterRecord(pdevNew, SP_FilterPdev(pdevNew));
      }
    }
  }
  // The driver's reset runs even for filtered devices. Its result stands unless the filter's reset
  // entry is called below, whose result then replaces it.
  BOOL bResult = DrvResetPDEV(dhpdevOld, dhpdevNew);
  if (bDroppedFilter) AdjustUnfiltered(pdevNew, 0, nullptr);
  // Looked up again because the steps above may have attached or freed a filter PDEV on the new
  // device.
  PVOID pOldFilter = SP_FilterPdev(pdevOld);
  PVOID pNewFilter = SP_FilterPdev(pdevNew);
  if (pOldFilter != nullptr && pNewFilter != nullptr) {
    if (auto reset = EntryAs<PFN_FilterReset>(SP_FilterEntry(pdevOld, FLT_RESET_PDEV)))
      bResult = reset(pOldFilter, pNewFilter);
  }
  // Carried over whatever bResult is, so that a second reset within the same document, now
  // starting from this device, matches the paths again.
  pdevNew->bFilterDocStarted = pdevOld->bFilterDocStarted;
  return bResult;
}

VOID SP_DrvDisablePDEV(DHPDEV dhpdev) {
  PDEV* pdev = DeviceOf(dhpdev);
  // The filter PDEV is freed while its device still exists, since the driver's disable below ends
  // the device that holds it. The step is skipped when there is no driver heap.
  if (pdev != nullptr && DDI_DriverHeap() != nullptr) SP_FreeFilterPdev(pdev);
  DrvDisablePDEV(dhpdev);
}

HSURF SP_DrvEnableSurface(DHPDEV dhpdev) {
  return Route<&DrvEnableSurface, HSURF>(DeviceOf(dhpdev), FLT_ENABLE_SURFACE, dhpdev);
}

// The filter's entry takes nothing but the filter PDEV, while a routed call would put dhpdev in
// front of it, so this one is called directly.
VOID SP_DrvDisableSurface(DHPDEV dhpdev) {
  PDEV* pdev = DeviceOf(dhpdev);
  PVOID pFilter = SP_FilterPdev(pdev);
  if (pFilter == nullptr) {
    DrvDisableSurface(dhpdev);
    return;
  }
  if (auto disable = EntryAs<PFN_FilterPdevOnly>(SP_FilterEntry(pdev, FLT_DISABLE_SURFACE))) disable(pFilter);
}

BOOL SP_DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  PDEV* pdev = DeviceOf(pso);
  // A cancelled job never reaches the filter module; without one the driver's own document
  // start refuses it the same way.
  if (SP_FilterPdev(pdev) != nullptr && (pdev->dwJobFlags & kJobFlagCancelled) != 0) {
    Sleep(kCancelPauseMs);
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  const BOOL bResult = Route<&DrvStartDoc, BOOL>(pdev, FLT_START_DOC, pso, pwszDocName, dwJobId);
  // Set for filtered and unfiltered documents alike and whatever the result: it says that a
  // document was started, and SP_DrvResetPDEV works out the path from the filter PDEVs.
  if (pdev != nullptr) pdev->bFilterDocStarted = 1;
  return bResult;
}

BOOL SP_DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  PDEV* pdev = DeviceOf(pso);
  // The extension hears of the abort before the document is ended. The whole word is compared, so
  // 0x1 counts as an abort and 0x3 does not.
  if (pdev != nullptr && fl == kEndDocAbort) TellExtensionOfAbort(pdev);
  const BOOL bResult = Route<&DrvEndDoc, BOOL>(pdev, FLT_END_DOC, pso, fl);
  if (pdev != nullptr) {
    // Both are cleared even when ending the document failed. Clearing the job flags keeps one
    // job's cancel bit from refusing the next document on the same device.
    pdev->bFilterDocStarted = 0;
    pdev->dwJobFlags = 0;
  }
  return bResult;
}

BOOL SP_DrvStartPage(SURFOBJ* pso) { return Route<&DrvStartPage, BOOL>(DeviceOf(pso), FLT_START_PAGE, pso); }
BOOL SP_DrvSendPage(SURFOBJ* pso) { return Route<&DrvSendPage, BOOL>(DeviceOf(pso), FLT_SEND_PAGE, pso); }

// The target surface names the device; the pattern and mask are just passed along.
BOOL SP_DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                        ULONG iHatch) {
  return Route<&DrvRealizeBrush, BOOL>(DeviceOf(psoTarget), FLT_REALIZE_BRUSH, pbo, psoTarget, psoPattern, psoMask,
                                       pxlo, iHatch);
}

// Goes straight to the driver, even on a device with a filter PDEV.
BOOL SP_DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
                  MIX mix) {
  return DrvLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

BOOL SP_DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                  POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  return Route<&DrvBitBlt, BOOL>(DeviceOf(psoTrg), FLT_BITBLT, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc,
                                 pptlMask, pbo, pptlBrush, rop4);
}

// The choice is made before validation: a device source whose handle is then refused gives no
// device at all and does not fall back to the destination.
BOOL SP_DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  // A device source names the device; otherwise the destination does.
  PDEV* pdev = (psoSrc != nullptr && psoSrc->iType == STYPE_DEVICE && psoSrc->dhpdev != nullptr) ? DeviceOf(psoSrc)
                                                                                                 : DeviceOf(psoDest);
  return Route<&DrvCopyBits, BOOL>(pdev, FLT_COPYBITS, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

// Unlike SP_DrvCopyBits, the device is taken from the destination alone.
BOOL SP_DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode) {
  return Route<&DrvStretchBlt, BOOL>(DeviceOf(psoDest), FLT_STRETCHBLT, psoDest, psoSrc, psoMask, pco, pxlo, pca,
                                     pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

BOOL SP_DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                    FLONG flOptions) {
  return Route<&DrvFillPath, BOOL>(DeviceOf(pso), FLT_FILLPATH, pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL SP_DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  return Route<&DrvPaint, BOOL>(DeviceOf(pso), FLT_PAINT, pso, pco, pbo, pptlBrushOrg, mix);
}

BOOL SP_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                             LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                             FLONG flOptions) {
  return Route<&DrvStrokeAndFillPath, BOOL>(DeviceOf(pso), FLT_STROKE_AND_FILL_PATH, pso, ppo, pco, pxo, pboStroke,
                                            plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
}

BOOL SP_DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                      LINEATTRS* plineattrs, MIX mix) {
  return Route<&DrvStrokePath, BOOL>(DeviceOf(pso), FLT_STROKEPATH, pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs,
                                     mix);
}

BOOL SP_DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  return Route<&DrvTextOut, BOOL>(DeviceOf(pso), FLT_TEXTOUT, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore,
                                  pboOpaque, pptlOrg, mix);
}

// No draw escape is singled out here; the special handling is in SP_DrvEscape.
ULONG SP_DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) {
  return Route<&DrvDrawEscape, ULONG>(DeviceOf(pso), FLT_DRAWESCAPE, pso, iEsc, pco, prcl, cjIn, pvIn);
}

ULONG SP_DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  // iQueried stays 0 unless this is a support query with at least four input bytes, so the tests
  // below can read it without looking at the buffer again.
  const bool bQuery = iEsc == ESC_QUERYESCSUPPORT && pvIn != nullptr && cjIn >= sizeof(DWORD);
  const DWORD iQueried = bQuery ? ReadU32(pvIn) : 0;
  // Answered before the device is looked up, so the query succeeds even without a valid one.
  if (bQuery && iQueried == kEscJobFlags) return 1;
  PDEV* pdev = DeviceOf(pso);
  if (iEsc == kEscJobFlags) {
    if (pdev == nullptr) return 0;
    ULONG result = 0;
    // The old value is written out before the new one is read, so one call can swap them: with the
    // flags at 0 and 1 passed in, the caller gets 0 back, the flags become 1 and the result is 1.
    // The result is 0 when neither buffer can hold a DWORD.
    if (pvOut != nullptr && cjOut >= sizeof(DWORD)) {
      std::memcpy(pvOut, &pdev->dwJobFlags, sizeof(DWORD));
      result = 1;
    }
    if (pvIn != nullptr && cjIn >= sizeof(DWORD)) {
      // The word is replaced, not merged, so a caller that wants to keep other bits must read them
      // first.
      pdev->dwJobFlags = ReadU32(pvIn);
      result = 1;
    }
    return result;
  }
  if (iEsc == ESC_DEVMODE || iEsc == ESC_FILTER_DEVICE || (bQuery && iQueried == ESC_DEVMODE)) {
    return DrvEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
  }
  return Route<&DrvEscape, ULONG>(pdev, FLT_ESCAPE, pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

BOOL SP_DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                        ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  return Route<&DrvGradientFill, BOOL>(DeviceOf(psoDest), FLT_GRADIENTFILL, psoDest, pco, pxlo, pVertex, nVertex, pMesh,
                                       nMesh, prclExtents, pptlDitherOrg, ulMode);
}

// rop4 is forwarded as the DWORD declared here, and that type becomes part of the signature Route
// calls the filter's entry with.
BOOL SP_DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                         ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  return Route<&DrvStretchBltROP, BOOL>(DeviceOf(psoDest), FLT_STRETCHBLTROP, psoDest, psoSrc, psoMask, pco, pxlo, pca,
                                        pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
}

BOOL SP_DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                  POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  return Route<&DrvPlgBlt, BOOL>(DeviceOf(psoTrg), FLT_PLGBLT, psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg,
                                 pptfx, prcl, pptl, iMode);
}

BOOL SP_DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                      BLENDOBJ* pBlendObj) {
  return Route<&DrvAlphaBlend, BOOL>(DeviceOf(psoDest), FLT_ALPHABLEND, psoDest, psoSrc, pco, pxlo, prclDest, prclSrc,
                                     pBlendObj);
}

BOOL SP_DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                          RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
  return Route<&DrvTransparentBlt, BOOL>(DeviceOf(psoDst), FLT_TRANSPARENTBLT, psoDst, psoSrc, pco, pxlo, prclDst,
                                         prclSrc, iTransColor, ulReserved);
}

HANDLE SP_DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW pLogColorSpace, PVOID pvSourceProfile,
                                     ULONG cjSourceProfile, PVOID pvDestProfile, ULONG cjDestProfile,
                                     PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved) {
  if (dhpdev == nullptr) return nullptr;
  PDEV* pdev = DeviceOf(dhpdev);
  // The filter's create entry has the driver function's own signature with no filter PDEV
  // appended, which is why Route is not used.
  if (SP_FilterPdev(pdev) == nullptr) {
    return DrvIcmCreateColorTransform(dhpdev, pLogColorSpace, pvSourceProfile, cjSourceProfile, pvDestProfile,
                                      cjDestProfile, pvTargetProfile, cjTargetProfile, dwReserved);
  }
  auto create = EntryAs<PFN_DrvIcmCreateColorTransform>(SP_FilterEntry(pdev, FLT_ICM_CREATE_TRANSFORM));
  if (create == nullptr) return nullptr;
  HANDLE h = create(dhpdev, pLogColorSpace, pvSourceProfile, cjSourceProfile, pvDestProfile, cjDestProfile,
                    pvTargetProfile, cjTargetProfile, dwReserved);
  // Marks the transform as the filter's in its first four bytes, which
  // SP_DrvIcmDeleteColorTransform reads. The handle must therefore point to writable memory whose
  // first word the module leaves to this mark.
  if (h != nullptr) {
    const DWORD dwOwner = COLOR_TRANSFORM_OWNER_FILTER;
    std::memcpy(h, &dwOwner, sizeof dwOwner);
  }
  return h;
}

// Sends a transform back to whoever made it, going by the owner word, and not by whether the
// device has a filter PDEV now. A driver-made transform is thus deleted by the driver even on a
// filtered device.
BOOL SP_DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform) {
  if (dhpdev == nullptr || hcmXform == nullptr) return FALSE;
  PDEV* pdev = DeviceOf(dhpdev);
  if (pdev == nullptr) return FALSE;
  // The owner word is read only from a handle the device made and still holds: a deleted
  // handle, another device's or a foreign one is left to the device's filter module, which
  // knows its own, and refused without one.
  const bool bListed = ICM_IsDriverTransform(pdev, hcmXform) != FALSE;
  if (!bListed && SP_FilterPdev(pdev) == nullptr) return FALSE;
  // The memory behind an unlisted handle is not read; it is simply taken as the filter's.
  const DWORD dwOwner = bListed ? ReadU32(hcmXform) : COLOR_TRANSFORM_OWNER_FILTER;
  if (dwOwner == COLOR_TRANSFORM_OWNER_DRIVER) return DrvIcmDeleteColorTransform(dhpdev, hcmXform);
  if (dwOwner != COLOR_TRANSFORM_OWNER_FILTER) return FALSE;
  // A device without a filter PDEV borrows the module for the call.
  const bool bBorrowed = SP_FilterPdev(pdev) == nullptr;
  FilterModuleHold borrowed{};
  if (bBorrowed && !SP_LoadFilterModule(pdev, &borrowed)) return FALSE;
  const FilterModuleHold& hold = bBorrowed ? borrowed : pdev->FilterModule;
  auto remove = EntryAs<PFN_DrvIcmDeleteColorTransform>(SP_FilterEntry(hold, FLT_ICM_DELETE_TRANSFORM));
  const BOOL bResult = remove != nullptr ? remove(dhpdev, hcmXform) : FALSE;
  // Given back only after the delete entry has returned, because the reference keeps the module's
  // code loaded during the call.
  if (bBorrowed) SP_ReleaseFilterModule(&borrowed);
  return bResult;
}
