/*
 * Checks the gray row converter end to end: each test makes a context, prepares it for one pixel
 * depth, a source width, an output width and a mirror flag, then converts rows and compares packed
 * bits or the context's intermediate grays. Preparation has to come before conversion, and freeing
 * the rows takes the context back to unprepared. Grays are inverted lightness (white 0, black
 * 255), and in the A variants a set bit, high bit first, is ink. The later tests cover refused
 * sizes, failed allocations and heap blocks left over.
 */
#include "colour/gray_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "colour/colour_module_naming.h"
#include "colour/gray_tables.h"
#include "colour/halftone/halftone_engine.h"
#include "colour/lut/lut_engine.h"
#include "runtime/driver_state.h"
#include "plat/kernel_control.h"
#include "tests/colour/gray_test_context.h"
#include "support/colour/engine_screen.h"

namespace {

using graytest::Bytes;
using graytest::Context;

// Matrix 3 against gray 128, row by row: ink where a threshold is below 128.
constexpr BYTE kMatrix3At128[8] = {0x81, 0x00, 0x18, 0x1C, 0x1C, 0x00, 0x81, 0xC1};

// Entries take four bytes; the fill value also lands in the fourth byte, which SetEntry leaves as
// it was.
Bytes Palette(DWORD count, BYTE fill) { return Bytes(4 * count, fill); }
void SetEntry(Bytes& palette, DWORD index, BYTE r, BYTE g, BYTE b) {
  palette[4 * index] = r;
  palette[4 * index + 1] = g;
  palette[4 * index + 2] = b;
}

// The table points into the palette's own storage and copies nothing, so a non-empty palette must
// outlive it, and later SetEntry calls show through it. An empty palette becomes a null pointer
// with count 0, which is why a temporary {} can be passed.
GrayColourTable Table(const Bytes& palette, DWORD identity = 0, WORD format = 1) {
  return GrayColourTable{identity, format, 0, palette.empty() ? nullptr : palette.data(),
                         static_cast<DWORD>(palette.size() / 4)};
}

// One byte holds eight output pixels, rounded up: 10 pixels need (10 + 7) / 8 = 2 bytes, and the
// converter must return that length. The 0xEE fill makes a byte that was not written stand out in
// the comparison.
Bytes ConvertA(Context& c, const Bytes& src, LONG x, LONG y) {
  Bytes out((c->outputWidth + 7) / 8, 0xEE);
  EXPECT_EQ(GRY_ConvertRowA(c.get(), src.data(), nullptr, out.data(), x, y), static_cast<LONG>(out.size()));
  return out;
}

// The grays of one converted row (equal widths, not mirrored).
Bytes GraysOf(Context& c, const Bytes& src) {
  // Converting leaves the row's grays in the context's rowBuffer; the dithered bits are dropped
  // here because the caller wants the values before thresholding.
  ConvertA(c, src, 0, 0);
  return Bytes(c->rowBuffer, c->rowBuffer + c->sourceWidth);
}

TEST(GrayRows, EveryDepthDithersThroughTheMatrix) {
  // Gray 128 is (127, 127, 127); white pixels print nothing.
  Bytes two = Palette(2, 255), sixteen = Palette(16, 255), full = Palette(256, 255);
  SetEntry(two, 0, 127, 127, 127);
  SetEntry(sixteen, 5, 127, 127, 127);
  SetEntry(full, 200, 127, 127, 127);
  Bytes rgb, rgbx, r16;
  for (int i = 0; i < 8; ++i) {
    rgb.insert(rgb.end(), {127, 127, 127});
    rgbx.insert(rgbx.end(), {127, 127, 127, 0x99});
    r16.insert(r16.end(), {0xEF, 0x3D});  // 15, 15, 15: 124 each, gray 131
  }
  // The mask follows from which pixels carry the gray index. At 1 bit, 0x55 is 01010101, so index
  // 0 sits at pixels 0, 2, 4 and 6: mask 0xAA. At 4 bits, 0x5A puts index 5 in the high nibble,
  // again the even pixels. The other depths are gray throughout.
  const struct {
    DWORD depth;
    const Bytes* palette;
    WORD format;
    Bytes row;
    BYTE mask;  // the pixels that are gray 128 (or 131)
  } cases[] = {
      {1, &two, 1, {0x55}, 0xAA},         {4, &sixteen, 1, Bytes(4, 0x5A), 0xAA},
      {8, &full, 1, Bytes(8, 200), 0xFF}, {16, nullptr, 4, r16, 0xFF},
      {24, nullptr, 4, rgb, 0xFF},        {32, nullptr, 4, rgbx, 0xFF},
  };
  for (const auto& k : cases) {
    Context c(GRY_KIND_DITHER, 3, 0, 0, graytest::kModelWithoutModule);
    const Bytes empty;
    const GrayColourTable table = Table(k.palette != nullptr ? *k.palette : empty, 0, k.format);
    ASSERT_TRUE(GRY_PrepareRows(c.get(), &table, k.depth, 8, 8, 0)) << k.depth;
    for (LONG y = 0; y < 8; ++y) {
      // The y passed in picks the matrix row. For the 1-bit case at row 3 the expected byte is
      // 0x1C & 0xAA = 0x08. The 16-bit row's gray 131 must give the same bits as 128, so no
      // threshold may lie from 128 to 130.
      EXPECT_EQ(ConvertA(c, k.row, 0, y), Bytes{BYTE(kMatrix3At128[y] & k.mask)}) << k.depth << " row " << y;
    }
  }
}

TEST(GrayRows, PixelFormatsWithoutAColourTable) {
  Context c(GRY_KIND_THRESHOLD, 0);
  // 1 bit: 0 bits are black.
  ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 1, 8, 8, 0));
  EXPECT_EQ(ConvertA(c, {0x0F}, 0, 0), Bytes{0xF0});
  // 16 bits: 0x7FFF is white (255, 255, 255), 0 black; 0x7C00 is pure red.
  ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 16, 3, 3, 0));
  // Pixels are read low byte first: FF 7F is 0x7FFF and 00 7C is 0x7C00. Red's 202 is the formula
  // 2 value that the next test also expects for kind bits 0.
  EXPECT_EQ(GraysOf(c, {0xFF, 0x7F, 0x00, 0x00, 0x00, 0x7C}), (Bytes{0, 255, 202}));
  // 8 bits: an index is a lightness.
  ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 8, 3, 3, 0));
  EXPECT_EQ(GraysOf(c, {0, 255, 100}), (Bytes{255, 0, 155}));
}

