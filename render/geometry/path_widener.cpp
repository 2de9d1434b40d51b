// The path widener. Pen space is the space where the pen is round: device pixels for cosmetic
// pens and for geometric pens under an identity transform, world space otherwise. Offsets,
// joins and caps are built there and mapped once to 28.4 device units.
#include "render/geometry/path_widener.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "contracts/services/gdi_services_interface.h"
#include "contracts/device/pdev.h"

namespace {

struct DPoint {
  double x, y;
};
DPoint operator+(DPoint a, DPoint b) { return {a.x + b.x, a.y + b.y}; }
DPoint operator-(DPoint a, DPoint b) { return {a.x - b.x, a.y - b.y}; }
DPoint operator*(DPoint a, double s) { return {a.x * s, a.y * s}; }
bool operator==(DPoint a, DPoint b) { return a.x == b.x && a.y == b.y; }
double Dot(DPoint a, DPoint b) { return a.x * b.x + a.y * b.y; }
double Cross(DPoint a, DPoint b) { return a.x * b.y - a.y * b.x; }
double Length(DPoint a) { return std::sqrt(Dot(a, a)); }
bool Finite(DPoint a) { return std::isfinite(a.x) && std::isfinite(a.y); }

// Points are row vectors here, so Scaled multiplies the translation too: a map to pixels scaled by
// 16 becomes a map to 28.4 units, offset included.
struct Matrix {
  double a, b, c, d, e, f;  // x' = a x + c y + e, y' = b x + d y + f
};
DPoint Apply(const Matrix& m, DPoint p) { return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f}; }
Matrix Identity() { return {1, 0, 0, 1, 0, 0}; }
Matrix Scaled(Matrix m, double s) { return {m.a * s, m.b * s, m.c * s, m.d * s, m.e * s, m.f * s}; }
// A zero or non-finite determinant leaves identity in out and returns false, so the caller can
// carry on in pixel space.
bool Invert(const Matrix& m, Matrix* out) {
  const double det = m.a * m.d - m.c * m.b;
  if (det == 0 || !std::isfinite(det)) {
    *out = Identity();
    return false;
  }
  *out = {m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.e * m.d) / det, (m.e * m.b - m.f * m.a) / det};
  return true;
}

// For one segment, the index in left and in right of the point where its edge starts; the edge
// ends at the next index.
struct SegPair {
  DWORD iLeft, iRight;
};

struct DashRecord {
  DWORD iFirst;
  DWORD cPoints;
  DPoint dir;
};

// One segment's offsets to both sides.
struct SegOffsets {
  DPoint ls, le, rs, re;
};

// The single-precision minimum width 1.03075, widened.
constexpr double kMinWidth = static_cast<double>(1.03075f);
// Stands in for the slope of a vertical direction, so that two vertical directions compare equal
// without dividing by zero.
constexpr double kVerticalSlope = 2147483647.0;
// Each level halves the curve, so one curve gives at most 2^16 pieces.
constexpr int kMaxCurveDepth = 16;
constexpr DWORD kMaxPoints = DWORD{1} << 24;
constexpr ULONG kTurnStraight = 0, kTurnLeftOuter = 1, kTurnRightOuter = 2, kTurnReversal = 3;

// NaN becomes 0 and values beyond 32 bits stick at the ends, because a plain cast of either would
// be undefined. Truncation takes 1.9 to 1 and -1.9 to -1.
LONG ToFix(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return static_cast<LONG>(-0x7FFFFFFF - 1);
  return static_cast<LONG>(v);  // truncated toward zero
}

}  // namespace

// The object lives in its own pool along with its arrays. A piece passes from cur (or dashPts)
// through poly into left and right, then into outLeft and outRight, and these buffers are reused
// for the next piece.
struct PathWidener {
  PDEV* pdev;
  GeoPool* root;
  GeoPool* pool;
  PATHOBJ* ppo;
  LINEATTRS* pla;
  // Points in left and right are in pen space. MapSide keeps their numbering, so the indices in
  // pairs also hold for outLeft and outRight until cuts are inserted.
  GeoArray left, right, cur, poly, pairs;  // DPoint x4, SegPair
  GeoArray outLeft, outRight, scratch;     // POINTFIX
  GeoArray dashPts, dashes;                // DPoint, DashRecord
  double width;
  double miterLimit;
  Matrix m;      // pen space -> 28.4 device
  Matrix toPen;  // device pixels -> pen space
  bool hasToPen;
  ULONG iJoin;
  ULONG iEndCap;
  bool thin;
  bool endOfPath;
  bool styled;
  // Sticky: once set, PathWiden_Enum returns FALSE for good.
  bool failed;
  // ReadSubpath sets this from the path's close flag; WidenPolyline then overwrites it with
  // whether the piece was really widened as a ring.
  bool closed;
  bool resetStyle;
  // The dash walker.
  double* style;
  DWORD cStyle;
  double styleUnit;  // pen units per style unit
  bool alternate;
  bool startInDash;
  // Distance into the style at which the first subpath starts, in pen units.
  double startState;
  DWORD styleIndex;
  bool inDash;
  double remaining;
  DWORD nextDash;
};

