/*
 * Compares the rotation kernels with a slow pixel-by-pixel model, then checks the surfaces
 * XF_WrapSurface makes of engine bitmaps. Read and Write get single pixels in and out of packed
 * rows, Decode turns a bitmap into a grid, and Reference moves that grid with plain flips and
 * swaps to give the expected picture. The later tests compute where each pixel should land and
 * read it there through pvScan0 and lDelta, so they hold for rows stored in either direction.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/transform/bitmap_rotation.h"
#include "core/transform/wrapped_objects.h"
#include "tests/core/transform/transform_device.h"

namespace {

using Grid = std::vector<std::vector<ULONG>>;  // [row][column]

// Below 8 bits the leftmost pixel sits in the high bits of its byte: at 4 bits, column 3 starts at
// bit 12, which is the low half of byte 1. Wider pixels are put together with the lowest byte
// first.
ULONG Read(const BYTE* row, LONG c, ULONG bpp) {
  ULONG bit = static_cast<ULONG>(c) * bpp;
  if (bpp < 8) return (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
  ULONG v = 0;
  for (ULONG k = 0; k < bpp / 8; ++k) v |= static_cast<ULONG>(row[bit / 8 + k]) << (8 * k);
  return v;
}

// Stores a pixel in the layout Read expects. Below 8 bits the old field is cleared first and v is
// not masked, so v must fit in bpp bits or it would spill into the neighbouring pixel.
void Write(BYTE* row, LONG c, ULONG bpp, ULONG v) {
  ULONG bit = static_cast<ULONG>(c) * bpp;
  if (bpp < 8) {
    const ULONG shift = 8 - bpp - bit % 8;
    row[bit / 8] = static_cast<BYTE>((row[bit / 8] & ~(((1u << bpp) - 1) << shift)) | (v << shift));
    return;
  }
  for (ULONG k = 0; k < bpp / 8; ++k) row[bit / 8 + k] = static_cast<BYTE>(v >> (8 * k));
}

// Only the cx pixels of each row are read, so padding never enters the grid and cannot affect a
// comparison of two grids.
Grid Decode(const BYTE* bits, LONG stride, LONG cx, LONG cy, ULONG bpp) {
  Grid g(static_cast<size_t>(cy), std::vector<ULONG>(static_cast<size_t>(cx)));
  for (LONG r = 0; r < cy; ++r)
    for (LONG c = 0; c < cx; ++c) g[r][c] = Read(bits + r * stride, c, bpp);
  return g;
}

// Plain grid operations: the four movements as turns and flips of a picture.
Grid FlipRows(const Grid& g) { return Grid(g.rbegin(), g.rend()); }
Grid FlipColumns(Grid g) {
  // The reversed row is built as a temporary before it is assigned, so the row is not overwritten
  // while it is being read.
  for (auto& row : g) row = std::vector<ULONG>(row.rbegin(), row.rend());
  return g;
}
Grid Swap(const Grid& g) {  // D[i][j] = S[j][i]
  // The size check keeps g[0] from being read on a grid without rows.
  Grid t(g.empty() ? 0 : g[0].size(), std::vector<ULONG>(g.size()));
  for (size_t r = 0; r < g.size(); ++r)
    for (size_t c = 0; c < g[r].size(); ++c) t[c][r] = g[r][c];
  return t;
}

// The flip always acts as if the source's rows were reversed before the movement. Where the
// movement reverses the rows itself the two cancel, which is why the flipped half turn is a column
// flip alone and the flipped transpose a bare swap. The default case is the reverse transpose.
Grid Reference(const Grid& s, DWORD move, bool flip) {
  switch (move) {
    case XF_MOVE_COPY: return flip ? FlipRows(s) : s;
    case XF_MOVE_REVERSE: return flip ? FlipColumns(s) : FlipRows(FlipColumns(s));
    case XF_MOVE_TRANSPOSE: return flip ? Swap(s) : Swap(FlipRows(s));
    default: return flip ? Swap(FlipRows(FlipColumns(s))) : Swap(FlipColumns(s));
  }
}

// Sizes that reach every part of the kernels: whole and partial groups of eight and four rows,
// whole and partial words of a row, single rows and columns; the source's padding bits and bytes
// hold noise that must not come through.
TEST(BitmapRotation, EveryKernelMatchesThePixelReference) {
  // A fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(26);
  const struct {
    LONG W, H;
  } kSizes[] = {{13, 7}, {1, 1}, {8, 8}, {1, 19}, {33, 1}, {40, 17}, {67, 12}, {9, 33}};
  for (const auto& size : kSizes) {
    const LONG W = size.W, H = size.H;
    for (ULONG bpp : {1u, 4u, 8u, 16u, 24u, 32u}) {
      SCOPED_TRACE(testing::Message() << W << " x " << H << ", " << bpp << " bpp");
      // The row is rounded up to 4 bytes and then given 4 more, so the source stride is never the
      // tightest one. 13 pixels at 1 bit need 2 bytes, which round to 4 and end as 8.
      const LONG srcStride = (((W * static_cast<LONG>(bpp) + 7) / 8 + 3) & ~3) + 4;
      std::vector<BYTE> src(static_cast<size_t>(srcStride * H));
      for (BYTE& b : src) b = static_cast<BYTE>(random());
      const Grid s = Decode(src.data(), srcStride, W, H, bpp);
      RotationSource source = {src.data(), srcStride, W, H};
      // The loop and the test for transposing below rely on the movement constants being
      // consecutive, with the two transposing ones last.
      for (DWORD move = XF_MOVE_COPY; move <= XF_MOVE_REV_TRANSPOSE; ++move) {
        for (bool flip : {false, true}) {
          SCOPED_TRACE(testing::Message() << "movement " << move << ", flip " << flip);
          const bool transposing = move >= XF_MOVE_TRANSPOSE;
          // A transposing movement swaps width and height, so a 13 by 7 source gives a 7 by 13
          // result with a stride of its own.
          const LONG dw = transposing ? H : W, dh = transposing ? W : H;
          const LONG dstStride = ((dw * static_cast<LONG>(bpp) + 7) / 8 + 3) & ~3;
          // The fill pattern is neither all zeros nor all ones, so bits the kernel fails to write
          // or clear show up in the comparison with the cleared buffer.
          std::vector<BYTE> dst(static_cast<size_t>(dstStride * dh), 0xAA);
          PFN_RotationKernel kernel = XF_RotationKernel(move, bpp);
          ASSERT_NE(kernel, nullptr);
          ASSERT_TRUE(kernel(&source, dstStride, dst.data(), flip));
          const Grid expected = Reference(s, move, flip);
          EXPECT_EQ(Decode(dst.data(), dstStride, dw, dh, bpp), expected);
          // Every byte as a pixel-by-pixel writer into cleared rows leaves it: the bits and bytes
          // past the row's pixels are cleared, never left as they were.
          std::vector<BYTE> plain(dst.size(), 0);
          for (LONG r = 0; r < dh; ++r)
            for (LONG c = 0; c < dw; ++c) Write(&plain[r * dstStride], c, bpp, expected[r][c]);
          EXPECT_EQ(dst, plain);
        }
      }
    }
  }
}

TEST(BitmapRotation, WordKernelsRefuseAStrideTheyCannotFill) {
  BYTE src[8 * 8] = {};
  alignas(4) BYTE dst[64] = {};
  RotationSource source = {src, 8, 8, 8};
  // Six bytes are not a whole number of 4-byte words and cannot hold a row of 8 one-byte pixels.
  EXPECT_FALSE(XF_Transpose8(&source, 6, dst, FALSE));
  EXPECT_FALSE(XF_Copy24(&source, 8, dst, FALSE)) << "a 24-bit row of 8 pixels does not fit 8 bytes";
  // No kernel exists for 2 bits per pixel, and the lookup says so with null.
  EXPECT_EQ(XF_RotationKernel(XF_MOVE_COPY, 2), nullptr);
}

// Owns an engine bitmap and the lock on it. Creation may fail, so tests check pso first, and the
// destructor releases only what was obtained, the lock before the surface.
struct EngineBitmap {
  HBITMAP hbm = nullptr;
  SURFOBJ* pso = nullptr;
  EngineBitmap(LONG cx, LONG cy, ULONG iFormat, FLONG fl) {
    // Rows are padded to 4 bytes: 10 pixels at 1 bit take 2 bytes and get a stride of 4.
    const LONG stride = ((cx * static_cast<LONG>(XF_FormatBits(iFormat)) + 7) / 8 + 3) & ~3;
    hbm = EngCreateBitmap({cx, cy}, stride, iFormat, fl, nullptr);
    pso = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  }
  ~EngineBitmap() {
    if (pso != nullptr) EngUnlockSurface(pso);
    if (hbm != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
  // pvScan0 is the top row and lDelta may be negative, so y counts from the top whichever way the
  // rows are stored.
  BYTE* Row(LONG y) const { return static_cast<BYTE*>(pso->pvScan0) + static_cast<LONGLONG>(y) * pso->lDelta; }
};

TEST(BitmapRotation, QuarterTurnedSurfaceCopyIsBottomUpAndHoldsEveryPixelWhereThePageGoes) {
  TransformedDevice device(90, false, 1000, 2000);
  EngineBitmap bitmap(10, 3, BMF_1BPP, 0);
  ASSERT_NE(bitmap.pso, nullptr);
  std::mt19937 random(7);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 10; ++x) Write(bitmap.Row(y), x, 1, random() & 1);
  SURFOBJ* wrapped = XF_WrapSurface(bitmap.pso, device.pdev->pXform, TRUE);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->sizlBitmap.cx, 3);
  EXPECT_EQ(wrapped->sizlBitmap.cy, 10);
  // Three 1-bit pixels fit in one byte, padded to 4; the minus sign means that the top row lies
  // last in memory.
  EXPECT_EQ(wrapped->lDelta, -4);
  // The top of 10 rows is 9 rows of 4 bytes beyond the start of the bits.
  EXPECT_EQ(wrapped->pvScan0, static_cast<BYTE*>(wrapped->pvBits) + 9 * 4);
  EXPECT_EQ(wrapped->fjBitmap & BMF_TOPDOWN, 0);
  for (LONG y = 0; y < 3; ++y) {
    for (LONG x = 0; x < 10; ++x) {
      // Pixel (x, y) of a 10-wide page bitmap lands at (y, 9 - x), counted from the top left.
      const BYTE* row = static_cast<BYTE*>(wrapped->pvScan0) + static_cast<LONGLONG>(9 - x) * wrapped->lDelta;
      EXPECT_EQ(Read(row, y, 1), Read(bitmap.Row(y), x, 1)) << x << "," << y;
    }
  }
  XF_UnwrapSurface(wrapped);
}

// A bitmap whose memory holds only some of its rows (as a temporary covering only the rows a
// call touches) is not turned: reading its missing rows would run past its memory.
TEST(BitmapRotation, ABitmapShortOfItsRowsIsRefused) {
  TransformedDevice device(90, false, 1000, 2000);
  EngineBitmap bitmap(10, 6, BMF_8BPP, 0);
  ASSERT_NE(bitmap.pso, nullptr);
  // The stated size is cut to two of the six rows, and the absolute value is needed because lDelta
  // may be negative.
  bitmap.pso->cjBits = static_cast<ULONG>(2 * (bitmap.pso->lDelta < 0 ? -bitmap.pso->lDelta : bitmap.pso->lDelta));
  EXPECT_EQ(XF_WrapSurface(bitmap.pso, device.pdev->pXform, TRUE), nullptr);
}

TEST(BitmapRotation, HalfTurnOfATopDownSurfaceAndUnturnedPagesShareBits) {
  TransformedDevice device(180, false, 1000, 2000);
  EngineBitmap bitmap(5, 4, BMF_24BPP, BMF_TOPDOWN);
  ASSERT_NE(bitmap.pso, nullptr);
  // Each pixel gets a different value that is never zero; the largest, 0x30005, still fits in 24
  // bits.
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 5; ++x) Write(bitmap.Row(y), x, 24, static_cast<ULONG>(0x10000 * y + x + 1));
  SURFOBJ* wrapped = XF_WrapSurface(bitmap.pso, device.pdev->pXform, TRUE);
  ASSERT_NE(wrapped, nullptr);
  // The source is stored top-down, yet its turned copy is bottom-up. Pixel (x, y) of this 5 by 4
  // bitmap must land at (4 - x, 3 - y).
  EXPECT_LT(wrapped->lDelta, 0);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 5; ++x)
      EXPECT_EQ(Read(static_cast<BYTE*>(wrapped->pvScan0) + static_cast<LONGLONG>(3 - y) * wrapped->lDelta, 4 - x, 24),
                Read(bitmap.Row(y), x, 24));
  XF_UnwrapSurface(wrapped);

  // This page is reduced to 50 percent but not turned, so the wrapper can point at the engine's
  // own bits and no copy is made.
  TransformedDevice reduced(0, false, 1000, 2000, 50.0f);
  SURFOBJ* shared = XF_WrapSurface(bitmap.pso, reduced.pdev->pXform, TRUE);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->pvBits, bitmap.pso->pvBits);
  XF_UnwrapSurface(shared);
}

TEST(BitmapRotation, RunLengthBitmapIsExpandedThenTurned) {
  TransformedDevice device(270, false, 1000, 2000);
  // Four by two pixels of 4 bits, bottom row first: 1 2 1 2, then the top row 3 4 3 4.
  BYTE rle[] = {0x04, 0x12, 0x00, 0x00, 0x04, 0x34, 0x00, 0x01};
  // Compressed rows have no fixed length, so the stride argument carries the size of the whole
  // data instead.
  HBITMAP hbm = EngCreateBitmap({4, 2}, sizeof(rle), BMF_4RLE, 0, rle);
  ASSERT_NE(hbm, nullptr);
  SURFOBJ* pso = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  SURFOBJ* wrapped = XF_WrapSurface(pso, device.pdev->pXform, TRUE);
  ASSERT_NE(wrapped, nullptr);
  // The wrapper shows the expanded format but still carries the engine's surface handle.
  EXPECT_EQ(wrapped->iBitmapFormat, BMF_4BPP);
  EXPECT_EQ(wrapped->hsurf, pso->hsurf);
  ASSERT_EQ(wrapped->sizlBitmap.cx, 2);
  ASSERT_EQ(wrapped->sizlBitmap.cy, 4);
  // Listed with the top row first, the reverse of the order in the compressed data.
  const ULONG page[2][4] = {{3, 4, 3, 4}, {1, 2, 1, 2}};
  for (LONG y = 0; y < 2; ++y) {
    for (LONG x = 0; x < 4; ++x) {
      // At 270 degrees pixel (x, y) of a 2-high page bitmap lands at (1 - y, x).
      const BYTE* row = static_cast<BYTE*>(wrapped->pvScan0) + static_cast<LONGLONG>(x) * wrapped->lDelta;
      EXPECT_EQ(Read(row, 1 - y, 4), page[y][x]) << x << "," << y;
    }
  }
  XF_UnwrapSurface(wrapped);
  EngUnlockSurface(pso);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

}  // namespace
