// The operator and attribute writer, checked by decoding what it wrote.
#include <gtest/gtest.h>

#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "pdl/pclxl/stream/xl_writer.h"
#include "support/pdl/fake_core_device.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using pdltest::FakeCoreDevice;
using xlstream::AttrBox;
using xlstream::AttrInt;
using xlstream::AttrNumbers;
using xlstream::AttrReal;
using xlstream::AttrText;
using xlstream::AttrTypeName;
using xlstream::AttrXY;
using xlstream::JobView;

// Each test drives the XL_ calls against a fake device, then reads the result back as decoded
// operators, so it checks what a printer would receive and not the writer's internal calls. Every
// test gets a fresh device, because the setters remember earlier values and a value left from
// another test could hide an operator that is expected here.
class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.EnableForJob());
    // The resets need the enabled device and must come before the first setter: they put the
    // remembered pen, brush, font and cursor in a known state, so the first call for each of them
    // is written.
    PDL_ResetGraphicsState(dev.pdev());
    PDL_ResetPageState(dev.pdev());
  }
  void TearDown() override {
    PDL_EndDocReset(dev.pdev());
    dev.Disable();
  }
  PDEV* pdev() { return dev.pdev(); }
  // Everything written so far, decoded; a malformed element fails the test.
  JobView Decode() {
    // Written bytes stay in the block buffer until it fills or is flushed, so without this the
    // tail, and for short tests the whole stream, would be absent from dev.output. The tests write
    // no session or stream header, hence the fragment form of the view.
    XL_FlushOutput(pdev());
    JobView view = JobView::Fragment(dev.output);
    // EXPECT, since ASSERT macros return without a value and cannot be used in a function that
    // returns a view.
    EXPECT_TRUE(view.ok()) << view.errorText();
    return view;
  }
  FakeCoreDevice dev;
};

using Names = std::vector<std::string>;

