// Engine devices: the driver's function table behind a device, device surfaces and their hooks,
// brush realisation through the driver, transforms and live-object accounting.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_test_util.h"

using namespace engtest;

namespace {

// What FakeRealizeBrush saw on its latest call. The driver callback is a plain function with no
// context argument, so it reports through this global, and a test must reset it before counting
// calls. The pointers are borrowed, not owned.
struct RealizeCall {
  int calls = 0;
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* xlate = nullptr;
  ULONG hatch = 0;
  ULONG firstPixel = 0;
};
RealizeCall g_call;

// Stands in for a driver's brush realisation: it records its arguments in g_call, then allocates a
// block through the brush and leaves values in it that the test reads back through
// BRUSHOBJ_pvGetRbrush.
BOOL FakeRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
  ++g_call.calls;
  g_call.target = psoTarget;
  g_call.pattern = psoPattern;
  g_call.xlate = pxlo;
  g_call.hatch = iHatch;
  // Reads the pattern during the call, which shows that its bits are readable by the driver at
  // that moment. 0xFFFFFFFF marks a call without a pattern.
  g_call.firstPixel = psoPattern ? EngCtl_GetPixel(psoPattern, 0, 0) : 0xFFFFFFFFu;
  // 20 bytes are five ULONGs, so the words written below, 0 and 3, lie inside the block.
  auto* block = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 20));
  if (!block) return FALSE;
  block[0] = 20;
  block[3] = psoPattern ? static_cast<ULONG>(psoPattern->sizlBitmap.cx) : 0;
  return TRUE;
}

// The cast drops the function's signature, so the index alone tells the engine how the entry must
// be called. The index and the function have to be changed together.
DRVFN g_fns[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(reinterpret_cast<void*>(&FakeRealizeBrush))}};

TEST(Devices, DeviceSurfaceTakesTheDriversPdevAndHooks) {
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, 1, g_fns};
  HDEV hdev = EngCtl_CreateDevice(&ded);
  ASSERT_NE(hdev, nullptr);
  // This and the other made-up handles in the test are only compared for identity, so they need
  // not point to anything.
  auto* pdev = reinterpret_cast<DHPDEV>(0x1000);
  // Set before the surface is associated; the surface is then expected to show the same value in
  // dhpdev.
  ASSERT_TRUE(EngCtl_SetDevicePdev(hdev, pdev));
  HSURF hs = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x2000), SIZEL{4960, 7016}, BMF_24BPP);
  ASSERT_NE(hs, nullptr);
  ASSERT_TRUE(EngAssociateSurface(hs, hdev, 0x1A4FB));
  SURFOBJ* so = EngLockSurface(hs);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhpdev, pdev);
  EXPECT_EQ(so->hdev, hdev);
  // A device surface has a size and a format but no pixel memory that the engine can reach.
  EXPECT_EQ(so->pvBits, nullptr);
  EXPECT_EQ(so->sizlBitmap.cx, 4960);
  EXPECT_EQ(EngCtl_GetSurfaceHooks(hs), 0x1A4FBu);
  EXPECT_EQ(EngCtl_GetSurfaceDevice(hs), hdev);
  EXPECT_FALSE(EngCtl_IsBandingSurface(hs));
  EXPECT_TRUE(EngMarkBandingSurface(hs));
  EXPECT_TRUE(EngCtl_IsBandingSurface(hs));
  EXPECT_EQ(EngCtl_GetDriverFunction(hdev, INDEX_DrvRealizeBrush), reinterpret_cast<PVOID>(&FakeRealizeBrush));
  // A function the driver did not list gives null, although the device itself is known.
  EXPECT_EQ(EngCtl_GetDriverFunction(hdev, INDEX_DrvBitBlt), nullptr);
  // The engine does not draw on a device surface.
  RECTL r{0, 0, 10, 10};
  EXPECT_FALSE(EngEraseSurface(so, &r, 0));
  EXPECT_FALSE(EngAssociateSurface(hs, nullptr, 0));
  // A device the engine did not make: hooks recorded, no driver functions.
  auto* foreign = reinterpret_cast<HDEV>(0x5000);
  ASSERT_TRUE(EngAssociateSurface(hs, foreign, HOOK_BITBLT));
  EXPECT_EQ(EngCtl_GetSurfaceHooks(hs), HOOK_BITBLT);
  EXPECT_EQ(EngCtl_GetSurfaceDevice(hs), nullptr);
  // The pointer locked earlier sees the new association, so the lock refers to the live surface
  // and is not a snapshot.
  EXPECT_EQ(so->hdev, foreign);
  EXPECT_TRUE(EngDeleteSurface(hs));
  EngCtl_DeleteDevice(hdev);
}

