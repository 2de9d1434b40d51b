// Path filling and stroking against geometry: pixel counts against areas, fill rules, lines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_test_util.h"

using namespace engtest;

namespace {

// The foreground mix is in the low byte and the background mix in the next one; both copy the
// brush.
constexpr MIX kCopy = R2_COPYPEN | (R2_COPYPEN << 8);

// Scans the whole surface, so pixels drawn outside the expected shape change the count too.
long CountValue(SURFOBJ* pso, ULONG v) {
  long n = 0;
  for (LONG y = 0; y < pso->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < pso->sizlBitmap.cx; ++x) n += EngCtl_GetPixel(pso, x, y) == v;
  return n;
}

Path PolygonFix(const std::vector<POINTFIX>& pts) { return Path(EngBld_PathFromPoints(pts.data(), static_cast<ULONG>(pts.size()), TRUE)); }

// Shoelace formula on a closed outline; fabs makes the direction of the points irrelevant.
// Coordinates have 16 units a pixel, so the area is divided by 256: a one-pixel square sums to
// 512, and 512 / 2 / 256 = 1. Converting to double before multiplying keeps large products from
// overflowing.
double Area(const std::vector<POINTFIX>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const POINTFIX& u = p[i];
    const POINTFIX& v = p[(i + 1) % p.size()];
    a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
  }
  return std::fabs(a) / 2 / 256.0;  // pixels
}

// Includes the side from the last point back to the first, in pixels. The area test scales its
// tolerance by this length.
double Perimeter(const std::vector<POINTFIX>& p) {
  double l = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const POINTFIX& u = p[i];
    const POINTFIX& v = p[(i + 1) % p.size()];
    l += std::hypot(v.x - u.x, v.y - u.y) / 16.0;
  }
  return l;
}

// The parameter is the bitmap format, so the same polygons are filled at each pixel size.
class FillFormats : public ::testing::TestWithParam<ULONG> {};

TEST_P(FillFormats, PixelCountMatchesPolygonArea) {
  Brush b(EngBld_SolidBrush(1));
  for (int trial = 0; trial < 40; ++trial) {
    Rng rng(trial + 100);
    // Odd trials use top-down bitmaps and even ones bottom-up, so both row orders are covered.
    Surface s = MakeBitmap(120, 90, GetParam(), trial & 1);
    // A convex polygon: points on an ellipse at increasing angles, at sub-pixel positions.
    std::vector<POINTFIX> pts;
    int n = 3 + static_cast<int>(rng.Next() % 12);
    double cx = 60 + rng.Next() % 10, cy = 45 + rng.Next() % 10, rx = 20 + rng.Next() % 30, ry = 15 + rng.Next() % 25;
    for (int i = 0; i < n; ++i) {
      // The random part is less than half a step, so the angles keep increasing and the outline
      // never crosses itself.
      double a = 2 * M_PI * (i + (rng.Next() % 100) / 200.0) / n;
      pts.push_back(POINTFIX{static_cast<FIX>(std::lround((cx + rx * std::cos(a)) * 16)),
                             static_cast<FIX>(std::lround((cy + ry * std::sin(a)) * 16))});
    }
    Path p = PolygonFix(pts);
    ASSERT_TRUE(EngFillPath(s.get(), p.get(), nullptr, b.get(), nullptr, kCopy, FP_ALTERNATEMODE));
    double area = Area(pts), perim = Perimeter(pts);
    long got = CountValue(s.get(), 1);
    // Centre sampling is exact to within the pixels the outline passes through.
    EXPECT_NEAR(static_cast<double>(got), area, perim * 0.75 + 2) << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FillFormats, ::testing::Values(BMF_1BPP, BMF_8BPP, BMF_24BPP));

TEST(Fill, AxisAlignedRectangleIsExact) {
  Surface s = MakeBitmap(40, 40, BMF_8BPP);
  Brush b(EngBld_SolidBrush(9));
  RECTL r{3, 4, 23, 34};
  Path p(EngBld_PathFromRect(&r));
  ASSERT_TRUE(EngFillPath(s.get(), p.get(), nullptr, b.get(), nullptr, kCopy, FP_WINDINGMODE));
  EXPECT_EQ(CountValue(s.get(), 9), 20 * 30);
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 3, 4), 9u);
  // The last pixel inside: right 23 and bottom 34 are exclusive, so columns 3 to 22 and rows 4 to
  // 33 are filled, 20 x 30.
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 22, 33), 9u);
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 23, 33), 0u);
}

