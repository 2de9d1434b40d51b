// ROPs, transfer modes and the clip rectangle: each sent only when it changes.
#include <gtest/gtest.h>

#include "pdl/pclxl/pdl_module.h"
#include "pdl/pclxl/xl_graphics.h"
#include "pdl/pclxl/xl_session.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

using vectest::VecDevice;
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
