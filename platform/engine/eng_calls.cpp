// The engine's routing of a drawing call on a driver's surface: the driver's function where the
// surface hooks the call, else the engine's own drawing handed to the device through a call it
// hooks.
#include "plat/engine_calls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/engine/eng_color.h"
#include "platform/engine/eng_halftone.h"
#include "platform/engine/eng_managed_surface.h"
#include "platform/engine/eng_region.h"
#include "platform/engine/eng_scan.h"
#include "platform/engine/eng_surface.h"
#include "plat/engine_builders.h"

using namespace xleng;

namespace {

struct CallHook {
  ULONG iFunc;
  FLONG hook;
};

constexpr CallHook kCallHooks[] = {
    {INDEX_DrvBitBlt, HOOK_BITBLT},
    {INDEX_DrvStretchBlt, HOOK_STRETCHBLT},
    {INDEX_DrvPlgBlt, HOOK_PLGBLT},
    {INDEX_DrvTextOut, HOOK_TEXTOUT},
    {INDEX_DrvPaint, HOOK_PAINT},
    {INDEX_DrvStrokePath, HOOK_STROKEPATH},
    {INDEX_DrvFillPath, HOOK_FILLPATH},
    {INDEX_DrvStrokeAndFillPath, HOOK_STROKEANDFILLPATH},
    {INDEX_DrvLineTo, HOOK_LINETO},
    {INDEX_DrvCopyBits, HOOK_COPYBITS},
    {INDEX_DrvMovePanning, HOOK_MOVEPANNING},
    {INDEX_DrvSynchronize, HOOK_SYNCHRONIZE},
    {INDEX_DrvStretchBltROP, HOOK_STRETCHBLTROP},
    {INDEX_DrvSynchronizeSurface, HOOK_SYNCHRONIZEACCESS},
    {INDEX_DrvTransparentBlt, HOOK_TRANSPARENTBLT},
    {INDEX_DrvAlphaBlend, HOOK_ALPHABLEND},
    {INDEX_DrvGradientFill, HOOK_GRADIENTFILL},
};

constexpr ROP4 kSourceCopy = 0xCCCC;

template <class Fn>
Fn DriverFunction(SURFOBJ* pso, ULONG iFunc) {
  Fn fn = nullptr;
  if (PFN pfn = DriverFunctionForSurface(pso, iFunc)) std::memcpy(&fn, &pfn, sizeof fn);
  return fn;
}

// The parallelogram's fourth corner is the sum of the sides from the first.
Polyline Parallelogram(const POINTFIX* pptfx) {
  Polyline quad;
  quad.closed = true;
  quad.pts = {pptfx[0], pptfx[1], POINTFIX{pptfx[1].x + pptfx[2].x - pptfx[0].x, pptfx[1].y + pptfx[2].y - pptfx[0].y},
              pptfx[2]};
  return quad;
}

RECTL PixelBounds(const Polyline& quad) {
  FIX x0 = quad.pts[0].x, x1 = x0, y0 = quad.pts[0].y, y1 = y0;
  for (const POINTFIX& p : quad.pts) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  // Whole pixels that hold every pixel centre inside.
  return RECTL{x0 >> 4, y0 >> 4, (x1 >> 4) + 1, (y1 >> 4) + 1};
}

// The pixels a parallelogram covers within a clip and the surface, by the same scan conversion as
// the engine's own parallelogram blit: one rectangle a row's visible run (the region merges rows
// of equal runs).
std::vector<RECTL> CoveredPixels(const Polyline& quad, const RECTL& bounds, CLIPOBJ* pco) {
  std::vector<RECTL> rows;
  RowClipper clip(pco, bounds);
  if (clip.Empty()) return rows;
  ScanPolylines({quad}, true, clip.Bounds().top, clip.Bounds().bottom, [&](LONG y, LONG x0, LONG x1) {
    clip.ForSpan(y, x0, x1, [&](LONG a, LONG b) { rows.push_back(RECTL{a, y, b, y + 1}); });
  });
  return rows;
}

BOOL HandToDevice(SURFOBJ* psoTrg, SURFOBJ* psoTmp, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
                  ULONG* piFunc) {
  if (EngCall_IsHooked(psoTrg, INDEX_DrvBitBlt)) {
    *piFunc = INDEX_DrvBitBlt;
    return DriverFunction<PFN_DrvBitBlt>(psoTrg, INDEX_DrvBitBlt)(psoTrg, psoTmp, nullptr, pco, pxlo, prclTrg, pptlSrc,
                                                                  nullptr, nullptr, nullptr, kSourceCopy);
  }
  if (auto copy = DriverFunction<PFN_DrvCopyBits>(psoTrg, INDEX_DrvCopyBits)) {
    *piFunc = INDEX_DrvCopyBits;
    return copy(psoTrg, psoTmp, pco, pxlo, prclTrg, pptlSrc);
  }
  return FALSE;
}

// The engine's own parallelogram blit for a surface that does not hook it.
BOOL BrokenDownPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode, ULONG* piFunc) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(pptfx[i].x) > (1 << 28) || std::abs(pptfx[i].y) > (1 << 28)) return FALSE;
  const Polyline quad = Parallelogram(pptfx);
  const RECTL surface{0, 0, psoTrg->sizlBitmap.cx, psoTrg->sizlBitmap.cy};
  const RECTL bounds = RectIntersect(PixelBounds(quad), surface);
  const std::vector<RECTL> covered = CoveredPixels(quad, bounds, pco);
  if (covered.empty()) return TRUE;
  const RECTL area = RegionBounds(covered);
  // The bitmap starts on a whole screen cell of the page, so that a halftoned pixel takes the dot
  // it would take drawn on the page itself.
  constexpr LONG kCell = static_cast<LONG>(std::size(kHalftoneScreen));
  const POINTL origin{area.left & ~(kCell - 1), area.top & ~(kCell - 1)};
  EngSurface* tmp = NewBitmap(area.right - origin.x, area.bottom - origin.y, psoTrg->iBitmapFormat, true);
  if (tmp == nullptr) return FALSE;
  tmp->palette = std::make_unique<EngPalette>(SurfacePalette(psoTrg));
  POINTFIX local[3];
  for (int i = 0; i < 3; ++i) local[i] = POINTFIX{pptfx[i].x - origin.x * 16, pptfx[i].y - origin.y * 16};
  std::vector<RECTL> inTmp = covered;
  for (RECTL& r : inTmp) r = RECTL{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
  CLIPOBJ* drawClip = EngBld_ClipFromRects(inTmp.data(), static_cast<ULONG>(inTmp.size()));
  CLIPOBJ* handClip = EngBld_ClipFromRects(covered.data(), static_cast<ULONG>(covered.size()));
  EngXlate* same = NewXlate(&SurfacePalette(&tmp->so), &SurfacePalette(psoTrg));
  BOOL ok = FALSE;
  if (drawClip != nullptr && handClip != nullptr && same != nullptr &&
      EngPlgBlt(&tmp->so, psoSrc, psoMsk, drawClip, pxlo, pca, nullptr, local, prcl, pptl, iMode)) {
    RECTL target = area;
    POINTL from{area.left - origin.x, area.top - origin.y};
    ok = HandToDevice(psoTrg, &tmp->so, handClip, &same->xo, &target, &from, piFunc);
  }
  if (same != nullptr) FreeXlate(same);
  if (handClip != nullptr) EngDeleteClip(handClip);
  if (drawClip != nullptr) EngDeleteClip(drawClip);
  DeleteSurface(tmp);
  return ok;
}

}  // namespace

