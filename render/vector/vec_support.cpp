// What every part of the vector layer shares: typed calls of the PDL module's primitives, the
// engine services, the call record and rectangle arithmetic.
#include "contracts/function_cast.h"
#include "contracts/services/service_objects.h"
#include "render/vector/vec_layer.h"

// Gives the vector layer its typed access to the module's primitives, along with state flags,
// rectangle arithmetic and objects queried from the PDEV's services. Each VecP_ wrapper fixes an
// index and a signature and hands both to CallPrimitive, which answers FALSE when the entry is
// absent. Colour transforms are queried afresh on each call and have to be released by the caller,
// while the clip list is queried once and then kept in the PDEV.
PFN Vec_Primitive(PDEV* pdev, DWORD index) {
  const DWORD primitive = SLOT_PrimitiveOfIndex(index);
  return primitive < GFX_PRIMITIVE_COUNT ? pdev->slots.apfnPrimitive[primitive] : nullptr;
}

namespace {

// F must match the real signature of the entry at index, since nothing here can check it. A FALSE
// result may mean a missing primitive or one that failed; callers cannot tell the two apart.
template <typename F, typename... A>
BOOL CallPrimitive(PDEV* pdev, DWORD index, A... args) {
  F fn = Vec_Prim<F>(pdev, index);
  return fn != nullptr ? fn(pdev, args...) : FALSE;
}

}  // namespace

BOOL VecP_ResetClip(PDEV* pdev) { return CallPrimitive<BOOL (*)(PDEV*)>(pdev, PRIM_RESET_CLIP); }
BOOL VecP_SetClipRect(PDEV* pdev, const RECTL* rect) {
  return CallPrimitive<BOOL (*)(PDEV*, const RECTL*)>(pdev, PRIM_SET_CLIP_RECT, rect);
}
BOOL VecP_SetRop2(PDEV* pdev, LONG mix) { return CallPrimitive<BOOL (*)(PDEV*, LONG)>(pdev, PRIM_SET_ROP2, mix); }
BOOL VecP_SetRopDefault(PDEV* pdev, DWORD mode) {
  return CallPrimitive<BOOL (*)(PDEV*, DWORD)>(pdev, PRIM_SET_ROP_DEFAULT, mode);
}
BOOL VecP_SetRop3(PDEV* pdev, DWORD rop) { return CallPrimitive<BOOL (*)(PDEV*, DWORD)>(pdev, PRIM_SET_ROP3, rop); }
BOOL VecP_SendPath(PDEV* pdev, PATHOBJ* ppo) {
  return CallPrimitive<BOOL (*)(PDEV*, PATHOBJ*, DWORD)>(pdev, PRIM_SEND_PATH, ppo, 1);
}
BOOL VecP_PaintPath(PDEV* pdev, DWORD paintType) {
  return CallPrimitive<BOOL (*)(PDEV*, DWORD)>(pdev, PRIM_PAINT_PATH, paintType);
}
BOOL VecP_SetFillMode(PDEV* pdev, FLONG options) {
  return CallPrimitive<BOOL (*)(PDEV*, FLONG)>(pdev, PRIM_SET_FILL_MODE, options);
}
BOOL VecP_DrawLine(PDEV* pdev, POINTL from, POINTL to) {
  return CallPrimitive<BOOL (*)(PDEV*, POINTL, POINTL)>(pdev, PRIM_DRAW_LINE, from, to);
}
BOOL VecP_DrawShape(PDEV* pdev, const RECTL* rect, DWORD paintType) {
  return CallPrimitive<BOOL (*)(PDEV*, const RECTL*, DWORD)>(pdev, PRIM_DRAW_SHAPE, rect, paintType);
}
BOOL VecP_DrawPolyline(PDEV* pdev, const POINTL* points, DWORD count, DWORD closed, DWORD paintType) {
  return CallPrimitive<BOOL (*)(PDEV*, const POINTL*, DWORD, DWORD, DWORD)>(pdev, PRIM_DRAW_POLYLINE, points, count,
                                                                            closed, paintType);
}

GDIIF Vec_Gdi(PDEV* pdev) { return pdev->pGdiServices; }

// The flag is only added, so other state bits survive. When the service exists it is used in place
// of writing dwState directly, and Vec_FallbackStopped reads the state by the same preference.
void Vec_SetOutOfMemory(PDEV* pdev) {
  if (auto set = pdev->services.svc.pfnSetStateFlags) {
    set(pdev, PDEV_STATE_ALLOC_FAILED);
  } else {
    pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
  }
}

