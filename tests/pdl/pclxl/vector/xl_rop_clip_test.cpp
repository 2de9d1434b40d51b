// ROPs, transfer modes and the clip rectangle: each sent only when it changes.
#include <gtest/gtest.h>

#include "pdl/pclxl/images/xl_raster_image.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/session/xl_session.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

using vectest::VecDevice;
using xlstream::AttrEnum;
using xlstream::AttrInt;
using xlstream::AttrNumbers;
using xlstream::AttrXY;

bool ReadsSource(int rop) {
  for (int p = 0; p < 2; ++p) {
    for (int d = 0; d < 2; ++d) {
      if (((rop >> (p * 4 + d)) & 1) != ((rop >> (p * 4 + 2 + d)) & 1)) return true;
    }
  }
  return false;
}
bool ReadsPattern(int rop) { return (rop & 0x0F) != (rop >> 4); }

TEST(XlRop, EveryRop3MapsToItsTransferModes) {
  for (int rop = 0; rop < 256; ++rop) {
    VecDevice d;
    ASSERT_TRUE(PDL_SetROP3(d.pdev(), rop));
    const auto v = d.Take();
    const auto* source = v.first("SetSourceTxMode");
    const auto* paint = v.first("SetPaintTxMode");
    const auto* set = v.first("SetROP");
    ASSERT_TRUE(source && paint && set) << rop;
    EXPECT_EQ(AttrInt(*set, "ROP3"), rop);
    if (rop == 0xE2) {
      EXPECT_EQ(AttrInt(*source, "TxMode"), 0);
      EXPECT_EQ(AttrInt(*paint, "TxMode"), 0);
      EXPECT_EQ(d.state()->vector.rop226, 1u);
    } else {
      EXPECT_EQ(AttrInt(*source, "TxMode"), ReadsSource(rop) ? 0 : 1) << rop;
      EXPECT_EQ(AttrInt(*paint, "TxMode"), ReadsPattern(rop) ? 0 : 1) << rop;
      EXPECT_EQ(d.state()->vector.rop226, 0u);
    }
  }
}

TEST(XlRop, MixesAndRepeats) {
  VecDevice d;
  ASSERT_TRUE(PDL_SetROP2(d.pdev(), 13));
  auto v = d.Take();
  EXPECT_EQ(AttrInt(*v.first("SetROP"), "ROP3"), 0xF0);
  EXPECT_EQ(AttrInt(*v.first("SetSourceTxMode"), "TxMode"), 1);
  EXPECT_EQ(AttrInt(*v.first("SetPaintTxMode"), "TxMode"), 0);
  // The same again, and a mix out of range (as 13), send nothing.
  PDL_SetROP2(d.pdev(), 13);
  PDL_SetROP2(d.pdev(), 17);
  EXPECT_EQ(d.Take().operators().size(), 0u);
  // Source copy: source opaque, paint transparent.
  PDL_SetROP3(d.pdev(), 0xCC);
  v = d.Take();
  EXPECT_EQ(AttrInt(*v.first("SetSourceTxMode"), "TxMode"), 0);
  EXPECT_EQ(AttrInt(*v.first("SetPaintTxMode"), "TxMode"), 1);
  // The default outside text.
  PDL_SetROPDefault(d.pdev(), 1);
  EXPECT_EQ(AttrInt(*d.Take().first("SetROP"), "ROP3"), 0xA4);
}

TEST(XlClip, ClipRectangleOnlyWhenItChanges) {
  VecDevice d;
  const RECTL r{-5, 10, 300, 400};
  ASSERT_TRUE(PDL_SetClipRect(d.pdev(), &r));
  ASSERT_TRUE(PDL_SetClipRect(d.pdev(), &r));
  auto v = d.Take();
  ASSERT_EQ(v.count("SetClipRectangle"), 1u);
  // A negative left edge goes out as 0; right and bottom get their two extra dots.
  EXPECT_EQ(AttrNumbers(*v.first("SetClipRectangle"), "BoundingBox"), (std::vector<double>{0, 10, 302, 402}));
  // The page clip once, however often it is asked for; then the rectangle again.
  PDL_ResetClipRect(d.pdev());
  PDL_ResetClipRect(d.pdev());
  PDL_SetClipRect(d.pdev(), &r);
  v = d.Take();
  EXPECT_EQ(v.count("SetClipRectangle"), 2u);
  // A new page forgets the clip: the first reset writes the page clip.
  PDL_ResetGraphicsState(d.pdev());
  PDL_ResetClipRect(d.pdev());
  EXPECT_EQ(d.Take().count("SetClipRectangle"), 1u);
}

}  // namespace