TEST(Fill, WindingFillsTheStarCentreAlternateLeavesItEmpty) {
  std::vector<POINTFIX> star;
  for (int i = 0; i < 5; ++i) {
    // Steps of 144 degrees join every second corner of a pentagon, which gives a star whose
    // outline goes round its centre twice.
    double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star.push_back(POINTFIX{static_cast<FIX>(std::lround((50 + 40 * std::cos(a)) * 16)),
                            static_cast<FIX>(std::lround((50 + 40 * std::sin(a)) * 16))});
  }
  Brush b(EngBld_SolidBrush(1));
  Surface alt = MakeBitmap(100, 100, BMF_1BPP), win = MakeBitmap(100, 100, BMF_1BPP);
  Path p = PolygonFix(star);
  ASSERT_TRUE(EngFillPath(alt.get(), p.get(), nullptr, b.get(), nullptr, kCopy, FP_ALTERNATEMODE));
  ASSERT_TRUE(EngFillPath(win.get(), p.get(), nullptr, b.get(), nullptr, kCopy, FP_WINDINGMODE));
  // Near the centre the winding number is 2: even, so the alternate rule leaves it empty, but not
  // zero, so the winding rule fills it. The points of the star are filled under both.
  EXPECT_EQ(EngCtl_GetPixel(alt.get(), 50, 52), 0u);
  EXPECT_EQ(EngCtl_GetPixel(win.get(), 50, 52), 1u);
  EXPECT_GT(CountValue(win.get(), 1), CountValue(alt.get(), 1));
}

TEST(Fill, BezierCircleAreaAndClip) {
  // Four cubic arcs approximating a circle of radius 30 around (40, 40).
  const double k = 0.5522847498 * 30, c = 40, r = 30;
  // Rounds to the nearest sixteenth of a pixel: 40 becomes 640.
  auto F = [](double v) { return static_cast<FIX>(std::lround(v * 16)); };
  Path p(EngCreatePath());
  // The curve starts at the rightmost point. The 12 points that follow are four groups of two
  // control points and an end point, and the last group ends back here.
  PATHOBJ_bMoveTo(p.get(), POINTFIX{F(c + r), F(c)});
  POINTFIX arcs[12] = {{F(c + r), F(c + k)}, {F(c + k), F(c + r)}, {F(c), F(c + r)},
                       {F(c - k), F(c + r)}, {F(c - r), F(c + k)}, {F(c - r), F(c)},
                       {F(c - r), F(c - k)}, {F(c - k), F(c - r)}, {F(c), F(c - r)},
                       {F(c + k), F(c - r)}, {F(c + r), F(c - k)}, {F(c + r), F(c)}};
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(p.get(), arcs, 12));
  PATHOBJ_bCloseFigure(p.get());
  Surface s = MakeBitmap(80, 80, BMF_8BPP);
  Brush b(EngBld_SolidBrush(5));
  ASSERT_TRUE(EngFillPath(s.get(), p.get(), nullptr, b.get(), nullptr, kCopy, FP_ALTERNATEMODE));
  // About 2827 pixels, give or take 94, which is half a pixel along the circumference.
  EXPECT_NEAR(CountValue(s.get(), 5), M_PI * r * r, 2 * M_PI * r * 0.5);
  // The left half only, through a clip.
  Surface h = MakeBitmap(80, 80, BMF_8BPP);
  RECTL left{0, 0, 40, 80};
  Clip clip(EngBld_ClipFromRects(&left, 1));
  ASSERT_TRUE(EngFillPath(h.get(), p.get(), clip.get(), b.get(), nullptr, kCopy, FP_ALTERNATEMODE));
  // Half the disc, about 1414. The tolerance allows half a pixel along the half circle plus 30
  // more for the straight cut.
  EXPECT_NEAR(CountValue(h.get(), 5), M_PI * r * r / 2, M_PI * r * 0.5 + r);
  // Column 45 is well inside the circle but right of the clip's edge at 40, so anything drawn here
  // got past the clip.
  for (LONG y = 0; y < 80; ++y) EXPECT_EQ(EngCtl_GetPixel(h.get(), 45, y), 0u);
}

