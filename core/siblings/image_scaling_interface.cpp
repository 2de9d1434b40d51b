/*
 * Pairs one load of the scaling module with one scaler and passes that scaler to the module's
 * function table on each call. A caller of the step methods drives Begin, Query, Step and End
 * itself, while VSCL_ScaleBitmap24 runs that same sequence over a whole bitmap. Creation decides
 * by number which of the two method sets fills the object's slots. Result bitmaps come from the
 * driver heap and go back through VSCL_FreeBitmap, and releasing the object destroys the scaler
 * before the module is unloaded.
 */
#include "core/siblings/image_scaling_interface.h"

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "plat/module.h"
#include "core/services/service_providers.h"

namespace {

void VARIT_Release(ImageScalingObject* self) {
  if (self == nullptr) return;
  // The destroy function lives in the module, so it must run before FreeLibrary.
  if (self->hScaler != nullptr && self->pTable != nullptr) self->pTable->pfnDestroy(self->hScaler);
  HMODULE module = self->hModule;
  HeapFree(QIF_DriverHeap(), 0, self);
  if (module != nullptr) FreeLibrary(module);
}

LONG VARIT_Begin(ImageScalingObject* self, const SIZEL* pSrc, const SIZEL* pDst, ULONG ulBytesPerPixel,
                 ULONG ulBitsPerPixel, ULONG ulFlags, ULONG ulFilter) {
  // Null arguments give -1 without reaching the module; otherwise its own answer is passed on,
  // where 0 from Begin means success.
  if (self == nullptr || pSrc == nullptr || pDst == nullptr) return -1;
  return self->pTable->pfnBegin(self->hScaler, pSrc->cx, pSrc->cy, pDst->cx, pDst->cy, ulBytesPerPixel, ulBitsPerPixel,
                                ulFlags, ulFilter);
}

LONG VARIT_Query(ImageScalingObject* self, const POINTL* pA, const POINTL* pB, POINTL* pC, POINTL* pD) {
  if (self == nullptr || pA == nullptr || pB == nullptr || pC == nullptr || pD == nullptr) return -1;
  // The module takes the points as single coordinates and writes the results straight into pC and
  // pD.
  return self->pTable->pfnQuery(self->hScaler, pA->x, pA->y, pB->x, pB->y, &pC->x, &pC->y, &pD->x, &pD->y);
}

ULONG VARIT_Step(ImageScalingObject* self, const BYTE* pSrcLine, BYTE* pDstLine) {
  // A missing object reports the end, so a caller looping until the finish stops at once.
  if (self == nullptr) return VARIT_STEP_FINISHED;
  return self->pTable->pfnStep(self->hScaler, pSrcLine, pDstLine);
}

LONG VARIT_End(ImageScalingObject* self) { return self != nullptr ? self->pTable->pfnEnd(self->hScaler) : -1; }

// Meant for bitmaps from NewBitmap24, whose pixels and SURFOBJ are two separate allocations. The
// pixels go first because their address is stored in the SURFOBJ.
void VSCL_FreeBitmap(ImageScalingObject*, SURFOBJ* pBitmap) {
  if (pBitmap == nullptr) return;
  HeapFree(QIF_DriverHeap(), 0, pBitmap->pvBits);
  HeapFree(QIF_DriverHeap(), 0, pBitmap);
}

SURFOBJ* NewBitmap24(const SIZEL& size) {
  // Both sides must be positive, which the caller has checked. The stride always covers the
  // pixels: a width of 5 gives 18 rounded down to 16, for 15 bytes of pixels.
  const ULONGLONG stride = static_cast<ULONGLONG>(VSCL_Stride(size.cx));
  const ULONGLONG bytes = stride * static_cast<ULONGLONG>(size.cy);
  // cjBits holds 32 bits, so a larger bitmap is refused rather than recorded with a cut-off size.
  if (bytes > 0xFFFFFFFFull) return nullptr;
  auto* bitmap = static_cast<SURFOBJ*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(SURFOBJ)));
  if (bitmap == nullptr) return nullptr;
  PVOID bits = HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(bytes));
  if (bits == nullptr) {
    HeapFree(QIF_DriverHeap(), 0, bitmap);
    return nullptr;
  }
  bitmap->sizlBitmap = size;
  bitmap->cjBits = static_cast<ULONG>(bytes);
  bitmap->pvBits = bits;
  bitmap->pvScan0 = bits;
  bitmap->lDelta = static_cast<LONG>(stride);
  bitmap->iBitmapFormat = BMF_24BPP;
  bitmap->fjBitmap = BMF_TOPDOWN;
  return bitmap;
}