namespace {

// NULL without a device or its service table; callers then use the global path and transform
// functions.
GDIIF Gdi(PathWidener* w) { return w->pdev != nullptr ? w->pdev->pGdiServices : nullptr; }

template <typename T>
T* At(GeoArray& a, DWORD i) {
  // No bounds check. The pointer goes stale when a push makes the array move.
  return ARR_Data<T>(a) + i;
}

// The point is taken by value, so an element of the same array can be pushed even if the block
// moves while growing.
void Push(PathWidener* w, GeoArray* a, DPoint p) {
  if (a->cCount >= kMaxPoints || !ARR_Push(a, p)) w->failed = true;
}

// ---- curves

bool Flat(DPoint p0, DPoint p1, DPoint p2, DPoint p3) {
  // For a long enough chord, both control points must lie less than 0.5 from it and project inside
  // it. The distance is |cross| / length, so the test squares it to avoid a root: with chord
  // (10,0) and control point (3,0.4), cross is -4 and 16 < 25 passes; at (3,0.6) 36 fails.
  const DPoint v1 = p1 - p0, v2 = p2 - p0, v3 = p3 - p0;
  const double len2 = Dot(v3, v3);
  if (std::fabs(v3.x) >= 0.5 || std::fabs(v3.y) >= 0.25) {
    const double c1 = Cross(v1, v3), c2 = Cross(v2, v3);
    const double d1 = Dot(v1, v3), d2 = Dot(v2, v3);
    return c1 * c1 < len2 / 4 && c2 * c2 < len2 / 4 && d1 >= 0 && d1 <= len2 && d2 >= 0 && d2 <= len2;
  }
  // On a very short chord the distance test means little, so each control point is compared with
  // its own end point instead.
  return std::fabs(p1.x - p0.x) <= 0.5 && std::fabs(p1.y - p0.y) <= 0.5 && std::fabs(p2.x - p3.x) <= 0.5 &&
         std::fabs(p2.y - p3.y) <= 0.5;
}

// Appends the start of every flat piece; the caller appends the end point. The depth is bounded,
// and a curve with a coordinate that is not finite is taken as flat, so nothing loops.
void Flatten(PathWidener* w, GeoArray* out, DPoint p0, DPoint p1, DPoint p2, DPoint p3, int depth) {
  // Splits at the midpoint, recurses into the first half and loops on the second, so points come
  // out in curve order and the stack grows only with the depth.
  for (;;) {
    if (depth >= kMaxCurveDepth || !Finite(p0) || !Finite(p1) || !Finite(p2) || !Finite(p3) || Flat(p0, p1, p2, p3)) {
      Push(w, out, p0);
      return;
    }
    const DPoint a = (p0 + p1) * 0.5, b = (p1 + p2) * 0.5, c = (p2 + p3) * 0.5;
    const DPoint ab = (a + b) * 0.5, bc = (b + c) * 0.5, mid = (ab + bc) * 0.5;
    Flatten(w, out, p0, a, ab, mid, depth + 1);
    if (w->failed) return;
    p0 = mid;
    p1 = bc;
    p2 = c;
    ++depth;
  }
}

// ---- arcs and caps

DPoint Unit(DPoint v) {
  // A zero vector yields (1,0) rather than a division by zero.
  const double l = Length(v);
  return l > 0 ? v * (1 / l) : DPoint{1, 0};
}

// An arc around c from c + a to c + b through the direction mu (unit), as cubic pieces of at
// most 90 degrees each.
void ArcPiece(PathWidener* w, GeoArray* out, DPoint c, DPoint a, DPoint b, DPoint mu, int depth) {
  // The radii a and b must be mirror images about mu. x is the radius times the cosine of half the
  // angle, so x below 0.7071 h means more than 90 degrees and a split at mu. The 1e-9 keeps the
  // quarters of a half circle from being split again by rounding.
  const double h = w->width / 2;
  const double x = Dot(a, mu);
  if (x < h * 0.7071067811865476 - 1e-9 && depth < 3) {
    const DPoint mid = mu * h;
    ArcPiece(w, out, c, a, mid, Unit(a * (1 / h) + mu), depth + 1);
    ArcPiece(w, out, c, mid, b, Unit(mu + b * (1 / h)), depth + 1);
    return;
  }
  const DPoint side = a - mu * x;
  const double y = Length(side);
  // Both radii point along mu, so there is no arc to draw and no side direction to normalise.
  if (y < 1e-12) {
    Push(w, out, c + a);
    return;
  }
  const DPoint nu = side * (1 / y);
  // The choice of cx puts the middle of the cubic exactly on the circle, since (x + 3 cx) / 4 = h;
  // t makes the control arm perpendicular to the radius, hence tangent. For h = 1 and a quarter
  // turn, x = y = 0.7071 gives cx = 1.0976 and t = 0.3166.
  const double cx = (4 * h - x) / 3;
  const double t = (h * h - cx * x) / y;
  Flatten(w, out, c + a, c + mu * cx + nu * t, c + mu * cx - nu * t, c + b, 0);
}

// The arc from A to B around C; the bisector of the two radii, or the hint when they are
// (nearly) opposite.
void Arc(PathWidener* w, GeoArray* out, DPoint A, DPoint B, DPoint C, DPoint hint) {
  const DPoint a = A - C, b = B - C;
  const DPoint s = a + b;
  // At a half-circle cap the radii cancel and their sum has no direction, so the hint decides
  // which way round the arc goes.
  const DPoint mu = Length(s) >= 0.1 ? Unit(s) : Unit(hint);
  ArcPiece(w, out, C, a, b, mu, 0);
}

// A cap from A to B around C pointing along dir (unit, outward), ending with B.
void Cap(PathWidener* w, GeoArray* out, DPoint A, DPoint B, DPoint C, DPoint dir, ULONG cap) {
  // Callers have already put A in the list, so a butt cap needs only B. A square cap adds the two
  // corners half a width further out.
  const double h = w->width / 2;
  if (cap == ENDCAP_ROUND) {
    Arc(w, out, A, B, C, dir);
  } else if (cap == ENDCAP_SQUARE) {
    Push(w, out, A + dir * h);
    Push(w, out, B + dir * h);
  }
  Push(w, out, B);
}

// The offset from the centre line to the left side, half a width long: for width 2 and d = (3,4)
// it is (0.8,-0.6). Axis-parallel directions are handled apart so they stay exact, and a zero
// vector gets (0,-h).
DPoint Normal(PathWidener* w, DPoint d) {
  const double h = w->width / 2;
  if (d.y == 0) return d.x >= 0 ? DPoint{0, -h} : DPoint{0, h};
  if (d.x == 0) return d.y >= 0 ? DPoint{h, 0} : DPoint{-h, 0};
  const double l = Length(d);
  return {h * d.y / l, -h * d.x / l};
}

SegOffsets Offsets(PathWidener* w, DPoint a, DPoint b) {
  const DPoint n = Normal(w, b - a);
  return {a + n, b + n, a - n, b - n};
}

// ---- joins

double Slope(DPoint v) { return v.x == 0 ? kVerticalSlope : v.y / v.x; }

// Compares the directions from p1 to its neighbours: collinear ones facing apart are straight,
// facing together a reversal. Otherwise the sign of the cross product picks the outer side: (0,0),
// (1,0), (1,1) gives 1, and the left offset (0,-h) is indeed the one away from the turn.
ULONG Classify(DPoint p0, DPoint p1, DPoint p2) {
  const DPoint a = p0 - p1, b = p2 - p1;
  if (Slope(a) == Slope(b)) return Dot(a, b) < 0 ? kTurnStraight : kTurnReversal;
  const double cross = Cross(p1 - p0, p2 - p1);
  if (cross == 0) return Dot(a, b) < 0 ? kTurnStraight : kTurnReversal;
  return cross > 0 ? kTurnLeftOuter : kTurnRightOuter;
}

// Meets the line through p along u with the line through q along v. The parallel test is relative
// to both lengths, so it measures the angle; parallel lines give a point only if p and q coincide.
bool Intersect(DPoint p, DPoint u, DPoint q, DPoint v, DPoint* x) {
  const double cross = Cross(u, v);
  if (std::fabs(cross) <= 1e-12 * Length(u) * Length(v)) {
    if (p == q) {
      *x = p;
      return true;
    }
    return false;
  }
  const double s = Cross(q - p, v) / cross;
  *x = p + u * s;
  return Finite(*x);
}

// The point is already on the edge's line, so a box test tells whether it lies within the edge.
// The tolerance grows with the coordinates to absorb rounding.
bool InBox(DPoint x, DPoint a, DPoint b) {
  const double e = 1e-9 * (1 + std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y));
  return x.x >= std::min(a.x, b.x) - e && x.x <= std::max(a.x, b.x) + e && x.y >= std::min(a.y, b.y) - e &&
         x.y <= std::max(a.y, b.y) + e;
}

