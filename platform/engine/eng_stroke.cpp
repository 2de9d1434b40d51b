/*
 * Turns polylines into closed polygons that together cover the stroked line. Each input line is
 * cleaned of repeated points and then stroked whole or cut into dashes, which are stroked as
 * separate open lines. Segments, joins and caps become polygons of their own, and all of them pass
 * through one step that evens out their orientation. They overlap freely, so they have to be
 * filled together; even-odd filling would punch holes. Coordinates stay in doubles until that last
 * step, and no state survives a call.
 */
#include "platform/engine/eng_stroke.h"

#include <algorithm>
#include <cmath>

namespace xleng {
namespace {

struct Pt {
  double x, y;
};

POINTFIX ToFix(Pt p) {
  auto c = [](double v) {
    // Limits the value before rounding, so the result fits a 32-bit FIX.
    if (v > 1e9) v = 1e9;
    if (v < -1e9) v = -1e9;
    return static_cast<FIX>(std::lround(v));
  };
  return POINTFIX{c(p.x), c(p.y)};
}

// Final step for each output polygon. The shoelace sum gives twice the signed area: slivers near
// zero are dropped, and a negative sum reverses the points. Mixed orientations would cancel each
// other where polygons overlap under the winding rule.
void AddPolygon(std::vector<Pt> pts, std::vector<Polyline>& out) {
  if (pts.size() < 3) return;
  double area = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Pt& a = pts[i];
    const Pt& b = pts[(i + 1) % pts.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (std::fabs(area) < 1e-9) return;
  if (area < 0) std::reverse(pts.begin(), pts.end());
  Polyline pl;
  pl.closed = true;
  for (const Pt& p : pts) pl.pts.push_back(ToFix(p));
  out.push_back(std::move(pl));
}

void AddCircle(Pt c, double r, std::vector<Polyline>& out) {
  // The side count grows with the radius in pixels: a radius of 160 (10 pixels) gives 15 sides, a
  // radius of 8 is raised to the minimum of 8.
  int n = static_cast<int>(std::ceil(r / 16.0 * 1.5));
  n = std::max(8, std::min(n, 256));
  std::vector<Pt> pts(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    pts[static_cast<std::size_t>(i)] = Pt{c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  AddPolygon(std::move(pts), out);
}

void StrokePiece(const std::vector<Pt>& p, bool closed, const WidenSpec& s, std::vector<Polyline>& out) {
  double h = s.width / 2;
  // A piece without length has no direction, so its caps alone decide what is seen: a circle, an
  // axis-aligned square, or nothing for flat caps.
  if (p.size() == 1 || (p.size() == 2 && std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) < 1e-9)) {
    if (closed) return;
    if (s.cap == ENDCAP_ROUND) AddCircle(p[0], h, out);
    else if (s.cap == ENDCAP_SQUARE)
      AddPolygon({{p[0].x - h, p[0].y - h}, {p[0].x + h, p[0].y - h}, {p[0].x + h, p[0].y + h}, {p[0].x - h, p[0].y + h}}, out);
    return;
  }
  std::size_t nseg = closed ? p.size() : p.size() - 1;
  auto dir = [&](std::size_t i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % p.size()];
    double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
    return Pt{dx / l, dy / l};
  };
  for (std::size_t i = 0; i < nseg; ++i) {
    Pt a = p[i], b = p[(i + 1) % p.size()];
    Pt d = dir(i);
    // Square caps are made by lengthening the end segments by half the width; a single segment of
    // 100 at width 16 becomes 116 long.
    if (!closed && s.cap == ENDCAP_SQUARE) {
      if (i == 0) a = Pt{a.x - d.x * h, a.y - d.y * h};
      if (i == nseg - 1) b = Pt{b.x + d.x * h, b.y + d.y * h};
    }
    Pt n{-d.y * h, d.x * h};
    AddPolygon({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}}, out);
  }
  // Joins at the vertices between segments.
  std::size_t first = closed ? 0 : 1, last = closed ? p.size() : p.size() - 1;
  for (std::size_t v = first; v < last; ++v) {
    std::size_t in = (v + p.size() - 1) % p.size();
    Pt d0 = dir(in), d1 = dir(v % p.size());
    Pt c = p[v % p.size()];
    double cross = d0.x * d1.y - d0.y * d1.x;
    // Only a continuation in the same direction needs no join. A full reversal also has a zero
    // cross product, but its negative dot product lets it go on to the join code.
    if (std::fabs(cross) < 1e-12 && d0.x * d1.x + d0.y * d1.y > 0) continue;  // straight on
    if (s.join == JOIN_ROUND) {
      AddCircle(c, h, out);
      continue;
    }
    // The outer side of the turn.
    double side = cross > 0 ? -1 : 1;
    Pt o0{c.x + side * -d0.y * h, c.y + side * d0.x * h};
    Pt o1{c.x + side * -d1.y * h, c.y + side * d1.x * h};
    if (s.join == JOIN_MITER) {
      // The miter reaches h / cos(half the turn) from the vertex.
      double cosA = d0.x * d1.x + d0.y * d1.y;
      double cosHalf = std::sqrt(std::max(0.0, (1 + cosA) / 2));
      // A right-angle turn has cosHalf of about 0.707, so the ratio is 1.41 and passes a limit of
      // 10. Sharper turns beyond the limit fall through to the bevel triangle below.
      if (cosHalf > 1e-9 && 1 / cosHalf <= s.miterLimit) {
        Pt m{(o0.x + o1.x) / 2 - c.x, (o0.y + o1.y) / 2 - c.y};
        double ml = std::hypot(m.x, m.y);
        if (ml > 1e-9) {
          double len = h / cosHalf;
          Pt tip{c.x + m.x / ml * len, c.y + m.y / ml * len};
          AddPolygon({c, o0, tip, o1}, out);
          continue;
        }
      }
    }
    AddPolygon({c, o0, o1}, out);
  }
  if (!closed && s.cap == ENDCAP_ROUND) {
    // Whole circles are enough, since the inner half lies under the segment.
    AddCircle(p.front(), h, out);
    AddCircle(p.back(), h, out);
  }
}

// Splits a polyline into dashes.
void Dash(const std::vector<Pt>& p, bool closed, const WidenSpec& s, std::vector<std::vector<Pt>>& pieces) {
  double total = 0;
  for (double d : s.dashes) total += d;
  // A pattern without length would never use up the line, so it is stroked solid.
  if (total <= 0) {
    pieces.push_back(p);
    return;
  }
  std::size_t k = 0;
  double left = s.dashes[0];
  bool on = !s.startGap;
  // Example: dashes 48 and 16 with offset 60 use up the first dash, leave 12, and start inside the
  // gap with 4 to go.
  double off = std::fmod(std::max(0.0, s.dashOffset), total);
  while (off > 0) {  // advance through the pattern by the offset
    if (off >= left) {
      off -= left;
      k = (k + 1) % s.dashes.size();
      left = s.dashes[k];
      on = !on;
    } else {
      left -= off;
      off = 0;
    }
  }
  std::vector<Pt> cur;
  if (on) cur.push_back(p[0]);
  std::size_t n = closed ? p.size() : p.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    Pt a = p[i], b = p[(i + 1) % p.size()];
    double len = std::hypot(b.x - a.x, b.y - a.y), pos = 0;
    while (len - pos > left) {
      pos += left;
      Pt q{a.x + (b.x - a.x) * pos / len, a.y + (b.y - a.y) * pos / len};
      if (on) {
        cur.push_back(q);
        pieces.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(q);
      }
      on = !on;
      k = (k + 1) % s.dashes.size();
      left = s.dashes[k];
    }
    // The unused rest of the dash carries over to the next segment, so a dash bends around a
    // corner and receives a join there.
    left -= len - pos;
    if (on) cur.push_back(b);
  }
  if (on && !cur.empty()) pieces.push_back(cur);
}

}  // namespace

void WidenPolylines(const std::vector<Polyline>& in, const WidenSpec& spec, std::vector<Polyline>& out) {
  for (const Polyline& pl : in) {
    std::vector<Pt> p;
    for (const POINTFIX& q : pl.pts) {
      Pt v{static_cast<double>(q.x), static_cast<double>(q.y)};
      // Repeated points are dropped because StrokePiece divides by the segment length.
      if (p.empty() || std::hypot(v.x - p.back().x, v.y - p.back().y) > 1e-9) p.push_back(v);
    }
    bool closed = pl.closed;
    if (closed && p.size() > 1 && std::hypot(p.back().x - p[0].x, p.back().y - p[0].y) < 1e-9) p.pop_back();
    if (p.empty()) continue;
    // With fewer than three distinct points there is no outline to close, so the line is treated
    // as open and receives caps.
    if (closed && p.size() < 3) closed = false;
    if (spec.dashes.empty()) {
      StrokePiece(p, closed, spec, out);
      continue;
    }
    std::vector<std::vector<Pt>> pieces;
    Dash(p, closed, spec, pieces);
    for (const auto& piece : pieces) StrokePiece(piece, false, spec, out);
  }
}

}  // namespace xleng
