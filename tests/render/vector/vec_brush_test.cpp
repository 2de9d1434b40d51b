// Pens and brushes of every kind on monochrome and colour devices, clip selection and area
// fills, checked by decoding what the vector layer has the PDL module write.
#include <gtest/gtest.h>

#include <vector>

#include "contracts/function_cast.h"
#include "contracts/device/slot_table.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/engine_builders.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

using vectest::VecDevice;
using xlstream::AttrEnum;
using xlstream::AttrInt;
using xlstream::AttrNumbers;
using xlstream::AttrXY;
using Names = std::vector<std::string>;

// Fills areas and selects pens and clips on a fake device, then decodes the operators that come
// out and checks their attributes. A solid brush carries its colour itself, while a patterned one
// is a bare BRUSHOBJ whose realised form SetRealizedBrush has to plant on the device before the
// call. Take hands over what was written since the last Take, so a test with several calls can
// check each one apart. The device also remembers what it has sent, which makes the order of calls
// within a test part of what is checked.
const RECTL kArea{10, 20, 110, 70};

// Works on a copy of kArea, because Vec_FillArea takes a pointer to a rectangle that is not const.
// The defaults give a plain opaque pattern copy without a clip, so a test names only what it
// varies.
BOOL FillArea(VecDevice& d, BRUSHOBJ* pbo, DWORD bkMode = VEC_BK_OPAQUE, LONG mix = R2_COPYPEN,
              CLIPOBJ* pco = nullptr) {
  RECTL area = kArea;
  return Vec_FillArea(d.pdev(), pco, &area, pbo, nullptr, bkMode, mix);
}

// The color flag picks both the kind of device and the attribute to read, so expected holds one
// number for a monochrome case and three, in the order red, green, blue, for a colour case.
struct SolidCase {
  bool color;
  ULONG rgb;
  std::vector<double> expected;  // GrayLevel or RGBColor
};

TEST(VecBrush, SolidBrushesAsGrayOrColour) {
  const SolidCase cases[] = {
      {false, 0x000000, {0}},
      {false, 0xFFFFFF, {255}},
      {false, 0x000005, {255}},                     // a monochrome device's index other than 0 is white
      {true, 0x102030, {0x30, 0x20, 0x10}},         // 0x00BBGGRR
  };
  for (const SolidCase& c : cases) {
    VecDevice d(c.color);
    BRUSHOBJ* brush = EngBld_SolidBrush(c.rgb);
    ASSERT_TRUE(FillArea(d, brush));
    const auto v = d.Take();
    const auto* source = v.first("SetBrushSource");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(AttrNumbers(*source, c.color ? "RGBColor" : "GrayLevel"), c.expected) << std::hex << c.rgb;
    EXPECT_EQ(v.count("BeginRastPattern"), 0u);
    // The rectangle itself: ROP 0xF0 (pattern copy) and the area's rectangle.
    EXPECT_EQ(AttrInt(*v.first("SetROP"), "ROP3"), 0xF0);
    // The cursor starts at the left and top of kArea, so the area reaches the output without an
    // offset.
    EXPECT_EQ(AttrXY(*v.first("SetCursor"), "Point"), (xlstream::XY{10, 20}));
    EngBld_DeleteBrush(brush);
  }
}

// The colours of a brush are converted for that brush: the colour-transform service is handed
// the brush before the PDL module's colour primitive gets the service, and released after.
using PFN_BrushColour = BOOL (*)(PDEV*, ULONG, PVOID);
// Holds the entry that the recorder replaces. It must be read from the slot before the slot is
// overwritten, or the recorder would forward to itself.
PFN_BrushColour g_brushColour = nullptr;
std::vector<PVOID> g_brushColourTransforms;
// Notes the transform and then calls the real primitive, so the fill still writes its
// SetBrushSource and the test can check the colour as well.
BOOL RecordBrushColour(PDEV* pdev, ULONG color, PVOID transform) {
  g_brushColourTransforms.push_back(transform);
  return g_brushColour(pdev, color, transform);
}