// On entry the last point of each list starts the previous segment's edge. Join appends that
// edge's end, then the corner, and leaves the next edge's start last, which is what WidenPolyline
// records in pairs.
void Join(PathWidener* w, DPoint p0, DPoint p1, DPoint p2, const SegOffsets& prev, const SegOffsets& next, bool flag) {
  const DPoint u = p1 - p0, v = p2 - p1;
  const ULONG turn = Classify(p0, p1, p2);
  if (turn == kTurnStraight) {
    Push(w, &w->left, prev.le);
    Push(w, &w->left, next.ls);
    Push(w, &w->right, prev.re);
    Push(w, &w->right, next.rs);
    return;
  }
  // The path doubles back, so the sides swap: the left list turns round p1 to reach its new side,
  // while the right one crosses straight over.
  if (turn == kTurnReversal) {
    Push(w, &w->left, prev.le);
    Push(w, &w->right, prev.re);
    Push(w, &w->right, next.rs);
    Cap(w, &w->left, next.rs, next.ls, p1, Unit(u), w->iJoin == JOIN_ROUND ? ENDCAP_ROUND : ENDCAP_BUTT);
    Push(w, &w->left, next.ls);
    return;
  }
  const bool leftOuter = turn == kTurnLeftOuter;
  GeoArray* outer = leftOuter ? &w->left : &w->right;
  GeoArray* inner = leftOuter ? &w->right : &w->left;
  const DPoint outerPrev = leftOuter ? prev.le : prev.re, outerNext = leftOuter ? next.ls : next.rs;
  const DPoint innerPrevStart = leftOuter ? prev.rs : prev.ls, innerPrev = leftOuter ? prev.re : prev.le;
  const DPoint innerNext = leftOuter ? next.rs : next.ls, innerNextEnd = leftOuter ? next.re : next.le;
  Push(w, outer, outerPrev);
  DPoint x{};
  const bool hasX = Intersect(innerPrev, u, innerNext, v, &x);
  // Routes the inner side through the centre point instead of trimming it to the crossing, so both
  // edges keep their full length.
  if (flag) {
    Push(w, inner, innerPrev);
    Push(w, inner, p1);
    Push(w, inner, innerNext);
  } else if (!hasX) {
    Push(w, inner, innerNext);
  } else if (InBox(x, innerPrevStart, innerPrev) && InBox(x, innerNext, innerNextEnd)) {
    Push(w, inner, x);
  } else {
    // The crossing lies beyond an edge, as happens with short segments. Both edge ends are kept,
    // and p1 is added when both segments are shorter than half the width.
    Push(w, inner, innerPrev);
    if (2 * Length(u) < w->width && 2 * Length(v) < w->width) Push(w, inner, p1);
    Push(w, inner, innerNext);
  }
  // The offsets on both sides already coincide, so there is no gap to fill.
  if (prev.le == next.ls && prev.re == next.rs) return;
  if (w->iJoin == JOIN_ROUND) {
    // The miter tip is the inner crossing mirrored through p1, as the two sides are symmetric
    // about it. For a right angle and width 2 the crossing is 1.414 away, so 2.83 <= 2 * limit
    // needs a limit of at least 1.414; beyond the limit the corner is a plain bevel.
    Arc(w, outer, outerPrev, outerNext, p1, Unit(u));
  } else if (w->iJoin == JOIN_MITER && hasX && 2 * Length(p1 - x) <= w->width * w->miterLimit) {
    Push(w, outer, p1 * 2 - x);
  }
  Push(w, outer, outerNext);
}

// ---- widening one polyline