// Sixteen calls give nine operators: the seven repeats marked as cached or already sent write
// nothing. The indexes below count operators, not calls, so adding or removing a call that is
// written shifts each later index.
TEST_F(Writer, PenAndBrushCachesLeaveOutRepeats) {
  XL_SetPenRGB(pdev(), 10, 20, 30, FALSE);
  XL_SetPenRGB(pdev(), 10, 20, 30, FALSE);  // cached
  XL_SetPenRGB(pdev(), 10, 20, 30, TRUE);   // forced
  XL_SetPenGray(pdev(), 128, 10);
  XL_SetPenGray(pdev(), 128, 10);           // cached
  XL_SelectNullPen(pdev());
  XL_SelectNullPen(pdev());                 // cached
  XL_SetBrushGray(pdev(), 0);
  XL_SetBrushGray(pdev(), 0);               // cached
  XL_SetNullBrush(pdev());
  XL_SetNullBrush(pdev());                  // already sent
  // Gray 0 was the last gray brush sent, yet it must go out again: the null brush replaced it in
  // the stream, and a cache that still matched gray 0 would leave the null brush in force.
  XL_SetBrushGray(pdev(), 0);               // sent again after the null brush
  XL_SetBrushRGB(pdev(), 1, 2, 3, FALSE);
  XL_SetBrushRGB(pdev(), 1, 2, 3, FALSE);   // cached
  XL_SelectNullBrush(pdev());
  XL_SelectNullBrush(pdev());               // cached
  const JobView v = Decode();
  EXPECT_EQ(v.operatorNames(), (Names{"SetPenSource", "SetPenSource", "SetPenSource", "SetPenSource", "SetBrushSource",
                                      "SetBrushSource", "SetBrushSource", "SetBrushSource", "SetBrushSource"}));
  const auto& ops = v.operators();
  EXPECT_EQ(AttrNumbers(ops[0], "RGBColor"), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(AttrInt(ops[2], "GrayLevel"), 128);
  EXPECT_EQ(AttrInt(ops[3], "NullPen"), 0);
  EXPECT_EQ(AttrInt(ops[4], "GrayLevel"), 0);
  EXPECT_EQ(AttrInt(ops[5], "NullBrush"), 0);
  EXPECT_EQ(AttrInt(ops[6], "GrayLevel"), 0);
  EXPECT_EQ(AttrNumbers(ops[7], "RGBColor"), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(AttrInt(ops[8], "NullBrush"), 0);
}

// A font counts as repeated only if name, symbol set and size all match, so each of the last three
// SetFont calls changes exactly one of them and must be written. The names are padded with blanks
// to 16 characters, and the padding reaches the stream unchanged.
TEST_F(Writer, FontClipModeAndAngleCaches) {
  XL_SetFont(pdev(), "Courier         ", 629, 12.0f);
  XL_SetFont(pdev(), "Courier         ", 629, 12.0f);   // cached
  XL_SetFont(pdev(), "Courier         ", 630, 12.0f);   // symbol set differs
  XL_SetFont(pdev(), "Courier Bold    ", 630, 12.0f);   // name differs
  XL_SetFont(pdev(), "Courier Bold    ", 630, 12.5f);   // size differs
  XL_SetClipMode(pdev(), XlClipMode::eNonZeroWinding);
  XL_SetClipMode(pdev(), XlClipMode::eNonZeroWinding);  // cached
  XL_SetClipMode(pdev(), XlClipMode::eEvenOdd);
  XL_SetCharAngle(pdev(), -90);
  // -90 + 360 = 270, and the cache compares the raised angle, so this call writes nothing and only
  // two SetCharAngle operators remain.
  XL_SetCharAngle(pdev(), 270);  // the same angle once raised by 360
  XL_SetCharAngle(pdev(), 0);
  const JobView v = Decode();
  EXPECT_EQ(v.operatorNames(), (Names{"SetFont", "SetFont", "SetFont", "SetFont", "SetClipMode", "SetClipMode",
                                      "SetCharAngle", "SetCharAngle"}));
  const auto& ops = v.operators();
  EXPECT_EQ(AttrText(ops[0], "FontName"), "Courier         ");
  EXPECT_EQ(AttrInt(ops[0], "SymbolSet"), 629);
  EXPECT_EQ(AttrReal(ops[0], "CharSize"), 12.0);
  EXPECT_EQ(AttrInt(ops[4], "ClipMode"), 0);
  EXPECT_EQ(AttrInt(ops[5], "ClipMode"), 1);
  EXPECT_EQ(AttrInt(ops[6], "CharAngle"), 270);
  EXPECT_EQ(AttrInt(ops[7], "CharAngle"), 0);
}

// The same font twice would normally be written once; the reset in between must make the writer
// forget it, giving two.
TEST_F(Writer, ResetGraphicsStateForgetsTheFont) {
  XL_SetFont(pdev(), "Arial", 277, 10.0f);
  PDL_ResetGraphicsState(pdev());
  XL_SetFont(pdev(), "Arial", 277, 10.0f);
  EXPECT_EQ(Decode().count("SetFont"), 2u);
}

TEST_F(Writer, CharSizeFollowsTheResolution) {
  // The quality is changed after the job was enabled and still takes effect: size 10 comes out as
  // 20 at 1200, whereas the font test above gets its 12.0 back unchanged at the fixture's own
  // quality.
  dev.devmode.dmPrintQuality = 1200;
  XL_SetFont(pdev(), "Arial", 277, 10.0f);
  EXPECT_EQ(AttrReal(Decode().operators()[0], "CharSize"), 20.0);
}

TEST_F(Writer, RelativePathPointForms) {
  // -128 and 127 are the ends of the signed byte range, so these points still fit the byte form.
  // At two bytes a point, 63 points make 126 bytes under the short length tag 0xFB, while the 64
  // points of the next call make 128 bytes under the long one, 0xFA.
  std::vector<POINTL> bytes(63, POINTL{-128, 127});
  XL_BezierRelPath(pdev(), 63, bytes.data());
  std::vector<POINTL> more(64, POINTL{1, 1});
  XL_BezierRelPath(pdev(), 64, more.data());
  // 128 is one more than a signed byte holds.
  const POINTL wide[2] = {{1, 1}, {128, 0}};
  XL_LineRelPath(pdev(), 2, wide);
  XL_LineRelPath(pdev(), 63, bytes.data());
  XL_LineRelPath(pdev(), 0, bytes.data());  // nothing
  const JobView v = Decode();
  ASSERT_EQ(v.operatorNames(), (Names{"BezierRelPath", "BezierRelPath", "LineRelPath", "LineRelPath"}));
  const auto& ops = v.operators();
  EXPECT_EQ(AttrInt(ops[0], "NumberOfPoints"), 63);
  EXPECT_EQ(AttrInt(ops[0], "PointType"), 1);  // signed bytes
  EXPECT_EQ(ops[0].data.tag, 0xFB);
  EXPECT_EQ(ops[0].data.bytes.size(), 126u);
  EXPECT_EQ(ops[0].data.bytes[0], 0x80);
  EXPECT_EQ(ops[0].data.bytes[1], 0x7F);
  EXPECT_EQ(ops[1].data.tag, 0xFA);
  EXPECT_EQ(ops[1].data.bytes.size(), 128u);
  // One point beyond a byte turns every point of the call into 16-bit pairs; the origin first.
  EXPECT_EQ(AttrInt(ops[2], "NumberOfPoints"), 3);
  EXPECT_EQ(AttrInt(ops[2], "PointType"), 3);
  EXPECT_EQ(ops[2].data.bytes, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 1, 0, 128, 0, 0, 0}));
  // The line form adds an origin point where the Bezier form does not: 63 points become 64, which
  // makes 128 bytes and so takes the long length tag.
  EXPECT_EQ(AttrInt(ops[3], "NumberOfPoints"), 64);
  EXPECT_EQ(ops[3].data.tag, 0xFA);
}

