// Cosmetic lines cut by a clip region: each segment with the runs of its pixels (counted from
// its first pixel along the line) that fall inside the region.
#include <algorithm>

#include "platform/engine/eng_path.h"
#include "platform/engine/eng_region.h"
#include "platform/engine/eng_scan.h"

using namespace xleng;

namespace {

bool Inside(const std::vector<RECTL>& region, LONG x, LONG y) {
  // Bands are sorted by top; rectangles of a band by left.
  auto it = std::partition_point(region.begin(), region.end(), [y](const RECTL& r) { return r.bottom <= y; });
  for (; it != region.end() && it->top <= y; ++it)
    if (it->bottom > y && x >= it->left && x < it->right) return true;
  return false;
}

// Moves to the next segment with visible runs; false at the end of the path.
bool NextSegment(ClipLineState& s) {
  while (s.poly < s.polys.size()) {
    const Polyline& pl = s.polys[s.poly];
    std::size_t n = pl.pts.size();
    std::size_t segs = n < 2 ? 0 : (pl.closed ? n : n - 1);
    if (s.seg >= segs) {
      ++s.poly;
      s.seg = 0;
      continue;
    }
    s.a = pl.pts[s.seg];
    s.b = pl.pts[(s.seg + 1) % n];
    ++s.seg;
    s.runs.clear();
    s.run = 0;
    RECTL bounds = RegionBounds(s.region);
    StepLinePixels(
        s.a, s.b,
        [&](LONG x, LONG y, LONG i) {
          if (Inside(s.region, x, y)) {
            if (!s.runs.empty() && s.runs.back().iStop == i - 1) s.runs.back().iStop = i;
            else s.runs.push_back(RUN{i, i});
          }
        },
        &bounds);
    if (!s.runs.empty()) return true;
  }
  return false;
}

}  // namespace

VOID PATHOBJ_vEnumStartClipLines(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla) {
  EngPath* p = PathFromObject(ppo);
  if (!p) return;
  auto s = std::make_unique<ClipLineState>();
  FlattenPath(ppo, s->polys);
  RECTL area = pso ? RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy} : RECTL{-(1 << 27), -(1 << 27), 1 << 27, 1 << 27};
  ClipArea(pco, area, s->region);
  s->style = pla ? pla->elStyleState.l : 0;
  p->clipLines = std::move(s);
}

BOOL PATHOBJ_bEnumClipLines(PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl) {
  EngPath* p = PathFromObject(ppo);
  if (!p || !pcl || cb < sizeof(CLIPLINE)) return FALSE;
  pcl->c = 0;
  ClipLineState* s = p->clipLines.get();
  if (!s) return FALSE;
  if (!s->loaded) {
    s->loaded = true;
    if (!NextSegment(*s)) s->runs.clear();
  }
  if (s->run >= s->runs.size()) return FALSE;
  std::size_t room = (cb - offsetof(CLIPLINE, arun)) / sizeof(RUN);
  std::size_t n = std::min(room, s->runs.size() - s->run);
  pcl->ptfxA = s->a;
  pcl->ptfxB = s->b;
  pcl->lStyleState = s->style;
  for (std::size_t i = 0; i < n; ++i) pcl->arun[i] = s->runs[s->run + i];
  pcl->c = static_cast<ULONG>(n);
  s->run += n;
  // More follows while runs of this segment remain or another segment has visible runs.
  if (s->run < s->runs.size()) return TRUE;
  if (NextSegment(*s)) return TRUE;
  s->runs.clear();
  s->run = 0;
  return FALSE;
}
