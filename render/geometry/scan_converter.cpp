// The scan converter. Edges step with an exact integer DDA: at scan line y an edge's pixel x is
// ceil(x(16y) / 16) for the edge's true x at that height, kept as a quotient and an error term,
// so every pixel decision is the exact one of the pixel rule.
#include "render/geometry/scan_converter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "contracts/device/pdev.h"
#include "contracts/device/transform_block.h"
#include "render/geometry/heap_buffer.h"
#include "render/geometry/page_transform_services.h"

namespace {

using Int128 = __int128;

// One subpath as a run of points in its PointSet. The run starts at the index iFirst, not at a
// pointer, so it stays right while the point buffer grows. flags gathers the flags of every batch
// that added points to it.
struct SubpathRecord {
  FLONG flags;
  SIZE_T cPoints;
  SIZE_T iFirst;
};

// One non-horizontal side of a figure, covering the half-open lines yFirst to yEnd. With n / d as
// the true pixel x on line yCur, PlaceAt and Step both keep x * d - e == n, so x is the exact
// ceiling and no error builds up. Code that moves yCur must move x and e with it.
struct Edge {
  LONGLONG x0, y0, dx, dy;  // upper end and extent, 28.4
  LONG yFirst;              // first scan line
  LONG yEnd;                // first line past the edge
  LONG yCur;
  LONG winding;  // +1 running down, -1 running up
  LONGLONG x;    // pixel x at yCur
  LONGLONG q;    // whole pixels per line
  LONGLONG r;    // error increment per line
  LONGLONG e;    // error term, 0 <= e < d
  LONGLONG d;    // 16 dy
};

// A half-open run of pixels on one line, x0 included and x1 not; empty runs are dropped before
// they are stored.
struct Span {
  LONGLONG x0, x1;
};

// Edges sorted by first line, plus those crossing the current line sorted by x. active points into
// edges, so edges must not grow or be sorted again while active is filled. next is the first edge
// that has not been looked at yet.
struct EdgeSet {
  HeapBuffer<Edge> edges;
  HeapBuffer<Edge*> active;
  SIZE_T next = 0;
};

// Laid out as the clip enumeration writes it: the count, then the rectangles. ClipEnum passes it
// as plain ULONGs, so the order of the members matters.
struct ClipBatch {
  ULONG c;
  RECTL arcl[SCAN_CLIP_BATCH];
};

// Path and points pulled from any enumerator.
struct PointSet {
  HeapBuffer<POINTFIX> points;
  HeapBuffer<SubpathRecord> subpaths;
  // Bounds of the points in 28.4. They mean something only when points is not empty, since the
  // first point appended overwrites them.
  LONGLONG minX = 0, minY = 0, maxX = 0, maxY = 0;
  void Clear() {
    points.Clear();
    subpaths.Clear();
  }
};

constexpr SIZE_T kMaxPathPoints = SIZE_T{1} << 26;

// Rounds up to whole pixels, for negative values too: 1 and 16 give 1, -1 gives 0, -17 gives -1.
LONGLONG CeilDiv16(LONGLONG v) { return (v + 15) >> 4; }
LONG ClampLong(LONGLONG v) { return static_cast<LONG>(std::clamp<LONGLONG>(v, -0x7FFFFFFFLL - 1, 0x7FFFFFFFLL)); }

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

// All state of a converter. Buffers and records are kept between conversions and reused, so a
// result lasts only until the next conversion reaches FreeResult. work is the pixel area being
// converted and pathBounds the path's own extent in pixels.
struct ScanConverter {
  PDEV* pdev;
  RECTL device;
  FLONG flags;
  PFN_ScanEnumStart pfnStart;
  PFN_ScanEnum pfnEnum;
  PFN_ScanGetBounds pfnBounds;
  FLONG flFill;
  DWORD dwGrouping;
  RECTL work;
  RECTL pathBounds;
  PointSet path;
  PointSet clip;
  EdgeSet pathEdges;
  EdgeSet clipEdges;
  HeapBuffer<Span> spans;
  HeapBuffer<Span> clipSpans;
  HeapBuffer<Span> joined;
  HeapBuffer<RECTL> stackRects;
  HeapBuffer<LONG> stackNext;
  // Output records: every record ever allocated, the unused ones, the result chain, the running
  // record of ungrouped output and the open records of grouped output.
  ScanRecord* pAllocated;
  // Chained through head.pNext, the same link the result chain uses, so a record may be on only
  // one of the two. pAllocated has its own link and can therefore hold every record at once.
  ScanRecord* apUnused[4];  // by size class
  ScanRecord* pResult;
  ScanRecord* pRunning;
  HeapBuffer<ScanRecord*> open;
  HeapBuffer<ScanRecord*> nextOpen;
  bool bOutOfMemory;
};

namespace {

GDIIF Gdi(ScanConverter* c) { return c->pdev != nullptr ? c->pdev->pGdiServices : nullptr; }

// The services' path entries, or the engine's own when the device has no services object.
VOID DefaultEnumStart(GDIIF gdi, PATHOBJ* ppo) {
  if (gdi != nullptr) {
    gdi->entries.pfnPATHOBJ_vEnumStart(gdi, ppo);
  } else {
    PATHOBJ_vEnumStart(ppo);
  }
}
BOOL DefaultEnum(GDIIF gdi, PATHOBJ* ppo, PATHDATA* ppd) {
  return gdi != nullptr ? gdi->entries.pfnPATHOBJ_bEnum(gdi, ppo, ppd) : PATHOBJ_bEnum(ppo, ppd);
}
VOID DefaultGetBounds(GDIIF gdi, PATHOBJ* ppo, RECTFX* prc) {
  if (gdi != nullptr) {
    gdi->entries.pfnPATHOBJ_vGetBounds(gdi, ppo, prc);
  } else {
    PATHOBJ_vGetBounds(ppo, prc);
  }
}
// Asks for rectangles left to right within a band and bands top to bottom. StackBatch depends on
// that order when it decides that a stack is finished.
ULONG ClipEnumStart(GDIIF gdi, CLIPOBJ* pco) {
  return gdi != nullptr
             ? gdi->entries.pfnCLIPOBJ_cEnumStart(gdi, pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, SCAN_CLIP_BATCH)
             : CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, SCAN_CLIP_BATCH);
}
BOOL ClipEnum(GDIIF gdi, CLIPOBJ* pco, ClipBatch* batch) {
  auto* words = reinterpret_cast<ULONG*>(batch);
  return gdi != nullptr ? gdi->entries.pfnCLIPOBJ_bEnum(gdi, pco, sizeof(ClipBatch), words)
                        : CLIPOBJ_bEnum(pco, sizeof(ClipBatch), words);
}

// ---- output records

constexpr ULONG kClassRects[4] = {4, 16, 64, SCAN_RECORD_RECTS};
constexpr ULONG kLargestClass = 3;
// The record size rounded up to a multiple of 16; the rectangles follow in the same allocation, so
// one free releases both.
constexpr SIZE_T kRecordHeader = (sizeof(ScanRecord) + 15) / 16 * 16;

RECTL* RectsOf(ScanRecord* r) { return reinterpret_cast<RECTL*>(reinterpret_cast<BYTE*>(r) + kRecordHeader); }

// Takes a record from the unused list of its class, or allocates one and enters it in pAllocated.
// NULL also sets bOutOfMemory, which is how callers further up learn of the failure, since the
// emitting functions return nothing.
ScanRecord* NewRecord(ScanConverter* c, ULONG sizeClass) {
  ScanRecord* r = c->apUnused[sizeClass];
  if (r != nullptr) {
    c->apUnused[sizeClass] = r->head.pNext;
  } else {
    r = static_cast<ScanRecord*>(DrvHeap_AllocZeroed(kRecordHeader + kClassRects[sizeClass] * sizeof(RECTL)));
    if (r == nullptr) {
      c->bOutOfMemory = true;
      return nullptr;
    }
    r->pNextAllocated = c->pAllocated;
    r->cCapacity = kClassRects[sizeClass];
    r->iSizeClass = sizeClass;
    c->pAllocated = r;
  }
  // A reused record still holds its old count, bounds and link, so the head is rebuilt in both
  // cases.
  r->head = {{0, 0, 0, 0}, 0, RectsOf(r), nullptr};
  return r;
}

// A full small record moves into one of the next size; the old one waits for reuse.
ScanRecord* Grow(ScanConverter* c, ScanRecord* r) {
  // A full record of the largest class comes back unchanged, so the caller has to check for
  // SCAN_RECORD_RECTS before adding to it.
  if (r->head.cRects < r->cCapacity || r->iSizeClass == kLargestClass) return r;
  ScanRecord* g = NewRecord(c, r->iSizeClass + 1);
  if (g == nullptr) return nullptr;
  g->head.rclBounds = r->head.rclBounds;
  g->head.cRects = r->head.cRects;
  std::copy(r->head.prcl, r->head.prcl + r->head.cRects, g->head.prcl);
  // Only now, after the copy, may the old record be handed out again. It must not be on the result
  // chain, because its link is overwritten here; open records are not on it yet.
  r->head.pNext = c->apUnused[r->iSizeClass];
  c->apUnused[r->iSizeClass] = r;
  return g;
}

// Adds at the front, so the result chain runs from the record chained last to the one chained
// first. Chaining a record twice would corrupt the list.
void ChainResult(ScanConverter* c, ScanRecord* r) {
  r->head.pNext = c->pResult;
  c->pResult = r;
}

// The caller makes sure there is room. The first rectangle sets the bounds outright, as the zeroed
// bounds of a new record would otherwise pull them to the origin.
void AddToRecord(ScanRecord* r, const RECTL& rect) {
  RECTL& b = r->head.rclBounds;
  if (r->head.cRects == 0) {
    b = rect;
  } else {
    b.left = std::min(b.left, rect.left);
    b.top = std::min(b.top, rect.top);
    b.right = std::max(b.right, rect.right);
    b.bottom = std::max(b.bottom, rect.bottom);
  }
  r->head.prcl[r->head.cRects++] = rect;
}

// Needs a record with at least one rectangle.
void ExtendLast(ScanRecord* r, LONG bottom) {
  r->head.prcl[r->head.cRects - 1].bottom = bottom;
  if (r->head.rclBounds.bottom < bottom) r->head.rclBounds.bottom = bottom;
}

// A rectangle into the running record, merged with the record's last one when it continues it
// straight down.
void EmitRunning(ScanConverter* c, const RECTL& rect) {
  ScanRecord* r = c->pRunning;
  if (r != nullptr && r->head.cRects != 0) {
    const RECTL& last = r->head.prcl[r->head.cRects - 1];
    // For example {2, 5, 9, 6} followed by {2, 6, 9, 7} becomes {2, 5, 9, 7}. Only the last
    // rectangle is compared, so a line with two spans starts new rectangles on the next line.
    if (last.left == rect.left && last.right == rect.right && last.bottom == rect.top) {
      ExtendLast(r, rect.bottom);
      return;
    }
  }
  if (r == nullptr || r->head.cRects == SCAN_RECORD_RECTS) {
    r = NewRecord(c, kLargestClass);
    if (r == nullptr) return;
    // The running record joins the result as soon as it is made, unlike grouped records, which
    // join when they are closed. A full one therefore needs no further step when it is replaced.
    ChainResult(c, r);
    c->pRunning = r;
  }
  AddToRecord(r, rect);
}

void CloseOpen(ScanConverter* c, SIZE_T from) {
  for (SIZE_T i = from; i < c->open.count; ++i) ChainResult(c, c->open[i]);
  c->open.count = from;
}

bool PushNextOpen(ScanConverter* c, ScanRecord* r) {
  if (!c->nextOpen.Push(r)) {
    c->bOutOfMemory = true;
    return false;
  }
  return true;
}

// One span of line y in grouped output. The open records of the previous line are walked in x
// order from *k; the records that stay open this line are collected in order in nextOpen.
void EmitGrouped(ScanConverter* c, LONG x0, LONG x1, LONG y, SIZE_T* k) {
  // Example with an open record ending in {10, 4, 20, 5} and y = 5: the span 10..20 extends it to
  // {10, 4, 20, 6}, 15..30 is added to it as a second rectangle, and 2..10 only touches a corner
  // and gets a record of its own.
  const RECTL rect{x0, y, x1, y + 1};
  for (;;) {
    if (*k >= c->open.count) {
      ScanRecord* n = NewRecord(c, 0);
      if (n == nullptr || !PushNextOpen(c, n)) return;
      AddToRecord(n, rect);
      return;
    }
    ScanRecord* r = c->open[*k];
    const RECTL last = r->head.prcl[r->head.cRects - 1];
    // The record missed at least one line and cannot be continued. Records reached on a line are
    // stored before those it did not reach, so everything from here on is just as old and is
    // closed together.
    if (last.bottom < y) {
      for (SIZE_T i = *k; i < c->open.count; ++i) ChainResult(c, c->open[i]);
      *k = c->open.count;
      continue;
    }
    if (last.left == x0 && last.right == x1) {
      ExtendLast(r, y + 1);
      ++*k;
      PushNextOpen(c, r);
      return;
    }
    // The span lies wholly left of the open record. *k stays where it is, because a later span of
    // this line may still meet that record.
    if (x0 < last.right && x1 <= last.left) {
      ScanRecord* n = NewRecord(c, 0);
      if (n == nullptr || !PushNextOpen(c, n)) return;
      AddToRecord(n, rect);
      return;
    }
    // Overlapping but with different sides: the record gains a rectangle. Testing the count first
    // guarantees that Grow returns a record with room.
    if (x0 < last.right && x1 > last.left && r->head.cRects < SCAN_RECORD_RECTS) {
      r = Grow(c, r);
      if (r == nullptr) return;
      AddToRecord(r, rect);
      ++*k;
      PushNextOpen(c, r);
      return;
    }
    // Here the record is left of the span, or full. Spans come in x order, so no later one can
    // continue a record to the left, and it is finished.
    ChainResult(c, r);
    ++*k;
  }
}

// The records the line did not reach stay open after the ones it did.
void EndGroupedLine(ScanConverter* c, SIZE_T k) {
  // Without this, records to the right of the line's last span would be in neither list and would
  // drop out of the result. They are closed later, by EmitGrouped when it finds them too old or by
  // CloseOpen at the end.
  for (SIZE_T i = k; i < c->open.count; ++i) PushNextOpen(c, c->open[i]);
  std::swap(c->open, c->nextOpen);
  c->nextOpen.Clear();
}

// ---- reading paths

bool AppendPoints(PointSet* set, const POINTFIX* pts, SIZE_T n) {
  // Room for the whole batch is reserved before the first write, so a failure leaves the set as it
  // was and the loop can store without checks.
  if (set->points.count + n > kMaxPathPoints || !set->points.Reserve(set->points.count + n)) return false;
  for (SIZE_T i = 0; i < n; ++i) {
    const POINTFIX p = pts[i];
    if (set->points.count == 0) {
      set->minX = set->maxX = p.x;
      set->minY = set->maxY = p.y;
    } else {
      set->minX = std::min<LONGLONG>(set->minX, p.x);
      set->maxX = std::max<LONGLONG>(set->maxX, p.x);
      set->minY = std::min<LONGLONG>(set->minY, p.y);
      set->maxY = std::max<LONGLONG>(set->maxY, p.y);
    }
    set->points[set->points.count++] = p;
  }
  return true;
}

// A batch that does not begin a subpath continues the current one, so a figure split across
// batches keeps the edge between them and closes to its own first point.
enum class ReadResult { kOk, kCurves, kNoMemory };
ReadResult ReadPath(ScanConverter* c, PFN_ScanEnumStart start, PFN_ScanEnum next, PATHOBJ* ppo, PointSet* set) {
  set->Clear();
  GDIIF gdi = Gdi(c);
  start(gdi, ppo);
  bool inSubpath = false;
  for (BOOL more = TRUE; more;) {
    PATHDATA pd{};
    more = next(gdi, ppo, &pd);
    // One curve batch rejects the whole path; the edge code handles straight sides only.
    if ((pd.flags & PD_BEZIERS) != 0) return ReadResult::kCurves;
    if (pd.count != 0 && pd.pptfx != nullptr) {
      // Example: a batch of 3 points with the begin flag and then one of 2 with only the end flag
      // give one record with cPoints 5. A first batch lacking the begin flag still opens a
      // subpath.
      if ((pd.flags & PD_BEGINSUBPATH) != 0 || !inSubpath) {
        if (!set->subpaths.Push({pd.flags, 0, set->points.count})) return ReadResult::kNoMemory;
        inSubpath = true;
      }
      SubpathRecord& s = set->subpaths[set->subpaths.count - 1];
      s.flags |= pd.flags;
      if (!AppendPoints(set, pd.pptfx, pd.count)) return ReadResult::kNoMemory;
      s.cPoints += pd.count;
    }
    // Checked outside the point test, so an end flag on a batch with no points also ends the
    // subpath.
    if ((pd.flags & PD_ENDSUBPATH) != 0) inSubpath = false;
  }
  return ReadResult::kOk;
}

// ---- edges

void PlaceAt(Edge* e, LONG line) {
  // The true pixel x on the line is n / d. Differences of two LONGs can need 33 bits, so their
  // products can pass 64 bits and are formed in 128.
  const Int128 n = Int128(e->x0) * e->dy + Int128(LONGLONG{line} * 16 - e->y0) * e->dx;
  Int128 p = n / e->d;
  // Division truncates toward zero, which already rounds a negative quotient up; only a positive
  // remainder needs the extra step.
  if (n % e->d > 0) ++p;
  e->x = static_cast<LONGLONG>(p);
  e->e = static_cast<LONGLONG>(p * e->d - n);
  e->yCur = line;
}

void Step(Edge* e) {
  e->x += e->q;
  e->e -= e->r;
  if (e->e < 0) {
    e->e += e->d;
    ++e->x;
  }
  ++e->yCur;
}

bool AddEdge(EdgeSet* set, POINTFIX a, POINTFIX b, LONG rowTop, LONG rowBottom) {
  // A horizontal side crosses no scan line, and letting it through would make d zero.
  if (a.y == b.y) return true;
  LONG winding = 1;
  if (b.y < a.y) {
    // Edges run downward from here on, so dy and d are positive; the original direction survives
    // only in winding.
    std::swap(a, b);
    winding = -1;
  }
  const LONGLONG first = std::max<LONGLONG>(CeilDiv16(a.y), rowTop);
  const LONGLONG end = std::min<LONGLONG>(CeilDiv16(b.y), rowBottom);
  if (end <= first) return true;
  Edge e{};
  e.x0 = a.x;
  e.y0 = a.y;
  e.dx = LONGLONG{b.x} - a.x;
  e.dy = LONGLONG{b.y} - a.y;
  e.d = 16 * e.dy;
  // floor(dx / dy) whole pixels a line, and what is left of 16 dx in error units.
  LONGLONG q = e.dx / e.dy;
  // Division rounds a negative slope toward zero, but r must not be negative. For dx = -24, dy =
  // 16 the quotient -1 becomes -2, and r = 16 * (-24 + 32) = 128.
  if (e.dx % e.dy != 0 && e.dx < 0) --q;
  e.q = q;
  e.r = 16 * (e.dx - q * e.dy);
  e.yFirst = static_cast<LONG>(first);
  e.yEnd = static_cast<LONG>(end);
  e.winding = winding;
  PlaceAt(&e, e.yFirst);
  return set->edges.Push(e);
}

bool BuildEdges(EdgeSet* set, const PointSet& ps, LONG rowTop, LONG rowBottom) {
  set->edges.Clear();
  // Its pointers refer to the edges of the previous build and must go before edges is refilled.
  set->active.Clear();
  set->next = 0;
  for (SIZE_T s = 0; s < ps.subpaths.count; ++s) {
    const SubpathRecord& sp = ps.subpaths[s];
    const POINTFIX* pts = &ps.points.p[sp.iFirst];
    for (SIZE_T i = 0; i < sp.cPoints; ++i) {
      // The last point is joined to the first whatever the flags say, so every subpath is a closed
      // figure. A single point only yields a side of no height, which AddEdge drops.
      if (!AddEdge(set, pts[i], pts[i + 1 == sp.cPoints ? 0 : i + 1], rowTop, rowBottom)) return false;
    }
  }
  std::sort(set->edges.p, set->edges.p + set->edges.count,
            [](const Edge& l, const Edge& r) { return l.yFirst != r.yFirst ? l.yFirst < r.yFirst : l.x < r.x; });
  // At most every edge is active at once; reserving that here lets Activate append without
  // checking.
  return set->active.Reserve(set->edges.count);
}

// Edges that start at or above line y join the active list (an edge that started above it is
// placed at y first).
void Activate(EdgeSet* set, LONG y) {
  while (set->next < set->edges.count && set->edges[set->next].yFirst <= y) {
    Edge* e = &set->edges[set->next++];
    if (e->yEnd <= y) continue;
    // Needed when ScanRows has jumped over lines: a clip edge may have started in the gap, and its
    // x still belongs to its first line.
    if (e->yCur != y) PlaceAt(e, y);
    set->active[set->active.count++] = e;
  }
  // Neighbour exchange: the list is nearly sorted from the previous line.
  Edge** a = set->active.p;
  // Sorting again on each line is necessary because edges may cross between two lines, and
  // LineSpans pairs neighbours by x.
  for (SIZE_T i = 1; i < set->active.count; ++i) {
    Edge* v = a[i];
    SIZE_T j = i;
    while (j > 0 && a[j - 1]->x > v->x) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = v;
  }
}

// Moves the active edges down and drops those that end, closing the gaps in place so the order is
// kept. A single line takes the cheap step; a longer jump is computed afresh from the edge's upper
// end.
void Advance(EdgeSet* set, LONG lines) {
  SIZE_T kept = 0;
  for (SIZE_T i = 0; i < set->active.count; ++i) {
    Edge* e = set->active[i];
    const LONGLONG target = LONGLONG{e->yCur} + lines;
    if (target >= e->yEnd) continue;
    if (lines == 1) {
      Step(e);
    } else {
      PlaceAt(e, static_cast<LONG>(target));
    }
    set->active[kept++] = e;
  }
  set->active.count = kept;
}

// The spans of the active edges on their line; FALSE when a winding sum does not return to 0.
bool LineSpans(const EdgeSet& set, bool winding, HeapBuffer<Span>* out) {
  out->Clear();
  // Each span uses up two edges, so this is enough for either rule. Running out of memory also
  // gives false.
  if (!out->Reserve(set.active.count / 2 + 1)) return false;
  if (!winding) {
    // Closed figures cross a line an even number of times, so an odd count means the pairs below
    // would be wrong.
    if (set.active.count % 2 != 0) return false;
    for (SIZE_T i = 0; i + 1 < set.active.count; i += 2) {
      const Span s{set.active[i]->x, set.active[i + 1]->x};
      if (s.x0 < s.x1) out->p[out->count++] = s;
    }
    return true;
  }
  LONG sum = 0;
  LONGLONG start = 0;
  for (SIZE_T i = 0; i < set.active.count; ++i) {
    const Edge* e = set.active[i];
    // A span opens when the sum leaves 0 and closes when it returns. Edges at 2, 5, 9 and 12 with
    // windings +1, +1, -1, -1 give 2..12, where the alternate rule gives 2..5 and 9..12.
    if (sum == 0) start = e->x;
    sum += e->winding;
    if (sum == 0 && start < e->x) out->p[out->count++] = {start, e->x};
  }
  return sum == 0;
}

// Both inputs must be sorted by x, as LineSpans leaves them. Example: 0..10 and 20..30 against
// 5..25 give 5..10 and 20..25. Each step passes one input span and adds at most one result, which
// bounds the reserve.
bool Intersect(const HeapBuffer<Span>& a, const HeapBuffer<Span>& b, HeapBuffer<Span>* out) {
  out->Clear();
  if (!out->Reserve(a.count + b.count + 1)) return false;
  SIZE_T i = 0, j = 0;
  while (i < a.count && j < b.count) {
    const LONGLONG x0 = std::max(a.p[i].x0, b.p[j].x0);
    const LONGLONG x1 = std::min(a.p[i].x1, b.p[j].x1);
    if (x0 < x1) out->p[out->count++] = {x0, x1};
    // The span that ends first is passed; the other may still meet the next one.
    if (a.p[i].x1 < b.p[j].x1)
      ++i;
    else
      ++j;
  }
  return true;
}

// Scan-converts the path edges (with the clip edges, when given, intersected line by line),
// every span cut to [left, right).
bool ScanRows(ScanConverter* c, EdgeSet* pathSet, EdgeSet* clipSet, LONG left, LONG right) {
  const bool winding = (c->flFill & FP_WINDINGMODE) != 0;
  const bool grouped = c->dwGrouping == SCAN_GROUP_CONNECTED;
  if (pathSet->edges.count == 0) return true;
  LONG y = pathSet->edges[0].yFirst;
  if (clipSet != nullptr && clipSet->edges.count != 0) y = std::min(y, clipSet->edges[0].yFirst);
  for (;;) {
    // With no path edge active there is nothing to draw, so y skips to the next path edge, or the
    // loop ends even if clip edges remain.
    if (pathSet->active.count == 0) {
      if (pathSet->next == pathSet->edges.count) break;
      const LONG jump = pathSet->edges[pathSet->next].yFirst;
      if (jump > y) {
        // The active clip edges have to make the same jump, or their x would belong to an earlier
        // line.
        if (clipSet != nullptr) Advance(clipSet, jump - y);
        y = jump;
      }
    }
    Activate(pathSet, y);
    if (clipSet != nullptr) Activate(clipSet, y);
    if (!LineSpans(*pathSet, winding, &c->spans)) return false;
    const HeapBuffer<Span>* spans = &c->spans;
    if (clipSet != nullptr) {
      // The clip is filled by the alternate rule, whatever fill mode the path uses.
      if (!LineSpans(*clipSet, false, &c->clipSpans) || !Intersect(c->spans, c->clipSpans, &c->joined)) return false;
      spans = &c->joined;
    }
    SIZE_T k = 0;
    for (SIZE_T i = 0; i < spans->count; ++i) {
      // Rows were already limited when the edges were built; columns are limited only here, and a
      // span may vanish in the process.
      const LONG x0 = ClampLong(std::max<LONGLONG>(spans->p[i].x0, left));
      const LONG x1 = ClampLong(std::min<LONGLONG>(spans->p[i].x1, right));
      if (x0 >= x1) continue;
      if (grouped) {
        EmitGrouped(c, x0, x1, y, &k);
      } else {
        EmitRunning(c, {x0, y, x1, y + 1});
      }
      if (c->bOutOfMemory) return false;
    }
    // On a line with no spans the open records are left alone; the next span finds them too old
    // and closes them.
    if (grouped && spans->count != 0) EndGroupedLine(c, k);
    if (c->bOutOfMemory) return false;
    Advance(pathSet, 1);
    if (clipSet != nullptr) Advance(clipSet, 1);
    ++y;
  }
  return true;
}

// ---- clip regions turned into polygons (page turned)

struct PageMap {
  double xx = 1, xy = 0, yx = 0, yy = 1, dx = 0, dy = 0;
};

PageMap PageMapOf(PDEV* pdev) {
  PageMap m;
  if (pdev != nullptr && pdev->pXform != nullptr && pdev->pXform->xf.bActive) {
    const TransformMatrix& t = pdev->pXform->xf.mxPage;
    m = {t.xx, t.xy, t.yx, t.yy, t.dx, t.dy};
  }
  return m;
}

// A page rectangle on the device, through the device's page transform; without an active one
// through the plain map.
RECTL MapRect(PDEV* pdev, const PageMap& m, const RECTL& r) {
  if (pdev != nullptr && pdev->pXform != nullptr && pdev->pXform->xf.bActive) {
    RECTL out = r;
    RndXf_Map(pdev, &pdev->pXform->xf, &out, &r, XF_KIND_RECTL, XF_MATRIX_PAGE, nullptr);
    // A turned or mirrored page can exchange the corners, while the code that follows expects left
    // <= right and top <= bottom.
    if (out.right < out.left) std::swap(out.left, out.right);
    if (out.bottom < out.top) std::swap(out.top, out.bottom);
    return out;
  }
  auto mx = [&](double x, double y) { return m.xx * x + m.xy * y + m.dx; };
  auto my = [&](double x, double y) { return m.yx * x + m.yy * y + m.dy; };
  const double ax = mx(r.left, r.top), ay = my(r.left, r.top);
  const double bx = mx(r.right, r.bottom), by = my(r.right, r.bottom);
  // The limits are -2^27 and 2^27 - 1, so a coordinate still fits a LONG when EmitStack multiplies
  // it by 16: 134217727 * 16 = 2147483632.
  auto clamp = [](double v) { return static_cast<LONG>(std::clamp(v, -134217728.0, 134217727.0)); };
  return {clamp(std::min(ax, bx)), clamp(std::min(ay, by)), clamp(std::max(ax, bx)), clamp(std::max(ay, by))};
}

// A stack of vertically connected page rectangles becomes one closed polygon: along one side of
// the mapped stack and back along the other. The side depends on where the page's downward
// direction points on the device.
bool EmitStack(ScanConverter* c, const PageMap& m, LONG first) {
  enum { kDown, kUp, kRight, kLeft } dir;
  // One step down the page moves (xy, yy) on the device, and the larger part decides. With xy = -1
  // and yy = 0 the stack grows to the left.
  if (std::abs(m.xy) > std::abs(m.yy)) {
    dir = m.xy > 0 ? kRight : kLeft;
  } else {
    dir = m.yy < 0 ? kUp : kDown;
  }
  SIZE_T n = 0;
  for (LONG i = first; i >= 0; i = c->stackNext[static_cast<SIZE_T>(i)]) ++n;
  PointSet& ps = c->clip;
  if (!ps.subpaths.Push({PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, 4 * n, ps.points.count})) return false;
  if (!ps.points.Reserve(ps.points.count + 4 * n)) return false;
  auto put = [&](LONG x, LONG y) {
    const POINTFIX p{x * 16, y * 16};
    AppendPoints(&ps, &p, 1);
  };
  // The mapped rectangles are put behind the page rectangles in the same buffer, from base on, and
  // are removed again at the end.
  HeapBuffer<RECTL>& mapped = c->stackRects;
  const SIZE_T base = mapped.count;
  for (LONG i = first; i >= 0; i = c->stackNext[static_cast<SIZE_T>(i)]) {
    if (!mapped.Push(MapRect(c->pdev, m, mapped[static_cast<SIZE_T>(i)]))) return false;
  }
  // Outward along one side, then back along the other in reverse order. For kDown, {0, 0, 10, 5}
  // and {5, 5, 20, 9} give (10,0) (10,5) (20,5) (20,9), then (5,9) (5,5) (0,5) (0,0).
  for (SIZE_T i = base; i < base + n; ++i) {
    const RECTL& r = mapped[i];
    switch (dir) {
      case kRight:
        put(r.left, r.bottom);
        put(r.right, r.bottom);
        break;
      case kLeft:
        put(r.right, r.top);
        put(r.left, r.top);
        break;
      case kUp:
        put(r.right, r.bottom);
        put(r.right, r.top);
        break;
      case kDown:
        put(r.right, r.top);
        put(r.right, r.bottom);
        break;
    }
  }
  for (SIZE_T i = base + n; i-- > base;) {
    const RECTL& r = mapped[i];
    switch (dir) {
      case kRight:
        put(r.right, r.top);
        put(r.left, r.top);
        break;
      case kLeft:
        put(r.left, r.bottom);
        put(r.right, r.bottom);
        break;
      case kUp:
        put(r.left, r.top);
        put(r.left, r.bottom);
        break;
      case kDown:
        put(r.left, r.bottom);
        put(r.left, r.top);
        break;
    }
  }
  // StackBatch takes the buffer's count as the index of its next rectangle and fills stackNext in
  // step, so anything left here would break the links.
  mapped.count = base;
  return true;
}

// Strict on both sides: rectangles that share only a corner or a vertical side do not overlap.
bool XOverlap(const RECTL& a, const RECTL& b) { return a.left < b.right && b.left < a.right; }

// One batch of page rectangles grouped into stacks in batch order (bands top to bottom).
bool StackBatch(ScanConverter* c, const PageMap& m, const ClipBatch& batch) {
  struct Stack {
    LONG first, last;
    bool open;
  } stacks[SCAN_CLIP_BATCH];
  ULONG cStacks = 0;
  c->stackRects.Clear();
  c->stackNext.Clear();
  // Page rectangles and the mapped copies of one stack share stackRects, each at most one batch in
  // number.
  if (!c->stackRects.Reserve(3 * SCAN_CLIP_BATCH) || !c->stackNext.Reserve(SCAN_CLIP_BATCH)) return false;
  const ULONG n = std::min<ULONG>(batch.c, SCAN_CLIP_BATCH);
  for (ULONG i = 0; i < n; ++i) {
    const RECTL& r = batch.arcl[i];
    if (Empty(r)) continue;
    const LONG index = static_cast<LONG>(c->stackRects.count);
    c->stackRects.Push(r);
    // -1 ends a stack's list; EmitStack follows the links until it meets a negative index.
    c->stackNext.Push(-1);
    Stack* joined = nullptr;
    for (ULONG s = 0; s < cStacks; ++s) {
      Stack& st = stacks[s];
      if (!st.open) continue;
      const RECTL& last = c->stackRects[static_cast<SIZE_T>(st.last)];
      // Only the first matching stack takes the rectangle. Another one that also ends at r.top
      // stays open for a later rectangle of the band.
      if (joined == nullptr && last.bottom == r.top && XOverlap(last, r)) {
        joined = &st;
        continue;
      }
      // A stack is finished when r overlaps it in x without continuing it directly, or when r has
      // passed it on the right in a lower band. After {0, 0, 10, 5}, the rectangle {12, 5, 20, 9}
      // ends the stack, since the rest of the band lies further right.
      if ((XOverlap(last, r) && last.bottom != r.top) || (last.right <= r.left && last.bottom <= r.top)) {
        if (!EmitStack(c, m, st.first)) return false;
        st.open = false;
      }
    }
    if (joined != nullptr) {
      c->stackNext[static_cast<SIZE_T>(joined->last)] = index;
      joined->last = index;
    } else {
      stacks[cStacks++] = {index, index, true};
    }
  }
  // Stacks do not carry over, because the next batch clears the buffers. A stack cut this way
  // becomes two polygons meeting at a horizontal side, which adds no edge and no double coverage.
  for (ULONG s = 0; s < cStacks; ++s) {
    if (stacks[s].open && !EmitStack(c, m, stacks[s].first)) return false;
  }
  return true;
}

bool BuildClipPolygons(ScanConverter* c, CLIPOBJ* pco) {
  c->clip.Clear();
  GDIIF gdi = Gdi(c);
  auto* original = RndXf_Original(c->pdev, pco);
  // With no original clip for the device, the engine's outline of the clip is read instead. That
  // path belongs to this function and is deleted once its points are copied, even when reading
  // failed.
  if (original == nullptr) {
    PATHOBJ* outline = gdi != nullptr ? gdi->entries.pfnCLIPOBJ_ppoGetPath(gdi, pco) : CLIPOBJ_ppoGetPath(pco);
    if (outline == nullptr) return false;
    const ReadResult read = ReadPath(c, DefaultEnumStart, DefaultEnum, outline, &c->clip);
    if (gdi != nullptr)
      gdi->entries.pfnEngDeletePath(gdi, outline);
    else
      EngDeletePath(outline);
    return read == ReadResult::kOk;
  }
  const PageMap m = PageMapOf(c->pdev);
  ClipEnumStart(gdi, original);
  for (BOOL more = TRUE; more;) {
    ClipBatch batch{};
    more = ClipEnum(gdi, original, &batch);
    if (!StackBatch(c, m, batch)) return false;
  }
  return true;
}

// ---- the conversion

bool PathIsRectangle(const PointSet& ps, RECTL* out) {
  if (ps.subpaths.count != 1) return false;
  const SIZE_T n = ps.points.count;
  const POINTFIX* p = ps.points.p;
  if (n != 4 && !(n == 5 && p[4].x == p[0].x && p[4].y == p[0].y)) return false;
  LONGLONG x[4], y[4];
  for (int i = 0; i < 4; ++i) {
    x[i] = CeilDiv16(p[i].x);
    y[i] = CeilDiv16(p[i].y);
  }
  // The two cases are a first side that is vertical and a first side that is horizontal.
  const bool a = x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0];
  const bool b = y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0];
  if (!a && !b) return false;
  *out = {ClampLong(std::min({x[0], x[1], x[2], x[3]})), ClampLong(std::min({y[0], y[1], y[2], y[3]})),
          ClampLong(std::max({x[0], x[1], x[2], x[3]})), ClampLong(std::max({y[0], y[1], y[2], y[3]}))};
  return true;
}

