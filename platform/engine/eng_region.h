// Rectangle regions as the engine keeps clips: disjoint rectangles in bands from top to
// bottom, each band's rectangles from left to right, bands of equal spans merged.
#pragma once

#include <vector>

#include "plat/engine.h"

namespace xleng {

inline bool RectEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }
inline RECTL RectOrdered(const RECTL& r) {
  RECTL o = r;
  if (o.left > o.right) std::swap(o.left, o.right);
  if (o.top > o.bottom) std::swap(o.top, o.bottom);
  return o;
}
inline RECTL RectIntersect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (RectEmpty(r)) r = RECTL{0, 0, 0, 0};
  return r;
}

// The union of the rectangles (each ordered first; empty ones ignored), banded.
std::vector<RECTL> RegionUnion(const RECTL* prcl, std::size_t c);
RECTL RegionBounds(const std::vector<RECTL>& region);
// The same area as a banded region in as few rectangles as stacking allows: a band's rectangle
// is joined to the one right above it where both have the same sides, so that rectangles
// scattered over a page come back one piece each, however many bands the others cut them into.
std::vector<RECTL> RegionPieces(const std::vector<RECTL>& region);

struct EngClip {
  CLIPOBJ co{};
  std::vector<RECTL> rects;  // the region of DC_RECT and DC_COMPLEX clips
  // The region in its fewest stacked pieces, made when its path is first asked for: a driver
  // asks for the path of an unchanged clip at every call.
  std::vector<RECTL> pieces;
  bool havePieces = false;
  std::vector<RECTL> order;  // the current enumeration
  std::size_t next = 0;
};

EngClip* NewClip();
EngClip* ClipFromObject(CLIPOBJ* pco);
void SetClipRegion(EngClip* c, std::vector<RECTL> region);

// The parts of area that a clip lets through, as disjoint rectangles (a NULL or trivial clip
// lets the whole area through).
void ClipArea(CLIPOBJ* pco, const RECTL& area, std::vector<RECTL>& out);

// Visible spans of rows inside an area, for scan conversion: rows are asked in any order, spans
// come back left to right.
class RowClipper {
 public:
  RowClipper(CLIPOBJ* pco, const RECTL& area);
  const RECTL& Bounds() const { return bounds_; }
  bool Empty() const { return rects_.empty(); }
  // Calls f(x0, x1) for each visible part of [x0, x1) on row y.
  template <class F>
  void ForSpan(LONG y, LONG x0, LONG x1, F&& f) {
    if (y < bounds_.top || y >= bounds_.bottom) return;
    Seek(y);
    for (std::size_t i = band_; i < rects_.size() && rects_[i].top <= y; ++i) {
      const RECTL& r = rects_[i];
      if (r.bottom <= y) continue;
      LONG a = std::max(x0, r.left), b = std::min(x1, r.right);
      if (a < b) f(a, b);
    }
  }

 private:
  void Seek(LONG y);
  std::vector<RECTL> rects_;
  RECTL bounds_{};
  std::size_t band_ = 0;
};

}  // namespace xleng
