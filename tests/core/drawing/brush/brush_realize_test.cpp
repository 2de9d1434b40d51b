// Brush realisation on the vector path, read back from the block the engine keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/drawing/brush_realize.h"
#include "contracts/device/renderer_entries.h"
#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/device/slot_table.h"
#include "core/transform/transform_block.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "plat/kernel.h"
#include "support/core/test_pdev.h"
#include "core/services/service_functions.h"

namespace {

// A global, because the slot takes a plain function that cannot see the fixture. It outlives a
// test, so a test that changes it sets it back to 8.
DWORD g_translateKind = 8;
DWORD TranslateKind(PDEV*, XLATEOBJ*, DWORD, DWORD) { return g_translateKind; }

// 99 is no hatch style, so a test in which the recorder was not called would show it.
ULONG g_seenHatch = 99;
BOOL RecordHatch(PDEV*, BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG iHatch) {
  g_seenHatch = iHatch;
  return TRUE;
}

// Puts TranslateKind into the driver's slot table and sets 24 bits for rendering and output; a
// test for another depth overrides these before it realises the brush. The accessors read the
// finished record through brush->pvRbrush.
class BrushRealize : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreTest_EnsureDriverHeap();
    pdev->slots.apfnSlot[GFX_TRANSLATECOLOR] = AsEntry(&TranslateKind);
    pdev->wRenderBpp = 24;
    pdev->wOutputBpp = 24;
    brush = EngBld_SolidBrush(0);
  }
  void TearDown() override { EngBld_DeleteBrush(brush); }
  // Reads pvRbrush afresh at each use, so after a second realisation the accessors follow whatever
  // the brush points to then.
  const DDI_RealizedBrush* Realized() const { return static_cast<const DDI_RealizedBrush*>(brush->pvRbrush); }
  const BYTE* Bits() const { return reinterpret_cast<const BYTE*>(Realized()) + kRealizedBrushBitsOffset; }
  // The colour table is found through the offset stored in the record, since its place depends on
  // how many pattern bytes come before it.
  const ULONG* Colours() const {
    return reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(Realized()) + Realized()->colorTableOffset);
  }
  TestPdev pdev;
  BRUSHOBJ* brush = nullptr;
};

// A 24-bit pattern of w x h pixels whose bytes count up, with the given stride.
struct Pattern {
  // Byte x of memory row y holds 16 * y + x + 1. With 15 bytes a row that gives 1 to 15, 17 to 31
  // and 33 to 47, so no two pixel bytes are equal, and the padding stays 0.
  Pattern(LONG w, LONG h, LONG stride, bool topDown) : bits(static_cast<size_t>(stride) * h) {
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w * 3; ++x) bits[static_cast<size_t>(y) * stride + x] = static_cast<BYTE>(16 * y + x + 1);
    // The bitmap is built over bits rather than over memory of its own, so the vector has to
    // outlive it; the destructor deletes the surface before the members go.
    hbm = EngCreateBitmap(SIZEL{w, h}, stride, BMF_24BPP, topDown ? BMF_TOPDOWN : 0, bits.data());
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  }
  ~Pattern() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
  // Byte k of pixel x of the pattern's row y (counted from the top).
  BYTE At(LONG y, LONG x, int k) const {
    // lDelta is negative for a bottom-up bitmap, where pvScan0 is the top row at the end of the
    // memory, so the offset is computed with a signed type.
    return static_cast<const BYTE*>(so->pvScan0)[static_cast<ptrdiff_t>(y) * so->lDelta + 3 * x + k];
  }
  std::vector<BYTE> bits;
  HBITMAP hbm = nullptr;
  SURFOBJ* so = nullptr;
};

