// Resampling shared by the stretching blits: how destination pixels map onto source pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/engine/eng_bitmap.h"
#include "platform/engine/eng_region.h"

namespace xleng {

inline bool Drawable(SURFOBJ* pso, View& v) {
  return pso && pso->iBitmapFormat >= BMF_1BPP && pso->iBitmapFormat <= BMF_32BPP && ViewOf(pso, v);
}

// Maps destination pixels of an ordered span [d0, d0 + dn) onto source pixels [s0, s0 + sn);
// flipped spans run backwards. Range(i) gives the source pixels that fall into
// destination pixel i (at least one), Centre(i) the one under its centre.
struct AxisMap {
  LONG d0 = 0, dn = 1, s0 = 0, sn = 1;
  bool flip = false;
  LONG Centre(LONG d) const {
    std::int64_t i = d - d0;
    if (flip) i = dn - 1 - i;
    std::int64_t s = ((2 * i + 1) * sn) / (2 * static_cast<std::int64_t>(dn));
    return static_cast<LONG>(s0 + std::clamp<std::int64_t>(s, 0, sn - 1));
  }
  void Range(LONG d, LONG& a, LONG& b) const {
    std::int64_t i = d - d0;
    if (flip) i = dn - 1 - i;
    std::int64_t lo = (i * sn) / dn, hi = ((i + 1) * sn + dn - 1) / dn;
    lo = std::clamp<std::int64_t>(lo, 0, sn - 1);
    hi = std::clamp<std::int64_t>(hi, lo + 1, sn);
    a = static_cast<LONG>(s0 + lo);
    b = static_cast<LONG>(s0 + hi);
  }
};

// Rectangles wider or taller than this are refused: no surface comes near it.
inline constexpr std::int64_t kMaxExtent = 1 << 28;
inline std::int64_t Extent(LONG a, LONG b) { return static_cast<std::int64_t>(b) - a; }

enum class MapResult { Ok, Empty, TooLarge };

inline MapResult MakeMaps(const RECTL& dst, const RECTL& src, AxisMap& mx, AxisMap& my, RECTL& dOrdered) {
  RECTL d = RectOrdered(dst), s = RectOrdered(src);
  if (Extent(d.left, d.right) > kMaxExtent || Extent(d.top, d.bottom) > kMaxExtent ||
      Extent(s.left, s.right) > kMaxExtent || Extent(s.top, s.bottom) > kMaxExtent)
    return MapResult::TooLarge;
  if (RectEmpty(d) || RectEmpty(s)) return MapResult::Empty;
  bool flipX = (dst.left > dst.right) != (src.left > src.right);
  bool flipY = (dst.top > dst.bottom) != (src.top > src.bottom);
  mx = AxisMap{d.left, d.right - d.left, s.left, s.right - s.left, flipX};
  my = AxisMap{d.top, d.bottom - d.top, s.top, s.bottom - s.top, flipY};
  dOrdered = d;
  return MapResult::Ok;
}

inline LONG ClampTo(LONG v, LONG lo, LONG hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace xleng