TEST_F(Writer, SegmentsPastSixteenBitsKeepTheirVisibleSpan) {
  // A line from far off the left of an A4 sheet to far off its right, rising 200 dots: the
  // part across the sheet must be drawn where the line runs, not held at the 16-bit edge.
  dev.state()->geometry[0].physicalWidth = 4960;
  // With this sheet the true line is at y = 200 on the left edge and about 207 at x = 4960.
  // Holding the ends at -32768 and 32767 would still give 200 at the left edge but about 215 at
  // the right, so it is the check at 4960 that tells the two apart.
  dev.state()->geometry[0].physicalHeight = 7016;
  const POINTL from{-70000, 100}, to{70000, 300};
  ASSERT_TRUE(PDL_DrawLine(pdev(), from, to));
  const JobView v = Decode();
  const auto* cursor = v.first("SetCursor");
  const auto* segment = v.first("LineRelPath");
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(segment, nullptr);
  const auto start = AttrXY(*cursor, "Point");
  ASSERT_TRUE(start);
  const auto& d = segment->data.bytes;
  // One 16-bit pair: the segment holds only the step from the cursor to the end point. The size is
  // asserted first because the next lines read all four bytes.
  ASSERT_EQ(d.size(), 4u);
  const double x0 = start->x, y0 = start->y;
  // The bytes are low first; the cast to int16_t restores the sign, so 0x00 0xFF is read as -256
  // and not 65280.
  const double x1 = x0 + static_cast<int16_t>(d[0] | d[1] << 8), y1 = y0 + static_cast<int16_t>(d[2] | d[3] << 8);
  // It spans the sheet's width and, at both edges of the sheet, runs within a dot of the line.
  EXPECT_LE(x0, 0.0);
  EXPECT_GE(x1, 4960.0);
  auto drawnY = [&](double x) { return y0 + (y1 - y0) * (x - x0) / (x1 - x0); };
  auto lineY = [&](double x) { return from.y + (to.y - from.y) * (x - from.x) / static_cast<double>(to.x - from.x); };
  EXPECT_NEAR(drawnY(0), lineY(0), 1.0);
  EXPECT_NEAR(drawnY(4960), lineY(4960), 1.0);
}

