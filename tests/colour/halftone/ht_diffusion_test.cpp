// The two error-diffusion kinds: the shift-register noise, the tone extremes, the blank rows of
// skipped row numbers, serpentine bit placement, gray density and rows past the capacity.
#include "colour/halftone/ht_diffusion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/colour/halftone/ht_test_support.h"

namespace {

using httest::Bytes;
using httest::MakeScreen;

TEST(HtDiffusionNoise, ShiftRegisterTablesStartWithTheirCheckValues) {
  const struct {
    DWORD plane;
    bool tableA;
    DWORD zeros;
    std::vector<int> then;
  } cases[] = {
      {0, true, 17, {4, 6, 7, 8, 4, 2, 1}},
      {0, false, 7, {-4, -6, -7, -8, 4, 2, 1}},
  };
  std::vector<SHORT> a(HT_NOISE_TABLE_ENTRIES), b(HT_NOISE_TABLE_ENTRIES);
  for (const auto& k : cases) {
    HT_GenerateDiffusionNoise(k.plane, a.data(), b.data());
    const std::vector<SHORT>& t = k.tableA ? a : b;
    for (DWORD i = 0; i < k.zeros; ++i) EXPECT_EQ(t[i], 0) << (k.tableA ? "A " : "B ") << i;
    for (size_t i = 0; i < k.then.size(); ++i) EXPECT_EQ(t[k.zeros + i], k.then[i]) << (k.tableA ? "A " : "B ") << i;
  }
  for (DWORD plane = 0; plane < 4; ++plane) {
    HT_GenerateDiffusionNoise(plane, a.data(), b.data());
    for (DWORD i = 0; i < HT_NOISE_TABLE_ENTRIES; ++i) {
      ASSERT_LE(std::abs(a[i]), 8) << plane;
      ASSERT_LE(std::abs(b[i]), 8) << plane;
    }
  }
}

// Rows of one plane through a kernel; the ink of each row.
std::vector<Bytes> RunRows(HtScreen* s, PFN_HtKernel kernel, const Bytes& row, LONG rows, DWORD step = 1) {
  std::vector<Bytes> out;
  for (LONG y = 0; y < rows; ++y) {
    Bytes bits((row.size() / step + 7) / 8, 0xEE);
    kernel(s, row.data(), bits.data(), 0, y);
    out.push_back(bits);
  }
  return out;
}

double InkShare(const std::vector<Bytes>& rows, DWORD width) {
  size_t ink = 0;
  for (const Bytes& r : rows)
    for (DWORD x = 0; x < width; ++x) ink += (r[x / 8] >> (7 - x % 8)) & 1;
  return static_cast<double>(ink) / (static_cast<double>(rows.size()) * width);
}

TEST(HtDiffusion, ToneExtremesPrintNoneOrAll) {
  for (WORD selector : {WORD(0x2000), WORD(0x1000)}) {
    auto s = MakeScreen(selector);
    const DWORD width = 77;
    PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 0, 0, width, 0, 0);
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(InkShare(RunRows(s.get(), kernel, Bytes(width, 0), 20), width), 0.0) << selector;
    EXPECT_EQ(InkShare(RunRows(s.get(), kernel, Bytes(width, 255), 20), width), 1.0) << selector;
    // The bits past the run in the last byte stay 0.
    const auto rows = RunRows(s.get(), kernel, Bytes(width, 255), 2);
    EXPECT_EQ(rows[1].back(), 0xF8) << selector;
  }
}

TEST(HtDiffusion, MidGrayPrintsAboutHalf) {
  for (WORD selector : {WORD(0x2000), WORD(0x1000)}) {
    auto s = MakeScreen(selector);
    const DWORD width = 600;
    PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 0, 0, width, 0, 0);
    const BYTE* tone = selector == 0x2000 ? HT_DiffusionToneTable(s.get()) : s->DiffusionB->ToneTable;
    BYTE sample = 0;
    while (tone[sample] < 128) ++sample;
    const double share = InkShare(RunRows(s.get(), kernel, Bytes(width, sample), 60), width);
    EXPECT_NEAR(share, tone[sample] / 255.0, 0.06) << selector;
  }
}