TEST(Fill, XorMixInvertsTwice) {
  Surface s = MakeBitmap(30, 30, BMF_8BPP);
  Brush b(EngBld_SolidBrush(0xFF));
  RECTL r{2, 2, 20, 20};
  Path p(EngBld_PathFromRect(&r));
  // Needs a surface that starts at zero: 0 xor 0xFF gives 0xFF, and the second pass gives 0 again.
  // A pixel visited twice in one fill would already show in the first count.
  MIX x = R2_XORPEN | (R2_XORPEN << 8);
  EngFillPath(s.get(), p.get(), nullptr, b.get(), nullptr, x, FP_ALTERNATEMODE);
  EXPECT_EQ(CountValue(s.get(), 0xFF), 18 * 18);
  EngFillPath(s.get(), p.get(), nullptr, b.get(), nullptr, x, FP_ALTERNATEMODE);
  EXPECT_EQ(CountValue(s.get(), 0), 30 * 30);
}

TEST(Stroke, CosmeticLinesLeaveOutTheLastPixel) {
  Surface s = MakeBitmap(20, 20, BMF_8BPP);
  Brush b(EngBld_SolidBrush(3));
  ASSERT_TRUE(EngLineTo(s.get(), nullptr, b.get(), 2, 5, 12, 5, nullptr, kCopy));
  // Columns 2 to 11. Counted before the diagonal is drawn, since that adds pixels of the same
  // value.
  EXPECT_EQ(CountValue(s.get(), 3), 10);
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 2, 5), 3u);
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 12, 5), 0u);
  ASSERT_TRUE(EngLineTo(s.get(), nullptr, b.get(), 0, 0, 9, 9, nullptr, kCopy));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(EngCtl_GetPixel(s.get(), i, i), 3u);
}

TEST(Stroke, CosmeticClosedPolygonAndAlternateStyle) {
  Surface s = MakeBitmap(20, 20, BMF_1BPP);
  Brush b(EngBld_SolidBrush(1));
  RECTL r{2, 2, 12, 12};
  Path p(EngBld_PathFromRect(&r));
  // All zero means a solid cosmetic line, because LA_GEOMETRIC is not set.
  LINEATTRS la{};
  ASSERT_TRUE(EngStrokePath(s.get(), p.get(), nullptr, nullptr, b.get(), nullptr, &la, kCopy));
  // Each side of 10 leaves out its end pixel, which the next side draws as its first, so 4 x 10
  // with no gap or repeat. The alternate style below keeps every second one, 20.
  EXPECT_EQ(CountValue(s.get(), 1), 40);  // the square's outline, each corner once
  Surface t = MakeBitmap(20, 20, BMF_1BPP);
  la.fl = LA_ALTERNATE;
  ASSERT_TRUE(EngStrokePath(t.get(), p.get(), nullptr, nullptr, b.get(), nullptr, &la, kCopy));
  EXPECT_EQ(CountValue(t.get(), 1), 20);
}