// The box takes the smallest form that holds all four edges: unsigned 16-bit without negatives,
// signed 16-bit with them, real32 otherwise. {-5, 0, 40000, 10} needs real32 although each edge
// alone fits in 16 bits, as -5 rules out the unsigned form and 40000 the signed one. The last
// argument of XL_Rectangle chooses between a painted Rectangle (TRUE) and a RectanglePath (FALSE).
TEST_F(Writer, RectanglesAndBoxes) {
  const RECTL negative{-1, 0, 10, 10};
  XL_Rectangle(pdev(), &negative, TRUE);
  const RECTL plain{0, 0, 100, 50};
  XL_SetClipRectangle(pdev(), 0, &plain);
  const RECTL big{0, 0, 70000, 10};
  XL_Rectangle(pdev(), &big, FALSE);
  const RECTL bigNegative{-5, 0, 40000, 10};
  XL_Rectangle(pdev(), &bigNegative, FALSE);
  XL_RectanglePath(pdev(), &plain);
  const JobView v = Decode();
  ASSERT_EQ(v.operatorNames(), (Names{"Rectangle", "SetClipRectangle", "RectanglePath", "RectanglePath", "LinePath",
                                      "CloseSubPath"}));
  const auto& ops = v.operators();
  EXPECT_EQ(AttrTypeName(ops[0], "BoundingBox"), "sint16_box");
  // The clip grows by two dots at the right and bottom only: 100 becomes 102 and 50 becomes 52.
  EXPECT_EQ(AttrBox(ops[1], "BoundingBox"), (xlstream::Box{0, 0, 102, 52}));
  EXPECT_EQ(AttrTypeName(ops[1], "BoundingBox"), "uint16_box");
  EXPECT_EQ(AttrInt(ops[1], "ClipRegion"), 0);
  // Values beyond 16 bits keep their size in the real32 form (the protocol has no 32-bit
  // integer boxes).
  EXPECT_EQ(AttrBox(ops[2], "BoundingBox"), (xlstream::Box{0, 0, 70000, 10}));
  EXPECT_EQ(AttrBox(ops[3], "BoundingBox"), (xlstream::Box{-5, 0, 40000, 10}));
  EXPECT_EQ(AttrTypeName(ops[2], "BoundingBox"), "real32_box");
  EXPECT_EQ(AttrTypeName(ops[3], "BoundingBox"), "real32_box");
  // XL_RectanglePath draws its outline as a line path of five points, four bytes each, followed by
  // CloseSubPath; it does not use the RectanglePath operator.
  EXPECT_EQ(AttrInt(ops[4], "NumberOfPoints"), 5);
  EXPECT_EQ(ops[4].data.bytes.size(), 20u);
}

// The clip's two extra dots can carry an edge past the signed 16-bit range: the box then takes
// the 32-bit form instead of wrapping the edge to the far side of the page.
TEST_F(Writer, ClipRectangleEdgesNeverWrap) {
  // Adding two gives 32768 and 32769, just past the signed limit of 32767, and the negative left
  // and top rule out the unsigned form. Wrapped, the edges would read -32768 and -32767.
  const RECTL edge{-5, -1, 32766, 32767};
  XL_SetClipRectangle(pdev(), 0, &edge);
  const JobView v = Decode();
  ASSERT_EQ(v.count("SetClipRectangle"), 1u);
  EXPECT_EQ(AttrBox(*v.first("SetClipRectangle"), "BoundingBox"), (xlstream::Box{-5, -1, 32768, 32769}));
}

TEST_F(Writer, CursorKeepsLargeCoordinates) {
  XL_SetCursor(pdev(), 100, 200, FALSE);
  XL_SetCursor(pdev(), 100, 200, FALSE);  // cached
  // 70000 is beyond the unsigned 16-bit range and -40000 below the signed one, so both points go
  // out as real32, while -4 fits the signed form.
  XL_SetCursor(pdev(), 70000, 5, FALSE);
  XL_SetCursor(pdev(), -40000, 5, FALSE);
  XL_SetCursor(pdev(), -4, 5, TRUE);
  const JobView v = Decode();
  ASSERT_EQ(v.count("SetCursor"), 4u);
  const auto& ops = v.operators();
  EXPECT_EQ(AttrXY(ops[0], "Point"), (xlstream::XY{100, 200}));
  EXPECT_EQ(AttrXY(ops[1], "Point"), (xlstream::XY{70000, 5}));
  EXPECT_EQ(AttrXY(ops[2], "Point"), (xlstream::XY{-40000, 5}));
  EXPECT_EQ(AttrXY(ops[3], "Point"), (xlstream::XY{-4, 5}));
  EXPECT_EQ(AttrTypeName(ops[1], "Point"), "real32_xy");
  EXPECT_EQ(AttrTypeName(ops[2], "Point"), "real32_xy");
  EXPECT_EQ(AttrTypeName(ops[3], "Point"), "sint16_xy");
}

TEST_F(Writer, PenWidthAndSimpleOperators) {
  XL_SetPenWidth(pdev(), 255);
  XL_SetPenWidth(pdev(), 256);
  // Unlike cursor coordinates, a pen width has no wider form here: 100000 is held at 65535.
  XL_SetPenWidth(pdev(), 100000);
  XL_SetFillMode(pdev(), XlClipMode::eEvenOdd);
  XL_SetPageScale(pdev());
  XL_SetColorSpace(pdev());
  XL_SetClipReplace(pdev());
  const JobView v = Decode();
  ASSERT_EQ(v.operatorNames(), (Names{"SetPenWidth", "SetPenWidth", "SetPenWidth", "SetFillMode", "SetPageScale",
                                      "SetColorSpace", "SetClipReplace"}));
  const auto& ops = v.operators();
  EXPECT_EQ(AttrTypeName(ops[0], "PenWidth"), "ubyte");
  EXPECT_EQ(AttrInt(ops[1], "PenWidth"), 256);
  EXPECT_EQ(AttrInt(ops[2], "PenWidth"), 0xFFFF);
  EXPECT_EQ(AttrXY(ops[4], "PageScale"), (xlstream::XY{1.0, 1.0}));
  EXPECT_EQ(AttrInt(ops[5], "ColorSpace"), 1);
  // XL_SetClipReplace also records the clip state beside writing its operator, which the decoded
  // stream cannot show.
  EXPECT_EQ(dev.state()->gfx.clipState, 3u);
}