TEST(HtDiffusionA, FirstPixelOfMidGrayWithoutHistoryPrints) {
  // Colour: identity tones, four samples a pixel. E = 2 x ((128 + 0 + 8) / 17) = 16 > W = 0.
  auto s = MakeScreen(0x2000, 1);
  PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 0, 0, 1, 0, 0);
  const Bytes samples = {128, 0, 0, 0};
  Bytes out(1, 0xEE);
  kernel(s.get(), samples.data(), out.data(), 0, 0);
  EXPECT_EQ(out[0], 0x80);
}

TEST(HtDiffusionA, SkippedRowsInsertBlankRows) {
  const struct {
    LONG previous, next;
    LONG counterGrowth;
  } cases[] = {{3, 4, 1}, {3, 5, 2}, {3, 10, 3}};
  for (const auto& k : cases) {
    auto s = MakeScreen(0x2000);
    PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 0, 0, 8, 0, 0);
    const Bytes row(8, 100);
    Bytes out(1);
    for (LONG y = 0; y <= k.previous; ++y) kernel(s.get(), row.data(), out.data(), 0, y);
    const LONG before = s->DiffusionA->Planes[0].RowCounter;
    kernel(s.get(), row.data(), out.data(), 0, k.next);
    EXPECT_EQ(s->DiffusionA->Planes[0].RowCounter - before, k.counterGrowth) << k.next;
    EXPECT_EQ(s->DiffusionA->Planes[0].LastRow, k.next);
  }
  auto s = MakeScreen(0x2000);
  PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 0, 0, 8, 0, 0);
  const Bytes row(8, 100);
  Bytes out(1);
  kernel(s.get(), row.data(), out.data(), 0, 6);
  kernel(s.get(), row.data(), out.data(), 0, 2);
  EXPECT_EQ(s->DiffusionA->Planes[0].RowCounter, 1) << "a row number going back restarts the count";
}

TEST(HtDiffusionB, RightToLeftRowsPlaceTheirPixelsFromTheRunsStart) {
  auto s = MakeScreen(0x1000);
  PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 6, 6, 5, 0, 0);
  const struct {
    Bytes samples;
    Bytes expected;
  } cases[] = {
      {{255, 0, 0, 0, 0}, {0x02, 0x00}},  // the first pixel, written last
      {{0, 0, 0, 0, 255}, {0x00, 0x20}},  // the last pixel, written first
      {{255, 255, 255, 255, 255}, {0x03, 0xE0}},
  };
  for (const auto& k : cases) {
    Bytes out(3, 0xEE);
    kernel(s.get(), k.samples.data(), out.data(), 0, 1);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 2), k.expected);
    EXPECT_EQ(out[2], 0xEE);
  }
}

// The byte and the bit of the first pixel both come from the run's start, whatever its phase.
TEST(HtDiffusion, OutputPlacementFollowsTheStartNotThePhase) {
  for (WORD selector : {WORD(0x2000), WORD(0x1000)}) {
    auto s = MakeScreen(selector);
    PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 6, 11, 3, 0, 0);
    const Bytes samples(3, 255);
    Bytes out(3, 0xEE);
    kernel(s.get(), samples.data(), out.data(), 0, 0);
    EXPECT_EQ(out, (Bytes{0x00, 0x1C, 0xEE})) << selector;
  }
}

// The dots of a row do not depend on where its run starts in the output, only where they go:
// a run from any start bit gives the bits a run from bit 0 gives, shifted; the bytes after the
// run's last byte stay as they were. Two screens are given the same rows (both directions, runs
// of every length around a byte), one from bit 0 and one from the start bit.
TEST(HtDiffusion, DotsGoOutAByteAtATimeFromAnyStart) {
  Bytes samples(64);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<BYTE>((i * 73 + 40) % 256);
  for (WORD selector : {WORD(0x2000), WORD(0x1000)}) {
    for (DWORD start = 0; start < 18; ++start) {
      auto aligned = MakeScreen(selector), shifted = MakeScreen(selector);
      for (DWORD count = 1; count <= 40; ++count) {
        const LONG y = static_cast<LONG>(count);
        const size_t bytes = (start + count + 7) / 8;
        Bytes reference((count + 7) / 8 + 2, 0xEE), out(bytes + 2, 0xEE);
        HT_SelectScreenKernel(aligned.get(), 5, 0, count, 0, 0)(aligned.get(), samples.data(), reference.data(), 0, y);
        HT_SelectScreenKernel(shifted.get(), 5, start, count, 0, 0)(shifted.get(), samples.data(), out.data(), 0, y);
        for (DWORD i = 0; i < count; ++i) {
          const int want = (reference[i / 8] >> (7 - i % 8)) & 1;
          const DWORD bit = start + i;
          ASSERT_EQ((out[bit / 8] >> (7 - bit % 8)) & 1, want)
              << selector << ", " << count << " pixels from bit " << start << ", pixel " << i;
        }
        ASSERT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(bytes), out.end()), Bytes(2, 0xEE));
      }
    }
  }
}