TEST(Devices, BrushRealisationCallsTheTargetDevicesDriverOnce) {
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, 1, g_fns};
  HDEV hdev = EngCtl_CreateDevice(&ded);
  Surface target = MakeBitmap(16, 16, BMF_24BPP);
  // An engine bitmap can belong to a device too. This association is what leads from the brush's
  // target surface to the driver's function.
  ASSERT_TRUE(EngAssociateSurface(target->hsurf, hdev, HOOK_BITBLT));
  Surface pat = MakeBitmap(8, 8, BMF_1BPP);
  // Sets one pixel in the pattern so that firstPixel shows whether its content reached the driver.
  // The translation must then turn index 1 into white.
  EngCtl_SetPixel(pat.get(), 0, 0, 1);
  Xlate x(EngBld_XlateForSurfaces(pat.get(), target.get()));
  Brush b(EngBld_PatternBrush(pat.get(), x.get(), target.get()));
  g_call = RealizeCall{};
  auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(b.get()));
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(g_call.calls, 1);
  EXPECT_EQ(g_call.target, target.get());
  // A brush that is not a hatch passes 0xFFFFFFFF in place of a hatch style.
  EXPECT_EQ(g_call.hatch, 0xFFFFFFFFu);
  EXPECT_EQ(g_call.firstPixel, 1u);
  ASSERT_NE(g_call.xlate, nullptr);
  EXPECT_EQ(XLATEOBJ_iXlate(g_call.xlate, 1), 0xFFFFFFu);
  EXPECT_EQ(rb[0], 20u);
  EXPECT_EQ(rb[3], 8u);
  EXPECT_EQ(b->pvRbrush, rb);
  // A second request must return the stored block; the unchanged call count below shows that the
  // driver was not asked again.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(b.get()), rb);
  EXPECT_EQ(g_call.calls, 1);  // realised once
  // A hatch brush is handed over as its style with a 1-bit pattern.
  Brush h(EngBld_HatchBrush(HS_CROSS, 0x0000FF, 0xFFFFFF, target.get()));
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(h.get()), nullptr);
  EXPECT_EQ(g_call.hatch, HS_CROSS);
  EXPECT_EQ(g_call.pattern->iBitmapFormat, BMF_1BPP);
  // Index 0 of the hatch pattern translates to the foreground colour, so the hatch lines are the
  // zero bits and the background the one bits.
  EXPECT_EQ(XLATEOBJ_iXlate(g_call.xlate, 0), 0x0000FFu);
  // Without a device, or for a solid brush without realisation, nothing is realised.
  Surface lone = MakeBitmap(4, 4, BMF_24BPP);
  Brush nodev(EngBld_PatternBrush(pat.get(), nullptr, lone.get()));
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(nodev.get()), nullptr);
  Brush solid(EngBld_SolidBrush(0x123456));
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(solid.get()), 0x123456u);
  // A pattern brush has no single colour, which is reported as 0xFFFFFFFF.
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(b.get()), 0xFFFFFFFFu);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(solid.get(), 0), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(nullptr), nullptr);
  EngCtl_DeleteDevice(hdev);
}

