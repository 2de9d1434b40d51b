/*
 * Prepares the arguments of a drawing call for a transformed page: engine objects are wrapped by
 * kind, and rectangles, points, line widths and meshes are mapped into outputs the caller
 * supplies. XF_MapArray does the coordinate work for all of them. Wrapping and unwrapping form a
 * pair, the first choosing by the kind it is given and the second by the kind in the wrapper's
 * header. XF_MapBlitSource needs the source surface already wrapped, because it leaves the mapped
 * source area in that header.
 */
#include "core/transform/argument_transforms.h"

#include <cstring>
#include <utility>

#include "core/transform/page_transform.h"
#include "contracts/device/pdev.h"
#include "core/transform/wrapped_objects.h"

PVOID XF_WrapObject(PDEV* pdev, PVOID pvObject, DWORD iKind, DWORD* pcOut) {
  // With the mode off the object passes through whatever its kind. The mode must stay the same
  // until the matching unwrap, which does nothing when it finds the mode off and would leave the
  // wrapper allocated.
  if (pdev == nullptr || !pdev->bXformMode) return pvObject;
  TransformBlock* block = pdev->pXform;
  switch (iKind) {
    case XF_WRAP_SURFACE: return XF_WrapSurface(static_cast<SURFOBJ*>(pvObject), block, TRUE);
    case XF_WRAP_PATH: return XF_WrapPath(static_cast<PATHOBJ*>(pvObject), block, FALSE);
    case XF_WRAP_CLIP: return XF_WrapClip(static_cast<CLIPOBJ*>(pvObject), block);
    // Strings alone use pcOut; for the other kinds it is left untouched.
    case XF_WRAP_STRING: return XF_WrapString(static_cast<STROBJ*>(pvObject), block, pcOut);
    case XF_WRAP_FONT: return XF_WrapFont(static_cast<FONTOBJ*>(pvObject), block);
    case XF_WRAP_XFORM: return XF_WrapXform(static_cast<XFORMOBJ*>(pvObject), block);
    default: return nullptr;
  }
}

void XF_UnwrapObject(PDEV* pdev, PVOID pvObject) {
  if (pdev == nullptr || !pdev->bXformMode || pvObject == nullptr) return;
  // The kind comes from the header, so the caller need not remember it, and an object without a
  // header is left alone.
  WrapHeader* head = XF_HeaderOf(pvObject);
  if (head == nullptr) return;
  switch (head->iKind) {
    case XF_WRAP_SURFACE: XF_UnwrapSurface(static_cast<SURFOBJ*>(pvObject)); break;
    case XF_WRAP_PATH: XF_UnwrapPath(static_cast<PATHOBJ*>(pvObject)); break;
    case XF_WRAP_CLIP: XF_UnwrapClip(static_cast<CLIPOBJ*>(pvObject)); break;
    case XF_WRAP_STRING: XF_UnwrapString(static_cast<STROBJ*>(pvObject)); break;
    case XF_WRAP_FONT: XF_UnwrapFont(static_cast<FONTOBJ*>(pvObject)); break;
    case XF_WRAP_XFORM: XF_UnwrapXform(static_cast<XFORMOBJ*>(pvObject)); break;
    default: break;
  }
}

BOOL XF_KeepNonEmpty(RECTL* prclTransformed, const RECTL* prclGiven) {
  if (prclTransformed == nullptr || prclGiven == nullptr) return TRUE;
  // Given edges 10 and 11 that both land on 5 become 5 and 6. Inequality is tested rather than
  // order, so reversed edges also count as not empty.
  if (prclGiven->right != prclGiven->left && prclTransformed->right == prclTransformed->left) ++prclTransformed->right;
  if (prclGiven->bottom != prclGiven->top && prclTransformed->bottom == prclTransformed->top) ++prclTransformed->bottom;
  return TRUE;
}

BOOL XF_MapBlitSource(PDEV* pdev, SURFOBJ* psoWrappedSrc, POINTL* pptlOut, const RECTL* prclTrg,
                      const POINTL* pptlSrc) {
  // A source with a device handle of its own is not mapped here and gives FALSE.
  if (psoWrappedSrc == nullptr || psoWrappedSrc->dhsurf != nullptr || prclTrg == nullptr) return FALSE;
  auto* source = static_cast<SURFOBJ*>(XF_SourceOf(psoWrappedSrc));
  RECTL r = *prclTrg;
  if (pptlSrc != nullptr) {
    // The source rectangle takes its size from the target: a target from 100 to 150 with a source
    // point at 20 reads 20 to 70. Without a source point the target rectangle itself is mapped and
    // pptlOut is not written.
    r = {pptlSrc->x, pptlSrc->y, pptlSrc->x + (prclTrg->right - prclTrg->left),
         pptlSrc->y + (prclTrg->bottom - prclTrg->top)};
  }
  RECTL mapped = r;
  XF_MapArray(pdev, &mapped, &r, 1, XF_KIND_RECTL, source);
  if (pptlSrc != nullptr && pptlOut != nullptr) *pptlOut = {mapped.left, mapped.top};
  WrapHeader* head = XF_HeaderOf(psoWrappedSrc);
  // The kind is checked before the cast because only surface wrappers carry the source area.
  if (head != nullptr && head->iKind == XF_WRAP_SURFACE)
    reinterpret_cast<SurfaceWrapHeader*>(head)->rclSourceArea = mapped;
  return TRUE;
}

