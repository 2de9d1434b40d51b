// Drawing calls routed by a device surface's hooks: a parallelogram blit goes to the driver where
// the surface hooks it; where it does not, the driver never sees it and gets the engine's drawing
// of it through its blit, clipped to the parallelogram within the call's clip.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_test_util.h"
#include "plat/engine_calls.h"

using namespace engtest;

namespace {

constexpr LONG kWidth = 64, kHeight = 48;
constexpr FLONG kWithoutPlgBlt = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS;
constexpr ULONG kPaper = 0xFFFFFF;

// The device: it records what it is asked and draws its blits on a page of engine pixels.
struct FakeDevice {
  int plgBlts = 0, bitBlts = 0;
  SURFOBJ* page = nullptr;
};
FakeDevice g_device;

BOOL FakePlgBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*, RECTL*,
                POINTL*, ULONG) {
  ++g_device.plgBlts;
  return TRUE;
}

BOOL FakeBitBlt(SURFOBJ*, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  ++g_device.bitBlts;
  return EngBitBlt(g_device.page, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

template <class Fn>
PFN AsPfn(Fn fn) {
  return reinterpret_cast<PFN>(reinterpret_cast<void*>(fn));
}

DRVFN g_functions[] = {{INDEX_DrvPlgBlt, AsPfn(&FakePlgBlt)}, {INDEX_DrvBitBlt, AsPfn(&FakeBitBlt)}};

// A device surface of the fake device with these hooks, its page white.
class Routed : public testing::Test {
 protected:
  void Open(ULONG format, FLONG hooks) {
    DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, 2, g_functions};
    hdev_ = EngCtl_CreateDevice(&ded);
    ASSERT_NE(hdev_, nullptr);
    hsurf_ = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x2000), SIZEL{kWidth, kHeight}, format);
    ASSERT_NE(hsurf_, nullptr);
    ASSERT_TRUE(EngAssociateSurface(hsurf_, hdev_, hooks));
    device_ = EngLockSurface(hsurf_);
    page_ = MakeBitmap(kWidth, kHeight, format);
    ASSERT_NE(page_, nullptr);
    RECTL all{0, 0, kWidth, kHeight};
    ASSERT_TRUE(EngEraseSurface(page_.get(), &all, format == BMF_1BPP ? 1 : kPaper));
    g_device = FakeDevice{0, 0, page_.get()};
  }
  void TearDown() override {
    if (hsurf_ != nullptr) EngDeleteSurface(hsurf_);
    if (hdev_ != nullptr) EngCtl_DeleteDevice(hdev_);
  }

  HDEV hdev_ = nullptr;
  HSURF hsurf_ = nullptr;
  SURFOBJ* device_ = nullptr;
  Surface page_;
};

// Upper left, upper right and lower left corners in 28.4, no pixel centre on an edge.
const POINTFIX kCorners[3] = {{133, 83}, {133 + 40 * 16, 83}, {133 + 12 * 16, 83 + 36 * 16}};

// Where a pixel centre falls in the parallelogram's own coordinates (0..1 across each side).
struct Placed {
  double u, v;
};
Placed Place(LONG x, LONG y) {
  const double ax = kCorners[0].x / 16.0, ay = kCorners[0].y / 16.0;
  const double ux = (kCorners[1].x - kCorners[0].x) / 16.0, uy = (kCorners[1].y - kCorners[0].y) / 16.0;
  const double vx = (kCorners[2].x - kCorners[0].x) / 16.0, vy = (kCorners[2].y - kCorners[0].y) / 16.0;
  const double px = x + 0.5 - ax, py = y + 0.5 - ay, det = ux * vy - uy * vx;
  return {(px * vy - py * vx) / det, (ux * py - uy * px) / det};
}
bool Inside(const Placed& p) { return p.u >= 0 && p.u < 1 && p.v >= 0 && p.v < 1; }
bool NearAnEdge(double t) { return std::fabs(t) < 0.02 || std::fabs(t - 0.5) < 0.02 || std::fabs(t - 1) < 0.02; }

// A two-by-two image of four colours.
Surface Quadrants() {
  Surface s = MakeBitmap(2, 2, BMF_24BPP);
  EngCtl_SetPixel(s.get(), 0, 0, 0xFF0000);
  EngCtl_SetPixel(s.get(), 1, 0, 0x00FF00);
  EngCtl_SetPixel(s.get(), 0, 1, 0x0000FF);
  EngCtl_SetPixel(s.get(), 1, 1, 0xFFFF00);
  return s;
}

TEST_F(Routed, AHookedParallelogramGoesToTheDriver) {
  Open(BMF_24BPP, kWithoutPlgBlt | HOOK_PLGBLT);
  Surface source = Quadrants();
  POINTFIX corners[3] = {kCorners[0], kCorners[1], kCorners[2]};
  RECTL sourceRect{0, 0, 2, 2};
  ULONG called = 0;
  EXPECT_TRUE(EngCall_PlgBlt(device_, source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, corners, &sourceRect,
                             nullptr, HALFTONE, &called));
  EXPECT_EQ(called, INDEX_DrvPlgBlt);
  EXPECT_EQ(g_device.plgBlts, 1);
  EXPECT_EQ(g_device.bitBlts, 0);
  EXPECT_TRUE(EngCall_IsHooked(device_, INDEX_DrvPlgBlt));
  // A hooked flag without the driver's function is no hook; a call without a flag is always made.
  EXPECT_FALSE(EngCall_IsHooked(device_, INDEX_DrvStretchBlt));
  EXPECT_EQ(EngCall_HookOf(INDEX_DrvGradientFill), HOOK_GRADIENTFILL);
}