TEST_F(BrushRealize, MonochromeHatchGetsBlackAndWhite) {
  pdev->wRenderBpp = 1;
  pdev->wOutputBpp = 1;
  // Neither entry is white, yet the record must hold black and white: on a one-bit device the
  // table's colours are not used.
  ULONG table[2] = {0x123456, 0x000000};  // the engine's order: lines, background
  XLATEOBJ xlo{1, XO_TABLE, PAL_INDEXED, PAL_RGB, 2, table};
  ASSERT_TRUE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, nullptr, nullptr, &xlo, 3));
  EXPECT_EQ(Realized()->hatch, 3u);
  EXPECT_EQ(Realized()->colorCount, 2u);
  // A hatch stores no pattern bytes, so the colours directly follow the 56 bytes of the header.
  EXPECT_EQ(Realized()->colorTableOffset, 56u);
  EXPECT_EQ(Colours()[0], 0x000000u);
  EXPECT_EQ(Colours()[1], 0xFFFFFFu);
}

TEST_F(BrushRealize, SerialNumbersCountEveryRealisation) {
  ULONG table[2] = {0, 0xFFFFFF};
  XLATEOBJ xlo{1, XO_TABLE, PAL_INDEXED, PAL_RGB, 2, table};
  ASSERT_TRUE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, nullptr, nullptr, &xlo, 0));
  // The number is copied out before the second call, because the record may be another one
  // afterwards.
  const DWORD first = Realized()->serial;
  ASSERT_TRUE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, nullptr, nullptr, &xlo, 0));
  EXPECT_EQ(Realized()->serial, first + 1);
}

// Kind 8 copies, kind 4 exchanges red and blue, any other kind translates; top-down and
// bottom-up patterns keep their row order in memory, rows packed to the computed row size
// even when the pattern's stride is wider.
TEST_F(BrushRealize, PatternRowsByKindOrderAndStride) {
  const LONG w = 5, h = 3;
  const DWORD rowBytes = DDI_BrushRowBytes(w, BMF_24BPP);
  // Five pixels take 15 bytes, rounded up to a multiple of four.
  ASSERT_EQ(rowBytes, 16u);
  for (bool topDown : {true, false}) {
    // 16 equals the packed row; 40 leaves 25 unused bytes after each row, which must not reach the
    // record.
    for (LONG stride : {16, 40}) {
      for (DWORD kind : {8u, 4u, 0u}) {
        SCOPED_TRACE(testing::Message() << "top-down " << topDown << " stride " << stride << " kind " << kind);
        g_translateKind = kind;
        Pattern p(w, h, stride, topDown);
        // Style 6 lies past the six hatches 0 to 5, so the brush comes from the pattern surface.
        ASSERT_TRUE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, p.so, nullptr, nullptr, 6));
        const DDI_RealizedBrush* rb = Realized();
        EXPECT_EQ(rb->bitsSize, rowBytes * h);
        EXPECT_EQ(rb->rowDelta, topDown ? 16 : -16);
        // Three rows of 16 bytes put the end of the bits at 56 + 48 = 104; without a colour table
        // this is also the record's size.
        EXPECT_EQ(rb->colorTableOffset, 56 + rowBytes * h);
        EXPECT_EQ(rb->size, 56 + rowBytes * h);
        for (LONG y = 0; y < h; ++y) {
          // In a bottom-up record the top row is stored last: row 0 of three is found at memory
          // row 3 - 1 - 0 = 2.
          const BYTE* row = Bits() + (topDown ? y : h - 1 - y) * rowBytes;
          for (LONG x = 0; x < w; ++x) {
            const BYTE* px = row + 3 * x;
            if (kind == 8) {
              for (int k = 0; k < 3; ++k) ASSERT_EQ(px[k], p.At(y, x, k));
            } else {  // kind 4, and the identity translation: blue, green, red become red, green, blue
              ASSERT_EQ(px[0], p.At(y, x, 2));
              ASSERT_EQ(px[1], p.At(y, x, 1));
              ASSERT_EQ(px[2], p.At(y, x, 0));
            }
          }
        }
      }
    }
  }
  g_translateKind = 8;
}

