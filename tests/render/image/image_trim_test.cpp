// Trimming routines: the scaled destination of a cut source keeps exactly the destination
// pixels that show a kept source pixel; content bounds and no-op bytes of one-bit images.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "plat/engine.h"
#include "render/image/image_formats.h"
#include "render/image/image_trim.h"
#include "support/render/render_test_device.h"

namespace {

TEST(ImageTrim, ScaledDestinationKeepsExactlyThePixelsOfTheKeptSource) {
  std::mt19937 g(5);
  for (int n = 0; n < 2000; ++n) {
    const LONG sw = 1 + static_cast<LONG>(g() % 40), dw = 1 + static_cast<LONG>(g() % 90);
    const LONG l = static_cast<LONG>(g() % sw);
    const LONG r = l + 1 + static_cast<LONG>(g() % (sw - l));
    const RECTL oldSrc{10, 20, 10 + sw, 20 + sw};
    const RECTL newSrc{10 + l, 20 + l, 10 + r, 20 + r};
    RECTL dst{100, 200, 100 + dw, 200 + dw};
    Img_ScaleDestRect(&dst, &newSrc, &oldSrc);
    for (LONG x = 0; x < dw; ++x) {
      const LONG from = x * sw / dw;  // the source column destination column x shows
      const bool kept = from >= l && from < r;
      const bool inside = 100 + x >= dst.left && 100 + x < dst.right;
      ASSERT_EQ(inside, kept) << "sw " << sw << " dw " << dw << " cut " << l << ".." << r << " x " << x;
      const bool insideY = 200 + x >= dst.top && 200 + x < dst.bottom;
      ASSERT_EQ(insideY, kept);
    }
  }
}

TEST(ImageTrim, ContentBoundsOfColourImages) {
  rendertest::EnsureDriverHeap();
  rendertest::RenderTestDevice pdev;
  HSURF h = nullptr;
  SURFOBJ* so = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &h, &so, 8, 6, BMF_32BPP));
  for (LONG y = 0; y < 6; ++y) std::memset(static_cast<BYTE*>(so->pvScan0) + y * so->lDelta, 0x00, 32);
  BYTE* p = static_cast<BYTE*>(so->pvScan0) + 3 * so->lDelta + 4 * 5;
  p[0] = 0x01;  // one pixel differs from black in its first byte
  p[3] = 0x77;  // the fourth byte is no colour
  RECTL src{1, 1, 8, 6}, dst{50, 60, 57, 65};
  EXPECT_EQ(Img_FindContentBounds(so, nullptr, &dst, FALSE, kImgBackgroundBlack, &src), kImgContentTrimmed);
  EXPECT_EQ(src.left, 5);
  EXPECT_EQ(src.top, 3);
  EXPECT_EQ(src.right, 6);
  EXPECT_EQ(src.bottom, 4);
  EXPECT_EQ(dst.left, 54);
  EXPECT_EQ(dst.top, 62);
  EXPECT_EQ(dst.right, 55);
  EXPECT_EQ(dst.bottom, 63);
  // Nothing but background; a whole image; modes and formats this does not look at.
  RECTL none{0, 0, 4, 2}, d2{0, 0, 4, 2};
  EXPECT_EQ(Img_FindContentBounds(so, nullptr, &d2, FALSE, kImgBackgroundBlack, &none), kImgContentNone);
  RECTL one{5, 3, 6, 4}, d3{0, 0, 1, 1};
  EXPECT_EQ(Img_FindContentBounds(so, nullptr, &d3, TRUE, kImgBackgroundBlack, &one), kImgContentWhole);
  EXPECT_EQ(Img_FindContentBounds(so, nullptr, &d3, TRUE, 7, &one), kImgContentUnknown);
  RECTL outside{0, 0, 10, 6};  // the bitmap is one pixel wider than asked
  EXPECT_EQ(Img_FindContentBounds(so, nullptr, &d3, TRUE, kImgBackgroundBlack, &outside), kImgContentUnknown);
  so->iBitmapFormat = BMF_16BPP;
  EXPECT_EQ(Img_FindContentBounds(so, nullptr, &d3, TRUE, kImgBackgroundBlack, &one), kImgContentUnknown);
  so->iBitmapFormat = BMF_32BPP;
  Vec_DeleteTempBitmap(pdev.get(), &h, &so);
}

// Bits outside the source rectangle in its edge bytes never count as content; an image of
// nothing but no-ops is left whole.
TEST(ImageTrim, MonoTrimLooksOnlyInsideTheRectangle) {
  rendertest::EnsureDriverHeap();
  rendertest::RenderTestDevice pdev;
  HSURF h = nullptr;
  SURFOBJ* so = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &h, &so, 24, 2, BMF_1BPP));
  BYTE* row = static_cast<BYTE*>(so->pvScan0);
  std::memset(row, 0, static_cast<size_t>(so->lDelta) * 2);
  row[0] = 0xE0;  // pixels 0-2, left of the rectangle
  RECTL src{3, 0, 24, 2}, dst{3, 0, 24, 2};
  Img_TrimMonoZeros(so, &src, &dst);
  EXPECT_EQ(src.left, 3);
  EXPECT_EQ(src.right, 24) << "only no-ops inside: left whole";
  row[so->lDelta + 2] = 0x01;  // pixel 23 of row 1
  Img_TrimMonoZeros(so, &src, &dst);
  EXPECT_EQ(src.left, 16);
  EXPECT_EQ(src.top, 1);
  EXPECT_EQ(dst.left, 16);
  EXPECT_EQ(dst.top, 1);
  EXPECT_EQ(dst.right, 24);
  Vec_DeleteTempBitmap(pdev.get(), &h, &so);
}

}  // namespace
