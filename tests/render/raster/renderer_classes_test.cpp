// The renderer classes' own arithmetic and pixel work, by table: the colour-use recorder's marks
// and reductions, the band rows of the page modules, the module surface limits, the strips of a
// tall stretch, the mode module's band inversion and byte scan, the enlargement factors, and the
// factory building each class from its mode flags.
#include <gtest/gtest.h>

#include <vector>

#include "render/raster/renderer_factory.h"
#include "plat/kernel_control.h"
#include "plat/engine_types.h"
#include "render/raster/module_callback_tables.h"
#include "render/raster/page_module_methods.h"
#include "render/raster/renderer_class_a.h"
#include "render/raster/renderer_class_b.h"
#include "render/raster/renderer_class_c.h"
#include "render/raster/renderer_class_de.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

TEST(ColourUseRecorder, MixReductionByBrushColour) {
  struct Case {
    BYTE mix;
    DWORD colour;
    DWORD reduced;
    bool inverted;
  } cases[] = {
      {13, 0xFFFFFF, 13, false},  // copy pen with white: copy (white clears the marks)
      {13, 0x0000FF, 13, false},  // copy pen with a colour
      {6, 0x000000, 6, true},     // invert the destination
      {11, 0x00FF00, 11, false},  // keep the destination
      {7, 0x000000, 6, true},     // XOR pen with black: destination inverted... for pen 0 it keeps
  };
  for (const Case& c : cases) {
    bool inverted = false;
    const DWORD reduced = RndB_ReduceMix(c.mix, c.colour, &inverted);
    if (c.mix == 7) {
      // XOR pen: pen 0 (black) keeps the destination, so keeping is what remains.
      EXPECT_EQ(reduced, 11u);
      EXPECT_FALSE(inverted);
      continue;
    }
    EXPECT_EQ(reduced, c.reduced) << int(c.mix);
    EXPECT_EQ(inverted, c.inverted) << int(c.mix);
  }
}

TEST(ColourUseRecorder, PatternRopsReplayAsPaintsWithTheirMix) {
  bool inverted = false;
  // Pattern copy with a solid red brush: a paint with mix 13 in both bytes.
  const BYTE copy = RndB_ReduceRop3(0xF0, 0x0000FF, &inverted);
  DWORD mix = 0;
  ASSERT_TRUE(RndB_Rop3AsMix(copy, &mix));
  EXPECT_EQ(mix, 13u);
  EXPECT_FALSE(inverted);
  // Pattern XOR destination: an inversion, counted.
  const BYTE xorRop = RndB_ReduceRop3(0x5A, 0x0000FF, &inverted);
  ASSERT_TRUE(RndB_Rop3AsMix(xorRop, &mix));
  EXPECT_EQ(mix, 6u);
  EXPECT_TRUE(inverted);
  // Source copy reads the source: no paint.
  inverted = false;
  EXPECT_FALSE(RndB_Rop3AsMix(RndB_ReduceRop3(0xCC, 0x0000FF, &inverted) | 0x01, &mix));
  // The ROP3 codes of the sixteen mixes in ascending order.
  const BYTE codes[] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (DWORD i = 0; i < 16; ++i) {
    ASSERT_TRUE(RndB_Rop3AsMix(codes[i], &mix));
    EXPECT_EQ(mix, i + 1);
  }
}

// A replay without a brush paints black, so its mix is reduced for black too: merging a black
// pen changes nothing, while the mid gray of a pattern brush would mark the map.
TEST(ColourUseRecorder, ReplaysReduceByTheColourTheyPaint) {
  const BRUSHOBJ pattern{0xFFFFFFFF, nullptr, 0};
  const BRUSHOBJ red{0x0000FF, nullptr, 0};
  struct Case {
    const BRUSHOBJ* brush;
    DWORD colour;
    DWORD mergePen;  // R2_MERGEPEN reduced
    BYTE patPaint;   // ROP3 0xFA (pattern OR destination) reduced
  } cases[] = {
      {nullptr, 0x000000, 11, 0xAA},
      {&pattern, 0x808080, 13, 0xF0},
      {&red, 0x0000FF, 13, 0xF0},
  };
  for (const Case& c : cases) {
    const DWORD colour = RndB_ReplayColour(c.brush);
    EXPECT_EQ(colour, c.colour);
    bool inverted = false;
    EXPECT_EQ(RndB_ReduceMix(15, colour, &inverted), c.mergePen) << std::hex << c.colour;
    EXPECT_EQ(RndB_ReduceRop3(0xFA, colour, &inverted), c.patPaint) << std::hex << c.colour;
    EXPECT_FALSE(inverted);
  }
}

