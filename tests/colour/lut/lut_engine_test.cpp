// The engine's worked cases: the default conversion, gray methods, caches, object ids, the
// mode-0 matrix and its tables, grids and interpolation, the output stages, ten-bit mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colour/lut/lut_kernels.h"
#include "colour/lut/lut_matrix_tables.h"
#include "plat/kernel_control.h"
#include "plat/sysinfo.h"
#include "tests/colour/lut/lut_test_engine.h"

namespace {

using luttest::Black;
using luttest::Cyan;
using luttest::Engine;
using luttest::Magenta;
using luttest::Rgb;
using luttest::Yellow;

// Checks the conversion of RGB colours to ink amounts by running engines on small inputs whose
// results can be worked out by hand, or on large inputs against a plain second calculation. A test
// usually builds an Engine, overwrites its modes, table pointers or curves, calls CM_SelectKernels
// so that the kernels match the new modes, and only then converts. Results come back either as one
// packed DWORD, which Split takes apart, or as scanline bytes in the order K, Y, M, C. The table
// pointers are only lent to an engine, so the vectors behind them must live through its
// conversions.
constexpr WORD kColour = CM_FLAG_COLOUR;

struct Cmyk {
  DWORD c, m, y, k;
};
// The packed value holds black in the top byte, then yellow, magenta and, lowest, cyan, which is
// the reverse of the order of the fields here.
Cmyk Split(DWORD p) { return {Cyan(p), Magenta(p), Yellow(p), Black(p)}; }

// The expected inks follow from the largest component: K is 255 minus it, and each other ink is
// the largest minus its own component. For (200, 100, 50) that is K = 55, C = 200 - 200 = 0, M =
// 200 - 100 = 100 and Y = 200 - 50 = 150.
TEST(LutEngine, WithoutAModuleBlackIsTheDarkestComponentAndTheRestItsComplement) {
  Engine e(kColour);
  ASSERT_NE(e.get(), nullptr);
  const struct {
    DWORD r, g, b;
    Cmyk want;
  } cases[] = {
      {255, 0, 0, {0, 255, 255, 0}},    {0, 0, 0, {0, 0, 0, 255}},       {200, 100, 50, {0, 100, 150, 55}},
      {255, 255, 255, {0, 0, 0, 0}},    {0, 255, 255, {255, 0, 0, 0}},   {128, 128, 128, {0, 0, 0, 127}},
  };
  for (const auto& c : cases) {
    const Cmyk got = Split(CM_ConvertColor(e.get(), Rgb(c.r, c.g, c.b), 0, 0));
    EXPECT_EQ(got.c, c.want.c) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(got.m, c.want.m) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(got.y, c.want.y) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(got.k, c.want.k) << c.r << "," << c.g << "," << c.b;
  }
  // The outputs start at 9, which no expected ink equals, so an output that is left unwritten
  // fails the comparison. The pointers are passed in the order K, Y, M, C.
  DWORD k = 9, y = 9, m = 9, cy = 9;
  ASSERT_TRUE(CM_ConvertColorCMYK(e.get(), 255, 0, 0, &k, &y, &m, &cy, 0, 0));
  EXPECT_EQ((std::array<DWORD, 4>{k, y, m, cy}), (std::array<DWORD, 4>{0, 255, 255, 0}));
  // One missing output pointer is enough to make the whole call fail.
  EXPECT_FALSE(CM_ConvertColorCMYK(e.get(), 255, 0, 0, &k, nullptr, &m, &cy, 0, 0));
}

TEST(LutEngine, ANullEngineAnswersItsFailureValues) {
  DWORD out = 0;
  // Starts at 7 so that the check for 0 further down proves that the failing look-up cleared it.
  WORD value = 7;
  BYTE row[16] = {};
  EXPECT_EQ(CM_ConvertColor(nullptr, 0, 0, 0), static_cast<DWORD>(-1));
  EXPECT_EQ(CM_ConvertScanline(nullptr, row, row, 0, 1, 0, 0, 0, 0), -1);
  EXPECT_EQ(CM_ConvertChannelValue(nullptr, 0, 0), -1);
  EXPECT_FALSE(CM_ConvertColorCMYK(nullptr, 0, 0, 0, &out, &out, &out, &out, 0, 0));
  EXPECT_FALSE(CM_ConvertChannelScanline(nullptr, row, row, 0, 1, 0, 0));
  EXPECT_FALSE(CM_GetObjectValue(nullptr, 0x8101, 600, &value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(CM_TestObjectProperty(nullptr, 1, 1, &out));
  // Nothing is compared here: deleting a null engine just has to return.
  CM_Delete(nullptr);
}

TEST(LutEngine, GrayMethodFollowsTheColourClass) {
  // Kinds 0xC0, 0x10, 0 and 0x200 give the classes 9, 23, 38 and 100.
  const struct {
    WORD kind;
    DWORD method;
  } cases[] = {{0xC0, 1}, {0x10, 2}, {0, 2}, {0x200, 3}};
  // The engines are made without the colour flag, since the gray method is what a gray engine
  // uses, and the method is fixed by the kind given at construction.
  for (const auto& c : cases) {
    Engine e(0, "gray", c.kind);
    EXPECT_EQ(e->GrayMethod, c.method) << std::hex << c.kind;
  }
  // Only the low byte, which carries the black, is compared. Black is 255 minus the gray level, so
  // white gives 0. Method 2 turns a red of 100 into a level of 21, a weight for red of about 0.21.
  EXPECT_EQ(CM_GrayMethod1(Rgb(255, 255, 255)) & 0xFF, 0u);
  EXPECT_EQ(CM_GrayMethod1(Rgb(0, 0, 0)) & 0xFF, 255u);
  EXPECT_EQ(CM_GrayMethod3(Rgb(16, 16, 16)) & 0xFF, 255u - 16);
  EXPECT_EQ(CM_GrayMethod2(Rgb(100, 0, 0)) & 0xFF, 255u - 21);
  Engine gray(0, "gray", 0xC0);
  // The whole return value is compared this time: 255 - 100 = 155, with nothing in the upper
  // bytes.
  EXPECT_EQ(CM_ConvertColor(gray.get(), Rgb(100, 100, 100), 0, 0), 155u);
}

TEST(LutEngine, CollidingColoursKeepTheirOwnResults) {
  Engine e(kColour);
  // The test relies on these two colours sharing a cache entry. If the index function changes,
  // this stops the build instead of letting the test pass without a collision.
  static_assert(CmCacheIndex(2) == CmCacheIndex(4 << 8));
  // Each look-up evicts the other colour, so from the second round on both meet an entry that
  // holds the wrong key. A cache that did not compare keys would return 251 where 253 is due.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Split(CM_ConvertColor(e.get(), Rgb(2, 0, 0), 0, 0)).k, 253u);
    EXPECT_EQ(Split(CM_ConvertColor(e.get(), Rgb(0, 4, 0), 0, 0)).k, 251u);
  }
  // White is a hit from the start: its entry holds no ink.
  EXPECT_EQ(e->TypeBlocks[0].Cache[0][CmCacheIndex(CM_WHITE)].Key, CM_WHITE);
  // No ink at all packs to 0, so the primed entry has the right value as well as the right key.
  EXPECT_EQ(CM_ConvertColor(e.get(), CM_WHITE, 0, 0), 0u);
}

TEST(LutEngine, ScanlinesLeaveLeadAndTrailPixelsZero) {
  Engine e(kColour);
  // Two lead pixels, red, black and two further pixels. The lead is skipped in the source too,
  // which is why red, the third source pixel, lands in the third output pixel. The source ends
  // before the third trail pixel, so the trail has to be filled without reading it.
  const BYTE src[] = {1, 1, 1, 2, 2, 2, 255, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9};
  // Room for 2 + 2 + 3 pixels of four bytes, filled with 0xEE so that a zero in the result must
  // have been written.
  std::vector<BYTE> out(4 * 7, 0xEE);
  ASSERT_EQ(CM_ConvertScanline(e.get(), src, out.data(), 2, 2, 3, CM_FORMAT_RGB, 0, 0), 0);
  const std::vector<BYTE> want = {0, 0, 0, 0, 0, 0,   0, 0, 0, 255, 255, 0,  // red: K, Y, M, C
                                  255, 0, 0, 0,       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(out, want);
}

TEST(LutEngine, PlainObjectIdsUseTheirTypeWithoutAnObjectTable) {
  Engine e(kColour);
  e->TypeModes[1] = 0;  // type 1 on the matrix, so that types differ
  // The kernels are chosen from the modes, so a changed mode takes effect only after this call.
  CM_SelectKernels(e.get());
  const DWORD red = Rgb(255, 0, 0);
  EXPECT_NE(CM_ConvertColor(e.get(), red, 0, 1), CM_ConvertColor(e.get(), red, 0, 0));
  // With the top bit set and no object table, 0x8001 still falls back to type 1, the number in its
  // low bits.
  EXPECT_EQ(CM_ConvertColor(e.get(), red, 0, 0x8001), CM_ConvertColor(e.get(), red, 0, 1));
}

TEST(LutEngine, TheMatrixOfMode0) {
  Engine e(kColour);
  for (DWORD& m : e->TypeModes) m = 0;
  CM_SelectKernels(e.get());
  // Before any colour is stored, black is not taken for the memo's colour.
  const Cmyk black = Split(CM_ConvertColor(e.get(), 0, 0, 0));
  EXPECT_EQ(black.k, 255u);
  EXPECT_EQ(black.c, 53u);
  // This is the same black as above, but in variant 1, which prints it with K alone and drops the
  // 53 of cyan.
  const Cmyk neutral = Split(CM_ConvertColor(e.get(), 0, 1, 0));
  EXPECT_EQ((std::array<DWORD, 4>{neutral.c, neutral.m, neutral.y, neutral.k}), (std::array<DWORD, 4>{0, 0, 0, 255}));
  // Products of negative fractions round towards minus infinity.
  EXPECT_EQ(CmFloorProduct({-99, 8}, 255), -3156);
  // The pair is a numerator and a denominator. Above, -99 x 255 / 8 = -3155.6 must give -3156,
  // where plain C++ division would cut it to -3155. Here -120 / 8 is exactly -15 and must not be
  // taken a step lower.
  EXPECT_EQ(CmFloorProduct({-15, 8}, 8), -15);
  EXPECT_EQ(CmFloorProduct({3, 2}, 5), 7);
  // The memo returns a repeated colour and the scanline leaves the last one in it.
  const BYTE src[] = {10, 20, 30, 10, 20, 30, 40, 50, 60};
  BYTE out[12];
  ASSERT_EQ(CM_ConvertScanline(e.get(), src, out, 0, 3, 0, CM_FORMAT_RGB, 0, 0), 0);
  EXPECT_EQ(e->MatrixMemo[0].Key0, Rgb(40, 50, 60));
  // By now the memo holds (40, 50, 60), so the first pixel's colour is no longer in it. The
  // expected value is that pixel's four scanline bytes packed with K, the first byte, on top.
  EXPECT_EQ(CM_ConvertColor(e.get(), Rgb(10, 20, 30), 0, 0),
            DWORD{out[3]} | DWORD{out[2]} << 8 | DWORD{out[1]} << 16 | DWORD{out[0]} << 24);
}

TEST(LutEngine, Mode0TablesRunThroughTheirKnownPoints) {
  const struct {
    const std::array<int, 256>* curve;
    std::vector<std::pair<int, int>> points;
    // The direction in which the curve runs. Equal neighbours are allowed, as the flat ends of the
    // tables need.
    bool falling;
  } cases[] = {
      {&kCmToneCurve,
       {{0, 255}, {7, 255}, {8, 247}, {16, 198}, {32, 148}, {64, 99}, {128, 49}, {192, 20}, {224, 9}, {240, 4},
        {250, 1}, {254, 0}, {255, 0}},
       true},
      {&kCmCorrection[0], {{0, 0}, {1, 0}, {2, -1}, {16, -6}, {32, -13}, {64, -29}, {128, -69}, {192, -121}, {255, -183}}, true},
      {&kCmCorrection[1], {{0, 0}, {1, 0}, {2, -1}, {16, -6}, {32, -14}, {64, -30}, {128, -69}, {192, -118}, {255, -174}}, true},
      {&kCmCorrection[2], {{0, 0}, {1, 0}, {2, -1}, {16, -6}, {32, -13}, {64, -31}, {128, -80}, {192, -148}, {255, -232}}, true},
      {&kCmCorrection[3], {{0, 0}, {1, 0}, {2, 2}, {16, 10}, {32, 24}, {64, 56}, {128, 148}, {192, 278}, {255, 436}}, false},
      {&kCmGrayToBlack,
       {{0, 0}, {1, 1}, {8, 2}, {16, 3}, {32, 5}, {64, 13}, {96, 27}, {128, 39}, {160, 60}, {192, 97}, {224, 166},
        {240, 222}, {248, 248}, {255, 255}},
       false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& curve = *cases[i].curve;
    for (auto [at, value] : cases[i].points) EXPECT_EQ(curve[at], value) << "table " << i << " at " << at;
    // The known points fix only a few entries. Comparing each entry with the one before it catches
    // a wrong value between them that breaks the curve's direction.
    for (int x = 1; x < 256; ++x) {
      if (cases[i].falling) {
        EXPECT_LE(curve[x], curve[x - 1]) << "table " << i << " at " << x;
      } else {
        EXPECT_GE(curve[x], curve[x - 1]) << "table " << i << " at " << x;
      }
    }
  }
}

TEST(LutEngine, PurePrimariesComeFromTheCornerTables) {
  // A pure primary has every component at 0 or 255; a single 254 is enough to rule a colour out.
  EXPECT_TRUE(CM_IsPurePrimary(255, 0, 255));
  EXPECT_FALSE(CM_IsPurePrimary(255, 254, 0));
  Engine e(kColour);
  // The corner tables give their results through the density curves passed in, here those of type
  // 0. Red takes less than full yellow (204) and blue less than full magenta (179), unlike the
  // plain complement, which gives 255 for both.
  const Cmyk redA = Split(CM_PrimaryLookupA(255, 0, 0, e->DensityLuts[0]));
  EXPECT_EQ((std::array<DWORD, 4>{redA.c, redA.m, redA.y, redA.k}), (std::array<DWORD, 4>{0, 255, 204, 0}));
  const Cmyk blueB = Split(CM_PrimaryLookupB(0, 0, 255, e->DensityLuts[0]));
  EXPECT_EQ((std::array<DWORD, 4>{blueB.c, blueB.m, blueB.y, blueB.k}), (std::array<DWORD, 4>{255, 179, 0, 0}));
}

// On the 16-point grid nodes lie 17 levels apart: 60 = 3 x 17 + 9 gives cell 3, fraction 9 and far
// cell 4. The 32-point grid first scales the input to 0..248 and then divides by 8: 128 becomes
// 124 = 15 x 8 + 4. At 255 the fraction is 0 and the far cell stays on the last node, so no
// look-up leaves the table.
TEST(LutEngine, GridCellsAndFractions) {
  const struct {
    BYTE x;
    bool grid32;
    CmGridPoint want;
  } cases[] = {
      {20, false, {1, 3, 2}},   {40, false, {2, 6, 3}},   {60, false, {3, 9, 4}}, {255, false, {15, 0, 15}},
      {0, false, {0, 0, 1}},    {255, true, {31, 0, 31}}, {128, true, {15, 4, 16}}, {0, true, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    const CmGridPoint p = c.grid32 ? CM_GridPoint32(c.x) : CM_GridPoint16(c.x);
    EXPECT_EQ(p.cell, c.want.cell) << int(c.x) << (c.grid32 ? " on 32" : " on 16");
    EXPECT_EQ(p.fraction, c.want.fraction) << int(c.x);
    EXPECT_EQ(p.farCell, c.want.farCell) << int(c.x);
  }
}

// A 16-point table whose nodes tell where they are: C = 16 r + g... kept below 256.
std::vector<BYTE> MarkedTable16() {
  std::vector<BYTE> t(CM_GRID16 * CM_GRID16 * CM_GRID16 * 4);
  for (DWORD b = 0; b < 16; ++b)
    for (DWORD g = 0; g < 16; ++g)
      for (DWORD r = 0; r < 16; ++r) {
        // Red runs fastest, then green, then blue, with four bytes to a node. The interpolation
        // finds its nodes by this same order.
        BYTE* n = &t[4 * ((b * 16 + g) * 16 + r)];
        n[0] = static_cast<BYTE>(16 * r + g);
        n[1] = static_cast<BYTE>(16 * b + r);
        n[2] = static_cast<BYTE>(16 * g + b);
        // The largest sum is 15 x (7 + 3 + 5) = 225, so the remainder never changes a value and
        // the channel stays linear over the grid.
        n[3] = static_cast<BYTE>((r * 7 + g * 3 + b * 5) % 256);
      }
  return t;
}

TEST(LutEngine, TetrahedralInterpolationWeighsTheFourVertices) {
  const std::vector<BYTE> t = MarkedTable16();
  auto node = [&](DWORD r, DWORD g, DWORD b, int ch) { return DWORD{t[4 * ((b * 16 + g) * 16 + r) + ch]}; };
  BYTE out[4];
  CM_Interpolate16(t.data(), 20, 40, 60, out);
  // Blue has the largest fraction (9), then green (6), then red (3): vertices (1,2,3), (1,2,4),
  // (1,3,4), (2,3,4) with weights 8, 3, 3, 3.
  for (int ch = 0; ch < 4; ++ch) {
    const DWORD sum = 8 * node(1, 2, 3, ch) + 3 * node(1, 2, 4, ch) + 3 * node(1, 3, 4, ch) + 3 * node(2, 3, 4, ch);
    // The weights add up to 17, the grid step, and the quotient is cut, not rounded. For channel 0
    // the nodes are 18, 18, 19 and 35, so the sum is 144 + 54 + 57 + 105 = 360 and the result 21.
    EXPECT_EQ(out[ch], sum / 17) << "channel " << ch;
  }
  // On a grid point the node's own values come out.
  CM_Interpolate16(t.data(), 34, 255, 17, out);
  // 34, 255 and 17 are 2, 15 and 1 times 17, so all fractions are 0 and the nearest node gets the
  // whole weight. The 255 also covers the last cell, which has no next node.
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(out[ch], node(2, 15, 1, ch));
}

TEST(LutEngine, TheSimdDivisionBy17EqualsThePlainOneForEverySum) {
  // 17 x 255 is the largest sum there can be, because the weights add up to 17 and a node is at
  // most 255. The range is small enough to try every sum.
  for (DWORD s = 0; s <= 17 * 255; ++s) {
    // The lanes carry different sums, so a result that ends up in the wrong lane shows.
    const WORD sums[4] = {static_cast<WORD>(s), static_cast<WORD>(17 * 255 - s), static_cast<WORD>(s / 2),
                          static_cast<WORD>(s)};
    BYTE simd[4], plain[4];
    CM_Divide17Simd(sums, simd);
    CM_Divide17Plain(sums, plain);
    // The first lane is compared with real division, so the two routines cannot pass by sharing
    // one error.
    ASSERT_EQ(simd[0], s / 17) << s;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(simd[i], plain[i]) << s << " lane " << i;
  }
}

TEST(LutEngine, TheProcessorTestCanBeForcedAndMode2GivesTheSameEitherWay) {
  XlSetProcessorFeature(PF_MMX_INSTRUCTIONS_AVAILABLE, 0);
  Engine plain(kColour);
  XlSetProcessorFeature(PF_MMX_INSTRUCTIONS_AVAILABLE, 1);
  Engine simd(kColour);
  // The setting is changed back before the flags are checked: each engine must have kept what it
  // found when it was built. It also keeps the forced value from reaching later tests.
  XlSetProcessorFeature(PF_MMX_INSTRUCTIONS_AVAILABLE, -1);
  EXPECT_EQ(plain->HasMmx, 0u);
  EXPECT_EQ(simd->HasMmx, 1u);
  const std::vector<BYTE> t = MarkedTable16();
  for (LutEngine* e : {plain.get(), simd.get()}) {
    e->TypeModes[0] = 2;
    // Both variants read the marked table. The engine gets a bare pointer and makes no copy.
    e->TypeBlocks[0].TableA = e->TypeBlocks[0].TableB = t.data();
    // Curves that return their input let the interpolated bytes through unchanged, so a difference
    // between the two kernels cannot be hidden by a curve.
    for (auto& curve : e->OutputCurves)
      for (DWORD i = 0; i < 256; ++i) curve[i] = static_cast<BYTE>(i);
    CM_SelectKernels(e);
  }
  // Steps of 5, 7 and 3 share no factor with the grid step of 17, so each axis meets all 17
  // fractions without every colour being tried.
  for (DWORD r = 0; r < 256; r += 5)
    for (DWORD g = 0; g < 256; g += 7)
      for (DWORD b = 0; b < 256; b += 3)
        ASSERT_EQ(CM_ConvertColor(plain.get(), Rgb(r, g, b), 0, 0), CM_ConvertColor(simd.get(), Rgb(r, g, b), 0, 0))
            << r << "," << g << "," << b;
}

TEST(LutEngine, Mode1GraysOfVariant1TakeTheirBlackFromTheCurve) {
  Engine e(kColour);
  const std::vector<BYTE> t = MarkedTable16();
  std::array<BYTE, 256> grayBlack{};
  // In mode 1 the second table is a curve of 256 blacks and not a grid. Its entries 127 and 128
  // differ (192 and 191), so an index that is one off shows.
  for (DWORD i = 0; i < 256; ++i) grayBlack[i] = static_cast<BYTE>(255 - i / 2);
  e->TypeModes[0] = 1;
  e->TypeBlocks[0].TableA = t.data();
  e->TypeBlocks[0].TableB = grayBlack.data();
  // Each channel's curve is shifted by another 10, so that a result sent through the wrong
  // channel's curve does not match.
  for (DWORD ch = 0; ch < 4; ++ch)
    for (DWORD i = 0; i < 256; ++i) e->OutputCurves[ch][i] = static_cast<BYTE>((i + 10 * ch) & 0xFF);
  CM_SelectKernels(e.get());
  const Cmyk got = Split(CM_ConvertColor(e.get(), Rgb(128, 128, 128), 1, 0));
  EXPECT_EQ(got.c, e->OutputCurves[CM_CH_C][0]);
  EXPECT_EQ(got.m, e->OutputCurves[CM_CH_M][0]);
  EXPECT_EQ(got.y, e->OutputCurves[CM_CH_Y][0]);
  // A gray of 128 is looked up at 255 - 128 = 127, which gives a black of 192, and that goes
  // through the K curve. The other three inks are 0 before their curves.
  EXPECT_EQ(got.k, e->OutputCurves[CM_CH_K][grayBlack[127]]);
}

TEST(LutEngine, Mode3NodesAreDensitiesThroughTheCurves) {
  Engine e(kColour);
  // Every node: Y, K, C, M = 16 x (1000, 2000, 3000, 4080).
  std::vector<WORD> t(CM_GRID16 * CM_GRID16 * CM_GRID16 * 4);
  // With all nodes equal the position of the colour does not matter, so the test sees only the
  // order of the channels, the scaling by 16 and the curves.
  for (size_t i = 0; i < t.size(); i += 4) {
    t[i] = 16000;
    t[i + 1] = 32000;
    t[i + 2] = 48000;
    t[i + 3] = 65280;
  }
  e->TypeModes[0] = 3;
  e->TypeBlocks[0].TableA = reinterpret_cast<const BYTE*>(t.data());
  CM_SelectKernels(e.get());
  const Cmyk got = Split(CM_ConvertColor(e.get(), Rgb(20, 40, 60), 0, 0));
  // The default curve rounds 12 bits to 8: (1000 + 8) >> 4 = 63. Full ink, 4080, gives exactly
  // 255.
  EXPECT_EQ(got.y, (1000u + 8) >> 4);
  EXPECT_EQ(got.k, (2000u + 8) >> 4);
  EXPECT_EQ(got.c, (3000u + 8) >> 4);
  EXPECT_EQ(got.m, 255u);
}

// Tetrahedral interpolation in the 16-bit tables of both grids and the 8-bit table of the
// 16-point grid, for every colour, one by one and in scanlines: the engine against the
// interpolation written out plainly (the axes sorted by fraction, ties in the order red, green,
// blue; a vertex a step along each axis in turn), on random nodes, then on nodes all at either
// end of their range.
TEST(LutEngine, DensityTablesInterpolateEveryColourAsTheTetrahedronGives) {
  struct Grid {
    DWORD mode, nodes, step;
    DWORD (*position)(DWORD x);  // the input's place on the grid, in steps
    // Turns the weighted sum of node values into a density of 0..4080. 16-bit nodes hold 16 times
    // the density, so the divisor is 16 times the grid step: 16 x 17 = 272, or 16 x 8 = 128, a
    // shift by 7.
    DWORD (*scale)(DWORD sum);
    DWORD top;                  // the largest node value
    CmChannel channels[4];      // the channels of a node in its order
  };
  constexpr CmChannel kDeep[4] = {CM_CH_Y, CM_CH_K, CM_CH_C, CM_CH_M};
  const Grid grids[] = {
      {3, CM_GRID16, CM_STEP16, [](DWORD x) { return x; }, [](DWORD sum) { return sum / 272; }, 0xFFFF,
       {kDeep[0], kDeep[1], kDeep[2], kDeep[3]}},
      {4, CM_GRID32, CM_STEP32, [](DWORD x) { return x * 248 / 255; }, [](DWORD sum) { return sum >> 7; }, 0xFFFF,
       {kDeep[0], kDeep[1], kDeep[2], kDeep[3]}},
      // 8-bit nodes to 12 bits: 4080 / 255 a level, by 17 a step, rounded in 12 fraction bits.
      {5, CM_GRID16, CM_STEP16, [](DWORD x) { return x; }, [](DWORD sum) { return (sum * 3855 + 2048) >> 12; }, 0xFF,
       {CM_CH_C, CM_CH_M, CM_CH_Y, CM_CH_K}},
  };
  // Divides the 2^24 colours evenly, so the rows cover each colour exactly once.
  constexpr DWORD kRow = 4096;
  // The fixed seed gives the same tables on every run, so a failing colour can be found again.
  std::mt19937 g(7);
  for (const Grid& grid : grids) {
    for (const bool extremes : {false, true}) {
      SCOPED_TRACE("mode " + std::to_string(grid.mode) + (extremes ? ", extreme nodes" : ", random nodes"));
      const DWORD n = grid.nodes;
      std::vector<WORD> nodes(static_cast<size_t>(n) * n * n * 4);
      for (WORD& v : nodes)
        v = extremes ? (g() % 2 ? grid.top : 0) : static_cast<WORD>(g() % std::min<DWORD>(grid.top + 1, 16 * 4096));
      // The bytes are used only by the 8-bit grid, whose values fit them; for the other grids this
      // copy is cut short and ignored. The reference below reads the WORD nodes in every case.
      std::vector<BYTE> narrow(nodes.begin(), nodes.end());
      const BYTE* table = grid.top == 0xFF ? narrow.data() : reinterpret_cast<const BYTE*>(nodes.data());
      // Two engines, so that a single conversion cannot be answered from a cache that the scan of
      // the same colours has just filled.
      Engine e(kColour), scanned(kColour);
      for (LutEngine* engine : {e.get(), scanned.get()}) {
        engine->TypeModes[0] = grid.mode;
        engine->TypeBlocks[0].TableA = table;
        // Curves that keep the low bits, so that a sum off by one shows.
        for (auto& curve : engine->DensityLuts[0])
          for (DWORD i = 0; i < CM_DENSITY_ENTRIES; ++i) curve[i] = static_cast<BYTE>(i * 7);
        CM_SelectKernels(engine);
      }
      const auto& curves = e->DensityLuts[0];
      std::vector<BYTE> row(3 * kRow), out(4 * kRow);
      for (DWORD first = 0; first <= 0xFFFFFF; first += kRow) {
        for (DWORD i = 0; i < kRow; ++i) {
          const DWORD colour = first + i;
          for (int a = 0; a < 3; ++a) row[3 * i + a] = static_cast<BYTE>(colour >> (8 * a));
        }
        ASSERT_EQ(CM_ConvertScanline(scanned.get(), row.data(), out.data(), 0, kRow, 0, CM_FORMAT_RGB, 0, 0), 0);
        for (DWORD i = 0; i < kRow; ++i) {
          const DWORD colour = first + i;
          struct Axis {
            // The cell and fraction on this axis, and how far the node index moves for one step
            // along it.
            DWORD cell, fraction, move;
          } axes[3];
          const DWORD strides[3] = {1, n, n * n};
          DWORD near = 0;
          for (int a = 0; a < 3; ++a) {
            const DWORD at = grid.position((colour >> (8 * a)) & 0xFF);
            const DWORD cell = at / grid.step;
            // On the last node the move is 0, so the walk stays inside the table.
            axes[a] = {cell, at % grid.step, (std::min(cell + 1, n - 1) - cell) * strides[a]};
            near += cell * strides[a];
          }
          // The sort must be stable: equal fractions keep the order red, green, blue, which
          // settles the path through the cell.
          std::stable_sort(axes, axes + 3, [](const Axis& x, const Axis& y) { return x.fraction > y.fraction; });
          const DWORD vertex[4] = {near, near + axes[0].move, near + axes[0].move + axes[1].move,
                                   near + axes[0].move + axes[1].move + axes[2].move};
          // The differences between the sorted fractions. They add up to the grid step, and a
          // vertex reached between two equal fractions gets weight 0.
          const DWORD weight[4] = {grid.step - axes[0].fraction, axes[0].fraction - axes[1].fraction,
                                   axes[1].fraction - axes[2].fraction, axes[2].fraction};
          DWORD v[CM_CHANNELS];
          for (int at = 0; at < 4; ++at) {
            DWORD sum = 0;
            for (int k = 0; k < 4; ++k) sum += weight[k] * nodes[4 * static_cast<size_t>(vertex[k]) + at];
            // Random 16-bit nodes can exceed full ink: 65535 comes out as 4095, and the limit
            // brings it to 4080 before it is used as a curve index.
            v[grid.channels[at]] = std::min<DWORD>(grid.scale(sum), 4080);
          }
          const BYTE want[4] = {curves[CM_CH_K][v[CM_CH_K]], curves[CM_CH_Y][v[CM_CH_Y]], curves[CM_CH_M][v[CM_CH_M]],
                                curves[CM_CH_C][v[CM_CH_C]]};  // K, Y, M, C as a scanline holds them
          const DWORD one = CM_ConvertColor(e.get(), colour, 0, 0);
          const BYTE* got = &out[4 * static_cast<size_t>(i)];
          ASSERT_TRUE(Black(one) == want[0] && Yellow(one) == want[1] && Magenta(one) == want[2] && Cyan(one) == want[3])
              << std::hex << colour;
          ASSERT_TRUE(std::equal(want, want + 4, got)) << "scanned " << std::hex << colour;
        }
      }
    }
  }
}

// A scan converts the colours that miss the cache ahead of its walk through the cache, so it must
// still answer every pixel and leave every cache entry as a look-up of each pixel in turn does:
// the table modes on random tables, both variants and every scanline format, rows of every
// length to 70 at 16 alignments between guard bytes, and longer rows that open with colours
// never seen, one row after another on the same engines. The rows mix colours seen before, runs,
// colours that share a cache entry, white and the colour that takes white's entry.
TEST(LutEngine, ScansLeaveWhatALookUpOfEachPixelLeaves) {
  constexpr BYTE kGuard = 0xA5;
  constexpr size_t kAlignments = 16;
  std::mt19937 g(29);
  // Sized for the 32-point grid. Mode 3 reads the same data as a 16-point grid and uses only the
  // front of it.
  std::vector<WORD> wide(CM_GRID32 * CM_GRID32 * CM_GRID32 * 4);
  for (WORD& v : wide) v = static_cast<WORD>(g() % (16 * 4096));
  std::vector<BYTE> narrow(CM_GRID16 * CM_GRID16 * CM_GRID16 * 4);
  for (BYTE& v : narrow) v = static_cast<BYTE>(g() % 256);
  // The first two colours share one entry, and 0xFFFEFF shares white's. Drawing from this list
  // makes evictions frequent, which random colours would seldom do.
  const DWORD kSharers[] = {Rgb(2, 0, 0), Rgb(0, 4, 0), Rgb(255, 254, 255), CM_WHITE, Rgb(0, 0, 1), Rgb(2, 0, 0)};
  static_assert(CmCacheIndex(2) == CmCacheIndex(4 << 8) && CmCacheIndex(0xFFFEFF) == CmCacheIndex(CM_WHITE));
  for (DWORD mode = 1; mode <= 5; ++mode) {
    const BYTE* table = mode == 3 || mode == 4 ? reinterpret_cast<const BYTE*>(wide.data()) : narrow.data();
    for (DWORD format : {CM_FORMAT_RGB, CM_FORMAT_BGRX, CM_FORMAT_BGR}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", format " + std::to_string(format));
      // Both engines live through all rows of this mode and format, so their caches carry over
      // from row to row and a difference left by one row is still there to be found.
      Engine scanned(kColour), oneByOne(kColour);
      for (LutEngine* e : {scanned.get(), oneByOne.get()}) {
        e->TypeModes[0] = mode;
        e->TypeBlocks[0].TableA = e->TypeBlocks[0].TableB = table;
        for (auto& curve : e->DensityLuts[0])
          for (DWORD i = 0; i < CM_DENSITY_ENTRIES; ++i) curve[i] = static_cast<BYTE>(i * 7);
        CM_SelectKernels(e);
      }
      // Starts with white so that there is something to draw from on the first pick.
      std::vector<DWORD> seen = {CM_WHITE};
      const size_t bytes = CmPixelBytes(format);
      // The longer rows first, while white's entry still holds its primed value.
      std::vector<DWORD> lengths = {700, 300, 1500};
      for (DWORD pixels = 0; pixels <= 70; ++pixels) lengths.push_back(pixels);
      for (DWORD pixels : lengths) {
        for (size_t align = 0; align < kAlignments; ++align) {
          for (DWORD variant : {0u, 1u}) {
            std::vector<DWORD> colours;
            while (pixels > 256 && colours.size() < 300) colours.push_back(g() & CM_WHITE);
            while (colours.size() < pixels) {
              // Of eight picks, three are new random colours, two repeat a colour seen before, two
              // come from the sharing list and one continues the last colour as a run.
              const DWORD pick = g() % 8;
              const DWORD colour = pick < 3   ? g() & CM_WHITE
                                   : pick < 5 ? seen[g() % seen.size()]
                                   : pick < 7 ? kSharers[g() % std::size(kSharers)]
                                              : (colours.empty() ? CM_WHITE : colours.back());
              // Runs of up to 24 pixels, broken here and there by a gray of one of their bytes.
              const DWORD run = pick == 7 ? g() % 25 : 1;
              const DWORD gray = (colour & 0xFF) * 0x010101;
              for (DWORD k = 0; k < run && colours.size() < pixels; ++k) colours.push_back(g() % 4 ? colour : gray);
              seen.push_back(colour);
            }
            // The unused fourth byte of a BGRX pixel keeps the guard value, so a kernel that let
            // it into the colour would give a wrong result.
            std::vector<BYTE> row(align + bytes * pixels + 8, kGuard);
            for (DWORD i = 0; i < pixels; ++i) {
              BYTE* p = &row[align + bytes * i];
              const DWORD c = colours[i];
              const BYTE rgb[3] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16)};
              for (int k = 0; k < 3; ++k) p[k] = format == CM_FORMAT_RGB ? rgb[k] : rgb[2 - k];
            }
            std::vector<BYTE> out(align + 4 * static_cast<size_t>(pixels) + 8, kGuard);
            ASSERT_EQ(CM_ConvertScanline(scanned.get(), row.data() + align, out.data() + align, 0, pixels, 0, format,
                                         variant, 0),
                      0);
            for (DWORD i = 0; i < pixels; ++i) {
              // The second engine gets the same colours in the same order, one at a time, and so
              // defines both the pixels and the cache that the scan must leave.
              const DWORD packed = CM_ConvertColor(oneByOne.get(), colours[i], variant, 0);
              const BYTE kymc[4] = {static_cast<BYTE>(Black(packed)), static_cast<BYTE>(Yellow(packed)),
                                    static_cast<BYTE>(Magenta(packed)), static_cast<BYTE>(Cyan(packed))};
              ASSERT_TRUE(std::equal(kymc, kymc + 4, &out[align + 4 * static_cast<size_t>(i)]))
                  << pixels << " pixels at " << align << ", variant " << variant << ", pixel " << i;
            }
            ASSERT_TRUE(std::all_of(out.begin(), out.begin() + static_cast<ptrdiff_t>(align),
                                    [](BYTE b) { return b == kGuard; }));
            ASSERT_TRUE(std::all_of(out.end() - 8, out.end(), [](BYTE b) { return b == kGuard; }));
            // The caches of both variants are compared, although the row used only one, so a write
            // into the other variant's cache shows too.
            for (DWORD v = 0; v < 2; ++v)
              for (DWORD i = 0; i < CM_CACHE_ENTRIES; ++i) {
                const CmCacheEntry& a = scanned->TypeBlocks[0].Cache[v][i];
                const CmCacheEntry& b = oneByOne->TypeBlocks[0].Cache[v][i];
                ASSERT_TRUE(a.Key == b.Key && a.Value == b.Value)
                    << "cache " << v << " entry " << i << " after " << pixels << " pixels at " << align;
              }
          }
        }
      }
    }
  }
}

TEST(LutEngine, BoostWeightByTotalInk) {
  const struct {
    DWORD total;
    LONG weight;
  } cases[] = {{0, 256}, {4080, 256}, {4081, 0}, {4506, 0}, {4507, 1}, {5477, 1}, {5478, 2}, {6127, 2}, {6128, -1}};
  for (const auto& c : cases) EXPECT_EQ(CM_BoostWeight(c.total), c.weight) << c.total;
}

TEST(LutEngine, TenBitModeWithoutAModule) {
  Engine e(kColour | CM_FLAG_TEN_BIT);
  DWORD k = 0, y = 0, m = 0, c = 0;
  ASSERT_TRUE(CM_ConvertColorCMYK(e.get(), 0, 0, 0, &k, &y, &m, &c, 0, 0));
  // Full ink of 4080 rounded to ten bits is 4082 >> 2 = 1020, so full ink is 1020 here and not
  // 1023.
  EXPECT_EQ(k, (4080u + 2) >> 2);
  EXPECT_EQ(y + m + c, 0u);
  ASSERT_TRUE(CM_ConvertColorCMYK(e.get(), 255, 0, 0, &k, &y, &m, &c, 0, 0));
  EXPECT_EQ((std::array<DWORD, 4>{k, y, m, c}), (std::array<DWORD, 4>{0, 1020, 1020, 0}));
  EXPECT_EQ(CM_ConvertChannelValue(e.get(), 0, 0), 1020);
  // Without curves the 12-bit value is shifted to the output width.
  Engine bare(CM_FLAG_TEN_BIT);
  bare->WideLuts[0][CM_CH_K] = nullptr;
  EXPECT_EQ(CM_ConvertChannelValue(bare.get(), 0, 0), 4080 >> 2);
  // A wide pixel takes eight bytes, a WORD for each of the four inks.
  std::vector<BYTE> out(8 * 2);
  const BYTE src[] = {0, 0, 0, 255, 255, 255};
  EXPECT_EQ(CM_ConvertScanlineWide(bare.get(), src, out.data(), 0, 2, 0, 0, 0, 0), -1);  // gray engine
  EXPECT_EQ(CM_ConvertScanlineWide(e.get(), src, out.data(), 0, 2, 0, 0, 0, 0), 0);
  WORD first[4];
  // The row is a byte buffer, so the WORDs are copied out instead of being read through a cast
  // pointer.
  std::memcpy(first, out.data(), sizeof(first));
  EXPECT_EQ(first[0], 1020);  // K of black
}

TEST(LutEngine, ObjectPropertyTests) {
  Engine e(kColour);
  const struct {
    DWORD id, test, passes;
  } cases[] = {
      {0, 0, 1}, {1, 0, 1}, {2, 0, 0}, {0, 2, 1}, {1, 2, 0}, {1, 5, 1}, {2, 6, 1}, {2, 7, 1},
      {1, 7, 0}, {0, 8, 0}, {2, 9, 1}, {0, 3, 0}, {1, 4, 1}, {2, 12, 0},
  };
  for (const auto& c : cases) {
    DWORD out = 9;
    // The return value says only that the question could be answered; whether the object passes is
    // in the output. It starts at 9, so both 0 and 1 must have been written.
    EXPECT_TRUE(CM_TestObjectProperty(e.get(), c.id, c.test, &out));
    EXPECT_EQ(out, c.passes) << "id " << c.id << " test " << c.test;
  }
  DWORD out = 9;
  EXPECT_FALSE(CM_TestObjectProperty(e.get(), 0x8101, 1, &out));  // no object table
  // The failing call still clears the output, so a caller that looks only at it reads "does not
  // pass".
  EXPECT_EQ(out, 0u);
}

}  // namespace
