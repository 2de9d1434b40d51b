/*
 * Turns outlines and lines in 28.4 coordinates into pixels, and paints spans of them. The polygon
 * scan sweeps the rows downwards over edges sorted by their top and passes each inside run to a
 * callback. The line stepper rounds both ends to pixels and walks the longer axis, also through a
 * callback. The painter settles brush, mixes and clip once in Init, which must succeed before Span
 * or Bounds is used; each span is then cut by the clip and either filled with one colour or sent
 * as a one-row blit.
 */
#include "platform/engine/eng_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/engine/eng_blit.h"
#include "platform/engine/eng_rop.h"

namespace xleng {
namespace {

struct Edge {
  std::int64_t xTop, yTop, xBot, yBot;  // yTop < yBot
  int dir;
};

// Rounds up for either sign, although C++ division truncates towards zero: 17 gives 2 and -17
// gives -1.
std::int64_t CeilDiv16(std::int64_t v) { return v >= 0 ? (v + 15) / 16 : -((-v) / 16); }

}  // namespace

void ScanPolylines(const std::vector<Polyline>& polys, bool winding, LONG yTop, LONG yBottom,
                   const std::function<void(LONG, LONG, LONG)>& span) {
  std::vector<Edge> edges;
  for (const Polyline& pl : polys) {
    std::size_t n = pl.pts.size();
    if (n < 2) continue;
    for (std::size_t i = 0; i < n; ++i) {
      POINTFIX a = pl.pts[i], b = pl.pts[(i + 1) % n];
      // A horizontal edge never crosses a row centre, and dropping it keeps the later division by
      // yBot - yTop away from zero.
      if (a.y == b.y) continue;
      Edge e;
      if (a.y < b.y) e = Edge{a.x, a.y, b.x, b.y, 1};
      else e = Edge{b.x, b.y, a.x, a.y, -1};
      edges.push_back(e);
    }
  }
  if (edges.empty()) return;
  // With the edges in order of their top, the sweep admits them by moving one index forward and
  // never looks back.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });
  std::int64_t minY = edges.front().yTop, maxY = minY;
  for (const Edge& e : edges) maxY = std::max(maxY, e.yBot);
  // First and last rows whose centres (16 y + 8) fall inside the edges' span.
  std::int64_t row0 = std::max<std::int64_t>(yTop, CeilDiv16(minY - 8));
  // The end row is exclusive: edges from y = 0 to 32 give CeilDiv16(24) = 2, so rows 0 and 1 are
  // scanned.
  std::int64_t row1 = std::min<std::int64_t>(yBottom, CeilDiv16(maxY - 8));
  std::vector<std::size_t> active;
  std::vector<std::pair<std::int64_t, int>> xs;
  std::size_t next = 0;
  for (std::int64_t y = row0; y < row1; ++y) {
    std::int64_t yc = y * 16 + 8;
    while (next < edges.size() && edges[next].yTop <= yc) active.push_back(next++);
    xs.clear();
    std::size_t keep = 0;
    for (std::size_t k = 0; k < active.size(); ++k) {
      const Edge& e = edges[active[k]];
      // An edge counts from its top up to, but not including, its bottom. Two edges that meet
      // exactly on a row centre therefore give one crossing when the outline passes on downwards,
      // not two.
      if (e.yBot <= yc) continue;  // finished
      active[keep++] = active[k];
      // The product is taken in 128 bits, since two long differences multiplied could overflow 64.
      std::int64_t x = e.xTop + static_cast<std::int64_t>(static_cast<__int128>(yc - e.yTop) * (e.xBot - e.xTop) /
                                                          (e.yBot - e.yTop));
      xs.emplace_back(x, e.dir);
    }
    active.resize(keep);
    if (xs.size() < 2) continue;
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
      // The winding rule adds the edge directions and is inside while the sum isn't zero; the
      // alternate rule counts crossings and is inside after an odd number.
      wind += winding ? xs[k].second : 1;
      bool inside = winding ? wind != 0 : (wind & 1) != 0;
      if (!inside) continue;
      // A pixel belongs to the run when its centre, 16 x + 8, lies from the left crossing up to
      // but excluding the right one. Crossings at 8 and 24 give px0 = 0 and px1 = 1, so pixel 0
      // alone.
      std::int64_t px0 = CeilDiv16(xs[k].first - 8), px1 = CeilDiv16(xs[k + 1].first - 8);
      if (px0 < px1) {
        // Halving the limits keeps the casts to LONG exact and lets the width of the run fit in a
        // LONG too.
        px0 = std::max<std::int64_t>(px0, INT32_MIN / 2);
        px1 = std::min<std::int64_t>(px1, INT32_MAX / 2);
        span(static_cast<LONG>(y), static_cast<LONG>(px0), static_cast<LONG>(px1));
      }
    }
  }
}

