// Lines, polygons, paths and clips whose points lie far off the sheet, beyond what a 16-bit step
// reaches: what the decoded stream draws on the sheet must be what the figure draws there. The
// oracles are plain geometry written here: samples along the original outline and the decoded
// one, and crossing counts of grid points for fills.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "contracts/services/gdi_services_interface.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/vector/xl_path_area.h"
#include "plat/engine_builders.h"
#include "tests/pdl/pclxl/vector/xl_path_reader.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

using pathtest::DrawnFigure;
using pathtest::Point;
using vectest::Figure;
using vectest::PathFromFigures;
using vectest::VecDevice;

// An A4 sheet at 600 dpi.
constexpr LONG kPageWidth = 4960;
constexpr LONG kPageHeight = 7016;

bool OnPage(Point p) { return p.x >= 0 && p.x <= kPageWidth && p.y >= 0 && p.y <= kPageHeight; }

// Projects p onto the line through a and b and clamps t to 0..1, so past an end the distance is to
// that end. With a (0, 0) and b (10, 0), p (5, 3) gives t 0.5 and distance 3; p (14, 3) gives t
// 1.4, clamped to 1, and distance 5.
double DistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Equal end points would divide by zero; t = 0 measures to the point itself.
  double t = len2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

double DistanceToOutline(Point p, const std::vector<Point>& outline) {
  double best = 1e300;
  for (size_t i = 1; i < outline.size(); ++i) best = std::min(best, DistanceToSegment(p, outline[i - 1], outline[i]));
  // One point makes no segment, so the loop above does not run. An empty outline keeps 1e300,
  // which fails the tolerance checks.
  if (outline.size() == 1) best = DistanceToSegment(p, outline[0], outline[0]);
  return best;
}

// Samples on the sheet along an outline, about one every `spacing` pixels of its on-sheet part.
std::vector<Point> SamplesOnPage(const std::vector<Point>& outline, double spacing) {
  std::vector<Point> samples;
  for (size_t i = 1; i < outline.size(); ++i) {
    const Point a = outline[i - 1], b = outline[i];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // The + 1 keeps the count above zero for the division below, even when a and b coincide. A
    // length of 140000 at spacing 7 gives 20001 steps.
    const long steps = std::min(200000L, static_cast<long>(len / spacing) + 1);
    for (long k = 0; k <= steps; ++k) {
      const double t = static_cast<double>(k) / static_cast<double>(steps);
      const Point p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      if (OnPage(p)) samples.push_back(p);
    }
  }
  return samples;
}

// Winding number of p about closed outlines (each given with its closing point).
int Winding(Point p, const std::vector<std::vector<Point>>& outlines) {
  // Counts the edges that cross the horizontal ray from p towards larger x, +1 when y grows along
  // the edge and -1 when it falls. The half-open tests on y count a vertex level with p once and
  // skip horizontal edges. For the square (0, 0), (10, 0), (10, 10), (0, 10) and p (5, 5), only
  // the edge at x = 10 counts, giving 1.
  int w = 0;
  for (const auto& o : outlines) {
    for (size_t i = 1; i < o.size(); ++i) {
      const Point a = o[i - 1], b = o[i];
      const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      if (a.y <= p.y && b.y > p.y && cross > 0) ++w;
      if (a.y > p.y && b.y <= p.y && cross < 0) --w;
    }
  }
  return w;
}

// The original figures as outlines, curves sampled finely.
std::vector<Point> OriginalOutline(const Figure& f, bool asFilled) {
  // Puts the figure in the reader's own form so that both sides of a comparison are flattened by
  // the same Outline, this one with 4096 chords a curve against 64 for the decoded one.
  DrawnFigure d;
  d.start = {static_cast<double>(f.points[0].x), static_cast<double>(f.points[0].y)};
  auto pt = [](POINTL p) { return Point{static_cast<double>(p.x), static_cast<double>(p.y)}; };
  if (f.beziers) {
    for (size_t i = 1; i + 2 < f.points.size(); i += 3) d.segments.push_back({true, pt(f.points[i]), pt(f.points[i + 1]), pt(f.points[i + 2])});
  } else {
    for (size_t i = 1; i < f.points.size(); ++i) d.segments.push_back({false, {}, {}, pt(f.points[i])});
  }
  d.closed = f.closed;
  return pathtest::Outline(d, 4096, asFilled);
}

enum class Call { Line, Polyline, Path, Clip };

