/*
 * Decides by direct calculation which points polygons and strokes cover, so that tests can compare
 * a driver's output with it. Polygon fills work on exact edge crossings, either for one point or
 * accumulated along a pixel row, and both paths share ForEachCrossing so they follow the same edge
 * rule. Strokes are tested in double precision as a union of segment rectangles, joins and caps.
 * Coverage tallies rectangles per pixel, and the generators produce input shapes.
 */
#include "support/geometry/geometry_oracle.h"

#include <algorithm>
#include <cmath>

namespace geomtest {

namespace {

// Calls visit(n, dy, dir) for each edge that crosses the 28.4 height Y, the upper end included
// and the lower one excluded: the edge's x there is n / dy, dir is +1 for a downward edge.
template <typename Visit>
void ForEachCrossing(const std::vector<Polygon>& polygons, int64_t Y, Visit visit) {
  for (const Polygon& p : polygons) {
    for (size_t i = 0; i < p.size(); ++i) {
      POINTFIX a = p[i], b = p[(i + 1) % p.size()];
      // A horizontal edge has no single x at Y, and its dy of 0 would be a zero divisor.
      if (a.y == b.y) continue;
      int dir = 1;
      if (b.y < a.y) {
        std::swap(a, b);
        dir = -1;
      }
      // The half-open range makes a vertex shared by two downward edges count once: with edges 0
      // to 16 and 16 to 32, height 16 belongs to the second.
      if (Y < a.y || Y >= b.y) continue;
      // Keeping x as a fraction avoids rounding. The edge (0,0) to (16,32) at Y = 16 gives n = 256
      // and dy = 32, so x = 8.
      const __int128 n = __int128(a.x) * (b.y - a.y) + __int128(Y - a.y) * (int64_t{b.x} - a.x);
      visit(n, __int128(b.y - a.y), dir);
    }
  }
}

}  // namespace

bool Inside(const std::vector<Polygon>& polygons, int64_t X, int64_t Y, bool winding) {
  int crossings = 0;
  int sum = 0;
  ForEachCrossing(polygons, Y, [&](__int128 n, __int128 dy, int dir) {
    // The edge's x at Y is at or left of X.
    if (n <= __int128(X) * dy) {
      ++crossings;
      sum += dir;
    }
  });
  // Two crossings in the same direction sum to 2, which is inside by winding but outside by
  // parity.
  return winding ? sum != 0 : (crossings % 2) != 0;
}

std::vector<bool> RowInside(const std::vector<Polygon>& polygons, int64_t y, int64_t x0, int64_t x1, bool winding) {
  const int64_t Y = 16 * y;
  // The extra last entry collects crossings at or beyond x1, which the output loop does not read.
  std::vector<int> delta(static_cast<size_t>(x1 - x0 + 1), 0), parity(static_cast<size_t>(x1 - x0 + 1), 0);
  ForEachCrossing(polygons, Y, [&](__int128 n, __int128 dy, int dir) {
    // The smallest pixel x with x_edge <= 16 x: ceil(n / d) for x_edge = n / (16 d).
    const __int128 d = __int128(16) * dy;
    // Division truncates toward zero, which is already the ceiling for negative n. With d = 16, n
    // = 20 gives 1 and is raised to 2, while n = -20 stays at -1.
    __int128 q = n / d;
    if (n % d > 0) ++q;
    // A crossing left of the row still affects every pixel in it, so it is moved to x0.
    const int64_t first = q < x0 ? x0 : q > x1 ? x1 : static_cast<int64_t>(q);
    delta[static_cast<size_t>(first - x0)] += dir;
    parity[static_cast<size_t>(first - x0)] ^= 1;
  });
  std::vector<bool> out(static_cast<size_t>(x1 - x0));
  int sum = 0, odd = 0;
  // Running totals turn the per-pixel changes into the state at each pixel.
  for (size_t i = 0; i < out.size(); ++i) {
    sum += delta[i];
    odd ^= parity[i];
    out[i] = winding ? sum != 0 : odd != 0;
  }
  return out;
}

double TwiceArea(const Polygon& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const POINTFIX a = p[i], b = p[(i + 1) % p.size()];
    // Positive for a polygon that runs clockwise on screen, with y pointing down.
    s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return s;
}

Coverage::Coverage(RECTL r) : area(r), count(static_cast<size_t>((r.right - r.left) * (r.bottom - r.top))) {}

void Coverage::Add(const RECTL& r) {
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x) {
      // Pixels beyond the area are tallied separately, so Total does not include them.
      if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
        ++outside;
        continue;
      }
      ++count[static_cast<size_t>((y - area.top) * (area.right - area.left) + (x - area.left))];
    }
  }
}

int Coverage::At(LONG x, LONG y) const {
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return 0;
  return count[static_cast<size_t>((y - area.top) * (area.right - area.left) + (x - area.left))];
}

int64_t Coverage::Total() const {
  int64_t t = 0;
  for (uint8_t c : count) t += c;
  return t;
}

Polygon RandomPolygon(std::mt19937& rng, int n, RECTL box) {
  // Both bounds are inclusive, so vertices may lie on the right and bottom sides of the box.
  std::uniform_int_distribution<LONG> x(box.left, box.right), y(box.top, box.bottom);
  Polygon p;
  for (int i = 0; i < n; ++i) p.push_back({x(rng), y(rng)});
  return p;
}