TEST(HtDiffusion, RowsPastTheCapacityAreRefusedAndWideRowsServed) {
  for (WORD selector : {WORD(0x2000), WORD(0x1000)}) {
    auto s = MakeScreen(selector);
    // A3 at 1200 dpi.
    const DWORD wide = 14032;
    const Bytes row(wide, 255);
    Bytes out((wide + 7) / 8, 0);
    PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 0, 0, wide, 0, 0);
    EXPECT_EQ(kernel(s.get(), row.data(), out.data(), 0, 0), TRUE) << selector;
    EXPECT_EQ(out.back(), 0xFF);
    const Bytes tooWide(HT_DIFFUSION_A_MAX_PIXELS + 8, 255);
    Bytes untouched((tooWide.size() + 7) / 8, 0xEE);
    kernel = HT_SelectScreenKernel(s.get(), 9, 0, HT_DIFFUSION_A_MAX_PIXELS, 0, 0);
    EXPECT_EQ(kernel(s.get(), tooWide.data(), untouched.data(), 0, 1), 0) << selector;
    EXPECT_EQ(untouched, Bytes(untouched.size(), 0xEE));
  }
}

TEST(HtDiffusion, ToneTablesRiseFromZeroToFull) {
  auto gray2 = MakeScreen(0x2004), gray1 = MakeScreen(0x2002), plain = MakeScreen(0x2000), b = MakeScreen(0x1000);
  for (HtScreen* s : {gray2.get(), gray1.get(), plain.get(), b.get()}) ASSERT_NE(HT_SelectScreenKernel(s, 0, 0, 1, 0, 0), nullptr);
  const struct {
    const BYTE* table;
    std::vector<int> first, last;
  } cases[] = {
      {HT_DiffusionToneTable(gray2.get()), {0, 5, 10, 15, 20, 25, 29, 33}, {189, 199, 208, 218, 227, 236, 246, 255}},
      {HT_DiffusionToneTable(gray1.get()), {0, 1, 2, 3, 4, 5, 6, 6}, {200, 208, 215, 223, 231, 239, 247, 255}},
      {HT_DiffusionToneTable(plain.get()), {0, 1, 3, 4, 5, 6, 8, 9}, {253, 254, 254, 254, 254, 254, 255, 255}},
      {b->DiffusionB->ToneTable, {0, 5, 8, 11, 13, 16, 18, 20}, {250, 251, 251, 252, 253, 253, 254, 255}},
  };
  for (const auto& k : cases) {
    for (int p = 0; p < 4; ++p) {
      const BYTE* t = k.table + 256 * p;
      for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t[i], k.first[i]) << i;
        EXPECT_EQ(t[248 + i], k.last[i]) << i;
      }
      for (int i = 1; i < 256; ++i) ASSERT_LE(t[i - 1], t[i]) << i;
    }
  }
  const signed char row0[16] = {15, -15, 0, 0, -9, 9, -3, 3, -6, 6, -14, 14, -16, 16, 1, -1};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(b->DiffusionB->NoiseThresholds[0][c], row0[c]);
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; c += 2) {
      ASSERT_EQ(b->DiffusionB->NoiseThresholds[r][c], -b->DiffusionB->NoiseThresholds[r][c + 1]);
      ASSERT_LE(std::abs(b->DiffusionB->NoiseThresholds[r][c]), 16);
    }
}

