// Line attributes, lines, rectangles, polylines, whole paths and path clips as the module writes
// them, decoded.
#include <gtest/gtest.h>

#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/engine_builders.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

using vectest::Figure;
using vectest::PathFromFigures;
using vectest::PathFromPixels;
using vectest::VecDevice;
using xlstream::AttrEnum;
using xlstream::AttrInt;
using xlstream::AttrNumbers;
using xlstream::AttrTypeName;
using xlstream::AttrXY;
using Names = std::vector<std::string>;

// Relative points of a LineRelPath or BezierRelPath as (x, y) pairs from its data.
using Pt = std::pair<int, int>;
std::vector<Pt> RelativePoints(const xldump::Operator& op) {
  std::vector<Pt> points;
  const bool bytes = AttrEnum(op, "PointType") == "eSByte";
  const auto& data = op.data.bytes;
  const size_t size = bytes ? 2 : 4;
  for (size_t i = 0; i + size <= data.size(); i += size) {
    if (bytes) {
      points.push_back({static_cast<signed char>(data[i]), static_cast<signed char>(data[i + 1])});
    } else {
      points.push_back(
          {static_cast<int16_t>(data[i] | data[i + 1] << 8), static_cast<int16_t>(data[i + 2] | data[i + 3] << 8)});
    }
  }
  return points;
}

TEST(XlLineAttributes, CachesAndClamps) {
  VecDevice d;
  PDEV* p = d.pdev();
  PDL_SetLineJoin(p, JOIN_MITER);
  PDL_SetLineJoin(p, JOIN_MITER);
  PDL_SetLineCap(p, ENDCAP_BUTT);
  PDL_SetMiterLimit(p, 0.5f);
  PDL_SetMiterLimit(p, 300.0f);
  PDL_SetPenWidth(p, 0);
  PDL_SetPenWidth(p, 1);
  const auto v = d.Take();
  EXPECT_EQ(v.operatorNames(), (Names{"SetLineJoin", "SetLineCap", "SetMiterLimit", "SetMiterLimit", "SetPenWidth"}));
  EXPECT_EQ(AttrEnum(*v.first("SetLineJoin"), "LineJoinStyle"), "eMiterJoin");
  EXPECT_EQ(AttrEnum(*v.first("SetLineCap"), "LineCapStyle"), "eButtCap");
  const auto limits = v.all("SetMiterLimit");
  EXPECT_EQ(AttrInt(*limits[0], "MiterLength"), 1);
  EXPECT_EQ(AttrInt(*limits[1], "MiterLength"), 300);
  EXPECT_EQ(AttrTypeName(*limits[1], "MiterLength"), "uint16");
  EXPECT_EQ(AttrInt(*v.first("SetPenWidth"), "PenWidth"), 1);
  // Right after a page start a miter limit of 0.0 is taken as already sent.
  PDL_ResetGraphicsState(p);
  PDL_SetMiterLimit(p, 0.0f);
  EXPECT_EQ(d.Take().operators().size(), 0u);
}

TEST(XlLineAttributes, CustomDashKeepsTwentyEntries) {
  VecDevice d;
  FLOAT_LONG dashes[25];
  for (int i = 0; i < 25; ++i) dashes[i].l = i + 1;
  FLOAT_LONG state{};
  PDL_LineType_CUSTOM(d.pdev(), nullptr, FALSE, 25, dashes, state);
  PDL_LineType_CUSTOM(d.pdev(), nullptr, FALSE, 25, dashes, state);
  const auto v = d.Take();
  ASSERT_EQ(v.count("SetLineDash"), 1u);
  const auto lengths = AttrNumbers(*v.first("SetLineDash"), "LineDashStyle");
  ASSERT_TRUE(lengths);
  ASSERT_EQ(lengths->size(), 20u);
  EXPECT_EQ((*lengths)[0], 12);    // 1 x 600 / 50
  EXPECT_EQ((*lengths)[19], 240);  // 20 x 12
}

// Dash lengths are 16-bit: a longer dash is held at the longest the attribute holds, a negative
// one at none, never wrapped into a dash of another length.
TEST(XlLineAttributes, CustomDashLengthsAreHeldToSixteenBits) {
  VecDevice d;
  FLOAT_LONG dashes[3];
  dashes[0].l = 10;
  dashes[1].l = 6000;  // 72000 dots at 600 dpi
  dashes[2].l = -1;
  FLOAT_LONG state{};
  PDL_LineType_CUSTOM(d.pdev(), nullptr, FALSE, 3, dashes, state);
  const auto v = d.Take();
  ASSERT_EQ(v.count("SetLineDash"), 1u);
  EXPECT_EQ(AttrNumbers(*v.first("SetLineDash"), "LineDashStyle"), (std::vector<double>{120, 65535, 0}));
}