void WidenPolyline(PathWidener* w, const DPoint* src, DWORD n, bool closed, DPoint dashDir, bool hasDir) {
  // Builds the left and right outlines of one polyline in pen space. Repeated points go first,
  // because a segment of zero length has no direction to offset.
  w->left.cCount = w->right.cCount = w->pairs.cCount = 0;
  w->poly.cCount = 0;
  for (DWORD i = 0; i < n; ++i) {
    if (w->poly.cCount != 0 && *At<DPoint>(w->poly, w->poly.cCount - 1) == src[i]) continue;
    Push(w, &w->poly, src[i]);
  }
  if (w->failed) return;
  DPoint* p = ARR_Data<DPoint>(w->poly);
  DWORD count = w->poly.cCount;
  // The closing segment is implied, so trailing copies of the start are dropped. With fewer than
  // three points left there is no ring and the line is treated as open with caps.
  if (closed) {
    while (count > 1 && p[count - 1] == p[0]) --count;
    if (count < 3) closed = false;
  }
  w->closed = closed;
  const double h = w->width / 2;
  if (count == 0) return;
  if (count == 1) {
    // A single point draws nothing with butt caps, and with square caps only when a dash supplies
    // a direction to orient the square.
    if (w->iEndCap == ENDCAP_BUTT || (w->iEndCap == ENDCAP_SQUARE && !hasDir)) return;
    const DPoint d = w->iEndCap == ENDCAP_ROUND ? DPoint{0, 0} : (hasDir ? dashDir : DPoint{1, 0});
    const DPoint nrm = Normal(w, d);
    // Turns the normal back by 90 degrees to recover the unit direction; for the round cap's zero
    // vector this gives (1,0). The two lists then take opposite halves of the dot between the same
    // two end points.
    const DPoint dir{-nrm.y / h, nrm.x / h};
    Push(w, &w->left, p[0] + nrm);
    Cap(w, &w->left, p[0] + nrm, p[0] - nrm, p[0], dir, w->iEndCap);
    Push(w, &w->right, p[0] + nrm);
    Cap(w, &w->right, p[0] + nrm, p[0] - nrm, p[0], dir * -1, w->iEndCap);
    return;
  }
  const DWORD segments = closed ? count : count - 1;
  auto pt = [&](DWORD i) { return p[i % count]; };
  const SegOffsets first = Offsets(w, pt(0), pt(1));
  Push(w, &w->left, first.ls);
  if (closed) {
    // On an open line the right list starts at the left offset and carries the start cap, while
    // the left list later carries the end cap. Both therefore share their first and last points
    // and together enclose the stroke.
    Push(w, &w->right, first.rs);
  } else {
    Push(w, &w->right, first.ls);
    Cap(w, &w->right, first.ls, first.rs, pt(0), Unit(pt(0) - pt(1)), w->iEndCap);
  }
  SegOffsets prev = first;
  for (DWORD k = 1; k < segments && !w->failed; ++k) {
    // Must run before Join, while the last points are still the starts of the segment that ends
    // here.
    if (!ARR_Push(&w->pairs, SegPair{w->left.cCount - 1, w->right.cCount - 1})) w->failed = true;
    const SegOffsets next = Offsets(w, pt(k), pt(k + 1));
    // The first corner, and the last one of an open line with butt caps, keep their inner edges
    // whole.
    const bool flag = k == 1 || (!closed && w->iEndCap == ENDCAP_BUTT && k + 1 == segments);
    Join(w, pt(k - 1), pt(k), pt(k + 1), prev, next, flag);
    prev = next;
  }
  if (!ARR_Push(&w->pairs, SegPair{w->left.cCount - 1, w->right.cCount - 1})) w->failed = true;
  if (w->failed) return;
  if (closed) {
    // The closing join may trim the edges at the start point, so its final points replace the
    // provisional first ones and each ring closes exactly.
    Join(w, pt(count - 1), pt(0), pt(1), prev, first, false);
    if (w->failed) return;
    *At<DPoint>(w->left, 0) = *At<DPoint>(w->left, w->left.cCount - 1);
    *At<DPoint>(w->right, 0) = *At<DPoint>(w->right, w->right.cCount - 1);
  } else {
    Push(w, &w->left, prev.le);
    Push(w, &w->right, prev.re);
    Cap(w, &w->left, prev.le, prev.re, pt(count - 1), Unit(pt(count - 1) - pt(count - 2)), w->iEndCap);
  }
}

// ---- back to device space, and thin strokes on the grid

bool MapSide(PathWidener* w, GeoArray& from, GeoArray* to) {
  // Writes exactly one output point for each input point, since the indices in pairs must stay
  // valid. The reservation up front is what allows the unchecked writes.
  to->cCount = 0;
  if (!ARR_Reserve(to, sizeof(POINTFIX), from.cCount + 1)) return false;
  for (DWORD i = 0; i < from.cCount; ++i) {
    const DPoint d = Apply(w->m, *At<DPoint>(from, i));
    ARR_Data<POINTFIX>(*to)[to->cCount++] = {ToFix(d.x), ToFix(d.y)};
  }
  return true;
}

// Rounds a signed 28.4 width to whole pixels of 16 units. Between one and two pixels it goes to
// the nearest, elsewhere up: 20 gives 16, 24 gives 32, 33 gives 48 and 5 gives 16, so a non-zero
// width never vanishes.
LONGLONG RoundWidth16(LONGLONG avg) {
  if (avg % 16 == 0) return avg;
  const LONGLONG mag = avg < 0 ? -avg : avg;
  const LONGLONG r = (mag >= 17 && mag <= 31) ? (mag + 8) / 16 * 16 : (mag + 15) / 16 * 16;
  return avg < 0 ? -r : r;
}

struct EdgeCut {
  POINTFIX a, b;  // in the edge's own order
};

struct Edge64 {
  LONGLONG xu, yu, dx, dy;  // upper end and extent (dy > 0)
};
Edge64 EdgeOf(POINTFIX p, POINTFIX q) {
  if (q.y < p.y) std::swap(p, q);
  return {p.x, p.y, LONGLONG{q.x} - p.x, LONGLONG{q.y} - p.y};
}
// Products of 28.4 extents can pass 64 bits: they are formed in 128 and held at the 64-bit ends.
using Int128 = __int128;
LONGLONG Hold64(Int128 v) {
  const Int128 hi = std::numeric_limits<LONGLONG>::max(), lo = std::numeric_limits<LONGLONG>::min();
  return static_cast<LONGLONG>(v > hi ? hi : v < lo ? lo : v);
}
// Divides by dy, so horizontal edges must be rejected before the call, as FitThinSegments does
// with its height test.
LONGLONG XAt(const Edge64& e, LONGLONG y) { return Hold64(e.xu + (Int128(y - e.yu) * e.dx) / e.dy); }
// Multiplies by a slope held with 14 fraction bits; the shift rounds toward minus infinity.
LONGLONG MulShift14(LONGLONG a, LONGLONG b) { return Hold64((Int128(a) * b) >> 14); }

// Inserts the cut points of fitted edges after each edge's first point.
bool InsertCuts(PathWidener* w, GeoArray* side, const DWORD* index, const EdgeCut* cuts, DWORD cCuts) {
  // The indices must ascend, since one cursor runs through them: a cut at index 0 turns p0, p1
  // into p0, a, b, p1. The finished array is swapped with the old side, whose block becomes the
  // next scratch area.
  w->scratch.cCount = 0;
  if (!ARR_Reserve(&w->scratch, sizeof(POINTFIX), side->cCount + 2 * cCuts + 1)) return false;
  POINTFIX* out = ARR_Data<POINTFIX>(w->scratch);
  const POINTFIX* in = ARR_Data<POINTFIX>(*side);
  DWORD k = 0, n = 0;
  for (DWORD i = 0; i < side->cCount; ++i) {
    out[n++] = in[i];
    while (k < cCuts && index[k] == i) {
      out[n++] = cuts[k].a;
      out[n++] = cuts[k].b;
      ++k;
    }
  }
  w->scratch.cCount = n;
  std::swap(*side, w->scratch);
  return true;
}