// Either flag is enough to stop: a failed allocation recorded by Vec_SetOutOfMemory or aborted
// output.
BOOL Vec_FallbackStopped(PDEV* pdev) {
  auto get = pdev->services.svc.pfnGetStateFlags;
  const ULONG flags = get != nullptr ? get(pdev) : pdev->dwState;
  return (flags & (PDEV_STATE_ALLOC_FAILED | PDEV_STATE_OUTPUT_ABORTED)) != 0;
}

// DDIREC_POP_NOTHING marks a call that has no record to take back, so it must not reach the
// service.
void Vec_Pop(PDEV* pdev, DdiCallRecord* saved) {
  if (saved == DDIREC_POP_NOTHING) return;
  if (auto pop = pdev->services.svc.pfnDdiRecPop) pop(pdev, saved);
}

// Returns which axes were swapped: bit 1 for left and right, bit 2 for top and bottom. {10, 20, 0,
// 5} becomes {0, 5, 10, 20} and returns 3; null returns 0.
DWORD RectNormalize(RECTL* r) {
  if (r == nullptr) return 0;
  DWORD swapped = 0;
  if (r->left > r->right) {
    const LONG t = r->left;
    r->left = r->right;
    r->right = t;
    swapped |= 1;
  }
  if (r->top > r->bottom) {
    const LONG t = r->top;
    r->top = r->bottom;
    r->bottom = t;
    swapped |= 2;
  }
  return swapped;
}

// Overwrites a even when the result is FALSE, so callers that still need the old rectangle must
// copy it first. Rectangles that merely touch do not intersect: right 10 against left 10 leaves no
// width.
BOOL RectIntersect(RECTL* a, const RECTL* b) {
  if (a->left < b->left) a->left = b->left;
  if (a->top < b->top) a->top = b->top;
  if (a->right > b->right) a->right = b->right;
  if (a->bottom > b->bottom) a->bottom = b->bottom;
  return a->left < a->right && a->top < a->bottom;
}

// All four comparisons are strict, so a rectangle sharing an edge with outer, or equal to it, is
// not contained.
BOOL RectContains(const RECTL* inner, const RECTL* outer) {
  return outer->left < inner->left && outer->top < inner->top && inner->right < outer->right &&
         inner->bottom < outer->bottom;
}

namespace {

// These are positions in the queried object's entry table and must stay in step with its layout; a
// wrong one would call another function through the wrong signature.
constexpr unsigned kTransformSelectBrush = 5;
constexpr unsigned kTransformSelectTranslation = 6;

PVOID QueryColourTransform(PDEV* pdev) {
  auto query = pdev->services.svc.pfnQueryInterface;
  PVOID object = nullptr;
  if (query == nullptr || !query(pdev, QIF_APP_COLOR_MANAGEMENT, &object)) return nullptr;
  return object;
}

}  // namespace

// The object is returned even when it has no select entry or the selection fails, as that result
// is not looked at. A non-null return goes back through Vec_ReleaseColourTransform.
PVOID Vec_ColourTransformForBrush(PDEV* pdev, BRUSHOBJ* pbo) {
  PVOID object = QueryColourTransform(pdev);
  if (object == nullptr) return nullptr;
  using PFN_SelectBrush = BOOL (*)(PVOID, BRUSHOBJ*);
  if (auto select = EntryAs<PFN_SelectBrush>(EntryAt(object, kTransformSelectBrush))) select(object, pbo);
  return object;
}

PVOID Vec_ColourTransformForTranslation(PDEV* pdev, XLATEOBJ* pxlo) {
  PVOID object = QueryColourTransform(pdev);
  if (object == nullptr) return nullptr;
  using PFN_SelectTranslation = BOOL (*)(PVOID, XLATEOBJ*);
  if (auto select = EntryAs<PFN_SelectTranslation>(EntryAt(object, kTransformSelectTranslation))) select(object, pxlo);
  return object;
}

void Vec_ReleaseColourTransform(PVOID object) { QIF_Release(QIF_APP_COLOR_MANAGEMENT, object); }

ClipRectList* Vec_ClipList(PDEV* pdev) {
  // Only a successful query is stored, so after a failure the next call asks again and this one
  // returns null.
  if (pdev->Drawing.pClipList == nullptr) {
    auto query = pdev->services.svc.pfnQueryInterface;
    PVOID object = nullptr;
    if (query != nullptr && query(pdev, QIF_CLIP_LIST, &object)) pdev->Drawing.pClipList = object;
  }
  return static_cast<ClipRectList*>(pdev->Drawing.pClipList);
}