// Cuts in place and tells whether anything is left; r is changed even when the answer is false.
bool CutTo(RECTL* r, const RECTL& by) {
  r->left = std::max(r->left, by.left);
  r->top = std::max(r->top, by.top);
  r->right = std::min(r->right, by.right);
  r->bottom = std::min(r->bottom, by.bottom);
  return !Empty(*r);
}

void FreeResult(ScanConverter* c) {
  // Every record goes back to the unused list for the next conversion.
  for (ScanRecord*& list : c->apUnused) list = nullptr;
  // Walks all allocations, not just the result, so records still open or outgrown come back too.
  // The lists were emptied first because records already on them are met again here.
  for (ScanRecord* r = c->pAllocated; r != nullptr; r = r->pNextAllocated) {
    r->head.pNext = c->apUnused[r->iSizeClass];
    c->apUnused[r->iSizeClass] = r;
  }
  c->pResult = nullptr;
  c->pRunning = nullptr;
  c->open.Clear();
  c->nextOpen.Clear();
  c->bOutOfMemory = false;
}

bool ConvertComplexByRects(ScanConverter* c, CLIPOBJ* pco, bool rectanglePath) {
  GDIIF gdi = Gdi(c);
  ClipEnumStart(gdi, pco);
  bool ok = true;
  for (BOOL more = TRUE; more;) {
    ClipBatch batch{};
    more = ClipEnum(gdi, pco, &batch);
    const ULONG n = std::min<ULONG>(batch.c, SCAN_CLIP_BATCH);
    // After a failure the remaining batches are still fetched, so the enumeration ends.
    for (ULONG i = 0; ok && i < n; ++i) {
      RECTL r = batch.arcl[i];
      if (!CutTo(&r, c->work)) continue;
      // A rectangular path needs no edges: each clip rectangle cut to the path's bounds is already
      // the answer.
      if (rectanglePath) {
        if (CutTo(&r, c->pathBounds)) EmitRunning(c, r);
        ok = !c->bOutOfMemory;
        continue;
      }
      // The edges are built anew for each clip rectangle, limited to its rows, and the spans are
      // cut to its columns.
      ok = BuildEdges(&c->pathEdges, c->path, r.top, r.bottom) && ScanRows(c, &c->pathEdges, nullptr, r.left, r.right);
      // Records end with their clip rectangle: the next one may start higher up, and its lines
      // must not be compared with records left from this one.
      CloseOpen(c, 0);
      c->pRunning = nullptr;
    }
  }
  return ok;
}

}  // namespace

