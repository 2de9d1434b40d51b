// Brush patterns enlarged for the pattern level, checked pixel by pixel against enlargements
// written out here: the one-bit diagonal fix-up, the one-pixel rotation, the hatches and the
// two-colour reduction.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/engine_types.h"
#include "render/raster/pattern_conversion.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

using rastertest::kTestClass;
using rastertest::RasterDevice;
using rastertest::ScopedClass;

bool Bit(const SURFOBJ& s, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(s.pvScan0) + static_cast<LONG_PTR>(y) * s.lDelta;
  return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

class PatternConversion : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Rnd_CreateRenderer(dev.pdev(), 0x228, 0)); }
  void TearDown() override {
    Rnd_FreePatternBuffers(dev.pdev());
    Rnd_DeleteRenderer(dev.pdev());
  }
  RasterDevice dev;
  ScopedClass cls{RND_CLASS_F, &kTestClass};
};

TEST_F(PatternConversion, DiagonalsJoinOrSplitWhereOnlyOneDiagonalIsSet) {
  BYTE bits[8] = {0x80, 0x40, 0, 0, 0, 0, 0, 0};  // (0,0) and (1,1): a lone diagonal
  SURFOBJ s{};
  s.iBitmapFormat = BMF_1BPP;
  s.sizlBitmap = {8, 8};
  s.pvScan0 = bits;
  s.lDelta = 1;
  Rnd_FixDiagonals(&s, FALSE);
  EXPECT_TRUE(Bit(s, 0, 1));  // joined below the upper pixel
  BYTE split[8] = {0x80, 0x40, 0, 0, 0, 0, 0, 0};
  s.pvScan0 = split;
  Rnd_FixDiagonals(&s, TRUE);
  EXPECT_FALSE(Bit(s, 1, 1));  // split: the lower pixel goes
  EXPECT_TRUE(Bit(s, 0, 0));
}

TEST_F(PatternConversion, EnlargedOneBitPatternIsRotatedByOnePixel) {
  Rnd_SetPatternLevel(dev.pdev(), 2);
  // One set pixel at (2, 3) of an 8 x 8 pattern: more clear than set, so the fix-up splits.
  BYTE bits[8] = {0, 0, 0, 0x20, 0, 0, 0, 0};
  SURFOBJ pattern{};
  pattern.iBitmapFormat = BMF_1BPP;
  pattern.sizlBitmap = {8, 8};
  pattern.pvScan0 = pattern.pvBits = bits;
  pattern.lDelta = 1;
  ASSERT_TRUE(Rnd_UsesPatternConversion(dev.pdev(), &pattern, nullptr));
  SURFOBJ* out = Rnd_ConvertPattern(dev.pdev(), &pattern);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->sizlBitmap.cx, 16);
  ASSERT_EQ(out->sizlBitmap.cy, 16);
  // Reference: the pixel becomes the 2 x 2 block (4..5, 6..7), moved one left and one up.
  for (LONG y = 0; y < 16; ++y) {
    for (LONG x = 0; x < 16; ++x) {
      const bool want = (x == 3 || x == 4) && (y == 5 || y == 6);
      EXPECT_EQ(Bit(*out, x, y), want) << x << "," << y;
    }
  }
}

TEST_F(PatternConversion, HatchesAboveFiveYieldNothing) {
  Rnd_SetPatternLevel(dev.pdev(), 1);
  SURFOBJ mask{};
  EXPECT_EQ(Rnd_ConvertHatch(dev.pdev(), &mask, 6), nullptr);
  SURFOBJ* hatch = Rnd_ConvertHatch(dev.pdev(), &mask, 0);
  ASSERT_NE(hatch, nullptr);
  // The horizontal hatch (row 1 set), rotated a row up: row 0 is the line.
  for (LONG x = 0; x < 8; ++x) EXPECT_TRUE(Bit(*hatch, x, 0));
  for (LONG x = 0; x < 8; ++x) EXPECT_FALSE(Bit(*hatch, x, 3));
}

TEST_F(PatternConversion, TwoColourPatternsBecomeOneBit) {
  Rnd_SetPatternLevel(dev.pdev(), 1);
  BYTE nibbles[8 * 4];
  std::memset(nibbles, 0x33, sizeof(nibbles));
  SURFOBJ pattern{};
  pattern.iBitmapFormat = BMF_4BPP;
  pattern.sizlBitmap = {8, 8};
  pattern.pvScan0 = pattern.pvBits = nibbles;
  pattern.lDelta = 4;
  SURFOBJ out{};
  XLATEOBJ xlo{};
  ULONG entries[2] = {};
  // One value everywhere: nothing to reduce.
  EXPECT_FALSE(Rnd_ConvertTwoColorPattern(dev.pdev(), &pattern, &out, nullptr, &xlo, entries));
  nibbles[4 * 2] = 0x39;  // pixel (1, 2) is 9
  ASSERT_TRUE(Rnd_ConvertTwoColorPattern(dev.pdev(), &pattern, &out, nullptr, &xlo, entries));
  EXPECT_EQ(entries[0], 3u);
  EXPECT_EQ(entries[1], 9u);
  EXPECT_EQ(xlo.cEntries, 2u);
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(Bit(out, x, y), x == 1 && y == 2);
  }
  Rnd_FreeSurfaceBits(dev.pdev(), &out);
  // A third value: nothing.
  nibbles[0] = 0x53;
  EXPECT_FALSE(Rnd_ConvertTwoColorPattern(dev.pdev(), &pattern, &out, nullptr, &xlo, entries));
}

}  // namespace
