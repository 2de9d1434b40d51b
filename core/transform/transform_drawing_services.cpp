// The transform-aware drawing services: the engine gets its own objects back. Blits that the
// engine cannot do on a wrapper's private bits, or in device coordinates on the device's own
// surface, go through temporary bitmaps or are mapped back to the page.
#include <cmath>
#include <cstring>
#include <utility>

#include "core/transform/page_transform.h"
#include "core/transform/transform_object_services.h"
#include "core/transform/wrapped_objects.h"

namespace {

// Gives the engine's object behind a wrapper. NULL stays NULL, so optional sources, masks, clips
// and transforms need no test at each call.
template <typename T>
T* Src(T* p) {
  return p != nullptr ? static_cast<T*>(XF_SourceOf(p)) : nullptr;
}

// NULL means there is no wrapper header or no context; the blits below then treat the page as
// untransformed and forward their coordinates unchanged.
PageTransform* Context(const void* pvWrapped) {
  WrapHeader* head = XF_HeaderOf(pvWrapped);
  return head != nullptr && head->pContext != nullptr ? &head->pContext->xf : nullptr;
}

bool IsPictureFormat(const SURFOBJ* pso) {
  return pso != nullptr && (pso->iBitmapFormat == BMF_JPEG || pso->iBitmapFormat == BMF_PNG);
}

bool IsRunLength(ULONG iFormat) { return iFormat == BMF_4RLE || iFormat == BMF_8RLE; }

// Puts the edges back in order, since a turn or mirror can swap left with right or top with
// bottom.
void Normalize(RECTL* r) {
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

// The inverse of the matrix that maps a surface's page coordinates to the device.
struct Inverse {
  FLOAT xx, xy, yx, yy;
  // The forward offset negated; MapBackPoint adds it before the multiplication, not after.
  FLOAT dx, dy;
};

// Chooses the matrix for the surface and inverts it. A wrapper with no dhsurf counts as a bitmap
// and uses mxBitmap, with the origin set for that bitmap's size; anything else, a NULL surface
// included, uses mxPage. XF_SetOrigin works on the shared mxBitmap, so a later call for another
// surface can change it; the result is therefore copied out into inv.
bool InverseFor(PageTransform* pxf, SURFOBJ* psoWrapped, Inverse* inv) {
  const TransformMatrix* m = &pxf->mxPage;
  SURFOBJ* source = Src(psoWrapped);
  if (psoWrapped != nullptr && psoWrapped->dhsurf == nullptr && source != nullptr) {
    SIZEL size = source->sizlBitmap;
    // After a quarter turn a 200 by 100 bitmap covers 100 by 200, so the origin is set for the
    // swapped size.
    if (pxf->ulAngle == 90 || pxf->ulAngle == 270) std::swap(size.cx, size.cy);
    if (!XF_SetOrigin(&pxf->mxBitmap, pxf->ulAngle, pxf->bMirror, &size)) return false;
    m = &pxf->mxBitmap;
  }
  const FLOAT det = m->yy * m->xx - m->yx * m->xy;
  // The limit is the smallest normal float. A matrix with no usable inverse is refused here,
  // before the divisions below.
  if (std::fabs(det) < 1.1754944e-38f) return false;
  *inv = {m->yy / det, -m->xy / det, -m->yx / det, m->xx / det, -m->dx, -m->dy};
  return true;
}

// Takes the offset off first, then applies the inverse 2x2 part. The offset is cut to a whole
// number; the result is rounded to the nearest one, halves away from zero. With xx = 0, xy = 1, yx
// = -1, yy = 0, dx = -100 and dy = 0, the point (30, 40) becomes (-70, 40) and then (40, 70).
POINTL MapBackPoint(const Inverse& inv, POINTL p) {
  const double x1 = static_cast<double>(p.x + static_cast<LONG>(inv.dx));
  const double y1 = static_cast<double>(p.y + static_cast<LONG>(inv.dy));
  return {static_cast<LONG>(std::lround(inv.xx * x1 + inv.xy * y1)),
          static_cast<LONG>(std::lround(inv.yx * x1 + inv.yy * y1))};
}

// Two opposite corners are enough because the page turns in quarter steps, which keep rectangles
// upright. With the inverse from the MapBackPoint example, {10, 20, 30, 60} gives the corners (20,
// 90) and (60, 70), and Normalize makes that {20, 70, 60, 90}.
RECTL MapBackRect(const Inverse& inv, const RECTL& r) {
  POINTL a = MapBackPoint(inv, {r.left, r.top});
  POINTL b = MapBackPoint(inv, {r.right, r.bottom});
  RECTL out = {a.x, a.y, b.x, b.y};
  Normalize(&out);
  return out;
}

// Copies one surface's bits into another of the same size: row by row over the smaller stride
// when the sizes differ, else one block of the smaller size.
void CopyBits(SURFOBJ* dst, const SURFOBJ* src) {
  if (dst->pvBits == nullptr || src->pvBits == nullptr) return;
  // Run-length and picture data have no rows of fixed length, so they can be copied only as one
  // block.
  const bool plain = !IsRunLength(dst->iBitmapFormat) && !IsPictureFormat(dst);
  if (dst->cjBits != src->cjBits && plain && dst->pvScan0 != nullptr && src->pvScan0 != nullptr) {
    // A bottom-up bitmap has a negative lDelta. The row length needs its size only, while the
    // signed value below walks from the top scan line in the right direction: with -8, row 2
    // starts 16 bytes before pvScan0.
    const LONG dstStride = dst->lDelta < 0 ? -dst->lDelta : dst->lDelta;
    const LONG srcStride = src->lDelta < 0 ? -src->lDelta : src->lDelta;
    const SIZE_T cbRow = static_cast<SIZE_T>(dstStride < srcStride ? dstStride : srcStride);
    const LONG rows = dst->sizlBitmap.cy < src->sizlBitmap.cy ? dst->sizlBitmap.cy : src->sizlBitmap.cy;
    for (LONG y = 0; y < rows; ++y) {
      std::memcpy(static_cast<BYTE*>(dst->pvScan0) + static_cast<LONGLONG>(y) * dst->lDelta,
                  static_cast<const BYTE*>(src->pvScan0) + static_cast<LONGLONG>(y) * src->lDelta, cbRow);
    }
    return;
  }
  std::memcpy(dst->pvBits, src->pvBits, dst->cjBits < src->cjBits ? dst->cjBits : src->cjBits);
}

// A temporary engine bitmap that mirrors a wrapper's copy.
struct Temporary {
  HBITMAP hbm = nullptr;
  SURFOBJ* pso = nullptr;
};

// Makes an engine bitmap of the same size and format and copies the bits into it. On failure hbm
// may already be set, so the caller must run DropTemporary whether this succeeds or not.
bool MakeTemporary(SURFOBJ* psoWrapped, bool bCopyRunLengthSize, Temporary* t) {
  // The width passed on must be positive, so the sign of a bottom-up stride is dropped and a
  // stride of 0 is raised to 1.
  const LONG stride = psoWrapped->lDelta == 0 ? 1 : (psoWrapped->lDelta < 0 ? -psoWrapped->lDelta : psoWrapped->lDelta);
  t->hbm = EngCreateBitmap(psoWrapped->sizlBitmap, stride, psoWrapped->iBitmapFormat, psoWrapped->fjBitmap, nullptr);
  if (t->hbm == nullptr) return false;
  t->pso = EngLockSurface(reinterpret_cast<HSURF>(t->hbm));
  if (t->pso == nullptr) return false;
  if (bCopyRunLengthSize && IsRunLength(psoWrapped->iBitmapFormat)) t->pso->cjBits = psoWrapped->cjBits;
  if (psoWrapped->pvBits != nullptr) CopyBits(t->pso, psoWrapped);
  return true;
}

// The lock is released before the bitmap is deleted. Both tests allow for a temporary that was
// half made or never made, and the reset turns a second call into a no-op.
void DropTemporary(Temporary* t) {
  if (t->pso != nullptr) EngUnlockSurface(t->pso);
  if (t->hbm != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(t->hbm));
  *t = {};
}

// The shared refusals. JPEG and PNG surfaces are turned down as source and as target; a missing
// source passes unless bSourceRequired is set, and bDeviceTarget also demands a target with a
// dhpdev.
bool CommonChecks(SURFOBJ* psoTrg, RECTL* prclTrg, SURFOBJ* psoSrc, bool bSourceRequired, bool bDeviceTarget) {
  if (psoTrg == nullptr || prclTrg == nullptr) return false;
  if (bSourceRequired && psoSrc == nullptr) return false;
  if (IsPictureFormat(psoTrg) || IsPictureFormat(psoSrc)) return false;
  if (bDeviceTarget && psoTrg->dhpdev == nullptr) return false;
  return true;
}

// Runs `blit` on temporaries of the target, source and mask; copies the target back.
template <typename Blit>
BOOL ThroughTemporaries(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, Blit&& blit) {
  Temporary trg, src, msk;
  // The target's present bits go into its temporary too, because the blit may leave pixels alone
  // or combine with them, and the temporary is copied back afterwards, even when the blit returned
  // FALSE.
  bool ok = MakeTemporary(psoTrg, true, &trg);
  if (ok && psoSrc != nullptr) ok = MakeTemporary(psoSrc, true, &src);
  if (ok && psoMask != nullptr) ok = MakeTemporary(psoMask, false, &msk);
  BOOL bResult = FALSE;
  if (ok) {
    bResult = blit(trg.pso, src.pso, msk.pso);
    CopyBits(psoTrg, trg.pso);
  }
  DropTemporary(&msk);
  DropTemporary(&src);
  DropTemporary(&trg);
  return bResult;
}

}  // namespace

// Takes one of three ways. Without an active transform the engine gets its own objects and the
// caller's coordinates; a wrapper with no dhpdev is drawn through temporaries; any other target is
// drawn by the engine after the rectangle and points are mapped back to the page.
BOOL XF_EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                  POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (!CommonChecks(psoTrg, prclTrg, psoSrc, false, false)) return FALSE;
  PageTransform* pxf = Context(psoTrg);
  if (pxf == nullptr || !pxf->bActive) {
    return EngBitBlt(Src(psoTrg), Src(psoSrc), Src(psoMask), Src(pco), pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                     rop4);
  }
  if (psoTrg->dhpdev == nullptr) {
    // The temporaries are blitted without a clip, so a clipped call is refused instead of drawing
    // outside the clip.
    if (pco != nullptr) return FALSE;
    return ThroughTemporaries(psoTrg, psoSrc, psoMask, [&](SURFOBJ* t, SURFOBJ* s, SURFOBJ* m) {
      return EngBitBlt(t, s, m, nullptr, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    });
  }
  Inverse invTrg{}, invSrc{}, invMask{};
  if (!InverseFor(pxf, psoTrg, &invTrg)) return FALSE;
  RECTL rclTrg = MapBackRect(invTrg, *prclTrg);
  const LONG w = prclTrg->right - prclTrg->left, h = prclTrg->bottom - prclTrg->top;
  POINTL ptlSrc{}, ptlMask{};
  if (pptlSrc != nullptr) {
    if (!InverseFor(pxf, psoSrc, &invSrc)) return FALSE;
    // A turn changes which corner is top left, so the point is mapped as a rectangle of the
    // target's size. With the inverse from the MapBackPoint example, (10, 20) with w = 20 and h =
    // 40 yields the corner (20, 70), while the point alone would give (20, 90).
    RECTL r = MapBackRect(invSrc, {pptlSrc->x, pptlSrc->y, pptlSrc->x + w, pptlSrc->y + h});
    ptlSrc = {r.left, r.top};
  }
  if (pptlMask != nullptr) {
    if (!InverseFor(pxf, psoSrc, &invMask)) return FALSE;
    RECTL r = MapBackRect(invMask, {pptlMask->x, pptlMask->y, pptlMask->x + w, pptlMask->y + h});
    ptlMask = {r.left, r.top};
  }
  return EngBitBlt(Src(psoTrg), Src(psoSrc), Src(psoMask), Src(pco), pxlo, &rclTrg,
                   pptlSrc != nullptr ? &ptlSrc : nullptr, pptlMask != nullptr ? &ptlMask : nullptr, pbo, pptlBrush,
                   rop4);
}

namespace {

// The frame shared by the two stretch calls: it settles surfaces and geometry and leaves the
// engine function to the functor. The paths are those of XF_EngBitBlt, but a source is required.
template <typename Call>
BOOL StretchCommon(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, RECTL* prclTrg, RECTL* prclSrc,
                   POINTL* pptlMask, Call&& call) {
  if (!CommonChecks(psoTrg, prclTrg, psoSrc, true, false)) return FALSE;
  PageTransform* pxf = Context(psoTrg);
  if (pxf == nullptr || !pxf->bActive) {
    return call(Src(psoTrg), Src(psoSrc), Src(psoMask), Src(pco), prclTrg, prclSrc, pptlMask);
  }
  if (psoTrg->dhpdev == nullptr) {
    if (pco != nullptr) return FALSE;
    return ThroughTemporaries(psoTrg, psoSrc, psoMask, [&](SURFOBJ* t, SURFOBJ* s, SURFOBJ* m) {
      return call(t, s, m, nullptr, prclTrg, prclSrc, pptlMask);
    });
  }
  Inverse invTrg{}, invSrc{};
  if (!InverseFor(pxf, psoTrg, &invTrg) || !InverseFor(pxf, psoSrc, &invSrc)) return FALSE;
  RECTL rclTrg = MapBackRect(invTrg, *prclTrg);
  RECTL rclSrc{};
  // The engine must still see NULL where the caller passed NULL, so the mapped copy is used only
  // when there was a rectangle.
  if (prclSrc != nullptr) rclSrc = MapBackRect(invSrc, *prclSrc);
  POINTL ptlMask{};
  if (pptlMask != nullptr) {
    const LONG w = prclTrg->right - prclTrg->left, h = prclTrg->bottom - prclTrg->top;
    RECTL r = MapBackRect(invSrc, {pptlMask->x, pptlMask->y, pptlMask->x + w, pptlMask->y + h});
    ptlMask = {r.left, r.top};
  }
  return call(Src(psoTrg), Src(psoSrc), Src(psoMask), Src(pco), &rclTrg, prclSrc != nullptr ? &rclSrc : nullptr,
              pptlMask != nullptr ? &ptlMask : nullptr);
}

}  // namespace

BOOL XF_EngStretchBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclTrg, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode) {
  return StretchCommon(psoTrg, psoSrc, psoMask, pco, prclTrg, prclSrc, pptlMask,
                       [&](SURFOBJ* t, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, RECTL* rt, RECTL* rs, POINTL* pm) {
                         return EngStretchBlt(t, s, m, c, pxlo, pca, pptlHTOrg, rt, rs, pm, iMode);
                       });
}

