// Reference geometry written plainly for tests, independent of the driver's geometry code.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "plat/engine.h"

namespace geomtest {

using Polygon = std::vector<POINTFIX>;

// Whether the 28.4 point (X, Y) lies inside the polygons (each implicitly closed): an edge
// counts from its upper end (included) to its lower end (excluded), a point on a left edge is
// inside and one on a right edge outside. Exact integer arithmetic.
bool Inside(const std::vector<Polygon>& polygons, int64_t X, int64_t Y, bool winding);
// The pixel rule: pixel (x, y) is filled when (16x, 16y) is inside.
inline bool PixelInside(const std::vector<Polygon>& polygons, int64_t x, int64_t y, bool winding) {
  return Inside(polygons, 16 * x, 16 * y, winding);
}
// The same rule for a whole pixel row at once: entry i tells whether pixel (x0 + i, y) is filled.
// Each edge crossing the row's sample height contributes the first pixel at or right of it.
std::vector<bool> RowInside(const std::vector<Polygon>& polygons, int64_t y, int64_t x0, int64_t x1, bool winding);
// Twice the signed area (shoelace), in 28.4 units squared.
double TwiceArea(const Polygon& p);

// A pixel grid over a rectangle, counting how often each pixel is covered.
struct Coverage {
  RECTL area{};
  std::vector<uint8_t> count;
  int outside = 0;  // cover outside the area
  explicit Coverage(RECTL r);
  void Add(const RECTL& r);
  int At(LONG x, LONG y) const;
  int64_t Total() const;
};

// A random polygon of n vertices inside the box (28.4 units).
Polygon RandomPolygon(std::mt19937& rng, int n, RECTL box28);
// A star of `points` tips around (cx, cy), alternating radii (28.4 units).
Polygon Star(int points, double cx, double cy, double outer, double inner);
// A self-crossing star polygon {n/k}: n tips joined every k-th (28.4 units).
Polygon StarPolygon(int n, int k, double cx, double cy, double r);

// A stroke built in double precision: the union of the segments' rectangles, the joins at the
// inner vertices (every vertex of a closed line) and the caps of an open line.
struct StrokeSpec {
  std::vector<std::pair<double, double>> points;  // pixels
  bool closed = false;
  double width = 1;
  ULONG join = JOIN_ROUND;
  ULONG cap = ENDCAP_ROUND;
  double miterLimit = 10;
};
bool InStroke(const StrokeSpec& s, double x, double y);
// Whether the stroke and its complement agree on all nine points of a disc of radius r around
// (x, y): 1 all inside, 0 all outside, -1 near the boundary.
int StrokeDecided(const StrokeSpec& s, double x, double y, double r);

}  // namespace geomtest
