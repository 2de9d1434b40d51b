// The band loop of the raster path: the engine records a page on a banding surface and plays it
// back band by band; the renderer decides the bands and renders each, and the last band (or an
// aborted output) ends the page.
#include "core/gate/ddi_guard.h"
#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "contracts/function_cast.h"
#include "core/services/renderer_entries.h"
#include "plat/kernel.h"
#include "core/services/service_functions.h"
#include "core/gate/device_check.h"

namespace {

using PFN_RendererBand = BOOL (*)(PDEV*, SURFOBJ*, POINTL*);

constexpr WORD kRasterPath = 1;
constexpr LONG kNoMoreBands = -1;
constexpr DWORD kBandError = ERROR_INVALID_DATA;  // 13

PDEV* DeviceOf(SURFOBJ* pso) {
  auto* pdev = pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
  if (DDI_IsValidPDEV(pdev)) return pdev;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// A band the renderer could not produce is output lost: the page still ends in order, but the
// page and the job report the failure.
void NoteBandFailure(PDEV* pdev) {
  SVC_SetLastError(pdev, kBandError);
  pdev->dwState |= PDEV_STATE_OUTPUT_FAILED;
}

}  // namespace

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  return DDI_Guarded<BOOL>(u"DrvStartBanding", FALSE, [&]() -> BOOL {
    PDEV* pdev = DeviceOf(pso);
    if (pdev == nullptr) return FALSE;
    if (auto start = EntryAs<PFN_RendererBand>(RDR_Entry(pdev, RDR_ENTRY_START_BANDING))) start(pdev, pso, pptl);
    return TRUE;
  });
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  return DDI_Guarded<BOOL>(u"DrvNextBand", FALSE, [&]() -> BOOL {
    PDEV* pdev = DeviceOf(pso);
    if (pdev == nullptr) return FALSE;
    if (pdev->wRenderPath != kRasterPath) {
      SVC_SetLastError(pdev, kBandError);
      SVC_RestoreLastError(pdev);
      return FALSE;
    }
    if (pptl == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    pptl->x = 0;
    pptl->y = 0;
    if (pdev->pRenderer != nullptr) {
      auto next = EntryAs<PFN_RendererBand>(RDR_Entry(pdev, RDR_ENTRY_NEXT_BAND));
      if (next == nullptr || !next(pdev, pso, pptl)) NoteBandFailure(pdev);
    }
    if (pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) {
      DrvSendPage(pso);
      pptl->x = kNoMoreBands;
      pptl->y = kNoMoreBands;
    } else if (pptl->x == kNoMoreBands && pptl->y == kNoMoreBands) {
      DrvSendPage(pso);
    }
    return TRUE;
  });
}
