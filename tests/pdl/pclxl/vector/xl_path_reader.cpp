/*
 * Replays a decoded operator stream as a moving cursor and gathers what it draws as figures in
 * absolute pixels, then flattens such figures into point lists for comparison. ReadFigures carries
 * the cursor, the figure's start and an open flag from one operator to the next, so operators must
 * be taken in stream order. Outline works on its result alone and needs no stream.
 */
#include "tests/pdl/pclxl/vector/xl_path_reader.h"

#include <cstdint>
#include <string_view>

namespace pathtest {
namespace {

// Steps are signed, in two bytes or in four with the low byte first: FE FF reads as -2. The caller
// makes sure the whole step lies within the data.
Point ReadStep(const std::vector<uint8_t>& d, size_t at, bool bytes) {
  if (bytes) return {static_cast<double>(static_cast<signed char>(d[at])), static_cast<double>(static_cast<signed char>(d[at + 1]))};
  return {static_cast<double>(static_cast<int16_t>(d[at] | d[at + 1] << 8)),
          static_cast<double>(static_cast<int16_t>(d[at + 2] | d[at + 3] << 8))};
}

Point Cubic(Point a, Point b, Point c, Point d, double t) {
  const double u = 1 - t;
  return {u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
          u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
}

}  // namespace

std::vector<DrawnFigure> ReadFigures(const xlstream::JobView& view) {
  std::vector<DrawnFigure> figures;
  Point at;
  Point figureStart;
  bool open = false;  // a figure is being drawn
  for (const auto& op : view.operators()) {
    const std::string_view name = op.name();
    if (name == "NewPath") {
      open = false;
    } else if (name == "SetCursor") {
      const auto xy = xlstream::AttrXY(op, "Point");
      if (xy) at = {xy->x, xy->y};
      figureStart = at;
      open = false;
    } else if (name == "LineRelPath" || name == "BezierRelPath") {
      // A figure begins at its first list, not at SetCursor, so a cursor move alone adds none.
      // Later lists find it open and extend it.
      if (!open) {
        figures.push_back(DrawnFigure{});
        figures.back().start = at;
        open = true;
      }
      DrawnFigure& f = figures.back();
      ++f.lists;
      const bool bytes = xlstream::AttrEnum(op, "PointType") == "eSByte";
      const size_t size = bytes ? 2 : 4;
      const auto& d = op.data.bytes;
      std::vector<Point> steps;
      for (size_t i = 0; i + size <= d.size(); i += size) steps.push_back(ReadStep(d, i, bytes));
      if (name == "LineRelPath") {
        // A list's leading (0, 0) step draws nothing; a single segment has none.
        if (steps.empty() || steps[0].x != 0 || steps[0].y != 0) f.leadingZeroSteps = false;
        for (size_t i = 0; i < steps.size(); ++i) {
          // Only the leading zero step is dropped; a later one becomes a segment of no length.
          if (i == 0 && steps[i].x == 0 && steps[i].y == 0) continue;
          at = {at.x + steps[i].x, at.y + steps[i].y};
          f.segments.push_back({false, {}, {}, at});
        }
      } else {
        // Every point of a curve is relative to where the curve starts.
        for (size_t i = 0; i + 3 <= steps.size(); i += 3) {
          // From (100, 100), steps (10, 0), (20, 5), (30, 5) end at (130, 105), the next curve's
          // base.
          const Point base = at;
          auto p = [&](size_t k) { return Point{base.x + steps[i + k].x, base.y + steps[i + k].y}; };
          f.segments.push_back({true, p(0), p(1), p(2)});
          at = p(2);
        }
      }
    } else if (name == "CloseSubPath") {
      if (open) figures.back().closed = true;
      // Closing returns the cursor to the start, so a list that follows opens a new figure there.
      at = figureStart;
      open = false;
    }
  }
  return figures;
}

std::vector<Point> Outline(const DrawnFigure& figure, int steps, bool asFilled) {
  std::vector<Point> points{figure.start};
  Point at = figure.start;
  for (const Segment& s : figure.segments) {
    if (s.curve) {
      // Starts at 1 because the curve's start is already in the list.
      for (int i = 1; i <= steps; ++i) points.push_back(Cubic(at, s.c1, s.c2, s.to, static_cast<double>(i) / steps));
    } else {
      points.push_back(s.to);
    }
    at = s.to;
  }
  if (figure.closed || asFilled) points.push_back(figure.start);
  return points;
}

}  // namespace pathtest
