// Every ternary raster operation against its Boolean definition, on packed formats with
// unaligned edges, and the ROP4 mask selection.
#include <gtest/gtest.h>

#include "engine_test_util.h"

using namespace engtest;

namespace {

// Bit k of a ROP3 code gives the result for pattern, source and destination bits P, S, D
// with k = P * 4 + S * 2 + D.
ULONG ReferenceRop(ULONG rop, ULONG p, ULONG s, ULONG d, int bpp) {
  // Works one bit position at a time and leaves bits from bpp upward 0, so the result compares
  // directly with a pixel value. For rop 0xCC with p = 0, s = 1, d = 0, k is 2 and bit 2 of 0xCC
  // is 1: the source comes through.
  ULONG r = 0;
  for (int b = 0; b < bpp; ++b) {
    unsigned k = (((p >> b) & 1) << 2) | (((s >> b) & 1) << 1) | ((d >> b) & 1);
    r |= ((rop >> k) & 1u) << b;
  }
  return r;
}

// The remainder in C++ takes the sign of the dividend, so the second step lifts it into 0..m-1.
// For Mod(-3, 8): -3 % 8 is -3, plus 8 is 5, and 5 % 8 stays 5.
LONG Mod(LONG a, LONG m) { return ((a % m) + m) % m; }

class AllRops : public ::testing::TestWithParam<ULONG> {};

TEST_P(AllRops, MatchBooleanDefinitionForEveryCode) {
  const ULONG fmt = GetParam();
  const int bpp = Bpp(fmt);
  // At 1 bit per pixel a row of 45 pixels ends 5 bits into its sixth byte.
  const LONG W = 45, H = 5;
  Rng rng(fmt);
  // dst0 holds the starting pixels and is never drawn on. Each code works on a fresh copy, and the
  // expected values are computed from dst0.
  Surface src = MakeBitmap(W, H, fmt), dst0 = MakeBitmap(W, H, fmt, false), pat = MakeBitmap(8, 8, fmt);
  ASSERT_TRUE(src && dst0 && pat);
  FillRandom(src.get(), rng);
  FillRandom(dst0.get(), rng);
  FillRandom(pat.get(), rng);
  Brush brush(EngBld_PatternBrush(pat.get(), nullptr, nullptr));
  ASSERT_TRUE(brush);
  POINTL org{3, 1};
  RECTL trg{3, 1, 42, 4};  // edges inside bytes for the packed formats
  // Target column 3 reads source column 1, so source and destination bits sit at different places
  // in their bytes and have to be shifted.
  POINTL ps{1, 0};
  RECTL all{0, 0, W, H};
  POINTL zero{0, 0};
  // The same code goes into both halves of the ROP4, so foreground and background agree and no
  // mask is needed.
  for (ULONG rop = 0; rop < 256; ++rop) {
    Surface dst = MakeBitmap(W, H, fmt, false);
    ASSERT_TRUE(EngCopyBits(dst.get(), dst0.get(), nullptr, nullptr, &all, &zero));
    ASSERT_TRUE(EngBitBlt(dst.get(), src.get(), nullptr, nullptr, nullptr, &trg, &ps, nullptr, brush.get(), &org,
                          rop | (rop << 8)));
    for (LONG y = 0; y < H; ++y)
      for (LONG x = 0; x < W; ++x) {
        ULONG d = EngCtl_GetPixel(dst0.get(), x, y);
        ULONG want = d;
        // The whole bitmap is compared, not just the target: pixels outside it must keep their
        // value, which catches an edge byte written in full.
        if (x >= trg.left && x < trg.right && y >= trg.top && y < trg.bottom) {
          ULONG s = EngCtl_GetPixel(src.get(), x - trg.left + ps.x, y - trg.top + ps.y);
          // The 8 x 8 pattern repeats from org. At x = 13 the column is Mod(13 - 3, 8) = 2.
          ULONG p = EngCtl_GetPixel(pat.get(), Mod(x - org.x, 8), Mod(y - org.y, 8));
          want = ReferenceRop(rop, p, s, d, bpp);
        }
        ASSERT_EQ(EngCtl_GetPixel(dst.get(), x, y), want) << "rop " << rop << " at " << x << "," << y;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, AllRops,
                         ::testing::Values(BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP));

class Rop4Formats : public ::testing::TestWithParam<ULONG> {};

TEST_P(Rop4Formats, MaskChoosesForegroundWhereSetAndBackgroundElsewhere) {
  const LONG W = 20, H = 3;
  const ULONG fmt = GetParam();
  Rng rng(7);
  // The mask is 5 pixels wider than the target because it is read from column 5 on, which also
  // puts its bits out of step with the destination's bytes.
  Surface src = MakeBitmap(W, H, fmt), dst = MakeBitmap(W, H, fmt), mask = MakeBitmap(W + 5, H, BMF_1BPP);
  FillRandom(src.get(), rng);
  FillRandom(dst.get(), rng);
  FillRandom(mask.get(), rng);
  Surface before = MakeBitmap(W, H, fmt);
  RECTL all{0, 0, W, H};
  POINTL zero{0, 0}, pm{5, 0};
  // The blit overwrites dst, so its starting pixels must be copied first.
  EngCopyBits(before.get(), dst.get(), nullptr, nullptr, &all, &zero);
  // Where the mask is 1 the destination stays (0xAA), where it is 0 the source is copied (0xCC).
  ASSERT_TRUE(EngBitBlt(dst.get(), src.get(), mask.get(), nullptr, nullptr, &all, &zero, &pm, nullptr, nullptr, 0xCCAA));
  for (LONG y = 0; y < H; ++y)
    for (LONG x = 0; x < W; ++x) {
      ULONG m = EngCtl_GetPixel(mask.get(), x + 5, y);
      ULONG want = m ? EngCtl_GetPixel(before.get(), x, y) : EngCtl_GetPixel(src.get(), x, y);
      ASSERT_EQ(EngCtl_GetPixel(dst.get(), x, y), want) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Rop4Formats, ::testing::Values(BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_24BPP));

// With different halves and no mask, nothing says which code applies to a pixel. Neither 0xCC nor
// 0xAA uses the pattern, so the missing brush is not the reason for the refusal.
TEST(Rop4, DifferingHalvesWithoutMaskFail) {
  Surface dst = MakeBitmap(4, 4, BMF_8BPP), src = MakeBitmap(4, 4, BMF_8BPP);
  RECTL r{0, 0, 4, 4};
  POINTL p{0, 0};
  EXPECT_FALSE(EngBitBlt(dst.get(), src.get(), nullptr, nullptr, nullptr, &r, &p, nullptr, nullptr, nullptr, 0xCCAA));
}

TEST(Rop, Rop2MixesMapToTheirTernaryCodes) {
  // Paint with each binary mix: R2_BLACK (1) .. R2_WHITE (16) over a pattern/destination grid.
  Surface dst0 = MakeBitmap(4, 1, BMF_1BPP);
  for (ULONG mix = 1; mix <= 16; ++mix) {
    for (ULONG pen = 0; pen < 2; ++pen) {
      Surface dst = MakeBitmap(2, 1, BMF_1BPP);
      // Pixel 0 starts as 0 and pixel 1 as 1, so the column number below is also the original
      // destination bit.
      EngCtl_SetPixel(dst.get(), 0, 0, 0);
      EngCtl_SetPixel(dst.get(), 1, 0, 1);
      Brush b(EngBld_SolidBrush(pen));
      ASSERT_TRUE(EngPaint(dst.get(), nullptr, b.get(), nullptr, mix | (mix << 8)));
      for (ULONG d = 0; d < 2; ++d) {
        // Bit pen * 2 + d of mix - 1 is the result. For mix 13, 12 is 1100 in binary: bits 2 and 3
        // are set, so the result equals the pen whatever the destination held.
        ULONG want = ((mix - 1) >> (pen * 2 + d)) & 1;
        EXPECT_EQ(EngCtl_GetPixel(dst.get(), static_cast<LONG>(d), 0), want) << "mix " << mix << " pen " << pen;
      }
    }
  }
}

}  // namespace
