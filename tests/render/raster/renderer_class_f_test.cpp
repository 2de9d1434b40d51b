// The engine renderer on real band pixels: its band fit, the erase of a one-bit rectangle, the
// inversion and emission of every band (erased afterwards, whatever the band output answered),
// the ink scan and the page-aligned pattern origin.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "contracts/function_cast.h"
#include "render/raster/renderer_factory.h"
#include "plat/engine_draw.h"
#include "plat/engine_types.h"
#include "plat/kernel_control.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/renderer_class_f.h"
#include "render/raster/renderer_request.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

using rastertest::RasterDevice;

constexpr DWORD kEngineMono = 0x211;
constexpr DWORD kEngineColour = 0x228;
constexpr DWORD kInvert = 0x40000000;

struct Emitted {
  POINTL origin;
  std::vector<BYTE> bits;
};
std::vector<Emitted> g_emitted;
BOOL g_bandResult = TRUE;

BOOL CaptureBand(PDEV*, SURFOBJ* pso, POINTL* pptlOrigin) {
  const auto* bits = static_cast<const BYTE*>(pso->pvScan0);
  g_emitted.push_back({*pptlOrigin, std::vector<BYTE>(bits, bits + pso->lDelta * pso->sizlBitmap.cy)});
  return g_bandResult;
}

class EngineRenderer : public ::testing::Test {
 protected:
  void TearDown() override {
    if (Rnd_Object(dev.pdev()) != nullptr) {
      Call<void (*)(PDEV*)>(RND_SLOT_DISABLE_SURFACE)(dev.pdev());
      Rnd_DeleteRenderer(dev.pdev());
    }
    XlSetAvailablePhysicalMemory(0);
    g_emitted.clear();
    g_bandResult = TRUE;
  }

  template <typename F>
  F Call(DWORD slot) {
    return EntryAs<F>(Rnd_Method(Rnd_Object(dev.pdev()), slot));
  }

  // A renderer of the mode flags with its band surface for a page, the band's surface object
  // owned by the test's PDEV as the engine's association makes it.
  SURFOBJ* Enable(DWORD flMode, LONG cx, LONG cy, LONG lRowGranularity = 0) {
    EXPECT_TRUE(Rnd_CreateRenderer(dev.pdev(), flMode, 0));
    std::memset(&request, 0, sizeof(request));
    request.cbSize = sizeof(request);
    request.cx = static_cast<DWORD>(cx);
    request.cy = static_cast<DWORD>(cy);
    request.dwRenderer[RND_REQ_ROW_GRANULARITY] = static_cast<DWORD>(lRowGranularity);
    request.flRenderMode = flMode;
    HSURF hsurf = Call<HSURF (*)(PDEV*, SurfaceRequest*)>(RND_SLOT_ENABLE_SURFACE)(dev.pdev(), &request);
    if (hsurf == nullptr) return nullptr;
    dev.pdev()->hSurface = hsurf;
    dev.pdev()->pfnPdlHook.dwHook17Result = AsEntry(CaptureBand);
    SURFOBJ* band = EngLockSurface(hsurf);
    band->dhpdev = reinterpret_cast<DHPDEV>(dev.pdev());
    return band;
  }

  BOOL SendPage(SURFOBJ* band) { return Call<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_SEND_PAGE)(dev.pdev(), band); }

  RasterDevice dev;
  SurfaceRequest request{};
};

// A device enabled again by a reset gets no start of document: its band starts as paper.
TEST_F(EngineRenderer, ANewBandIsPaperBeforeAnyStartOfDocument) {
  for (DWORD flMode : {0x211u, 0x218u}) {
    SURFOBJ* band = Enable(flMode, 40, 8);
    ASSERT_NE(band, nullptr);
    const auto* bits = static_cast<const BYTE*>(band->pvScan0);
    const LONG cbRow = band->lDelta < 0 ? -band->lDelta : band->lDelta;
    for (LONG y = 0; y < band->sizlBitmap.cy; ++y) {
      const LONG cbPixels = flMode == 0x211u ? 40 / 8 : 40 * 3;
      for (LONG i = 0; i < cbPixels && i < cbRow; ++i) EXPECT_EQ(bits[y * band->lDelta + i], 0xFF) << flMode << " " << y;
    }
    EngUnlockSurface(band);
    TearDown();
  }
}