TEST(GrayRows, GrayFormulaFollowsTheColourClassAndTheModule) {
  // Pure red separates the three formulas, giving 179, 202 and 176; a neutral colour would hardly
  // tell them apart.
  const Bytes red = {255, 0, 0};
  const struct {
    DWORD kind;
    DWORD mode;
    const char* model;
    WORD pdlKind;
    BYTE expected;
  } cases[] = {
      {GRY_KIND_THRESHOLD, 0, nullptr, 0x40, 179},   // class 9: formula 1
      {GRY_KIND_THRESHOLD, 0, nullptr, 0, 202},      // class 38: formula 2
      {GRY_KIND_THRESHOLD, 0, nullptr, 0x100, 176},  // class 100: formula 3
      {GRY_KIND_DITHER, 3, nullptr, 0x40, 202},      // a colour module serves it: formula 2
      {GRY_KIND_DITHER, 3, nullptr, 0x10, 176},      // ... or 3 for its kind bits
      {GRY_KIND_DITHER, 4, nullptr, 0x40, 179},      // mode 4 keeps the class's formula
      {GRY_KIND_DITHER, 3, "Kyrel vD C4000 series PCL5c", 0, 176},
  };
  for (const auto& k : cases) {
    Context c(k.kind, k.mode, 0, 0, k.model, k.pdlKind);
    const GrayColourTable table = Table({}, 0, 4);
    ASSERT_TRUE(GRY_PrepareRows(c.get(), &table, 24, 1, 1, 0));
    EXPECT_EQ(GraysOf(c, red), Bytes{k.expected}) << k.kind << " " << std::hex << k.pdlKind;
  }
}