TEST(ColourUseRecorder, MarksOfColours) {
  EXPECT_EQ(RndB_MarkOfColour(0xFFFFFF, 1), 0u);
  EXPECT_EQ(RndB_MarkOfColour(0x123456, 1), 0xFF0000u);
  EXPECT_EQ(RndB_MarkOfColour(0x123456, 2), 0xFFu);
  EXPECT_EQ(RndB_MarkOfColour(0x123456, 4), 0xFF00u);
  EXPECT_EQ(RndB_MarkOfColour(0x123456, 0), 0xFF0000u);
  EXPECT_EQ(RndB_MarkOfColour(0x123456, 0x10002), 0xFFFFFFFFu);
}

TEST(PageModules, BandRowsByGranularity) {
  struct Case {
    LONG extent, granularity, rows;
  } cases[] = {{0, 0, 256}, {0, 100, 200}, {0, 300, 300}, {120, 0, 120}};
  for (const Case& c : cases) {
    EXPECT_EQ(RndA_ComputeBandRows(2, 4, 4800, c.extent, c.granularity).cRows, c.rows) << c.granularity;
    EXPECT_EQ(RndDE_ComputeBandRows(2, 4, 4800, c.extent, c.granularity).cRows, c.rows) << c.granularity;
  }
  // Registration rows are rounded to 16 bytes a plane, the page modules' to 4.
  EXPECT_EQ(RndA_ComputeBandRows(1, 4, 100, 0, 0).cbRow, 16u * 4 + 64u);
  EXPECT_EQ(RndDE_ComputeBandRows(1, 4, 100, 0, 0).cbRow, 16u * 4 + 52u);
  EXPECT_EQ(RndA_ComputeBandRows(1, 1, 0, 0, 0).cRows, 0);
}

TEST(PageModules, SurfaceLimitsBandTallPagesForTheEngine) {
  struct Case {
    LONG orientation;
    SIZEL page;
    SIZEL surface;
    LONG engineBanded;
  } cases[] = {
      {0, {4800, 140000}, {4800, 65536}, 1},
      {0, {4800, 6800}, {4800, 6800}, 0},
      {180, {4800, 40000}, {4800, 32512}, 1},
      {90, {40000, 4800}, {32512, 4800}, 1},
      {270, {140000, 4800}, {65536, 4800}, 1},
      // Within the long limit but above the area limit: the page's length is halved, in whole
      // bands; a page under both limits is one engine band whatever its orientation.
      {0, {70000, 70000}, {70000, 34816}, 1},
      {90, {70000, 70000}, {32512, 70000}, 1},
      {180, {4800, 32512}, {4800, 32512}, 0},
      {270, {6800, 4800}, {6800, 4800}, 0},
  };
  for (const Case& c : cases) {
    LONG rows = 256, banded = -1;
    const SIZEL surface = RndDE_SurfaceSize(c.orientation, c.page, &rows, &banded);
    EXPECT_EQ(surface.cx, c.surface.cx) << c.orientation;
    EXPECT_EQ(surface.cy, c.surface.cy) << c.orientation;
    EXPECT_EQ(banded, c.engineBanded) << c.orientation;
  }
}

