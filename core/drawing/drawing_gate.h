// The one gate every drawing entry point passes: check the device, refuse work on aborted
// output, succeed at once while drawing is suppressed, then call the vector or the raster slot
// of the entry's pair between the call-record pre-hook and post-hook, and turn a memory failure
// into error 8. Inline so that a call costs a few loads and two indirect calls on top of its slot.
#pragma once

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "core/output/spool_output.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "core/device/pdev_lifecycle.h"

// A step that leaves the arguments as they are.
struct DDI_NoAdjust {
  template <class... A>
  void operator()(PDEV*, A&...) const {}
};

// What every drawing entry checks before it draws: the surface belongs to a sound device, the
// output has not been aborted, and drawing is not suppressed.
// Returns the PDEV to go on with, or NULL with *pbResult holding the entry's answer.
inline PDEV* DDI_GateEnter(SURFOBJ* pso, BOOL* pbResult) {
  auto* pdev = pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
  if (!PDEV_HasSignatures(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    *pbResult = FALSE;
    return nullptr;
  }
  // A memory failure of an earlier call that still succeeded must not fail this one.
  DDI_ClearAllocFailure(pdev);
  if (pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) {
    OUT_ReportAbortError(pdev);
    *pbResult = FALSE;
    return nullptr;
  }
  if (pdev->dwState & PDEV_STATE_DRAWING_SUPPRESSED) {
    *pbResult = TRUE;
    return nullptr;
  }
  return pdev;
}

// The call record's begin. FALSE when the page transform's pre-hook could not make the call's
// wrappers or copies: the slot would get GDI's untransformed objects and draw the call in the
// wrong place, so the call draws nothing and fails with error 8 (the post-hook has released
// whatever was made).
inline BOOL DDI_RunPreHook(PDEV* pdev, DWORD iDdi, void* const* ppArgs) {
  if (pdev->pfnCallRecordBegin == nullptr) return TRUE;
  pdev->pfnCallRecordBegin(pdev, iDdi, ppArgs);
  if ((pdev->dwState & PDEV_STATE_ALLOC_FAILED) == 0) return TRUE;
  if (pdev->pfnCallRecordEnd != nullptr) pdev->pfnCallRecordEnd(pdev, iDdi, ppArgs);
  DDI_TakeAllocFailure(pdev);
  return FALSE;
}

// The call itself over the slot pair of the device's drawing path: the call record's begin
// (which runs the transform's pre-hook), the slot, the record's end. `beforePre` runs before the
// pre-hook, `afterPre` between the pre-hook and the slot; both may change the arguments the slot
// receives.
template <class BeforePre, class AfterPre, class... Args>
inline BOOL DDI_GateDispatch(PDEV* pdev, DWORD iDdi, DWORD iVectorSlot, BeforePre&& beforePre, AfterPre&& afterPre,
                             Args... args) {
  const DWORD dwPath = pdev->wRenderPath == 1 ? 1 : 0;
  auto slot = EntryAs<BOOL (*)(PDEV*, Args...)>(pdev->slots.apfnSlot[iVectorSlot + dwPath]);
  if (slot == nullptr) return TRUE;
  beforePre(pdev, args...);
  void* const ppArgs[] = {static_cast<void*>(&args)...};
  if (!DDI_RunPreHook(pdev, iDdi, ppArgs)) return FALSE;
  afterPre(pdev, args...);
  pdev->dwDrawingPath = dwPath;
  BOOL bResult = slot(pdev, args...);
  if (pdev->pfnCallRecordEnd != nullptr) pdev->pfnCallRecordEnd(pdev, iDdi, ppArgs);
  if (!bResult) DDI_TakeAllocFailure(pdev);
  return bResult;
}

// The whole gate for an entry whose device comes from its first surface argument.
template <class BeforePre, class AfterPre, class... Args>
inline BOOL DDI_Gate(DWORD iDdi, DWORD iVectorSlot, BeforePre&& beforePre, AfterPre&& afterPre, SURFOBJ* pso,
                     Args... args) {
  BOOL bResult = FALSE;
  PDEV* pdev = DDI_GateEnter(pso, &bResult);
  if (pdev == nullptr) return bResult;
  return DDI_GateDispatch(pdev, iDdi, iVectorSlot, beforePre, afterPre, pso, args...);
}
