/*
 * Builds, recycles, enumerates and flattens figures of lines and cubic Béziers. Functions given a
 * PATHOBJ look up its EngPath in the registry first and stop when there is none. A move only
 * records a position; the first segments after it open a figure there, and points and curve flags
 * then grow side by side. Flattening reads the figures without touching the enumeration state,
 * while batch enumeration keeps its cursor and point buffer in the path itself, so a path carries
 * one enumeration at a time. A deleted path leaves the registry before the pool may hand it out
 * again.
 */
#include "platform/engine/eng_path.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>

#include "platform/engine/eng_region.h"
#include "platform/engine/eng_registry.h"
#include "plat/engine_control.h"
#include "platform/spin_lock.h"

namespace xleng {
namespace {

std::atomic<ULONG> g_batchLimit{64};

// Gives the figure that takes the next segments, or null when no move has set a position. A new
// figure gets the spare's storage and its start point but no curve flag yet; AddSegments fills in
// slot 0.
Figure* OpenFigure(EngPath* p) {
  if (p->open && !p->figures.empty()) return &p->figures.back();
  if (!p->hasCurrent) return nullptr;
  p->figures.push_back(std::move(p->spare));
  p->spare = Figure{};
  p->figures.back().pts.push_back(p->current);
  p->open = true;
  return &p->figures.back();
}

// Halves a curve until each part is flat and adds the parts' end points; the start point is left
// to the caller.
struct BezierFlattener {
  std::vector<POINTFIX>& out;
  void Run(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3, int depth) {
    // Distance of the control points from the chord, in 28.4 units.
    double dx = x3 - x0, dy = y3 - y0;
    // Cross products: distance from the chord times the chord's length, so the test needs no
    // square root. On a chord of 160 units with both control points 2 units off, 320 + 320 = 640,
    // and 640 squared equals 16 * 25600: just flat.
    double d1 = std::fabs((x1 - x3) * dy - (y1 - y3) * dx);
    double d2 = std::fabs((x2 - x3) * dy - (y2 - y3) * dx);
    double len2 = dx * dx + dy * dy;
    double tol = 4.0;  // a quarter pixel
    bool flat;
    // With both ends in one spot the cross products are near zero and a wide loop would pass as
    // flat, so the control points' distance from the start decides.
    if (len2 < 1e-9) {
      flat = std::hypot(x1 - x0, y1 - y0) <= tol && std::hypot(x2 - x0, y2 - y0) <= tol;
    } else {
      flat = (d1 + d2) * (d1 + d2) <= tol * tol * len2;
    }
    // The depth cap ends the recursion even where the flatness test keeps failing, and holds one
    // curve to 65536 points.
    if (flat || depth >= 16) {
      out.push_back(POINTFIX{static_cast<FIX>(std::lround(x3)), static_cast<FIX>(std::lround(y3))});
      return;
    }
    // (xm, ym) lies on the curve and ends the left half, which runs first so that points come out
    // in drawing order.
    double x01 = (x0 + x1) / 2, y01 = (y0 + y1) / 2, x12 = (x1 + x2) / 2, y12 = (y1 + y2) / 2;
    double x23 = (x2 + x3) / 2, y23 = (y2 + y3) / 2;
    double xa = (x01 + x12) / 2, ya = (y01 + y12) / 2, xb = (x12 + x23) / 2, yb = (y12 + y23) / 2;
    double xm = (xa + xb) / 2, ym = (ya + yb) / 2;
    Run(x0, y0, x01, y01, xa, ya, xm, ym, depth + 1);
    Run(xm, ym, xb, yb, x23, y23, x3, y3, depth + 1);
  }
};

// A driver makes and deletes a path or two for every drawing call: a few deleted paths are kept
// with their storage and handed out again, so that a short path allocates nothing. A kept path
// is not registered, so a pointer to it is refused until it is handed out again.
class PathPool {
 public:
  EngPath* Take() {
    std::lock_guard<xlplat::SpinLock> hold(lock_);
    return count_ > 0 ? kept_[--count_] : nullptr;
  }