TEST(Stroke, GeometricWideLineCoversLengthTimesWidth) {
  Surface s = MakeBitmap(200, 60, BMF_8BPP);
  Brush b(EngBld_SolidBrush(2));
  // A horizontal line of 160 pixels at y 30, left open. With width 10 it covers 5 rows on either
  // side, and as all edges fall on whole pixels the counts can be exact.
  POINTFIX pts[2] = {{20 * 16, 30 * 16}, {180 * 16, 30 * 16}};
  Path p(EngBld_PathFromPoints(pts, 2, FALSE));
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iEndCap = ENDCAP_BUTT;
  la.iJoin = JOIN_MITER;
  // A geometric width is read from the float member of the union.
  la.elWidth.e = 10.0f;
  ASSERT_TRUE(EngStrokePath(s.get(), p.get(), nullptr, nullptr, b.get(), nullptr, &la, kCopy));
  EXPECT_EQ(CountValue(s.get(), 2), 160 * 10);
  // Square caps add half the width at each end; round caps add a disc.
  Surface sq = MakeBitmap(200, 60, BMF_8BPP);
  la.iEndCap = ENDCAP_SQUARE;
  EngStrokePath(sq.get(), p.get(), nullptr, nullptr, b.get(), nullptr, &la, kCopy);
  EXPECT_EQ(CountValue(sq.get(), 2), 170 * 10);
  Surface rd = MakeBitmap(200, 60, BMF_8BPP);
  la.iEndCap = ENDCAP_ROUND;
  EngStrokePath(rd.get(), p.get(), nullptr, nullptr, b.get(), nullptr, &la, kCopy);
  // The two round ends make one disc of radius 5, about 79 pixels, and only its curved edge needs
  // the tolerance.
  EXPECT_NEAR(CountValue(rd.get(), 2), 160 * 10 + M_PI * 25, 30);
  // Dashes of 20 on, 20 off over 160: four dashes.
  Surface ds = MakeBitmap(200, 60, BMF_8BPP);
  // la.pstyle points at this array, so it has to exist until the stroke call returns.
  FLOAT_LONG style[2];
  style[0].e = 20;
  style[1].e = 20;
  la.fl = LA_GEOMETRIC | LA_STYLED;
  la.iEndCap = ENDCAP_BUTT;
  la.cstyle = 2;
  la.pstyle = style;
  EngStrokePath(ds.get(), p.get(), nullptr, nullptr, b.get(), nullptr, &la, kCopy);
  EXPECT_EQ(CountValue(ds.get(), 2), 80 * 10);
  // The first dash covers x 20 to 39 and the first gap 40 to 59, so 25 is drawn and 45 is not.
  EXPECT_EQ(EngCtl_GetPixel(ds.get(), 25, 30), 2u);
  EXPECT_EQ(EngCtl_GetPixel(ds.get(), 45, 30), 0u);
}

TEST(Stroke, StrokeAndFillDrawsBoth) {
  Surface s = MakeBitmap(40, 40, BMF_8BPP);
  Brush pen(EngBld_SolidBrush(1)), fill(EngBld_SolidBrush(2));
  RECTL r{5, 5, 30, 30};
  Path p(EngBld_PathFromRect(&r));
  LINEATTRS la{};
  ASSERT_TRUE(EngStrokeAndFillPath(s.get(), p.get(), nullptr, nullptr, pen.get(), &la, fill.get(), nullptr, kCopy,
                                   FP_ALTERNATEMODE));
  // The outline's pixel must show the pen and not the fill, although both cover this corner.
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 5, 5), 1u);
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 15, 15), 2u);
}