TEST_F(EngineRenderer, ErasingAOneBitRectangleTouchesOnlyItsPixels) {
  SURFOBJ* band = Enable(kEngineMono, 64, 40);
  ASSERT_NE(band, nullptr);
  std::memset(band->pvBits, 0, band->cjBits);
  const RECTL aligned = {8, 10, 24, 12};
  EXPECT_TRUE(Call<BOOL (*)(PDEV*, SURFOBJ*, const RECTL*)>(RND_SLOT_ERASE_SURFACE)(dev.pdev(), band, &aligned));
  const RECTL partial = {3, 20, 13, 21};
  EXPECT_TRUE(Call<BOOL (*)(PDEV*, SURFOBJ*, const RECTL*)>(RND_SLOT_ERASE_SURFACE)(dev.pdev(), band, &partial));
  for (LONG y = 0; y < 40; ++y) {
    const BYTE* row = static_cast<const BYTE*>(band->pvScan0) + y * band->lDelta;
    for (LONG b = 0; b < band->lDelta; ++b) {
      BYTE want = 0;
      if ((y == 10 || y == 11) && (b == 1 || b == 2)) want = 0xFF;
      if (y == 20 && b == 0) want = 0x1F;  // pixels 3 to 7
      if (y == 20 && b == 1) want = 0xF8;  // pixels 8 to 12
      EXPECT_EQ(row[b], want) << "row " << y << " byte " << b;
    }
  }
}

TEST_F(EngineRenderer, EveryBandIsEmittedInvertedAndErasedWhateverTheOutputSays) {
  SURFOBJ* band = Enable(kEngineMono | kInvert, 16, 4);
  ASSERT_NE(band, nullptr);
  auto* bits = static_cast<BYTE*>(band->pvScan0);
  bits[0] = 0xF0;  // pixels 0..3 white, 4..7 black in the engine's one-bit format
  bits[1] = 0xFF;
  g_bandResult = FALSE;
  EXPECT_FALSE(SendPage(band));
  ASSERT_EQ(g_emitted.size(), 1u);
  EXPECT_EQ(g_emitted[0].origin.x, 0);
  EXPECT_EQ(g_emitted[0].origin.y, 0);
  // Inverted before it went out: ink is a set bit.
  EXPECT_EQ(g_emitted[0].bits[0], 0x0F);
  EXPECT_EQ(g_emitted[0].bits[1], 0x00);
  // Erased to white afterwards although the output refused the band.
  for (ULONG i = 0; i < band->cjBits; ++i) EXPECT_EQ(bits[i], 0xFF) << i;
}

TEST_F(EngineRenderer, InkBoundsOfTheBand) {
  SURFOBJ* band = Enable(kEngineColour, 40, 20);
  ASSERT_NE(band, nullptr);
  auto* bits = static_cast<BYTE*>(band->pvScan0);
  std::memset(bits, 0xFF, band->cjBits);
  for (LONG y = 5; y < 8; ++y) {
    for (LONG x = 10; x < 20; ++x) bits[y * band->lDelta + 3 * x + 1] = 0x80;
  }
  const RECTL whole = {0, 0, 40, 20};
  Rnd_SetDrawnBounds(Rnd_State(dev.pdev()), &whole);
  RECTL ink{};
  auto inkBounds = Call<BOOL (*)(PDEV*, SURFOBJ*, RECTL*, const RECTL*)>(RND_SLOT_GET_INK_BOUNDS);
  ASSERT_TRUE(inkBounds(dev.pdev(), band, &ink, nullptr));
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 20);
  EXPECT_EQ(ink.bottom, 8);
  // Outside the asked rectangle there is none.
  const RECTL corner = {30, 10, 40, 20};
  EXPECT_FALSE(inkBounds(dev.pdev(), band, &ink, &corner));
  EXPECT_EQ(ink.right, 0);
}

TEST_F(EngineRenderer, ShortMemoryShortensTheBandToTheRowGranularity) {
  XlSetAvailablePhysicalMemory(1 << 20);
  // 1024 one-bit pixels are 128 bytes a row; a buffer of 4 MiB holds 32768 of them, 32736 in
  // whole steps of 48.
  SURFOBJ* band = Enable(kEngineMono, 1024, 100000, 48);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->sizlBitmap.cy, 32736);
  EXPECT_EQ(request.cy, 32736u);
  const RendererBandState& state = Rnd_State(dev.pdev())->band;
  EXPECT_EQ(state.bBanded, 1);
  EXPECT_EQ(state.cBands, 4);
}

TEST_F(EngineRenderer, PatternBrushOriginFollowsTheBand) {
  XlSetAvailablePhysicalMemory(1 << 20);
  ASSERT_NE(Enable(kEngineMono, 1024, 100000, 100), nullptr);
  Rnd_State(dev.pdev())->band.ptlCurrent = {0, 300};
  DWORD realised[5] = {20, 0, 1, 8, 8};
  BRUSHOBJ pattern{0xFFFFFFFF, realised, 0};
  const POINTL given = {3, 3};
  const POINTL origin = RndF_BrushOrigin(dev.pdev(), &pattern, &given);
  EXPECT_EQ(origin.x, 8);
  EXPECT_EQ(origin.y, 4);
  BRUSHOBJ solid{0x000000, nullptr, 0};
  const POINTL kept = RndF_BrushOrigin(dev.pdev(), &solid, &given);
  EXPECT_EQ(kept.x, 3);
  EXPECT_EQ(kept.y, 3);
}

}  // namespace
