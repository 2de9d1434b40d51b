// Scan conversion of polygons in 28.4 coordinates: a pixel is inside when its centre is, by the
// alternate (even-odd) or winding (non-zero) rule; edges are top-inclusive, left-inclusive.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine/eng_bitmap.h"
#include "platform/engine/eng_brush.h"
#include "platform/engine/eng_path.h"
#include "platform/engine/eng_region.h"

namespace xleng {

// Calls span(y, x0, x1) for each inside run on rows [yTop, yBottom); every polyline counts as
// closed.
void ScanPolylines(const std::vector<Polyline>& polys, bool winding, LONG yTop, LONG yBottom,
                   const std::function<void(LONG, LONG, LONG)>& span);

// Paints spans (and single pixels) of a surface with a brush and binary mix through a clip.
class SpanPainter {
 public:
  bool Init(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
  const RECTL& Bounds() const { return clip_->Bounds(); }
  void Span(LONG y, LONG x0, LONG x1);
  void Pixel(LONG x, LONG y) { Span(y, x, x + 1); }
  ~SpanPainter();

 private:
  View dst_;
  DevPattern pat_;
  DevPattern hatchMask_;  // hatch brushes with their own background mix
  bool masked_ = false;
  BYTE bgRop_ = 0xF0;
  BYTE rop_ = 0xF0;
  bool solidCopy_ = false;
  ULONG color_ = 0;
  RowClipper* clip_ = nullptr;
};

// Steps the pixels of a cosmetic line from a to b (28.4), the last pixel left out: f(x, y, i)
// for pixel i (counted from a) in order. With bounds only the pixels that can fall inside them
// are stepped, so a line far longer than the surface costs no more than the surface.
void StepLinePixels(POINTFIX a, POINTFIX b, const std::function<void(LONG, LONG, LONG)>& f,
                    const RECTL* bounds = nullptr);
// The number of pixels StepLinePixels visits without bounds.
std::int64_t LinePixelCount(POINTFIX a, POINTFIX b);

}  // namespace xleng