  // Clearing comes before the lock: the path is out of the registry and belongs to the caller
  // alone, so freeing storage need not hold up other threads. On false the pool is full and the
  // caller still owns the path.
  bool Keep(EngPath* p) {
    Clear(p);
    std::lock_guard<xlplat::SpinLock> hold(lock_);
    if (count_ == kKept) return false;
    kept_[count_++] = p;
    return true;
  }

 private:
  static constexpr std::size_t kKept = 8;
  static constexpr std::size_t kMostKeptPoints = 256;  // a long path's storage is not held on to

  // Back to the state of a new path; the first figure's storage and the batch stay, when small.
  // The storage is swapped into place rather than moved through a new path, which would cost
  // more than the path's own use.
  static void Clear(EngPath* p) {
    if (!p->figures.empty()) {
      Figure& first = p->figures.front();
      p->spare.pts.swap(first.pts);
      p->spare.bezier.swap(first.bezier);
    }
    p->spare.pts.clear();
    p->spare.bezier.clear();
    p->spare.closed = false;
    if (p->spare.pts.capacity() > kMostKeptPoints) p->spare = Figure{};
    p->figures.clear();
    if (p->figures.capacity() > kMostKeptPoints) p->figures = {};
    p->batch.clear();
    if (p->batch.capacity() > kMostKeptPoints) p->batch = {};
    p->po = PATHOBJ{};
    p->open = false;
    p->current = POINTFIX{};
    p->hasCurrent = false;
    p->eFig = 0;
    p->ePt = 0;
    p->clipLines.reset();
  }

  xlplat::SpinLock lock_;
  EngPath* kept_[kKept] = {};
  std::size_t count_ = 0;
};

PathPool& ThePathPool() {
  static PathPool* pool = new PathPool();  // never destroyed: paths may be deleted in static teardown
  return *pool;
}

}  // namespace

ULONG PathBatchLimit() { return g_batchLimit.load(); }

// Pooled paths were cleared on their way in, so the caller gets the same empty state from either
// source. Null when memory runs out.
EngPath* NewPath() {
  EngPath* p = ThePathPool().Take();
  if (p == nullptr) p = new (std::nothrow) EngPath();
  if (!p) return nullptr;
  RegAdd(p, Kind::Path);
  return p;
}

// A path is registered by its own address and looked up by its PATHOBJ's; the two agree because po
// is the first member.
EngPath* PathFromObject(PATHOBJ* ppo) { return RegGet<EngPath>(ppo, Kind::Path); }

void FreePath(EngPath* p) {
  if (!p || !RegIs(p, Kind::Path)) return;
  RegRemove(p);
  if (!ThePathPool().Keep(p)) delete p;
}

// Recounts the whole path, so it has to run after the figures change. A Bézier's three points
// count as one curve: a start point, two lines and one Bézier are six points but cCurves is 3.
void UpdatePathFlags(EngPath* p) {
  FLONG fl = 0;
  ULONG curves = 0;
  bool allInt = true;
  for (const Figure& f : p->figures) {
    // The low four bits are the fraction: 32 is exactly pixel 2, while 40 is 2.5 and clears the
    // flag for the whole path.
    for (const POINTFIX& q : f.pts)
      if ((q.x & 15) || (q.y & 15)) allInt = false;
    for (std::size_t i = 1; i < f.pts.size();) {
      if (f.bezier[i]) {
        fl |= PO_BEZIERS;
        i += 3;
      } else {
        ++i;
      }
      ++curves;
    }
  }
  if (allInt && !p->figures.empty()) fl |= PO_ALL_INTEGERS;
  p->po.fl = fl;
  p->po.cCurves = curves;
}

// p0 is not added and the last point added is p3 itself, so consecutive curves meet without a gap
// or a doubled point.
void FlattenBezier(POINTFIX p0, POINTFIX p1, POINTFIX p2, POINTFIX p3, std::vector<POINTFIX>& out) {
  BezierFlattener b{out};
  b.Run(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, 0);
}

bool FlattenPath(PATHOBJ* ppo, std::vector<Polyline>& out) {
  EngPath* p = PathFromObject(ppo);
  if (!p) return false;
  out.clear();
  for (const Figure& f : p->figures) {
    Polyline pl;
    pl.closed = f.closed;
    pl.pts.push_back(f.pts[0]);
    for (std::size_t i = 1; i < f.pts.size();) {
      if (f.bezier[i] && i + 2 < f.pts.size()) {
        FlattenBezier(f.pts[i - 1], f.pts[i], f.pts[i + 1], f.pts[i + 2], pl.pts);
        i += 3;
      } else {
        pl.pts.push_back(f.pts[i]);
        ++i;
      }
    }
    out.push_back(std::move(pl));
  }
  return true;
}

}  // namespace xleng

