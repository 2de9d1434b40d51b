#include "platform/engine/eng_scan.h"

#include <algorithm>
#include <cstdlib>

#include "platform/engine/eng_blit.h"
#include "platform/engine/eng_rop.h"

namespace xleng {
namespace {

struct Edge {
  std::int64_t xTop, yTop, xBot, yBot;  // yTop < yBot
  int dir;
};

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
      if (a.y == b.y) continue;
      Edge e;
      if (a.y < b.y) e = Edge{a.x, a.y, b.x, b.y, 1};
      else e = Edge{b.x, b.y, a.x, a.y, -1};
      edges.push_back(e);
    }
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });
  std::int64_t minY = edges.front().yTop, maxY = minY;
  for (const Edge& e : edges) maxY = std::max(maxY, e.yBot);
  // First and last rows whose centres (16 y + 8) fall inside the edges' span.
  std::int64_t row0 = std::max<std::int64_t>(yTop, CeilDiv16(minY - 8));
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
      if (e.yBot <= yc) continue;  // finished
      active[keep++] = active[k];
      std::int64_t x = e.xTop + static_cast<std::int64_t>(static_cast<__int128>(yc - e.yTop) * (e.xBot - e.xTop) /
                                                          (e.yBot - e.yTop));
      xs.emplace_back(x, e.dir);
    }
    active.resize(keep);
    if (xs.size() < 2) continue;
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
      wind += winding ? xs[k].second : 1;
      bool inside = winding ? wind != 0 : (wind & 1) != 0;
      if (!inside) continue;
      std::int64_t px0 = CeilDiv16(xs[k].first - 8), px1 = CeilDiv16(xs[k + 1].first - 8);
      if (px0 < px1) {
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
    View mask{const_cast<BYTE*>(masked_ ? hatchMask_.Row(y) : nullptr), 0, BMF_1BPP, 1, dst_.cx, 1};
    if (masked_) {
      s.mask = &mask;
      s.bg = bgRop_;
    }
    BlitRect(s, RECTL{a, y, b, y + 1});
  });
}

void StepLinePixels(POINTFIX a, POINTFIX b, const std::function<void(LONG, LONG)>& f) {
  std::int64_t x = (a.x + 8) >> 4, y = (a.y + 8) >> 4, x1 = (b.x + 8) >> 4, y1 = (b.y + 8) >> 4;
  std::int64_t dx = std::llabs(x1 - x), dy = -std::llabs(y1 - y);
  std::int64_t sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
  std::int64_t err = dx + dy;
  std::int64_t guard = std::max(dx, -dy);
  if (guard > (1 << 24)) return;  // far beyond any surface
  while (x != x1 || y != y1) {
    f(static_cast<LONG>(x), static_cast<LONG>(y));
    std::int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace xleng