BOOL XF_EngStretchBltROP(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclTrg, RECTL* prclSrc, POINTL* pptlMask,
                         ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  return StretchCommon(psoTrg, psoSrc, psoMask, pco, prclTrg, prclSrc, pptlMask,
                       [&](SURFOBJ* t, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, RECTL* rt, RECTL* rs, POINTL* pm) {
                         return EngStretchBltROP(t, s, m, c, pxlo, pca, pptlHTOrg, rt, rs, pm, iMode, pbo, rop4);
                       });
}

namespace {

// Like StretchCommon but without a mask and without temporaries: a target with no dhpdev is
// refused even when no transform is active, because CommonChecks runs first.
template <typename Call>
BOOL DeviceOnly(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, RECTL* prclTrg, RECTL* prclSrc, Call&& call) {
  if (!CommonChecks(psoTrg, prclTrg, psoSrc, true, true)) return FALSE;
  PageTransform* pxf = Context(psoTrg);
  if (pxf == nullptr || !pxf->bActive) return call(Src(psoTrg), Src(psoSrc), Src(pco), prclTrg, prclSrc);
  Inverse invTrg{}, invSrc{};
  if (!InverseFor(pxf, psoTrg, &invTrg) || !InverseFor(pxf, psoSrc, &invSrc)) return FALSE;
  RECTL rclTrg = MapBackRect(invTrg, *prclTrg);
  RECTL rclSrc{};
  if (prclSrc != nullptr) rclSrc = MapBackRect(invSrc, *prclSrc);
  return call(Src(psoTrg), Src(psoSrc), Src(pco), &rclTrg, prclSrc != nullptr ? &rclSrc : nullptr);
}

}  // namespace

