// Building paths, clips and colour translations from plain data.
#include "plat/engine_builders.h"

#include "platform/engine/eng_color.h"
#include "platform/engine/eng_path.h"
#include "platform/engine/eng_region.h"
#include "platform/engine/eng_registry.h"
#include "platform/engine/eng_surface.h"

using namespace xleng;

PATHOBJ* EngBld_PathFromPoints(const POINTFIX* pptfx, ULONG cptfx, BOOL bClosed) {
  // At least one point is needed, as the first one starts the figure and the other cptfx - 1
  // become lines. If any step fails, the partial path is deleted.
  if (!pptfx || cptfx == 0) return nullptr;
  PATHOBJ* ppo = EngCreatePath();
  if (!ppo) return nullptr;
  bool ok = PATHOBJ_bMoveTo(ppo, pptfx[0]) &&
            PATHOBJ_bPolyLineTo(ppo, const_cast<POINTFIX*>(pptfx + 1), cptfx - 1) && (!bClosed || PATHOBJ_bCloseFigure(ppo));
  if (!ok) {
    EngDeletePath(ppo);
    return nullptr;
  }
  if (cptfx == 1) {  // a lone point still makes a figure
    EngPath* p = PathFromObject(ppo);
    Figure f;
    f.pts.push_back(pptfx[0]);
    // bezier runs parallel to pts, with one flag for each point.
    f.bezier.push_back(0);
    f.closed = bClosed != 0;
    p->figures.push_back(f);
    UpdatePathFlags(p);
  }
  return ppo;
}

PATHOBJ* EngBld_PathFromPolygons(const POINTL* pptl, const ULONG* acPoints, ULONG cPolygons) {
  // The points of all polygons lie one after another in pptl, and acPoints says how many belong to
  // each.
  if (!pptl || !acPoints || cPolygons == 0) return nullptr;
  PATHOBJ* ppo = EngCreatePath();
  if (!ppo) return nullptr;
  std::size_t k = 0;
  std::vector<POINTFIX> pts;
  for (ULONG i = 0; i < cPolygons; ++i) {
    ULONG n = acPoints[i];
    // An empty polygon takes no points, so k stays put. If all counts are zero, the result is a
    // path without figures, not null.
    if (n == 0) continue;
    pts.resize(n);
    // FIX coordinates have four fraction bits, so pixel 3 becomes 48. The product must fit in 32
    // bits, which limits inputs to -2^27 up to 2^27 - 1.
    for (ULONG j = 0; j < n; ++j) pts[j] = POINTFIX{pptl[k + j].x * 16, pptl[k + j].y * 16};
    k += n;
    if (!PATHOBJ_bMoveTo(ppo, pts[0]) || !PATHOBJ_bPolyLineTo(ppo, pts.data() + 1, n - 1) || !PATHOBJ_bCloseFigure(ppo)) {
      EngDeletePath(ppo);
      return nullptr;
    }
  }
  return ppo;
}

PATHOBJ* EngBld_PathFromRect(const RECTL* prcl) {
  if (!prcl) return nullptr;
  const RECTL& r = *prcl;
  // Goes round the corners in order, because the polygon joins neighbouring points; swapping two
  // would make the edges cross.
  POINTL pts[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  ULONG c = 4;
  return EngBld_PathFromPolygons(pts, &c, 1);
}

CLIPOBJ* EngBld_TrivialClip(const RECTL* prclBounds) {
  EngClip* c = NewClip();
  if (!c) return nullptr;
  c->co.iDComplexity = DC_TRIVIAL;
  // Without bounds, the clip covers all non-negative coordinates.
  c->co.rclBounds = prclBounds ? RectOrdered(*prclBounds) : RECTL{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
  return &c->co;
}

BOOL EngBld_SetClipRects(CLIPOBJ* pco, const RECTL* prcl, ULONG crcl) {
  EngClip* c = ClipFromObject(pco);
  // A null prcl is accepted when crcl is zero, which sets the union of no rectangles.
  if (!c || (crcl && !prcl)) return FALSE;
  try {
    // The union is complete before SetClipRegion starts, so if building it throws, the clip keeps
    // its old region. The handler turns the exception into FALSE for the caller.
    SetClipRegion(c, RegionUnion(prcl, crcl));
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

CLIPOBJ* EngBld_ClipFromRects(const RECTL* prcl, ULONG crcl) {
  if (crcl && !prcl) return nullptr;
  CLIPOBJ* pco = EngCreateClip();
  if (!pco) return nullptr;
  if (!EngBld_SetClipRects(pco, prcl, crcl)) {
    EngDeleteClip(pco);
    return nullptr;
  }
  return pco;
}

XLATEOBJ* EngBld_CreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst) {
  EngPalette* s = hpalSrc ? PaletteFromHandle(hpalSrc) : nullptr;
  EngPalette* d = hpalDst ? PaletteFromHandle(hpalDst) : nullptr;
  // A null handle is allowed and leads to an identity translation, but a handle that is given and
  // not recognised is an error.
  if ((hpalSrc && !s) || (hpalDst && !d)) return nullptr;
  EngXlate* x = NewXlate(s, d);
  return x ? &x->xo : nullptr;
}

XLATEOBJ* EngBld_XlateForSurfaces(SURFOBJ* psoSrc, SURFOBJ* psoDst) {
  if (!psoSrc || !psoDst) return nullptr;
  // NewXlate copies both palettes, so the translation does not depend on the surfaces afterwards.
  EngXlate* x = NewXlate(&SurfacePalette(psoSrc), &SurfacePalette(psoDst));
  return x ? &x->xo : nullptr;
}

// The registry lookup keeps an object that is not an engine translation from being deleted.
VOID EngBld_DeleteXlate(XLATEOBJ* pxlo) { FreeXlate(RegGet<EngXlate>(pxlo, Kind::Xlate)); }
