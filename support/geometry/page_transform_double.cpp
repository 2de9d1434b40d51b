/*
 * Supplies a two-entry service table that maps points and rectangles through a PageTransform's
 * page matrix. PlainPageTransform hands out the one constant table, whose mapping entry checks its
 * arguments and then sends each corner through MapPoint.
 */
#include "support/geometry/page_transform_double.h"

#include <algorithm>
#include <cmath>

namespace geomtest {

namespace {

PVOID SameObject(PDEV*, PVOID pvObject) { return pvObject; }

POINTL MapPoint(const TransformMatrix& m, LONG x, LONG y) {
  const double dx = static_cast<double>(m.xx) * x + static_cast<double>(m.xy) * y + m.dx;
  const double dy = static_cast<double>(m.yx) * x + static_cast<double>(m.yy) * y + m.dy;
  // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  return {static_cast<LONG>(std::lround(dx)), static_cast<LONG>(std::lround(dy))};
}

BOOL MapThroughPage(PageTransform* pxf, PVOID pvOut, const void* pvIn, DWORD iKind, DWORD iMatrix, const SIZEL*) {
  if (pxf == nullptr || pvOut == nullptr || pvIn == nullptr || iMatrix != XF_MATRIX_PAGE) return FALSE;
  const TransformMatrix& m = pxf->mxPage;
  if (iKind == XF_KIND_POINTL) {
    const auto* p = static_cast<const POINTL*>(pvIn);
    *static_cast<POINTL*>(pvOut) = MapPoint(m, p->x, p->y);
    return TRUE;
  }
  if (iKind == XF_KIND_RECTL) {
    const auto* r = static_cast<const RECTL*>(pvIn);
    // A mirroring matrix swaps the corners: with xx = -1 and no offset, left 10 and right 30 map
    // to -10 and -30, so the minimum becomes the new left.
    const POINTL a = MapPoint(m, r->left, r->top), b = MapPoint(m, r->right, r->bottom);
    *static_cast<RECTL*>(pvOut) = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return TRUE;
  }
  return FALSE;
}

constexpr PageTransformServices kPlain = {SameObject, MapThroughPage};

}  // namespace

const PageTransformServices* PlainPageTransform() { return &kPlain; }

}  // namespace geomtest