BOOL XF_MapLineAttrs(PDEV* pdev, LINEATTRS* plaOut, const LINEATTRS* pla, SURFOBJ* pso, FLOAT_LONG* pStyleOut) {
  if (plaOut == nullptr || pla == nullptr) return FALSE;
  *plaOut = *pla;
  // Only geometric lines keep a floating-point width; for cosmetic lines the same union holds an
  // integer, which must not be mapped as a float.
  if (pla->fl & LA_GEOMETRIC) {
    FLOAT width = pla->elWidth.e;
    XF_MapArray(pdev, &width, &width, 1, XF_KIND_FLOAT, pso);
    plaOut->elWidth.e = width;
  }
  if (pStyleOut != nullptr) {
    // pStyleOut must have room for cstyle entries, which are copied as they are. plaOut points at
    // this buffer, so it must outlive the drawing call.
    if (pla->pstyle != nullptr && pla->cstyle != 0) {
      std::memcpy(pStyleOut, pla->pstyle, static_cast<SIZE_T>(pla->cstyle) * sizeof(FLOAT_LONG));
    }
    plaOut->pstyle = pStyleOut;
  }
  return TRUE;
}

BOOL XF_MapGradient(PDEV* pdev, TRIVERTEX* pvOut, ULONG* pulMode, ULONG* pcVertexOut, PVOID pMeshOut, SURFOBJ* pso,
                    const TRIVERTEX* pVertex, ULONG cVertex, ULONG ulMode, ULONG cMesh, const void* pMesh) {
  // An empty mesh is a success that writes no output.
  if (cVertex == 0 || cMesh == 0) return TRUE;
  if (pvOut == nullptr || pMeshOut == nullptr || pVertex == nullptr) return FALSE;
  // Triangles keep their vertex order, so the caller's mesh stays valid; pMeshOut, pulMode and
  // pcVertexOut are not written.
  if (ulMode == GRADIENT_FILL_TRIANGLE) return XF_MapArray(pdev, pvOut, pVertex, cVertex, XF_KIND_VERTEX, pso);
  if (pMesh == nullptr) return FALSE;
  const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
  auto* rectsOut = static_cast<GRADIENT_RECT*>(pMeshOut);
  for (ULONG i = 0; i < cMesh; ++i) {
    // An index beyond the vertices names nothing; it is kept out of range so the fill drops it.
    const ULONG a = rects[i].UpperLeft, b = rects[i].LowerRight;
    // Each rectangle gets two vertices of its own, so the swaps below cannot disturb a neighbour
    // that shared one. pvOut must hold 2 * cMesh entries: of 3 rectangles, number 1 uses vertices
    // 2 and 3, and a bad index becomes 6.
    pvOut[2 * i] = a < cVertex ? pVertex[a] : TRIVERTEX{};
    pvOut[2 * i + 1] = b < cVertex ? pVertex[b] : TRIVERTEX{};
    rectsOut[i] = {a < cVertex ? 2 * i : 2 * cMesh, b < cVertex ? 2 * i + 1 : 2 * cMesh};
  }
  if (pcVertexOut != nullptr) *pcVertexOut = 2 * cMesh;
  XF_MapArray(pdev, pvOut, pvOut, 2 * cMesh, XF_KIND_VERTEX, pso);
  const DWORD ulAngle = pdev != nullptr && pdev->pXform != nullptr ? pdev->pXform->xf.ulAngle : 0;
  const bool quarter = ulAngle == 90 || ulAngle == 270;
  // A quarter turn makes a horizontal gradient run vertically and the reverse, so the mode changes
  // with it.
  if (quarter && pulMode != nullptr)
    *pulMode = ulMode == GRADIENT_FILL_RECT_H ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H;
  for (ULONG i = 0; i < cMesh; ++i) {
    TRIVERTEX& a = pvOut[2 * i];
    TRIVERTEX& b = pvOut[2 * i + 1];
    // Crossed means that just one axis is reversed, so the pair no longer runs from upper left to
    // lower right or straight back.
    const bool crossed = (b.x < a.x && a.y < b.y) || (a.x < b.x && b.y < a.y);
    if (!crossed) continue;
    // The swap is made on the axis the colours do not run along. A horizontal gradient turned by
    // 90 runs along y, so (10,0) and (0,20) become (0,0) and (10,20), and each colour keeps its y.
    if (quarter && ulMode == GRADIENT_FILL_RECT_H)
      std::swap(a.x, b.x);
    else if (quarter)
      std::swap(a.y, b.y);
    else if (ulAngle == 180)
      std::swap(a.x, b.x);
  }
  return TRUE;
}