TEST_F(BrushRealize, RowsCloserThanARowAreRefused) {
  Pattern p(5, 3, 16, true);
  // A copy of the surface description is altered, so the real one is still intact when the pattern
  // is unlocked.
  SURFOBJ narrow = *p.so;
  narrow.lDelta = 12;  // less than the 15 bytes of a row
  EXPECT_FALSE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, &narrow, nullptr, nullptr, 6));
  // The size of the step counts, not its sign: a bottom-up surface with 12 bytes a row is refused
  // as well.
  narrow.lDelta = -12;
  EXPECT_FALSE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, &narrow, nullptr, nullptr, 6));
  EXPECT_FALSE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, nullptr, nullptr, nullptr, 6));  // no pattern
}

TEST_F(BrushRealize, ForceToBlackKeepsOnlyWhite) {
  pdev->bForceBlack = 1;
  g_translateKind = 8;
  Pattern p(2, 1, 8, true);
  BYTE* row = static_cast<BYTE*>(p.so->pvScan0);
  // The first pixel misses white by one in a single byte and must become black; the second is pure
  // white and stays.
  const BYTE pixels[6] = {255, 255, 254, 255, 255, 255};
  std::memcpy(row, pixels, 6);
  ASSERT_TRUE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, p.so, nullptr, nullptr, 6));
  EXPECT_EQ(std::vector<BYTE>(Bits(), Bits() + 6), (std::vector<BYTE>{0, 0, 0, 255, 255, 255}));
  // The background, one short of white, is stored first and turns black; the white lines come
  // second and stay white.
  ULONG table[2] = {0xFFFFFF, 0xFFFFFE};  // lines, background
  XLATEOBJ xlo{1, XO_TABLE, PAL_INDEXED, PAL_RGB, 2, table};
  ASSERT_TRUE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, nullptr, nullptr, &xlo, 1));
  EXPECT_EQ(Colours()[0], 0u);
  EXPECT_EQ(Colours()[1], 0xFFFFFFu);
}

// The engine gives a hatch's colours as lines then background; the record holds the background
// first, as every two-colour brush, while a pattern's table keeps the engine's order.
TEST_F(BrushRealize, HatchColoursAreStoredBackgroundFirst) {
  ULONG table[2] = {0x000080, 0xC0FFFF};
  XLATEOBJ xlo{1, XO_TABLE, PAL_INDEXED, PAL_RGB, 2, table};
  ASSERT_TRUE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, nullptr, nullptr, &xlo, 2));
  EXPECT_EQ(Colours()[0], 0xC0FFFFu);
  EXPECT_EQ(Colours()[1], 0x000080u);
  // One row of 8 one-bit pixels, padded to the four bytes that the stride of 4 states.
  BYTE row[4] = {0x5A};
  HBITMAP hbm = EngCreateBitmap(SIZEL{8, 1}, 4, BMF_1BPP, BMF_TOPDOWN, row);
  SURFOBJ* mono = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  ASSERT_NE(mono, nullptr);
  EXPECT_TRUE(DDI_RealizeBrushDefault(pdev.get(), brush, nullptr, mono, nullptr, &xlo, 6));
  EngUnlockSurface(mono);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  // The same table as for the hatch above, now unswapped: the exchange belongs to hatches alone.
  EXPECT_EQ(Colours()[0], 0x000080u);
  EXPECT_EQ(Colours()[1], 0xC0FFFFu);
}