// Gives thin solid segments an even pixel width. Between two whole pixel rows both edges are moved
// to a common rounded width, and the new points are inserted only after the loop, because
// inserting earlier would shift the indices in pairs.
void FitThinSegments(PathWidener* w) {
  const DWORD cPairs = w->pairs.cCount;
  if (cPairs == 0) return;
  // There is room for one entry per pair, so the unchecked pushes below stay within the capacity.
  GeoArray cutsL{}, cutsR{}, idxL{}, idxR{};
  if (!ARR_Init(w->pool, &cutsL, sizeof(EdgeCut), cPairs) || !ARR_Init(w->pool, &cutsR, sizeof(EdgeCut), cPairs) ||
      !ARR_Init(w->pool, &idxL, sizeof(DWORD), cPairs) || !ARR_Init(w->pool, &idxR, sizeof(DWORD), cPairs)) {
    w->failed = true;
  }
  DWORD lastL = 0xFFFFFFFF, lastR = 0xFFFFFFFF;
  for (DWORD k = 0; k < cPairs && !w->failed; ++k) {
    const SegPair pr = *At<SegPair>(w->pairs, k);
    if (pr.iLeft + 1 >= w->outLeft.cCount || pr.iRight + 1 >= w->outRight.cCount) continue;
    if (pr.iLeft == lastL || pr.iRight == lastR) continue;
    const POINTFIX* L = ARR_Data<POINTFIX>(w->outLeft) + pr.iLeft;
    const POINTFIX* R = ARR_Data<POINTFIX>(w->outRight) + pr.iRight;
    const Edge64 el = EdgeOf(L[0], L[1]), er = EdgeOf(R[0], R[1]);
    // Edges less than five pixels tall are left alone, as are pairs that are both vertical.
    if (el.dy < 80 || er.dy < 80 || (el.dx == 0 && er.dx == 0)) continue;
    // Rounds inward to whole rows, so the cuts lie within both edges: a top of 35 becomes 48 and a
    // bottom of 250 becomes 240.
    const LONGLONG top = (std::max(el.yu, er.yu) + 15) & ~LONGLONG{15};
    const LONGLONG bottom = std::min(el.yu + el.dy, er.yu + er.dy) & ~LONGLONG{15};
    if (bottom - top <= 80) continue;
    LONGLONG xl[2] = {XAt(el, top), XAt(el, bottom)};
    LONGLONG xr[2] = {XAt(er, top), XAt(er, bottom)};
    const LONGLONG W = RoundWidth16(((xl[0] - xr[0]) + (xl[1] - xr[1])) >> 1);
    for (int row = 0; row < 2; ++row) {
      const LONGLONG width = xl[row] - xr[row];
      if (width == W) continue;
      // Half the excess comes off each side, which keeps the centre in place: edges at 100 and 80
      // with W = 16 move to 98 and 82.
      xl[row] -= (width - W) >> 1;
      xr[row] = xl[row] - W;
    }
    auto cut = [&](POINTFIX first, const LONGLONG* xs) {
      const POINTFIX t{ToFix(static_cast<double>(xs[0])), ToFix(static_cast<double>(top))};
      const POINTFIX b{ToFix(static_cast<double>(xs[1])), ToFix(static_cast<double>(bottom))};
      // An edge that runs upward meets the bottom row first, so its cuts are stored in reverse to
      // keep the outline from folding back.
      return first.y <= top ? EdgeCut{t, b} : EdgeCut{b, t};
    };
    ARR_Push(&cutsL, cut(L[0], xl));
    ARR_Push(&cutsR, cut(R[0], xr));
    ARR_Push(&idxL, pr.iLeft);
    ARR_Push(&idxR, pr.iRight);
    lastL = pr.iLeft;
    lastR = pr.iRight;
  }
  if (!w->failed && cutsL.cCount != 0) {
    if (!InsertCuts(w, &w->outLeft, ARR_Data<DWORD>(idxL), ARR_Data<EdgeCut>(cutsL), idxL.cCount) ||
        !InsertCuts(w, &w->outRight, ARR_Data<DWORD>(idxR), ARR_Data<EdgeCut>(cutsR), idxR.cCount)) {
      w->failed = true;
    }
  }
  ARR_Free(&cutsL);
  ARR_Free(&cutsR);
  ARR_Free(&idxL);
  ARR_Free(&idxR);
}

// Works on dashes by shifting existing end points rather than adding new ones: first the right
// edge is made parallel to the left, then the gap between them is rounded.
void FitThinDash(PathWidener* w) {
  for (DWORD k = 0; k < w->pairs.cCount; ++k) {
    const SegPair pr = *At<SegPair>(w->pairs, k);
    if (pr.iLeft + 1 >= w->outLeft.cCount || pr.iRight + 1 >= w->outRight.cCount) continue;
    POINTFIX* L = ARR_Data<POINTFIX>(w->outLeft) + pr.iLeft;
    POINTFIX* R = ARR_Data<POINTFIX>(w->outRight) + pr.iRight;
    const LONGLONG dx = LONGLONG{L[1].x} - L[0].x, dy = LONGLONG{L[1].y} - L[0].y;
    // Vertical and horizontal edges, and those whose extents add up to less than ten pixels, are
    // left as they are.
    if (dx == 0 || dy == 0 || std::llabs(dx) + std::llabs(dy) < 160) continue;
    const LONGLONG slope = (dx * 16384) / dy;
    const LONGLONG rdy = LONGLONG{R[1].y} - R[0].y;
    const LONGLONG expected = MulShift14(rdy, slope);
    const Int128 wide = Int128(expected) - (LONGLONG{R[1].x} - R[0].x);
    // A mismatch of a pixel or more is not rounding noise, so such a pair is not forced parallel.
    if (wide > 15 || wide < -15) continue;
    const LONGLONG diff = static_cast<LONGLONG>(wide);
    // Moves the upper end of the right edge, whichever of its two points that is.
    if (rdy < 0) {
      R[1].x = ToFix(static_cast<double>(R[1].x + diff));
    } else {
      R[0].x = ToFix(static_cast<double>(R[0].x - diff));
    }
    const LONGLONG y = (dy < 0 ? LONGLONG{L[1].y} : LONGLONG{L[0].y}) >> 8;
    // The horizontal distance from the left edge to the right one, both extended to the same row.
    const Int128 dd = Int128(MulShift14(y - R[0].y, slope)) - MulShift14(y - L[0].y, slope) - L[0].x + R[0].x;
    if (dd > (Int128(1) << 40) || dd < -(Int128(1) << 40)) continue;  // no thin stroke is that wide
    LONGLONG d = static_cast<LONGLONG>(dd);
    // The edge with the larger x is the one moved, so a shift always widens the stroke.
    POINTFIX* moved = R;
    if (d < 0) {
      moved = L;
      d = -d;
    }
    // Remainders of 5 to 15 go up to the next whole pixel and smaller ones stay: 22 becomes 33 &
    // ~15 = 32, a shift of 10, while 20 gives 16 - 20 = -4 and is not moved.
    const LONGLONG shift = ((d + 11) & ~LONGLONG{15}) - d;
    if (shift > 0) {
      moved[0].x = ToFix(static_cast<double>(moved[0].x + shift));
      moved[1].x = ToFix(static_cast<double>(moved[1].x + shift));
    }
  }
}