ScanConverter* ScanConv_Create(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, FLONG flags) {
  void* block = DrvHeap_AllocZeroed(sizeof(ScanConverter));
  if (block == nullptr) return nullptr;
  // Constructed in its block and destroyed there, so that its buffers' ends run.
  auto* c = new (block) ScanConverter{};
  c->pdev = pdev;
  c->device = {left, top, right, bottom};
  c->flags = flags & SCAN_POLYGON_CLIPS;
  c->pfnStart = DefaultEnumStart;
  c->pfnEnum = DefaultEnum;
  c->pfnBounds = DefaultGetBounds;
  return c;
}

// Takes all three callbacks or none. They serve the caller's path; a clip outline is still read
// through the default entries.
BOOL ScanConv_SetCallbacks(ScanConverter* pConv, PFN_ScanEnumStart pfnStart, PFN_ScanEnum pfnEnum,
                           PFN_ScanGetBounds pfnBounds) {
  if (pConv == nullptr || pfnStart == nullptr || pfnEnum == nullptr || pfnBounds == nullptr) return FALSE;
  pConv->pfnStart = pfnStart;
  pConv->pfnEnum = pfnEnum;
  pConv->pfnBounds = pfnBounds;
  return TRUE;
}

// TRUE with an empty first record means there was nothing to draw; FALSE means a failure. The
// caller follows pNext from the copied head, and those records stay in the converter's memory.
BOOL ScanConv_Convert(ScanConverter* c, PATHOBJ* ppo, CLIPOBJ* pco, ScanRecordHead* pFirst, FLONG flFill,
                      DWORD dwGrouping, DWORD* pMore) {
  if (pMore != nullptr) *pMore = 0;
  if (pFirst != nullptr) *pFirst = {};
  if (c == nullptr || (ppo == nullptr && pco == nullptr)) return FALSE;
  if (ppo != nullptr && (ppo->fl & PO_BEZIERS) != 0) return FALSE;
  // From here on the previous result is gone, even if this conversion fails. The argument checks
  // above return before touching it.
  FreeResult(c);
  c->flFill = flFill;
  c->dwGrouping = dwGrouping;
  PointSet& ps = c->path;
  if (ppo != nullptr) {
    const ReadResult read = ReadPath(c, c->pfnStart, c->pfnEnum, ppo, &ps);
    if (read != ReadResult::kOk) return FALSE;
  } else {
    ps.Clear();
    const RECTL& b = pco->rclBounds;
    // Multiplied in 64 bits and clamped, so a very large clip bound does not wrap around. Without
    // a path, the clip's bounds stand in as the figure to fill.
    auto fix = [](LONG v) { return ClampLong(LONGLONG{v} * 16); };
    const POINTFIX corners[4] = {{fix(b.left), fix(b.top)},
                                 {fix(b.right), fix(b.top)},
                                 {fix(b.right), fix(b.bottom)},
                                 {fix(b.left), fix(b.bottom)}};
    if (!ps.subpaths.Push({PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, 4, 0}) || !AppendPoints(&ps, corners, 4)) {
      return FALSE;
    }
  }
  if (ps.points.count == 0) return TRUE;
  // Uses the same rounding as the edges, so the bounds agree with the pixels drawn: 8 to 40 in
  // 28.4 is pixels 1 up to but not including 3.
  c->pathBounds = {ClampLong(CeilDiv16(ps.minX)), ClampLong(CeilDiv16(ps.minY)), ClampLong(CeilDiv16(ps.maxX)),
                   ClampLong(CeilDiv16(ps.maxY))};
  const BYTE complexity = pco != nullptr ? pco->iDComplexity : DC_TRIVIAL;
  // A trivial clip is ignored. Otherwise the clip bounds limit the work, and for a clip that is a
  // single rectangle they are the whole clip.
  c->work = complexity != DC_TRIVIAL ? pco->rclBounds : c->pathBounds;
  if (!CutTo(&c->work, c->device)) return TRUE;

  bool ok = true;
  RECTL rect{};
  const bool rectanglePath = PathIsRectangle(ps, &rect);
  if (complexity != DC_COMPLEX) {
    if (rectanglePath) {
      if (CutTo(&rect, c->work)) EmitRunning(c, rect);
      ok = !c->bOutOfMemory;
    } else {
      ok = BuildEdges(&c->pathEdges, ps, c->work.top, c->work.bottom) &&
           ScanRows(c, &c->pathEdges, nullptr, c->work.left, c->work.right);
    }
  } else if ((c->flags & SCAN_POLYGON_CLIPS) == 0) {
    ok = ConvertComplexByRects(c, pco, rectanglePath);
  } else {
    // The order matters: the clip edges are built from the polygons that the first call puts into
    // clip.
    ok = BuildClipPolygons(c, pco) && BuildEdges(&c->pathEdges, ps, c->work.top, c->work.bottom) &&
         BuildEdges(&c->clipEdges, c->clip, c->work.top, c->work.bottom) &&
         ScanRows(c, &c->pathEdges, &c->clipEdges, c->work.left, c->work.right);
  }
  // Grouped records still open after the last line are not in the result yet; this adds them.
  CloseOpen(c, 0);
  if (!ok || c->bOutOfMemory) {
    FreeResult(c);
    return FALSE;
  }
  // The front of the chain is the record chained last, so the records do not come out in top to
  // bottom order.
  if (pFirst != nullptr && c->pResult != nullptr) *pFirst = c->pResult->head;
  return TRUE;
}

BOOL ScanConv_Delete(ScanConverter* c) {
  if (c == nullptr) return TRUE;
  // pAllocated reaches every record whatever list it is on. The link is read before the record
  // holding it is freed.
  for (ScanRecord* r = c->pAllocated; r != nullptr;) {
    ScanRecord* next = r->pNextAllocated;
    DrvHeap_Free(r);
    r = next;
  }
  // The destructor must run before the block is freed, because the buffers are members living
  // inside it.
  c->~ScanConverter();
  DrvHeap_Free(c);
  return TRUE;
}