using namespace xleng;

PATHOBJ* EngCreatePath() {
  EngPath* p = NewPath();
  return p ? &p->po : nullptr;
}

VOID EngDeletePath(PATHOBJ* ppo) { FreePath(PathFromObject(ppo)); }

// Zero restores 64. Four points hold a start point and one Bézier; below three no Bézier would fit
// a record, and PATHOBJ_bEnum would keep returning TRUE without moving on.
VOID EngCtl_SetPathBatchLimit(ULONG cPoints) { g_batchLimit = std::max<ULONG>(cPoints ? cPoints : 64, 4); }

BOOL PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
  EngPath* p = PathFromObject(ppo);
  if (!p) return FALSE;
  // A figure that is only a start point gives way to the new one.
  if (p->open && !p->figures.empty() && p->figures.back().pts.size() == 1) p->figures.pop_back();
  p->open = false;
  p->current = ptfx;
  p->hasCurrent = true;
  return TRUE;
}

static BOOL AddSegments(PATHOBJ* ppo, POINTFIX* pptfx, ULONG c, bool bezier) {
  EngPath* p = PathFromObject(ppo);
  if (!p || (c && !pptfx)) return FALSE;
  if (c == 0) return TRUE;
  // Whole triples only: the walks over a figure step by three wherever a curve flag is set.
  if (bezier && c % 3 != 0) return FALSE;
  Figure* f = OpenFigure(p);
  if (!f) return FALSE;
  try {
    f->pts.insert(f->pts.end(), pptfx, pptfx + c);
    // Slot 0 stands for the start point and keeps both arrays in step: a start and one Bézier give
    // the flags 0, 1, 1, 1.
    if (f->bezier.empty()) f->bezier.push_back(0);
    f->bezier.insert(f->bezier.end(), c, bezier ? 1 : 0);
  } catch (...) {
    return FALSE;
  }
  p->current = pptfx[c - 1];
  UpdatePathFlags(p);
  return TRUE;
}

BOOL PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) { return AddSegments(ppo, pptfx, cptfx, false); }

BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) { return AddSegments(ppo, pptfx, cptfx, true); }

BOOL PATHOBJ_bCloseFigure(PATHOBJ* ppo) {
  EngPath* p = PathFromObject(ppo);
  if (!p) return FALSE;
  if (!p->open || p->figures.empty()) return TRUE;
  Figure& f = p->figures.back();
  f.closed = true;
  p->open = false;
  p->current = f.pts[0];  // the next segment starts a new figure at the closed one's start
  return TRUE;
}

// Control points count too, so the box can be larger than the curve but not smaller. Right and
// bottom are the largest coordinates themselves, not one past them.
VOID PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  if (!prectfx) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  EngPath* p = PathFromObject(ppo);
  if (!p) return;
  bool first = true;
  for (const Figure& f : p->figures)
    for (const POINTFIX& q : f.pts) {
      if (first) {
        *prectfx = RECTFX{q.x, q.y, q.x, q.y};
        first = false;
      }
      prectfx->xLeft = std::min(prectfx->xLeft, q.x);
      prectfx->yTop = std::min(prectfx->yTop, q.y);
      prectfx->xRight = std::max(prectfx->xRight, q.x);
      prectfx->yBottom = std::max(prectfx->yBottom, q.y);
    }
}

