/*
 * Exercises the XF_Eng blit calls on surfaces made by XF_WrapSurface for a page turned by 90
 * degrees. With an engine bitmap as the target, the result lands in the wrapper's turned copy and
 * the engine's bits stay as they were. With a device surface as the target, the rectangle is
 * turned back and the blit lands in page coordinates. Between the two, one test collects the
 * arguments that must be refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/transform/transform_object_services.h"
#include "core/transform/wrapped_objects.h"
#include "plat/engine_builders.h"
#include "tests/core/transform/transform_device.h"

namespace {

constexpr ROP4 kBlackness = 0x0000;
constexpr ROP4 kSourceCopy = 0xCCCC;

// Holds a locked engine bitmap for one test. Neither creation nor locking is checked, so the
// arguments must be ones that succeed.
struct Bitmap {
  HBITMAP hbm;
  SURFOBJ* pso;
  Bitmap(LONG cx, LONG cy, ULONG iFormat, LONG stride) {
    hbm = EngCreateBitmap({cx, cy}, stride, iFormat, 0, nullptr);
    pso = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  }
  ~Bitmap() {
    EngUnlockSurface(pso);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
};

TEST(BlitFallbacks, EngineBitmapTargetGoesThroughTemporariesAndCopiesBackOnlyWhatFits) {
  TransformedDevice device(90, false, 1000, 2000);
  Bitmap page(10, 3, BMF_1BPP, 4);
  // All bits are set, padding included, so black pixels stand out in the copy and any change to
  // the original would show.
  std::memset(page.pso->pvBits, 0xFF, page.pso->cjBits);
  SURFOBJ* wrapped = XF_WrapSurface(page.pso, device.pdev->pXform, TRUE);
  ASSERT_NE(wrapped, nullptr);
  // The rotated copy is rounded up to whole groups of rows: larger than the temporary.
  ASSERT_GT(wrapped->cjBits, static_cast<ULONG>(4 * 10));
  RECTL all = {0, 0, 3, 10};
  CLIPOBJ* clip = EngBld_TrivialClip(&all);
  EXPECT_FALSE(XF_EngBitBlt(wrapped, nullptr, nullptr, clip, nullptr, &all, nullptr, nullptr, nullptr, nullptr,
                            kBlackness))
      << "an engine-bitmap target cannot be clipped";
  ASSERT_TRUE(XF_EngBitBlt(wrapped, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr, nullptr,
                           kBlackness));
  for (LONG y = 0; y < 10; ++y) {
    const BYTE* row = static_cast<BYTE*>(wrapped->pvScan0) + static_cast<LONGLONG>(y) * wrapped->lDelta;
    // 0xE0 covers the three leftmost bits, which are the whole width of the turned bitmap; the
    // rest of the byte is padding and is not checked.
    EXPECT_EQ(row[0] & 0xE0, 0) << "row " << y;
  }
  // The engine's own bitmap is untouched: only the wrapper's copy changed.
  EXPECT_EQ(static_cast<BYTE*>(page.pso->pvBits)[0], 0xFF);
  EngDeleteClip(clip);
  XF_UnwrapSurface(wrapped);
}

TEST(BlitFallbacks, RefusesPictureFormatsAndEngineTargetsOfBlends) {
  TransformedDevice device(90, false, 1000, 2000);
  Bitmap a(4, 4, BMF_8BPP, 4), b(4, 4, BMF_8BPP, 4);
  SURFOBJ* trg = XF_WrapSurface(a.pso, device.pdev->pXform, TRUE);
  SURFOBJ* src = XF_WrapSurface(b.pso, device.pdev->pXform, TRUE);
  ASSERT_NE(trg, nullptr);
  ASSERT_NE(src, nullptr);
  RECTL r = {0, 0, 4, 4};
  BLENDOBJ blend{};
  EXPECT_FALSE(XF_EngAlphaBlend(trg, src, nullptr, nullptr, &r, &r, &blend));
  // Switching the transform off must not open a way round the refusal.
  device.xf()->bActive = 0;
  EXPECT_FALSE(XF_EngAlphaBlend(trg, src, nullptr, nullptr, &r, &r, &blend)) << "also while inactive";
  // Switched on again so that the refusals below are met with the transform in force.
  device.xf()->bActive = 1;
  const ULONG format = src->iBitmapFormat;
  src->iBitmapFormat = BMF_JPEG;
  POINTL origin = {0, 0};
  EXPECT_FALSE(XF_EngBitBlt(trg, src, nullptr, nullptr, nullptr, &r, &origin, nullptr, nullptr, nullptr, kSourceCopy));
  // The real format is restored before unwrapping, so the wrapper is taken down in the state it
  // was made in.
  src->iBitmapFormat = format;
  EXPECT_FALSE(XF_EngStretchBlt(trg, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &r, &r, nullptr, 3))
      << "a stretch needs a source";
  XF_UnwrapSurface(src);
  XF_UnwrapSurface(trg);
}

TEST(BlitFallbacks, DeviceTargetIsHandedBackInPageCoordinates) {
  TransformedDevice device(90, false, 1000, 2000);
  // An engine surface standing for the device: blits land in it in page coordinates.
  Bitmap page(1000, 2000, BMF_8BPP, 1000);
  SURFOBJ* wrapped = XF_WrapSurface(page.pso, device.pdev->pXform, TRUE);
  ASSERT_NE(wrapped, nullptr);
  // With these two handles set the wrapper passes for a device surface, which sends the blit down
  // a different path from the engine bitmap in the first test.
  wrapped->dhpdev = reinterpret_cast<DHPDEV>(device.pdev.get());
  wrapped->dhsurf = reinterpret_cast<DHSURF>(device.pdev.get());
  std::memset(page.pso->pvBits, 0, page.pso->cjBits);
  // Device x is page y, and device y runs against page x: y 2000 is page x 0, and y 1900 is page x
  // 100.
  RECTL deviceRect = {0, 1900, 50, 2000};
  BRUSHOBJ* white = EngBld_SolidBrush(0xFF);
  ASSERT_TRUE(XF_EngBitBlt(wrapped, nullptr, nullptr, nullptr, nullptr, &deviceRect, nullptr, nullptr, white, nullptr,
                           0xF0F0));
  auto pixel = [&](LONG x, LONG y) { return static_cast<BYTE*>(page.pso->pvScan0)[y * page.pso->lDelta + x]; };
  // The device rectangle (0, 1900)-(50, 2000) is the page rectangle (0, 0)-(100, 50).
  EXPECT_EQ(pixel(0, 0), 0xFF);
  // (99, 49) is the last pixel inside the rectangle; the two checks after it sit just past the
  // right and bottom edges, which are exclusive.
  EXPECT_EQ(pixel(99, 49), 0xFF);
  EXPECT_EQ(pixel(100, 0), 0);
  EXPECT_EQ(pixel(0, 50), 0);
  EngBld_DeleteBrush(white);
  XF_UnwrapSurface(wrapped);
}

}  // namespace