namespace {

TEST(XlSolid, GrayLevelsAndColours) {
  {
    VecDevice d(false);
    PDL_SetBrushColor(d.pdev(), 0x0000FF, nullptr);  // red: (5 x 255) / 16
    PDL_SetPenColor(d.pdev(), 0x00FF00, nullptr);    // green: (9 x 255) / 16
    PDL_SetBrushBlack(d.pdev());
    const auto v = d.Take();
    const auto brushes = v.all("SetBrushSource");
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(AttrInt(*brushes[0], "GrayLevel"), 79);
    EXPECT_EQ(AttrInt(*brushes[1], "GrayLevel"), 0);
    EXPECT_EQ(AttrInt(*v.first("SetPenSource"), "GrayLevel"), 143);
    EXPECT_EQ(v.count("BeginRastPattern"), 0u);
  }
  {
    VecDevice d(true);
    PDL_SetPenColor(d.pdev(), 0x332211, nullptr);
    PDL_SetPenColor(d.pdev(), 0x332211, nullptr);  // cached
    const auto v = d.Take();
    ASSERT_EQ(v.count("SetPenSource"), 1u);
    EXPECT_EQ(AttrNumbers(*v.first("SetPenSource"), "RGBColor"), (std::vector<double>{0x11, 0x22, 0x33}));
  }
}

TEST(XlSolid, DitheredGrayIsPatternEight) {
  VecDevice d(false);
  PCLCMD_SetupSolidColor(d.pdev(), 100, 100, 100);
  const auto v = d.Take();
  const auto* begin = v.first("BeginRastPattern");
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(AttrInt(*begin, "PatternDefineID"), 8);
  EXPECT_EQ(AttrInt(*begin, "SourceWidth"), 16);  // 600 dpi: a 16 x 16 cell
  EXPECT_EQ(AttrInt(*v.first("SetBrushSource"), "PatternSelectID"), 8);
}

TEST(XlHatch, ResolutionScalesThePattern) {
  VecDevice d(false);
  d.dev.devmode.dmPrintQuality = 1200;
  ASSERT_TRUE(PDL_SetBrushHatch(d.pdev(), 0, 0x000000, 0xFFFFFF, nullptr));
  const auto v = d.Take();
  EXPECT_EQ(AttrXY(*v.first("BeginRastPattern"), "DestinationSize"), (xlstream::XY{64, 64}));
  // A style outside 0..5 sends nothing.
  ASSERT_TRUE(PDL_SetBrushHatch(d.pdev(), 9, 0, 0, nullptr));
  EXPECT_EQ(d.Take().operators().size(), 0u);
}

}  // namespace

namespace {

TEST(XlHatch, NoColourMeansBlackOnWhite) {
  // In monochrome the hatch's missing colours become black lines on white.
  VecDevice d(false);
  ASSERT_TRUE(PDL_SetBrushHatch(d.pdev(), 1, 0xFFFFFFFF, 0xFFFFFFFF, nullptr));
  const auto v = d.Take();
  const auto raster = v.rastPattern(0);
  ASSERT_TRUE(raster.ok) << raster.error;
  // 600 dpi vertical cell: columns 8 and 9 of every 16 are ink (0 on the wire).
  EXPECT_EQ(raster.rows[0][1], 0x3F);
  EXPECT_EQ(raster.rows[0][0], 0xFF);
}

TEST(XlPattern, PatternsThatCannotBeDefinedFail) {
  VecDevice d(false);
  const BYTE bits[4] = {0xAA, 0, 0, 0};
  PatternBitmapRecord empty{0, 1, 1, 1, 0, nullptr, bits};
  EXPECT_FALSE(PDL_SetBrushBitmapPattern(d.pdev(), &empty, nullptr));
  EXPECT_FALSE(PDL_SetPenBitmapPattern(d.pdev(), &empty, nullptr));
  const BYTE palette[8] = {255, 255, 255, 0, 0, 0, 0, 0};
  PatternBitmapRecord mono{8, 1, 1, kPatternTopDown, 2, palette, bits};
  d.halftoneFails = true;
  EXPECT_FALSE(PDL_SetPenBitmapPattern(d.pdev(), &mono, nullptr));
  EXPECT_FALSE(PDL_SetPenHatch(d.pdev(), 0, 0, 0xFFFFFF, nullptr));
  EXPECT_EQ(d.Take().count("BeginRastPattern"), 0u);
  d.halftoneFails = false;
  ASSERT_TRUE(PDL_SetPenBitmapPattern(d.pdev(), &mono, nullptr));
  const auto v = d.Take();
  EXPECT_EQ(AttrInt(*v.first("SetPenSource"), "PatternSelectID"), 19);
}

// A 1-bit brush without its two colours defines nothing and takes the bitmap brush the page
// defined last; on a page that defined none it fails rather than select an undefined pattern.
TEST(XlPattern, OneBitBrushWithoutColoursTakesThePagesLastBitmapBrush) {
  VecDevice d(false);
  const BYTE bits[4] = {0xAA, 0, 0, 0};
  PatternBitmapRecord bare{8, 1, 1, kPatternTopDown, 0, nullptr, bits};
  EXPECT_FALSE(PDL_SetBrushBitmapPattern(d.pdev(), &bare, nullptr));
  EXPECT_EQ(d.Take().count("SetBrushSource"), 0u);
  const BYTE palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  PatternBitmapRecord coloured{8, 1, 1, kPatternTopDown, 2, palette, bits};
  ASSERT_TRUE(PDL_SetBrushBitmapPattern(d.pdev(), &coloured, nullptr));
  const auto defined = d.Take();
  EXPECT_EQ(defined.count("BeginRastPattern"), 1u);
  ASSERT_TRUE(PDL_SetBrushBitmapPattern(d.pdev(), &bare, nullptr));
  const auto taken = d.Take();
  EXPECT_EQ(taken.count("BeginRastPattern"), 0u);
  ASSERT_NE(taken.first("SetBrushSource"), nullptr);
  EXPECT_EQ(AttrInt(*taken.first("SetBrushSource"), "PatternSelectID"), 9);
  // The pattern goes with the page.
  PDL_ResetPageState(d.pdev());
  EXPECT_FALSE(PDL_SetBrushBitmapPattern(d.pdev(), &bare, nullptr));
}

}  // namespace