TEST(Transforms, ComplexityApplyAndInverse) {
  // Scales x by 2 and y by 3, then moves by (10, 20): (1, 1) becomes (12, 23) and (-5, 2) becomes
  // (0, 26).
  XFORML m{2, 0, 0, 3, 10, 20};
  XFORMOBJ* xo = EngBld_CreateXform(&m);
  ASSERT_NE(xo, nullptr);
  XFORML got;
  EXPECT_EQ(XFORMOBJ_iGetXform(xo, &got), GX_SCALE);
  EXPECT_EQ(got.eDy, 20.0f);
  POINTL in[2] = {{1, 1}, {-5, 2}}, out[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 2, in, out));
  EXPECT_EQ(out[0].x, 12);
  EXPECT_EQ(out[0].y, 23);
  EXPECT_EQ(out[1].x, 0);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, in, out));
  // The same point in fixed point with 16 units a pixel, 192.
  EXPECT_EQ(out[0].x, 12 * 16);
  POINTL back[2];
  // Computed again because the XF_LTOFX call overwrote out[0] with fixed-point values, which the
  // inverse would take for whole pixels.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 2, in, out));
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_INV_LTOL, 2, out, back));
  EXPECT_EQ(back[1].x, -5);
  EXPECT_EQ(back[1].y, 2);
  FLOATOBJ_XFORM fx;
  EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(xo, &fx), GX_SCALE);
  EXPECT_EQ(FLOATOBJ_GetFloat(&fx.eM22), 3.0f);
  EngBld_DeleteXform(xo);
  // The identity, a quarter turn whose off-diagonal terms make it general, and a matrix with
  // determinant 1 * 1 - 1 * 1 = 0, which can be described but not inverted.
  XFORML id{1, 0, 0, 1, 0, 0}, rot{0, 1, -1, 0, 0, 0}, sing{1, 1, 1, 1, 0, 0};
  XFORMOBJ* a = EngBld_CreateXform(&id);
  XFORMOBJ* b = EngBld_CreateXform(&rot);
  XFORMOBJ* c = EngBld_CreateXform(&sing);
  // The matrix output is optional; with null only the complexity is returned.
  EXPECT_EQ(XFORMOBJ_iGetXform(a, nullptr), GX_IDENTITY);
  EXPECT_EQ(XFORMOBJ_iGetXform(b, nullptr), GX_GENERAL);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(c, XF_INV_LTOL, 1, in, out));
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, &got), DDI_ERROR);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(a, 9, 1, in, out));
  EngBld_DeleteXform(a);
  EngBld_DeleteXform(b);
  EngBld_DeleteXform(c);
}

TEST(Lifetime, EveryObjectIsReleased) {
  // Compared with a starting count rather than zero, so objects that already exist do not matter.
  ULONG before = EngCtl_LiveObjectCount();
  {
    Surface s = MakeBitmap(8, 8, BMF_8BPP);
    RECTL r{0, 0, 4, 4};
    Clip c(EngBld_ClipFromRects(&r, 1));
    Path p(EngBld_PathFromRect(&r));
    Brush b(EngBld_HatchBrush(HS_CROSS, 1, 2, s.get()));
    Xlate x(EngBld_XlateForSurfaces(s.get(), s.get()));
    // A palette has no owning wrapper here, so it is deleted by hand; the others go when the inner
    // scope ends, before the final count.
    HPALETTE hp = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    // Shows that the counter does move; without this a constant count would pass the last check.
    EXPECT_GT(EngCtl_LiveObjectCount(), before);
    EngDeletePalette(hp);
  }
  EXPECT_EQ(EngCtl_LiveObjectCount(), before);
}

}  // namespace

namespace {

// A driver that keeps its page in an engine bitmap and moves pixels with the engine.
SURFOBJ* g_page = nullptr;
int g_copies = 0;

// Replaces a device surface on either side by g_page and lets the engine copy between two bitmaps.
// g_page must therefore be set before anything is drawn on the device.
BOOL FakeCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prcl, POINTL* pptl) {
  ++g_copies;
  SURFOBJ* d = dst->iType == STYPE_DEVICE ? g_page : dst;
  SURFOBJ* s = src->iType == STYPE_DEVICE ? g_page : src;
  return EngCopyBits(d, s, pco, pxlo, prcl, pptl);
}