TEST(PageModules, TallStretchesGoInStripsOfTheLimit) {
  // 1000 source rows onto 3000 destination rows, at most 300 source rows a strip.
  std::vector<RndStrip> strips(64);
  LONG count = 0;
  RndE_StretchStrips(1000, 3000, 300, strips.data(), &count, 64);
  ASSERT_GT(count, 1);
  LONG dest = 0, src = 0;
  for (LONG i = 0; i < count; ++i) {
    EXPECT_EQ(strips[i].iDestRow, dest);
    EXPECT_EQ(strips[i].iSrcRow, src);
    EXPECT_GE(strips[i].cSrcRows, 1);
    EXPECT_LE(strips[i].cSrcRows, 301);
    dest += strips[i].cDestRows;
    src = strips[i].iSrcRow + strips[i].cSrcRows;
  }
  EXPECT_EQ(dest, 3000);
  EXPECT_EQ(src, 1000);
  // Nothing to cut: no strips and no division by nothing.
  RndE_StretchStrips(0, 3000, 300, strips.data(), &count, 64);
  EXPECT_EQ(count, 0);
}

TEST(PageModules, EnlargementFactorsOfAStretchedSource) {
  // 100 pixels onto 600 at 600: 600 x 200 / (100 x 600) = 2.
  EXPECT_EQ(Rnd_EnlargementFactor(600, 100, 600), 2);
  EXPECT_EQ(Rnd_EnlargementFactor(100, 100, 200), 2);  // 1 is taken as 2
  EXPECT_EQ(Rnd_EnlargementFactor(600, 0, 600), 0);
  EXPECT_EQ(Rnd_EnlargementFactor(600, 100, 0), 0);
  // Without a device (so without a render value) nothing is enlarged, and nothing divides.
  SURFOBJ src{};
  src.sizlBitmap = {4, 4};
  const RECTL dest = {0, 0, 400, 400}, srcRect = {0, 0, 4, 4};
  RECTL out{};
  SIZEL size{};
  EXPECT_FALSE(RndA_PreScaleFactors(nullptr, &dest, &src, &srcRect, &out, &size));
}

ULONG RenderValue600(PDEV*) { return 600; }

TEST(PageModules, AnEnlargedSourceKeepsThePartOfTheSourceAskedFor) {
  rastertest::RasterDevice device;
  device.pdev()->services.svc.pfnGetDevmodeResolution = RenderValue600;
  SURFOBJ src{};
  src.sizlBitmap = {40, 30};
  // Columns 10 to 19 and rows 5 to 14 onto 200 x 200: 200 x 200 / (10 x 600) = 6.67, so 7.
  const RECTL dest = {0, 0, 200, 200}, part = {10, 5, 20, 15};
  RECTL out{};
  SIZEL size{};
  ASSERT_TRUE(RndA_PreScaleFactors(device.pdev(), &dest, &src, &part, &out, &size));
  EXPECT_EQ(size.cx, 40 * 7);
  EXPECT_EQ(size.cy, 30 * 7);
  EXPECT_EQ(out.left, 70);
  EXPECT_EQ(out.top, 35);
  EXPECT_EQ(out.right, 140);
  EXPECT_EQ(out.bottom, 105);
  // Under (render value / 110) = 5 times larger the source goes as it is.
  const RECTL near = {0, 0, 49, 200};
  EXPECT_FALSE(RndA_PreScaleFactors(device.pdev(), &near, &src, &part, &out, &size));
}

// The mode renderer's band buffer: the row part halved until it fits beside the module's own
// need, never below the floor; a need above what the machine has ends too (it hung).
TEST(ModeModule, BandBufferFitsTheMemoryOrEndsAtWhatTheMachineHas) {
  constexpr SIZE_T kMiB = SIZE_T{1} << 20;
  struct Case {
    SIZE_T avail, rows, need, buffer;
  } cases[] = {
      {1024 * kMiB, 10 * kMiB, 5 * kMiB, 15 * kMiB},        // fits as asked
      {32 * kMiB, 100 * kMiB, 20 * kMiB, 6553600 + 20 * kMiB},  // rows halved four times
      {8 * kMiB, 100 * kMiB, kMiB, 16 * kMiB},               // the floor
      {32 * kMiB, 100 * kMiB, 40 * kMiB, 32 * kMiB},         // the need alone is above the memory
      {kMiB, 100 * kMiB, 20 * kMiB, 16 * kMiB},              // ... and the memory below the floor
  };
  for (const Case& c : cases) {
    XlSetAvailablePhysicalMemory(c.avail);
    EXPECT_EQ(RndC_FitBuffer(c.rows, c.need), c.buffer) << c.avail << " " << c.rows << " " << c.need;
  }
  XlSetAvailablePhysicalMemory(0);
}