TEST_F(BrushRealize, EntryRotatesHatchesWithTheQuarterTurnedPage) {
  pdev->slots.apfnSlot[GFX_REALIZEBRUSH] = AsEntry(&RecordHatch);
  TransformBlock xf{};
  xf.xf.ulAngle = 90;
  pdev->pXform = &xf;
  pdev->bXformMode = 1;
  SURFOBJ target{};
  // DrvRealizeBrush finds the device through the target surface, so a bare SURFOBJ with this one
  // field is enough.
  target.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
  // A quarter turn exchanges horizontal with vertical (0 and 1) and the two diagonals (2 and 3);
  // the two crosses look the same after it.
  const ULONG expected[6] = {1, 0, 3, 2, 4, 5};
  for (ULONG style = 0; style < 6; ++style) {
    ASSERT_TRUE(DrvRealizeBrush(brush, &target, nullptr, nullptr, nullptr, style));
    EXPECT_EQ(g_seenHatch, expected[style]);
  }
  // With the transform still in place but no rotation, the style must pass through unchanged.
  xf.xf.ulAngle = 0;
  ASSERT_TRUE(DrvRealizeBrush(brush, &target, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(g_seenHatch, 0u);
  // xf is a local variable, so the device must not keep pointing to it.
  pdev->pXform = nullptr;
  // A surface with no device attached is refused before a slot is called, with an error code the
  // caller can read.
  SURFOBJ stranger{};
  SetLastError(0);
  EXPECT_FALSE(DrvRealizeBrush(brush, &stranger, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// On the raster path the renderer object realises the brush, with the engine's own surfaces
// even while the page transform wraps them, and the hatch turned with the page.
struct RendererRealisation {
  BRUSHOBJ* brush = nullptr;
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;
  ULONG hatch = 99;
  int calls = 0;
};
RendererRealisation g_renderer;
BOOL RendererRealize(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ*, ULONG iHatch) {
  // The initialisers are evaluated before the assignment, so the count goes on from the previous
  // value while the other fields are replaced.
  g_renderer = {pbo, psoTarget, psoPattern, iHatch, g_renderer.calls + 1};
  return TRUE;
}

TEST_F(BrushRealize, RasterPathAsksTheRendererWithTheEnginesObjects) {
  // The renderer is a table of entry points; the test fills in the single one that brush
  // realisation needs.
  PFN renderer[RDR_ENTRY_COUNT] = {};
  renderer[RDR_ENTRY_REALIZE_BRUSH] = AsEntry(&RendererRealize);
  pdev->pRenderer = renderer;
  pdev->dwDrawingPath = 1;
  // The real default goes into the slot, so the call runs from DrvRealizeBrush through the default
  // to the renderer.
  pdev->slots.apfnSlot[GFX_REALIZEBRUSH] = AsEntry(&DDI_RealizeBrushDefault);
  SURFOBJ target{};
  target.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
  Pattern p(8, 8, 24, true);
  ASSERT_TRUE(DrvRealizeBrush(brush, &target, p.so, nullptr, nullptr, 6));
  EXPECT_EQ(g_renderer.calls, 1);
  EXPECT_EQ(g_renderer.brush, brush);
  EXPECT_EQ(g_renderer.target, &target);
  EXPECT_EQ(g_renderer.pattern, p.so);
  EXPECT_EQ(brush->pvRbrush, nullptr) << "the core builds no block of its own";

  TransformBlock xf{};
  xf.xf.ulAngle = 90;
  pdev->pXform = &xf;
  pdev->bXformMode = 1;
  // The quarter turn makes hatch 0 arrive as 1, while target and pattern must still be the objects
  // passed in.
  ASSERT_TRUE(DrvRealizeBrush(brush, &target, p.so, nullptr, nullptr, 0));
  EXPECT_EQ(g_renderer.calls, 2);
  EXPECT_EQ(g_renderer.target, &target) << "the wrapper's engine surface";
  EXPECT_EQ(g_renderer.pattern, p.so);
  EXPECT_EQ(g_renderer.hatch, 1u);
  // The transform is taken off before xf goes out of scope, and the last check then runs without
  // it.
  pdev->bXformMode = 0;
  pdev->pXform = nullptr;

  // Without a renderer the raster path has to fail, not fall back to a record built by the core;
  // the count of 2 shows that the old entry was not called.
  pdev->pRenderer = nullptr;
  EXPECT_FALSE(DDI_RealizeBrushDefault(pdev.get(), brush, &target, p.so, nullptr, nullptr, 6));
  EXPECT_EQ(g_renderer.calls, 2);
}

}  // namespace