VOID PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  EngPath* p = PathFromObject(ppo);
  if (!p) return;
  p->eFig = 0;
  p->ePt = 0;
}

// TRUE means more records follow, so the last one arrives with FALSE and has to be used before the
// loop ends. The points stay in the path's batch until the next call. With a limit of 4, a start
// and six line points come as 4 points, then 3.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (!ppd) return FALSE;
  ppd->flags = 0;
  ppd->count = 0;
  ppd->pptfx = nullptr;
  EngPath* p = PathFromObject(ppo);
  if (!p) return FALSE;
  while (p->eFig < p->figures.size() && p->figures[p->eFig].pts.empty()) ++p->eFig;
  if (p->eFig >= p->figures.size()) return FALSE;
  const Figure& f = p->figures[p->eFig];
  std::size_t limit = PathBatchLimit();
  std::size_t i = p->ePt;
  p->batch.clear();
  FLONG flags = 0;
  if (i == 0) {
    flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
    p->batch.push_back(f.pts[0]);
    i = 1;
  }
  // One record holds one kind of segment.
  bool bez = i < f.pts.size() && f.bezier[i];
  if (bez) {
    flags |= PD_BEZIERS;
    // A Bézier is not split between records: with a limit of 64 the first record holds the start
    // point and 21 Béziers, a later one 21 Béziers in 63 points.
    while (i + 2 < f.pts.size() && f.bezier[i] && p->batch.size() + 3 <= limit) {
      p->batch.insert(p->batch.end(), f.pts.begin() + i, f.pts.begin() + i + 3);
      i += 3;
    }
  } else {
    while (i < f.pts.size() && !f.bezier[i] && p->batch.size() < limit) {
      p->batch.push_back(f.pts[i]);
      ++i;
    }
  }
  if (i >= f.pts.size()) {
    flags |= PD_ENDSUBPATH;
    if (f.closed) flags |= PD_CLOSEFIGURE;
    ++p->eFig;
    p->ePt = 0;
  } else {
    p->ePt = i;
  }
  ppd->flags = flags;
  ppd->count = static_cast<ULONG>(p->batch.size());
  ppd->pptfx = p->batch.data();
  while (p->eFig < p->figures.size() && p->figures[p->eFig].pts.empty()) ++p->eFig;
  return p->eFig < p->figures.size() ? TRUE : FALSE;
}

// Makes a new path that the caller must delete. An empty clip gives a path without figures, not
// null.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (!pco) return nullptr;
  std::vector<RECTL> rects;
  if (pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) {
    if (!RectEmpty(pco->rclBounds)) rects.push_back(pco->rclBounds);
  } else if (EngClip* c = ClipFromObject(pco)) {
    if (!c->havePieces) {
      c->pieces = RegionPieces(c->rects);
      c->havePieces = true;
    }
    rects = c->pieces;
  } else {
    return nullptr;
  }
  EngPath* p = NewPath();
  if (!p) return nullptr;
  for (const RECTL& r : rects) {
    Figure f;
    // Pixel edges times 16: the rectangle from 1,2 to 3,4 gets corners from 16,32 to 48,64.
    f.pts = {POINTFIX{r.left * 16, r.top * 16}, POINTFIX{r.right * 16, r.top * 16},
             POINTFIX{r.right * 16, r.bottom * 16}, POINTFIX{r.left * 16, r.bottom * 16}};
    f.bezier.assign(4, 0);
    f.closed = true;
    p->figures.push_back(std::move(f));
  }
  UpdatePathFlags(p);
  return &p->po;
}