bool FinishPiece(PathWidener* w) {
  if (w->failed || !MapSide(w, w->left, &w->outLeft) || !MapSide(w, w->right, &w->outRight)) return false;
  if (w->thin) {
    if (w->styled) {
      FitThinDash(w);
    } else {
      FitThinSegments(w);
    }
  }
  return !w->failed;
}

// ---- reading the path

DPoint ToPen(PathWidener* w, POINTFIX p) {
  // Path points are 28.4, so dividing by 16 gives the pixels that toPen expects.
  const DPoint d{p.x / 16.0, p.y / 16.0};
  return w->hasToPen ? Apply(w->toPen, d) : d;
}

// Reads the next subpath into `cur` (pen space, curves flattened). FALSE at the end of the path.
bool ReadSubpath(PathWidener* w) {
  w->cur.cCount = 0;
  w->closed = false;
  w->resetStyle = false;
  if (w->endOfPath) return false;
  GDIIF gdi = Gdi(w);
  DPoint ctrl[3];
  int cCtrl = 0;
  bool any = false;
  for (;;) {
    // Cleared for each call, so an enumeration that fills nothing in contributes no points.
    PATHDATA pd{};
    const BOOL more = gdi != nullptr ? gdi->entries.pfnPATHOBJ_bEnum(gdi, w->ppo, &pd) : PATHOBJ_bEnum(w->ppo, &pd);
    // A false return marks the last record but that record may still hold points, so it is
    // processed before the loop ends.
    if (!more) w->endOfPath = true;
    if ((pd.flags & PD_BEGINSUBPATH) != 0 && (pd.flags & PD_RESETSTYLE) != 0) w->resetStyle = true;
    if ((pd.flags & PD_CLOSEFIGURE) != 0) w->closed = true;
    const ULONG count = pd.pptfx != nullptr ? pd.count : 0;
    any = any || count != 0;
    for (ULONG i = 0; i < count && !w->failed; ++i) {
      const DPoint q = ToPen(w, pd.pptfx[i]);
      // The first point of a subpath is its start even in a Bezier record. Later control points
      // are collected in threes, and the count survives from one record to the next.
      if ((pd.flags & PD_BEZIERS) == 0 || w->cur.cCount == 0) {
        Push(w, &w->cur, q);
        continue;
      }
      ctrl[cCtrl++] = q;
      if (cCtrl == 3) {
        // Copied out because Flatten pushes into the same array. It also repeats this start point,
        // which the later steps drop as a zero-length segment.
        const DPoint start = *At<DPoint>(w->cur, w->cur.cCount - 1);
        Flatten(w, &w->cur, start, ctrl[0], ctrl[1], ctrl[2], 0);
        Push(w, &w->cur, ctrl[2]);
        cCtrl = 0;
      }
    }
    if (w->failed || w->endOfPath || (pd.flags & PD_ENDSUBPATH) != 0) break;
  }
  return any && !w->failed;
}

// ---- dashes

double ElementLength(PathWidener* w, DWORD i) { return w->style[i % w->cStyle] * w->styleUnit; }

// At setup the walker is moved on to the starting state; a subpath with a style reset begins at
// element 0. Subpaths without a reset continue where the previous one stopped.
void RestartStyle(PathWidener* w, bool skipState) {
  w->styleIndex = 0;
  w->inDash = w->startInDash;
  w->remaining = ElementLength(w, 0);
  if (!skipState || w->startState <= 0) return;
  double period = 0;
  for (DWORD i = 0; i < w->cStyle; ++i) period += ElementLength(w, i);
  // With an odd number of elements dash and gap trade places on each pass, so the pattern repeats
  // only after two. Lengths 3, 2, 1 have period 12, and position 7 ends in element 0 as a gap with
  // 2 remaining.
  if (w->cStyle % 2 != 0) period *= 2;
  double pos = std::fmod(w->startState, period);
  while (pos >= w->remaining) {
    pos -= w->remaining;
    w->styleIndex = (w->styleIndex + 1) % w->cStyle;
    w->inDash = !w->inDash;
    w->remaining = ElementLength(w, w->styleIndex);
  }
  w->remaining -= pos;
}

void PushDash(PathWidener* w, DWORD iFirst, DPoint dir) {
  // Closes the run of points since iFirst as a dash; a run of fewer than two points is taken back
  // out.
  const DWORD n = w->dashPts.cCount - iFirst;
  if (n < 2) {
    w->dashPts.cCount = iFirst;
    return;
  }
  if (!ARR_Push(&w->dashes, DashRecord{iFirst, n, dir})) w->failed = true;
}

// Cuts the subpath in `cur` into dashes (the gaps dropped).
void WalkDashes(PathWidener* w) {
  w->dashes.cCount = 0;
  w->dashPts.cCount = 0;
  w->nextDash = 0;
  const DWORD n = w->cur.cCount;
  if (n == 0) return;
  const DPoint* p = ARR_Data<DPoint>(w->cur);
  const bool closed = w->closed && n >= 2;
  const DWORD segments = closed ? n : n - 1;
  // On a ring that starts inside a dash, the first dash may be the tail of the last one. Its
  // record index is held until the walk shows whether they meet.
  const bool holdFirst = closed && w->inDash;
  DWORD held = 0xFFFFFFFF;
  DPoint dir{1, 0};
  DWORD dashStart = 0;
  if (w->inDash) Push(w, &w->dashPts, p[0]);
  for (DWORD s = 0; s < segments && !w->failed; ++s) {
    const DPoint a = p[s], b = p[(s + 1) % n];
    const DPoint d = b - a;
    const double len = Length(d);
    if (len == 0) continue;
    dir = d * (1 / len);
    if (w->alternate && d.x != 0) {
      // Makes an alternate step one pixel along the longer axis: for d = (4,3) the step is sqrt(1
      // + 0.75^2) = 1.25, so a length of 5 holds 4 steps.
      const double r = std::min(std::fabs(d.y / d.x), std::fabs(d.x / d.y));
      const double step = std::fabs(d.y) == std::fabs(d.x) ? 1.0 : std::sqrt(1 + r * r);
      w->style[0] = w->style[1] = step;
    }
    double t = 0;
    // An element of length zero flips the state without advancing. A zero dash thus stores the
    // same point twice; WidenPolyline reduces it to a dot and uses the stored direction for its
    // cap.
    while (len - t >= w->remaining && !w->failed) {
      t += w->remaining;
      const DPoint q = a + d * (t / len);
      if (w->inDash) {
        Push(w, &w->dashPts, q);
        if (holdFirst && held == 0xFFFFFFFF) {
          held = w->dashes.cCount;
          PushDash(w, dashStart, dir);
          if (held == w->dashes.cCount) held = 0xFFFFFFFE;  // dropped: nothing to hold
        } else {
          PushDash(w, dashStart, dir);
        }
      } else {
        dashStart = w->dashPts.cCount;
        Push(w, &w->dashPts, q);
      }
      w->inDash = !w->inDash;
      w->styleIndex = (w->styleIndex + 1) % w->cStyle;
      w->remaining = ElementLength(w, w->styleIndex);
    }
    // What is left of the element carries over into the next segment, and an open dash keeps the
    // corner point.
    w->remaining -= len - t;
    if (w->inDash) Push(w, &w->dashPts, b);
  }
  if (w->failed) return;
  if (w->inDash && held < w->dashes.cCount) {
    // The last dash runs into the first one across the start point: one piece.
    const DashRecord first = *At<DashRecord>(w->dashes, held);
    // Starts at 1 because the first dash's point 0 is the start point, which the closing segment
    // has just pushed. The held record is then emptied so that NextDash skips it.
    for (DWORD i = 1; i < first.cPoints && !w->failed; ++i) {
      Push(w, &w->dashPts, *At<DPoint>(w->dashPts, first.iFirst + i));
    }
    At<DashRecord>(w->dashes, held)->cPoints = 0;
  }
  if (w->inDash) PushDash(w, dashStart, dir);
}

