// Filling and stroking paths, and single lines, into engine bitmaps.
#include <cmath>

#include "platform/engine/eng_path.h"
#include "platform/engine/eng_managed_surface.h"
#include "platform/engine/eng_scan.h"
#include "platform/engine/eng_stroke.h"
#include "platform/engine/eng_xform.h"

using namespace xleng;

namespace {

bool FillPolylines(SURFOBJ* pso, const std::vector<Polyline>& polys, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix,
                   bool winding) {
  SpanPainter painter;
  if (!painter.Init(pso, pco, pbo, org, mix)) return false;
  const RECTL& b = painter.Bounds();
  // Nothing visible counts as success, since no pixel had to change.
  if (RectEmpty(b)) return true;
  ScanPolylines(polys, winding, b.top, b.bottom, [&](LONG y, LONG x0, LONG x1) { painter.Span(y, x0, x1); });
  return true;
}

// Scale of a world-to-device transform for widths: the square root of its area factor.
double WidthScale(XFORMOBJ* pxo) {
  XFORML m;
  // A missing or unreadable transform leaves widths as they are.
  if (!pxo || XFORMOBJ_iGetXform(pxo, &m) == DDI_ERROR) return 1.0;
  double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
  // A mirroring transform has a negative determinant, hence the absolute value. Scaling by 2
  // across and 8 down gives 16, so widths grow by 4.
  return std::sqrt(std::fabs(det));
}

bool StrokeCosmetic(SURFOBJ* pso, const std::vector<Polyline>& polys, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix,
                    const LINEATTRS* la) {
  SpanPainter painter;
  if (!painter.Init(pso, pco, pbo, org, mix)) return false;
  bool alternate = la && (la->fl & LA_ALTERNATE);
  std::vector<LONG> style;
  if (la && (la->fl & LA_STYLED) && la->pstyle && la->cstyle) {
    // At most 64 entries are read, and negative ones count as zero length.
    for (ULONG i = 0; i < la->cstyle && i < 64; ++i) style.push_back(std::max<LONG>(la->pstyle[i].l, 0));
  }
  LONG styleTotal = 0;
  for (LONG v : style) styleTotal += v;
  bool startGap = la && (la->fl & LA_STARTGAP);
  for (const Polyline& pl : polys) {
    std::size_t n = pl.pts.size();
    if (n == 0) continue;
    std::int64_t count = la ? std::max<LONG>(la->elStyleState.l, 0) : 0;  // style restarts per figure
    // Tells whether pixel number count is lit; LA_ALTERNATE wins over a style. With entries 3 and
    // 2, count 7 leaves 2 and falls in the dash, count 9 leaves 4 and falls in the gap;
    // LA_STARTGAP swaps the two.
    auto on = [&]() {
      if (alternate) return (count & 1) == 0;
      // No style, or one of zero length, draws solid, which also keeps the remainder below from
      // dividing by zero.
      if (styleTotal <= 0) return true;
      std::int64_t pos = count % styleTotal;
      bool dash = !startGap;
      for (LONG v : style) {
        if (pos < v) return dash;
        pos -= v;
        dash = !dash;
      }
      return dash;
    };
    // A lone point becomes one pixel, halves rounded up: 24 is 1.5 and goes to 2, 23 goes to 1.
    // The sum is 64-bit so that adding 8 cannot overflow.
    if (n == 1) {
      if (on())
        painter.Pixel(static_cast<LONG>((static_cast<std::int64_t>(pl.pts[0].x) + 8) >> 4),
                      static_cast<LONG>((static_cast<std::int64_t>(pl.pts[0].y) + 8) >> 4));
      continue;
    }
    // The style runs on through the pixels left out of view.
    const RECTL bounds = painter.Bounds();
    // A closed figure has one more segment, from its last point back to the first, which the
    // modulo below supplies.
    std::size_t segs = pl.closed ? n : n - 1;
    for (std::size_t i = 0; i < segs; ++i) {
      std::int64_t base = count;
      StepLinePixels(
          pl.pts[i], pl.pts[(i + 1) % n],
          [&](LONG x, LONG y, LONG k) {
            count = base + k;
            if (on()) painter.Pixel(x, y);
          },
          &bounds);
      // Moves on by the segment's full pixel count, not by what was visible, so dashes stay in
      // place when the clip changes.
      count = base + LinePixelCount(pl.pts[i], pl.pts[(i + 1) % n]);
    }
  }
  return true;
}

// la must not be null here; EngStrokePath checks it before choosing this way. Widths and dashes
// are turned into 28.4 device units, and the widened outline is then filled like a path.
bool StrokeGeometric(SURFOBJ* pso, const std::vector<Polyline>& polys, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                     POINTL* org, MIX mix, const LINEATTRS* la) {
  double scale = WidthScale(pxo);
  WidenSpec spec;
  double w = la->elWidth.e;
  // Written as a negated comparison so that a NaN width fails too.
  if (!(w >= 0) || w > 1e6) return false;
  // A width of 2 at scale 1.5 becomes 48.
  spec.width = std::max(w * scale * 16.0, 16.0);  // never thinner than a pixel
  spec.join = la->iJoin;
  spec.cap = la->iEndCap;
  spec.miterLimit = la->eMiterLimit >= 1 ? la->eMiterLimit : 10;
  spec.startGap = (la->fl & LA_STARTGAP) != 0;
  if ((la->fl & LA_STYLED) && la->pstyle && la->cstyle) {
    // Geometric style entries are read as floating-point lengths and scaled like the width, where
    // StrokeCosmetic reads integers and counts pixels.
    for (ULONG i = 0; i < la->cstyle && i < 64; ++i) spec.dashes.push_back(std::max(0.0, la->pstyle[i].e * scale * 16.0));
    spec.dashOffset = la->elStyleState.e * scale * 16.0;
  }
  std::vector<Polyline> outline;
  WidenPolylines(polys, spec, outline);
  // Filled by winding: under the alternate rule, parts of the outline that overlap at joins or
  // crossings could cancel into holes.
  return FillPolylines(pso, outline, pco, pbo, org, mix, true);
}

// The pixels a path can touch, widened by a margin.
RECTL PathArea(PATHOBJ* ppo, LONG margin) {
  RECTFX b;
  PATHOBJ_vGetBounds(ppo, &b);
  // The shift rounds down for negative values too, and the extra pixels leave room for rounding.
  // With margin 0, a path from 24 to 40 (1.5 to 2.5) gives 0 to 4, the far side exclusive.
  auto lo = [margin](FIX v) { return static_cast<LONG>(std::max<std::int64_t>((v >> 4) - 1 - margin, INT32_MIN / 2)); };
  auto hi = [margin](FIX v) { return static_cast<LONG>(std::min<std::int64_t>((v >> 4) + 2 + margin, INT32_MAX / 2)); };
  return RECTL{lo(b.xLeft), lo(b.yTop), hi(b.xRight), hi(b.yBottom)};
}

}  // namespace

BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  // The callback enters this function again with the temporary bitmap, which then takes the direct
  // way below.
  if (IsDeviceManaged(pso))
    return DrawThroughDevice(pso, PathArea(ppo, 0), pco, [&](SURFOBJ* t, CLIPOBJ* c) {
      return EngFillPath(t, ppo, c, pbo, pptlBrushOrg, mix, flOptions);
    });
  std::vector<Polyline> polys;
  if (!pso || !FlattenPath(ppo, polys)) return FALSE;
  return FillPolylines(pso, polys, pco, pbo, pptlBrushOrg, mix, (flOptions & FP_WINDINGMODE) != 0) ? TRUE : FALSE;
}

BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  if (IsDeviceManaged(pso)) {
    double w = plineattrs && (plineattrs->fl & LA_GEOMETRIC) ? plineattrs->elWidth.e * WidthScale(pxo) : 1.0;
    // Half a width times 10, the miter limit StrokeGeometric falls back on, is five widths: a 4
    // pixel line gets a margin of 20, a cosmetic one 5.
    LONG margin = static_cast<LONG>(std::min(std::max(w, 1.0) * 5.0, 1e6));  // room for miters
    return DrawThroughDevice(pso, PathArea(ppo, margin), pco, [&](SURFOBJ* t, CLIPOBJ* c) {
      return EngStrokePath(t, ppo, c, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    });
  }
  std::vector<Polyline> polys;
  if (!pso || !FlattenPath(ppo, polys)) return FALSE;
  bool ok;
  if (plineattrs && (plineattrs->fl & LA_GEOMETRIC))
    ok = StrokeGeometric(pso, polys, pco, pxo, pbo, pptlBrushOrg, mix, plineattrs);
  else
    ok = StrokeCosmetic(pso, polys, pco, pbo, pptlBrushOrg, mix, plineattrs);
  return ok ? TRUE : FALSE;
}

BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  // The fill goes first so that the stroke lies on top of its edge. If it fails nothing is
  // stroked; if the stroke fails, the fill stays drawn.
  if (!EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
  return EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill);
}

BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL*, MIX mix) {
  if (IsDeviceManaged(pso)) {
    RECTL box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // The box holds both end points, so its exclusive sides move out by one, except where that
    // would overflow.
    box.right = box.right < INT32_MAX ? box.right + 1 : box.right;
    box.bottom = box.bottom < INT32_MAX ? box.bottom + 1 : box.bottom;
    return DrawThroughDevice(pso, box, pco, [&](SURFOBJ* t, CLIPOBJ* c) {
      return EngLineTo(t, c, pbo, x1, y1, x2, y2, nullptr, mix);
    });
  }
  SpanPainter painter;
  if (!painter.Init(pso, pco, pbo, nullptr, mix)) return FALSE;
  // Clamped before scaling: 0x07FFFFFF times 16 is 0x7FFFFFF0, and one more would no longer fit 32
  // bits.
  auto fix = [](LONG v) { return static_cast<FIX>(std::max<LONG>(std::min<LONG>(v, 0x07FFFFFF), -0x07FFFFFF) * 16); };
  const RECTL bounds = painter.Bounds();
  StepLinePixels(
      POINTFIX{fix(x1), fix(y1)}, POINTFIX{fix(x2), fix(y2)}, [&](LONG x, LONG y, LONG) { painter.Pixel(x, y); }, &bounds);
  return TRUE;
}