TEST(VecBrush, SolidBrushColoursGoThroughTheBrushsColourTransform) {
  VecDevice d(true);
  d.dev.colorTransformAvailable = true;
  // Bound by reference, so that the assignment further down changes the device's own table and not
  // a copy of the entry.
  PFN& slot = d.pdev()->slots.apfnPrimitive[SLOT_PrimitiveOfIndex(PRIM_BRUSH_COLOR)];
  g_brushColour = EntryAs<PFN_BrushColour>(slot);
  ASSERT_NE(g_brushColour, nullptr);
  slot = AsEntry(&RecordBrushColour);
  // The list is global and outlives a test run, and the comparison below expects exactly one
  // entry.
  g_brushColourTransforms.clear();
  BRUSHOBJ* brush = EngBld_SolidBrush(0x102030);
  ASSERT_TRUE(FillArea(d, brush));
  ASSERT_EQ(d.dev.colorTransforms.size(), 1u);
  const pdltest::FakeColourTransform* t = d.dev.colorTransforms[0];
  EXPECT_EQ(t->brushes, std::vector<BRUSHOBJ*>{brush});
  EXPECT_TRUE(t->released);
  // The transform handed to the primitive must be the very one that was made for this brush, not
  // merely a transform.
  EXPECT_EQ(g_brushColourTransforms, std::vector<PVOID>{d.dev.colorTransforms[0]});
  EXPECT_EQ(AttrNumbers(*d.Take().first("SetBrushSource"), "RGBColor"), (std::vector<double>{0x30, 0x20, 0x10}));
  EngBld_DeleteBrush(brush);
}

TEST(VecBrush, BlackOutputTurnsColoursBlack) {
  VecDevice d(true);
  d.pdev()->bForceBlack = 1;
  BRUSHOBJ* blue = EngBld_SolidBrush(0xFF0000);
  BRUSHOBJ* white = EngBld_SolidBrush(0xFFFFFF);
  // Blue is 0xFF0000 in 0x00BBGGRR order and turns into 0. White is exempt and stays 0xFFFFFF, so
  // white fills still erase what is under them.
  EXPECT_EQ(Vec_GetBrushColor(d.pdev(), blue), 0u);
  EXPECT_EQ(Vec_GetBrushColor(d.pdev(), white), 0xFFFFFFu);
  EngBld_DeleteBrush(blue);
  EngBld_DeleteBrush(white);
}

TEST(VecBrush, MonochromeIndexesWithoutArbitraryBrushText) {
  VecDevice d(false);
  BRUSHOBJ* index0 = EngBld_SolidBrush(0);
  BRUSHOBJ* index5 = EngBld_SolidBrush(5);
  BRUSHOBJ pattern{0xFFFFFFFF, nullptr, 0};
  EXPECT_EQ(Vec_GetBrushColor(d.pdev(), index0), 0x000000u);
  EXPECT_EQ(Vec_GetBrushColor(d.pdev(), index5), 0xFFFFFFu);
  // 0xFFFFFFFF in the solid colour field is GDI's mark for a brush that is not solid. It comes
  // back unchanged instead of being taken for a nonzero index, which would read as white.
  EXPECT_EQ(Vec_GetBrushColor(d.pdev(), &pattern), 0xFFFFFFFFu);
  EngBld_DeleteBrush(index0);
  EngBld_DeleteBrush(index5);
}

// The hatch cells with 1 = ink at 600 dpi, for checking decoded patterns (which carry 0 = ink).
bool HatchInk600(int style, int x, int y) {
  // Adding m before the second remainder keeps the result in 0 to m - 1 for negative values too:
  // -1 with m = 16 gives -1, then 15.
  auto mod = [](int v, int m) { return ((v % m) + m) % m; };
  switch (style) {
    // Rows 14 and 15 of each 16 are ink, which makes a horizontal line two dots thick.
    case 0: return mod(y, 16) >= 14;
    case 1: return mod(x, 16) == 8 || mod(x, 16) == 9;
    default: return false;
  }
}

