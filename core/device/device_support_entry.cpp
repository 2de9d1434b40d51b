// The device-support query: the PDL module answers what the device can do for a call the engine
// is about to make.
#include "core/transform/argument_transforms.h"
#include "core/gate/ddi_guard.h"
#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "core/transform/wrapped_objects.h"
#include "plat/kernel.h"
#include "core/services/service_functions.h"
#include "core/gate/device_check.h"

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
    if (!pdev->bXformMode) return query(pdev, pso, pxlo, pxo, iType, cjIn, pvIn, cjOut, pvOut);
    // On a transformed page the PDL module meets the objects as the drawing calls hand them to
    // it: wrapped. A wrapper that cannot be made is a lack of memory, not an answer.
    auto* psoWrapped = static_cast<SURFOBJ*>(XF_WrapObject(pdev, pso, XF_WRAP_SURFACE, nullptr));
    auto* pxoWrapped =
        pxo != nullptr ? static_cast<XFORMOBJ*>(XF_WrapObject(pdev, pxo, XF_WRAP_XFORM, nullptr)) : nullptr;
    BOOL bResult = FALSE;
    if (psoWrapped == nullptr || (pxo != nullptr && pxoWrapped == nullptr)) {
      pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else {
      bResult = query(pdev, psoWrapped, pxlo, pxoWrapped, iType, cjIn, pvIn, cjOut, pvOut);
    }
    if (pxoWrapped != nullptr) XF_UnwrapObject(pdev, pxoWrapped);
    if (psoWrapped != nullptr) XF_UnwrapObject(pdev, psoWrapped);
    return bResult;
  });
}
