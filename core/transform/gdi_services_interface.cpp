/*
 * Gives a device an object full of GDI calls whose targets can change while the object is in use.
 * Most slots are instances of Forward, which asks SelectedFunction on each call for the engine's
 * or the transform's half of a numbered pair. The handwritten slots decide for themselves.
 * QIF_CreateGdiServices copies the template into a heap object tied to one device, and the release
 * slot frees it.
 */
#include "contracts/services/gdi_services_interface.h"

#include <type_traits>

#include "contracts/function_cast.h"
#include "core/transform/page_transform_switch.h"
#include "contracts/device/pdev.h"
#include "core/services/renderer_entries.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"
#include "core/transform/gdi_services_provider.h"

namespace {

// The function a forwarding slot calls: the selected column of its pair, or the engine's own
// function when the owner has no call table (a device whose enable did not get that far).
PFN SelectedFunction(GDIIF self, DWORD iPair, PFN pfnEngine) {
  if (self == nullptr || self->pdev == nullptr || self->pdev->pXform == nullptr) return pfnEngine;
  // The column is read again on every call, so a switch reaches objects already handed out. iPair
  // indexes aPairs directly and must lie within it.
  const GdiCallTable& calls = self->pdev->pXform->calls;
  const GdiCallPair& pair = calls.aPairs[iPair];
  return calls.iColumn == GDI_COLUMN_TRANSFORM ? pair.pfnTransform : pair.pfnEngine;
}

template <DWORD Pair, auto EngineFn>
struct Forward;

// Deduces the result and parameter types from the engine function, so the slot takes a GDIIF
// followed by exactly that function's parameters.
template <DWORD Pair, typename R, typename... A, R (*EngineFn)(A...)>
struct Forward<Pair, EngineFn> {
  static R Call(GDIIF self, A... args) {
    using Fn = R (*)(A...);
    Fn fn = EntryAs<Fn>(SelectedFunction(self, Pair, AsEntry(EngineFn)));
    // An empty entry answers like an engine call that did nothing.
    if (fn == nullptr) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    return fn(args...);
  }
};

void GDIIF_Release(GDIIF self) {
  if (self != nullptr) HeapFree(QIF_DriverHeap(), 0, self);
}

BOOL GDIIF_GetSourceArea(GDIIF self, SURFOBJ* pso, RECTL* prcl) {
  // Outside transform mode the answer is FALSE and the rectangle stays as the caller passed it.
  if (self == nullptr || self->pdev == nullptr || !self->pdev->bXformMode) return FALSE;
  return XF_GetSourceArea(pso, prcl);
}

// Goes by bXformMode instead of the table's column, and passes the device along, which a Forward
// slot does not do. Pair 29 is therefore absent from the template.
SURFOBJ* GDIIF_EngLockSurface(GDIIF self, HSURF hsurf) {
  if (self != nullptr && self->pdev != nullptr && self->pdev->bXformMode) return XF_EngLockSurface(self->pdev, hsurf);
  return EngLockSurface(hsurf);
}

BOOL GDIIF_EraseArea(GDIIF self, SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  PDEV* pdev = self != nullptr ? self->pdev : nullptr;
  if (pdev != nullptr && pdev->pRenderer != nullptr) {
    using Erase = BOOL (*)(PDEV*, PVOID, RECTL*);
    // The renderer's entry has no colour parameter, so iColor matters only on the engine path
    // below.
    auto erase = EntryAs<Erase>(RDR_Entry(pdev, RDR_ENTRY_ERASE_SURFACE));
    if (erase == nullptr) return FALSE;
    return erase(pdev, XF_GetOriginalObject(pdev, pso), prcl);
  }
  if (pso == nullptr || pso->iType != STYPE_BITMAP) return FALSE;
  return Forward<43, EngEraseSurface>::Call(self, pso, prcl, iColor);
}

// Initialised by position, so the order must follow the fields of GdiServicesEntries. The number
// in Forward is the pair index, not the slot: EngPlgBlt uses pair 24 but sits in slot 26 counted
// from zero, because the release and source-area slots have no pair.
const GdiServicesEntries kTemplate = {
    GDIIF_Release,
    Forward<0, CLIPOBJ_cEnumStart>::Call,
    Forward<1, CLIPOBJ_bEnum>::Call,
    Forward<2, CLIPOBJ_ppoGetPath>::Call,
    Forward<3, FONTOBJ_cGetAllGlyphHandles>::Call,
    Forward<4, FONTOBJ_cGetGlyphs>::Call,
    Forward<5, FONTOBJ_pifi>::Call,
    Forward<6, FONTOBJ_pvTrueTypeFontFile>::Call,
    Forward<7, FONTOBJ_pxoGetXform>::Call,
    Forward<8, FONTOBJ_vGetInfo>::Call,
    Forward<9, FONTOBJ_pfdg>::Call,
    Forward<10, FONTOBJ_pQueryGlyphAttrs>::Call,
    Forward<11, PATHOBJ_vEnumStart>::Call,
    Forward<12, PATHOBJ_bEnum>::Call,
    Forward<13, PATHOBJ_vEnumStartClipLines>::Call,
    Forward<14, PATHOBJ_bEnumClipLines>::Call,
    Forward<15, PATHOBJ_vGetBounds>::Call,
    Forward<16, STROBJ_vEnumStart>::Call,
    Forward<17, STROBJ_bEnum>::Call,
    Forward<18, STROBJ_dwGetCodePage>::Call,
    Forward<19, STROBJ_bEnumPositionsOnly>::Call,
    Forward<20, STROBJ_bGetAdvanceWidths>::Call,
    GDIIF_GetSourceArea,
    Forward<21, XFORMOBJ_iGetXform>::Call,
    Forward<22, XFORMOBJ_bApplyXform>::Call,
    Forward<23, XFORMOBJ_iGetXform>::Call,
    Forward<24, EngPlgBlt>::Call,
    Forward<25, EngStretchBltROP>::Call,
    Forward<26, EngAlphaBlend>::Call,
    Forward<27, EngGradientFill>::Call,
    Forward<28, EngTransparentBlt>::Call,
    GDIIF_EngLockSurface,
    Forward<30, EngUnlockSurface>::Call,
    Forward<31, EngDeletePath>::Call,
    Forward<32, EngBitBlt>::Call,
    Forward<33, EngStretchBlt>::Call,
    Forward<34, EngCopyBits>::Call,
    Forward<35, EngTextOut>::Call,
    Forward<36, EngStrokePath>::Call,
    Forward<37, EngFillPath>::Call,
    Forward<38, EngStrokeAndFillPath>::Call,
    Forward<39, EngLineTo>::Call,
    Forward<40, EngPaint>::Call,
    Forward<41, EngCreateBitmap>::Call,
    Forward<42, EngDeleteSurface>::Call,
    GDIIF_EraseArea,
};

}  // namespace

const GdiServicesEntries* GDIIF_Template() { return &kTemplate; }

BOOL QIF_CreateGdiServices(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  auto* object =
      static_cast<GdiServicesInterface*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(GdiServicesInterface)));
  if (object == nullptr) return FALSE;
  object->entries = kTemplate;
  // The device is only referenced: releasing the object leaves it alone, so it has to outlive the
  // object.
  object->pdev = pdev;
  *ppObject = object;
  return TRUE;
}