FLONG EngCall_HookOf(ULONG iFunc) {
  for (const CallHook& c : kCallHooks)
    if (c.iFunc == iFunc) return c.hook;
  return 0;
}

BOOL EngCall_IsHooked(SURFOBJ* pso, ULONG iFunc) {
  if (pso == nullptr || DriverFunctionForSurface(pso, iFunc) == nullptr) return FALSE;
  const FLONG hook = EngCall_HookOf(iFunc);
  const EngSurface* s = SurfaceFromObject(pso);
  return hook == 0 || (s != nullptr && (s->hooks & hook) != 0) ? TRUE : FALSE;
}

BOOL EngCall_PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode,
                    ULONG* piFunc) {
  ULONG called = 0;
  if (piFunc == nullptr) piFunc = &called;
  *piFunc = 0;
  if (psoTrg == nullptr || pptfx == nullptr || prcl == nullptr) return FALSE;
  if (EngCall_IsHooked(psoTrg, INDEX_DrvPlgBlt)) {
    *piFunc = INDEX_DrvPlgBlt;
    return DriverFunction<PFN_DrvPlgBlt>(psoTrg, INDEX_DrvPlgBlt)(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg,
                                                                  pptfx, prcl, pptl, iMode);
  }
  // The engine's own bits it draws on itself; a device's pixels it reaches only through the driver.
  if (!IsDeviceManaged(psoTrg))
    return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
  return BrokenDownPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptfx, prcl, pptl, iMode, piFunc);
}