// Widens one pending dash per call and reads another subpath only when none are left. Widening
// does not write to dashPts, so pts stays valid throughout.
bool NextDash(PathWidener* w) {
  for (;;) {
    while (w->nextDash < w->dashes.cCount) {
      const DashRecord r = *At<DashRecord>(w->dashes, w->nextDash++);
      if (r.cPoints < 2) continue;
      const DPoint* pts = At<DPoint>(w->dashPts, r.iFirst);
      // A straight alternate dash is drawn as a horizontal piece one unit long from its first
      // point.
      if (w->alternate && r.cPoints == 2) {
        const DPoint unit[2] = {pts[0], pts[0] + DPoint{1, 0}};
        WidenPolyline(w, unit, 2, false, r.dir, true);
      } else {
        WidenPolyline(w, pts, r.cPoints, false, r.dir, true);
      }
      return true;
    }
    if (!ReadSubpath(w)) return false;
    if (w->resetStyle) RestartStyle(w, false);
    WalkDashes(w);
    if (w->failed) return false;
  }
}

void ZeroOutputs(POINTFIX** ppLeft, ULONG* pcLeft, POINTFIX** ppRight, ULONG* pcRight, DWORD* pbClosed) {
  if (ppLeft != nullptr) *ppLeft = nullptr;
  if (pcLeft != nullptr) *pcLeft = 0;
  if (ppRight != nullptr) *ppRight = nullptr;
  if (pcRight != nullptr) *pcRight = 0;
  if (pbClosed != nullptr) *pbClosed = 0;
}

// False means a solid line or a failed allocation; the caller tells them apart by the failed flag.
bool SetUpStyle(PathWidener* w, LINEATTRS* pla, bool geometric) {
  const bool alternate = (pla->fl & LA_ALTERNATE) != 0;
  DWORD n = alternate ? 2 : pla->cstyle;
  if (!alternate && (pla->pstyle == nullptr || n == 0)) return false;
  w->style = static_cast<double*>(POOL_Alloc(w->pool, sizeof(double) * n, TRUE));
  if (w->style == nullptr) {
    w->failed = true;
    return false;
  }
  double sum = 0;
  bool sound = true;
  for (DWORD i = 0; i < n; ++i) {
    const double v = alternate   ? 1.0
                     : geometric ? static_cast<double>(pla->pstyle[i].e)
                                 : static_cast<double>(pla->pstyle[i].l);
    if (!std::isfinite(v) || v < 0) sound = false;
    w->style[i] = v;
    sum += v;
  }
  // A style that never advances would never end a dash: such a line is drawn solid.
  if (!sound || !(sum > 0) || !std::isfinite(sum)) return false;
  w->cStyle = n;
  w->alternate = alternate;
  w->styleUnit = (!geometric && !alternate) ? 24.0 : 1.0;
  w->startInDash = alternate ? pla->elStyleState.l == 0 : (pla->fl & LA_STARTGAP) == 0;
  if (geometric && !alternate) {
    w->startState = static_cast<double>(pla->elStyleState.e);
  } else {
    const ULONG state = static_cast<ULONG>(pla->elStyleState.l);
    // The high word counts whole units and the low word 24ths: a cosmetic 0x0001000C is (24 + 12)
    // / 24 * 24 = 36 pen units.
    w->startState = ((state >> 16) * 24.0 + (state & 0xFFFF)) / 24.0 * w->styleUnit;
  }
  if (!std::isfinite(w->startState)) w->startState = 0;
  // Comes last, as it reads the lengths, unit and starting state set above.
  RestartStyle(w, true);
  return true;
}

}  // namespace