struct AreaCase {
  const char* name;
  Call call;
  std::vector<Figure> figures;
  bool fill;  // compared as a fill (grid crossings), else as a stroke (samples along it)
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

// Handed over once: TakeClipPath clears it, so a later call gets null. The test does not delete
// the path, because one got through CLIPOBJ_ppoGetPath is the caller's to delete.
PATHOBJ* g_clipPath = nullptr;
PATHOBJ* TakeClipPath(GDIIF, CLIPOBJ*) {
  PATHOBJ* p = g_clipPath;
  g_clipPath = nullptr;
  return p;
}

class PathArea : public ::testing::TestWithParam<AreaCase> {
 protected:
  // The sheet size has to be in the device state before the test body draws, since the area kept
  // is laid around the sheet.
  void SetUp() override {
    d.state()->geometry[0].physicalWidth = kPageWidth;
    d.state()->geometry[0].physicalHeight = kPageHeight;
  }
  VecDevice d;
};

TEST_P(PathArea, DrawsOnTheSheetWhatTheFigureDraws) {
  const AreaCase& c = GetParam();
  PDEV* pdev = d.pdev();
  // Line and Polyline draw this figure alone, so their cases hold just one; Path and Clip send
  // them all.
  const Figure& first = c.figures[0];
  switch (c.call) {
    case Call::Line:
      ASSERT_TRUE(PDL_DrawLine(pdev, first.points[0], first.points[1]));
      break;
    case Call::Polyline:
      ASSERT_TRUE(PDL_DrawPolyline(pdev, first.points.data(), static_cast<DWORD>(first.points.size()),
                                   first.closed ? 8 : 0, c.fill ? 2 : 1));
      break;
    case Call::Path: {
      PATHOBJ* ppo = PathFromFigures(c.figures);
      ASSERT_TRUE(PDL_SendPath(pdev, ppo, 1));
      EngDeletePath(ppo);
      break;
    }
    case Call::Clip: {
      const RECTL bounds{0, 0, kPageWidth, kPageHeight};
      CLIPOBJ* clip = EngBld_ClipFromRects(&bounds, 1);
      g_clipPath = PathFromFigures(c.figures);
      // The clip object is built from the sheet's rectangle; this replaced service is what gives
      // it the figure as its outline.
      pdev->pGdiServices->entries.pfnCLIPOBJ_ppoGetPath = &TakeClipPath;
      BOOL visible = FALSE;
      ASSERT_TRUE(PDL_ClipToPath(pdev, clip, nullptr, nullptr, &visible));
      EngDeleteClip(clip);
      break;
    }
  }
  const auto v = d.Take();
  ASSERT_TRUE(v.ok()) << v.errorText();
  const auto drawn = pathtest::ReadFigures(v);
  // Every point written is one a 16-bit value holds.
  for (const auto& f : drawn) {
    for (const auto& pts : {pathtest::Outline(f, 1, false)}) {
      for (const Point& p : pts) {
        EXPECT_TRUE(std::fabs(p.x) <= 32767 && std::fabs(p.y) <= 32767) << c.name << ": " << p.x << "," << p.y;
      }
    }
  }
  if (c.fill) {
    std::vector<std::vector<Point>> want, got;
    for (const Figure& f : c.figures) want.push_back(OriginalOutline(f, true));
    for (const auto& f : drawn) got.push_back(pathtest::Outline(f, 64, true));
    int inside = 0;
    // Fractional starts with whole steps keep the samples off the whole-number coordinates of the
    // figures' points. The grid is 73 rows of 56 points.
    for (double y = 3.37; y < kPageHeight; y += 97) {
      for (double x = 2.71; x < kPageWidth; x += 89) {
        const Point p{x, y};
        const int w = Winding(p, want), g = Winding(p, got);
        EXPECT_EQ(w != 0, g != 0) << c.name << " nonzero at " << x << "," << y;
        // Both rules are compared because an outline can cover the same area and still wind
        // differently. The star winds twice around (2480, 3500), inside by nonzero and outside by
        // even-odd. Testing the remainder against 0 also works for negative counts.
        EXPECT_EQ(w % 2 != 0, g % 2 != 0) << c.name << " even-odd at " << x << "," << y;
        inside += w != 0;
      }
    }
    // Without this, a figure that misses every grid point would pass by comparing nothing with
    // nothing.
    EXPECT_GT(inside, 0) << c.name << ": the figure covers part of the sheet";
  } else {
    // Every on-sheet part of the figure is drawn, and nothing else is drawn on the sheet.
    std::vector<Point> want;
    for (const Figure& f : c.figures) {
      const auto o = OriginalOutline(f, false);
      const auto s = SamplesOnPage(o, 7.0);
      for (const Point& p : s) {
        double best = 1e300;
        // With nothing drawn, best stays at 1e300 and the first on-sheet sample fails.
        for (const auto& g : drawn) best = std::min(best, DistanceToOutline(p, pathtest::Outline(g, 64, false)));
        ASSERT_LE(best, 1.5) << c.name << ": " << p.x << "," << p.y << " not drawn";
      }
      // A stroke case must keep to one figure: appending a second outline would join the two with
      // a segment that neither has, and the check below would accept ink along it.
      want.insert(want.end(), o.begin(), o.end());
    }
    // The reverse check catches stray lines, such as one drawn along the sheet where the figure
    // only passes outside. It is the one that matters for LineBesideTheSheet, which has no
    // on-sheet samples to look for.
    for (const auto& g : drawn) {
      for (const Point& p : SamplesOnPage(pathtest::Outline(g, 64, false), 7.0)) {
        ASSERT_LE(DistanceToOutline(p, want), 1.5) << c.name << ": " << p.x << "," << p.y << " drawn but not in the figure";
      }
    }
  }
}

// The points are chosen so that coordinates or steps pass the 16-bit range while the expected
// result on the sheet stays simple. LineAcrossTheSheet steps 140000 in x, yet on the sheet it only
// runs from y 200 at x = 0 to about y 207 at x = 4960.
const AreaCase kAreaCases[] = {
    {"LineAcrossTheSheet", Call::Line, {Figure{{{-70000, 100}, {70000, 300}}, false}}, false},
    {"LineFromTheSheetFarDown", Call::Line, {Figure{{{1000, 1000}, {1300, 90000}}, false}}, false},
    {"LineBesideTheSheet", Call::Line, {Figure{{{-70000, -50000}, {70000, -50000}}, false}}, false},
    {"PolylineOutAndBack",
     Call::Polyline,
     {Figure{{{-50000, 500}, {2000, 1000}, {60000, 1500}, {2500, 3000}, {2600, -80000}}, false}},
     false},
    {"TriangleOverTheSheet",
     Call::Polyline,
     {Figure{{{-100000, -100000}, {100000, -1000}, {2000, 200000}}, true}},
     true},
    {"SelfCrossingStarPath",
     Call::Path,
     {Figure{{{2480, -60000}, {40000, 60000}, {-50000, -5000}, {55000, -4000}, {-35000, 62000}}, true}},
     true},
    {"OpenFigureFilledAsClosed",
     Call::Path,
     {Figure{{{-40000, 2000}, {3000, -45000}, {50000, 6000}}, false},
      Figure{{{500, 500}, {1500, 500}, {1000, 1500}}, true}},
     true},
    {"CurveThroughTheSheet",
     Call::Path,
     {Figure{{{-40000, 3000}, {2000, -60000}, {3000, 70000}, {45000, 3500}}, false, true}},
     false},
    {"CurveFilledOverTheSheet",
     Call::Path,
     {Figure{{{-30000, -20000}, {10000, -90000}, {90000, 10000}, {3000, 40000}, {-20000, 30000}, {-60000, 10000},
              {-30000, -20000}},
             true,
             true}},
     true},
    {"ClipOverTheSheet",
     Call::Clip,
     {Figure{{{-100000, 3000}, {2400, -90000}, {100000, 3000}, {2400, 90000}}, true}},
     true},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(FarPoints, PathArea, ::testing::ValuesIn(kAreaCases),
                         [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

// A figure wholly off the sheet writes an empty path rather than leaving the last one current.
TEST(PathAreaEdges, NothingOnTheSheetPaintsNothing) {
  VecDevice d;
  PATHOBJ* ppo = PathFromFigures({Figure{{{-90000, -90000}, {-80000, -90000}, {-85000, -70000}}, true}});
  ASSERT_TRUE(PDL_SendPath(d.pdev(), ppo, 1));
  EngDeletePath(ppo);
  const auto v = d.Take();
  EXPECT_EQ(v.operatorNames(), (std::vector<std::string>{"NewPath"}));
  // A polygon clip off the sheet clips to nothing.
  struct {
    DWORD count = 3;
    DWORD reserved[5] = {};
    // The first point is absolute and the others are steps from the one before, so the corners are
    // (-90000, 0), (-89000, 0) and (-89000, 1000).
    POINTL points[3] = {{-90000, 0}, {1000, 0}, {0, 1000}};
  } triangle;
  PolygonClipRecord* records[1] = {reinterpret_cast<PolygonClipRecord*>(&triangle)};
  PolygonClipCursor cursor{{nullptr, nullptr}, records};
  ASSERT_TRUE(PDL_ClipToPolygon(d.pdev(), &cursor, 0));
  const auto clip = d.Take();
  ASSERT_TRUE(clip.ok()) << clip.errorText();
  const auto figures = pathtest::ReadFigures(clip);
  // Unlike the path above, the clip still writes a figure; it has to enclose nothing on the sheet,
  // which the winding of 0 at (100, 100) samples.
  ASSERT_EQ(figures.size(), 1u);
  std::vector<std::vector<Point>> got{pathtest::Outline(figures[0], 1, true)};
  EXPECT_EQ(Winding({100, 100}, got), 0);
  EXPECT_EQ(clip.count("SetClipReplace"), 1u);
}

// The area is centred on the sheet and always in reach of 16-bit points and steps.
TEST(PathAreaEdges, AreaAroundThePage) {
  const XlPathArea a4 = XL_PathAreaAround(kPageWidth, kPageHeight);
  // Left and right adding up to the width means the middle is at half of it, 2480 here.
  EXPECT_EQ(a4.left + a4.right, kPageWidth);
  EXPECT_EQ(a4.right - a4.left, 2 * kXlPathAreaHalf);
  const XlPathArea huge = XL_PathAreaAround(60000, 60000);
  // Centred on 30000, the area could run past 32767, so the limits matter more than the centring
  // here.
  EXPECT_LE(huge.right, 32767);
  EXPECT_GE(huge.left, -32768);
  const XlPathArea none = XL_PathAreaAround(0, -5);
  // A zero or negative size counts as 0, which centres the area on the origin.
  EXPECT_EQ(none.left, -kXlPathAreaHalf);
  EXPECT_EQ(none.bottom, kXlPathAreaHalf);
}

}  // namespace
