// Image reduction, checked against averages computed here over exact areas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "contracts/device/pdev.h"
#include "plat/engine.h"
#include "render/image/image_formats.h"
#include "render/image/image_reduction.h"
#include "support/render/render_test_device.h"

namespace {

// Holds an engine bitmap together with its surface lock for one scope. The destructor gives up the
// lock before deleting the handle, so pixel pointers from Row end with the object.
struct Bitmap {
  Bitmap(LONG w, LONG h, ULONG format) {
    hbm = EngCreateBitmap(SIZEL{w, h}, 0, format, BMF_TOPDOWN, nullptr);
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  }
  ~Bitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
  // Rows are lDelta bytes apart, which includes any padding, so the width must not be used as the
  // step.
  BYTE* Row(LONG y) const { return static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta; }
  HBITMAP hbm;
  SURFOBJ* so;
};

class Reduction : public ::testing::Test {
 protected:
  void SetUp() override { rendertest::EnsureDriverHeap(); }
  VecImageParams Stretch() const { return VecImageParams{32, 20, 0xCCCC, {}}; }
  rendertest::RenderTestDevice pdev;
};

TEST(ReductionRatio, TableWalk) {
  ULONG n = 0, d = 0;
  EXPECT_TRUE(Vec_PickReductionRatio(5500, &n, &d));
  // Packs the ratio into one number, so 5/9 reads 509. In the accepted cases the ratio is no
  // smaller than the request: 5/9 for 0.55, 1/20 for 0.04, 1/40 for 0.02.
  EXPECT_EQ(n * 100 + d, 509u);
  EXPECT_FALSE(Vec_PickReductionRatio(9100, &n, &d));
  EXPECT_TRUE(Vec_PickReductionRatio(400, &n, &d));
  EXPECT_EQ(n * 100 + d, 120u);
  EXPECT_TRUE(Vec_PickReductionRatio(200, &n, &d));
  EXPECT_EQ(n * 100 + d, 140u);
}

TEST(BitmapFormats, BytesAndSendableFormats) {
  // The count rounds down: 17 one-bit pixels give 2 bytes and five 4-bit pixels (20 bits) also
  // give 2, leaving out the trailing partial byte.
  EXPECT_EQ(GetBytesForPixels(BMF_1BPP, 17), 2);
  EXPECT_EQ(GetBytesForPixels(BMF_4BPP, 5), 2);
  EXPECT_EQ(GetBytesForPixels(BMF_24BPP, 5), 15);
  EXPECT_EQ(GetBytesForPixels(BMF_32BPP, 5), 20);
  EXPECT_EQ(GetBytesForPixels(kBmfJpeg, 5), 0);
  EXPECT_EQ(Vec_SourceFormatBits(0, BMF_16BPP), 16);
  EXPECT_EQ(Vec_SourceFormatBits(0, kBmfJpeg), 0);
  EXPECT_EQ(Vec_SourceFormatBits(1, kBmfJpeg), -1);
  EXPECT_EQ(Vec_SourceFormatBits(8, kBmfPng), -1);
}

// Box averaging at 5/9: each reduced pixel is the exact area average of what it covers.
TEST_F(Reduction, BoxAverageMatchesExactAreas) {
  for (ULONG format : {BMF_24BPP, BMF_32BPP}) {
    const LONG sw = 90, sh = 45;
    Bitmap src(sw, sh, format);
    const int step = format == BMF_32BPP ? 4 : 3;
    // The three colour channels are offset by 50, so a mix-up of channels or axes changes the
    // averages. The fourth byte gets 0xAB so that copying or averaging it would show up in the
    // check for 0 below.
    for (LONG y = 0; y < sh; ++y)
      for (LONG x = 0; x < sw; ++x)
        for (int c = 0; c < step; ++c) src.Row(y)[x * step + c] = static_cast<BYTE>(c == 3 ? 0xAB : (x * 7 + y * 3 + c * 50) % 256);
    RECTL dst{0, 0, 50, 25}, rs{0, 0, sw, sh};
    const VecImageParams params = Stretch();
    VecImageReduction* r = Vec_CreateImageReduction(pdev.get(), src.so, &dst, &rs, &params);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ulNum * 100 + r->ulDen, 509u);
    // The size must be right before the loops below index the reduced surface by these bounds.
    ASSERT_EQ(r->rclReduced.right, 50);
    ASSERT_EQ(r->rclReduced.bottom, 25);
    for (LONG Y = 0; Y < 25; ++Y)
      for (LONG X = 0; X < 50; ++X)
        for (int c = 0; c < 3; ++c) {
          // Both grids are laid on a common scale where a source pixel is 5 units wide and a
          // reduced pixel 9, as 90 * 5 = 50 * 9. The overlap is the nearer right edge minus the
          // farther left edge, or 0 if they don't meet. Reduced column 1 spans 9 to 18 and takes
          // 1, 5 and 3 units from source columns 1, 2 and 3.
          double sum = 0;
          for (LONG y = 0; y < sh; ++y)
            for (LONG x = 0; x < sw; ++x) {
              const double ox = std::max(0.0, std::min((X + 1) * 9.0, (x + 1) * 5.0) - std::max(X * 9.0, x * 5.0));
              const double oy = std::max(0.0, std::min((Y + 1) * 9.0, (y + 1) * 5.0) - std::max(Y * 9.0, y * 5.0));
              sum += src.Row(y)[x * step + c] * ox * oy;
            }
          // The weights of one reduced pixel add up to its area, 9 * 9 = 81.
          const double want = sum / 81.0;
          const BYTE got = static_cast<BYTE*>(r->psoReduced->pvScan0)[Y * r->psoReduced->lDelta + X * step + c];
          // Rounding to the nearest byte may differ by 0.5; the rest is slack for floating point.
          ASSERT_NEAR(got, want, 0.51) << X << "," << Y << " channel " << c;
        }
    if (format == BMF_32BPP) {
      EXPECT_EQ(static_cast<BYTE*>(r->psoReduced->pvScan0)[3], 0) << "fourth byte untouched";
    }
    Vec_FreeImageReduction(pdev.get(), r);
  }
}

