/*
 * Checks the code that turns a path and its pen attributes into the outline of the stroke. A test
 * builds a path, enumerates the widened pieces as left and right point lists, joins these into
 * polygons and compares sampled pixels with a double-precision model of the same stroke. Other
 * tests look at the points or at the derived pen facts directly, for dashes, thin pens and extreme
 * input. Path coordinates are fixed point with 16 units to a pixel, while the model works in
 * pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "render/geometry/path_widener.h"
#include "support/render/render_test_device.h"
#include "support/geometry/geometry_oracle.h"

namespace {

using geomtest::Polygon;
using geomtest::StrokeSpec;

// One result of PathWiden_Enum, copied into vectors so that it outlasts the widener.
struct Piece {
  Polygon left, right;
  bool closed = false;
};

// The outline of pieces as the consumer builds it: left then right reversed (open), or the two
// rings with the right one reversed (closed).
std::vector<Polygon> Outline(const std::vector<Piece>& pieces) {
  std::vector<Polygon> out;
  for (const Piece& p : pieces) {
    // Both sides run in the direction of the path, so the right one is reversed to lead back to
    // the start and close the polygon.
    Polygon reversed(p.right.rbegin(), p.right.rend());
    if (p.closed) {
      out.push_back(p.left);
      out.push_back(reversed);
    } else {
      Polygon one = p.left;
      one.insert(one.end(), reversed.begin(), reversed.end());
      if (!one.empty()) out.push_back(one);
    }
  }
  return out;
}

// Builds a figure from pixel coordinates and needs at least one point. The caller deletes the
// path.
PATHOBJ* PathOf(const std::vector<std::pair<double, double>>& pts, bool closed) {
  PATHOBJ* ppo = EngCreatePath();
  auto fix = [](std::pair<double, double> p) {
    // Pixels become 28.4 fixed point, rounded to the nearest unit: 10.5 becomes 168.
    return POINTFIX{static_cast<LONG>(std::lround(p.first * 16)), static_cast<LONG>(std::lround(p.second * 16))};
  };
  PATHOBJ_bMoveTo(ppo, fix(pts[0]));
  std::vector<POINTFIX> rest;
  for (size_t i = 1; i < pts.size(); ++i) rest.push_back(fix(pts[i]));
  if (!rest.empty()) PATHOBJ_bPolyLineTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
  if (closed) PATHOBJ_bCloseFigure(ppo);
  return ppo;
}

LINEATTRS Geometric(double width, ULONG join, ULONG cap, double miter = 10) {
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iJoin = join;
  la.iEndCap = cap;
  la.elWidth.e = static_cast<FLOAT>(width);
  la.eMiterLimit = static_cast<FLOAT>(miter);
  return la;
}

struct Widened {
  std::vector<Piece> pieces;
  bool lastMore = true;
  int calls = 0;
};

// Enumerates all the pieces of a path and deletes the widener again. `lastMore` and `calls` let
// tests check how the enumeration ended.
Widened WidenAll(PATHOBJ* ppo, LINEATTRS* la, XFORMOBJ* pxo = nullptr) {
  Widened w;
  PathWidener* pw = PathWiden_Create(nullptr, nullptr, ppo, la, pxo);
  EXPECT_NE(pw, nullptr);
  if (pw == nullptr) return w;
  // The bound turns an enumeration that never ends into a failed check: `lastMore` then stays
  // true.
  for (int guard = 0; guard < 10000; ++guard) {
    POINTFIX* l = nullptr;
    POINTFIX* r = nullptr;
    ULONG cl = 0, cr = 0;
    DWORD closed = 0;
    const BOOL more = PathWiden_Enum(pw, &l, &cl, &r, &cr, &closed);
    ++w.calls;
    // The last piece comes together with a FALSE result, so the points are saved before `more` is
    // tested. A call with no points on either side adds no piece.
    if (cl + cr != 0) w.pieces.push_back({Polygon(l, l + cl), Polygon(r, r + cr), closed != 0});
    w.lastMore = more != FALSE;
    if (!more) break;
  }
  PathWiden_Delete(pw);
  return w;
}

// Every sample decided by the double-precision stroke (one pixel away from its boundary) must be
// inside the widened outline exactly when inside the stroke.
void ExpectMatchesStroke(const std::vector<Polygon>& outline, const StrokeSpec& s, RECTL area, const char* what,
                         LONG step = 2) {
  int wrong = 0, decided = 0;
  for (LONG y = area.top; y < area.bottom; y += step) {
    const std::vector<bool> row = geomtest::RowInside(outline, y, area.left, area.right, true);
    for (LONG x = area.left; x < area.right; x += step) {
      const int want = geomtest::StrokeDecided(s, x, y, 1.0);
      // A negative answer means the sample is too close to the stroke's edge to judge, where
      // rounding to the grid may go either way.
      if (want < 0) continue;
      ++decided;
      const bool got = row[static_cast<size_t>(x - area.left)];
      // `wrong` goes up only on a mismatch, and just the first five are reported one by one, so a
      // badly broken outline does not flood the log.
      if (got != (want == 1) && ++wrong <= 5) ADD_FAILURE() << what << ": sample " << x << "," << y << " got " << got;
    }
  }
  EXPECT_EQ(wrong, 0) << what;
  // Without this, a test whose samples were nearly all undecided would pass without having
  // compared anything.
  EXPECT_GT(decided, 100) << what;
}

class WidenerTest : public ::testing::Test {
 protected:
  void SetUp() override { rendertest::EnsureDriverHeap(); }
};

struct SegmentCase {
  ULONG cap;
  double exactArea;  // for half width 20 and length 200
};

// Counts the pixels inside the outline and compares them with the exact area, then compares the
// samples too. The oblique angles catch errors that a horizontal line would hide.
TEST_F(WidenerTest, AWideStraightSegmentHasTheAreaOfItsCaps) {
  const double h = 20, len = 200;
  // With half width 20 and length 200, butt caps give 8000, square caps 9600, as they add 20 at
  // each end, and round caps about 9257, as two half circles make one full one.
  const SegmentCase cases[] = {{ENDCAP_BUTT, 2 * h * len}, {ENDCAP_SQUARE, 2 * h * (len + 2 * h)},
                               {ENDCAP_ROUND, 2 * h * len + M_PI * h * h}};
  for (const SegmentCase& c : cases) {
    for (double angle : {0.0, 0.5, 1.2}) {
      SCOPED_TRACE(testing::Message() << "cap " << c.cap << " angle " << angle);
      const std::pair<double, double> a{150, 150}, b{150 + len * std::cos(angle), 150 + len * std::sin(angle)};
      PATHOBJ* ppo = PathOf({a, b}, false);
      LINEATTRS la = Geometric(2 * h, JOIN_ROUND, c.cap);
      const Widened w = WidenAll(ppo, &la);
      ASSERT_EQ(w.pieces.size(), 1u);
      EXPECT_FALSE(w.lastMore);
      const auto outline = Outline(w.pieces);
      int64_t count = 0;
      for (LONG y = 0; y < 450; ++y) {
        for (bool in : geomtest::RowInside(outline, y, 0, 450, true)) count += in ? 1 : 0;
      }
      const double perimeter = 2 * len + 4 * (2 * h);
      // The pixel count can differ from the area only along the edge, so the tolerance grows with
      // the perimeter: 560 * 0.6 = 336 pixels.
      EXPECT_NEAR(static_cast<double>(count), c.exactArea, perimeter * 0.6);
      StrokeSpec s{{a, b}, false, 2 * h, JOIN_ROUND, c.cap};
      ExpectMatchesStroke(outline, s, {0, 0, 450, 450}, "segment");
      EngDeletePath(ppo);
    }
  }
}

struct JoinCase {
  ULONG join;
  ULONG cap;
  double miterLimit;
  bool closed;
};

// Runs each combination of join, cap and miter limit over polylines that bend in different ways.
// An unstyled figure must come out as a single piece, whether it is open or closed.
TEST_F(WidenerTest, JoinsAndCapsOfPolylinesMatchADoublePrecisionConstruction) {
  const std::vector<std::vector<std::pair<double, double>>> lines{
      {{40, 60}, {260, 80}, {300, 260}, {120, 300}, {200, 180}},   // turns both ways, sharp and blunt
      {{60, 100}, {300, 100}, {180, 100}},                          // doubles back on itself
      {{80, 80}, {320, 80}, {320, 300}, {80, 300}},                 // right angles
      {{50, 200}, {150, 120}, {250, 200}, {350, 120}},              // zigzag
  };
  // The miter length at a right angle is 1.414 times the width, so the limit of 1.3 cuts that
  // corner off where the limit of 10 keeps it.
  const JoinCase cases[] = {{JOIN_ROUND, ENDCAP_ROUND, 10, false}, {JOIN_BEVEL, ENDCAP_BUTT, 10, false},
                            {JOIN_MITER, ENDCAP_SQUARE, 10, false}, {JOIN_MITER, ENDCAP_BUTT, 1.3, false},
                            {JOIN_ROUND, ENDCAP_ROUND, 10, true},   {JOIN_BEVEL, ENDCAP_BUTT, 10, true},
                            {JOIN_MITER, ENDCAP_BUTT, 10, true}};
  for (const JoinCase& c : cases) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (c.closed && i == 1) continue;  // a closed figure that folds onto itself has no outline to compare
      SCOPED_TRACE(testing::Message() << "join " << c.join << " cap " << c.cap << " limit " << c.miterLimit
                                      << " closed " << c.closed << " line " << i);
      PATHOBJ* ppo = PathOf(lines[i], c.closed);
      LINEATTRS la = Geometric(36, c.join, c.cap, c.miterLimit);
      const Widened w = WidenAll(ppo, &la);
      ASSERT_EQ(w.pieces.size(), 1u);
      EXPECT_EQ(w.pieces[0].closed, c.closed) << "a closed figure is two rings";
      StrokeSpec s{lines[i], c.closed, 36, c.join, c.cap, c.miterLimit};
      ExpectMatchesStroke(Outline(w.pieces), s, {0, 0, 420, 380}, "polyline", 3);
      EngDeletePath(ppo);
    }
  }
}

// The line has no length and so no direction. Round caps still give a dot of radius 25, while both
// butt and square caps must give no piece at all.
TEST_F(WidenerTest, ASinglePointIsACircleWithRoundCapsAndNothingWithButtCaps) {
  PATHOBJ* ppo = PathOf({{100, 100}, {100, 100}}, false);  // a figure of one point
  LINEATTRS round = Geometric(50, JOIN_ROUND, ENDCAP_ROUND);
  Widened w = WidenAll(ppo, &round);
  ASSERT_EQ(w.pieces.size(), 1u);
  StrokeSpec s{{{100, 100}}, false, 50, JOIN_ROUND, ENDCAP_ROUND};
  ExpectMatchesStroke(Outline(w.pieces), s, {50, 50, 150, 150}, "dot");
  for (ULONG cap : {ENDCAP_BUTT, ENDCAP_SQUARE}) {
    LINEATTRS la = Geometric(50, JOIN_ROUND, cap);
    w = WidenAll(ppo, &la);
    EXPECT_TRUE(w.pieces.empty()) << "cap " << cap;
  }
  EngDeletePath(ppo);
}

TEST_F(WidenerTest, AnEmptyPathGivesNothingAndAStraightOneIsWidened) {
  PATHOBJ* empty = EngCreatePath();
  LINEATTRS la = Geometric(10, JOIN_ROUND, ENDCAP_ROUND);
  PathWidener* pw = PathWiden_Create(nullptr, nullptr, empty, &la, nullptr);
  ASSERT_NE(pw, nullptr);
  // The outputs are preset to junk so that the checks below prove Enum clears them when there is
  // nothing to return.
  POINTFIX* l = reinterpret_cast<POINTFIX*>(1);
  ULONG cl = 9;
  POINTFIX* r = reinterpret_cast<POINTFIX*>(1);
  ULONG cr = 9;
  DWORD closed = 9;
  EXPECT_FALSE(PathWiden_Enum(pw, &l, &cl, &r, &cr, &closed));
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(cl, 0u);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(cr, 0u);
  PathWiden_Delete(pw);
  EngDeletePath(empty);
  // A path without figures still gives a widener, but a null path gives none.
  EXPECT_EQ(PathWiden_Create(nullptr, nullptr, nullptr, &la, nullptr), nullptr);
  // Two figures without a curve: one piece each, the last reported as the last.
  PATHOBJ* two = PathOf({{10, 10}, {100, 10}}, false);
  // These points are already in fixed-point units: the second figure runs from pixel 10,50 to
  // pixel 100,50.
  PATHOBJ_bMoveTo(two, {160, 800});
  POINTFIX to{1600, 800};
  PATHOBJ_bPolyLineTo(two, &to, 1);
  const Widened w = WidenAll(two, &la);
  EXPECT_EQ(w.pieces.size(), 2u);
  // Two calls for two pieces: the second piece arrives with the FALSE result, so no extra empty
  // call is needed.
  EXPECT_EQ(w.calls, 2);
  EngDeletePath(two);
}

// `fl` stays 0, so the pen is cosmetic and its width is read from the integer member. The round
// join and cap asked for are replaced by a miter join and square caps, but butt caps are kept, as
// the second pen shows.
TEST_F(WidenerTest, AOnePixelCosmeticPenGetsTheMinimumWidthWithSquareCapsAndTightMiters) {
  PATHOBJ* ppo = PathOf({{10, 10}, {100, 10}}, false);
  LINEATTRS la{};
  la.elWidth.l = 1;
  la.iJoin = JOIN_ROUND;
  la.iEndCap = ENDCAP_ROUND;
  PathWidener* pw = PathWiden_Create(nullptr, nullptr, ppo, &la, nullptr);
  PathWidenFacts f{};
  ASSERT_TRUE(PathWiden_GetFacts(pw, &f));
  // The constant is a float widened to double; comparing with the double literal 1.03075 would
  // fail on the last digits.
  EXPECT_EQ(f.width, static_cast<double>(1.03075f));
  EXPECT_EQ(f.miterLimit, 1.0);
  EXPECT_EQ(f.iJoin, JOIN_MITER);
  EXPECT_EQ(f.iEndCap, ENDCAP_SQUARE);
  EXPECT_TRUE(f.bThin);
  PathWiden_Delete(pw);
  la.iEndCap = ENDCAP_BUTT;
  la.elWidth.l = 40;
  pw = PathWiden_Create(nullptr, nullptr, ppo, &la, nullptr);
  ASSERT_TRUE(PathWiden_GetFacts(pw, &f));
  EXPECT_EQ(f.width, 40.0);
  EXPECT_EQ(f.iEndCap, ENDCAP_BUTT);
  EXPECT_FALSE(f.bThin) << "wider than 30 pixels";
  PathWiden_Delete(pw);
  EngDeletePath(ppo);
}

// Thin strokes are straightened on the grid: at the rows where an oblique edge is cut, the
// stroke is a whole number of pixels wide.
TEST_F(WidenerTest, ThinObliqueStrokesAreWholePixelsWideAtTheirCutRows) {
  PATHOBJ* ppo = PathOf({{10, 10}, {47, 210}}, false);
  LINEATTRS la = Geometric(2.3, JOIN_ROUND, ENDCAP_BUTT);
  const Widened w = WidenAll(ppo, &la);
  ASSERT_EQ(w.pieces.size(), 1u);
  int rows = 0;
  for (const POINTFIX& l : w.pieces[0].left) {
    for (const POINTFIX& r : w.pieces[0].right) {
      // Only points of the two sides that lie on the same whole pixel row are compared, as their
      // distance in x is then the stroke's width on that row.
      if (l.y != r.y || l.y % 16 != 0) continue;
      ++rows;
      // 16 units are one pixel, so a remainder of 0 means a whole number of pixels.
      EXPECT_EQ((l.x - r.x) % 16, 0) << "row " << l.y / 16 << " width " << (l.x - r.x);
      EXPECT_NE(l.x, r.x);
    }
  }
  // The checks above run only for matching rows, so without this count the test could pass with no
  // row compared.
  EXPECT_GE(rows, 2) << "the edges are cut at two rows";
  EngDeletePath(ppo);
}

// A style value of 3 gives a dash of 72 pixels, 24 for each unit, so dash and gap repeat every 144
// pixels.
TEST_F(WidenerTest, ACosmeticStyleElementOfThreeMakesDashesOf72Pixels) {
  PATHOBJ* ppo = PathOf({{0, 50}, {500, 50}}, false);
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 3;
  LINEATTRS la{};
  la.elWidth.l = 2;
  la.iEndCap = ENDCAP_BUTT;
  la.cstyle = 2;
  la.pstyle = style;
  const Widened w = WidenAll(ppo, &la);
  ASSERT_EQ(w.pieces.size(), 4u);
  EXPECT_FALSE(w.lastMore);
  // The fourth dash starts at 432 and would end at 504, but the line stops at 500 and cuts it
  // short.
  const double starts[] = {0, 144, 288, 432}, ends[] = {72, 216, 360, 500};
  for (size_t i = 0; i < 4; ++i) {
    // The dashes are horizontal with butt caps, so the smallest and largest x of the left side are
    // where each one starts and ends.
    LONG lo = INT32_MAX, hi = INT32_MIN;
    for (const POINTFIX& p : w.pieces[i].left) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    EXPECT_NEAR(lo / 16.0, starts[i], 0.1) << "dash " << i;
    EXPECT_NEAR(hi / 16.0, ends[i], 0.1) << "dash " << i;
  }
  EngDeletePath(ppo);
}

TEST_F(WidenerTest, AStyledClosedFigureJoinsItsLastDashToItsFirst) {
  PATHOBJ* ppo = PathOf({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, true);
  FLOAT_LONG style[2];
  style[0].e = 30;
  style[1].e = 25;
  LINEATTRS la = Geometric(40, JOIN_ROUND, ENDCAP_BUTT);
  la.cstyle = 2;
  la.pstyle = style;
  const Widened w = WidenAll(ppo, &la);
  // Dashes start every 55 along a perimeter of 400: eight, the last running over the start.
  ASSERT_EQ(w.pieces.size(), 7u);
  bool joined = false;
  for (const Piece& p : w.pieces) {
    bool nearEnd = false, nearStart = false;
    for (const POINTFIX& q : p.left) {
      // The joined piece reaches from about y = 115 on the last side to x = 130 on the first. The
      // bounds at 110 leave out points close to the corner, which could belong to either side.
      if (q.x < 101 * 16 + 8 && q.y > 110 * 16 && q.y < 200 * 16) nearEnd = true;   // the last side, going up
      if (q.y < 101 * 16 + 8 && q.x > 110 * 16 && q.x < 200 * 16) nearStart = true;  // the first side
    }
    joined = joined || (nearEnd && nearStart);
  }
  EXPECT_TRUE(joined) << "one piece crosses the start point";
  EngDeletePath(ppo);
}

// Neither pattern has a positive length, so stepping along the line by it would never reach the
// end. The pen is expected to act as if it had no style.
TEST_F(WidenerTest, AStyleThatNeverAdvancesIsDrawnSolid) {
  PATHOBJ* ppo = PathOf({{10, 10}, {300, 10}}, false);
  for (float v : {0.0f, -3.0f}) {
    FLOAT_LONG style[2];
    style[0].e = v;
    style[1].e = 0;
    LINEATTRS la = Geometric(40, JOIN_ROUND, ENDCAP_BUTT);
    la.cstyle = 2;
    la.pstyle = style;
    const Widened w = WidenAll(ppo, &la);
    ASSERT_EQ(w.pieces.size(), 1u) << "one solid piece for style " << v;
    StrokeSpec s{{{10, 10}, {300, 10}}, false, 40, JOIN_ROUND, ENDCAP_BUTT};
    ExpectMatchesStroke(Outline(w.pieces), s, {0, 0, 320, 40}, "solid");
  }
  EngDeletePath(ppo);
}

// Out-of-range results are held at the ends of the 32-bit range, and a curve over the whole
// coordinate range flattens into a bounded number of points.
TEST_F(WidenerTest, ExtremeCoordinatesStayInRangeAndCurvesEnd) {
  PATHOBJ* edge = EngCreatePath();
  // The line lies 255 units below the largest 32-bit value, while half the pen width is 800 units,
  // so the outer edge cannot be represented and has to be held at INT32_MAX.
  PATHOBJ_bMoveTo(edge, {0x7FFFFF00, 0});
  POINTFIX to{0x7FFFFF00, 0x4000};
  PATHOBJ_bPolyLineTo(edge, &to, 1);
  LINEATTRS la = Geometric(100, JOIN_ROUND, ENDCAP_SQUARE);
  Widened w = WidenAll(edge, &la);
  ASSERT_EQ(w.pieces.size(), 1u);
  bool held = false;
  // Both sides are searched, so the test does not depend on which one is the outer edge.
  for (const POINTFIX& p : w.pieces[0].left) held = held || p.x == INT32_MAX;
  for (const POINTFIX& p : w.pieces[0].right) held = held || p.x == INT32_MAX;
  EXPECT_TRUE(held);
  EngDeletePath(edge);
  PATHOBJ* curve = EngCreatePath();
  // The differences between these control points do not fit in 32 bits, so flattening has to cope
  // with larger values and still stop.
  PATHOBJ_bMoveTo(curve, {-0x7FFFFFF0, -0x7FFFFFF0});
  POINTFIX ctrl[3] = {{0x7FFFFFF0, -0x7FFFFFF0}, {-0x7FFFFFF0, 0x7FFFFFF0}, {0x7FFFFFF0, 0x7FFFFFF0}};
  PATHOBJ_bPolyBezierTo(curve, ctrl, 3);
  w = WidenAll(curve, &la);
  ASSERT_EQ(w.pieces.size(), 1u);
  EXPECT_LT(w.pieces[0].left.size(), 200000u);
  // Values that are not numbers in the transform, the width and the miter limit fall back to
  // the identity pen space, a unit width and bevels: the curve still ends.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Both scale factors are not-a-number, and the width and miter limit below are too. Comparisons
  // with such a value are false, so a loop waiting for an error to fall below a limit could run on
  // without end.
  const XFORML broken{nan, 0, 0, nan, 0, 0};
  XFORMOBJ* pxo = EngBld_CreateXform(&broken);
  LINEATTRS odd = Geometric(0, JOIN_MITER, ENDCAP_ROUND, 0);
  odd.elWidth.e = nan;
  odd.eMiterLimit = nan;
  PATHOBJ* small = EngCreatePath();
  PATHOBJ_bMoveTo(small, {0, 0});
  POINTFIX bend[3] = {{1600, 0}, {1600, 1600}, {0, 1600}};
  PATHOBJ_bPolyBezierTo(small, bend, 3);
  w = WidenAll(small, &odd, pxo);
  ASSERT_EQ(w.pieces.size(), 1u);
  for (const POINTFIX& p : w.pieces[0].left) {
    // The control points reach at most 1600 units and a pen of unit width adds little, so 2000
    // leaves room while still catching a runaway result.
    EXPECT_LT(std::abs(p.x), 2000);
    EXPECT_LT(std::abs(p.y), 2000);
  }
  EngDeletePath(small);
  EngBld_DeleteXform(pxo);
  EngDeletePath(curve);
}

}  // namespace
