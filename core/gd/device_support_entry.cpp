// The device-support query: the PDL module answers what the device can do for a call the engine
// is about to make.
#include "core/gd/ddi_guard.h"
#include "core/gd/driver_services.h"
#include "core/gd/driver_state.h"
#include "core/gd/function_cast.h"
#include "core/gd/pdev.h"
#include "plat/kernel.h"

namespace {

using PFN_PdlQueryDeviceSupport = BOOL (*)(PDEV*, SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);

}  // namespace

BOOL DrvQueryDeviceSupport(SURFOBJ* pso, XLATEOBJ* pxlo, XFORMOBJ* pxo, ULONG iType, ULONG cjIn, PVOID pvIn,
                           ULONG cjOut, PVOID pvOut) {
  return DDI_Guarded<BOOL>(u"DrvQueryDeviceSupport", FALSE, [&]() -> BOOL {
    auto* pdev = pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
    if (!DDI_IsValidPDEV(pdev)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    auto query = EntryAs<PFN_PdlQueryDeviceSupport>(pdev->pfnPdlHook.pfnQueryDeviceSupport);
    if ((pdev->dwState & (PDEV_STATE_OUTPUT_ABORTED | PDEV_STATE_DRAWING_SUPPRESSED)) != 0 || query == nullptr) {
      SVC_RestoreLastError(pdev);
      return FALSE;
    }
    return query(pdev, pso, pxlo, pxo, iType, cjIn, pvIn, cjOut, pvOut);
  });
}