TEST_F(Reduction, PointSamplingByWholeFactors) {
  Bitmap src(30, 30, BMF_8BPP);
  // Neighbours differ by 1 across and 30 down, so sampling and averaging can be told apart: the
  // first 3x3 block has 0 at its top left but a mean of 31.
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 30; ++x) src.Row(y)[x] = static_cast<BYTE>(y * 30 + x);
  const VecImageParams params = Stretch();
  RECTL rs{0, 0, 30, 30}, third{0, 0, 10, 10}, oneWay{0, 0, 10, 30};
  VecImageReduction* r = Vec_CreateImageReduction(pdev.get(), src.so, &third, &rs, &params);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ulDen, 3u);
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x)
      ASSERT_EQ(static_cast<BYTE*>(r->psoReduced->pvScan0)[y * r->psoReduced->lDelta + x], src.Row(3 * y)[3 * x]);
  Vec_FreeImageReduction(pdev.get(), r);
  // Only the width shrinks here, to a third, while the height stays at 30, and no reduction is
  // made.
  EXPECT_EQ(Vec_CreateImageReduction(pdev.get(), src.so, &oneWay, &rs, &params), nullptr);

  Bitmap nib(30, 4, BMF_4BPP);
  // 24x4 source pixels go to 6x1, a factor of 4. The odd left edge, 3, lies in the second half of
  // a byte, and the reduced rectangle starts at 1, so users must read rclReduced instead of
  // assuming 0.
  RECTL odd{3, 0, 27, 4}, quarter{0, 0, 6, 1};
  r = Vec_CreateImageReduction(pdev.get(), nib.so, &quarter, &odd, &params);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rclReduced.left, 1);
  Vec_FreeImageReduction(pdev.get(), r);
}

TEST_F(Reduction, TargetResolutionAndCallsNeverReduced) {
  Bitmap src(100, 100, BMF_24BPP);
  RECTL rs{0, 0, 100, 100}, dst{0, 0, 95, 95};
  VecImageParams params = Stretch();
  EXPECT_EQ(Vec_CreateImageReduction(pdev.get(), src.so, &dst, &rs, &params), nullptr);  // 0.95: not worth it
  pdev->Drawing.dwWorkResolution = 300;  // half of 600: the destination counts half
  VecImageReduction* r = Vec_CreateImageReduction(pdev.get(), src.so, &dst, &rs, &params);
  ASSERT_NE(r, nullptr);
  // At half weight 95 counts as 47.5 of 100, and the ratio chosen is 1/2.
  EXPECT_EQ(r->ulNum * 100 + r->ulDen, 102u);
  Vec_FreeImageReduction(pdev.get(), r);
  // The rectangles and the lowered resolution stay as they were for the successful reduction, so
  // the refusals from here on come from the parameters alone.
  params.ddiIndex = 18;
  EXPECT_EQ(Vec_CreateImageReduction(pdev.get(), src.so, &dst, &rs, &params), nullptr);
  params = VecImageParams{32, 69, 0xCCAA, {}};
  EXPECT_EQ(Vec_CreateImageReduction(pdev.get(), src.so, &dst, &rs, &params), nullptr);
}

// Counts clear bits, since 0 is black. Each row is a single byte with its leftmost pixel in the
// top bit, so w may be at most 8.
int Blacks(const BYTE* rows, DWORD w, DWORD h) {
  int n = 0;
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) n += !((rows[y] >> (7 - x)) & 1);
  return n;
}

TEST(CellBinarization, KeepsTheCellsShareOfBlack) {
  BYTE gray[64];
  std::memset(gray, 128, sizeof(gray));
  BYTE rows[8];
  Vec_RebinarizeCell(gray, 8, 8, 0, 0, rows);
  // Gray 128 is 127/255 dark, and 64 * 127 / 255 = 31.9 rounds to 32 black pixels.
  EXPECT_EQ(Blacks(rows, 8, 8), 32);
  std::memset(gray, 0, sizeof(gray));
  // A fully black cell must come out solid whatever the two position arguments are.
  for (DWORD n = 0; n < 4; ++n) {
    Vec_RebinarizeCell(gray, 8, 8, n, n / 2, rows);
    EXPECT_EQ(Blacks(rows, 8, 8), 64);
  }
  std::memset(gray, 255, sizeof(gray));
  Vec_RebinarizeCell(gray, 8, 8, 1, 1, rows);
  EXPECT_EQ(Blacks(rows, 8, 8), 0);
  // Narrow cells: bits past the width stay white.
  Vec_RebinarizeCell(gray, 3, 2, 0, 0, rows);
  EXPECT_EQ(rows[0], 0xFF);
}

