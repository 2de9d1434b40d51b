// The path entries of the vector path (stroke, fill, stroke and fill, paint, line-to), checked by
// decoding the primitives they write: a table of paths by line attributes and fill modes.
#include <gtest/gtest.h>

#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/engine_builders.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

using vectest::Figure;
using vectest::PathFromFigures;
using vectest::PathFromPixels;
using vectest::VecDevice;
using xlstream::AttrInt;
using xlstream::AttrEnum;
using xlstream::AttrNumbers;
using xlstream::AttrXY;
using Names = std::vector<std::string>;

using PFN_Stroke = BOOL (*)(PDEV*, SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using PFN_Fill = BOOL (*)(PDEV*, SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using PFN_StrokeFill = BOOL (*)(PDEV*, SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                POINTL*, MIX, FLONG);

// Calls the path entries through the device's slot table and compares the operators they write
// with expected lists and attributes. The fixture holds one device and two brushes, and paths are
// built from pixel coordinates. The device remembers the pen, line attributes, fill mode and clip
// it has sent, so a test either resets that state between cases or repeats a call to show that
// nothing is sent twice. The last test uses its own device, whose module cannot clip. In this mix
// both the foreground and the background byte are 0x0D, R2_COPYPEN.
constexpr MIX kCopyPen = 0x0D0D;

// Zeroing the structure leaves fl at 0, which means a cosmetic line, and leaves out any dash. A
// cosmetic width is the integer member of elWidth; tests that switch to LA_GEOMETRIC have to set
// the float member instead, since both share the same storage.
LINEATTRS Cosmetic(ULONG join = JOIN_MITER, ULONG cap = ENDCAP_BUTT) {
  LINEATTRS la{};
  la.iJoin = join;
  la.iEndCap = cap;
  la.elWidth.l = 1;
  la.eMiterLimit = 10.0f;
  return la;
}

// The operator names after the line-attribute and pen set-up: from the first NewPath on.
Names From(const xlstream::JobView& v, const std::string& first) {
  const auto at = v.indexOf(first);
  // An operator that was never written gives an empty list, so the comparison fails with a
  // readable difference instead of reading past the end.
  if (!at) return {};
  Names names = v.operatorNames();
  return Names(names.begin() + static_cast<long>(*at), names.end());
}

class VecPath : public ::testing::Test {
 protected:
  // Strokes with the black brush and hands the entry no surface. The entry is fetched from the
  // slot table on each call, so what runs is whatever the device has in that slot.
  BOOL Stroke(PATHOBJ* ppo, LINEATTRS* la, CLIPOBJ* pco = nullptr, XFORMOBJ* pxo = nullptr) {
    auto fn = Vec_Slot<PFN_Stroke>(d.pdev(), GFX_STROKEPATH);
    return fn(d.pdev(), nullptr, ppo, pco, pxo, black, nullptr, la, kCopyPen);
  }
  // Fills with the gray brush, so a stroke and a fill in the same test use different brushes.
  BOOL Fill(PATHOBJ* ppo, FLONG options = FP_ALTERNATEMODE, CLIPOBJ* pco = nullptr, MIX mix = kCopyPen) {
    auto fn = Vec_Slot<PFN_Fill>(d.pdev(), GFX_FILLPATH);
    return fn(d.pdev(), nullptr, ppo, pco, gray, nullptr, mix, options);
  }
  // Runs before the fixture's members are destroyed, so the device still exists while the brushes
  // are deleted.
  void TearDown() override {
    EngBld_DeleteBrush(black);
    EngBld_DeleteBrush(gray);
  }
  VecDevice d;
  BRUSHOBJ* black = EngBld_SolidBrush(0x000000);
  BRUSHOBJ* gray = EngBld_SolidBrush(0x808080);
};

struct StrokeCase {
  const char* name;
  std::vector<Figure> figures;
  ULONG join;
  Names expected;  // from the first NewPath: a shape after its pen, a general path before it
};

const Names kLine{"NewPath", "SetCursor", "LineRelPath", "SetBrushSource", "PaintPath"};
// LinePath and CloseSubPath tell a recognised rectangle from other outlines, which go out as
// LineRelPath.
const Names kRectangle{"NewPath", "SetCursor", "LinePath", "CloseSubPath", "SetBrushSource", "PaintPath"};
// The same operators as for a single line: the closing edge of a triangle is written as a line
// step, without CloseSubPath.
const Names kPolyline{"NewPath", "SetCursor", "LineRelPath", "SetBrushSource", "PaintPath"};

TEST_F(VecPath, StrokeWritesOneShapeWhereThePathIsOne) {
  // The outlines are judged by their geometry, not by where they start. The point (50, 10) lies on
  // the top edge between (10, 10) and (100, 10), so a figure starting there is still the box (10,
  // 10) - (100, 60). Round joins take the rectangle off that short form, and a figure that runs
  // out and back along one line shrinks to that line. A curve or a second figure needs the general
  // path.
  const std::vector<StrokeCase> cases = {
      {"open line", {{{{10, 10}, {200, 50}}, false}}, JOIN_MITER, kLine},
      {"rectangle of four points", {{{{10, 10}, {100, 10}, {100, 60}, {10, 60}}, true}}, JOIN_MITER, kRectangle},
      {"rectangle of five points", {{{{10, 10}, {100, 10}, {100, 60}, {10, 60}, {10, 10}}, true}}, JOIN_MITER,
       kRectangle},
      {"rectangle starting mid-edge", {{{{50, 10}, {100, 10}, {100, 60}, {10, 60}, {10, 10}}, true}}, JOIN_MITER,
       kRectangle},
      {"rectangle starting mid-edge, closed again",
       {{{{50, 10}, {100, 10}, {100, 60}, {10, 60}, {10, 10}, {50, 10}}, true}}, JOIN_MITER, kRectangle},
      {"rectangle with round joins", {{{{10, 10}, {100, 10}, {100, 60}, {10, 60}}, true}}, JOIN_ROUND, kPolyline},
      {"triangle", {{{{10, 10}, {100, 10}, {50, 80}}, true}}, JOIN_MITER, kPolyline},
      {"there and back", {{{{10, 10}, {90, 40}, {10, 10}}, true}}, JOIN_MITER, kLine},
      {"curve", {{{{10, 10}, {40, 0}, {70, 90}, {100, 10}}, false, true}}, JOIN_MITER,
       {"NewPath", "SetCursor", "BezierRelPath", "SetPenSource", "SetSourceTxMode", "SetPaintTxMode", "SetROP",
        "SetBrushSource", "PaintPath"}},
      {"two figures",
       {{{{10, 10}, {50, 10}, {50, 50}}, true}, {{{100, 100}, {150, 100}, {150, 150}}, true}},
       JOIN_MITER,
       {"NewPath", "SetCursor", "LineRelPath", "CloseSubPath", "SetCursor", "LineRelPath", "CloseSubPath",
        "SetPenSource", "SetSourceTxMode", "SetPaintTxMode", "SetROP", "SetBrushSource", "PaintPath"}},
  };
  for (const StrokeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PATHOBJ* ppo = PathFromFigures(c.figures);
    LINEATTRS la = Cosmetic(c.join);
    d.Discard();
    // Makes the device forget what earlier cases sent. Otherwise the curve and the two figures
    // would find the pen and the ROP already in force, and the SetPenSource and SetROP they expect
    // would be missing.
    PDL_ResetGraphicsState(d.pdev());
    PDL_ResetPageState(d.pdev());
    EXPECT_TRUE(Stroke(ppo, &la));
    const auto v = d.Take();
    EXPECT_EQ(From(v, "NewPath"), c.expected);
    EngDeletePath(ppo);
  }
}

TEST_F(VecPath, RectangleStrokeCarriesItsCorners) {
  // Starts in the middle of the top edge, so the corners checked below can only come from the
  // recognised box and not from the first point of the path.
  PATHOBJ* ppo = PathFromPixels({{50, 10}, {100, 10}, {100, 60}, {10, 60}, {10, 10}}, true);
  LINEATTRS la = Cosmetic();
  ASSERT_TRUE(Stroke(ppo, &la));
  const auto v = d.Take();
  const auto* path = v.first("LinePath");
  ASSERT_NE(path, nullptr);
  // The five corners of the box (10, 10) - (100, 60), starting at its top-left.
  const auto* cursor = v.first("SetCursor");
  EXPECT_EQ(AttrXY(*cursor, "Point"), (xlstream::XY{10, 10}));
  // Four corners and the return to the first one.
  EXPECT_EQ(AttrInt(*path, "NumberOfPoints"), 5);
  EngDeletePath(ppo);
}

TEST_F(VecPath, LineAttributesGoOutOnceEach) {
  PATHOBJ* ppo = PathFromPixels({{0, 0}, {10, 0}}, false);
  // A cosmetic style is read from the integer members, a geometric one from the floats.
  FLOAT_LONG dashes[2];
  dashes[0].l = 2;
  dashes[1].l = 1;
  LINEATTRS la = Cosmetic(JOIN_BEVEL, ENDCAP_ROUND);
  la.elWidth.l = 3;
  la.eMiterLimit = 300.0f;
  la.cstyle = 2;
  // The structure only points to the local array, which has to stay alive for as long as la is
  // used with it.
  la.pstyle = dashes;
  ASSERT_TRUE(Stroke(ppo, &la));
  auto v = d.Take();
  const auto* width = v.first("SetPenWidth");
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(AttrInt(*width, "PenWidth"), 3);
  EXPECT_EQ(AttrEnum(*v.first("SetLineJoin"), "LineJoinStyle"), "eBevelJoin");
  EXPECT_EQ(AttrEnum(*v.first("SetLineCap"), "LineCapStyle"), "eRoundCap");
  EXPECT_EQ(AttrInt(*v.first("SetMiterLimit"), "MiterLength"), 300);
  // A cosmetic dash at 600 dpi: entries times 600 / 50.
  EXPECT_EQ(AttrNumbers(*v.first("SetLineDash"), "LineDashStyle"), (std::vector<double>{24, 12}));
  // The same attributes again send none of them.
  ASSERT_TRUE(Stroke(ppo, &la));
  v = d.Take();
  // All five counts are unsigned, so the sum is zero only if each of them is.
  EXPECT_EQ(v.count("SetPenWidth") + v.count("SetLineJoin") + v.count("SetLineCap") + v.count("SetMiterLimit") +
                v.count("SetLineDash"),
            0u);
  // Alternate and solid lines.
  la.fl = LA_ALTERNATE;
  ASSERT_TRUE(Stroke(ppo, &la));
  v = d.Take();
  // The dash array is still attached to la, yet LA_ALTERNATE wins and gives one dot on, one dot
  // off.
  EXPECT_EQ(AttrNumbers(*v.first("SetLineDash"), "LineDashStyle"), (std::vector<double>{1, 1}));
  la.fl = 0;
  la.cstyle = 0;
  la.pstyle = nullptr;
  ASSERT_TRUE(Stroke(ppo, &la));
  v = d.Take();
  // A dash was in force until now, so going back to solid has to be written out; sending nothing
  // would leave the alternate dots on.
  EXPECT_EQ(AttrInt(*v.first("SetLineDash"), "SolidLine"), 0);
  EngDeletePath(ppo);
}

TEST_F(VecPath, GeometricPenWidthUnderTransforms) {
  PATHOBJ* ppo = PathFromPixels({{0, 0}, {10, 0}}, false);
  LINEATTRS la = Cosmetic();
  la.fl = LA_GEOMETRIC;
  // World units, to be scaled by the transform; a geometric pen reads the float member.
  la.elWidth.e = 4.0f;
  struct Case {
    XFORML m;
    bool accepted;
    int width;
  };
  // The width is 4 times the scale: 2 gives 8, and 0.1 gives 0.4, which is raised to the least
  // width of 1. Mirroring and a quarter turn keep all directions equal and pass. Unequal scales or
  // shear would turn the round pen into an ellipse, which one PenWidth cannot express, so the
  // stroke is refused.
  const Case cases[] = {
      {{2.0f, 0, 0, 2.0f, 0, 0}, true, 8},
      {{2.0f, 0, 0, 3.0f, 0, 0}, false, 0},   // scales x and y differently
      {{2.0f, 0, 0, -2.0f, 0, 0}, true, 8},   // mirrored: the same width either way
      {{0.0f, 2.0f, -2.0f, 0.0f, 0, 0}, true, 8},  // a quarter turn
      {{1.0f, 0.5f, 0.3f, 1.0f, 0, 0}, false, 0},  // shear
      {{0.1f, 0, 0, 0.1f, 0, 0}, true, 1},    // scaled below one pixel
  };
  for (const Case& c : cases) {
    XFORMOBJ* pxo = EngBld_CreateXform(&c.m);
    // Several cases end in the same width of 8. Without the reset, the later ones would find it
    // already in force and send no SetPenWidth for the check to find.
    PDL_ResetGraphicsState(d.pdev());
    d.Discard();
    EXPECT_EQ(Stroke(ppo, &la, nullptr, pxo), c.accepted ? TRUE : FALSE) << c.m.eM11 << " " << c.m.eM22;
    const auto v = d.Take();
    if (c.accepted) {
      ASSERT_NE(v.first("SetPenWidth"), nullptr);
      EXPECT_EQ(AttrInt(*v.first("SetPenWidth"), "PenWidth"), c.width);
    } else {
      // The refusal comes before the first operator, so nothing half drawn is left behind for
      // whoever draws the path instead.
      EXPECT_EQ(v.operators().size(), 0u);
    }
    EngBld_DeleteXform(pxo);
  }
  EngDeletePath(ppo);
}

TEST_F(VecPath, FillModesAndShapes) {
  PATHOBJ* rect = PathFromPixels({{10, 10}, {100, 10}, {100, 60}, {10, 60}}, true);
  PATHOBJ* triangle = PathFromPixels({{10, 10}, {100, 10}, {50, 80}}, true);
  ASSERT_TRUE(Fill(rect, FP_WINDINGMODE));
  auto v = d.Take();
  EXPECT_EQ(AttrEnum(*v.first("SetFillMode"), "FillMode"), "eNonZeroWinding");
  // A filled rectangle: the pen goes null, the rectangle path is painted.
  EXPECT_EQ(From(v, "NewPath"), (Names{"NewPath", "SetCursor", "LinePath", "CloseSubPath", "PaintPath"}));
  ASSERT_TRUE(Fill(triangle, FP_ALTERNATEMODE));
  v = d.Take();
  EXPECT_EQ(AttrEnum(*v.first("SetFillMode"), "FillMode"), "eEvenOdd");
  // A filled figure is closed with CloseSubPath, unlike the stroked triangle in the table above.
  // The null pen is already in force from the rectangle.
  EXPECT_EQ(From(v, "NewPath"), (Names{"NewPath", "SetCursor", "LineRelPath", "CloseSubPath", "PaintPath"}));
  // The same fill mode again is not repeated.
  ASSERT_TRUE(Fill(triangle, FP_ALTERNATEMODE));
  EXPECT_EQ(d.Take().count("SetFillMode"), 0u);
  EngDeletePath(rect);
  EngDeletePath(triangle);
}

TEST_F(VecPath, FilledLineAndDisjointClipWriteNothing) {
  PATHOBJ* line = PathFromPixels({{0, 0}, {50, 50}}, false);
  // Two points enclose no area, so there is nothing to fill; the call counts as done and answers
  // TRUE.
  EXPECT_TRUE(Fill(line));
  EXPECT_EQ(d.Take().operators().size(), 0u);
  PATHOBJ* rect = PathFromPixels({{10, 10}, {100, 10}, {100, 60}, {10, 60}}, true);
  const RECTL far{500, 500, 600, 600};
  CLIPOBJ* clip = EngBld_ClipFromRects(&far, 1);
  // A fill that its clip hides completely is also a success. Stroke and fill answers the same
  // situation with FALSE.
  EXPECT_TRUE(Fill(rect, FP_ALTERNATEMODE, clip));
  EXPECT_EQ(d.Take().operators().size(), 0u);
  EngDeleteClip(clip);
  EngDeletePath(rect);
  EngDeletePath(line);
}

TEST_F(VecPath, RectangleFillIsCutToARectangularClip) {
  PATHOBJ* rect = PathFromPixels({{10, 10}, {100, 10}, {100, 60}, {10, 60}}, true);
  // Cuts the box on two sides: the left edge becomes max(10, 50) = 50 and the bottom min(60, 40) =
  // 40, while top and right stay at 10 and 100.
  const RECTL clipRect{50, 0, 200, 40};
  CLIPOBJ* clip = EngBld_ClipFromRects(&clipRect, 1);
  ASSERT_TRUE(Fill(rect, FP_ALTERNATEMODE, clip));
  const auto v = d.Take();
  // The clip is reset to the page and the intersection (50, 10) - (100, 40) is filled.
  EXPECT_EQ(v.count("SetClipRectangle"), 1u);
  // An uncut rectangle would start at (10, 10). Because the shape itself is cut, the clip need not
  // be narrowed for it.
  EXPECT_EQ(AttrXY(*v.first("SetCursor"), "Point"), (xlstream::XY{50, 10}));
  EngDeleteClip(clip);
  EngDeletePath(rect);
}

TEST_F(VecPath, ComplexClipIsSentOnceWhileItHolds) {
  const RECTL parts[2] = {{0, 0, 100, 50}, {0, 50, 50, 100}};
  CLIPOBJ* clip = EngBld_ClipFromRects(parts, 2);
  // A triangle is not reduced to a rectangle, so it cannot simply be cut to the clip and the clip
  // itself has to be sent.
  PATHOBJ* triangle = PathFromPixels({{10, 10}, {90, 10}, {50, 90}}, true);
  ASSERT_TRUE(Fill(triangle, FP_ALTERNATEMODE, clip));
  auto v = d.Take();
  EXPECT_EQ(v.count("SetClipReplace"), 1u);
  // Uses the same clip object with nothing in between that would change the clip; only then may it
  // be left out.
  ASSERT_TRUE(Fill(triangle, FP_ALTERNATEMODE, clip));
  v = d.Take();
  EXPECT_EQ(v.count("SetClipReplace"), 0u);
  EXPECT_EQ(v.count("PaintPath"), 1u);
  EngDeleteClip(clip);
  EngDeletePath(triangle);
}

TEST_F(VecPath, NopFillAndLineToWriteNothing) {
  PATHOBJ* rect = PathFromPixels({{10, 10}, {100, 10}, {100, 60}, {10, 60}}, true);
  // 0x0B is R2_NOP, here in both bytes: the destination stays as it is whatever the brush, so the
  // call succeeds without output.
  EXPECT_TRUE(Fill(rect, FP_ALTERNATEMODE, nullptr, 0x0B0B));
  EXPECT_EQ(d.Take().operators().size(), 0u);
  using PFN_LineTo = BOOL (*)(PDEV*, SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX);
  // Even the simplest line, without a clip and with a solid brush, is turned down with FALSE; this
  // entry does not draw.
  EXPECT_FALSE(Vec_Slot<PFN_LineTo>(d.pdev(), GFX_LINETO)(d.pdev(), nullptr, nullptr, black, 0, 0, 5, 5, nullptr,
                                                          kCopyPen));
  EngDeletePath(rect);
}

TEST_F(VecPath, StrokeAndFillPaintsOnceWithPenAndBrush) {
  PATHOBJ* triangle = PathFromPixels({{10, 10}, {90, 10}, {50, 90}}, true);
  LINEATTRS la = Cosmetic();
  auto fn = Vec_Slot<PFN_StrokeFill>(d.pdev(), GFX_STROKEANDFILLPATH);
  // The first brush is for the stroke and the second, after the line attributes, for the fill.
  ASSERT_TRUE(fn(d.pdev(), nullptr, triangle, nullptr, nullptr, black, &la, gray, nullptr, kCopyPen, FP_WINDINGMODE));
  const auto v = d.Take();
  // Brush and pen must both be in force before the path is painted, since the single PaintPath
  // uses both at once.
  EXPECT_TRUE(v.containsInOrder({"SetBrushSource", "SetPenSource", "NewPath", "LineRelPath", "CloseSubPath",
                                 "PaintPath"}));
  EXPECT_EQ(v.count("PaintPath"), 1u);
  // A clip that hides the whole path fails the call.
  const RECTL far{500, 500, 600, 600};
  CLIPOBJ* clip = EngBld_ClipFromRects(&far, 1);
  // Unlike a plain fill, which reports success when its clip hides everything, this entry answers
  // FALSE.
  EXPECT_FALSE(fn(d.pdev(), nullptr, triangle, clip, nullptr, black, &la, gray, nullptr, kCopyPen, FP_WINDINGMODE));
  EngDeleteClip(clip);
  EngDeletePath(triangle);
}

TEST_F(VecPath, PaintFillsTheClip) {
  using PFN_Paint = BOOL (*)(PDEV*, SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);
  // The paint entry gets no rectangle of its own; the area to fill comes from the clip alone, so
  // its top-left corner must turn up as the cursor.
  const RECTL area{20, 30, 120, 80};
  CLIPOBJ* clip = EngBld_ClipFromRects(&area, 1);
  ASSERT_TRUE(Vec_Slot<PFN_Paint>(d.pdev(), GFX_PAINT)(d.pdev(), nullptr, clip, gray, nullptr, kCopyPen));
  const auto v = d.Take();
  EXPECT_EQ(AttrXY(*v.first("SetCursor"), "Point"), (xlstream::XY{20, 30}));
  EXPECT_EQ(v.count("PaintPath"), 1u);
  EngDeleteClip(clip);
}

}  // namespace

namespace {

TEST(VecClipLines, CosmeticLinesAreCutByTheEngineWhenTheModuleCannotClip) {
  VecDevice d;
  // Assigns the whole field, so this is the only flag set in it.
  d.pdev()->Drawing.flVectorCaps2 = VEC_CAP2_NO_VECTOR_CLIP;
  BRUSHOBJ* black = EngBld_SolidBrush(0);
  const RECTL clipRect{0, 0, 50, 200};
  CLIPOBJ* clip = EngBld_ClipFromRects(&clipRect, 1);
  // Runs from x = 10 to 110 and crosses the clip's right edge at 50, so it has to be cut there.
  PATHOBJ* ppo = PathFromPixels({{10, 20}, {110, 20}}, false);
  LINEATTRS la = Cosmetic();
  auto fn = Vec_Slot<PFN_Stroke>(d.pdev(), GFX_STROKEPATH);
  ASSERT_TRUE(fn(d.pdev(), nullptr, ppo, clip, nullptr, black, nullptr, &la, kCopyPen));
  const auto v = d.Take();
  // The page clip, then one line segment from x 10 to the clip's right edge.
  EXPECT_EQ(v.count("SetClipRectangle"), 1u);
  ASSERT_EQ(v.count("LineRelPath"), 1u);
  const auto* cursor = v.first("SetCursor");
  EXPECT_EQ(AttrXY(*cursor, "Point"), (xlstream::XY{10, 20}));
  // Pixels 10 to 49 are inside: the run ends at the right edge of pixel 49.
  const auto& data = v.first("LineRelPath")->data.bytes;
  // Two signed 16-bit numbers, low byte first, which the shifts below put together again.
  ASSERT_EQ(data.size(), 4u);  // one 16-bit (dx, dy) step
  // 50 - 10 = 40 dots to the clip's edge; the uncut line would step 100.
  EXPECT_EQ(static_cast<int16_t>(data[0] | data[1] << 8), 40);
  EXPECT_EQ(static_cast<int16_t>(data[2] | data[3] << 8), 0);
  // A geometric pen cannot be cut that way.
  la.fl = LA_GEOMETRIC;
  // Set together with the flag, because the geometric pen reads the float member that shares
  // storage with the integer width.
  la.elWidth.e = 3.0f;
  // The clip still cuts the line, but this time there is no way to honour it, so the stroke is
  // refused.
  EXPECT_FALSE(fn(d.pdev(), nullptr, ppo, clip, nullptr, black, nullptr, &la, kCopyPen));
  EngDeletePath(ppo);
  EngDeleteClip(clip);
  EngBld_DeleteBrush(black);
}

}  // namespace
