#include "colour/gray_halftone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/colour/gray_test_context.h"

namespace {

using graytest::Bytes;
using graytest::Context;

Bytes HalftoneA(Context& c, const Bytes& gray, LONG x, LONG y) {
  Bytes out((gray.size() + 7) / 8, 0xEE);
  EXPECT_EQ(GRY_HalftoneRowA(c.get(), gray.data(), out.data(), x, y), static_cast<LONG>(out.size()));
  return out;
}

Bytes HalftoneB(Context& c, const Bytes& gray, LONG x, LONG y) {
  Bytes out((gray.size() + 7) / 8, 0xEE);
  EXPECT_EQ(GRY_HalftoneRowB(c.get(), gray.data(), out.data(), x, y), static_cast<LONG>(out.size()));
  return out;
}

TEST(GrayHalftone, ThresholdInksAbove128) {
  Context c(GRY_KIND_THRESHOLD, 0);
  ASSERT_TRUE(c.PrepareGray(10));
  const Bytes gray = {128, 129, 0, 255, 128, 129, 200, 50, 129, 128};
  EXPECT_EQ(HalftoneA(c, gray, 0, 0), (Bytes{0x56, 0x80}));
  // Paper bits: inverted, the bits past the row's end stay clear.
  EXPECT_EQ(HalftoneB(c, gray, 0, 0), (Bytes{0xA9, 0x40}));
}

TEST(GrayHalftone, OrderedDitherRowsOfTheBuiltInMatrices) {
  // Gray 128 against each matrix row, worked out from the thresholds below 128.
  const struct {
    DWORD matrix;
    LONG y;
    BYTE expected;
  } cases[] = {
      {3, 0, 0x81}, {3, 1, 0x00}, {3, 2, 0x18}, {3, 3, 0x1C}, {3, 4, 0x1C}, {3, 5, 0x00}, {3, 6, 0x81},
      {3, 7, 0xC1}, {3, 15, 0xC1}, {3, -1, 0xC1}, {2, 0, 0xC1}, {1, 1, 0x66}, {4, 0, 0xAA}, {4, 3, 0x55},
  };
  for (const auto& k : cases) {
    Context c(GRY_KIND_DITHER, k.matrix, 0, 0, graytest::kModelWithoutModule);
    ASSERT_TRUE(c.PrepareGray(8));
    EXPECT_EQ(HalftoneA(c, Bytes(8, 128), 0, k.y), Bytes{k.expected}) << k.matrix << " row " << k.y;
  }
}

TEST(GrayHalftone, MatrixFourPrintsGrayNineOncePerSixteenPixels) {
  Context c(GRY_KIND_DITHER, 4);
  ASSERT_TRUE(c.PrepareGray(8));
  for (LONG y = 0; y < 8; ++y) {
    EXPECT_EQ(HalftoneA(c, Bytes(8, 8), 0, y), Bytes{0x00}) << y;
    EXPECT_EQ(HalftoneA(c, Bytes(8, 9), 0, y), Bytes{BYTE(y % 4 == 0 ? 0x88 : 0x00)}) << y;
  }
}

TEST(GrayHalftone, DitherPhaseFollowsTheRowsStartColumn) {
  Context c(GRY_KIND_DITHER, 3, 0, 0, graytest::kModelWithoutModule);
  ASSERT_TRUE(c.PrepareGray(2));
  // x = -1: the first pixel meets column 7 (101), the second column 0 (91).
  EXPECT_EQ(HalftoneA(c, {102, 92}, -1, 0), Bytes{0xC0});
  EXPECT_EQ(HalftoneA(c, {101, 91}, -1, 0), Bytes{0x00});
  EXPECT_EQ(HalftoneA(c, {102, 92}, -9, 8), Bytes{0xC0});
  EXPECT_EQ(HalftoneA(c, {102, 92}, 7, 0), Bytes{0xC0});
}

TEST(GrayHalftone, PaperBitsOfADitherClearThePastTheEndBits) {
  Context c(GRY_KIND_DITHER, 3);
  ASSERT_TRUE(c.PrepareGray(10));
  EXPECT_EQ(HalftoneA(c, Bytes(10, 255), 0, 0), (Bytes{0xFF, 0xC0}));
  EXPECT_EQ(HalftoneB(c, Bytes(10, 255), 0, 0), (Bytes{0x00, 0x00}));
  EXPECT_EQ(HalftoneB(c, Bytes(10, 0), 0, 0), (Bytes{0xFF, 0xC0}));
}

TEST(GrayHalftone, ErrorDiffusionCarriesErrorsRightAndDown) {
  srand(1);
  Context c(GRY_KIND_DIFFUSION, 0, 2 * 3);
  ASSERT_TRUE(c.PrepareGray(3));
  // Row 0: 100 stays paper (error 100), 100 + 700/16 = 143 inks (error -112), 100 - 784/16 = 51.
  EXPECT_EQ(HalftoneA(c, {100, 100, 100}, 0, 0), Bytes{0x40});
  EXPECT_EQ(c->errorBuffer[0], 164);
  EXPECT_EQ(c->errorBuffer[1], -307);
  EXPECT_EQ(c->errorBuffer[2], 0);
  // Row 1 takes them up; negative sums shift down towards minus infinity (-889 >> 4 = -56).
  EXPECT_EQ(HalftoneA(c, {100, 100, 100}, 0, 1), Bytes{0x40});
  EXPECT_EQ(c->errorBuffer[0], 169);
  EXPECT_EQ(c->errorBuffer[1], -393);
  EXPECT_EQ(c->errorBuffer[2], 0);
  // A blank row moves them on as if every gray were 0, with the full right-hand weight.
  Bytes out = {0xFF};
  EXPECT_EQ(GRY_HalftoneRowA(c.get(), nullptr, out.data(), 0, 2), 1);
  EXPECT_EQ(out, Bytes{0x00});
  // 169 >> 4 = 10; (-393 + 70) >> 4 = -21; (0 - 147) >> 4 = -10.
  EXPECT_EQ(c->errorBuffer[0], 5 * 10 + 3 * -21);
  EXPECT_EQ(c->errorBuffer[1], 5 * -21 + 10 + 3 * -10);
}

TEST(GrayHalftone, ErrorDiffusionOfSolidRowsLeavesNoError) {
  Context c(GRY_KIND_DIFFUSION, 0, 2 * 20);
  ASSERT_TRUE(c.PrepareGray(20));
  for (LONG y = 0; y < 4; ++y) {
    EXPECT_EQ(HalftoneA(c, Bytes(20, 255), 0, y), (Bytes{0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(HalftoneA(c, Bytes(20, 0), 0, y), (Bytes{0x00, 0x00, 0x00}));
  }
  for (DWORD i = 0; i < 20; ++i) EXPECT_EQ(c->errorBuffer[i], 0) << i;
}

TEST(GrayHalftone, ErrorDiffusionDrawsOnlyWhereTheWeightIsFour) {
  Context c(GRY_KIND_DIFFUSION, 0, 2 * 16);
  ASSERT_TRUE(c.PrepareGray(16));
  // Row 4 has weight 4 at columns 4, 5, 10 and 11; row 0 has none.
  srand(7);
  for (int i = 0; i < 4; ++i) rand();
  const int afterFour = rand();
  srand(7);
  const int first = rand();
  srand(7);
  HalftoneA(c, Bytes(16, 100), 0, 4);
  EXPECT_EQ(rand(), afterFour);
  srand(7);
  HalftoneA(c, Bytes(16, 100), 0, 0);
  EXPECT_EQ(rand(), first);
}

// The diffusion rule written out plainly from its weight table: errors in 16-bit arithmetic with
// floor shifts, three sixteenths down-left, five down, one down-right through the neighbour's
// five, and the right-hand weight from the table (4 made 5 by three draws in four).
struct DiffusionReference {
  static constexpr int kWeights[16][16] = {
      {7, 7, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 5, 6, 7, 7}, {7, 7, 6, 5, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 7, 7},
      {6, 6, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 5, 6, 6, 6}, {5, 5, 5, 5, 5, 6, 5, 6, 5, 6, 5, 6, 5, 5, 5, 5},
      {6, 5, 6, 5, 4, 4, 5, 7, 7, 5, 4, 4, 5, 6, 5, 6}, {5, 6, 5, 6, 4, 5, 5, 5, 5, 5, 5, 4, 6, 5, 6, 5},
      {6, 5, 6, 5, 7, 5, 7, 6, 6, 7, 5, 7, 5, 6, 5, 6}, {5, 6, 5, 6, 5, 5, 6, 7, 7, 6, 5, 5, 6, 5, 6, 5},
      {6, 5, 6, 5, 5, 5, 6, 7, 7, 6, 5, 5, 5, 6, 5, 6}, {5, 6, 5, 6, 7, 5, 7, 6, 6, 7, 5, 7, 6, 5, 6, 5},
      {6, 5, 6, 5, 4, 5, 5, 5, 5, 5, 5, 4, 5, 6, 5, 6}, {5, 6, 5, 6, 4, 4, 5, 7, 7, 5, 4, 4, 6, 5, 6, 5},
      {5, 5, 5, 5, 5, 6, 5, 6, 5, 6, 5, 6, 5, 5, 5, 5}, {6, 6, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 5, 6, 6, 6},
      {7, 7, 6, 5, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 7, 7}, {7, 7, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 5, 6, 7, 7},
  };
  std::vector<int16_t> error;

  explicit DiffusionReference(size_t width) : error(width, 0) {}

  static int Mod16(long v) { return static_cast<int>(((v % 16) + 16) % 16); }

  Bytes Row(const Bytes& gray, long x, long y) {
    const size_t w = gray.size();
    Bytes out((w + 7) / 8, 0);
    int16_t carried = 0, before = 0;  // right-hand error a, and e of the pixel before
    for (size_t i = 0; i < w; ++i) {
      const int16_t v = static_cast<int16_t>(((i == 0 ? error[0] : error[i] + carried) >> 4) + gray[i]);
      const bool ink = v >= 128;
      const int16_t e = static_cast<int16_t>(ink ? v - 255 : v);
      if (ink) out[i / 8] = static_cast<BYTE>(out[i / 8] | (0x80 >> (i % 8)));
      if (i == 0) {
        error[0] = static_cast<int16_t>(5 * e);
      } else {
        error[i - 1] = static_cast<int16_t>(error[i - 1] + 3 * e);
        if (i + 1 < w) error[i] = static_cast<int16_t>(5 * e + before);
      }
      if (i + 1 < w) {
        int weight = kWeights[Mod16(y)][Mod16(x + static_cast<long>(i))];
        if (weight == 4 && (rand() & 0x60) != 0) weight = 5;
        carried = static_cast<int16_t>(weight * e);
      }
      before = e;
    }
    return out;
  }
};

TEST(GrayHalftone, SeededDiffusionFollowsTheWeightTable) {
  constexpr size_t kWidth = 40;
  Context c(GRY_KIND_DIFFUSION, 0, 2 * kWidth);
  ASSERT_TRUE(c.PrepareGray(kWidth));
  DiffusionReference reference(kWidth);
  // Rows across every table row, starting off the tables' column 0 and above row 0, with
  // grays that meet the draws of weight 4.
  for (long y = -2; y < 18; ++y) {
    Bytes gray(kWidth);
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = BYTE(60 + 3 * i + 5 * y);
    srand(static_cast<unsigned>(3 + y));
    const Bytes want = reference.Row(gray, 3, y);
    srand(static_cast<unsigned>(3 + y));
    EXPECT_EQ(HalftoneA(c, gray, 3, y), want) << "row " << y;
    for (size_t i = 0; i < kWidth; ++i) ASSERT_EQ(c->errorBuffer[i], reference.error[i]) << "row " << y << " pixel " << i;
  }
}

TEST(GrayHalftone, EveryKindAnswersTheRowBytesEvenWithoutOutput) {
  for (DWORD kind : {GRY_KIND_THRESHOLD, GRY_KIND_DITHER, GRY_KIND_DIFFUSION, 7u}) {
    Context c(kind, 3, 2 * 13);
    ASSERT_TRUE(c.PrepareGray(13));
    const Bytes gray(13, 200);
    EXPECT_EQ(GRY_HalftoneRowA(c.get(), gray.data(), nullptr, 0, 0), 2) << kind;
    EXPECT_EQ(GRY_HalftoneRowB(c.get(), nullptr, nullptr, 0, 0), 2) << kind;
  }
  // A kind of its own writes nothing.
  Context other(7, 3);
  ASSERT_TRUE(other.PrepareGray(8));
  Bytes out = {0x5A};
  EXPECT_EQ(GRY_HalftoneRowA(other.get(), Bytes(8, 255).data(), out.data(), 0, 0), 1);
  EXPECT_EQ(out, Bytes{0x5A});
  EXPECT_EQ(GRY_HalftoneRowA(nullptr, nullptr, nullptr, 0, 0), 0);
}

TEST(GrayHalftone, DiffusionOfASinglePixelStaysInsideItsBuffer) {
  Context c(GRY_KIND_DIFFUSION, 0, 2);
  ASSERT_TRUE(c.PrepareGray(1));
  EXPECT_EQ(HalftoneA(c, {200}, 0, 0), Bytes{0x80});
  EXPECT_EQ(HalftoneA(c, {100}, 0, 1), Bytes{0x00});
}

}  // namespace

namespace {

// The fixed threshold and the ordered dither pack whole bytes at once; a plain rule, one pixel at
// a time, says what each bit must be: ink where the gray is above the threshold that the screen
// puts at that pixel. Rows of every length around the steps the packing takes, from any phase,
// read from any alignment; the output is followed by guard bytes.
TEST(GrayHalftone, ScreensPackEveryRowAsThePixelRuleSays) {
  std::srand(7);
  constexpr size_t kGuard = 16;
  const struct {
    DWORD kind, matrix;
    const char* model;
  } screens[] = {{GRY_KIND_THRESHOLD, 0, nullptr},
                 {GRY_KIND_DITHER, 1, graytest::kModelWithoutModule},
                 {GRY_KIND_DITHER, 2, graytest::kModelWithoutModule},
                 {GRY_KIND_DITHER, 3, graytest::kModelWithoutModule},
                 {GRY_KIND_DITHER, 4, graytest::kModelWithoutModule},
                 {GRY_KIND_DITHER, 3, nullptr}};
  std::vector<LONG> widths;
  for (LONG w = 1; w <= 70; ++w) widths.push_back(w);
  for (LONG w : {63, 64, 65, 127, 128, 129, 511, 512, 513, 1025, 2480}) widths.push_back(w);
  for (const auto& screen : screens) {
    for (LONG width : widths) {
      Context c(screen.kind, screen.matrix, 0, 0, screen.model);
      ASSERT_TRUE(c.PrepareGray(width));
      const DWORD n = screen.kind == GRY_KIND_DITHER ? c->matrixSize : 1;
      ASSERT_GT(n, 0u);
      for (LONG x : {0L, 1L, 5L, -3L, 17L, 1001L}) {
        const LONG y = (width + x) % 23 - 4;
        const size_t align = static_cast<size_t>(width + x + 16) % 16;
        Bytes grayBuffer(align + static_cast<size_t>(width) + kGuard);
        for (auto& b : grayBuffer) b = static_cast<BYTE>(std::rand());
        const BYTE* gray = grayBuffer.data() + align;
        const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
        for (bool paper : {false, true}) {
          SCOPED_TRACE("kind " + std::to_string(screen.kind) + " matrix " + std::to_string(screen.matrix) + ", width " +
                       std::to_string(width) + ", x " + std::to_string(x) + (paper ? ", paper bits" : ""));
          Bytes out(bytes + kGuard, 0xEE);
          const LONG answered = paper ? GRY_HalftoneRowB(c.get(), gray, out.data(), x, y)
                                      : GRY_HalftoneRowA(c.get(), gray, out.data(), x, y);
          ASSERT_EQ(answered, static_cast<LONG>(bytes));
          Bytes want(bytes, 0);
          const DWORD row = static_cast<DWORD>(((y % static_cast<LONG>(n)) + static_cast<LONG>(n)) % static_cast<LONG>(n));
          for (LONG i = 0; i < width; ++i) {
            const DWORD column = static_cast<DWORD>((((x + i) % static_cast<LONG>(n)) + static_cast<LONG>(n)) % static_cast<LONG>(n));
            const BYTE threshold = screen.kind == GRY_KIND_DITHER ? c->ditherMatrix[row * n + column] : 128;
            if ((gray[i] > threshold) != paper) want[static_cast<size_t>(i) / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
          }
          // Paper bits past the row's end: clear, except a dither whose matrix is not 8 or 16 wide
          // inverts its last byte whole.
          if (paper && (width % 8) != 0 && screen.kind == GRY_KIND_DITHER && n != 8 && n != 16)
            want[bytes - 1] |= static_cast<BYTE>(0xFF >> (width % 8));
          ASSERT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(bytes)), want);
          ASSERT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(bytes), out.end()), Bytes(kGuard, 0xEE))
              << "written past the row";
        }
      }
    }
  }
}

}  // namespace