BOOL XF_EngAlphaBlend(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, RECTL* prclSrc,
                      BLENDOBJ* pBlend) {
  return DeviceOnly(psoTrg, psoSrc, pco, prclTrg, prclSrc,
                    [&](SURFOBJ* t, SURFOBJ* s, CLIPOBJ* c, RECTL* rt, RECTL* rs) {
                      return EngAlphaBlend(t, s, c, pxlo, rt, rs, pBlend);
                    });
}

BOOL XF_EngTransparentBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                          RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
  return DeviceOnly(psoTrg, psoSrc, pco, prclTrg, prclSrc,
                    [&](SURFOBJ* t, SURFOBJ* s, CLIPOBJ* c, RECTL* rt, RECTL* rs) {
                      return EngTransparentBlt(t, s, c, pxlo, rt, rs, iTransColor, ulReserved);
                    });
}

// Only the objects are exchanged; the points and rectangles are forwarded as given.
BOOL XF_EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                  POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  return EngPlgBlt(Src(psoTrg), Src(psoSrc), Src(psoMsk), Src(pco), pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
}

BOOL XF_EngGradientFill(SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                        ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  return EngGradientFill(Src(pso), Src(pco), pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

// Undoes XF_EngLockSurface. The source has to be fetched through the wrapper, so the wrapper is
// given up last.
VOID XF_EngUnlockSurface(SURFOBJ* pso) {
  if (pso == nullptr) return;
  SURFOBJ* source = Src(pso);
  if (source != nullptr) EngUnlockSurface(source);
  XF_UnwrapSurface(pso);
}

// No engine call is needed for an outline from XF_CLIPOBJ_ppoGetPath: its wrapper owns the
// engine's path, and giving up the wrapper releases it.
VOID XF_EngDeletePath(PATHOBJ* ppo) { XF_UnwrapPath(ppo); }

BOOL XF_EngCopyBits(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc) {
  return EngCopyBits(Src(psoTrg), Src(psoSrc), Src(pco), pxlo, prclTrg, pptlSrc);
}

BOOL XF_EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  // Stands in for a missing origin; it lives only for the length of this call.
  POINTL origin = {0, 0};
  return EngTextOut(Src(pso), Src(pstro), Src(pfo), Src(pco), prclExtra, prclOpaque, pboFore, pboOpaque,
                    pptlOrg != nullptr ? pptlOrg : &origin, mix);
}

BOOL XF_EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                      LINEATTRS* plineattrs, MIX mix) {
  return EngStrokePath(Src(pso), Src(ppo), Src(pco), Src(pxo), pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL XF_EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                    FLONG flOptions) {
  return EngFillPath(Src(pso), Src(ppo), Src(pco), pbo, pptlBrushOrg, mix, flOptions);
}

BOOL XF_EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                             LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                             FLONG flOptions) {
  return EngStrokeAndFillPath(Src(pso), Src(ppo), Src(pco), Src(pxo), pboStroke, plineattrs, pboFill, pptlBrushOrg,
                              mixFill, flOptions);
}

BOOL XF_EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
                  MIX mix) {
  return EngLineTo(Src(pso), Src(pco), pbo, x1, y1, x2, y2, prclBounds, mix);
}

BOOL XF_EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  return EngPaint(Src(pso), Src(pco), pbo, pptlBrushOrg, mix);
}

HBITMAP XF_EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  return EngCreateBitmap(sizl, lWidth, iFormat, fl, pvBits);
}

BOOL XF_EngDeleteSurface(HSURF hsurf) { return EngDeleteSurface(hsurf); }

BOOL XF_EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) { return EngEraseSurface(Src(pso), prcl, iColor); }