TEST(PathDrawing, BadInputFailsCleanly) {
  Surface s = MakeBitmap(10, 10, BMF_8BPP);
  Brush b(EngBld_SolidBrush(1));
  RECTL r{0, 0, 5, 5};
  Path p(EngBld_PathFromRect(&r));
  EXPECT_FALSE(EngFillPath(nullptr, p.get(), nullptr, b.get(), nullptr, kCopy, 0));
  EXPECT_FALSE(EngFillPath(s.get(), nullptr, nullptr, b.get(), nullptr, kCopy, 0));
  EXPECT_FALSE(EngFillPath(s.get(), p.get(), nullptr, nullptr, nullptr, kCopy, 0));
  // Far outside the surface: nothing drawn, nothing overrun.
  POINTFIX far[3] = {{-0x7FFFFFF0, -0x7FFFFFF0}, {0x7FFFFFF0, -0x7FFFFFF0}, {0, 0x7FFFFFF0}};
  // The corners are so far apart that their differences do not fit in 32 signed bits: 0x7FFFFFF0
  // minus -0x7FFFFFF0 is 0xFFFFFFE0. Edge arithmetic has to be wider than the coordinates.
  Path huge(EngBld_PathFromPoints(far, 3, TRUE));
  EXPECT_TRUE(EngFillPath(s.get(), huge.get(), nullptr, b.get(), nullptr, kCopy, 0));
  EXPECT_TRUE(EngLineTo(s.get(), nullptr, b.get(), -100000, 3, 100000, 3, nullptr, kCopy));
  // The triangle surrounds the whole 10 x 10 surface, so all 100 pixels carry the brush. The line
  // in row 3 uses the same value and does not change the count.
  EXPECT_EQ(CountValue(s.get(), 1), 100);
}

}  // namespace

namespace {

TEST(Fill, HatchBackgroundMixLeavesTheBackgroundAlone) {
  // Foreground copy, background no-op: only the hatch lines change the page.
  Brush h(EngBld_HatchBrush(HS_HORIZONTAL, 5, 9, nullptr));
  MIX transparent = R2_COPYPEN | (R2_NOP << 8);
  RECTL r{0, 0, 16, 16};
  Path p(EngBld_PathFromRect(&r));
  Surface s = MakeBitmap(16, 16, BMF_8BPP), t = MakeBitmap(16, 16, BMF_8BPP);
  // 7 differs from both hatch colours, so untouched pixels can be told from the lines (5) and the
  // background (9).
  EngEraseSurface(s.get(), &r, 7);
  EngEraseSurface(t.get(), &r, 7);
  ASSERT_TRUE(EngFillPath(s.get(), p.get(), nullptr, h.get(), nullptr, transparent, FP_ALTERNATEMODE));
  ASSERT_TRUE(EngPaint(t.get(), nullptr, h.get(), nullptr, transparent));
  // Filling a path and painting the surface must treat the two mixes alike, so both results get
  // the same checks.
  for (SURFOBJ* so : {s.get(), t.get()}) {
    EXPECT_EQ(CountValue(so, 5), 2 * 16);  // rows 3 and 11
    EXPECT_EQ(CountValue(so, 7), 14 * 16);
    EXPECT_EQ(CountValue(so, 9), 0);
  }
  // Both mixes copying: an opaque hatch.
  ASSERT_TRUE(EngPaint(t.get(), nullptr, h.get(), nullptr, kCopy));
  EXPECT_EQ(CountValue(t.get(), 9), 14 * 16);
}

}  // namespace

