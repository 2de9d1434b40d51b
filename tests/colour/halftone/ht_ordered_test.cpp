// The ordered and solid kernels against a plain per-pixel reference, over matrix sizes, depths,
// sample widths, starts and phases, and the worked cases of the kernels.
#include <gtest/gtest.h>

#include <random>

#include "colour/halftone/ht_diffusion.h"
#include "tests/colour/halftone/ht_test_support.h"

namespace {

using httest::Bytes;
using httest::MakeScreen;

// Per pixel: the level is the number of the cell's thresholds below the sample, packed at bit
// (Start + i) x b from the most significant bit; the bytes before the run are 0.
template <class T>
Bytes Reference(const std::vector<T>& thresholds, DWORD n, DWORD layers, DWORD bits, const std::vector<T>& samples,
                DWORD step, DWORD start, DWORD phase, DWORD count, LONG row, DWORD planeOffset, size_t outBytes) {
  // Zero filling gives the expected value of the bits ahead of the run, and of those behind it in
  // its last byte. Levels are then ORed into place.
  Bytes out(outBytes, 0);
  // The casts to LONG keep the remainder signed, and the second modulo brings rows above the
  // matrix back into range: row -1 with n 16 gives -1, then 15, so it meets the last matrix row.
  // In unsigned arithmetic the same row would go wrong for sizes such as 5 and 12.
  const DWORD r = static_cast<DWORD>(((row % LONG(n)) + LONG(n)) % LONG(n));
  for (DWORD i = 0; i < count; ++i) {
    const T v = samples[static_cast<size_t>(i) * step];
    const DWORD c = (phase + i) % n;
    DWORD level = 0;
    // Thresholds lie row by row, then by column, then by layer, with planeOffset counted in
    // elements. The comparison is strict, so a sample equal to a threshold does not add to the
    // level.
    for (DWORD l = 0; l < layers; ++l) level += thresholds[planeOffset + (r * n + c) * layers + l] < v ? 1 : 0;
    const DWORD bit = (start + i) * bits;
    // The depth must divide 8, so that a pixel stays within one byte. With 2 bits, start 3 and i
    // 2, the pixel begins at bit 10: byte 1, shift 8 - 2 - 2 = 4, and level 3 is ORed in as 0x30.
    out[bit / 8] = static_cast<BYTE>(out[bit / 8] | (level << (8 - bits - bit % 8)));
  }
  return out;
}

// Fills held with random thresholds and installs them in the screen. The caller keeps held and
// hands it to Reference, so both sides work from the same numbers. The assertion at the end leaves
// just this function on failure; the caller carries on.
template <class T>
void InstallRandom(HtScreen* s, DWORD planes, DWORD n, DWORD bits, std::mt19937& rng, std::vector<T>& held) {
  const DWORD layers = HT_LayersOfBits(bits);
  // The caller's samples reach 1023 or 255, above these limits, so the largest sample passes every
  // threshold and the full level can occur.
  const DWORD top = sizeof(T) == 2 ? 1016 : 254;
  held.assign(static_cast<size_t>(planes) * n * n * layers, 0);
  for (size_t cell = 0; cell < held.size() / layers; ++cell) {
    // A cell starts in the lower half and climbs by random steps, which keeps its layers in
    // ascending order. For 8-bit values and 15 layers a step is 0 to 33 (2 * 254 / 15 = 33). Steps
    // of 0 and the cap at top both produce equal neighbours, where one sample value crosses
    // several layers at once.
    DWORD v = rng() % (top / 2);
    for (DWORD l = 0; l < layers; ++l) {
      held[cell * layers + l] = static_cast<T>(v);
      v = std::min<DWORD>(top, v + rng() % (2 * top / layers + 1));
    }
  }
  HtScreenInstall record{};
  // The record is filled alike for BYTE and WORD thresholds. What tells the two apart is the 0x80
  // flag the caller gave the screen, so T and that flag have to agree.
  record.OneSet = {HT_INSTALL_ONE_SET_WIDE, planes, n, n, bits, 0, 0, held.data()};
  ASSERT_TRUE(HT_InstallThresholds(s, &record));
}

template <class T>
void CheckAgainstReference(WORD flags) {
  // The fixed seed repeats the same matrices and samples on each run, so the parameters printed on
  // a failure are enough to find the case again.
  std::mt19937 rng(7);
  for (DWORD planes : {1u, 4u}) {
    for (DWORD bits : {1u, 2u, 4u}) {
      for (DWORD n : {8u, 16u, 12u, 5u}) {
        // Flag 1 goes with four planes. The selector is the same for all depths here; the depth
        // under test comes from the installed record, so the kernel must be selected after the
        // install.
        auto s = MakeScreen(0x8000, static_cast<WORD>(flags | (planes == 4 ? 1 : 0)));  // not rotated
        std::vector<T> held;
        InstallRandom(s.get(), planes, n, bits, rng, held);
        const DWORD top = sizeof(T) == 2 ? 1023 : 255;
        for (int trial = 0; trial < 12; ++trial) {
          // Phases up to 39 go past every matrix size used, so the column has to wrap at the start
          // of a run as well as within it. Starts up to 19 put whole zero bytes ahead of the first
          // pixel at each depth.
          const DWORD start = rng() % 20, phase = rng() % 40, count = 1 + rng() % 70, plane = rng() % planes;
          const LONG row = static_cast<LONG>(rng() % 50) - 10;
          const DWORD step = planes == 4 ? 4 : 1;
          std::vector<T> samples(static_cast<size_t>(count) * step + 4);
          for (T& v : samples) v = static_cast<T>(rng() % (top + 1));
          // Samples equal to a threshold now and then, where a dot must not print.
          if (trial % 3 == 0) samples[0] = held[0];
          // The length counts from bit 0 of the row and includes the start: start 3, count 5 and 2
          // bits make 16 bits, so 2 bytes. Two more bytes are allocated behind them, and the first
          // is checked as a guard.
          const size_t bytes = ((start + count) * bits + 7) / 8;
          Bytes out(bytes + 2, 0xEE);
          PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), phase, start, count, 0, 0);
          ASSERT_NE(kernel, nullptr);
          kernel(s.get(), samples.data(), out.data(), plane, row);
          DWORD size = 0, offset = 0;
          HT_PlaneMatrixOf(s.get(), plane, &size, &offset);
          // The kernel takes the interleaved samples and a plane number, while Reference knows
          // nothing of planes. Dropping the first plane entries puts that plane's first sample at
          // index 0, and the step of 4 does the rest.
          std::vector<T> planeSamples(samples.begin() + (planes == 4 ? plane : 0), samples.end());
          const Bytes expected = Reference(held, n, HT_LayersOfBits(bits), bits, planeSamples, step, start, phase,
                                           count, row, offset, bytes);
          // The buffer was filled with 0xEE, so equality also proves that the kernel itself clears
          // the bits before the run and the unused ones in its last byte.
          ASSERT_EQ(Bytes(out.begin(), out.begin() + bytes), expected)
              << "planes " << planes << " bits " << bits << " n " << n << " start " << start << " phase " << phase
              << " count " << count << " row " << row;
          EXPECT_EQ(out[bytes], 0xEE) << "nothing past the run's last byte";
        }
      }
    }
  }
}