TEST(GrayRows, ToneCurveOfTheKind) {
  const GrayColourTable table = Table({}, 0, 4);
  Context dither(GRY_KIND_DITHER, 3, 0, 1);
  ASSERT_TRUE(GRY_PrepareRows(dither.get(), &table, 24, 2, 2, 0));
  // The curve is indexed by lightness: 255 x (1 - (128 / 255)^1.4) is 157.8, stored as 158, and
  // lightness 0 gives 255. Without the tone flag the same pixel gives 255 - 128 = 127, as the last
  // case shows.
  EXPECT_EQ(GraysOf(dither, {128, 128, 128, 0, 0, 0}), (Bytes{158, 255}));
  // Four error bytes are just enough for two output pixels, at two bytes each.
  Context diffusion(GRY_KIND_DIFFUSION, 0, 4, 1);
  ASSERT_TRUE(GRY_PrepareRows(diffusion.get(), &table, 24, 2, 2, 0));
  EXPECT_EQ(GraysOf(diffusion, {128, 128, 128, 255, 255, 255}), (Bytes{54, 0}));
  Context plain(GRY_KIND_DITHER, 3);
  ASSERT_TRUE(GRY_PrepareRows(plain.get(), &table, 24, 1, 1, 0));
  EXPECT_EQ(GraysOf(plain, {128, 128, 128}), Bytes{127});
}

TEST(GrayRows, GrayModelPrintersConvertDirectRowsByFormulaUnlessToned) {
  const GrayColourTable table = Table({}, 0, 4);
  // 24-bit rows take the class's formula 3; the table gray goes through the LUT engine, which
  // without a colour module inks the first component inverted (255 - r).
  Context plain(GRY_KIND_DITHER, 3, 0, 0, "Kyrel QLX7300 TAVS", 0x100);
  ASSERT_NE(plain->lutEngine, nullptr) << "no colour module still gives an engine with its defaults";
  ASSERT_TRUE(GRY_PrepareRows(plain.get(), &table, 24, 1, 1, 0));
  EXPECT_EQ(GraysOf(plain, {255, 0, 0}), Bytes{176});
  ASSERT_TRUE(GRY_PrepareRows(plain.get(), &table, 32, 1, 1, 0));
  EXPECT_EQ(GraysOf(plain, {255, 0, 0, 0}), Bytes{0});
  // Green and blue have no influence on this path, unlike the 24-bit row above, where red came out
  // as 176 by formula.
  EXPECT_EQ(GraysOf(plain, {64, 200, 10, 0}), Bytes{255 - 64});
  Context toned(GRY_KIND_DITHER, 3, 0, 1, "Kyrel QLX7300 TAVS", 0x100);
  ASSERT_TRUE(GRY_PrepareRows(toned.get(), &table, 24, 1, 1, 0));
  // With the tone flag, 24-bit rows take the table gray too. Had formula 3 been used, its 176 is
  // lightness 79, which the dither curve turns into about 206, not 0.
  EXPECT_EQ(GraysOf(toned, {255, 0, 0}), Bytes{0});
}

// The LUT engine without a colour module converts with its defaults.
TEST(GrayRows, EnginesWithoutAColourModuleKeepTheirDefaults) {
  const ColourEngineParams params{};
  LutEngine* lut = CM_Create(&params, "Kyrel QLX7300 TAVS", 0x100);
  ASSERT_NE(lut, nullptr);
  for (DWORD gray : {0u, 1u, 128u, 254u, 255u}) EXPECT_EQ(CM_ConvertChannelValue(lut, gray, 2), LONG(255 - gray));
  CM_Delete(lut);
  ColourEngineParams tenBit{};
  // This flag widens the result range from 0..255 to 0..1020.
  tenBit.Flags = 0x80;
  lut = CM_Create(&tenBit, "Kyrel QLX7300 TAVS", 0x100);
  ASSERT_NE(lut, nullptr);
  // 255 - g at sixteen steps a level through the K curve (i + 2) >> 2: 4080 gives 1020.
  EXPECT_EQ(CM_ConvertChannelValue(lut, 0, 2), 1020);
  EXPECT_EQ(CM_ConvertChannelValue(lut, 255, 2), 0);
  CM_Delete(lut);
  // The result for a null engine is -1, outside the range of real values, so it can't be mistaken
  // for the 0 that white gives.
  EXPECT_EQ(CM_ConvertChannelValue(nullptr, 0, 2), -1);

}

