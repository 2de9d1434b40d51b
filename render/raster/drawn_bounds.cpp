/*
 * Accumulates in the renderer state the rectangle that drawing has touched, and watches stretched
 * images for a repeated tile. The Rnd_Record functions take the parameters of drawing calls but
 * draw nothing: they reduce a call to one rectangle in Record, which merges it through
 * Rnd_ExtendDrawnBounds. Rnd_ClipToDrawnBounds and Rnd_GetTileSize read the results back, so they
 * reflect only what was recorded before them. Without a renderer state, recording does nothing and
 * the two readers return FALSE.
 */
#include "render/raster/drawn_bounds.h"

#include <algorithm>
#include <cstdlib>

#include "contracts/services/gdi_services_calls.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "render/raster/renderer_object.h"

namespace {

constexpr LONG kFixShift = 4;
constexpr LONG kFixRound = 15;

// Mirrored calls can pass swapped edges. Left 10 and right 2 would add nothing between 2 and 10 to
// the union, so the edges are sorted first.
RECTL Ordered(const RECTL& rcl) {
  return {std::min(rcl.left, rcl.right), std::min(rcl.top, rcl.bottom), std::max(rcl.left, rcl.right),
          std::max(rcl.top, rcl.bottom)};
}

// The extent of a call by preference: the clip's bounds, the path's, the call's rectangle, the
// whole band.
void Record(SURFOBJ* pso, const CLIPOBJ* pco, PATHOBJ* ppo, const RECTL* prcl) {
  PDEV* pdev = Rnd_PdevOfSurface(pso);
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr) return;
  RECTL rcl;
  // The first source present wins and is not intersected with the others: a clip of 0..50 is
  // recorded whole even if the path covers only 10..20. The result may therefore exceed what was
  // really drawn.
  if (pco != nullptr) {
    rcl = pco->rclBounds;
  } else if (ppo != nullptr) {
    RECTFX rcfx{};
    GdiSvc_PATHOBJ_vGetBounds(pdev, ppo, &rcfx);
    rcl = Rnd_PathExtent(rcfx);
  } else if (prcl != nullptr) {
    rcl = Ordered(*prcl);
  } else {
    rcl = {0, 0, state->cxBand, state->cyBand};
  }
  Rnd_ExtendDrawnBounds(state, rcl);
}

}  // namespace

RECTL Rnd_PathExtent(const RECTFX& rcfx) {
  // Left and top round down, right and bottom round up. With 16 units to a pixel, xLeft 37 gives 2
  // and xRight 33 gives (33 + 15) >> 4 = 3, so a partly covered pixel counts as touched.
  return {rcfx.xLeft >> kFixShift, rcfx.yTop >> kFixShift, (rcfx.xRight + kFixRound) >> kFixShift,
          (rcfx.yBottom + kFixRound) >> kFixShift};
}

void Rnd_ExtendDrawnBounds(RendererStateHead* state, const RECTL& rcl) {
  if (state == nullptr) return;
  RECTL& drawn = state->rclDrawn;
  drawn.left = std::min(drawn.left, rcl.left);
  drawn.top = std::min(drawn.top, rcl.top);
  drawn.right = std::max(drawn.right, rcl.right);
  drawn.bottom = std::max(drawn.bottom, rcl.bottom);
}

// Replaces the bounds instead of merging, which is the way to shrink or restart them. The
// rectangle is stored as given, without sorting its edges.
void Rnd_SetDrawnBounds(RendererStateHead* state, const RECTL* prcl) {
  if (state != nullptr && prcl != nullptr) state->rclDrawn = *prcl;
}

// Without prcl the surface's full size is cut instead. The input is copied before the output is
// written, so prclOut may point to the same rectangle as prcl.
BOOL Rnd_ClipToDrawnBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr) return FALSE;
  RECTL rcl;
  if (prcl != nullptr) {
    rcl = *prcl;
  } else if (pso != nullptr) {
    rcl = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  } else {
    return FALSE;
  }
  const RECTL& drawn = state->rclDrawn;
  const RECTL cut = {std::max(rcl.left, drawn.left), std::max(rcl.top, drawn.top), std::min(rcl.right, drawn.right),
                     std::min(rcl.bottom, drawn.bottom)};
  // Right and bottom are exclusive, so touching edges count as empty. On FALSE prclOut keeps its
  // old contents.
  if (cut.left >= cut.right || cut.top >= cut.bottom) return FALSE;
  if (prclOut != nullptr) *prclOut = cut;
  return TRUE;
}