// The two kinds' rows written out plainly from their rules, for a gray plane whose runs start at
// column 0: the first kind's 16-level quantiser with half the error right and half down, its dot
// neighbourhood, its pattern threshold and its paired noise; the second kind's serpentine filter
// of weights 7 5 / 3 5 7 5 3 / 1 3 5 3 1 in 48ths with its threshold noise. The tables (tones,
// noise) are data and are taken from the screen; the arithmetic is the reference's own.
class DiffusionAReference {
 public:
  DiffusionAReference(const HtScreen* s, int width) : width_(width), s_(s) {
    for (auto& r : err_) r.assign(width + 6, 0);
    for (auto& r : dots_) r.assign(width + 6, 0);
    memA_.assign(width + 6, 0);
    memB_.assign(width + 6, 0);
  }

  Bytes Row(const Bytes& samples, long y) {
    const long d = y - lastRow_;
    if (d < 0) counter_ = 0;
    for (int blank = d == 2 ? 1 : d >= 3 ? 2 : 0; blank > 0; --blank) {
      Run(nullptr, counter_, counter_);
      ++counter_;
    }
    lastRow_ = y;
    const long c = counter_++;
    return Run(&samples, y, c);
  }

 private:
  static constexpr long kOrder[3][3] = {{2, 1, 0}, {0, 2, 1}, {1, 0, 2}};
  static long Mod(long v, long n) { return ((v % n) + n) % n; }

  Bytes Run(const Bytes* samples, long y, long c) {
    const HtPlaneA& plane = s_->DiffusionA->Planes[0];
    const long parity = Mod(y, 2);
    std::vector<int16_t>& down = err_[2 - parity];
    std::vector<int16_t>& downOut = err_[1 + parity];
    std::vector<int16_t>& forward = err_[0];
    const long* order = kOrder[Mod(c, 3)];
    std::vector<uint8_t>& cur = dots_[order[0]];
    const std::vector<uint8_t>& prev = dots_[order[1]];
    const std::vector<uint8_t>& before = dots_[order[2]];
    long k = noiseIndex_ % 32768;
    Bytes out((width_ + 7) / 8, 0);
    auto next = [&k] { k = (k + 1) % 32768; };
    for (int x = 0; x < width_; ++x) {
      const int at = x + 3;
      const int tone = samples != nullptr ? s_->DiffusionA->ToneTable[(*samples)[x]] : 0;
      // With odd parity the four cases move on by one column.
      const long m = Mod(x - parity, 4);
      int noise = 0;
      if (m == 0) {
        noise = plane.NoiseTableA[k];
        memA_[at] = static_cast<int16_t>(noise);
      } else if (m == 1) {
        noise = plane.NoiseTableB[k];
        memB_[at] = static_cast<int16_t>(noise);
      } else {
        const bool a = m == 2;
        noise = -(a ? memA_ : memB_)[at - 2];
        if (noise == 0) {
          next();
          noise = (a ? plane.NoiseTableA : plane.NoiseTableB)[k];
        }
      }
      const int v = tone + noise + 8;
      const int16_t e = static_cast<int16_t>(2 * (v / 17) + down[at] + forward[at - 1]);
      const int w = 6 * cur[at - 1] + 4 * cur[at - 2] + prev[at - 2] + 3 * prev[at - 1] + 6 * prev[at] +
                    3 * prev[at + 1] + prev[at + 2] + before[at - 1] + 4 * before[at] + before[at + 1];
      const bool lonelyLeft = before[at - 3] == 0 && before[at - 2] == 1 && before[at - 1] == 0 && prev[at - 2] == 0 &&
                              prev[at - 1] == 1;
      const bool lonelyRight = before[at + 1] == 0 && before[at + 2] == 1 && before[at + 3] == 0 &&
                               prev[at + 1] == 1 && prev[at + 2] == 0;
      const int threshold = prev[at] == 0 && (lonelyLeft || lonelyRight) ? 30 : w;
      const bool dot = tone != 0 && (tone == 255 || e > threshold);
      cur[at] = dot ? 1 : 0;
      if (dot) out[x / 8] = static_cast<BYTE>(out[x / 8] | (0x80 >> (x % 8)));
      const int error = e - w;
      if (error >= 12 || error <= -12) {
        forward[at] = downOut[at] = static_cast<int16_t>(error > 0 ? 6 : -6);
      } else {
        const int half = error >= 0 ? error / 2 : -((-error + 1) / 2);
        const int rest = error - half;
        const bool even = Mod(c + x, 2) == 0;
        forward[at] = static_cast<int16_t>(even ? rest : half);
        downOut[at] = static_cast<int16_t>(even ? half : rest);
      }
      next();
    }
    noiseIndex_ = k;
    return out;
  }