// Kind bits 0x40 name a colour module, so the context takes the halftoning engine's screen (its
// built-in one when no module file answers), exported as 254 less each threshold.
TEST(GrayRows, ModelsWithAColourModuleDitherWithTheEnginesScreen) {
  char module[CMN_MODULE_NAME_BYTES];
  // Settles first that these kind bits do name a module; otherwise the comparisons below would say
  // nothing about the engine's screen.
  ASSERT_NE(CMN_GetModuleFileName(nullptr, 0x40, module, sizeof(module)), nullptr);
  const screentest::EngineScreen screen = screentest::EngineScreenOf(nullptr, 0x40, 3);
  ASSERT_GT(screen.n, 0);
  Context dither(GRY_KIND_DITHER, 3, 0, 0, nullptr, 0x40);
  ASSERT_NE(dither->moduleMatrix, nullptr);
  // The two fields hold the same pointer, so the active matrix is an alias of the module's matrix
  // and not a second copy.
  EXPECT_EQ(dither->ditherMatrix, dither->moduleMatrix);
  ASSERT_EQ(dither->matrixSize, static_cast<DWORD>(screen.n));
  // matrixSize is the edge length, so the square matrix holds n x n thresholds.
  EXPECT_EQ(Bytes(dither->ditherMatrix, dither->ditherMatrix + screen.n * screen.n), screen.thresholds);
  // Mode 4 keeps the built-in matrix even where a module serves the printer.
  Context builtIn(GRY_KIND_DITHER, 4, 0, 0, nullptr, 0x40);
  EXPECT_EQ(builtIn->ditherMatrix, GRY_BuiltInMatrix(4));
}

TEST(GrayRows, SameTableIdentityKeepsThePaletteGrays) {
  Context c(GRY_KIND_THRESHOLD, 0);
  Bytes palette = Palette(256, 255);
  SetEntry(palette, 1, 0, 0, 0);
  GrayColourTable table = Table(palette, 7);
  ASSERT_TRUE(GRY_PrepareRows(c.get(), &table, 8, 8, 8, 0));
  EXPECT_EQ(ConvertA(c, Bytes(8, 1), 0, 0), Bytes{0xFF});
  SetEntry(palette, 1, 255, 255, 255);
  // Freeing the rows must not drop the cached palette grays: the next preparation sees identity 7
  // again and keeps index 1 black although its entry is now white.
  GRY_FreeRows(c.get());
  ASSERT_TRUE(GRY_PrepareRows(c.get(), &table, 8, 8, 8, 0));
  EXPECT_EQ(ConvertA(c, Bytes(8, 1), 0, 0), Bytes{0xFF}) << "the cached gray of index 1";
  // Identity 0 turns the reuse off, so the palette is read afresh at each preparation from here
  // on.
  table.identity = 0;
  ASSERT_TRUE(GRY_PrepareRows(c.get(), &table, 8, 8, 8, 0));
  EXPECT_EQ(ConvertA(c, Bytes(8, 1), 0, 0), Bytes{0x00});
  // An index past the palette takes its last entry: white here, black once the last is black.
  table.paletteCount = 1;
  ASSERT_TRUE(GRY_PrepareRows(c.get(), &table, 8, 8, 8, 0));
  // With a count of 1, indexes 1 and 200 both fall back on entry 0, which still has its white
  // fill.
  EXPECT_EQ(ConvertA(c, Bytes(8, 1), 0, 0), Bytes{0x00});
  EXPECT_EQ(ConvertA(c, Bytes(8, 200), 0, 0), Bytes{0x00});
  SetEntry(palette, 0, 0, 0, 0);
  ASSERT_TRUE(GRY_PrepareRows(c.get(), &table, 8, 8, 8, 0));
  EXPECT_EQ(ConvertA(c, Bytes(8, 200), 0, 0), Bytes{0xFF});
}

TEST(GrayRows, ScalingAndMirroringPickTheNearestSourcePixel) {
  // Lightness rows: 0 prints, 255 does not.
  const struct {
    LONG source;
    LONG output;
    DWORD mirror;
    Bytes row;
    Bytes expected;
  } cases[] = {
      {4, 8, 0, {0, 255, 0, 255}, {0xCC}},
      {4, 8, 1, {0, 255, 0, 255}, {0x33}},
      {8, 4, 0, {0, 255, 255, 0, 0, 0, 255, 255}, {0xA0}},
      {8, 4, 1, {0, 255, 255, 0, 0, 0, 255, 255}, {0x50}},
      {8, 8, 1, {0, 0, 255, 255, 255, 255, 255, 0}, {0x83}},
      {3, 10, 0, {0, 255, 0}, {0xF1, 0xC0}},
      {5, 1, 0, {0, 255, 255, 255, 255}, {0x80}},
      {5, 1, 1, {0, 255, 255, 255, 255}, {0x80}},
  };
  // Output pixel i shows source pixel i x source / output, rounded down, and mirroring then
  // reverses the output pixels. From 3 to 10 the source indexes are 0 0 0 0 1 1 1 2 2 2, giving
  // bits 1111000111, or F1 C0. From 8 to 4 they are 0 2 4 6, giving 0xA0, and 0x50 when reversed.
  // One output pixel shows source pixel 0 either way.
  for (const auto& k : cases) {
    Context c(GRY_KIND_THRESHOLD, 0);
    ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 8, k.source, k.output, k.mirror));
    EXPECT_EQ(ConvertA(c, k.row, 0, 0), k.expected) << k.source << " to " << k.output << " mirror " << k.mirror;
  }
}

