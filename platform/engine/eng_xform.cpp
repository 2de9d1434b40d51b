/*
 * Keeps the engine's transform objects: creates them, classifies how complex they are and maps
 * points through them in either direction. A new object enters the registry under Kind::Xform, and
 * the public calls resolve an XFORMOBJ pointer there before reading the matrix, so a failed lookup
 * ends in an error result. The same address serves for both struct types because xo is the first
 * member of EngXform.
 */
#include "platform/engine/eng_xform.h"

#include <cmath>
#include <new>

#include "platform/engine/eng_registry.h"
#include "plat/engine_builders.h"

namespace xleng {

EngXform* NewXform(const XFORML& m) {
  auto* x = new (std::nothrow) EngXform();
  if (!x) return nullptr;
  x->m = m;
  RegAdd(x, Kind::Xform);
  return x;
}

EngXform* XformFromObject(XFORMOBJ* pxo) { return RegGet<EngXform>(pxo, Kind::Xform); }

void FreeXform(EngXform* x) {
  if (!x || !RegIs(x, Kind::Xform)) return;
  RegRemove(x);
  delete x;
}

}  // namespace xleng

using namespace xleng;

namespace {

ULONG Complexity(const XFORML& m) {
  bool unit = m.eM11 == 1.0f && m.eM22 == 1.0f && m.eM12 == 0.0f && m.eM21 == 0.0f;
  bool noOffset = m.eDx == 0.0f && m.eDy == 0.0f;
  if (unit) return noOffset ? GX_IDENTITY : GX_OFFSET;
  // An offset does not change this class: a matrix of 2, 0, 0, 2 with eDx 5 is still GX_SCALE.
  if (m.eM12 == 0.0f && m.eM21 == 0.0f) return GX_SCALE;
  return GX_GENERAL;
}

LONG RoundToLong(double v) {
  // The negated tests send NaN to INT32_MIN, and values outside the range are clamped before
  // lround and the narrowing cast.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<LONG>(std::lround(v));
}

}  // namespace

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  EngXform* x = XformFromObject(pxo);
  if (!x) return DDI_ERROR;
  if (pxform) *pxform = x->m;
  return Complexity(x->m);
}

ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo) {
  EngXform* x = XformFromObject(pxo);
  if (!x) return DDI_ERROR;
  if (pxfo) *pxfo = FLOATOBJ_XFORM{x->m.eM11, x->m.eM12, x->m.eM21, x->m.eM22, x->m.eDx, x->m.eDy};
  return Complexity(x->m);
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  EngXform* x = XformFromObject(pxo);
  if (!x || (cPoints && (!pvIn || !pvOut)) || iMode > XF_INV_FXTOL) return FALSE;
  const XFORML& m = x->m;
  double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22, e = m.eDx, f = m.eDy;
  bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  if (inverse) {
    double det = a * d - b * c;
    if (det == 0.0) return FALSE;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The inverse offset is the old offset taken back through the inverted matrix: scale 2 with
    // offset 10 becomes 0.5 and -5, so 30 maps back to 10.
    double ie = -(e * ia + f * ic), iff = -(e * ib + f * id);
    a = ia, b = ib, c = ic, d = id, e = ie, f = iff;
  }
  double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16.0 : 1.0;
  double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
  const auto* in = static_cast<const POINTL*>(pvIn);
  auto* out = static_cast<POINTL*>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    // Both inputs are read before either output is written, so pvIn and pvOut may be the same
    // array.
    double px = in[i].x * inScale, py = in[i].y * inScale;
    double ox = (px * a + py * c + e) * outScale, oy = (px * b + py * d + f) * outScale;
    out[i].x = RoundToLong(ox);
    out[i].y = RoundToLong(oy);
  }
  return TRUE;
}

XFORMOBJ* EngBld_CreateXform(const XFORML* pxform) {
  if (!pxform) return nullptr;
  EngXform* x = NewXform(*pxform);
  return x ? &x->xo : nullptr;
}

VOID EngBld_DeleteXform(XFORMOBJ* pxo) { FreeXform(XformFromObject(pxo)); }