TEST(HtOrderedKernels, EightBitSamplesMatchThePerPixelReference) { CheckAgainstReference<BYTE>(0); }
// Flag 0x80 must go with WORD samples. The kernel takes them through an untyped pointer, so the
// compiler would not notice a mismatch.
TEST(HtOrderedKernels, SixteenBitSamplesMatchThePerPixelReference) { CheckAgainstReference<WORD>(0x80); }

// The built-in gray screen through the fixed 16 x 16 path over long rows, as the engine's
// callers use it.
TEST(HtOrderedKernels, FixedPathOfTheBuiltInScreenMatchesTheReference) {
  auto s = MakeScreen(0);
  std::mt19937 rng(3);
  for (DWORD phase : {0u, 3u, 8u, 15u}) {
    // Counts 1000 and 1008 end on a byte boundary, 1003 and 1015 inside a byte, so both kinds of
    // row end are met.
    const DWORD count = 1000 + phase;
    std::vector<BYTE> samples(count);
    for (BYTE& v : samples) v = static_cast<BYTE>(rng());
    Bytes out((count + 7) / 8, 0xEE);
    PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), phase, 0, count, 0, 0);
    ASSERT_NE(kernel, nullptr);
    ASSERT_EQ(s->MatrixSize, 16);
    const auto* m = static_cast<const BYTE*>(s->MatrixData);
    // One plane of 16 x 16 cells with one layer is 256 thresholds, taken from the screen as it
    // stands after loading.
    std::vector<BYTE> held(m, m + 256);
    // The output is not refilled between rows, so a kernel that ORed into old bytes would fail
    // from the second row on. Row -1 must meet matrix row 15.
    for (LONG row : {0L, 7L, -1L}) {
      kernel(s.get(), samples.data(), out.data(), 0, row);
      EXPECT_EQ(out, Reference(held, 16, 1, 1, samples, 1, 0, phase, count, row, 0, out.size())) << phase << " " << row;
    }
  }
}

