// Paths: building, enumeration in batches with subpath flags and Béziers, bounds, bad input.
#include <gtest/gtest.h>

#include <vector>

#include "engine_test_util.h"

using namespace engtest;

namespace {

TEST(PathEnumeration, LinesAndBeziersComeInRecordsWithSubpathFlags) {
  Path p(EngCreatePath());
  std::vector<POINTFIX> lines;
  for (int i = 1; i <= 10; ++i) lines.push_back(POINTFIX{i * 16, 0});
  POINTFIX bez[6] = {{0, 16}, {16, 16}, {16, 32}, {32, 32}, {48, 48}, {64, 64}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(p.get(), POINTFIX{0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(p.get(), lines.data(), 10));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(p.get(), bez, 6));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(p.get()));
  ASSERT_TRUE(PATHOBJ_bMoveTo(p.get(), POINTFIX{100, 100}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(p.get(), lines.data(), 2));
  EXPECT_EQ(p->fl & PO_BEZIERS, PO_BEZIERS);
  EXPECT_EQ(p->cCurves, 10u + 2u + 2u);

  EngCtl_SetPathBatchLimit(4);
  auto recs = PathRecords(p.get());
  EngCtl_SetPathBatchLimit(0);
  // Figure 1: start + 10 line points in batches of at most 4, then two Béziers of 3 points.
  ASSERT_GE(recs.size(), 5u);
  EXPECT_EQ(recs[0].flags, PD_BEGINSUBPATH | PD_RESETSTYLE);
  EXPECT_EQ(recs[0].pts.size(), 4u);
  EXPECT_EQ(recs[0].pts[0].x, 0);
  std::size_t linePoints = 0, bezPoints = 0, i = 0;
  for (; i < recs.size() && !(recs[i].flags & PD_ENDSUBPATH); ++i) {
    if (recs[i].flags & PD_BEZIERS) {
      EXPECT_EQ(recs[i].pts.size() % 3, 0u);
      bezPoints += recs[i].pts.size();
    } else {
      linePoints += recs[i].pts.size();
    }
  }
  ASSERT_LT(i, recs.size());
  EXPECT_EQ(recs[i].flags & (PD_BEZIERS | PD_CLOSEFIGURE), PD_BEZIERS | PD_CLOSEFIGURE);
  bezPoints += recs[i].pts.size();
  EXPECT_EQ(linePoints, 11u);
  EXPECT_EQ(bezPoints, 6u);
  // Figure 2: start and two points, open.
  ASSERT_EQ(i + 2, recs.size());
  EXPECT_EQ(recs[i + 1].flags, PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH);
  EXPECT_EQ(recs[i + 1].pts.size(), 3u);
  EXPECT_EQ(recs[i + 1].pts[0].x, 100);

  RECTFX b;
  PATHOBJ_vGetBounds(p.get(), &b);
  EXPECT_EQ(b.xLeft, 0);
  EXPECT_EQ(b.xRight, 160);
  EXPECT_EQ(b.yBottom, 100);
}

TEST(PathEnumeration, ClosedFigureRestartsAtItsStart) {
  Path p(EngCreatePath());
  POINTFIX a[2] = {{16, 0}, {16, 16}}, c[1] = {{32, 32}};
  PATHOBJ_bMoveTo(p.get(), POINTFIX{0, 0});
  PATHOBJ_bPolyLineTo(p.get(), a, 2);
  PATHOBJ_bCloseFigure(p.get());
  PATHOBJ_bPolyLineTo(p.get(), c, 1);
  auto recs = PathRecords(p.get());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].pts[0].x, 0);  // the new figure starts at the closed one's start
  EXPECT_EQ(recs[1].pts[1].x, 32);
}

TEST(PathEnumeration, BadInputFailsCleanly) {
  PATHDATA pd{};
  EXPECT_FALSE(PATHOBJ_bEnum(nullptr, &pd));
  EXPECT_EQ(pd.count, 0u);
  Path p(EngCreatePath());
  EXPECT_FALSE(PATHOBJ_bEnum(p.get(), &pd));  // empty path
  POINTFIX q[2] = {{1, 1}, {2, 2}};
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(p.get(), q, 2));  // no current point
  PATHOBJ_bMoveTo(p.get(), POINTFIX{0, 0});
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(p.get(), q, 2));  // not a multiple of three
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(p.get(), nullptr, 2));
  RECTFX b{1, 1, 1, 1};
  PATHOBJ_vGetBounds(nullptr, &b);
  EXPECT_EQ(b.xRight, 0);
  EngDeletePath(nullptr);
}