namespace {

TEST(XlMask, MonochromeAndColourMasks) {
  const BYTE rows[3] = {0xF0, 0x0F, 0x81};  // 8 x 3, 1 = ink
  const RECTL rect{10, 20, 18, 23};
  {
    VecDevice d(false);
    ASSERT_TRUE(PDL_DrawBitmap(d.pdev(), rows, &rect));
    const auto v = d.Take();
    EXPECT_EQ(AttrInt(*v.first("SetROP"), "ROP3"), 0xFC);
    EXPECT_EQ(AttrInt(*v.first("SetSourceTxMode"), "TxMode"), 1);
    EXPECT_EQ(AttrXY(*v.first("SetCursor"), "Point"), (xlstream::XY{10, 20}));
    const auto image = v.image(0);
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.rows.size(), 3u);
    // Ink goes out as 0 (black in the gray space).
    EXPECT_EQ(image.rows[0][0], 0x0F);
    EXPECT_EQ(image.rows[2][0], 0x7E);
  }
  {
    VecDevice d(true);
    ASSERT_TRUE(PDL_DrawBitmap(d.pdev(), rows, &rect));
    const auto v = d.Take();
    EXPECT_EQ(AttrInt(*v.first("SetROP"), "ROP3"), 0xB8);
    EXPECT_EQ(AttrNumbers(*v.first("SetColorSpace"), "PaletteData"), (std::vector<double>{255, 255, 255, 0, 0, 0}));
    EXPECT_EQ(xlstream::AttrEnum(*v.first("BeginImage"), "ColorMapping"), "eIndexedPixel");
    const auto image = v.image(0);
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.rows[1][0], 0x0F);  // index 1 (black) where the mask is 1
  }
  {
    // Without memory for its rows a colour mask writes nothing and fails.
    VecDevice d(true);
    d.dev.heap.failAt = d.dev.heap.attempts + 1;
    EXPECT_FALSE(PDL_DrawBitmap(d.pdev(), rows, &rect));
    d.dev.heap.failAt = 0;
    EXPECT_EQ(d.Take().operators().size(), 0u);
  }
}

}  // namespace

namespace {

TEST(XlHatch, ColourPenIsIndexedOverThePatternColours) {
  // Dark blue lines on light yellow (colour values are 0x00BBGGRR).
  VecDevice colour(true);
  ASSERT_TRUE(PDL_SetPenHatch(colour.pdev(), 1, 0x800000, 0x80FFFF, nullptr));
  auto v = colour.Take();
  const auto* space = v.first("SetColorSpace");
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(AttrEnum(*space, "ColorSpace"), "eRGB");
  EXPECT_EQ(AttrNumbers(*space, "PaletteData"), (std::vector<double>{0, 0, 0x80, 255, 255, 0x80}));
  const auto* begin = v.first("BeginRastPattern");
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(AttrEnum(*begin, "ColorMapping"), "eIndexedPixel");
  EXPECT_EQ(AttrEnum(*begin, "ColorDepth"), "e1Bit");
  auto raster = v.rastPattern(0);
  ASSERT_TRUE(raster.ok) << raster.error;
  // Columns 8 and 9 of every 16 are the lines: index 0, the foreground.
  EXPECT_EQ(raster.rows[0][1], 0x3F);
  EXPECT_EQ(raster.rows[0][0], 0xFF);
  EXPECT_EQ(AttrInt(*v.first("SetPenSource"), "PatternSelectID"), 12);

  // Monochrome keeps the direct gray form with the same pixels.
  VecDevice mono(false);
  ASSERT_TRUE(PDL_SetPenHatch(mono.pdev(), 1, 0x800000, 0x80FFFF, nullptr));
  v = mono.Take();
  EXPECT_EQ(v.count("SetColorSpace"), 0u);
  EXPECT_EQ(AttrEnum(*v.first("BeginRastPattern"), "ColorMapping"), "eDirectPixel");
  raster = v.rastPattern(0);
  ASSERT_TRUE(raster.ok) << raster.error;
  EXPECT_EQ(raster.rows[0][1], 0x3F);
  EXPECT_EQ(raster.rows[0][0], 0xFF);
}

}  // namespace