  int width_;
  const HtScreen* s_;
  std::vector<int16_t> err_[3];
  std::vector<uint8_t> dots_[3];
  std::vector<int16_t> memA_, memB_;
  long noiseIndex_ = 0, lastRow_ = 0, counter_ = 0;
};

class DiffusionBReference {
 public:
  DiffusionBReference(const HtScreen* s, int width) : width_(width), s_(s) {
    for (auto& r : err_) r.assign(width + 4, 0);
  }

  Bytes Row(const Bytes& samples, long y) {
    static constexpr int kOrder[3][3] = {{2, 1, 0}, {0, 2, 1}, {1, 0, 2}};
    const int* order = kOrder[((y % 3) + 3) % 3];
    std::vector<int16_t>& cur = err_[order[0]];
    const std::vector<int16_t>& prev = err_[order[1]];
    const std::vector<int16_t>& before = err_[order[2]];
    const signed char* noise = s_->DiffusionB->NoiseThresholds[((y % 32) + 32) % 32];
    const bool leftToRight = y % 2 == 0;
    const int ahead = leftToRight ? -1 : 1;  // the side of the pixels of this row already done
    Bytes out((width_ + 7) / 8, 0);
    for (int n = 0; n < width_; ++n) {
      const int x = leftToRight ? n : width_ - 1 - n;
      const int at = x + 2;
      const int sum = 7 * cur[at + ahead] + 5 * cur[at + 2 * ahead] + 3 * prev[at - 2] + 5 * prev[at - 1] +
                      7 * prev[at] + 5 * prev[at + 1] + 3 * prev[at + 2] + before[at - 2] + 3 * before[at - 1] +
                      5 * before[at] + 3 * before[at + 1] + before[at + 2];
      const int rounded = sum >= 0 ? (sum + 24) / 48 : -((-sum + 24) / 48);
      int v = s_->DiffusionB->ToneTable[samples[x]] + rounded;
      const int threshold = 127 + noise[(leftToRight ? x : x + 1) % 32];
      if (threshold < v) {
        v -= 255;
        out[x / 8] = static_cast<BYTE>(out[x / 8] | (0x80 >> (x % 8)));
      }
      cur[at] = static_cast<int16_t>(v);
    }
    return out;
  }

 private:
  int width_;
  const HtScreen* s_;
  std::vector<int16_t> err_[3];
};

// Rows of a slow ramp with a ripple, so both kinds meet every case of their rules.
Bytes RampRow(int width, long y) {
  Bytes row(width);
  for (int x = 0; x < width; ++x) row[x] = static_cast<BYTE>((7 * x + 11 * y + (x * y) % 13) % 256);
  return row;
}

// The screen's kernel and the reference agree on every row of the ramp, row numbers in order.
template <class Reference>
void ExpectRowsFollowTheReference(WORD selector, int width, const std::vector<long>& rows) {
  auto s = MakeScreen(selector);
  PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 0, 0, width, 0, 0);
  ASSERT_NE(kernel, nullptr);
  Reference reference(s.get(), width);
  for (long y : rows) {
    const Bytes row = RampRow(width, y);
    const Bytes want = reference.Row(row, y);
    Bytes got((width + 7) / 8, 0xEE);
    kernel(s.get(), row.data(), got.data(), 0, y);
    ASSERT_EQ(got, want) << "row " << y;
  }
}

TEST(HtDiffusionA, RowsFollowTheQuantiserTheNeighbourhoodAndTheNoise) {
  // Consecutive rows, then gaps of one and of several rows (blank rows let the errors decay),
  // then a row number going back.
  ExpectRowsFollowTheReference<DiffusionAReference>(0x2000, 61, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 15, 16, 17, 3, 4, 5});
}

TEST(HtDiffusionB, SerpentineRowsFollowTheFilterWeights) {
  std::vector<long> rows(40);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = static_cast<long>(y);
  ExpectRowsFollowTheReference<DiffusionBReference>(0x1000, 53, rows);
}

}  // namespace
