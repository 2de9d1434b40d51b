/*
 * Converts paths to rectangles with the scan converter and compares the result, pixel by pixel,
 * with a reference worked out from the same polygons. PathOf builds the engine path, Convert runs
 * the converter and gathers its chain of records into a coverage map, and ExpectPixels holds that
 * map against the reference. The parameterised tests run under both fill rules and both grouping
 * values, while the later ones choose their own. Polygon points are in sixteenths of a pixel and
 * rectangles in whole pixels, which is why points are written as pixel * 16.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "contracts/device/pdev.h"
#include "contracts/device/transform_block.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "render/geometry/scan_converter.h"
#include "support/render/render_test_device.h"
#include "support/geometry/geometry_oracle.h"

namespace {

using geomtest::Coverage;
using geomtest::Polygon;

// The converter, the coverage map and the reference loops all use this one area, with right and
// bottom exclusive, so they have to change together.
constexpr RECTL kDevice{0, 0, 400, 300};
constexpr auto Anywhere = [](LONG, LONG) { return true; };

// The caller owns the returned path and deletes it with EngDeletePath. A polygon needs at least
// one point, since p[0] is read unchecked.
PATHOBJ* PathOf(const std::vector<Polygon>& polygons) {
  PATHOBJ* ppo = EngCreatePath();
  for (const Polygon& p : polygons) {
    PATHOBJ_bMoveTo(ppo, p[0]);
    // The move has already placed the first point, so only the others are sent as lines. Closing
    // the figure adds the edge back to the start: a triangle is one move, two line points and the
    // close.
    std::vector<POINTFIX> rest(p.begin() + 1, p.end());
    if (!rest.empty()) PATHOBJ_bPolyLineTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
    PATHOBJ_bCloseFigure(ppo);
  }
  return ppo;
}

struct Result {
  bool ok = false;
  Coverage cover{kDevice};
  int records = 0;
  bool recordsSound = true;  // counts within 256, bounds cover their rectangles
};

Result Convert(ScanConverter* c, PATHOBJ* ppo, CLIPOBJ* pco, FLONG fill, DWORD grouping) {
  Result r;
  ScanRecordHead first{};
  // Starts nonzero so that the check for 0 after the call shows the converter really wrote it.
  DWORD more = 7;
  r.ok = ScanConv_Convert(c, ppo, pco, &first, fill, grouping, &more) != FALSE;
  EXPECT_EQ(more, 0u);
  // An empty result leaves records at 0 and is not walked; the loop below would otherwise report
  // its zero count as unsound.
  if (!r.ok || first.cRects == 0) return r;
  const ScanRecordHead* h = &first;
  while (h != nullptr) {
    ++r.records;
    if (h->cRects == 0 || h->cRects > SCAN_RECORD_RECTS) r.recordsSound = false;
    for (ULONG i = 0; i < h->cRects; ++i) {
      const RECTL& q = h->prcl[i];
      // A rectangle must have width and height and lie within its record's bounds. Bounds larger
      // than needed are accepted.
      if (q.left >= q.right || q.top >= q.bottom || q.left < h->rclBounds.left || q.right > h->rclBounds.right ||
          q.top < h->rclBounds.top || q.bottom > h->rclBounds.bottom) {
        r.recordsSound = false;
      }
      r.cover.Add(q);
    }
    // The first record is a bare head on the stack; the later ones are larger records with the
    // head inside them.
    h = h->pNext != nullptr ? &h->pNext->head : nullptr;
  }
  return r;
}

// Every pixel of the device against the reference (the polygons' rows, and a further condition
// on each pixel); each covered once at most.
template <class Also>
void ExpectPixels(const Result& r, const std::vector<Polygon>& polys, bool winding, Also also, const char* what) {
  // A failed ASSERT leaves only this helper, so the calling test goes on and still frees its path
  // and clip.
  ASSERT_TRUE(r.ok) << what;
  EXPECT_TRUE(r.recordsSound) << what;
  EXPECT_EQ(r.cover.outside, 0) << what;
  int wrong = 0;
  for (LONG y = kDevice.top; y < kDevice.bottom; ++y) {
    const std::vector<bool> row = geomtest::RowInside(polys, y, kDevice.left, kDevice.right, winding);
    for (LONG x = kDevice.left; x < kDevice.right; ++x) {
      const int got = r.cover.At(x, y);
      // The row starts at kDevice.left, hence the offset. Comparing with exactly 1 or 0 also
      // catches a pixel covered twice.
      const int expected = row[static_cast<size_t>(x - kDevice.left)] && also(x, y) ? 1 : 0;
      // The short circuit raises the count only on a mismatch. The first five are listed and the
      // rest only counted, so one bad shape cannot flood the log.
      if (got != expected && ++wrong <= 5) ADD_FAILURE() << what << ": pixel " << x << "," << y << " covered " << got;
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

class ScanConverterTest : public ::testing::TestWithParam<std::tuple<FLONG, DWORD>> {
 protected:
  void SetUp() override {
    rendertest::EnsureDriverHeap();
    // Without SCAN_POLYGON_CLIPS complex clips take the rectangle method, which needs no device
    // here; the turned-page test passes both.
    conv = ScanConv_Create(nullptr, kDevice.left, kDevice.top, kDevice.right, kDevice.bottom, 0);
    ASSERT_NE(conv, nullptr);
  }
  void TearDown() override {
    ScanConv_Delete(conv);
    // The limit outlives the converter, and one test lowers it. Restoring it here works even when
    // an assertion ends that test early.
    EngCtl_SetPathBatchLimit(64);
  }
  FLONG fill() const { return std::get<0>(GetParam()); }
  bool winding() const { return fill() == FP_WINDINGMODE; }
  DWORD grouping() const { return std::get<1>(GetParam()); }
  ScanConverter* conv = nullptr;
};

// Random (mostly self-crossing) polygons, partly off the device, several figures a path.
TEST_P(ScanConverterTest, RandomPolygonsFollowThePixelRule) {
  // A fixed seed for each parameter pair lets a failure be repeated.
  std::mt19937 rng(1000 + static_cast<unsigned>(fill() * 10 + grouping()));
  for (int round = 0; round < 12; ++round) {
    std::vector<Polygon> polys;
    const int figures = 1 + round % 3;
    for (int f = 0; f < figures; ++f) {
      // Gives 3 to 27 points in a box reaching 40 pixels past the device's sides and 30 past its
      // top and bottom, so edges get cut at each border.
      polys.push_back(geomtest::RandomPolygon(rng, 3 + static_cast<int>(rng() % 25), {-40 * 16, -30 * 16, 440 * 16, 330 * 16}));
    }
    PATHOBJ* ppo = PathOf(polys);
    const Result r = Convert(conv, ppo, nullptr, fill(), grouping());
    ExpectPixels(r, polys, winding(), Anywhere, "random polygon");
    EngDeletePath(ppo);
  }
}

// Simple (star-shaped) polygons: the filled pixel count is the polygon's exact area to within
// what its outline can gain or lose.
TEST_P(ScanConverterTest, SimplePolygonsCoverTheirArea) {
  std::mt19937 rng(77);
  for (int round = 0; round < 10; ++round) {
    const int n = 5 + static_cast<int>(rng() % 60);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(std::uniform_real_distribution<double>(0, 2 * M_PI)(rng));
    // The points must be visited in order of angle. Unsorted, the outline would cross itself and
    // the area formula would no longer match the filled pixels.
    std::sort(angles.begin(), angles.end());
    Polygon p;
    for (double a : angles) {
      // Radii of 30 to 140 pixels around (200, 150) keep the shape on the device, with y from 10
      // to 290, so no area is lost to cutting.
      const double rad = std::uniform_real_distribution<double>(30, 140)(rng) * 16;
      p.push_back({static_cast<LONG>(200 * 16 + rad * std::cos(a)), static_cast<LONG>(150 * 16 + rad * std::sin(a))});
    }
    double perimeter = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      // The modulo brings in the closing edge from the last point to the first.
      const POINTFIX a = p[i], b = p[(i + 1) % p.size()];
      perimeter += std::hypot(b.x - a.x, b.y - a.y) / 16;
    }
    PATHOBJ* ppo = PathOf({p});
    const Result r = Convert(conv, ppo, nullptr, fill(), grouping());
    ASSERT_TRUE(r.ok);
    // Halves the doubled area, then divides by 16 * 16 to get pixels: a square 10 pixels wide has
    // sides of 160, a doubled area of 51200, and gives 100.
    const double area = std::fabs(geomtest::TwiceArea(p)) / 2 / 256;
    EXPECT_NEAR(static_cast<double>(r.cover.Total()), area, perimeter + 4) << "round " << round;
    ExpectPixels(r, {p}, winding(), Anywhere, "simple polygon");
    EngDeletePath(ppo);
  }
}

// A figure that reaches the converter in several batches keeps the edges between them and
// closes to its own first point.
TEST_P(ScanConverterTest, FiguresSplitAcrossBatchesStayWhole) {
  // Must be lowered before the conversion, so that the figures are cut between their points.
  EngCtl_SetPathBatchLimit(4);
  std::mt19937 rng(5);
  const std::vector<Polygon> polys{geomtest::Star(9, 150 * 16, 140 * 16, 120 * 16, 40 * 16),
                                   geomtest::RandomPolygon(rng, 11, {200 * 16, 20 * 16, 390 * 16, 280 * 16})};
  PATHOBJ* ppo = PathOf(polys);
  const Result r = Convert(conv, ppo, nullptr, fill(), grouping());
  ExpectPixels(r, polys, winding(), Anywhere, "split figures");
  EngDeletePath(ppo);
}

// A comb wider than 256 spans on one line continues in further records.
TEST_P(ScanConverterTest, MoreThan256SpansOnALineContinueInNewRecords) {
  Polygon comb{{0, 0}};
  // The vertical edges stand one pixel apart with a slanted edge between neighbours. A row between
  // 10 and 200 is crossed 600 times: by 300 verticals, 299 slants and the edge from the origin.
  for (int t = 0; t < 300; ++t) {
    comb.push_back({(t + 1) * 16 + 8, 200 * 16});
    comb.push_back({(t + 1) * 16 + 8, 10 * 16});
  }
  comb.push_back({390 * 16, 0});
  PATHOBJ* ppo = PathOf({comb});
  const Result r = Convert(conv, ppo, nullptr, fill(), grouping());
  EXPECT_GE(r.records, 2);
  ExpectPixels(r, {comb}, winding(), Anywhere, "comb");
  EngDeletePath(ppo);
}

// Complex clips by the rectangle method: the fill is the path within the union of the clip's
// rectangles; without a path it is the union itself.
TEST_P(ScanConverterTest, ComplexClipsCutToTheUnionOfTheirRectangles) {
  std::mt19937 rng(31);
  for (int round = 0; round < 8; ++round) {
    std::vector<RECTL> rects;
    // The clip grows from 3 rectangles in the first round to 66 in the last.
    for (int i = 0; i < 3 + round * 9; ++i) {
      const LONG x = static_cast<LONG>(rng() % 380), y = static_cast<LONG>(rng() % 280);
      // Rectangles may overlap and reach past the device, to 463 across and 341 down. Overlaps
      // must still cover a pixel once, and the overhang must be cut.
      rects.push_back({x, y, x + 5 + static_cast<LONG>(rng() % 80), y + 3 + static_cast<LONG>(rng() % 60)});
    }
    CLIPOBJ* clip = EngBld_ClipFromRects(rects.data(), static_cast<ULONG>(rects.size()));
    ASSERT_NE(clip, nullptr);
    auto inClip = [&](LONG x, LONG y) {
      return std::any_of(rects.begin(), rects.end(),
                         [&](const RECTL& q) { return x >= q.left && x < q.right && y >= q.top && y < q.bottom; });
    };
    const std::vector<Polygon> polys{geomtest::RandomPolygon(rng, 9, {-20 * 16, -20 * 16, 420 * 16, 320 * 16})};
    PATHOBJ* ppo = PathOf(polys);
    Result r = Convert(conv, ppo, clip, fill(), grouping());
    ExpectPixels(r, polys, winding(), inClip, "polygon in a complex clip");
    EngDeletePath(ppo);
    const RECTL box{35, 20, 300, 250};
    PATHOBJ* rect = EngBld_PathFromRect(&box);
    r = Convert(conv, rect, clip, fill(), grouping());
    const Polygon boxPolygon{{35 * 16, 20 * 16}, {300 * 16, 20 * 16}, {300 * 16, 250 * 16}, {35 * 16, 250 * 16}};
    ExpectPixels(r, {boxPolygon}, winding(), inClip, "rectangle in a complex clip");
    EngDeletePath(rect);
    r = Convert(conv, nullptr, clip, fill(), grouping());
    // The reference needs a polygon, so the whole device stands in for the absent path and inClip
    // alone decides each pixel.
    const Polygon device{{0, 0}, {400 * 16, 0}, {400 * 16, 300 * 16}, {0, 300 * 16}};
    ExpectPixels(r, {device}, winding(), inClip, "clip alone");
    EngDeleteClip(clip);
  }
}

TEST_P(ScanConverterTest, TheRightShapeOfALineIsKeptWhenTheLeftOneMissesTheClip) {
  // Both triangles span rows 10 to 90. The first ends at x = 40, left of the clip's edge at 80,
  // while the second lies wholly inside and covers about 80 * 80 / 2 = 3200 pixels, well over the
  // 1000 asked for below.
  const std::vector<Polygon> polys{{{10 * 16, 10 * 16}, {40 * 16, 10 * 16}, {40 * 16, 90 * 16}},
                                   {{100 * 16, 10 * 16}, {180 * 16, 10 * 16}, {140 * 16, 90 * 16}}};
  const RECTL area{80, 0, 300, 200};
  CLIPOBJ* clip = EngBld_ClipFromRects(&area, 1);
  PATHOBJ* ppo = PathOf(polys);
  const Result r = Convert(conv, ppo, clip, fill(), grouping());
  ExpectPixels(r, polys, winding(), [](LONG x, LONG) { return x >= 80; }, "two shapes");
  EXPECT_GT(r.cover.Total(), 1000);
  EngDeletePath(ppo);
  EngDeleteClip(clip);
}

// Each TEST_P runs four times, once for each pairing of fill rule and grouping.
INSTANTIATE_TEST_SUITE_P(RulesAndGrouping, ScanConverterTest,
                         ::testing::Combine(::testing::Values(FP_ALTERNATEMODE, FP_WINDINGMODE),
                                            ::testing::Values(DWORD{0}, SCAN_GROUP_CONNECTED)));

class ScanConverterCases : public ::testing::Test {
 protected:
  void SetUp() override {
    rendertest::EnsureDriverHeap();
    conv = ScanConv_Create(nullptr, kDevice.left, kDevice.top, kDevice.right, kDevice.bottom, 0);
  }
  void TearDown() override { ScanConv_Delete(conv); }
  ScanConverter* conv = nullptr;
};

TEST_F(ScanConverterCases, ARectangleRoundsItsCornersUpToWholePixels) {
  struct Case {
    POINTFIX a, b;
    RECTL want;
  } cases[] = {{{0, 0}, {16, 16}, {0, 0, 1, 1}}, {{8, 8}, {24, 24}, {1, 1, 2, 2}}, {{17, 40}, {100, 33}, {2, 3, 7, 3}}};
  for (const Case& c : cases) {
    const Polygon p{{c.a.x, c.a.y}, {c.b.x, c.a.y}, {c.b.x, c.b.y}, {c.a.x, c.b.y}};
    PATHOBJ* ppo = PathOf({p});
    ScanRecordHead first{};
    DWORD more = 0;
    ASSERT_TRUE(ScanConv_Convert(conv, ppo, nullptr, &first, FP_ALTERNATEMODE, 0, &more));
    if (c.want.top == c.want.bottom) {
      EXPECT_EQ(first.cRects, 0u);
    } else {
      ASSERT_EQ(first.cRects, 1u);
      EXPECT_EQ(first.prcl[0].left, c.want.left);
      EXPECT_EQ(first.prcl[0].top, c.want.top);
      EXPECT_EQ(first.prcl[0].right, c.want.right);
      EXPECT_EQ(first.prcl[0].bottom, c.want.bottom);
      EXPECT_EQ(first.pNext, nullptr);
    }
    EngDeletePath(ppo);
  }
}

TEST_F(ScanConverterCases, NothingToDrawIsTrueWithAnEmptyRecordAndCurvesAreRefused) {
  const RECTL far{500, 500, 600, 600};
  PATHOBJ* outside = EngBld_PathFromRect(&far);
  // Starts with a count of 3, so the zero expected below must come from the converter.
  ScanRecordHead first{{1, 1, 1, 1}, 3, nullptr, nullptr};
  DWORD more = 0;
  EXPECT_TRUE(ScanConv_Convert(conv, outside, nullptr, &first, FP_ALTERNATEMODE, 0, &more));
  EXPECT_EQ(first.cRects, 0u);
  EXPECT_EQ(first.prcl, nullptr);
  EngDeletePath(outside);
  PATHOBJ* curve = EngCreatePath();
  PATHOBJ_bMoveTo(curve, {0, 0});
  // Two control points and an end point make one curve from the current point.
  POINTFIX ctrl[3] = {{160, 0}, {160, 160}, {0, 160}};
  PATHOBJ_bPolyBezierTo(curve, ctrl, 3);
  EXPECT_FALSE(ScanConv_Convert(conv, curve, nullptr, &first, FP_ALTERNATEMODE, 0, &more));
  EngDeletePath(curve);
  // With neither path nor clip there is no area to fill, which is a failure, unlike a path that
  // merely misses the device.
  EXPECT_FALSE(ScanConv_Convert(conv, nullptr, nullptr, &first, FP_ALTERNATEMODE, 0, &more));
  EXPECT_FALSE(ScanConv_SetCallbacks(conv, nullptr, nullptr, nullptr));
}

TEST_F(ScanConverterCases, ASelfOverlappingStarFillsItsCentreOnlyByWinding) {
  // Joining every second of five points winds the outline twice round the centre. Two is even, so
  // the alternate rule leaves it empty, while the winding rule fills it; the tips are wound once.
  const Polygon star = geomtest::StarPolygon(5, 2, 200 * 16, 150 * 16, 120 * 16);
  PATHOBJ* ppo = PathOf({star});
  for (FLONG fill : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
    const Result r = Convert(conv, ppo, nullptr, fill, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.cover.At(200, 150), fill == FP_WINDINGMODE ? 1 : 0);
    EXPECT_EQ(r.cover.At(200, 60), 1) << "a tip is filled either way";
  }
  EngDeletePath(ppo);
}

// The polygon method on a page turned by 90 degrees: the page's clip rectangles are mapped to
// the device and the fill is the path within them.
TEST(ScanConverterTurnedPage, ComplexClipsGoThroughThePageTransform) {
  rendertest::EnsureDriverHeap();
  rendertest::RenderTestDevice pdev;
  TransformBlock block{};
  pdev->pXform = &block;  // mapped through the device's plain page-transform table
  block.xf.bActive = 1;
  block.xf.ulAngle = 90;
  const LONG pageWidth = kDevice.bottom;  // the turned page's width is the device's height
  block.xf.mxPage = {0, 1, -1, 0, 0, static_cast<FLOAT>(pageWidth)};  // (x, y) -> (y, w - x)
  ScanConverter* conv = ScanConv_Create(pdev.get(), kDevice.left, kDevice.top, kDevice.right, kDevice.bottom,
                                        SCAN_POLYGON_CLIPS);
  std::mt19937 rng(90);
  std::vector<RECTL> pageRects, deviceRects;
  for (int i = 0; i < 70; ++i) {  // more than one batch of the clip
    const LONG x = static_cast<LONG>(rng() % 280), y = static_cast<LONG>(rng() % 380);
    pageRects.push_back({x, y, x + 4 + static_cast<LONG>(rng() % 40), y + 4 + static_cast<LONG>(rng() % 40)});
  }
  // The turn makes the page's right edge the device's top, so left and right swap roles to keep
  // top below bottom in value. Page {10, 20, 50, 40} becomes device {20, 250, 40, 290}.
  for (const RECTL& r : pageRects) deviceRects.push_back({r.top, pageWidth - r.right, r.bottom, pageWidth - r.left});
  CLIPOBJ* clip = EngBld_ClipFromRects(pageRects.data(), static_cast<ULONG>(pageRects.size()));
  // The engine's clip is in page space; its bounds as the transform layer would give them.
  clip->rclBounds = kDevice;
  const std::vector<Polygon> polys{geomtest::Star(7, 200 * 16, 150 * 16, 140 * 16, 60 * 16)};
  PATHOBJ* ppo = PathOf(polys);
  // One converter, path and clip serve both rules, so a conversion must leave them fit for the
  // next.
  for (FLONG fill : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
    const Result r = Convert(conv, ppo, clip, fill, SCAN_GROUP_CONNECTED);
    ExpectPixels(r, polys, fill == FP_WINDINGMODE,
                 [&](LONG x, LONG y) {
                   return std::any_of(deviceRects.begin(), deviceRects.end(), [&](const RECTL& q) {
                     return x >= q.left && x < q.right && y >= q.top && y < q.bottom;
                   });
                 },
                 "turned page");
  }
  EngDeletePath(ppo);
  EngDeleteClip(clip);
  ScanConv_Delete(conv);
  // block is declared after pdev and destroyed before it, so the pointer is cleared while both
  // still exist.
  pdev->pXform = nullptr;
}

}  // namespace