TEST(XlShapes, LinesRectanglesAndPolylines) {
  VecDevice d;
  PDEV* p = d.pdev();
  ASSERT_TRUE(PDL_DrawLine(p, {100, 100}, {40, 130}));
  auto v = d.Take();
  EXPECT_EQ(v.operatorNames(), (Names{"NewPath", "SetCursor", "LineRelPath", "SetBrushSource", "PaintPath"}));
  EXPECT_EQ(RelativePoints(*v.first("LineRelPath")), (std::vector<Pt>{{-60, 30}}));
  // One point: a (+1, +1) dot.
  const POINTL one[1] = {{5, 5}};
  ASSERT_TRUE(PDL_DrawPolyline(p, one, 1, 0, 1));
  v = d.Take();
  EXPECT_EQ(RelativePoints(*v.first("LineRelPath")), (std::vector<Pt>{{1, 1}}));
  // A closed triangle whose last point is not its first gets a closing point.
  const POINTL tri[3] = {{0, 0}, {100, 0}, {50, 50}};
  ASSERT_TRUE(PDL_DrawPolyline(p, tri, 3, 8, 2));
  v = d.Take();
  EXPECT_EQ(RelativePoints(*v.first("LineRelPath")), (std::vector<Pt>{{0, 0}, {100, 0}, {-50, 50}, {-50, -50}}));
  EXPECT_TRUE(v.containsInOrder({"LineRelPath", "CloseSubPath", "SetPenSource", "PaintPath"}));
  // Count 0 writes nothing; an unknown paint mode of a rectangle writes nothing and fails.
  EXPECT_TRUE(PDL_DrawPolyline(p, tri, 0, 0, 1));
  const RECTL r{1, 2, 3, 4};
  EXPECT_FALSE(PDL_DrawShape(p, &r, 4));
  EXPECT_EQ(d.Take().operators().size(), 0u);
  // Both paints of a rectangle: a rectangle path painted with pen and brush.
  ASSERT_TRUE(PDL_DrawShape(p, &r, 3));
  EXPECT_EQ(d.Take().operatorNames(), (Names{"NewPath", "SetCursor", "LinePath", "CloseSubPath", "PaintPath"}));
}

TEST(XlShapes, PointListLengthForms) {
  for (DWORD n : {63u, 64u}) {
    VecDevice d;
    std::vector<POINTL> points;
    for (DWORD i = 0; i < n; ++i) points.push_back({static_cast<LONG>(i * 3), static_cast<LONG>(i % 2 ? 5 : 0)});
    ASSERT_TRUE(PDL_DrawPolyline(d.pdev(), points.data(), n, 0, 1));
    const auto v = d.Take();
    const auto* list = v.first("LineRelPath");
    ASSERT_NE(list, nullptr);
    // n - 1 relative points and the leading (0, 0): one-byte length below 64 points.
    EXPECT_EQ(AttrInt(*list, "NumberOfPoints"), static_cast<int64_t>(n));
    EXPECT_EQ(list->data.tag, n < 64 ? 0xFB : 0xFA) << n;
  }
}