// A bitmap of the engine's own that hooks nothing the engine draws on itself, calling no driver.
TEST_F(Routed, AnUnhookedParallelogramOnTheEnginesOwnBitsIsDrawnThere) {
  Open(BMF_24BPP, kWithoutPlgBlt);
  ASSERT_TRUE(EngAssociateSurface(page_->hsurf, hdev_, 0));
  Surface source = Quadrants();
  POINTFIX corners[3] = {kCorners[0], kCorners[1], kCorners[2]};
  RECTL sourceRect{0, 0, 2, 2};
  ULONG called = 1;
  ASSERT_TRUE(EngCall_PlgBlt(page_.get(), source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, corners,
                             &sourceRect, nullptr, HALFTONE, &called));
  EXPECT_EQ(called, 0u);
  EXPECT_EQ(g_device.plgBlts + g_device.bitBlts, 0);
  const Placed centre = Place(30, 22);
  ASSERT_TRUE(Inside(centre));
  EXPECT_NE(EngCtl_GetPixelRgb(page_.get(), 30, 22), kPaper);
}

// The page the device prints holds the image inside the parallelogram and within the call's clip
// (a band of rows left out), each pixel from the source pixel under it, and paper elsewhere; the
// driver got one blit and no parallelogram.
TEST_F(Routed, AnUnhookedParallelogramReachesTheDeviceAsTheEnginesDrawingClipped) {
  Open(BMF_24BPP, kWithoutPlgBlt);
  Surface source = Quadrants();
  Xlate xlate(EngBld_XlateForSurfaces(source.get(), device_));
  const RECTL kept[2] = {{0, 0, kWidth, 20}, {0, 26, kWidth, kHeight}};
  Clip clip(EngBld_ClipFromRects(kept, 2));
  POINTFIX corners[3] = {kCorners[0], kCorners[1], kCorners[2]};
  RECTL sourceRect{0, 0, 2, 2};
  ULONG called = 0;
  ASSERT_TRUE(EngCall_PlgBlt(device_, source.get(), nullptr, clip.get(), xlate.get(), nullptr, nullptr, corners,
                             &sourceRect, nullptr, HALFTONE, &called));
  EXPECT_EQ(called, INDEX_DrvBitBlt);
  EXPECT_EQ(g_device.plgBlts, 0);
  EXPECT_EQ(g_device.bitBlts, 1);
  const ULONG quadrant[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFF00}};
  int inked = 0;
  for (LONG y = 0; y < kHeight; ++y) {
    for (LONG x = 0; x < kWidth; ++x) {
      const Placed p = Place(x, y);
      if (NearAnEdge(p.u) || NearAnEdge(p.v)) continue;
      const bool clipped = y >= 20 && y < 26;
      const ULONG expected = Inside(p) && !clipped ? quadrant[p.v >= 0.5][p.u >= 0.5] : kPaper;
      ASSERT_EQ(EngCtl_GetPixelRgb(page_.get(), x, y), expected) << x << "," << y;
      inked += expected != kPaper;
    }
  }
  EXPECT_GT(inked, 500);
}

// On a device of two colours the halftone asked for is kept, on the page's own screen: the
// device's page equals the engine's parallelogram drawn straight on a page of its own.
TEST_F(Routed, AnUnhookedParallelogramKeepsTheHalftoneOnThePagesScreen) {
  Open(BMF_1BPP, kWithoutPlgBlt);
  Surface source = MakeBitmap(1, 1, BMF_24BPP);
  EngCtl_SetPixel(source.get(), 0, 0, 0x808080);
  Xlate xlate(EngBld_XlateForSurfaces(source.get(), device_));
  POINTFIX corners[3] = {kCorners[0], kCorners[1], kCorners[2]};
  RECTL sourceRect{0, 0, 1, 1};
  ASSERT_TRUE(EngCall_PlgBlt(device_, source.get(), nullptr, nullptr, xlate.get(), nullptr, nullptr, corners,
                             &sourceRect, nullptr, HALFTONE, nullptr));
  Surface direct = MakeBitmap(kWidth, kHeight, BMF_1BPP);
  RECTL all{0, 0, kWidth, kHeight};
  ASSERT_TRUE(EngEraseSurface(direct.get(), &all, 1));
  ASSERT_TRUE(EngPlgBlt(direct.get(), source.get(), nullptr, nullptr, xlate.get(), nullptr, nullptr, corners,
                        &sourceRect, nullptr, HALFTONE));
  int black = 0, white = 0;
  for (LONG y = 0; y < kHeight; ++y) {
    for (LONG x = 0; x < kWidth; ++x) {
      ASSERT_EQ(EngCtl_GetPixel(page_.get(), x, y), EngCtl_GetPixel(direct.get(), x, y)) << x << "," << y;
      const Placed p = Place(x, y);
      if (Inside(p)) (EngCtl_GetPixel(page_.get(), x, y) == 0 ? black : white) += 1;
    }
  }
  // Screened, not the nearest of black and white.
  EXPECT_GT(black, 100);
  EXPECT_GT(white, 100);
}

}  // namespace