// Deleted paths are handed out again with their storage: a new path carries nothing of the old
// one (figures, flags, enumeration, clipped-line state), and the deleted pointer stays refused.
TEST(PathReuse, ANewPathStartsEmptyAndADeletedOneIsRefused) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    PATHOBJ* old = EngCreatePath();
    ASSERT_NE(old, nullptr);
    POINTFIX pts[3] = {{17, 0}, {16, 16}, {0, 16}};
    POINTFIX bez[3] = {{8, 8}, {9, 9}, {10, 10}};
    ASSERT_TRUE(PATHOBJ_bMoveTo(old, POINTFIX{0, 0}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(old, pts, 3));
    ASSERT_TRUE(PATHOBJ_bPolyBezierTo(old, bez, 3));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(old));
    PATHDATA pd{};
    PATHOBJ_vEnumStart(old);
    PATHOBJ_bEnum(old, &pd);  // part way through an enumeration
    EngDeletePath(old);
    EXPECT_FALSE(PATHOBJ_bMoveTo(old, POINTFIX{0, 0}));

    Path fresh(EngCreatePath());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->fl, 0u);
    EXPECT_EQ(fresh->cCurves, 0u);
    EXPECT_FALSE(PATHOBJ_bEnum(fresh.get(), &pd));
    POINTFIX q[1] = {{32, 48}};
    EXPECT_FALSE(PATHOBJ_bPolyLineTo(fresh.get(), q, 1));  // no current point of the old path
    ASSERT_TRUE(PATHOBJ_bMoveTo(fresh.get(), POINTFIX{16, 16}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(fresh.get(), q, 1));
    auto recs = PathRecords(fresh.get());
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].flags, PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH);
    ASSERT_EQ(recs[0].pts.size(), 2u);
    EXPECT_EQ(recs[0].pts[0].x, 16);
    EXPECT_EQ(recs[0].pts[1].y, 48);
    EXPECT_EQ(fresh->fl, PO_ALL_INTEGERS);
  }
}

TEST(PathBuilders, PolygonsAndRectangles) {
  POINTL tri[3] = {{0, 0}, {10, 0}, {0, 10}};
  ULONG n = 3;
  Path p(EngBld_PathFromPolygons(tri, &n, 1));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->fl & PO_ALL_INTEGERS, PO_ALL_INTEGERS);
  auto recs = PathRecords(p.get());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].flags, PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH | PD_CLOSEFIGURE);
  EXPECT_EQ(recs[0].pts.size(), 3u);
  EXPECT_EQ(EngBld_PathFromPolygons(nullptr, &n, 1), nullptr);
}

}  // namespace

namespace {

TEST(ClipLines, RunsOfVisiblePixelsAlongEachLine) {
  // A horizontal line from x 0 to 20 and a vertical one, through a clip of two boxes.
  POINTFIX pts[3] = {{0, 5 * 16}, {20 * 16, 5 * 16}, {20 * 16, 25 * 16}};
  Path p(EngBld_PathFromPoints(pts, 3, FALSE));
  RECTL boxes[2] = {{2, 0, 5, 30}, {10, 0, 30, 10}};
  Clip c(EngBld_ClipFromRects(boxes, 2));
  Surface s = MakeBitmap(40, 40, BMF_1BPP);
  PATHOBJ_vEnumStartClipLines(p.get(), c.get(), s.get(), nullptr);
  // Room for a single run per call: the first line's two runs come in two calls.
  ULONG buf[(sizeof(CLIPLINE) + 3) / 4];
  auto* cl = reinterpret_cast<CLIPLINE*>(buf);
  ASSERT_TRUE(PATHOBJ_bEnumClipLines(p.get(), sizeof(CLIPLINE), cl));
  ASSERT_EQ(cl->c, 1u);
  EXPECT_EQ(cl->ptfxA.x, 0);
  EXPECT_EQ(cl->arun[0].iStart, 2);
  EXPECT_EQ(cl->arun[0].iStop, 4);
  ASSERT_TRUE(PATHOBJ_bEnumClipLines(p.get(), sizeof(CLIPLINE), cl));
  EXPECT_EQ(cl->arun[0].iStart, 10);
  EXPECT_EQ(cl->arun[0].iStop, 19);  // the last pixel of a line is left out
  // The vertical line from (20, 5) down: visible while y < 10.
  EXPECT_FALSE(PATHOBJ_bEnumClipLines(p.get(), sizeof(CLIPLINE), cl));
  EXPECT_EQ(cl->ptfxA.y, 5 * 16);
  EXPECT_EQ(cl->c, 1u);
  EXPECT_EQ(cl->arun[0].iStart, 0);
  EXPECT_EQ(cl->arun[0].iStop, 4);
  EXPECT_FALSE(PATHOBJ_bEnumClipLines(p.get(), sizeof(CLIPLINE), cl));
  EXPECT_EQ(cl->c, 0u);
  EXPECT_FALSE(PATHOBJ_bEnumClipLines(p.get(), 4, cl));
  EXPECT_FALSE(PATHOBJ_bEnumClipLines(nullptr, sizeof(CLIPLINE), cl));
}

}  // namespace