// Stretched rows against the nearest-pixel rule (output pixel i shows source pixel i x source /
// output), for every stretch of rows up to 70 pixels and a few long ones, the source read from
// every alignment and the output followed by guard bytes. Indexes without a colour table are
// lightnesses: ink where 255 - index is above the threshold's 128.
TEST(GrayRows, StretchedRowsShowTheNearestSourcePixel) {
  constexpr size_t kGuard = 16;
  std::vector<std::pair<LONG, LONG>> sizes;
  for (LONG output = 2; output <= 70; ++output)
    for (LONG source = 1; source < output; ++source) sizes.emplace_back(source, output);
  for (const auto& size : {std::pair<LONG, LONG>{2380, 4760}, {1000, 2999}, {511, 512}, {37, 1300}})
    sizes.push_back(size);
  // A fixed seed gives the same rows on each run, so a failing size and alignment can be repeated.
  unsigned seed = 11;
  for (const auto& [source, output] : sizes) {
    Context c(GRY_KIND_THRESHOLD, 0);
    ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 8, source, output, 0));
    for (size_t align = 0; align < 16; ++align) {
      // The bytes after the row get random values as well, so a result that depended on them would
      // differ from the rule.
      Bytes buffer(align + static_cast<size_t>(source) + kGuard);
      // Takes bits 16 to 23 because the low bits of such a generator repeat after short cycles;
      // the unsigned overflow wraps by definition.
      for (auto& b : buffer) b = static_cast<BYTE>((seed = seed * 1103515245u + 12345u) >> 16);
      const BYTE* row = buffer.data() + align;
      const size_t bytes = (static_cast<size_t>(output) + 7) / 8;
      Bytes out(bytes + kGuard, 0xEE);
      ASSERT_EQ(GRY_ConvertRowA(c.get(), row, nullptr, out.data(), 0, 0), static_cast<LONG>(bytes));
      Bytes want(bytes, 0);
      for (LONG i = 0; i < output; ++i) {
        // The division rounds down. From 511 to 512, pixels 0 and 1 both show source 0, and pixel
        // 511 shows 511 x 511 / 512 = 510, the last one.
        const BYTE shown = row[static_cast<long long>(i) * source / output];
        // The comparison is strict: index 126 gives gray 129 and inks, while 127 gives 128 and
        // stays paper.
        if (255 - shown > 128) want[static_cast<size_t>(i) / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
      }
      ASSERT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(bytes)), want)
          << source << " to " << output << ", alignment " << align;
      ASSERT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(bytes), out.end()), Bytes(kGuard, 0xEE));
    }
  }
}

// A set mask bit keeps its pixel, a clear one is paper.
TEST(GrayRows, MaskVariantsKeepThePixelsOfSetMaskBitsInRowsThatAreNotMirrored) {
  const Bytes black(8, 0);
  const Bytes mask = {0xF0};
  Bytes out(1);
  Context c(GRY_KIND_THRESHOLD, 0);
  ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 8, 8, 8, 0));
  EXPECT_EQ(GRY_ConvertRowMaskA(c.get(), black.data(), mask.data(), out.data(), 0, 0), 1);
  EXPECT_EQ(out, Bytes{0xF0});
  GRY_ConvertRowMaskB(c.get(), black.data(), mask.data(), out.data(), 0, 0);
  // The B variants write the complement, with ink as 0 bits: the 0xF0 of the A variant becomes
  // 0x0F.
  EXPECT_EQ(out, Bytes{0x0F});
  const Bytes white(8, 255);
  GRY_ConvertRowMaskA(c.get(), white.data(), mask.data(), out.data(), 0, 0);
  EXPECT_EQ(out, Bytes{0x00}) << "paper under a set bit stays paper";
  // A fully black row is 0xFF in the A sense, so B gives 0x00; had the mask been applied, the
  // result would be 0x0F.
  GRY_ConvertRowB(c.get(), black.data(), mask.data(), out.data(), 0, 0);
  EXPECT_EQ(out, Bytes{0x00}) << "the plain variants read no mask";
  ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 8, 8, 8, 1));
  GRY_ConvertRowMaskA(c.get(), black.data(), mask.data(), out.data(), 0, 0);
  EXPECT_EQ(out, Bytes{0xFF}) << "a mirrored row keeps its grays";
}

