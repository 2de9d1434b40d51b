/*
 * Creates and destroys a device inside its own private heap, files the PDL module's lifecycle
 * functions in it and keeps its allocation-failure flag. PDEV_Create makes the heap and
 * PDEV_Allocate constructs the device there, with the module's state bytes behind the fixed part.
 * PDEV_DestroyHeap ends both, so no pointer into that heap may be used afterwards.
 */
#include "contracts/device/pdev.h"

#include <new>

#include "plat/heap.h"
#include "plat/kernel.h"
#include "core/device/pdev_lifecycle.h"

PDEV* PDEV_Allocate(HANDLE hHeap, SIZE_T cbPdlState) {
  // The state size comes from a module; keep the sum from wrapping.
  if (hHeap == nullptr || cbPdlState > static_cast<SIZE_T>(-1) - PDEV_FIXED_SIZE) return nullptr;
  // Zeroing matters for the module's bytes behind the fixed part, which the construction of the
  // PDEV does not cover.
  void* block = HeapAlloc(hHeap, HEAP_ZERO_MEMORY, PDEV_FIXED_SIZE + cbPdlState);
  if (block == nullptr) return nullptr;
  // The device lives in its own heap: constructed there, and destroyed there before the heap goes.
  auto* pdev = new (block) PDEV();
  pdev->hHeap = hHeap;
  return pdev;
}

PDEV* PDEV_Create(SIZE_T cbPdlState) {
  // Tested before the heap exists, so an impossible size does not cost a heap creation.
  if (cbPdlState > static_cast<SIZE_T>(-1) - PDEV_FIXED_SIZE) return nullptr;
  HANDLE hHeap = HeapCreate(0, PDEV_INITIAL_HEAP_SIZE, 0);
  if (hHeap == nullptr) return nullptr;
  PDEV* pdev = PDEV_Allocate(hHeap, cbPdlState);
  if (pdev == nullptr) HeapDestroy(hHeap);
  return pdev;
}

void PDEV_SetTailSignature(PDEV* pdev) {
  if (pdev != nullptr) pdev->dwTailSignature = PDEV_SIGNATURE;
}

// The array must hold PDL_LIFECYCLE_COUNT entries, as its length cannot be checked here. Null
// entries are copied too and replace earlier hooks.
void PDEV_StorePdlHooks(PDEV* pdev, const PFN apfnLifecycle[PDL_LIFECYCLE_COUNT]) {
  if (pdev == nullptr || apfnLifecycle == nullptr) return;
  PdlHooks& hooks = pdev->pfnPdlHook;
  hooks.pfnOrientationChanged = apfnLifecycle[PDL_ORIENTATION_CHANGED];
  hooks.pfnDisablePDEV = apfnLifecycle[PDL_DISABLE_PDEV];
  hooks.pfnSurfaceHook = apfnLifecycle[PDL_SURFACE_HOOK];
  hooks.pfnSurfaceHook2 = apfnLifecycle[PDL_SURFACE_HOOK2];
  hooks.pfnStartDoc = apfnLifecycle[PDL_START_DOC];
  hooks.pfnStartPage = apfnLifecycle[PDL_START_PAGE];
  hooks.pfnSendPage = apfnLifecycle[PDL_SEND_PAGE];
  hooks.pfnEndDoc = apfnLifecycle[PDL_END_DOC];
  hooks.pfnResetPDEV = apfnLifecycle[PDL_RESET_PDEV];
  hooks.pfnEscape = apfnLifecycle[PDL_ESCAPE];
  hooks.pfnFontManagement = apfnLifecycle[PDL_FONT_MANAGEMENT];
  hooks.pfnQueryDeviceSupport = apfnLifecycle[PDL_QUERY_DEVICE_SUPPORT];
  hooks.pfnBandOutput = apfnLifecycle[PDL_BAND_OUTPUT];
  hooks.pfnBandStart = apfnLifecycle[PDL_BAND_START];
  hooks.pfnCreateColourTransform = apfnLifecycle[PDL_CREATE_COLOR_TRANSFORM];
  hooks.pfnDeleteColourTransform = apfnLifecycle[PDL_DELETE_COLOR_TRANSFORM];
  hooks.pfnQueryDeviceInfo = apfnLifecycle[PDL_QUERY_DEVICE_INFO];
  hooks.pfnGetGlyphWidth = apfnLifecycle[PDL_GET_GLYPH_WIDTH];
  hooks.pfnGetGlyphSet = apfnLifecycle[PDL_GET_GLYPH_SET];
  hooks.pfnGetGlyphMode = apfnLifecycle[PDL_GET_GLYPH_MODE];
  hooks.pfnDocStartHook = apfnLifecycle[PDL_DOC_START_HOOK];
  hooks.pfnDocEndHook = apfnLifecycle[PDL_DOC_END_HOOK];
}

void PDEV_DestroyHeap(PDEV* pdev) {
  if (pdev == nullptr || pdev->hHeap == nullptr) return;
  // The handle is read first because it is stored inside the object about to be destroyed. The
  // destructor runs while the heap still exists, so members can free their blocks.
  HANDLE hHeap = pdev->hHeap;
  pdev->~PDEV();
  HeapDestroy(hHeap);
}

void DDI_ClearAllocFailure(PDEV* pdev) {
  if (pdev != nullptr) pdev->dwState &= ~PDEV_STATE_ALLOC_FAILED;
}

// Reports a failure once: the flag is cleared as it is read, so a second call returns FALSE.
BOOL DDI_TakeAllocFailure(PDEV* pdev) {
  if (pdev == nullptr || (pdev->dwState & PDEV_STATE_ALLOC_FAILED) == 0) return FALSE;
  pdev->dwState &= ~PDEV_STATE_ALLOC_FAILED;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return TRUE;
}