TEST(VecBrush, MonochromeHatchIsAHalftonedPatternOfItsStyle) {
  // Only the two styles that HatchInk600 knows are run; for any other style it reports no ink at
  // all.
  for (int style : {0, 1}) {
    VecDevice d(false);
    BRUSHOBJ pbo{0xFFFFFFFF, nullptr, 0};
    d.SetRealizedBrush(style, {0xFFFFFF, 0x000000});  // white background, black lines
    ASSERT_TRUE(FillArea(d, &pbo));
    const auto v = d.Take();
    const auto begin = v.indexOf("BeginRastPattern");
    ASSERT_TRUE(begin);
    const auto& op = v.operators()[*begin];
    // Indexed by style: the pattern ID of these fills is the style plus one.
    const int ids[] = {1, 2};
    EXPECT_EQ(AttrInt(op, "PatternDefineID"), ids[style]);
    EXPECT_EQ(AttrEnum(op, "ColorMapping"), "eDirectPixel");
    // The 16-dot cell repeats twice in each direction within the 32 dots.
    EXPECT_EQ(AttrXY(op, "DestinationSize"), (xlstream::XY{32, 32}));
    const auto raster = v.rastPattern(0);
    ASSERT_TRUE(raster.ok) << raster.error;
    // Stops here if rows are missing, because the loops below index all 32 without a further
    // check.
    ASSERT_EQ(raster.rows.size(), 32u);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Pixels are packed with the leftmost in the top bit: x = 9 is in byte 1 and is shifted
        // down by 7 - 1 = 6.
        const bool bit = (raster.rows[y][x / 8] >> (7 - x % 8)) & 1;
        // A set bit is paper here, hence the negation: for style 0, row 14 is ink and its bits
        // must be 0.
        ASSERT_EQ(bit, !HatchInk600(style, x, y)) << style << " " << x << "," << y;
      }
    }
    // The search starts at the pattern's definition, because the brush can select the ID only
    // after it has been defined.
    const auto* select = v.first("SetBrushSource", *begin);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(AttrInt(*select, "PatternSelectID"), ids[style]);
  }
}

TEST(VecBrush, ColourHatchKeepsThePenAndCarriesItsPalette) {
  VecDevice d(true);
  BRUSHOBJ pbo{0xFFFFFFFF, nullptr, 0};
  d.SetRealizedBrush(4, {0x00FFFF, 0x0000FF});  // yellow background, red lines
  ASSERT_TRUE(FillArea(d, &pbo));
  const auto v = d.Take();
  EXPECT_EQ(v.count("SetPenSource"), 1u);  // only the null pen of the fill itself
  EXPECT_EQ(AttrInt(*v.first("SetPenSource"), "NullPen"), 0);
  const auto* space = v.first("SetColorSpace");
  ASSERT_NE(space, nullptr);
  // Entry 0 is the background and entry 1 the lines, each turned from 0x00BBGGRR into red, green,
  // blue: 0x00FFFF becomes 255, 255, 0 and 0x0000FF becomes 255, 0, 0.
  EXPECT_EQ(AttrNumbers(*space, "PaletteData"), (std::vector<double>{255, 255, 0, 255, 0, 0}));
  const auto* begin = v.first("BeginRastPattern");
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(AttrEnum(*begin, "ColorMapping"), "eIndexedPixel");
  EXPECT_EQ(AttrInt(*begin, "PatternDefineID"), 5);
}