Polygon Star(int points, double cx, double cy, double outer, double inner) {
  Polygon p;
  for (int i = 0; i < 2 * points; ++i) {
    // Tips and notches alternate at half the tip spacing, beginning with a tip at angle 0.
    const double a = M_PI * i / points;
    const double r = (i % 2 == 0) ? outer : inner;
    p.push_back({static_cast<LONG>(std::lround(cx + r * std::cos(a))), static_cast<LONG>(std::lround(cy + r * std::sin(a)))});
  }
  return p;
}

Polygon StarPolygon(int n, int k, double cx, double cy, double r) {
  Polygon p;
  for (int i = 0; i < n; ++i) {
    // The first tip points up, as y grows downward. For n = 5 and k = 2 the tips are visited in
    // the order 0, 2, 4, 1, 3; a common factor of n and k would repeat tips instead.
    const double a = 2 * M_PI * ((i * k) % n) / n - M_PI / 2;
    p.push_back({static_cast<LONG>(std::lround(cx + r * std::cos(a))), static_cast<LONG>(std::lround(cy + r * std::sin(a)))});
  }
  return p;
}

namespace {

struct V {
  double x, y;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator*(V a, double s) { return {a.x * s, a.y * s}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y; }
double Cross(V a, V b) { return a.x * b.y - a.y * b.x; }
double Len(V a) { return std::sqrt(Dot(a, a)); }

// The point must lie on the same side of every edge, whichever way the corners run. Zero products
// are skipped, so points on the boundary count as inside.
bool InConvex(const V* poly, size_t n, V p) {
  int sign = 0;
  for (size_t i = 0; i < n; ++i) {
    const double c = Cross(poly[(i + 1) % n] - poly[i], p - poly[i]);
    if (c == 0) continue;
    const int s = c > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  return true;
}

// Inside the segment's rectangle, extended by `before` and `after` along it.
bool InSegment(V a, V b, double h, double before, double after, V p) {
  const V d = b - a;
  const double l = Len(d);
  if (l == 0) return false;
  const V u = d * (1 / l);
  // t is the distance along the segment from a, and s the signed distance from its line.
  const double t = Dot(p - a, u);
  const double s = Cross(u, p - a);
  return t >= -before && t <= l + after && std::fabs(s) <= h;
}

}  // namespace

bool InStroke(const StrokeSpec& s, double x, double y) {
  const V p{x, y};
  const double h = s.width / 2;
  const size_t n = s.points.size();
  auto pts = [&](size_t i) { return V{s.points[i].first, s.points[i].second}; };
  if (n == 0) return false;
  if (n == 1) {
    // With no direction to follow, a single point draws only a round dot.
    if (s.cap == ENDCAP_ROUND) return Len(p - pts(0)) <= h;
    return false;
  }
  const size_t segs = s.closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i) {
    const bool first = !s.closed && i == 0, last = !s.closed && i + 1 == segs;
    const double sq = s.cap == ENDCAP_SQUARE ? h : 0;
    if (InSegment(pts(i), pts((i + 1) % n), h, first ? sq : 0, last ? sq : 0, p)) return true;
  }
  if (!s.closed && s.cap == ENDCAP_ROUND && (Len(p - pts(0)) <= h || Len(p - pts(n - 1)) <= h)) return true;
  // An open line has joins at vertices 1 to n - 2; a closed one has them at all of its vertices.
  for (size_t k = s.closed ? 0 : 1; k < (s.closed ? n : n - 1); ++k) {
    const V a = pts((k + n - 1) % n), v = pts(k), b = pts((k + 1) % n);
    if (s.join == JOIN_ROUND) {
      if (Len(p - v) <= h) return true;
      continue;
    }
    // Neighbouring points must differ here, as each segment's length is a divisor.
    const V u1 = (v - a) * (1 / Len(v - a)), u2 = (b - v) * (1 / Len(b - v));
    const double turn = Cross(u1, u2);
    if (turn == 0) continue;
    // The outer side: left of travel (y down: normal (u.y, -u.x)) when turning one way.
    const double side = turn > 0 ? 1 : -1;
    const V n1 = V{u1.y, -u1.x} * (h * side), n2 = V{u2.y, -u2.x} * (h * side);
    const V o1 = v + n1, o2 = v + n2;
    V wedge[4] = {v, o1, o2, o2};
    size_t corners = 3;
    if (s.join == JOIN_MITER) {
      const V bis = (n1 + n2);
      // Both normals have length h, so their sum is 2h times the cosine of half the turn. A right
      // angle gives about 0.707, a miter ratio of 1.414 and a tip 1.414h from the vertex. Past the
      // limit the three-corner bevel remains.
      const double cosHalf = Len(bis) / (2 * h);
      if (cosHalf > 0 && 1 / cosHalf <= s.miterLimit) {
        wedge[2] = v + bis * (1 / (cosHalf * cosHalf * 2));
        corners = 4;
      }
    }
    if (InConvex(wedge, corners, p)) return true;
  }
  return false;
}

int StrokeDecided(const StrokeSpec& s, double x, double y, double r) {
  const bool c = InStroke(s, x, y);
  for (int i = 0; i < 8; ++i) {
    // Samples the circle at 45 degree steps; the first that disagrees with the centre settles the
    // answer as -1.
    const double a = M_PI * i / 4;
    if (InStroke(s, x + r * std::cos(a), y + r * std::sin(a)) != c) return -1;
  }
  return c ? 1 : 0;
}

}  // namespace geomtest