SURFOBJ* VSCL_ScaleBitmap24(ImageScalingObject* self, const SURFOBJ* pSource, const SIZEL* pDstSize) {
  if (self == nullptr || pSource == nullptr || pDstSize == nullptr) return nullptr;
  // The source is walked from pvScan0 by lDelta, so a bottom-up bitmap with a negative lDelta
  // works too.
  if (pSource->iBitmapFormat != BMF_24BPP || pSource->pvScan0 == nullptr) return nullptr;
  const LONG srcWidth = pSource->sizlBitmap.cx;
  const LONG srcHeight = pSource->sizlBitmap.cy;
  const LONG dstWidth = pDstSize->cx;
  const LONG dstHeight = pDstSize->cy;
  if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return nullptr;
  SURFOBJ* bitmap = NewBitmap24(*pDstSize);
  if (bitmap == nullptr) return nullptr;
  const VaritFunctionTable* table = self->pTable;
  // The 3 and 24 are the bytes and bits per pixel. When Begin fails there is nothing to end, so
  // only the bitmap is given back.
  if (table->pfnBegin(self->hScaler, srcWidth, srcHeight, dstWidth, dstHeight, 3, 24, 0, VARIT_FILTER_LINEAR) != 0) {
    VSCL_FreeBitmap(self, bitmap);
    return nullptr;
  }
  LONG unused[4];
  // The four answers are discarded; the loop below follows its lines by the step flags alone.
  table->pfnQuery(self->hScaler, 0, 0, dstWidth, dstHeight, &unused[0], &unused[1], &unused[2], &unused[3]);

  // The module says when it is finished, but a module that never says so must neither run the
  // source or the destination past their last line nor keep the loop going: every useful step
  // takes a source line or writes a destination line, so the steps are bounded by both heights.
  const auto* src = static_cast<const BYTE*>(pSource->pvScan0);
  auto* dst = static_cast<BYTE*>(bitmap->pvScan0);
  LONG srcLine = 0;
  LONG dstLine = 0;
  ULONG flags = VARIT_STEP_CONSUMED;
  // Scaling 2 lines to 3 allows 2 + 3 + 2 = 7 steps.
  const LONGLONG stepLimit = static_cast<LONGLONG>(srcHeight) + dstHeight + 2;
  for (LONGLONG step = 0; step < stepLimit; ++step) {
    // A step gets null for its source when the previous one did not consume its line, or when the
    // source is used up.
    const bool feed = (flags & VARIT_STEP_CONSUMED) != 0 && srcLine < srcHeight;
    flags = table->pfnStep(self->hScaler, feed ? src : nullptr, dst);
    // This compares the whole value, unlike the bit tests that follow.
    if (flags == VARIT_STEP_FINISHED) break;
    if ((flags & VARIT_STEP_CONSUMED) != 0 && srcLine < srcHeight) {
      ++srcLine;
      // The pointer stays on the last line instead of moving beyond it: with 2 source lines it
      // advances once.
      if (srcLine < srcHeight) src += pSource->lDelta;
    }
    if ((flags & VARIT_STEP_WRITTEN) != 0) {
      // Leaving here, before dst moves, keeps it inside the bitmap after the last line is written.
      if (++dstLine >= dstHeight) break;
      dst += bitmap->lDelta;
    }
  }
  // Reached however the loop ended, so each successful Begin gets its End. Lines the module did
  // not write keep the zeros of the allocation.
  table->pfnEnd(self->hScaler);
  return bitmap;
}

const ImageScalingSteps kStepsTemplate = {VARIT_Release, VARIT_Begin, VARIT_Query, VARIT_Step, VARIT_End};
const BitmapScaler kBitmapScalerTemplate = {VARIT_Release, VSCL_ScaleBitmap24, VSCL_FreeBitmap};

}  // namespace

BOOL QIF_CreateVarit(PDEV* pdev, ULONG ulNumber, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  if (pdev == nullptr || (ulNumber != QIF_IMAGE_SCALING && ulNumber != QIF_IMAGE_SCALING2)) return FALSE;
  auto load = pdev->services.svc.pfnLoadDriverLibrary;
  HMODULE module = load != nullptr ? load(pdev, VARIT_MODULE_NAME) : nullptr;
  if (module == nullptr) return FALSE;
  auto getEntry = reinterpret_cast<PFN_VARITGetEntryPoint>(GetProcAddress(module, VARIT_ENTRY_EXPORT));
  const VaritFunctionTable* table = getEntry != nullptr ? getEntry(VARIT_TABLE_SELECTOR) : nullptr;
  auto* object =
      table != nullptr
          ? static_cast<ImageScalingObject*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(ImageScalingObject)))
          : nullptr;
  // One test covers a missing export, a missing table and a failed allocation, since without a
  // table no object is allocated.
  if (object == nullptr) {
    FreeLibrary(module);
    return FALSE;
  }
  VaritHandle scaler = nullptr;
  // The scaler is created for the device's full resolution, and anything but 0 is a failure.
  if (table->pfnCreate(&scaler, static_cast<LONG>(pdev->GdiInfo.ulHorzRes), static_cast<LONG>(pdev->GdiInfo.ulVertRes),
                       0) != 0) {
    // A failed creation may still have returned a handle, which must be destroyed while the module
    // is loaded.
    if (scaler != nullptr) table->pfnDestroy(scaler);
    HeapFree(QIF_DriverHeap(), 0, object);
    FreeLibrary(module);
    return FALSE;
  }
  // Only three slots are filled for this number; the other two stay null and must not be called.
  if (ulNumber == QIF_IMAGE_SCALING2) {
    object->apfnMethod[0] = AsEntry(kBitmapScalerTemplate.pfnRelease);
    object->apfnMethod[1] = AsEntry(kBitmapScalerTemplate.pfnScaleBitmap24);
    object->apfnMethod[2] = AsEntry(kBitmapScalerTemplate.pfnFreeBitmap);
  } else {
    object->apfnMethod[0] = AsEntry(kStepsTemplate.pfnRelease);
    object->apfnMethod[1] = AsEntry(kStepsTemplate.pfnBegin);
    object->apfnMethod[2] = AsEntry(kStepsTemplate.pfnQuery);
    object->apfnMethod[3] = AsEntry(kStepsTemplate.pfnStep);
    object->apfnMethod[4] = AsEntry(kStepsTemplate.pfnEnd);
  }
  object->hScaler = scaler;
  object->hModule = module;
  object->pTable = table;
  *ppObject = object;
  return TRUE;
}
