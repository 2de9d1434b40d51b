/*
 * Tests scan conversion, which turns a path into rectangles, and path widening, which turns a line
 * into the outline of its stroke, both obtained through the service query of a test device. A
 * conversion is started on a path and then read record by record until the flag says no more
 * follow; widening is begun on a path and hands out pieces that enumerate their points like a
 * path. The last test chains the two, feeding a piece's callbacks to the scan converter. Pixel
 * results are compared with separately computed coverage. The fixture compares driver heap blocks
 * before and after, so a test must release what it obtained.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contracts/services/gdi_services_interface.h"
#include "core/geometry/path_widening_interface.h"
#include "contracts/device/pdev.h"
#include "core/geometry/scan_conversion_interface.h"
#include "contracts/services/service_objects.h"
#include "core/transform/transform_block.h"
#include "plat/engine_builders.h"
#include "plat/kernel_control.h"
#include "support/core/test_pdev.h"
#include "support/geometry/geometry_oracle.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"
#include "core/transform/gdi_services_provider.h"

namespace {

using geomtest::Polygon;

// Builds one figure per polygon. Points are 28.4 fixed point, so 16 units make a pixel. A polygon
// needs at least one point, since p[0] is read unchecked. The caller owns the path and frees it
// with EngDeletePath.
PATHOBJ* PathOf(const std::vector<Polygon>& polygons, bool closed = true) {
  PATHOBJ* ppo = EngCreatePath();
  for (const Polygon& p : polygons) {
    PATHOBJ_bMoveTo(ppo, p[0]);
    std::vector<POINTFIX> rest(p.begin() + 1, p.end());
    PATHOBJ_bPolyLineTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
    if (closed) PATHOBJ_bCloseFigure(ppo);
  }
  return ppo;
}

class GeometryInterfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver heap has to exist before its live blocks are counted at the end of this setup.
    CoreTest_EnsureDriverHeap();
    pdev->GdiInfo.ulHorzRes = 400;
    pdev->GdiInfo.ulVertRes = 300;
    gdi = GdiServicesInterface{*GDIIF_Template(), pdev.get()};
    pdev->pGdiServices = &gdi;
    blocks = XlHeapLiveBlocks(QIF_DriverHeap());
  }
  void TearDown() override {
    // The device points at a member of this fixture, so the pointer is dropped before the members
    // are destroyed.
    pdev->pGdiServices = nullptr;
    EXPECT_EQ(XlHeapLiveBlocks(QIF_DriverHeap()), blocks) << "a driver heap block was left behind";
  }
  // The caller gives the object back with QIF_Release; otherwise the block count in TearDown
  // fails.
  ScanConversionObject* Scan() {
    PVOID object = nullptr;
    EXPECT_TRUE(SVC_QueryInterface(pdev.get(), QIF_SCAN_CONVERSION, &object));
    return static_cast<ScanConversionObject*>(object);
  }
  PathWideningObject* Widen() {
    PVOID object = nullptr;
    EXPECT_TRUE(SVC_QueryInterface(pdev.get(), QIF_PATH_WIDENING, &object));
    return static_cast<PathWideningObject*>(object);
  }
  // Walks every record of the started conversion; the flag says whether another follows.
  geomtest::Coverage Walk(ScanConversionObject* s, int* records = nullptr) {
    geomtest::Coverage cover({0, 0, 400, 300});
    int n = 0;
    // Starting at 1 forces a first call. The flag comes back with each record, so the last record
    // is still added before the loop ends.
    for (DWORD more = 1; more != 0;) {
      ScanRectRecord rec{};
      // A refusal ends the walk, since the flag can't be relied on to stop the loop then.
      if (!s->entries.pfnNext(s, &rec, &more)) {
        ADD_FAILURE() << "a record was refused";
        break;
      }
      ++n;
      for (ULONG i = 0; i < rec.cRects; ++i) cover.Add(rec.prcl[i]);
    }
    if (records != nullptr) *records = n;
    return cover;
  }
  TestPdev pdev;
  GdiServicesInterface gdi{};
  SIZE_T blocks = 0;
};

// Without a page transform the object is still made, over the device surface: a fill by
// rectangles would otherwise always fail.
TEST_F(GeometryInterfaces, ScanConversionIsHandedOutWithoutAPageTransform) {
  ScanConversionObject* s = Scan();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flTransform, 0u);
  EXPECT_EQ(s->rclPage.right, 400);
  EXPECT_EQ(s->rclPage.bottom, 300);
  EXPECT_FALSE(s->entries.pfnNext(s, nullptr, nullptr)) << "nothing started: no converter";
  QIF_Release(QIF_SCAN_CONVERSION, s);
}

TEST_F(GeometryInterfaces, RecordsComeOneByOneAndTheWalkEndsClean) {
  ScanConversionObject* s = Scan();
  // Each of the 300 teeth goes down to y 200 and back up to y 10 at the same x, half a pixel past
  // a whole one: tooth 0 stands at 24 / 16 = 1.5. Rows between are crossed hundreds of times,
  // which yields more rectangles than one record carries.
  Polygon comb{{0, 0}};
  for (int t = 0; t < 300; ++t) {
    comb.push_back({(t + 1) * 16 + 8, 200 * 16});
    comb.push_back({(t + 1) * 16 + 8, 10 * 16});
  }
  comb.push_back({390 * 16, 0});
  PATHOBJ* ppo = PathOf({comb});
  ASSERT_TRUE(s->entries.pfnStart(s, ppo, nullptr, FP_ALTERNATEMODE, 0));
  int records = 0;
  const geomtest::Coverage cover = Walk(s, &records);
  // With a single record the walk would never have to resume.
  EXPECT_GE(records, 2);
  for (LONG y = 0; y < 300; ++y) {
    const std::vector<bool> row = geomtest::RowInside({comb}, y, 0, 400, false);
    for (LONG x = 0; x < 400; ++x) ASSERT_EQ(cover.At(x, y), row[static_cast<size_t>(x)] ? 1 : 0) << x << "," << y;
  }
  ScanRectRecord rec{};
  DWORD more = 5;
  EXPECT_FALSE(s->entries.pfnNext(s, &rec, &more)) << "after the last record";
  EXPECT_EQ(s->ppo, nullptr) << "the inputs are cleared";
  EngDeletePath(ppo);
  QIF_Release(QIF_SCAN_CONVERSION, s);
}

TEST_F(GeometryInterfaces, StartingAgainMidWalkConvertsOnlyTheNewPath) {
  ScanConversionObject* s = Scan();
  const RECTL a{10, 10, 100, 100}, b{200, 50, 260, 80};
  PATHOBJ* first = EngBld_PathFromRect(&a);
  PATHOBJ* second = EngBld_PathFromRect(&b);
  ASSERT_TRUE(s->entries.pfnStart(s, first, nullptr, FP_ALTERNATEMODE, 0));
  ScanRectRecord rec{};
  DWORD more = 0;
  ASSERT_TRUE(s->entries.pfnNext(s, &rec, &more));
  // The first path has been read for one record only; starting again must drop whatever remains of
  // it.
  ASSERT_TRUE(s->entries.pfnStart(s, second, nullptr, FP_ALTERNATEMODE, 0));
  const geomtest::Coverage cover = Walk(s);
  // The second rectangle is 260 - 200 by 80 - 50 pixels, 1800 in all; anything left of the first
  // would raise the total.
  EXPECT_EQ(cover.Total(), 60 * 30);
  EXPECT_EQ(cover.At(220, 60), 1);
  EngDeletePath(first);
  EngDeletePath(second);
  QIF_Release(QIF_SCAN_CONVERSION, s);
}

TEST_F(GeometryInterfaces, TransformFlagsFollowThePageTransformAndRefreshRebuildsOnChange) {
  TransformBlock* block = nullptr;
  ASSERT_TRUE(XF_Create(&block));
  pdev->pXform = block;
  pdev->bXformMode = 1;
  // An angle of 90 gives the rotated flag and a scale of 50 the reduced one. The page is 300 by
  // 400 where the device surface is 400 by 300, so a bottom of 400 shows that the page rectangle
  // was taken.
  block->xf.bActive = 1;
  block->xf.ulAngle = 90;
  block->xf.eScale = 50;
  block->xf.rclPage = {0, 0, 300, 400};
  ScanConversionObject* s = Scan();
  EXPECT_EQ(s->flTransform, SCAN_XF_ROTATED | SCAN_XF_REDUCED);
  EXPECT_EQ(s->rclPage.bottom, 400);
  const RECTL r{0, 0, 10, 10};
  PATHOBJ* ppo = EngBld_PathFromRect(&r);
  ASSERT_TRUE(s->entries.pfnStart(s, ppo, nullptr, FP_ALTERNATEMODE, 0));
  ScanConverter* before = s->pConverter;
  EXPECT_EQ(s->entries.pfnRefresh(s, pdev.get()), before) << "unchanged flags keep the converter";
  // An offset adds a flag, which makes the refresh build another converter. The flags are checked
  // and not the address, because a new block may land where the old one was.
  block->xf.lOffsetX = 5;
  ScanConverter* after = s->entries.pfnRefresh(s, pdev.get());
  EXPECT_NE(after, nullptr);
  EXPECT_EQ(s->flTransform, SCAN_XF_ROTATED | SCAN_XF_REDUCED | SCAN_XF_OFFSET);
  EngDeletePath(ppo);
  QIF_Release(QIF_SCAN_CONVERSION, s);
  // The device lets go of the block before it is destroyed, and the block must be gone before
  // TearDown counts the heap.
  pdev->pXform = nullptr;
  pdev->bXformMode = 0;
  XF_Destroy(block);
}

struct Batch {
  FLONG flags;
  ULONG count;
};
// Restarts the enumeration and notes flags and count of each batch. The call that returns FALSE
// still delivers points, so its batch is stored before the loop breaks; the guard stops an
// enumeration that never ends.
std::vector<Batch> Batches(WidenPiece* piece) {
  std::vector<Batch> out;
  piece->pfnEnumStart(nullptr, &piece->po);
  for (int guard = 0; guard < 100; ++guard) {
    PATHDATA pd{};
    const BOOL more = piece->pfnEnum(nullptr, &piece->po, &pd);
    out.push_back({pd.flags, pd.count});
    if (!more) break;
  }
  return out;
}

TEST_F(GeometryInterfaces, WidenedPiecesEnumerateAsOneOrTwoSubpaths) {
  PathWideningObject* w = Widen();
  ASSERT_NE(w, nullptr);
  WidenPiece* piece = nullptr;
  DWORD more = 0;
  EXPECT_FALSE(w->entries.pfnNextPiece(w, &piece, &more)) << "no path given";
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  // A width of 20 pixels puts 10 on either side of the line, which is 160 in fixed point.
  la.elWidth.e = 20;
  const Polygon box{{800, 800}, {3200, 800}, {3200, 3200}, {800, 3200}};
  PATHOBJ* closed = PathOf({box}, true);
  ASSERT_TRUE(w->entries.pfnBegin(w, closed, nullptr, &la));
  ASSERT_TRUE(w->entries.pfnNextPiece(w, &piece, &more));
  EXPECT_EQ(more, 0u);
  auto batches = Batches(piece);
  ASSERT_EQ(batches.size(), 2u) << "a closed figure: two rings";
  for (const Batch& b : batches) {
    EXPECT_EQ(b.flags & (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE),
              PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
  }
  // The piece's point total must agree with what the enumeration hands out.
  EXPECT_EQ(piece->po.cCurves, batches[0].count + batches[1].count);
  PATHOBJ* open = PathOf({box}, false);
  // The same object takes a new path without being released first.
  ASSERT_TRUE(w->entries.pfnBegin(w, open, nullptr, &la));
  ASSERT_TRUE(w->entries.pfnNextPiece(w, &piece, &more));
  batches = Batches(piece);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH) << "an open line: one subpath, not closed";
  RECTFX bounds{};
  piece->pfnGetBounds(nullptr, &piece->po, &bounds);
  // The box starts at 800 and ends at 3200, so the outline reaches from 640 to 3360.
  EXPECT_EQ(bounds.xLeft, 800 - 160);
  EXPECT_EQ(bounds.yBottom, 3200 + 160);
  EngDeletePath(closed);
  EngDeletePath(open);
  QIF_Release(QIF_PATH_WIDENING, w);
}

// The two sides of 1250 points form one subpath of 2500: 1024 + 1024 + 452. The middle batch spans
// both arrays, with the 226 points left of one and 798 of the other. Only the first batch begins
// the subpath and only the last ends it.
TEST_F(GeometryInterfaces, ALongOutlineGoesOutInBatchesOf1024) {
  std::vector<POINTFIX> a(1250), b(1250);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = {static_cast<LONG>(i), 0};
    b[i] = {static_cast<LONG>(i), 16};
  }
  // Filled in by hand, without a widening object. The piece only points into the two vectors,
  // which must stay unchanged while it is enumerated.
  WidenPiece piece{};
  piece.pfnEnumStart = WidenPiece_EnumStart;
  piece.pfnEnum = WidenPiece_Enum;
  piece.pfnGetBounds = WidenPiece_GetBounds;
  piece.pFirst = a.data();
  piece.cFirst = 1250;
  piece.pSecond = b.data();
  piece.cSecond = 1250;
  const auto batches = Batches(&piece);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].count, 1024u);
  EXPECT_EQ(batches[1].count, 1024u);
  EXPECT_EQ(batches[2].count, 452u);
  EXPECT_EQ(batches[0].flags, PD_BEGINSUBPATH);
  EXPECT_EQ(batches[1].flags, 0u);
  EXPECT_EQ(batches[2].flags, PD_ENDSUBPATH);
  // A piece function without a piece reports the fault and touches nothing.
  XlClearDebugOutput();
  WidenPiece_EnumStart(nullptr, nullptr);
  EXPECT_NE(XlDebugOutputUtf8().find("Assertion failed: cwlqif ("), std::string::npos);
}

// A wide curved line widened by interface 18 and filled through interface 16 with the piece's
// own enumeration: the pixels are the stroke's.
TEST_F(GeometryInterfaces, AWidenedPieceScanConvertsThroughItsOwnEnumeration) {
  PathWideningObject* w = Widen();
  ScanConversionObject* s = Scan();
  PATHOBJ* ppo = EngCreatePath();
  PATHOBJ_bMoveTo(ppo, {60 * 16, 200 * 16});
  POINTFIX curve[3] = {{120 * 16, 40 * 16}, {260 * 16, 40 * 16}, {340 * 16, 220 * 16}};
  PATHOBJ_bPolyBezierTo(ppo, curve, 3);
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  // A stroke of 40 covers the pixels up to 20 from the curve, the distance tested below.
  la.elWidth.e = 40;
  la.iEndCap = ENDCAP_BUTT;
  ASSERT_TRUE(w->entries.pfnBegin(w, ppo, nullptr, &la));
  WidenPiece* piece = nullptr;
  DWORD more = 0;
  ASSERT_TRUE(w->entries.pfnNextPiece(w, &piece, &more));
  EXPECT_EQ(piece->po.fl & PO_BEZIERS, 0u) << "the outline is flat";
  // The converter pulls its points from the piece through these callbacks, so the widening object
  // is kept until the walk is over. Winding mode also fills places where the outline overlaps
  // itself, which alternate mode could leave open.
  ASSERT_TRUE(s->entries.pfnStartWithCallbacks(s, &piece->po, piece->pfnEnumStart, piece->pfnEnum,
                                               piece->pfnGetBounds, nullptr, FP_WINDINGMODE, 1));
  const geomtest::Coverage cover = Walk(s);
  // The reference: the same curve sampled finely, every pixel within 20 of it (well inside or
  // well outside, away from the butt ends).
  std::vector<std::pair<double, double>> samples;
  // Evaluates the cubic Bézier at 2001 points from the same control points, here in pixels without
  // the factor of 16.
  for (int i = 0; i <= 2000; ++i) {
    const double t = i / 2000.0, u = 1 - t;
    samples.push_back({u * u * u * 60 + 3 * u * u * t * 120 + 3 * u * t * t * 260 + t * t * t * 340,
                       u * u * u * 200 + 3 * u * u * t * 40 + 3 * u * t * t * 40 + t * t * t * 220});
  }
  int wrong = 0, checked = 0;
  for (LONG y = 0; y < 300; y += 2) {
    for (LONG x = 0; x < 400; x += 2) {
      // Finds the closest sample by trying them all. Pixels between 18.5 and 21.5 away are
      // skipped, as rounding decides those, and so are pixels nearest to one of the first five
      // samples or the last four.
      double d = 1e9;
      size_t nearest = 0;
      for (size_t i = 0; i < samples.size(); ++i) {
        const double di = std::hypot(samples[i].first - x, samples[i].second - y);
        if (di < d) d = di, nearest = i;
      }
      // Beyond the butt ends the nearest point is an end point: left out.
      if (std::fabs(d - 20) < 1.5 || nearest < 5 || nearest + 5 > samples.size()) continue;
      ++checked;
      // Counts each mismatch but prints only the first four, so a broken fill doesn't flood the
      // log.
      if ((cover.At(x, y) == 1) != (d < 20) && ++wrong < 5) ADD_FAILURE() << x << "," << y << " distance " << d;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Makes sure the skipping above hasn't left too few pixels for a count of zero to mean anything.
  EXPECT_GT(checked, 1000);
  EngDeletePath(ppo);
  QIF_Release(QIF_SCAN_CONVERSION, s);
  QIF_Release(QIF_PATH_WIDENING, w);
}

}  // namespace
