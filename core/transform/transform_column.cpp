// The transform-aware column of the engine call table, pair by pair, and the pieces of the
// wrapped-object layer that the services interface and the switch call.
#include "contracts/function_cast.h"
#include "core/transform/page_transform_switch.h"
#include "contracts/device/pdev.h"
#include "core/transform/transform_object_services.h"
#include "core/transform/wrapped_objects.h"

namespace {

template <typename F>
PFN Entry(F fn) {
  return AsEntry(fn);
}

// Each entry must stand at the same index as its partner in the engine column, since XF_Create
// joins the two by index alone. Pair 21 gives the matrix with the page's turn worked in, while
// pair 23 gives the engine's matrix as it is. Pair 29 is null, so it can't be called through this
// column.
const PFN kTransformColumn[GDI_CALL_PAIRS] = {
    Entry(XF_CLIPOBJ_cEnumStart),
    Entry(XF_CLIPOBJ_bEnum),
    Entry(XF_CLIPOBJ_ppoGetPath),
    Entry(XF_FONTOBJ_cGetAllGlyphHandles),
    Entry(XF_FONTOBJ_cGetGlyphs),
    Entry(XF_FONTOBJ_pifi),
    Entry(XF_FONTOBJ_pvTrueTypeFontFile),
    Entry(XF_FONTOBJ_pxoGetXform),
    Entry(XF_FONTOBJ_vGetInfo),
    Entry(XF_FONTOBJ_pfdg),
    Entry(XF_FONTOBJ_pQueryGlyphAttrs),
    Entry(XF_PATHOBJ_vEnumStart),
    Entry(XF_PATHOBJ_bEnum),
    Entry(XF_PATHOBJ_vEnumStartClipLines),
    Entry(XF_PATHOBJ_bEnumClipLines),
    Entry(XF_PATHOBJ_vGetBounds),
    Entry(XF_STROBJ_vEnumStart),
    Entry(XF_STROBJ_bEnum),
    Entry(XF_STROBJ_dwGetCodePage),
    Entry(XF_STROBJ_bEnumPositionsOnly),
    Entry(XF_STROBJ_bGetAdvanceWidths),
    Entry(XF_XFORMOBJ_iGetXform),
    Entry(XF_XFORMOBJ_bApplyXform),
    Entry(XF_XFORMOBJ_iGetXformPlain),
    Entry(XF_EngPlgBlt),
    Entry(XF_EngStretchBltROP),
    Entry(XF_EngAlphaBlend),
    Entry(XF_EngGradientFill),
    Entry(XF_EngTransparentBlt),
    nullptr,  // the lock slot decides by itself
    Entry(XF_EngUnlockSurface),
    Entry(XF_EngDeletePath),
    Entry(XF_EngBitBlt),
    Entry(XF_EngStretchBlt),
    Entry(XF_EngCopyBits),
    Entry(XF_EngTextOut),
    Entry(XF_EngStrokePath),
    Entry(XF_EngFillPath),
    Entry(XF_EngStrokeAndFillPath),
    Entry(XF_EngLineTo),
    Entry(XF_EngPaint),
    Entry(XF_EngCreateBitmap),
    Entry(XF_EngDeleteSurface),
    Entry(XF_EngEraseSurface),
};

}  // namespace

const PFN* XF_TransformColumn() { return kTransformColumn; }

// Outside transform mode objects are not taken for wrappers, so the pointer comes back as it went
// in.
PVOID XF_GetOriginalObject(PDEV* pdev, PVOID pvObject) {
  if (pdev == nullptr || !pdev->bXformMode || pvObject == nullptr) return pvObject;
  return XF_SourceOf(pvObject);
}

BOOL XF_GetSourceArea(SURFOBJ* psoWrapped, RECTL* prcl) {
  if (psoWrapped == nullptr || prcl == nullptr) return FALSE;
  WrapHeader* head = XF_HeaderOf(psoWrapped);
  // The kind is checked before the cast because rclSourceArea belongs to a surface's header.
  if (head == nullptr || head->iKind != XF_WRAP_SURFACE) return FALSE;
  *prcl = reinterpret_cast<SurfaceWrapHeader*>(head)->rclSourceArea;
  return TRUE;
}

// Locks the surface and wraps it when the device has a transform; otherwise the caller gets the
// engine's own surface. XF_EngUnlockSurface undoes both steps.
SURFOBJ* XF_EngLockSurface(PDEV* pdev, HSURF hsurf) {
  SURFOBJ* pso = EngLockSurface(hsurf);
  if (pso == nullptr || pdev == nullptr || pdev->pXform == nullptr) return pso;
  SURFOBJ* wrapped = XF_WrapSurface(pso, pdev->pXform, FALSE);
  // With no wrapper to return, the caller could not release the lock later, so it is given back
  // here and the result is NULL.
  if (wrapped == nullptr) EngUnlockSurface(pso);
  return wrapped;
}

// A clip that is not wrapped, or a wrapper of another kind, is left alone without any report.
void XF_SetClipRepeat(CLIPOBJ* pcoWrapped, BOOL bSame) {
  WrapHeader* head = XF_HeaderOf(pcoWrapped);
  if (head != nullptr && head->iKind == XF_WRAP_CLIP)
    reinterpret_cast<ClipWrapHeader*>(head)->bSameClip = bSame ? 1 : 0;
}