void Rnd_RecordImagePlacement(RendererStateHead* state, const RECTL& rclDest) {
  if (state == nullptr) return;
  // The subtraction is done in 64 bits because the difference of two extreme LONG values would
  // overflow.
  const LONGLONG cx = std::llabs(static_cast<LONGLONG>(rclDest.right) - rclDest.left);
  const LONGLONG cy = std::llabs(static_cast<LONGLONG>(rclDest.bottom) - rclDest.top);
  const LONG left = std::min(rclDest.left, rclDest.right);
  const LONG top = std::min(rclDest.top, rclDest.bottom);
  // The width picks the slot, so different widths can share one and compete for it.
  BandUsageEntry& entry = state->aUsage[cx % RND_BAND_USAGE_ENTRIES];
  // The distance is measured from the first placement kept in the entry. Width 100 at left 0 and
  // then at left 300 gives 300 % 100 == 0 and raises the count to 2; a repeat at the same left
  // does not count.
  if (entry.cCount != 0 && entry.cx == cx && entry.left != left && entry.cx != 0) {
    const LONGLONG distance = std::llabs(static_cast<LONGLONG>(left) - entry.left);
    if (distance % entry.cx == 0) {
      ++entry.cCount;
      return;
    }
  }
  // Once two placements have matched, the entry is kept against other images in its slot. Below
  // that, the newest image takes it over.
  if (entry.cCount >= 2) return;
  entry = {1, static_cast<LONG>(cx), static_cast<LONG>(cy), left, top};
}

BOOL Rnd_GetTileSize(PDEV* pdev, SIZEL* psizlOut) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr || psizlOut == nullptr) return FALSE;
  const BandUsageEntry* best = &state->aUsage[0];
  for (const BandUsageEntry& entry : state->aUsage) {
    // The strict comparison lets the lowest slot win a tie.
    if (entry.cCount > best->cCount) best = &entry;
  }
  // One placement alone does not prove a tiled row.
  if (best->cCount < 2) return FALSE;
  *psizlOut = {best->cx, best->cy};
  return TRUE;
}

BOOL Rnd_RecordCopyBits(SURFOBJ* psoDest, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclDest, POINTL*) {
  Record(psoDest, pco, nullptr, prclDest);
  return TRUE;
}

BOOL Rnd_RecordBitBlt(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclTrg, POINTL*, POINTL*,
                      BRUSHOBJ*, POINTL*, ROP4) {
  Record(psoTrg, pco, nullptr, prclTrg);
  return TRUE;
}

BOOL Rnd_RecordPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ*, POINTL*, MIX) {
  Record(pso, pco, nullptr, nullptr);
  return TRUE;
}

BOOL Rnd_RecordStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  Record(pso, pco, ppo, nullptr);
  return TRUE;
}

BOOL Rnd_RecordFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  Record(pso, pco, ppo, nullptr);
  return TRUE;
}

BOOL Rnd_RecordStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                 POINTL*, MIX, FLONG) {
  Record(pso, pco, ppo, nullptr);
  return TRUE;
}

BOOL Rnd_RecordTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ*, CLIPOBJ* pco, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                       POINTL*, MIX) {
  Record(pso, pco, nullptr, pstro != nullptr ? &pstro->rclBkGround : nullptr);
  return TRUE;
}

BOOL Rnd_RecordStretchBlt(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                          RECTL* prclDest, RECTL*, POINTL*, ULONG) {
  Record(psoDest, pco, nullptr, prclDest);
  // The placement uses the unclipped destination, because clipping would change the width and left
  // edge that tile detection compares.
  if (prclDest != nullptr) Rnd_RecordImagePlacement(Rnd_State(Rnd_PdevOfSurface(psoDest)), *prclDest);
  return TRUE;
}

BOOL Rnd_RecordStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                             ULONG iMode, BRUSHOBJ*, DWORD) {
  return Rnd_RecordStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}
