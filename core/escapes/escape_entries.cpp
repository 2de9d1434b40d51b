// The escape entry points: printer escapes go to the PDL module first and then to the core's
// escape handler; drawing escapes go through the drawing-escape slot, whose default answers only
// the support query for itself.
#include "core/gate/ddi_guard.h"
#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "core/escapes/escape_handler.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "plat/kernel.h"
#include "core/services/service_functions.h"
#include "core/gate/device_check.h"

namespace {

constexpr ULONG kFailed = 0xFFFFFFFFu;

using PFN_DrawEscapeSlot = ULONG (*)(PDEV*, SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID);

// NULL for a missing surface (no error code) and for an invalid device (error 87).
PDEV* DeviceOf(SURFOBJ* pso) {
  if (pso == nullptr) return nullptr;
  auto* pdev = reinterpret_cast<PDEV*>(pso->dhpdev);
  if (DDI_IsValidPDEV(pdev)) return pdev;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

}  // namespace

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  return DDI_Guarded(u"DrvEscape", 0ul, [&]() -> ULONG {
    PDEV* pdev = DeviceOf(pso);
    if (pdev == nullptr) return kFailed;
    if (PFN pfnPdlEscape = pdev->pfnPdlHook.pfnEscape) {
      DWORD bHandled = 0;
      const ULONG result = EntryAs<PFN_PdlEscape>(pfnPdlEscape)(pdev, pso, iEsc, cjIn, pvIn, cjOut, pvOut, &bHandled);
      if (bHandled) return result;
    }
    return ESC_Dispatch(pdev, pso, iEsc, cjIn, pvIn, cjOut, pvOut);
  });
}

ULONG DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) {
  return DDI_Guarded(u"DrvDrawEscape", 0ul, [&]() -> ULONG {
    PDEV* pdev = DeviceOf(pso);
    if (pdev == nullptr) return kFailed;
    auto slot = EntryAs<PFN_DrawEscapeSlot>(pdev->slots.apfnSlot[GFX_DRAWESCAPE]);
    if (slot == nullptr) slot = &ESC_DrawEscapeDefault;
    return slot(pdev, pso, iEsc, pco, prcl, cjIn, pvIn);
  });
}

ULONG ESC_DrawEscapeDefault(PDEV*, SURFOBJ*, ULONG iEsc, CLIPOBJ*, RECTL*, ULONG cjIn, PVOID pvIn) {
  if (iEsc != ESC_QUERYESCSUPPORT) return 0;
  if (pvIn == nullptr || cjIn < sizeof(DWORD)) return kFailed;
  const BYTE* in = static_cast<const BYTE*>(pvIn);
  const DWORD iQueried = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<DWORD>(in[3]) << 24);
  return iQueried == ESC_QUERYESCSUPPORT ? 1 : 0;
}