TEST(GrayRows, DitherContextsFallBackOnTheFirstBuiltInMatrix) {
  const struct {
    DWORD mode;
    DWORD matrix;
  } cases[] = {{0, 3}, {600, 3}, {10008, 3}, {1, 1}, {2, 2}, {4, 4}};
  for (const auto& k : cases) {
    Context c(GRY_KIND_DITHER, k.mode, 0, 0, graytest::kModelWithoutModule);
    EXPECT_EQ(c->ditherMatrix, GRY_BuiltInMatrix(k.matrix)) << k.mode;
    // The fallback has to set the size along with the matrix, since both are needed to find a
    // threshold.
    EXPECT_EQ(c->matrixSize, 8u);
  }
  EXPECT_EQ(GRY_SelectorOfMode(10007), 0x104);
  EXPECT_EQ(GRY_SelectorOfMode(10018), 0x206);
  EXPECT_EQ(GRY_SelectorOfMode(600), 3);
}

TEST(GrayRows, DitherToneCurveIsTheGammaCurve) {
  for (int x = 0; x < 256; ++x) {
    const double exact = 255.0 * (1.0 - std::pow(x / 255.0, 1.4));
    // Half a level is the most that rounding to the nearest whole value can differ from the exact
    // curve.
    EXPECT_LE(std::fabs(kGrayToneCurveDither[x] - exact), 0.5) << x;
  }
  // A lighter pixel must not get more ink than a darker one, so the curve may stay level but not
  // rise.
  for (int x = 1; x < 256; ++x) EXPECT_LE(kGrayToneCurveDiffusion[x], kGrayToneCurveDiffusion[x - 1]) << x;
}

TEST(GrayRows, BadRowsAreRefused) {
  Context c(GRY_KIND_DITHER, 3);
  Bytes out = {0x5A};
  const Bytes row(8, 0);
  EXPECT_EQ(GRY_ConvertRowA(c.get(), row.data(), nullptr, out.data(), 0, 0), 0) << "rows not prepared";
  // A refused conversion returns 0 and leaves the output buffer untouched.
  EXPECT_EQ(out, Bytes{0x5A});
  const struct {
    DWORD depth;
    LONG source;
    LONG output;
  } refused[] = {{8, 0, 8},      {8, 8, 0},          {8, -1, 8},         {8, 8, -5},
                 {8, 65537, 8},  {8, 8, (1 << 20) + 1}, {8, 0x7FFFFFFF, 8}, {8, 8, 0x7FFFFFFF},
                 {2, 8, 8},      {0, 8, 8},          {64, 8, 8}};
  for (const auto& k : refused) {
    EXPECT_FALSE(GRY_PrepareRows(c.get(), nullptr, k.depth, k.source, k.output, 0))
        << k.depth << " " << k.source << " " << k.output;
  }
  EXPECT_FALSE(GRY_PrepareRows(nullptr, nullptr, 8, 8, 8, 0));
  EXPECT_EQ(GRY_ConvertRowA(nullptr, row.data(), nullptr, out.data(), 0, 0), 0);
  GRY_FreeRows(nullptr);
  GRY_Destroy(nullptr);
  // The widest rows still convert (the last source pixel is reachable); a missing source row
  // prints as paper.
  ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 8, GRY_MAX_SOURCE_PIXELS, 2, 1));
  Bytes wide(GRY_MAX_SOURCE_PIXELS, 255);
  // Scaled to two pixels, the row shows sources 0 and N / 2. Mirroring puts N / 2 first, so this
  // one black pixel becomes the high bit.
  wide[GRY_MAX_SOURCE_PIXELS / 2] = 0;
  EXPECT_EQ(GRY_ConvertRowA(c.get(), wide.data(), nullptr, out.data(), 0, 0), 1);
  EXPECT_EQ(out, Bytes{0x80}) << "mirrored: the middle source pixel comes out first";
  // The widest output is prepared but not converted, because out holds a single byte; the next
  // preparation replaces it.
  ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 8, 2, GRY_MAX_OUTPUT_PIXELS, 0));
  ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 8, 8, 8, 0));
  EXPECT_EQ(GRY_ConvertRowA(c.get(), nullptr, nullptr, out.data(), 0, 0), 1);
  EXPECT_EQ(out, Bytes{0x00});
  GRY_FreeRows(c.get());
  EXPECT_EQ(GRY_ConvertRowA(c.get(), row.data(), nullptr, out.data(), 0, 0), 0) << "rows freed";
  // Error diffusion needs an error for every output pixel.
  Context diffusion(GRY_KIND_DIFFUSION, 0, 2 * 8);
  EXPECT_TRUE(GRY_PrepareRows(diffusion.get(), nullptr, 8, 100, 8, 0));
  EXPECT_FALSE(GRY_PrepareRows(diffusion.get(), nullptr, 8, 8, 9, 0));
  Context noBuffer(GRY_KIND_DIFFUSION, 0, 0);
  EXPECT_FALSE(GRY_PrepareRows(noBuffer.get(), nullptr, 8, 8, 8, 0));
}