PathWidener* PathWiden_Create(PDEV* pdev, const PoolCallbacks* pCallbacks, PATHOBJ* ppo, LINEATTRS* pla,
                              XFORMOBJ* pxo) {
  // Sets up the pool, then width, transform, joins and style, and finally starts the path
  // enumeration that PathWiden_Enum continues. A failure on the way releases what was built and
  // returns NULL.
  if (ppo == nullptr || pla == nullptr) return nullptr;
  GeoPool* root = POOL_CreateRoot(pCallbacks);
  GeoPool* pool = POOL_Create(root);
  auto* w = static_cast<PathWidener*>(POOL_Alloc(pool, sizeof(PathWidener), TRUE));
  if (w == nullptr) {
    POOL_Destroy(pool);
    POOL_Destroy(root);
    return nullptr;
  }
  *w = PathWidener{};
  w->pdev = pdev;
  w->root = root;
  w->pool = pool;
  w->ppo = ppo;
  w->pla = pla;
  bool ok = ARR_Init(pool, &w->left, sizeof(DPoint), 20) && ARR_Init(pool, &w->right, sizeof(DPoint), 20) &&
            ARR_Init(pool, &w->cur, sizeof(DPoint), 20) && ARR_Init(pool, &w->poly, sizeof(DPoint), 20) &&
            ARR_Init(pool, &w->pairs, sizeof(SegPair), 20) && ARR_Init(pool, &w->outLeft, sizeof(POINTFIX), 20) &&
            ARR_Init(pool, &w->outRight, sizeof(POINTFIX), 20) && ARR_Init(pool, &w->scratch, sizeof(POINTFIX), 20);
  w->thin = true;
  const bool geometric = (pla->fl & LA_GEOMETRIC) != 0;
  const bool styledPen = (pla->fl & LA_ALTERNATE) != 0 || pla->cstyle != 0;
  bool minimum = false;
  w->m = Scaled(Identity(), 16);
  if (!geometric) {
    const LONG width = pla->elWidth.l;
    // A stroke counts as thin, and gets fitted to the grid, up to 30 pixels wide, or 3 when
    // styled.
    if (width > 30 || (styledPen && width > 3)) w->thin = false;
    if ((pla->fl & LA_ALTERNATE) == 0 && width <= 1) {
      w->width = kMinWidth;
      minimum = true;
    } else {
      w->width = width;
    }
  } else {
    GDIIF gdi = pdev != nullptr ? pdev->pGdiServices : nullptr;
    XFORML xf{};
    ULONG kind = GX_IDENTITY;
    if (pxo != nullptr)
      kind = gdi != nullptr ? gdi->entries.pfnXFORMOBJ_iGetXform(gdi, pxo, &xf) : XFORMOBJ_iGetXform(pxo, &xf);
    const Matrix t{xf.eM11, xf.eM12, xf.eM21, xf.eM22, xf.eDx, xf.eDy};
    Matrix inverse{};
    // Without a usable inverse the pen stays in pixel space, as for an identity transform.
    if (kind != DDI_ERROR && kind != GX_IDENTITY && Invert(t, &inverse)) {
      w->m = Scaled(t, 16);
      w->toPen = inverse;
      w->hasToPen = true;
    }
    const double e = pla->elWidth.e;
    w->width = (e > 0 && std::isfinite(e)) ? e : 1.0;
    // Measures the pen's size on the device from a mapped diagonal. Under identity a width of 3
    // gives (48^2 + 48^2) / 512 = 9, so q is the squared width in pixels and the limits 9 and 900
    // stand for 3 and 30.
    const DPoint a = Apply(w->m, {0, 0}), b = Apply(w->m, {w->width, w->width});
    const DPoint diff = b - a;
    const double q = Dot(diff, diff) / 512;
    if (q > (styledPen ? 9.0 : 900.0)) w->thin = false;
    if (q < kMinWidth * kMinWidth && q > 0) {
      // Scales the width up to the minimum on the device: q = 0.25, half a pixel, multiplies it by
      // 1.03075 / 0.5 = 2.0615.
      w->width *= kMinWidth / std::sqrt(q);
      minimum = true;
    }
  }
  if (minimum) {
    // The pen's own join and limit are ignored at minimum width, and caps other than butt become
    // square.
    w->miterLimit = 1.0;
    w->iJoin = JOIN_MITER;
    w->iEndCap = pla->iEndCap == ENDCAP_BUTT ? ENDCAP_BUTT : ENDCAP_SQUARE;
  } else {
    w->miterLimit = pla->eMiterLimit;
    // Join and cap values out of range fall back to round.
    w->iJoin = pla->iJoin <= JOIN_MITER ? pla->iJoin : JOIN_ROUND;
    w->iEndCap = pla->iEndCap <= ENDCAP_BUTT ? pla->iEndCap : ENDCAP_ROUND;
  }
  if (ok && styledPen) {
    w->styled = SetUpStyle(w, pla, geometric);
    ok = !w->failed;
    if (ok && w->styled)
      ok = ARR_Init(pool, &w->dashPts, sizeof(DPoint), 20) && ARR_Init(pool, &w->dashes, sizeof(DashRecord), 20);
  }
  if (!ok) {
    PathWiden_Delete(w);
    return nullptr;
  }
  GDIIF gdi = pdev != nullptr ? pdev->pGdiServices : nullptr;
  if (gdi != nullptr) {
    gdi->entries.pfnPATHOBJ_vEnumStart(gdi, ppo);
  } else {
    PATHOBJ_vEnumStart(ppo);
  }
  return w;
}

BOOL PathWiden_Enum(PathWidener* w, POINTFIX** ppLeft, ULONG* pcLeft, POINTFIX** ppRight, ULONG* pcRight,
                    DWORD* pbClosed) {
  // An unstyled path returns its last piece together with FALSE, whereas dashes return TRUE each
  // and then FALSE with nothing. The outputs are cleared first so that a caller can tell these
  // apart by the counts.
  ZeroOutputs(ppLeft, pcLeft, ppRight, pcRight, pbClosed);
  if (w == nullptr || w->failed) return FALSE;
  bool more = false;
  if (w->styled) {
    if (!NextDash(w)) return FALSE;
    more = true;
  } else {
    if (!ReadSubpath(w)) return FALSE;
    WidenPolyline(w, ARR_Data<DPoint>(w->cur), w->cur.cCount, w->closed, {1, 0}, false);
    more = !w->endOfPath;
  }
  if (!FinishPiece(w)) {
    w->failed = true;
    return FALSE;
  }
  // These point into the widener's own arrays, so they hold only until the next call or the
  // delete.
  if (ppLeft != nullptr) *ppLeft = ARR_Data<POINTFIX>(w->outLeft);
  if (pcLeft != nullptr) *pcLeft = w->outLeft.cCount;
  if (ppRight != nullptr) *ppRight = ARR_Data<POINTFIX>(w->outRight);
  if (pcRight != nullptr) *pcRight = w->outRight.cCount;
  if (pbClosed != nullptr) *pbClosed = (!w->styled && w->closed) ? 1 : 0;
  return more ? TRUE : FALSE;
}

void PathWiden_Delete(PathWidener* w) {
  if (w == nullptr) return;
  // Both pointers are copied out because w itself lies in the pool that is destroyed first; the
  // root must outlast its child.
  GeoPool* pool = w->pool;
  GeoPool* root = w->root;
  // Everything lives in the pool: destroying it frees the arrays, the style and the object.
  POOL_Destroy(pool);
  POOL_Destroy(root);
}

BOOL PathWiden_GetFacts(const PathWidener* w, PathWidenFacts* f) {
  // Reports the values in effect after the minimum-width rules; the width is in pen units.
  if (w == nullptr || f == nullptr) return FALSE;
  *f = {w->width, w->miterLimit, w->iJoin, w->iEndCap, w->thin ? TRUE : FALSE, w->styled ? TRUE : FALSE};
  return TRUE;
}