DRVFN g_copyFns[] = {{INDEX_DrvCopyBits, reinterpret_cast<PFN>(reinterpret_cast<void*>(&FakeCopyBits))}};

TEST(Devices, DrawingOnADeviceSurfaceGoesThroughTheDriversCopy) {
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, 1, g_copyFns};
  HDEV hdev = EngCtl_CreateDevice(&ded);
  HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{300, 200}, BMF_1BPP);
  ASSERT_TRUE(EngAssociateSurface(hs, hdev, HOOK_BITBLT | HOOK_COPYBITS));
  SURFOBJ* dev = EngLockSurface(hs);
  Surface page = MakeBitmap(300, 200, BMF_1BPP), direct = MakeBitmap(300, 200, BMF_1BPP);
  g_page = page.get();
  RECTL all{0, 0, 300, 200};
  // Both bitmaps start out as all ones, so the black shapes show and any difference comes from the
  // drawing route.
  EngEraseSurface(page.get(), &all, 1);
  EngEraseSurface(direct.get(), &all, 1);
  Brush black(EngBld_SolidBrush(0));
  // At one bit a pixel both edges fall inside a byte: 13 is bit 5 of byte 1 and 77 is bit 5 of
  // byte 9. Copies through the driver have to keep the neighbouring bits.
  RECTL box{13, 20, 77, 60};
  Path tri(EngBld_PathFromRect(&box));
  Clip clip(EngBld_ClipFromRects(&box, 1));
  POINTFIX star[3] = {{100 * 16, 10 * 16}, {290 * 16, 150 * 16}, {120 * 16, 190 * 16}};
  Path poly(EngBld_PathFromPoints(star, 3, TRUE));
  // The same calls run on the device surface and on a plain bitmap, which then serves as the
  // reference for every pixel.
  for (SURFOBJ* target : {dev, direct.get()}) {
    g_copies = 0;
    ASSERT_TRUE(EngBitBlt(target, nullptr, nullptr, nullptr, nullptr, &box, nullptr, nullptr, black.get(), nullptr, 0x5A5A));
    ASSERT_TRUE(EngFillPath(target, poly.get(), nullptr, black.get(), nullptr, R2_COPYPEN | (R2_COPYPEN << 8), FP_ALTERNATEMODE));
    ASSERT_TRUE(EngLineTo(target, nullptr, black.get(), 5, 195, 295, 100, nullptr, R2_COPYPEN | (R2_COPYPEN << 8)));
    if (target == dev) {
      // Three drawing calls at two copies each. The counter is reset for each target, and only the
      // device surface goes through the driver.
      EXPECT_EQ(g_copies, 6);  // read and write for each call
    }
  }
  for (LONG y = 0; y < 200; ++y)
    for (LONG x = 0; x < 300; ++x)
      ASSERT_EQ(EngCtl_GetPixel(page.get(), x, y), EngCtl_GetPixel(direct.get(), x, y)) << x << "," << y;
  // Erasing is for engine bitmaps only.
  EXPECT_FALSE(EngEraseSurface(dev, &all, 0));
  // The surface is deleted before the device it is associated with.
  EngDeleteSurface(hs);
  EngCtl_DeleteDevice(hdev);
  // Without a copy function the engine cannot draw on the device.
  DRVENABLEDATA none{DDI_DRIVER_VERSION_NT5, 0, nullptr};
  HDEV bare = EngCtl_CreateDevice(&none);
  HSURF hb = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
  EngAssociateSurface(hb, bare, 0);
  RECTL inside{1, 1, 5, 5};
  EXPECT_FALSE(EngBitBlt(EngLockSurface(hb), nullptr, nullptr, nullptr, nullptr, &inside, nullptr, nullptr, black.get(),
                         nullptr, 0xF0F0));
  EngDeleteSurface(hb);
  EngCtl_DeleteDevice(bare);
  // page is destroyed when the test ends, so the global must not keep pointing at it.
  g_page = nullptr;
}

}  // namespace