// Two passes together leave the background alone. The first ANDs the pattern in: white background
// keeps the destination, black lines clear it to 0. The second ORs: black background again keeps
// the destination, and the red lines land on the cleared dots as pure red. With the second pass
// alone, red would mix with whatever was there before.
TEST(VecBrush, TransparentHatchIsWrittenInTwoPasses) {
  VecDevice d(true);
  BRUSHOBJ pbo{0xFFFFFFFF, nullptr, 0};
  d.SetRealizedBrush(0, {0xFFFFFF, 0x0000FF});
  ASSERT_TRUE(FillArea(d, &pbo, VEC_BK_TRANSPARENT));
  const auto v = d.Take();
  // First black lines on white under R2_MASKPEN (0xA0), then red on black under R2_MERGEPEN (0xFA).
  const auto rops = v.all("SetROP");
  ASSERT_EQ(rops.size(), 2u);
  EXPECT_EQ(AttrInt(*rops[0], "ROP3"), 0xA0);
  EXPECT_EQ(AttrInt(*rops[1], "ROP3"), 0xFA);
  const auto spaces = v.all("SetColorSpace");
  ASSERT_EQ(spaces.size(), 2u);
  EXPECT_EQ(AttrNumbers(*spaces[0], "PaletteData"), (std::vector<double>{255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(AttrNumbers(*spaces[1], "PaletteData"), (std::vector<double>{0, 0, 0, 255, 0, 0}));
  // Each pass paints the whole area again, because the ROP and the palette differ between them.
  EXPECT_EQ(v.count("PaintPath"), 2u);
}

TEST(VecBrush, PenHatchSelectsPenPatterns) {
  VecDevice d(false);
  BRUSHOBJ pbo{0xFFFFFFFF, nullptr, 0};
  d.SetRealizedBrush(2, {0xFFFFFF, 0x000000});
  ASSERT_TRUE(Vec_SelectPen(d.pdev(), &pbo, nullptr, VEC_BK_OPAQUE));
  const auto v = d.Take();
  // Pen patterns have IDs apart from those of fills: style 2 gives 14 here, while the fills above
  // use the style plus one.
  EXPECT_EQ(AttrInt(*v.first("BeginRastPattern"), "PatternDefineID"), 14);
  EXPECT_EQ(AttrInt(*v.first("SetPenSource"), "PatternSelectID"), 14);
}

TEST(VecBrush, BitmapPatterns) {
  // An 8 x 8 one-bit checker with a two-colour table.
  std::vector<BYTE> checker;
  for (int y = 0; y < 8; ++y) {
    // 0xAA is 10101010 and 0x55 is 01010101, so neighbouring rows are shifted by one pixel.
    const BYTE row = (y % 2) ? 0x55 : 0xAA;
    // Bitmap rows are padded to four bytes: eight one-bit pixels fill one byte and three zero
    // bytes follow.
    checker.insert(checker.end(), {row, 0, 0, 0});
  }
  {
    VecDevice d(true);
    BRUSHOBJ pbo{0xFFFFFFFF, nullptr, 0};
    d.SetRealizedBrush(6, {0xFFFFFF, 0x000080}, 8, 8, BMF_1BPP, checker);
    ASSERT_TRUE(FillArea(d, &pbo));
    const auto v = d.Take();
    EXPECT_EQ(AttrNumbers(*v.first("SetColorSpace"), "PaletteData"),
              (std::vector<double>{255, 255, 255, 0x80, 0, 0}));
    const auto* begin = v.first("BeginRastPattern");
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(AttrInt(*begin, "PatternDefineID"), 9);
    // Eight pattern pixels cover 32 dots, so each pixel is four dots wide and high.
    EXPECT_EQ(AttrXY(*begin, "DestinationSize"), (xlstream::XY{32, 32}));
    const auto raster = v.rastPattern(0);
    ASSERT_TRUE(raster.ok) << raster.error;
    // The bits go out as they came; rows already enlarged by four would start with 0xF0. The
    // enlargement is left to DestinationSize.
    EXPECT_EQ(raster.rows[0][0], 0xAA);
    EXPECT_EQ(raster.rows[1][0], 0x55);
  }
  {
    // Without its two colours a one-bit pattern cannot be defined: the fill fails, nothing is sent.
    VecDevice d(true);
    BRUSHOBJ pbo{0xFFFFFFFF, nullptr, 0};
    // The empty colour list is the only difference from the case before, so the failure comes from
    // the missing colours.
    d.SetRealizedBrush(6, {}, 8, 8, BMF_1BPP, checker);
    EXPECT_FALSE(FillArea(d, &pbo));
    const auto v = d.Take();
    EXPECT_EQ(v.count("BeginRastPattern"), 0u);
    EXPECT_EQ(v.count("PaintPath"), 0u);
  }
  {
    // A colour bitmap that halftones to all ink becomes the solid black brush.
    VecDevice d(false);
    BRUSHOBJ pbo{0xFFFFFFFF, nullptr, 0};
    std::vector<BYTE> dark(4 * 4 * 3 + 4 * 0, 0x10);
    std::vector<BYTE> rows;
    for (int y = 0; y < 4; ++y) {
      // Only the first 12 bytes of dark are used for each row: four pixels of three bytes, already
      // a multiple of four and so without padding.
      rows.insert(rows.end(), dark.begin(), dark.begin() + 12);
    }
    d.SetRealizedBrush(6, {}, 4, 4, BMF_24BPP, rows);
    ASSERT_TRUE(FillArea(d, &pbo));
    const auto v = d.Take();
    EXPECT_EQ(v.count("BeginRastPattern"), 0u);
    EXPECT_EQ(AttrInt(*v.first("SetBrushSource"), "GrayLevel"), 0);
  }
  {
    // A halftone that fails defines nothing and fails the fill.
    VecDevice d(false);
    // Has to be set before the fill, since the halftone runs while the pattern is being defined.
    d.halftoneFails = true;
    BRUSHOBJ pbo{0xFFFFFFFF, nullptr, 0};
    std::vector<BYTE> rows(4 * 12, 0x80);
    d.SetRealizedBrush(6, {}, 4, 4, BMF_24BPP, rows);
    EXPECT_FALSE(FillArea(d, &pbo));
    EXPECT_EQ(d.Take().count("BeginRastPattern"), 0u);
  }
}

TEST(VecBrush, WithoutARealisedBrushTheFillFails) {
  VecDevice d(false);
  // No SetRealizedBrush follows, so the device has nothing to offer for this pattern.
  BRUSHOBJ pbo{0xFFFFFFFF, nullptr, 0};
  EXPECT_FALSE(FillArea(d, &pbo));
  // Mixes that ignore the brush need none.
  EXPECT_TRUE(FillArea(d, &pbo, VEC_BK_OPAQUE, R2_WHITE));
}

TEST(VecClip, RectangularClipSelection) {
  VecDevice d;
  const RECTL clipRect{0, 0, 200, 200};
  CLIPOBJ* clip = EngBld_ClipFromRects(&clipRect, 1);
  RECTL inside{10, 10, 50, 50};
  RECTL touching{0, 0, 50, 50};
  RECTL outside{300, 300, 400, 400};
  // Starts out FALSE, so that a TRUE below can only have been set by the call.
  BOOL visible = FALSE;
  // Strictly inside: the clip cuts nothing and is reset to the page.
  ASSERT_TRUE(Vec_SelectClip(d.pdev(), clip, &inside, nullptr, &visible));
  EXPECT_TRUE(visible);
  auto v = d.Take();
  EXPECT_EQ(v.count("SetClipRectangle"), 1u);
  // The whole A4 sheet of the test device at 600 dpi: 210 x 297 mm in whole dots.
  EXPECT_EQ(AttrNumbers(*v.first("SetClipRectangle"), "BoundingBox"), (std::vector<double>{0, 0, 4960, 7015}));
  // Touching an edge: the clip rectangle is set; the same again sends nothing.
  ASSERT_TRUE(Vec_SelectClip(d.pdev(), clip, &touching, nullptr, &visible));
  // The decoded output of both calls is taken together, so a count of one shows that the second
  // call sent nothing.
  ASSERT_TRUE(Vec_SelectClip(d.pdev(), clip, &touching, nullptr, &visible));
  v = d.Take();
  ASSERT_EQ(v.count("SetClipRectangle"), 1u);
  // The right and bottom edges go out as 202 for a clip that ends at 200, while left and top stay
  // at 0.
  EXPECT_EQ(AttrNumbers(*v.first("SetClipRectangle"), "BoundingBox"), (std::vector<double>{0, 0, 202, 202}));
  // Disjoint: nothing visible, nothing sent.
  ASSERT_TRUE(Vec_SelectClip(d.pdev(), clip, &outside, nullptr, &visible));
  EXPECT_FALSE(visible);
  EXPECT_EQ(d.Take().operators().size(), 0u);
  EngDeleteClip(clip);
  // An empty rectangular clip hides everything.
  const RECTL none{5, 5, 5, 9};
  // Left and right are both 5, so the rectangle has no width although its height is 4.
  CLIPOBJ empty{0, none, DC_RECT, 0, 0, 0};
  // The call succeeds even though nothing can be seen. The return value and the visible flag are
  // separate answers, and a caller has to look at both before drawing.
  ASSERT_TRUE(Vec_SelectClip(d.pdev(), &empty, nullptr, nullptr, &visible));
  EXPECT_FALSE(visible);
}

TEST(VecClip, ComplexClipWithoutTheCapabilityCannotBeSet) {
  VecDevice d;
  d.pdev()->Drawing.flVectorCaps &= ~VEC_CAP_CLIP_REGION;
  // The two rectangles form an L, a shape that no single clip rectangle can describe.
  const RECTL parts[2] = {{0, 0, 100, 50}, {0, 50, 50, 100}};
  CLIPOBJ* clip = EngBld_ClipFromRects(parts, 2);
  BOOL visible = TRUE;
  EXPECT_FALSE(Vec_SelectClip(d.pdev(), clip, nullptr, nullptr, &visible));
  // The area fill then goes by the clip's rectangles, each cut to the area.
  BRUSHOBJ* brush = EngBld_SolidBrush(0);
  // The area contains both parts of the clip, so cutting them to it changes neither and two paints
  // remain.
  RECTL area{0, 0, 100, 100};
  ASSERT_TRUE(Vec_FillArea(d.pdev(), clip, &area, brush, nullptr, VEC_BK_OPAQUE, R2_COPYPEN));
  const auto v = d.Take();
  EXPECT_EQ(v.count("PaintPath"), 2u);
  EngBld_DeleteBrush(brush);
  EngDeleteClip(clip);
}

TEST(VecClip, ComplexClipInsideTheAreaFillsItsOutline) {
  VecDevice d;
  const RECTL parts[2] = {{20, 20, 60, 40}, {20, 40, 40, 60}};
  CLIPOBJ* clip = EngBld_ClipFromRects(parts, 2);
  BRUSHOBJ* brush = EngBld_SolidBrush(0);
  // The clip lies wholly inside this area, so what is left of the area is the clip itself and its
  // outline can be filled directly.
  RECTL area{0, 0, 100, 100};
  ASSERT_TRUE(Vec_FillArea(d.pdev(), clip, &area, brush, nullptr, VEC_BK_OPAQUE, R2_COPYPEN));
  const auto v = d.Take();
  EXPECT_TRUE(v.containsInOrder({"NewPath", "SetCursor", "LineRelPath", "CloseSubPath", "PaintPath"}));
  // Both parts go out in one path and one paint, unlike the fill by rectangles, which paints once
  // for each.
  EXPECT_EQ(v.count("PaintPath"), 1u);
  EngBld_DeleteBrush(brush);
  EngDeleteClip(clip);
}

TEST(VecRop, Rop3ToMixAndNormalize) {
  // The sixteen ROP3 codes that do not depend on the source, listed in the order of the R2 mixes,
  // which count from 1. So 0xA0 at index 8 is mix 9, R2_MASKPEN, and 0xF0 at index 12 is mix 13,
  // R2_COPYPEN.
  const BYTE rops[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                         0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (LONG i = 0; i < 16; ++i) EXPECT_EQ(Vec_Rop3ToMix(rops[i]), i + 1);
  // Source copy depends on the source and is not in the table; it maps to 13 as pattern copy does.
  EXPECT_EQ(Vec_Rop3ToMix(0xCC), 13);
  // Both pairs are reversed, 10 before 0 and 20 before 5, so both are swapped and the call returns
  // 3.
  RECTL r{10, 20, 0, 5};
  EXPECT_EQ(RectNormalize(&r), 3u);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 10);
  EXPECT_EQ(r.bottom, 20);
}

}  // namespace

namespace {

// Answers that the clip has no path, which takes away the outline the fill would otherwise use.
PATHOBJ* NoOutline(GDIIF, CLIPOBJ*) { return nullptr; }

TEST(VecClip, ClipWithoutAnOutlineIsFilledByItsRectangles) {
  VecDevice d;
  // Replaced before the fill, with the clip and area of the outline test above, so only the
  // missing path can change the result.
  d.pdev()->pGdiServices->entries.pfnCLIPOBJ_ppoGetPath = &NoOutline;
  const RECTL parts[2] = {{20, 20, 60, 40}, {20, 40, 40, 60}};
  CLIPOBJ* clip = EngBld_ClipFromRects(parts, 2);
  BRUSHOBJ* brush = EngBld_SolidBrush(0);
  RECTL area{0, 0, 100, 100};
  ASSERT_TRUE(Vec_FillArea(d.pdev(), clip, &area, brush, nullptr, VEC_BK_OPAQUE, R2_COPYPEN));
  const auto v = d.Take();
  // Two rectangles of the clip, each its own filled rectangle path.
  EXPECT_EQ(v.count("PaintPath"), 2u);
  // One closed rectangle path for each part, where the outline fill writes LineRelPath.
  EXPECT_EQ(v.count("LinePath"), 2u);
  EngBld_DeleteBrush(brush);
  EngDeleteClip(clip);
}

// Refuses each shape it is given, so the very first rectangle of the clip already fails.
BOOL FailingShape(PDEV*, const RECTL*, DWORD) { return FALSE; }

TEST(VecClip, FailedRectangleWriteIsReported) {
  VecDevice d;
  d.pdev()->slots.apfnPrimitive[SLOT_PrimitiveOfIndex(PRIM_DRAW_SHAPE)] =
      reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&FailingShape));
  const RECTL parts[2] = {{20, 20, 60, 40}, {20, 40, 40, 60}};
  CLIPOBJ* clip = EngBld_ClipFromRects(parts, 2);
  RECTL area{0, 0, 100, 100};
  // The primitive's FALSE has to come back to the caller, which would otherwise take an unfinished
  // fill for a complete one.
  EXPECT_FALSE(Vec_FillRects(d.pdev(), clip, &area));
  EngDeleteClip(clip);
}

}  // namespace