TEST(GrayRows, AllocationFailuresLeaveNothingBehind) {
  // The driver heap has to exist before its handle is fetched and its live blocks are counted.
  colourtest::EnsureDriverHeap();
  HANDLE heap = DDI_DriverHeap();
  ASSERT_NE(heap, nullptr);
  Bytes palette = Palette(256, 0);
  const GrayColourTable table = Table(palette, 9);
  const SIZE_T before = XlHeapLiveBlocks(heap);
  for (ULONG n = 1; n <= 8; ++n) {
    // Makes the nth allocation from here fail, so the loop moves the failure step by step through
    // creation and preparation. Once n exceeds the allocations made, the preparation succeeds and
    // the row is converted instead.
    XlHeapFailNthAllocation(heap, n);
    // Calls the creator directly instead of using Context, because a null result is one of the
    // outcomes to be handled.
    GrayRowContext* c = GRY_Create(GRY_KIND_DIFFUSION, 0, 0, 2 * 16, 0, nullptr, 0);
    // Odd n prepares a mirrored row and even n a plain one, so failures are tried on both paths.
    const BOOL prepared = c != nullptr && GRY_PrepareRows(c, &table, 8, 16, 12, n % 2);
    // Zero switches the failing off again; otherwise the retry below could fail for the wrong
    // reason.
    XlHeapFailNthAllocation(heap, 0);
    if (prepared) {
      Bytes out(2);
      EXPECT_EQ(GRY_ConvertRowA(c, Bytes(16, 3).data(), nullptr, out.data(), 0, 0), 2) << n;
    } else if (c != nullptr) {
      EXPECT_TRUE(GRY_PrepareRows(c, &table, 8, 16, 12, 1)) << "a failed preparation may be retried, " << n;
    }
    // Also reached with a null context when creation failed; both calls accept that.
    GRY_FreeRows(c);
    GRY_Destroy(c);
    EXPECT_EQ(XlHeapLiveBlocks(heap), before) << n;
  }
}

TEST(GrayRows, PreparingAgainWithoutFreeingKeepsNoOldBuffers) {
  colourtest::EnsureDriverHeap();
  HANDLE heap = DDI_DriverHeap();
  const SIZE_T before = XlHeapLiveBlocks(heap);
  {
    // The inner scope runs the context's destructor before the blocks are counted again.
    Context c(GRY_KIND_DITHER, 3);
    // No free comes between these calls, so each preparation has to release the buffers of the one
    // before. The sequence covers switching mirroring on, repeating it and switching it off.
    for (DWORD mirror : {0u, 1u, 1u, 0u}) ASSERT_TRUE(GRY_PrepareRows(c.get(), nullptr, 8, 16, 16, mirror));
    Bytes out(2);
    EXPECT_EQ(GRY_ConvertRowA(c.get(), Bytes(16, 0).data(), nullptr, out.data(), 0, 0), 2);
  }
  EXPECT_EQ(XlHeapLiveBlocks(heap), before);
}

}  // namespace