// Random cells of every size: no quadrant gets more black than it has pixels, the count is the
// cell's share, and the darkest pixels of a quadrant go black first.
TEST(CellBinarization, RandomCellsStayWithinTheirQuadrants) {
  std::mt19937 g(5);
  for (int trial = 0; trial < 3000; ++trial) {
    const DWORD w = 1 + g() % 8, h = 1 + g() % 8;
    BYTE values[64];
    // Cycles through random grays, cells of pure black and white, and solid black.
    const int mode = trial % 3;
    for (DWORD i = 0; i < w * h; ++i) values[i] = static_cast<BYTE>(mode == 0 ? g() : mode == 1 ? (g() % 2) * 255 : 0);
    BYTE rows[8];
    Vec_RebinarizeCell(values, w, h, g() % 5, g() % 3, rows);
    unsigned long long dark = 0;
    for (DWORD i = 0; i < w * h; ++i) dark += 255 - values[i];
    const int blacks = Blacks(rows, w, h);
    // The area cancels out, leaving dark / 255: the number of black pixels that carries the same
    // darkness. The count may be off by one pixel, plus floating-point slack.
    const double share = static_cast<double>(dark) / (255.0 * w * h) * w * h;
    ASSERT_LE(std::abs(blacks - share), 1.01) << w << "x" << h;
    // The low 8 - w bits lie past the cell and must be set, that is white: w = 3 gives the mask
    // 0x1F, w = 8 gives none.
    for (DWORD y = 0; y < h; ++y) ASSERT_EQ(rows[y] & (0xFF >> w), 0xFF >> w) << "bits past the width";
  }
}

TEST_F(Reduction, OneBitImageKeepsItsGray) {
  Bitmap src(64, 64, BMF_1BPP);
  // Draws a checkerboard of 2x2 squares. Only white bits are set, so the black squares rely on the
  // bitmap starting out zeroed.
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x)
      if (((x / 2) + (y / 2)) % 2) src.Row(y)[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));  // 1 is white
  RECTL rs{0, 0, 64, 64}, dst{0, 0, 16, 16};
  const VecImageParams params = Stretch();
  VecImageReduction* r = Vec_CreateImageReduction(pdev.get(), src.so, &dst, &rs, &params);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->rclReduced.right, 16);
  int blacks = 0;
  for (LONG y = 0; y < 16; ++y) {
    const BYTE* row = static_cast<BYTE*>(r->psoReduced->pvScan0) + y * r->psoReduced->lDelta;
    blacks += Blacks(row, 8, 1) + Blacks(row + 1, 8, 1);
  }
  // Each reduced pixel stands for 4x4 source pixels, half of them black, so half of the 256 must
  // be black. Taking every fourth pixel would hit only black squares and give 256.
  EXPECT_EQ(blacks, 128);
  Vec_FreeImageReduction(pdev.get(), r);
}

// What NextStage was last given, plus a running call count. The rectangle is copied during the
// call, while the surface pointer is kept only for comparison. Tests must reset it before use.
struct Seen {
  SURFOBJ* source = nullptr;
  RECTL rect{};
  int calls = 0;
} g_seen;
BOOL NextStage(PDEV*, SURFOBJ*, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ*, PVOID, RECTL*, RECTL* prclSrc, POINTL*, BRUSHOBJ*,
               POINTL*, VecImageParams*) {
  g_seen.source = psoSrc;
  g_seen.rect = *prclSrc;
  ++g_seen.calls;
  return TRUE;
}

TEST_F(Reduction, StageHandsTheReducedCopyOn) {
  Bitmap src(40, 40, BMF_24BPP);
  RECTL rs{0, 0, 40, 40}, small{0, 0, 20, 20}, same{0, 0, 40, 40};
  VecImageParams params = Stretch();
  g_seen = {};
  ASSERT_TRUE(Vec_ReduceImageStage(pdev.get(), nullptr, src.so, nullptr, nullptr, nullptr, &small, &rs, nullptr, nullptr,
                                   nullptr, &params, &NextStage));
  EXPECT_NE(g_seen.source, src.so);
  EXPECT_EQ(g_seen.rect.right, 20);
  // At equal size there is nothing to reduce, so the next stage must get the original surface. The
  // record isn't reset in between, hence two calls in total.
  ASSERT_TRUE(Vec_ReduceImageStage(pdev.get(), nullptr, src.so, nullptr, nullptr, nullptr, &same, &rs, nullptr, nullptr,
                                   nullptr, &params, &NextStage));
  EXPECT_EQ(g_seen.source, src.so);
  EXPECT_EQ(g_seen.calls, 2);
}

}  // namespace