TEST(HtOrderedKernels, WorkedPlacements) {
  auto s = MakeScreen(0);
  PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 0, 0, 1, 0, 0);
  const BYTE t = static_cast<const BYTE*>(s->MatrixData)[0];
  Bytes out(1, 0xEE);
  BYTE sample = t;
  kernel(s.get(), &sample, out.data(), 0, 0);
  EXPECT_EQ(out[0], 0x00) << "a sample equal to its threshold prints no dot";
  sample = static_cast<BYTE>(t + 1);
  kernel(s.get(), &sample, out.data(), 0, 0);
  EXPECT_EQ(out[0], 0x80) << "one above it prints";

  // Start 11, 1 bit: one zero byte, then the first pixel under 0x10 of the second byte.
  kernel = HT_SelectScreenKernel(s.get(), 0, 11, 1, 0, 0);
  sample = 255;
  out.assign(3, 0xEE);
  kernel(s.get(), &sample, out.data(), 0, 0);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], 0x10);

  // 4-bit output, odd start: the first pixel lands in the low half of its byte.
  auto four = MakeScreen(0x10);
  // Start 3 at 4 bits is bit 12: byte 1, shift 8 - 4 - 4 = 0. The sample is still 255, which gives
  // level 15 and so 0x0F.
  kernel = HT_SelectScreenKernel(four.get(), 0, 3, 1, 0, 0);
  out.assign(3, 0xEE);
  kernel(four.get(), &sample, out.data(), 0, 0);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], 0x0F);
  EXPECT_EQ(out[2], 0xEE);

  // Phase 5 on an 8 x 8 matrix: pixel 0 meets column 5, pixel 3 column 0.
  ASSERT_EQ(four->MatrixSize, 8);
  auto eight = MakeScreen(0x8000);
  // The filler 200 lies above all four samples, so a dot can come from columns 5 and 0 alone.
  std::vector<BYTE> m(64, 200);
  m[5] = 10;  // row 0, column 5
  m[0] = 20;  // row 0, column 0
  HtScreenInstall record{};
  record.OneSet = {HT_INSTALL_ONE_SET, 1, 8, 8, 1, 0, 0, m.data()};
  ASSERT_TRUE(HT_InstallThresholds(eight.get(), &record));
  kernel = HT_SelectScreenKernel(eight.get(), 5, 0, 4, 0, 0);
  // Pixel 0 prints since 15 > 10, pixels 1 and 2 meet 200 in columns 6 and 7, and pixel 3 prints
  // since 25 > 20. Bits 0x80 and 0x10 make 0x90.
  const BYTE samples[4] = {15, 15, 15, 25};
  out.assign(1, 0xEE);
  kernel(eight.get(), samples, out.data(), 0, 0);
  EXPECT_EQ(out[0], 0x90);
}

TEST(HtSolidKernel, NonZeroPrintsFullAndTheClearStopsAtTheRowsEnd) {
  for (WORD selector : {WORD(0x4000), WORD(0x4080), WORD(0x4010)}) {
    auto s = MakeScreen(selector);
    const DWORD bits = HT_BitsOfSelector(selector);
    // The highest level equals the number of layers: 1, 3 or 15 for 1, 2 or 4 bits.
    const DWORD full = HT_LayersOfBits(bits);
    const BYTE samples[5] = {0, 1, 255, 0, 9};
    const DWORD start = 3, count = 5, clear = 9;
    // The row is 17 pixels long with its start and clear, so it takes 3, 5 or 9 bytes at the three
    // depths.
    const size_t rowBytes = ((start + count + clear) * bits + 7) / 8;
    Bytes out(rowBytes + 1, 0xEE);
    PFN_HtKernel kernel = HT_SelectScreenKernel(s.get(), 0, start, count, clear, 0);
    ASSERT_EQ(kernel, HT_KernelSolid);
    kernel(s.get(), samples, out.data(), 0, 0);
    Bytes expected(rowBytes, 0);
    for (DWORD i = 0; i < count; ++i) {
      const DWORD bit = (start + i) * bits;
      if (samples[i] != 0) expected[bit / 8] = static_cast<BYTE>(expected[bit / 8] | (full << (8 - bits - bit % 8)));
    }
    EXPECT_EQ(Bytes(out.begin(), out.begin() + rowBytes), expected) << selector;
    EXPECT_EQ(out[rowBytes], 0xEE) << "the clear ends with the row, selector " << selector;
  }
}

// The value 0x80 means two things here: in the selector it asks for 2-bit output, in the flags for
// wide samples. Combinations without a kernel must give null, which callers have to check before
// the call.
TEST(HtKernelChoice, ByFlagsAndSelector) {
  const struct {
    WORD selector, flags;
    PFN_HtKernel kernel;
  } cases[] = {
      {0x4000, 0, HT_KernelSolid},        {0x1000, 0, HT_KernelDiffusionB},   {0x2000, 0, HT_KernelDiffusionA},
      {0x2010, 0, nullptr},               {0x1080, 0, nullptr},               {0x10, 0, HT_KernelOrdered4},
      {0x80, 0, HT_KernelOrdered2},       {0, 0, HT_KernelOrdered1},          {0x4000, 0x80, HT_KernelSolidWide},
      {0x10, 0x80, HT_KernelOrdered4Wide}, {0x80, 0x80, HT_KernelOrdered2Wide}, {0, 0x80, HT_KernelOrdered1Wide},
      {0x2000, 0x80, nullptr},
  };
  for (const auto& k : cases) {
    auto s = MakeScreen(k.selector, k.flags);
    EXPECT_EQ(HT_SelectScreenKernel(s.get(), 0, 0, 8, 0, 0), k.kernel) << k.selector << " " << k.flags;
  }
}

}  // namespace