TEST_F(Writer, NoOpPaintIsLeftOutWhenTheProfileSaysSo) {
  XL_PaintPath(pdev());
  dev.state()->profile.general->skipNoOpPaint = 1;
  // Raster operation 0xAA leaves the destination as it is, so painting with it changes nothing and
  // is dropped once the flag is set; 0xCC copies the source and must be written. The first paint
  // comes before the flag, which makes two in all.
  dev.state()->gfx.ropCache = 0xAA;
  XL_PaintPath(pdev());
  dev.state()->gfx.ropCache = 0xCC;
  XL_PaintPath(pdev());
  EXPECT_EQ(Decode().count("PaintPath"), 2u);
}

TEST_F(Writer, TextSpacingArrays) {
  const BYTE text[4] = {'a', 'b', 'c', 'd'};
  // Positions become steps to the next character, with 0 for the last: 10, 30, 50, 300 give 20,
  // 20, 250, 0. All fit an unsigned byte, and as y stays at 5 no y spacing is written.
  const POINTL line[4] = {{10, 5}, {30, 5}, {50, 5}, {300, 5}};
  XL_Text(pdev(), 0, 10, 5, text, 4, line);
  // The step from 10 back to 5 is -5, which moves the whole x array to signed 16-bit values; the
  // last y of 7 brings in a y array.
  const POINTL back[3] = {{10, 5}, {5, 5}, {9, 7}};
  XL_Text(pdev(), 0, 10, 5, text, 3, back);
  const JobView v = Decode();
  ASSERT_EQ(v.count("Text"), 2u);
  const auto& ops = v.operators();
  EXPECT_EQ(AttrText(ops[0], "TextData"), "abcd");
  EXPECT_EQ(AttrNumbers(ops[0], "XSpacingData"), (std::vector<double>{20, 20, 250, 0}));
  EXPECT_EQ(AttrTypeName(ops[0], "XSpacingData"), "ubyte_array");
  EXPECT_FALSE(xlstream::HasAttr(ops[0], "YSpacingData"));
  EXPECT_EQ(AttrNumbers(ops[1], "XSpacingData"), (std::vector<double>{-5, 4, 0}));
  EXPECT_EQ(AttrTypeName(ops[1], "XSpacingData"), "sint16_array");
  EXPECT_EQ(AttrNumbers(ops[1], "YSpacingData"), (std::vector<double>{0, 2, 0}));
}

TEST_F(Writer, RasterPatternBlocks) {
  XL_BeginRastPattern(pdev(), 7, 8, 2, 16, 4);
  const BYTE rows[2] = {0xF0, 0x0F};
  EXPECT_TRUE(XL_ReadRastPattern(pdev(), 2, 0, 1, rows, 2, 0x4));
  XL_EndRastPattern(pdev());
  // The size comes first and the pattern id last here, while XL_BeginRastPattern takes the id
  // first; the 7 must match for the brush to select the pattern just defined.
  XL_SetBrushPattern(pdev(), 16, 4, 7);
  const JobView v = Decode();
  ASSERT_EQ(v.operatorNames(), (Names{"BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetBrushSource"}));
  const auto& ops = v.operators();
  EXPECT_EQ(AttrInt(ops[0], "PatternDefineID"), 7);
  EXPECT_EQ(AttrXY(ops[0], "DestinationSize"), (xlstream::XY{16, 4}));
  // Each one-byte row is padded to four bytes and inverted, its fill coming out zero.
  EXPECT_EQ(ops[1].data.bytes, (std::vector<uint8_t>{0x0F, 0, 0, 0, 0xF0, 0, 0, 0}));
  EXPECT_EQ(AttrInt(ops[3], "PatternSelectID"), 7);
  EXPECT_EQ(AttrXY(ops[3], "NewDestinationSize"), (xlstream::XY{16, 4}));
}

}  // namespace