namespace {

TEST(Stroke, JoinsOfARightAngle) {
  // With width 10 the first arm covers x 20 to 65 and y 15 to 25, 450 pixels, and the second x 55
  // to 65 and y 25 to 60, another 350, which makes the 800 of the miter case.
  POINTFIX pts[3] = {{20 * 16, 20 * 16}, {60 * 16, 20 * 16}, {60 * 16, 60 * 16}};
  Path p(EngBld_PathFromPoints(pts, 3, FALSE));
  Brush b(EngBld_SolidBrush(1));
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iEndCap = ENDCAP_BUTT;
  la.elWidth.e = 10.0f;
  // A right angle needs a miter ratio of only about 1.41, so a limit of 10 keeps the corner
  // pointed.
  la.eMiterLimit = 10.0f;
  // The arms are 45 x 10 and 10 x 35 with a miter; a bevel cuts half of the 5 x 5 corner,
  // a round join a quarter disc less than the square.
  struct {
    ULONG join;
    // The bevel gives 800 - 12.5 = 787.5 and the round join about 794.6. Only the miter lies on
    // whole pixels, hence its tolerance of 0.
    double area;
    double tolerance;
  } cases[] = {{JOIN_MITER, 800, 0}, {JOIN_BEVEL, 787.5, 3}, {JOIN_ROUND, 800 - 25 + M_PI * 25 / 4, 4}};
  for (const auto& c : cases) {
    Surface s = MakeBitmap(100, 100, BMF_8BPP);
    la.iJoin = c.join;
    ASSERT_TRUE(EngStrokePath(s.get(), p.get(), nullptr, nullptr, b.get(), nullptr, &la, kCopy));
    EXPECT_NEAR(CountValue(s.get(), 1), c.area, c.tolerance) << "join " << c.join;
  }
}

// A one-bit surface whose device reports RGB colours (its output is 24 bits while its bands are
// one bit) is still drawn in its own two colours, not the low bits of RGB values: a brush colour
// between them is halftoned to its lightness, and so is each shade of a black-to-white gradient.
TEST(OneBitSurface, BrushAndGradientColoursAreHalftonedToTheirLightness) {
  Surface s = MakeBitmap(64, 64, BMF_1BPP);
  ASSERT_TRUE(s);
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  ASSERT_NE(rgb, nullptr);
  // The surface keeps one bit a pixel; only the palette it reports changes to RGB.
  ASSERT_TRUE(EngCtl_SetSurfacePalette(s->hsurf, rgb));
  // The multiplication puts the same level in all three channels: 0x40 becomes 0x404040. Each pass
  // paints the whole surface, so nothing is left from the shade before.
  for (ULONG gray : {0x00u, 0x40u, 0x80u, 0xC0u, 0xFFu}) {
    Brush b(EngBld_HalftoneBrush(gray * 0x010101u, s.get()));
    ASSERT_TRUE(b);
    ASSERT_TRUE(EngPaint(s.get(), nullptr, b.get(), nullptr, kCopy));
    // White (index 1) covers the colour's lightness, to a cell of the 8 x 8 screen.
    EXPECT_NEAR(CountValue(s.get(), 1) / (64.0 * 64.0), gray / 255.0, 1.0 / 64) << gray;
    EXPECT_EQ(CountValue(s.get(), 0) + CountValue(s.get(), 1), 64 * 64) << gray;
  }
  // Vertex colours have 16 bits a channel, so 0xFF00 is the 8-bit level 255 in the high byte. The
  // mesh below names these two vertices as opposite corners of the rectangle.
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {64, 64, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT mesh{0, 1};
  ASSERT_TRUE(EngGradientFill(s.get(), nullptr, nullptr, v, 2, &mesh, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
  // Each stripe of eight columns is as light as the gradient across it (x / 64 of the way to
  // white at column x), to about a level of the screen; only black and white are drawn.
  for (LONG x0 = 0; x0 < 64; x0 += 8) {
    // A single pixel can only be black or white, so lightness is measured as the share of white
    // among the 8 x 64 = 512 pixels of a stripe.
    long white = 0, pixels = 0;
    for (LONG y = 0; y < 64; ++y)
      for (LONG x = x0; x < x0 + 8; ++x, ++pixels) {
        const ULONG index = EngCtl_GetPixel(s.get(), x, y);
        ASSERT_LE(index, 1u) << x << "," << y;
        white += static_cast<long>(index);
      }
    // The mean column of a stripe is x0 + 3.5: the stripe from 8 averages 11.5, so about 0.18 of
    // it should be white.
    const double expected = (x0 + 3.5) / 64.0;
    EXPECT_NEAR(static_cast<double>(white) / pixels, expected, 2.0 / 64) << "columns from " << x0;
  }
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 0, 0), 0u);
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 63, 63), 1u);
  EngDeletePalette(rgb);
}

}  // namespace