TEST(XlPaths, SubpathsAreRelativeAndSimplified) {
  VecDevice d;
  // Four points on a straight line in one direction become one segment; a figure that turns
  // back keeps its points; a curve keeps its triples.
  PATHOBJ* ppo = PathFromFigures({
      Figure{{{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false},
      Figure{{{100, 100}, {120, 100}, {110, 100}, {110, 130}}, false},
      Figure{{{200, 200}, {210, 180}, {230, 180}, {240, 200}}, true, true},
  });
  ASSERT_TRUE(PDL_SendPath(d.pdev(), ppo, 1));
  const auto v = d.Take();
  EXPECT_EQ(v.operatorNames(), (Names{"NewPath", "SetCursor", "LineRelPath", "SetCursor", "LineRelPath", "SetCursor",
                                      "BezierRelPath", "CloseSubPath"}));
  const auto lists = v.all("LineRelPath");
  EXPECT_EQ(RelativePoints(*lists[0]), (std::vector<Pt>{{0, 0}, {30, 0}}));
  EXPECT_EQ(RelativePoints(*lists[1]), (std::vector<Pt>{{0, 0}, {20, 0}, {-10, 0}, {0, 30}}));
  EXPECT_EQ(RelativePoints(*v.first("BezierRelPath")), (std::vector<Pt>{{10, -20}, {30, -20}, {40, 0}}));
  const auto cursors = v.all("SetCursor");
  EXPECT_EQ(AttrXY(*cursors[2], "Point"), (xlstream::XY{200, 200}));
  EngDeletePath(ppo);
}

TEST(XlPaths, ModelPointLimits) {
  VecDevice d(false, 2086);
  std::vector<POINTL> points;
  for (int i = 0; i < 4095; ++i) points.push_back({i % 100, i / 100});
  EXPECT_FALSE(PDL_DrawPolyline(d.pdev(), points.data(), 4095, 0, 1));
  EXPECT_EQ(d.Take().operators().size(), 0u);
  EXPECT_TRUE(PDL_DrawPolyline(d.pdev(), points.data(), 4094, 0, 1));
  EXPECT_TRUE(PDL_CheckPointLimit(d.pdev(), 1499, 3));
  EXPECT_FALSE(PDL_CheckPointLimit(d.pdev(), 1500, 3));
  // Models not listed have no limit.
  VecDevice other(false, 2045);
  EXPECT_TRUE(PDL_CheckPointLimit(other.pdev(), 1000000, 2));
}

// Two groups of models swap their limits with the path-limits feature bit (0x20000) of the
// capability word; the others keep theirs whatever the bit says.
TEST(XlPaths, PointLimitsFollowTheFeatureBitWhereTheModelSaysSo) {
  struct Case {
    DWORD model;
    bool feature;
    DWORD polyline, path, bezier;
  };
  const Case cases[] = {
      {2065, false, 32767, 32767, 4095}, {2065, true, 16386, 18726, 4095}, {2072, false, 16386, 18726, 4095},
      {2072, true, 32767, 32767, 4095},  {2046, false, 32767, 4095, 1500}, {2046, true, 32767, 4095, 1500},
      {2084, true, 16386, 18726, 4095},  {2091, true, 32767, 32767, 4095},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << (c.feature ? " with" : " without") << " the bit");
    VecDevice d(false, c.model);
    d.dev.SetPrivateField(private_field::CapabilityWord, c.feature ? 0x20000 : 0);
    const DWORD limits[] = {c.polyline, c.path, c.bezier};
    for (DWORD kind = 1; kind <= 3; ++kind) {
      EXPECT_TRUE(PDL_CheckPointLimit(d.pdev(), limits[kind - 1] - 1, kind)) << "form " << kind;
      EXPECT_FALSE(PDL_CheckPointLimit(d.pdev(), limits[kind - 1], kind)) << "form " << kind;
    }
  }
}

TEST(XlPaths, ClipToPathOnceAndOnlyWhereItMeets) {
  VecDevice d;
  const RECTL parts[2] = {{0, 0, 100, 50}, {0, 50, 50, 100}};
  CLIPOBJ* clip = EngBld_ClipFromRects(parts, 2);
  RECTL bounds{};
  BOOL visible = FALSE;
  ASSERT_TRUE(PDL_ClipToPath(d.pdev(), clip, nullptr, &bounds, &visible));
  EXPECT_TRUE(visible);
  EXPECT_EQ(bounds.right, 100);
  EXPECT_EQ(bounds.bottom, 100);
  auto v = d.Take();
  EXPECT_EQ(v.count("SetClipReplace"), 1u);
  EXPECT_EQ(AttrEnum(*v.first("SetFillMode"), "FillMode"), "eEvenOdd");
  // The same clip object again: nothing.
  ASSERT_TRUE(PDL_ClipToPath(d.pdev(), clip, nullptr, &bounds, &visible));
  EXPECT_EQ(d.Take().operators().size(), 0u);
  // A rectangle clip in between forces it out again.
  const RECTL r{0, 0, 10, 10};
  PDL_SetClipRect(d.pdev(), &r);
  d.Discard();
  ASSERT_TRUE(PDL_ClipToPath(d.pdev(), clip, nullptr, &bounds, &visible));
  EXPECT_EQ(d.Take().count("SetClipReplace"), 1u);
  // Bounds that miss the caller's rectangle: nothing written, not visible.
  PDL_ResetClipRect(d.pdev());
  d.Discard();
  const RECTL far{500, 500, 600, 600};
  ASSERT_TRUE(PDL_ClipToPath(d.pdev(), clip, &far, &bounds, &visible));
  EXPECT_FALSE(visible);
  EXPECT_EQ(d.Take().operators().size(), 0u);
  EngDeleteClip(clip);
}

}  // namespace

namespace {

TEST(XlPaths, PolygonClipsFromTheBlitCursor) {
  VecDevice d;
  struct {
    DWORD count = 3;
    DWORD reserved[5] = {};
    POINTL points[3] = {{10, 10}, {50, 0}, {-20, 30}};
  } triangle;
  PolygonClipRecord* records[1] = {reinterpret_cast<PolygonClipRecord*>(&triangle)};
  PolygonClipCursor cursor{{nullptr, nullptr}, records};
  ASSERT_TRUE(PDL_ClipToPolygon(d.pdev(), &cursor, 0));
  EXPECT_EQ(cursor.next, records + 1);
  const auto v = d.Take();
  EXPECT_EQ(v.operatorNames(), (Names{"NewPath", "SetCursor", "LineRelPath", "CloseSubPath", "SetClipReplace"}));
  EXPECT_EQ(RelativePoints(*v.first("LineRelPath")), (std::vector<Pt>{{0, 0}, {50, 0}, {-20, 30}}));
  EXPECT_EQ(d.state()->vector.clipState, kXlClipPolygon);
}

TEST(XlCursor, TextCursorCarriesThePageOffset) {
  VecDevice d;
  d.state()->pageFields.placementOffsetX = 100;
  d.state()->pageFields.placementOffsetY = -20;
  const POINTL p{5, 50};
  PDL_MoveTextCursor(d.pdev(), &p, TRUE);
  PDL_MoveTextCursor(d.pdev(), &p, TRUE);  // always sent
  const auto v = d.Take();
  ASSERT_EQ(v.count("SetCursor"), 2u);
  EXPECT_EQ(AttrXY(*v.first("SetCursor"), "Point"), (xlstream::XY{105, 30}));
}

}  // namespace