TEST(ModeModule, FourPlanesAreInvertedAndOneBitOnlyWithTheFlag) {
  std::vector<BYTE> bits(2 * 16, 0x0F);
  SURFOBJ band{};
  band.pvScan0 = bits.data();
  band.lDelta = 16;
  band.sizlBitmap = {32, 2};
  RndC_InvertBand(&band, MODE_ID_BILEVEL, 0);
  EXPECT_EQ(bits[0], 0x0F);
  RndC_InvertBand(&band, MODE_ID_BILEVEL, 1);
  EXPECT_EQ(bits[0], 0xF0);
  RndC_InvertBand(&band, MODE_ID_BILEVEL_PLANES, 0);
  for (BYTE b : bits) EXPECT_EQ(b, 0x0F);
}

TEST(ModeModule, InkScanOverFourPlanes) {
  // Rows of four planes of 4 bytes: ink in plane 2 at byte 1 of row 3.
  std::vector<BYTE> bits(16 * 8, 0);
  bits[3 * 16 + 2 * 4 + 1] = 0x10;
  SURFOBJ band{};
  band.pvScan0 = bits.data();
  band.lDelta = 16;
  band.sizlBitmap = {32, 8};
  RECTL ink{};
  ASSERT_TRUE(RndC_ScanBytes(&band, 4, {0, 0, 32, 8}, &ink));
  EXPECT_EQ(ink.left, 8);
  EXPECT_EQ(ink.right, 16);
  EXPECT_EQ(ink.top, 3);
  EXPECT_EQ(ink.bottom, 4);
  EXPECT_FALSE(RndC_ScanBytes(&band, 4, {0, 4, 32, 8}, &ink));
}

}  // namespace

namespace {

TEST(RendererFactoryClasses, EachClassBitBuildsItsClassWithTheRecordOfItsDepth) {
  struct Case {
    DWORD flMode;
    DWORD dwModeId;
    WORD wPlanes;
    WORD wBits;
    const char* module;
    bool wrapped;
  } cases[] = {
      {0x822, 4, 4, 2, "Vorlmask.DLL", false},          // digital registration
      {0x121, 0x40001, 4, 1, "KYMB4HsZ.dll", false},    // mode module, four one-bit planes
      {0x128, 5, 1, 24, "KYMB4HsZ.dll", true},          // colour-use recorder around it
      {0x422, 4, 4, 2, "KYMB4HRU.DLL", false},          // page-description module
      {0x40000418, 1, 1, 8, "KYMB4HRW.DLL", false},     // its extended sibling
      {0x211, BMF_1BPP, 1, 1, "Win32k.sys", false},     // the engine's own bands
      {0x228, BMF_24BPP, 1, 24, "Win32k.sys", false},
  };
  for (const Case& c : cases) {
    rastertest::RasterDevice dev;
    ASSERT_TRUE(Rnd_CreateRenderer(dev.pdev(), c.flMode, 0)) << std::hex << c.flMode;
    const RendererStateHead* state = Rnd_State(dev.pdev());
    EXPECT_EQ(state->record.dwModeId, c.dwModeId) << std::hex << c.flMode;
    EXPECT_EQ(state->record.wPlanes, c.wPlanes);
    EXPECT_EQ(state->record.wBitsPerPixel, c.wBits);
    EXPECT_STREQ(state->record.szModule, c.module);
    EXPECT_EQ(Rnd_Object(dev.pdev())->pInner != nullptr, c.wrapped);
    EXPECT_EQ(state->bInvert, (c.flMode & 0x40000000) != 0 ? 1 : 0);
    Rnd_DeleteRenderer(dev.pdev());
    EXPECT_EQ(dev.LiveBlocks(), 0u);
  }
}

}  // namespace