bool SpanPainter::Init(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  if (!pso || pso->iBitmapFormat < BMF_1BPP || pso->iBitmapFormat > BMF_32BPP || !ViewOf(pso, dst_)) return false;
  rop_ = Rop3FromRop2(mix & 0xFF);
  // The background mix (second byte) applies to a hatch's background pixels.
  ULONG bg2 = (mix >> 8) & 0xFF;
  // A background mix outside 1 to 16, or equal to the foreground's, needs no mask: one operation
  // then serves the whole span.
  if (bg2 >= 1 && bg2 <= 16 && bg2 != (mix & 0xFF)) {
    bgRop_ = Rop3FromRop2(bg2);
    masked_ = MakeHatchMask(pbo, pptlBrushOrg, dst_.cx, hatchMask_);
  }
  if (RopUsesPattern(rop_) || (masked_ && RopUsesPattern(bgRop_))) {
    if (!MakeDevPattern(pbo, pptlBrushOrg, dst_.bpp, dst_.cx, pat_)) return false;
  }
  EngBrush* b = BrushFromObject(pbo);
  bool solid = pbo && pbo->iSolidColor != 0xFFFFFFFFu && (!b || b->type == EngBrush::Type::Solid);
  solidCopy_ = solid && rop_ == 0xF0;
  if (solid) color_ = pbo->iSolidColor & PixelMask(dst_.bpp);
  // These two operations give all zeros or all ones whatever the brush holds, so they become a
  // plain fill and replace any colour taken from it.
  if (!masked_ && (rop_ == 0x00 || rop_ == 0xFF)) {
    solidCopy_ = true;
    color_ = rop_ ? PixelMask(dst_.bpp) : 0;
  }
  clip_ = new (std::nothrow) RowClipper(pco, RECTL{0, 0, dst_.cx, dst_.cy});
  return clip_ != nullptr;
}

SpanPainter::~SpanPainter() { delete clip_; }

void SpanPainter::Span(LONG y, LONG x0, LONG x1) {
  clip_->ForSpan(y, x0, x1, [&](LONG a, LONG b) {
    if (solidCopy_) {
      FillRowPixels(dst_.Row(y), dst_.bpp, a, b, color_);
      return;
    }
    BlitSpec s;
    s.dst = dst_;
    s.pat = pat_.rows.empty() ? nullptr : &pat_;
    s.fg = s.bg = rop_;
    // The hatch row for y is picked here, and the stride of 0 makes any row number lead back to
    // it.
    View mask{const_cast<BYTE*>(masked_ ? hatchMask_.Row(y) : nullptr), 0, BMF_1BPP, 1, dst_.cx, 1};
    if (masked_) {
      s.mask = &mask;
      s.bg = bgRop_;
    }
    BlitRect(s, RECTL{a, y, b, y + 1});
  });
}

std::int64_t LinePixelCount(POINTFIX a, POINTFIX b) {
  // Rounds to the nearest pixel with halves going up: 8 becomes 1 and -8 becomes 0. StepLinePixels
  // must round alike for the count to match its steps.
  auto px = [](FIX v) { return (static_cast<std::int64_t>(v) + 8) >> 4; };
  return std::max(std::llabs(px(b.x) - px(a.x)), std::llabs(px(b.y) - px(a.y)));
}

void StepLinePixels(POINTFIX a, POINTFIX b, const std::function<void(LONG, LONG, LONG)>& f, const RECTL* bounds) {
  auto px = [](FIX v) { return (static_cast<std::int64_t>(v) + 8) >> 4; };
  std::int64_t x0 = px(a.x), y0 = px(a.y), x1 = px(b.x), y1 = px(b.y);
  std::int64_t adx = std::llabs(x1 - x0), ady = std::llabs(y1 - y0);
  std::int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  bool xMajor = adx >= ady;
  std::int64_t n = xMajor ? adx : ady;  // pixels 0 .. n - 1; the end point is left out
  // A line whose ends round to the same pixel draws nothing, and the return also keeps minorAt
  // from dividing by zero.
  if (n == 0) return;
  std::int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  // Pixel i: i steps along the major axis, the minor axis rounded to the nearest pixel.
  auto minorAt = [&](std::int64_t i) { return (2 * i * minor + major) / (2 * major); };
  std::int64_t first = 0, last = n - 1;
  if (bounds) {
    // Only the steps whose major coordinate lies inside the bounds can be visible.
    std::int64_t lo = xMajor ? bounds->left : bounds->top, hi = (xMajor ? bounds->right : bounds->bottom) - 1;
    std::int64_t m0 = xMajor ? x0 : y0, sm = xMajor ? sx : sy;
    // Turns the bounds into step numbers, mirrored when the line runs backwards. From 10 going
    // down with bounds 0 to 4, the steps are 6 to 10.
    std::int64_t i0 = sm > 0 ? lo - m0 : m0 - hi, i1 = sm > 0 ? hi - m0 : m0 - lo;
    first = std::max<std::int64_t>(first, i0);
    last = std::min<std::int64_t>(last, i1);
    // And those whose minor coordinate does, found from the slope (one step of slack).
    if (minor > 0) {
      std::int64_t nlo = xMajor ? bounds->top : bounds->left, nhi = (xMajor ? bounds->bottom : bounds->right) - 1;
      std::int64_t n0 = xMajor ? y0 : x0, sn = xMajor ? sy : sx;
      std::int64_t d0 = sn > 0 ? nlo - n0 : n0 - nhi, d1 = sn > 0 ? nhi - n0 : n0 - nlo;
      // The range is widened on both sides so that rounding in floating point can't lose a visible
      // pixel. Some steps may thus fall outside the bounds, and the callback has to cope with
      // them.
      std::int64_t j0 = static_cast<std::int64_t>(std::floor((static_cast<double>(d0) - 1) * major / minor)) - 1;
      std::int64_t j1 = static_cast<std::int64_t>(std::ceil((static_cast<double>(d1) + 1) * major / minor)) + 1;
      first = std::max(first, j0);
      last = std::min(last, j1);
    }
  }
  for (std::int64_t i = first; i <= last; ++i) {
    std::int64_t m = minorAt(i);
    std::int64_t x = xMajor ? x0 + sx * i : x0 + sx * m;
    std::int64_t y = xMajor ? y0 + sy * m : y0 + sy * i;
    // The step number still counts from a when earlier steps were skipped, so a pattern laid along
    // the line keeps its phase.
    f(static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(i));
  }
}

}  // namespace xleng
