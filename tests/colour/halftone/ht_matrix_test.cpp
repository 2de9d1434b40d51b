// Rotation, the common tile and the thresholds a colour module installs.
#include <gtest/gtest.h>

#include <numeric>

#include "runtime/driver_state.h"
#include "plat/heap.h"
#include "tests/colour/halftone/ht_test_support.h"

namespace {

using httest::Bytes;
using httest::MakeScreen;

TEST(HtRotation, QuarterTurnsMoveCellsAndHalfTurnsUndoThemselves) {
  // Fifty distinct bytes, so a cell that lands in the wrong place or is split shows up.
  const DWORD n = 5, cell = 2;
  Bytes m(n * n * cell);
  std::iota(m.begin(), m.end(), 0);
  const Bytes original = m;
  HT_RotateMatrices(m.data(), n, cell, 1, 1);
  for (DWORD r = 0; r < n; ++r) {
    for (DWORD c = 0; c < n; ++c) {
      // (r, c) moved to (c, N - 1 - r), its cell whole.
      for (DWORD e = 0; e < cell; ++e) ASSERT_EQ(m[(c * n + (n - 1 - r)) * cell + e], original[(r * n + c) * cell + e]);
    }
  }
  HT_RotateMatrices(m.data(), n, cell, 1, 3);
  EXPECT_EQ(m, original) << "a quarter turn back restores";
  HT_RotateMatrices(m.data(), n, cell, 1, 2);
  EXPECT_NE(m, original);
  HT_RotateMatrices(m.data(), n, cell, 1, 2);
  EXPECT_EQ(m, original) << "a half turn twice restores";
  HT_RotateMatrices(m.data(), n, cell, 1, 7);
  EXPECT_EQ(m, original) << "other rotations leave the data";
  // The values are above 255, so both bytes of a WORD must travel together. Two quarter turns and
  // a half turn make a full one.
  std::vector<WORD> wide(4 * 4 * 3);
  std::iota(wide.begin(), wide.end(), 1000);
  const auto wideOriginal = wide;
  HT_RotateMatrices16(wide.data(), 4, 3, 1, 1);
  HT_RotateMatrices16(wide.data(), 4, 3, 1, 1);
  HT_RotateMatrices16(wide.data(), 4, 3, 1, 2);
  EXPECT_EQ(wide, wideOriginal);
}

TEST(HtCommonTile, SizeIsTheLcmAndEveryPlaneRepeats) {
  colourtest::EnsureDriverHeap();
  const DWORD sizes[4] = {6, 8, 12, 16};
  EXPECT_EQ(HT_CommonTileSize(sizes), 48u);
  std::vector<Bytes> planes;
  const void* matrices[4];
  for (DWORD p = 0; p < 4; ++p) {
    planes.emplace_back(sizes[p] * sizes[p]);
    // The step of 7 is odd, so the 256 cells of the largest plane get different bytes and a wrong
    // source cell shows.
    for (size_t i = 0; i < planes[p].size(); ++i) planes[p][i] = static_cast<BYTE>(i * 7 + p);
    matrices[p] = planes[p].data();
  }
  auto screen = MakeScreen(0);
  // The call also stores the tile's side in the screen, and the caller owns the returned block,
  // which comes from the driver heap.
  auto* tile = static_cast<BYTE*>(HT_BuildCommonTile(screen.get(), 0, 1, 1, matrices, sizes));
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(screen->MatrixSize, 48);
  // The planes lie one after another, 48 by 48 each. In plane 1, of side 8, x = 10 takes column 2.
  for (DWORD p = 0; p < 4; ++p)
    for (DWORD y = 0; y < 48; ++y)
      for (DWORD x = 0; x < 48; ++x)
        ASSERT_EQ(tile[(p * 48 + y) * 48 + x], planes[p][(y % sizes[p]) * sizes[p] + x % sizes[p]]) << p;
  HeapFree(DDI_DriverHeap(), 0, tile);
  // Four primes, so the common multiple is their product, 3368562317. The refusal has to come
  // before the matrices are read, as they are far smaller than these sides.
  const DWORD tooLarge[4] = {251, 241, 239, 233};
  EXPECT_EQ(HT_CommonTileSize(tooLarge), 0u) << "a tile past the largest side is refused";
  EXPECT_EQ(HT_BuildCommonTile(nullptr, 0, 1, 1, matrices, tooLarge), nullptr);
}

TEST(HtInstall, ModuleBitsSetTheDepthAndKindOneKeepsTheSampleWidth) {
  // A 2-bit answer turns a 4-bit screen into a 2-bit one.
  auto s = MakeScreen(0x10);
  // Two bits need three thresholds a cell, one for each step above blank, hence 4 * 4 * 3.
  Bytes m(4 * 4 * 3, 100);
  HtScreenInstall record{};
  record.OneSet = {HT_INSTALL_ONE_SET, 1, 4, 4, 2, 0, 0, m.data()};
  ASSERT_TRUE(HT_InstallThresholds(s.get(), &record));
  EXPECT_EQ(s->Params.ScreenSelector & 0x90, 0x80);
  EXPECT_EQ(HT_SelectScreenKernel(s.get(), 0, 0, 4, 0, 0), HT_KernelOrdered2);

  // Kind 1 on a 16-bit screen: the screen stays 16-bit and the thresholds move to its scale.
  auto wide = MakeScreen(0, 0x80);
  Bytes one(3 * 3, 50);
  record.OneSet = {HT_INSTALL_ONE_SET, 1, 3, 3, 1, 0, 0, one.data()};
  ASSERT_TRUE(HT_InstallThresholds(wide.get(), &record));
  // Bit 0x80 keeps the screen 16-bit, while bit 1, the colour flag, stays clear for a single set.
  // The thresholds are multiplied by 4 to match: 50 becomes 200.
  EXPECT_EQ(wide->Params.Flags & 0x81, 0x80);
  EXPECT_EQ(static_cast<const WORD*>(wide->MatrixData)[0], 200);

  // Kind 3 takes the record's threshold width; a non-square matrix is refused.
  auto three = MakeScreen(0);
  record.OneSet = {HT_INSTALL_ONE_SET_WIDE, 1, 3, 3, 1, 0, 10, one.data()};
  ASSERT_TRUE(HT_InstallThresholds(three.get(), &record));
  EXPECT_EQ(three->OutputBits, 10u);
  record.OneSet = {HT_INSTALL_ONE_SET_WIDE, 1, 3, 2, 1, 0, 0, one.data()};
  EXPECT_FALSE(HT_InstallThresholds(three.get(), &record));
  EXPECT_EQ(three->MatrixSize, 3) << "a refused record leaves the screen as it was";

  // Kind 2: one matrix a plane, square, turned unless the selector says not to.
  auto planes = MakeScreen(0);
  Bytes p0(4, 1), p1(9, 2), p2(4, 3), p3(1, 4);
  // Distinct values let the half turn show, which the 2 in the record asks for: 1 2 over 3 4
  // becomes 4 3 over 2 1.
  p0 = {1, 2, 3, 4};
  record = {};
  record.PerPlane = {HT_INSTALL_PER_PLANE, {{2, 2}, {3, 3}, {2, 2}, {1, 1}}, 1, 2, 0, {p0.data(), p1.data(), p2.data(), p3.data()}};
  ASSERT_TRUE(HT_InstallThresholds(planes.get(), &record));
  // -1 stands for no common side; sizes and offsets are then in PlaneMatrices, where plane 1
  // starts after the 2 * 2 thresholds of plane 0.
  EXPECT_EQ(planes->MatrixSize, -1);
  EXPECT_EQ(planes->Params.Flags & 1, 1);
  EXPECT_EQ(planes->PlaneMatrices[1].Width, 3u);
  EXPECT_EQ(planes->PlaneMatrices[1].Offset, 4u);
  const auto* data = static_cast<const BYTE*>(planes->MatrixData);
  EXPECT_EQ((Bytes{data[0], data[1], data[2], data[3]}), (Bytes{4, 3, 2, 1})) << "half turn";
  record.PerPlane.Sizes[2] = {2, 3};
  EXPECT_FALSE(HT_InstallThresholds(planes.get(), &record));
  record.Kind = 9;
  EXPECT_FALSE(HT_InstallThresholds(planes.get(), &record));
}

}  // namespace
