// Cutting figures to the area a path may reach: curves are divided where they cross its edge,
// then the figure is cut side by side as a polygon, each piece remembering which segment it came
// from so an open figure can be opened again where its fill closes it.
#include "pdl/pclxl/vector/xl_path_area.h"

#include <cmath>

namespace {

// Deep enough for a curve spanning the whole 32-bit range to come down to pieces a pixel long.
constexpr int kMaxCurveDepth = 32;

struct Pt {
  double x, y;
};

// Where a piece of the cut figure came from.
enum class Origin { Drawn, Closing, Edge };

struct Piece {
  XlSegmentKind kind;
  Origin origin;
  Pt c1, c2, to;
};

Pt ToPt(POINTL p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }
Pt Mid(Pt a, Pt b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

bool Inside(const XlPathArea& a, Pt p) { return p.x >= a.left && p.x <= a.right && p.y >= a.top && p.y <= a.bottom; }

// Every control point beyond one side: the curve and its chord lie there too.
bool BeyondOneSide(const XlPathArea& a, const Pt (&q)[4]) {
  auto all = [&](auto test) { return test(q[0]) && test(q[1]) && test(q[2]) && test(q[3]); };
  return all([&](Pt p) { return p.x < a.left; }) || all([&](Pt p) { return p.x > a.right; }) ||
         all([&](Pt p) { return p.y < a.top; }) || all([&](Pt p) { return p.y > a.bottom; });
}

void AddCurve(const XlPathArea& area, const Pt (&q)[4], Origin origin, int depth, std::vector<Piece>* out) {
  if (Inside(area, q[0]) && Inside(area, q[1]) && Inside(area, q[2]) && Inside(area, q[3])) {
    out->push_back({XlSegmentKind::Bezier, origin, q[1], q[2], q[3]});
    return;
  }
  if (BeyondOneSide(area, q) || depth >= kMaxCurveDepth) {
    out->push_back({XlSegmentKind::Line, origin, {}, {}, q[3]});
    return;
  }
  // Halves at t = 1/2: the same curve, exactly.
  const Pt ab = Mid(q[0], q[1]), bc = Mid(q[1], q[2]), cd = Mid(q[2], q[3]);
  const Pt abc = Mid(ab, bc), bcd = Mid(bc, cd), m = Mid(abc, bcd);
  const Pt first[4] = {q[0], ab, abc, m};
  const Pt second[4] = {m, bcd, cd, q[3]};
  AddCurve(area, first, origin, depth + 1, out);
  AddCurve(area, second, origin, depth + 1, out);
}

// One side of the area as a half-plane: axis 0 is x, 1 is y; keep values >= bound (lower) or <=.
struct Side {
  int axis;
  double bound;
  bool lower;
  bool Keeps(Pt p) const {
    const double v = axis == 0 ? p.x : p.y;
    return lower ? v >= bound : v <= bound;
  }
  Pt Cross(Pt a, Pt b) const {
    if (axis == 0) {
      const double t = (bound - a.x) / (b.x - a.x);
      return {bound, a.y + t * (b.y - a.y)};
    }
    const double t = (bound - a.y) / (b.y - a.y);
    return {a.x + t * (b.x - a.x), bound};
  }
};

// The polygon of pieces cut by one side. Curves lie wholly inside the area by now, so they are
// kept or (never) cut as their end points say. Where the figure leaves the side and comes back,
// a piece along the side joins the two crossings.
std::vector<Piece> CutBySide(const std::vector<Piece>& in, Pt* start, const Side& side) {
  std::vector<Piece> out;
  if (in.empty()) return out;
  Pt s = in.back().to;
  for (const Piece& piece : in) {
    const Pt t = piece.to;
    const bool sIn = side.Keeps(s), tIn = side.Keeps(t);
    if (sIn && tIn) {
      out.push_back(piece);
    } else if (sIn) {
      out.push_back({XlSegmentKind::Line, piece.origin, {}, {}, side.Cross(s, t)});
    } else if (tIn) {
      out.push_back({XlSegmentKind::Line, Origin::Edge, {}, {}, side.Cross(s, t)});
      out.push_back(piece.kind == XlSegmentKind::Line ? Piece{XlSegmentKind::Line, piece.origin, {}, {}, t} : piece);
    }
    s = t;
  }
  if (!out.empty()) *start = out.back().to;
  return out;
}

LONG Round(double v, LONG low, LONG high) {
  const double r = std::floor(v + 0.5);
  if (r <= low) return low;
  if (r >= high) return high;
  return static_cast<LONG>(r);
}

}  // namespace

XlPathArea XL_PathAreaAround(LONG pageWidth, LONG pageHeight) {
  auto centre = [](LONG size) {
    const LONG c = size > 0 ? size / 2 : 0;
    return c < 32767 - kXlPathAreaHalf ? c : 32767 - kXlPathAreaHalf;
  };
  const LONG cx = centre(pageWidth), cy = centre(pageHeight);
  return {cx - kXlPathAreaHalf, cy - kXlPathAreaHalf, cx + kXlPathAreaHalf, cy + kXlPathAreaHalf};
}

bool XL_PointInArea(const XlPathArea& area, LONG x, LONG y) {
  return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
}

XlFigure XL_ClipFigureToArea(const XlFigure& figure, const XlPathArea& area) {
  // The figure as a closed polygon of pieces, its curves divided against the area.
  std::vector<Piece> pieces;
  Pt at = ToPt(figure.start);
  for (const XlSegment& seg : figure.segments) {
    if (seg.kind == XlSegmentKind::Bezier) {
      const Pt q[4] = {at, ToPt(seg.c1), ToPt(seg.c2), ToPt(seg.to)};
      AddCurve(area, q, Origin::Drawn, 0, &pieces);
    } else {
      pieces.push_back({XlSegmentKind::Line, Origin::Drawn, {}, {}, ToPt(seg.to)});
    }
    at = ToPt(seg.to);
  }
  pieces.push_back({XlSegmentKind::Line, figure.closed ? Origin::Drawn : Origin::Closing, {}, {}, ToPt(figure.start)});

  Pt start = ToPt(figure.start);
  const Side sides[4] = {{0, static_cast<double>(area.left), true},
                         {0, static_cast<double>(area.right), false},
                         {1, static_cast<double>(area.top), true},
                         {1, static_cast<double>(area.bottom), false}};
  for (const Side& side : sides) pieces = CutBySide(pieces, &start, side);

  XlFigure out;
  out.closed = figure.closed;
  if (pieces.empty()) return out;
  // Where the written figure begins: a closed one after its last piece, which its close draws;
  // an open one after the piece its fill closes by (the closing line, else one along the edge).
  size_t omit = pieces.size() - 1;
  if (!figure.closed) {
    size_t edge = pieces.size();
    size_t closing = pieces.size();
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].origin == Origin::Closing) closing = i;
      if (pieces[i].origin == Origin::Edge && edge == pieces.size()) edge = i;
    }
    omit = closing != pieces.size() ? closing : edge != pieces.size() ? edge : pieces.size() - 1;
  }
  auto point = [&](Pt p) { return POINTL{Round(p.x, area.left, area.right), Round(p.y, area.top, area.bottom)}; };
  out.start = point(pieces[omit].to);
  POINTL last = out.start;
  const size_t n = pieces.size();
  // A closed figure whose last piece is a curve writes it too; its close then adds nothing.
  const size_t count = figure.closed && pieces[omit].kind == XlSegmentKind::Bezier ? n : n - 1;
  for (size_t k = 1; k <= count; ++k) {
    const Piece& piece = pieces[(omit + k) % n];
    XlSegment seg{piece.kind, {}, {}, point(piece.to)};
    if (piece.kind == XlSegmentKind::Bezier) {
      seg.c1 = point(piece.c1);
      seg.c2 = point(piece.c2);
    } else if (seg.to.x == last.x && seg.to.y == last.y) {
      continue;  // nothing left of it once in whole pixels
    }
    out.segments.push_back(seg);
    last = seg.to;
  }
  return out;
}
