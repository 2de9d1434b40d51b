/*
 * Drives a gradient fill object with Capture as its stretch callback, so no surface is painted:
 * each stretch is copied into the global g_stretched and checked afterwards. The fixture empties
 * that list and queries a new object for each test. pfnBegin gives the bound, the mode and the
 * callback, and must succeed before pfnFill can draw. Expected colours come from a separate
 * double-precision plane through the corners, allowing one level of rounding.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/geometry/gradient_fill_interface.h"
#include "contracts/services/service_objects.h"
#include "support/core/test_pdev.h"
#include "core/services/service_functions.h"

namespace {

// One stretch call as Capture received it. The pixels are a copy, so they can be checked after the
// callback has returned.
struct Stretched {
  RECTL dst, src;
  LONG cx, cy;
  std::vector<std::array<BYTE, 3>> pixels;  // row by row, blue green red
};
// Global because Capture is a plain function with no context argument. SetUp empties it, but a
// second fill in the same test adds to what is there.
std::vector<Stretched> g_stretched;

BOOL Capture(PDEV*, SURFOBJ*, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL* prclDst,
             RECTL* prclSrc, POINTL*, ULONG iMode) {
  // EXPECT rather than ASSERT, since an ASSERT can't be used in a function that returns a value.
  EXPECT_EQ(iMode, 3u);
  Stretched s{*prclDst, *prclSrc, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy, {}};
  for (LONG y = 0; y < s.cy; ++y) {
    // The row offset is formed in 64 bits, and lDelta may be negative or include padding at the
    // row's end.
    const BYTE* row = static_cast<const BYTE*>(psoSrc->pvScan0) + static_cast<LONGLONG>(y) * psoSrc->lDelta;
    for (LONG x = 0; x < s.cx; ++x) s.pixels.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
  }
  g_stretched.push_back(s);
  return TRUE;
}

// The colour of the plane through three points at (x, y), in double precision.
struct Corner {
  // c is in blue, green, red order like the captured pixels, while V takes red first: V(205, 40,
  // 255, 0, 60) pairs with {60, 0, 255}.
  double x, y, c[3];
};
// Weights each corner by its share of the area. det is twice the signed area, so either winding
// works but three points in line would divide by zero. With corners (10, 10), (409, 29) and (10,
// 29), the point (14, 10) gives wa = 1 and wb = 4/399.
double Barycentric(const Corner& a, const Corner& b, const Corner& c, double x, double y, int k) {
  const double det = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
  const double wa = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / det;
  const double wb = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / det;
  return wa * a.c[k] + wb * b.c[k] + (1 - wa - wb) * c.c[k];
}

// Within one level, counted round the 8-bit circle the samples are kept on.
bool Near(int got, double expected) {
  const int want = static_cast<int>(std::lround(expected));
  // The remainder in C++ keeps the sign, so 256 is added before the second one. Got 0 for a wanted
  // 255: -255 becomes 1, which passes.
  const int d = ((got - want) % 256 + 256) % 256;
  return d <= 1 || d >= 255;
}

// The 8-bit level goes into the high byte of the 16-bit colour: 255 becomes 0xFF00.
TRIVERTEX V(LONG x, LONG y, int r, int g, int b) {
  return {x, y, static_cast<COLOR16>(r << 8), static_cast<COLOR16>(g << 8), static_cast<COLOR16>(b << 8), 0};
}

class GradientFillTest : public testing::Test {
 protected:
  void SetUp() override {
    g_stretched.clear();
    PVOID object = nullptr;
    ASSERT_TRUE(SVC_QueryInterface(pdev.get(), QIF_GRADIENT_FILL, &object));
    grad = static_cast<GradientFillObject*>(object);
  }
  void TearDown() override { grad->entries.pfnRelease(grad); }
  // The bound is passed by value so a test can write it in braces; pfnBegin sees the address of a
  // copy that lasts for this call.
  BOOL Begin(RECTL bound, ULONG mode) { return grad->entries.pfnBegin(grad, &bound, mode, Capture); }
  BOOL Fill(TRIVERTEX* v, ULONG nv, PVOID mesh, ULONG nm, ULONG mode) {
    return grad->entries.pfnFill(grad, &target, nullptr, nullptr, v, nv, mesh, nm, nullptr, nullptr, mode);
  }

  TestPdev pdev;
  GradientFillObject* grad = nullptr;
  SURFOBJ target{};
};

TEST_F(GradientFillTest, TriangleSamplesLieOnThePlaneAndSpansCoverTheInside) {
  TRIVERTEX v[3] = {V(5, 2, 0, 0, 0), V(205, 40, 255, 0, 60), V(60, 150, 0, 200, 250)};
  GRADIENT_TRIANGLE mesh = {0, 1, 2};
  ASSERT_TRUE(Begin({0, 0, 210, 160}, GRADIENT_FILL_TRIANGLE));
  ASSERT_TRUE(Fill(v, 3, &mesh, 1, GRADIENT_FILL_TRIANGLE));
  ASSERT_FALSE(g_stretched.empty());
  const Corner a{5, 2, {0, 0, 0}}, b{205, 40, {60, 0, 255}}, c{60, 150, {250, 200, 0}};
  std::vector<std::vector<bool>> covered(200, std::vector<bool>(260, false));
  for (const Stretched& s : g_stretched) {
    // Triangles must arrive one scan line at a time, which lets dst.top alone name the line below.
    ASSERT_EQ(s.cy, 1);
    const LONG L = s.dst.left, y = s.dst.top, n = s.dst.right - s.dst.left;
    for (LONG x = s.dst.left; x < s.dst.right; ++x) covered[y][x] = true;
    const LONG count = s.cx - 1;
    // The last sample is taken at the span's right end on the next line.
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(Near(s.pixels[count][k], Barycentric(a, b, c, L + n - 1, y + 1, k))) << "line " << y << " ch " << k;
      EXPECT_TRUE(Near(s.pixels[0][k], Barycentric(a, b, c, L + 1, y, k))) << "line " << y << " ch " << k;
    }
  }
  // Every pixel well inside the triangle is painted by some span.
  auto inside = [&](double x, double y) {
    // Signed distance of (x, y) from the line through p and q, in pixels: the cross product
    // divided by the edge's length.
    auto edge = [](const Corner& p, const Corner& q, double x, double y) {
      return ((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)) / std::hypot(q.x - p.x, q.y - p.y);
    };
    double e1 = edge(a, b, x, y), e2 = edge(b, c, x, y), e3 = edge(c, a, x, y);
    // Three equal signs mean inside, for either winding. The 1.5 pixel margin leaves out border
    // pixels, where rounding decides.
    return (e1 > 1.5 && e2 > 1.5 && e3 > 1.5) || (e1 < -1.5 && e2 < -1.5 && e3 < -1.5);
  };
  for (LONG y = 0; y < 160; ++y) {
    for (LONG x = 0; x < 210; ++x) {
      if (inside(x + 0.5, y + 0.5)) {
        EXPECT_TRUE(covered[y][x]) << x << "," << y;
      }
    }
  }
}

TEST_F(GradientFillTest, HorizontalRectangleSamplesFollowTheColourRamp) {
  TRIVERTEX v[2] = {V(10, 10, 0, 40, 200), V(410, 30, 255, 40, 0)};
  GRADIENT_RECT mesh = {0, 1};
  // The bound given at begin is far smaller than the fill: the buffer must grow, not overflow.
  ASSERT_TRUE(Begin({0, 0, 8, 8}, GRADIENT_FILL_RECT_H));
  ASSERT_TRUE(Fill(v, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
  ASSERT_EQ(g_stretched.size(), 1u);
  const Stretched& s = g_stretched[0];
  EXPECT_EQ(s.dst.left, 10);
  EXPECT_EQ(s.dst.right, 410);
  EXPECT_EQ(s.dst.bottom, 30);
  EXPECT_EQ(s.cy, 2);
  // Corners after the one-pixel inset: (10, 10) and (409, 29); the third at (10, 29) takes vertex 0's colour.
  const Corner a{10, 10, {200, 40, 0}}, b{409, 29, {0, 40, 255}}, c{10, 29, {200, 40, 0}};
  const LONG count = s.cx - 1;
  ASSERT_GT(count, 10);
  const LONG spacing = 4;  // 400 pixels over 256 levels: fewer than 8 a level, the finest step
  // The last sample is left out because it takes the far corner's colour instead of the next step
  // of 4. For i = 25, x is 110 and red is 255 * 100 / 399, about 64.
  for (LONG i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(Near(s.pixels[i][k], Barycentric(a, b, c, 10 + i * spacing, 10, k))) << i << " ch " << k;
  EXPECT_EQ(s.pixels[count], (std::array<BYTE, 3>{0, 40, 255}));
  EXPECT_EQ(s.src.right, count);
}

// One pixel wide, so the one-pixel inset leaves no width to spread the ramp over.
TEST_F(GradientFillTest, OnePixelTwoColourRectangleStillPaintsItsPixel) {
  TRIVERTEX v[2] = {V(7, 7, 255, 0, 0), V(8, 8, 0, 0, 255)};
  GRADIENT_RECT mesh = {0, 1};
  ASSERT_TRUE(Begin({7, 7, 8, 8}, GRADIENT_FILL_RECT_H));
  ASSERT_TRUE(Fill(v, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
  ASSERT_EQ(g_stretched.size(), 1u);
  EXPECT_EQ(g_stretched[0].cx, 1);
  // In blue, green, red order this is the second vertex's colour: the single sample is also the
  // last one.
  EXPECT_EQ(g_stretched[0].pixels[0], (std::array<BYTE, 3>{255, 0, 0}));
  EXPECT_GT(g_stretched[0].src.right, g_stretched[0].src.left);
}

TEST_F(GradientFillTest, VerticalRectangleShowsEveryFourthRow) {
  TRIVERTEX v[2] = {V(0, 0, 0, 0, 0), V(10, 100, 0, 200, 0)};
  GRADIENT_RECT mesh = {0, 1};
  ASSERT_TRUE(Begin({0, 0, 10, 100}, GRADIENT_FILL_RECT_V));
  ASSERT_TRUE(Fill(v, 2, &mesh, 1, GRADIENT_FILL_RECT_V));
  ASSERT_EQ(g_stretched.size(), 1u);
  const Stretched& s = g_stretched[0];
  EXPECT_EQ(s.cx, 2);
  // Rows 0, 4, ... 96 give 25 samples, and the end row 99 adds one more.
  EXPECT_EQ(s.cy, 26);
  const Corner a{0, 0, {0, 0, 0}}, b{9, 99, {0, 200, 0}}, c{0, 99, {0, 200, 0}};
  // Two samples a row put row k's first at 2 * k. For k = 10 the row is 40 and green is 200 * 40 /
  // 99, about 81.
  for (LONG k = 0; k + 1 < s.cy; ++k) EXPECT_TRUE(Near(s.pixels[2 * k][1], Barycentric(a, b, c, 0, 4 * k, 1))) << k;
  EXPECT_EQ(s.pixels[2 * 25][1], 200);
}

TEST_F(GradientFillTest, BadEntriesAreDroppedAndDegenerateShapesDrawNothing) {
  TRIVERTEX v[3] = {V(0, 5, 10, 0, 0), V(50, 5, 20, 0, 0), V(90, 5, 30, 0, 0)};
  GRADIENT_TRIANGLE flat = {0, 1, 2};
  ASSERT_TRUE(Begin({0, 0, 100, 10}, GRADIENT_FILL_TRIANGLE));
  EXPECT_TRUE(Fill(v, 3, &flat, 1, GRADIENT_FILL_TRIANGLE));
  EXPECT_TRUE(g_stretched.empty());

  TRIVERTEX r[2] = {V(0, 0, 9, 9, 9), V(20, 20, 9, 9, 9)};
  r[1].Red = 0x09FF;  // only the high byte counts
  GRADIENT_RECT mesh[2] = {{0, 2}, {0, 1}};
  ASSERT_TRUE(Begin({0, 0, 20, 20}, GRADIENT_FILL_RECT_H));
  EXPECT_TRUE(Fill(r, 2, mesh, 2, GRADIENT_FILL_RECT_H));
  ASSERT_EQ(g_stretched.size(), 1u) << "the entry naming vertex 2 of 2 is skipped";
  EXPECT_EQ(g_stretched[0].cx, 2) << "one flat colour: two samples";
  // Too few vertices or an unknown mode fails the whole call, unlike a bad entry, which is skipped
  // while the call succeeds.
  EXPECT_FALSE(Fill(r, 1, mesh, 1, GRADIENT_FILL_RECT_H));
  EXPECT_FALSE(Fill(r, 2, mesh, 1, 7));
}

TEST_F(GradientFillTest, FillWithoutBeginDrawsNothing) {
  TRIVERTEX r[2] = {V(0, 0, 1, 2, 3), V(20, 20, 4, 5, 6)};
  GRADIENT_RECT mesh = {0, 1};
  EXPECT_FALSE(Fill(r, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
  // Left equals right, so this bound has no width and begin refuses it.
  RECTL empty = {5, 0, 5, 9};
  EXPECT_FALSE(grad->entries.pfnBegin(grad, &empty, GRADIENT_FILL_RECT_H, Capture));
}

TEST_F(GradientFillTest, WideTriangleEdgesDoNotOverflow) {
  // The right edge moves 32000 pixels a line: its 16.16 slope needs more than 32 bits to form.
  TRIVERTEX v[3] = {V(-32000, 0, 0, 0, 0), V(-32000, 2, 0, 0, 0), V(32000, 2, 255, 0, 0)};
  GRADIENT_TRIANGLE mesh = {0, 1, 2};
  ASSERT_TRUE(Begin({-32000, 0, 32000, 2}, GRADIENT_FILL_TRIANGLE));
  ASSERT_TRUE(Fill(v, 3, &mesh, 1, GRADIENT_FILL_TRIANGLE));
  // The edge covers 64000 pixels in two lines; 64000 * 65536 is 4194304000, above the signed
  // 32-bit limit of 2147483647. Each right end is taken at the line's bottom, hence 0 and then
  // 32000.
  ASSERT_EQ(g_stretched.size(), 2u);
  EXPECT_EQ(g_stretched[0].dst.left, -32000);
  EXPECT_EQ(g_stretched[0].dst.right, 0);
  EXPECT_EQ(g_stretched[1].dst.left, -32000);
  EXPECT_EQ(g_stretched[1].dst.right, 32000);
}

}  // namespace
