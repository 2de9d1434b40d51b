// Renderer classes B to F on a real PDEV with their real modules from the build's driver
// directory: the factory's choice, the worked figures of band sizing, erasing and brush origins,
// the map of class B, and the band loop's faults (a band the output refuses, a band always
// erased after it was handed on).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/device/device_surface.h"
#include "core/entry/function_cast.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/errors.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "render/raster/classes/renderer_class_b.h"
#include "render/raster/classes/renderer_class_c.h"
#include "render/raster/classes/renderer_class_de.h"
#include "render/raster/classes/renderer_class_f.h"
#include "render/raster/classes/request_module.h"
#include "render/raster/renderer_object.h"
#include "render/raster/renderer_request.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

using rastertest::RasterDevice;

// The band each band output saw: its origin and its rows as they were handed on.
struct SeenBand {
  POINTL origin;
  LONG cx, cy, cbRow;
  std::vector<BYTE> bits;
};
std::vector<SeenBand> g_seen;
BOOL g_bandResult = TRUE;

BOOL CaptureBand(PDEV*, SURFOBJ* pso, POINTL* pptl) {
  SeenBand band{*pptl, pso->sizlBitmap.cx, pso->sizlBitmap.cy, pso->lDelta < 0 ? -pso->lDelta : pso->lDelta, {}};
  for (LONG y = 0; y < band.cy; ++y) {
    const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + static_cast<LONG_PTR>(y) * pso->lDelta;
    band.bits.insert(band.bits.end(), row, row + band.cbRow);
  }
  g_seen.push_back(std::move(band));
  return g_bandResult;
}

// A device whose renderer modules are those of the build.
class ClassDevice {
 public:
  ClassDevice() : dir_(XlUtf16FromUtf8(std::getenv("XL_DRIVER_DIR") != nullptr ? std::getenv("XL_DRIVER_DIR") : "")) {
    dev_.pdev()->pszDriverDir = dir_.data();
    dev_.pdev()->pfnPdlHook.dwHook17Result = AsEntry(CaptureBand);
    g_seen.clear();
    g_bandResult = TRUE;
  }
  ~ClassDevice() {
    if (dev_.pdev()->pRenderer != nullptr) {
      if (auto disable = EntryAs<void (*)(PDEV*)>(Rnd_Method(Rnd_Object(dev_.pdev()), RND_SLOT_DISABLE_SURFACE))) {
        disable(dev_.pdev());
      }
      Rnd_DeleteRenderer(dev_.pdev());
    }
    dev_.pdev()->pszDriverDir = nullptr;
  }
  PDEV* pdev() const { return dev_.pdev(); }
  SIZE_T LiveBlocks() const { return dev_.LiveBlocks(); }

  template <typename F>
  F Method(DWORD iSlot) const {
    return EntryAs<F>(Rnd_Method(Rnd_Object(pdev()), iSlot));
  }

  // Creates the renderer and its surface for a page; the engine's surface object for it.
  bool Enable(DWORD flMode, LONG cx, LONG cy, DWORD flRequest = 0) {
    if (!Rnd_CreateRenderer(pdev(), flMode, 0)) return false;
    SurfaceRequest request{};
    request.cbSize = sizeof(request);
    request.cx = static_cast<DWORD>(cx);
    request.cy = static_cast<DWORD>(cy);
    request.flRenderMode = flMode | flRequest;
    hsurf_ = Method<HSURF (*)(PDEV*, SurfaceRequest*)>(RND_SLOT_ENABLE_SURFACE)(pdev(), &request);
    if (hsurf_ == nullptr) return false;
    surface_ = *EngLockSurface(hsurf_);
    surface_.dhpdev = reinterpret_cast<DHPDEV>(pdev());
    return true;
  }
  SURFOBJ* surface() { return &surface_; }

 private:
  RasterDevice dev_;
  std::u16string dir_;
  HSURF hsurf_ = nullptr;
  SURFOBJ surface_{};
};

CLIPOBJ RectClip(const RECTL& r) {
  CLIPOBJ clip{};
  clip.rclBounds = r;
  clip.iDComplexity = DC_RECT;
  clip.iFComplexity = FC_RECT;
  return clip;
}

bool Bit(const std::vector<BYTE>& bits, LONG cbRow, LONG x, LONG y) {
  return (bits[static_cast<size_t>(y) * cbRow + x / 8] >> (7 - x % 8)) & 1;
}

// ---- the factory ----

struct FactoryCase {
  DWORD flMode;
  DWORD dwModeId;
  WORD wPlanes, wBits;
  bool bWrapped;
};

TEST(RendererClasses, TheFactoryBuildsEachClassWithTheRecordItsFlagsChoose) {
  const FactoryCase cases[] = {
      {0x111, RNDC_MODE_BILEVEL, 1, 1, false},         {0x121, RNDC_MODE_BILEVEL_PLANES, 4, 1, false},
      {0x118, RNDC_MODE_GRAY8, 1, 8, true},            {0x128, RNDC_MODE_RGB, 1, 24, true},
      {0x2000128, RNDC_MODE_RGB, 1, 24, false},        {0x418, 1, 1, 8, false},
      {0x411, 6, 1, 1, false},                          {0x40000424, 5, 4, 4, false},
      {0x211, 1, 1, 1, false},                          {0x228, 5, 1, 24, false},
  };
  for (const FactoryCase& c : cases) {
    ClassDevice dev;
    ASSERT_TRUE(Rnd_CreateRenderer(dev.pdev(), c.flMode, 0)) << std::hex << c.flMode;
    const RendererStateHead* head = Rnd_State(dev.pdev());
    EXPECT_EQ(head->record.dwModeId, c.dwModeId) << std::hex << c.flMode;
    EXPECT_EQ(dev.Method<WORD (*)(PDEV*)>(RND_SLOT_GET_PLANES)(dev.pdev()), c.wPlanes) << std::hex << c.flMode;
    EXPECT_EQ(dev.Method<WORD (*)(PDEV*)>(RND_SLOT_GET_BITS_PER_PIXEL)(dev.pdev()), c.wBits) << std::hex << c.flMode;
    EXPECT_EQ(Rnd_Object(dev.pdev())->pInner != nullptr, c.bWrapped) << std::hex << c.flMode;
    Rnd_DeleteRenderer(dev.pdev());
    EXPECT_EQ(dev.LiveBlocks(), 0u);
  }
}

TEST(RendererClasses, FlagsWithoutARecordFailWithInvalidParameterAndLeaveNothing) {
  for (DWORD flMode : {0x100u, 0x400u, 0x200u, 0x40000400u}) {
    ClassDevice dev;
    SetLastError(0);
    EXPECT_FALSE(Rnd_CreateRenderer(dev.pdev(), flMode, 0)) << std::hex << flMode;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(dev.pdev()->pRenderer, nullptr);
    EXPECT_EQ(dev.LiveBlocks(), 0u);
  }
}

// ---- class C and its module ----

TEST(ModeModuleRenderer, InvertedOneBitBandCarriesInkWhereThePaintWasAndIsErasedAfterwards) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x40000111, 64, 32));
  CLIPOBJ clip = RectClip({8, 4, 24, 10});
  BRUSHOBJ black{0, nullptr, 0};
  auto paint = dev.Method<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(RND_SLOT_PAINT);
  ASSERT_TRUE(paint(dev.surface(), &clip, &black, nullptr, 0x0D0D));
  auto send = dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_SEND_PAGE);
  ASSERT_TRUE(send(dev.pdev(), dev.surface()));
  ASSERT_EQ(g_seen.size(), 1u);
  const SeenBand& band = g_seen[0];
  EXPECT_EQ(band.cx, 64);
  EXPECT_EQ(band.cy, 32);
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 64; ++x) {
      EXPECT_EQ(Bit(band.bits, band.cbRow, x, y), x >= 8 && x < 24 && y >= 4 && y < 10) << x << "," << y;
    }
  }
  // The band buffer is paper again for the next band: set bits, before inversion.
  SURFOBJ info{};
  ASSERT_TRUE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_SURFACE_INFO)(dev.pdev(), &info));
  const auto* row = static_cast<const BYTE*>(info.pvScan0) + 5 * info.lDelta;
  EXPECT_EQ(row[1], 0xFF);
  EXPECT_EQ(row[2], 0xFF);
}

TEST(ModeModuleRenderer, ABandTheOutputRefusesFailsNextBandAndIsErasedAllTheSame) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x128 | 0x2000000, 16, 8));
  CLIPOBJ clip = RectClip({0, 0, 16, 8});
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  auto paint = dev.Method<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(RND_SLOT_PAINT);
  ASSERT_TRUE(paint(dev.surface(), &clip, &red, nullptr, 0x0D0D));
  g_bandResult = FALSE;
  POINTL origin = {0, 0};
  EXPECT_FALSE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(RND_SLOT_NEXT_BAND)(dev.pdev(), dev.surface(), &origin));
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].bits[0], 0xFF);  // red: red byte full, the others empty
  EXPECT_EQ(g_seen[0].bits[1], 0x00);
  SURFOBJ info{};
  ASSERT_TRUE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_SURFACE_INFO)(dev.pdev(), &info));
  EXPECT_EQ(static_cast<const BYTE*>(info.pvScan0)[1], 0xFF);
}

TEST(ModeModuleRenderer, ABandWithNothingDrawnIsNotHandedOnUnlessEveryBandIsAskedFor) {
  for (DWORD flRequest : {0u, static_cast<DWORD>(RND_REQ_FLAG_ALWAYS_EMIT)}) {
    ClassDevice dev;
    ASSERT_TRUE(dev.Enable(0x111, 32, 8, flRequest));
    EXPECT_TRUE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_SEND_PAGE)(dev.pdev(), dev.surface()));
    EXPECT_EQ(g_seen.size(), flRequest != 0 ? 1u : 0u);
  }
}

TEST(ModeModuleRenderer, AModuleThatCutsTheBandBandsThePageOrFailsWhenTheExactBandIsAskedFor) {
  // Short of memory, with the module's own share above the 16 MiB floor, the buffer holds fewer
  // rows than the page: the module cuts the band.
  XlSetAvailablePhysicalMemory(1 << 20);
  {
    ClassDevice dev;
    ASSERT_TRUE(dev.Enable(0x111, 100, 60000));
    const RendererStateHead* head = Rnd_State(dev.pdev());
    EXPECT_EQ(head->band.bBanded, 1);
    EXPECT_LT(head->cyBand, 60000);
    EXPECT_EQ(head->band.cBands, (60000 + head->cyBand - 1) / head->cyBand);
  }
  {
    ClassDevice dev;
    EXPECT_FALSE(dev.Enable(0x111, 100, 60000, RND_REQ_FLAG_EXACT_BAND));
  }
  XlSetAvailablePhysicalMemory(0);
}

TEST(ModeModuleRenderer, TheBufferFollowsTheMemoryButNeverFallsBelowSixteenMebibytes) {
  EXPECT_EQ(RndC_BufferSize(1, 1, 4960, 7016, 0, 1ull << 40), 620u * 7016u);
  EXPECT_EQ(RndC_BufferSize(24, 1, 4960, 7016, 0, 1ull << 20), 0x1000000u);
  // Halved in its row part, rounding up, until it fits.
  EXPECT_EQ(RndC_BufferSize(8, 1, 8192, 8192, 1000, 40'000'000), 8192ull * 8192 / 2 + 1000);
}

// ---- class B's map ----

TEST(ColourUseRenderer, ThePaintIsMarkedAsGraphicsOnTheMap) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x128, 64, 16));
  CLIPOBJ clip = RectClip({16, 2, 40, 6});
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  auto paint = dev.Method<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(RND_SLOT_PAINT);
  ASSERT_TRUE(paint(dev.surface(), &clip, &red, nullptr, 0x0D0D));
  SURFOBJ map{};
  const ULONG ulUse = dev.Method<ULONG (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_AUX_SURFACE_INFO)(dev.pdev(), &map);
  EXPECT_EQ(ulUse, 0x40000000u | RNDB_MARK_GRAPHICS);
  ASSERT_NE(map.pvScan0, nullptr);
  const LONG cbPlane = map.lDelta / 4;
  for (LONG y = 0; y < 16; ++y) {
    const auto* row = static_cast<const BYTE*>(map.pvScan0) + static_cast<LONG_PTR>(y) * map.lDelta;
    for (LONG x = 0; x < 64; ++x) {
      const bool bInside = x >= 16 && x < 40 && y >= 2 && y < 6;
      EXPECT_EQ((row[x / 8] >> (7 - x % 8)) & 1, bInside ? 1 : 0) << x << "," << y;             // graphics plane
      EXPECT_EQ((row[cbPlane + x / 8] >> (7 - x % 8)) & 1, 0) << x << "," << y;                // no text
    }
  }
  // The next band's map starts empty.
  POINTL origin = {0, 0};
  dev.Method<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(RND_SLOT_NEXT_BAND)(dev.pdev(), dev.surface(), &origin);
  EXPECT_EQ(dev.Method<ULONG (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_AUX_SURFACE_INFO)(dev.pdev(), &map), 0x40000000u);
  EXPECT_EQ(static_cast<const BYTE*>(map.pvScan0)[(4 * map.lDelta) + 2], 0x00);
}

TEST(ColourUseRenderer, AnInvertingBlitIsCountedAndTheMapCorrectedWhenItIsRead) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x128, 32, 8));
  RECTL rcl = {0, 0, 32, 8};
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  auto blt = dev.Method<BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                 BRUSHOBJ*, POINTL*, ROP4)>(RND_SLOT_BIT_BLT);
  ASSERT_TRUE(blt(dev.surface(), nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, &red, nullptr, 0x5A5A));
  SURFOBJ map{};
  const ULONG ulUse = dev.Method<ULONG (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_AUX_SURFACE_INFO)(dev.pdev(), &map);
  // The inversion is folded into the planes: the fourth plane is all set, the word keeps the
  // graphics mark.
  EXPECT_EQ(ulUse, 0x40000000u | RNDB_MARK_GRAPHICS);
  const LONG cbPlane = map.lDelta / 4;
  for (LONG y = 0; y < 8; ++y) {
    const auto* row = static_cast<const BYTE*>(map.pvScan0) + static_cast<LONG_PTR>(y) * map.lDelta;
    for (LONG i = 0; i < cbPlane; ++i) EXPECT_EQ(row[3 * cbPlane + i], 0xFF);
  }
}

TEST(ColourUseRenderer, WithoutColourInformationThereIsNoMapAndNoMoreMemory) {
  ClassDevice b, c;
  ASSERT_TRUE(b.Enable(0x128, 64, 16, RND_REQ_FLAG_NO_COLOUR_INFO));
  SURFOBJ map{};
  EXPECT_EQ(b.Method<ULONG (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_AUX_SURFACE_INFO)(b.pdev(), &map), 0u);
  ASSERT_TRUE(c.Enable(0x2000128, 64, 16));
  SurfaceRequest request{};
  request.cx = 64;
  request.cy = 16;
  request.flRenderMode = RND_REQ_FLAG_NO_COLOUR_INFO;
  const ULONG cbB = b.Method<ULONG (*)(PDEV*, SurfaceRequest*)>(RND_SLOT_QUERY_MEMORY)(b.pdev(), &request);
  const ULONG cbC = c.Method<ULONG (*)(PDEV*, SurfaceRequest*)>(RND_SLOT_QUERY_MEMORY)(c.pdev(), &request);
  EXPECT_EQ(cbB, cbC);
  EXPECT_GT(cbB, 0u);
  request.flRenderMode = 0;
  EXPECT_GT(b.Method<ULONG (*)(PDEV*, SurfaceRequest*)>(RND_SLOT_QUERY_MEMORY)(b.pdev(), &request), cbC);
}

TEST(ColourUseRenderer, AReplayThatFailsLeavesTheDrawnCallSucceeded) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x128, 16, 16));
  // The map's module loses its paint entry: every replay of a paint fails.
  auto* state = reinterpret_cast<RendererStateB*>(Rnd_State(dev.pdev()));
  ASSERT_NE(state->b.apfnModule, nullptr);
  state->b.apfnModule[MM_ENTRY_PAINT] = nullptr;
  CLIPOBJ clip = RectClip({0, 0, 8, 8});
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  auto paint = dev.Method<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(RND_SLOT_PAINT);
  EXPECT_TRUE(paint(dev.surface(), &clip, &red, nullptr, 0x0D0D));
  // The page itself holds the paint.
  SURFOBJ info{};
  ASSERT_TRUE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_SURFACE_INFO)(dev.pdev(), &info));
  EXPECT_EQ(static_cast<const BYTE*>(info.pvScan0)[0], 0xFF);
  EXPECT_EQ(static_cast<const BYTE*>(info.pvScan0)[1], 0x00);
}

TEST(ColourUseRenderer, StrokeAndFillIsLeftToTheEngine) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x128, 16, 16));
  auto fn = dev.Method<BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                                FLONG)>(RND_SLOT_STROKE_AND_FILL_PATH);
  EXPECT_FALSE(fn(dev.surface(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D, 0));
}

struct ReductionCase {
  ULONG ulBrush;
  DWORD dwIn;       // mix or ROP3
  DWORD dwOut;      // reduced mix (both bytes) or Paint mix of the reduced ROP3
  bool bInverted;
};

TEST(ColourUseRenderer, MixesAndRasterOperationsReduceToWhatTheyDoToTheMap) {
  const ReductionCase mixes[] = {
      {0xFFFFFF, 13, 0x0D0D, false},  // a white pen copied clears marks
      {0x0000FF, 13, 0x0D0D, false},
      {0x000000, 6, 0x0606, true},    // invert
      {0x0000FF, 11, 0x0B0B, false},  // no operation
      {0x000000, 7, 0x0B0B, false},   // XOR pen with black keeps the destination
      {0xFFFFFF, 7, 0x0606, true},    // XOR pen with white: invert
  };
  for (const ReductionCase& c : mixes) {
    BOOL bInverted = FALSE;
    EXPECT_EQ(RndB_ReduceMix(static_cast<MIX>(c.dwIn | c.dwIn << 8), c.ulBrush, &bInverted), c.dwOut) << c.dwIn;
    EXPECT_EQ(bInverted != 0, c.bInverted) << c.dwIn;
  }
  const ReductionCase rops[] = {
      {0x0000FF, 0xF0, 13, false},  // pattern copy with red: copy the pen
      {0x0000FF, 0x5A, 6, true},    // pattern XOR destination: inversion
      {0xFFFFFF, 0xCC, 13, false},  // a source copy marks its whole area
      {0x000000, 0x88, 0, false},   // AND with the source: still a blit on the map
      {0x000000, 0x00, 13, false},
  };
  for (const ReductionCase& c : rops) {
    BOOL bInverted = FALSE;
    const BYTE reduced = RndB_ReduceRop3(static_cast<BYTE>(c.dwIn), c.ulBrush, &bInverted);
    EXPECT_EQ(RndB_PaintMixOfRop3(reduced), c.dwOut) << std::hex << c.dwIn;
    EXPECT_EQ(bInverted != 0, c.bInverted) << std::hex << c.dwIn;
  }
}

TEST(ColourUseRenderer, MarksFollowTheKindOfTheCallAndLeaveWhiteUnmarked) {
  EXPECT_EQ(RndB_MarkOfColour(0xFFFFFF, RNDB_KIND_TEXT), 0u);
  EXPECT_EQ(RndB_MarkOfColour(0x123456, RNDB_KIND_IMAGE), RNDB_MARK_IMAGE);
  EXPECT_EQ(RndB_MarkOfColour(0x123456, RNDB_KIND_GRAPHICS), RNDB_MARK_GRAPHICS);
  EXPECT_EQ(RndB_MarkOfColour(0x123456, RNDB_KIND_TEXT), RNDB_MARK_TEXT);
  EXPECT_EQ(RndB_MarkOfColour(0x123456, RNDB_KIND_TEXT | RNDB_KIND_BRUSH), 0xFFFFFFFFu);
  EXPECT_EQ(RndB_MarkOfFlags(0), RNDB_MARK_IMAGE);
  EXPECT_EQ(RndB_MarkOfFlags(RNDB_KIND_TEXT | RNDB_KIND_BRUSH), RNDB_MARK_TEXT);
}

// ---- classes D and E ----

TEST(PageModuleRenderers, BandRowsFollowTheGranularity) {
  struct Case {
    LONG lExtent, lGranularity, cRows;
  };
  for (const Case& c : {Case{0, 0, 256}, Case{0, 300, 300}, Case{0, 48, 240}, Case{100, 8, 100}}) {
    const RndDEBandRows rows = RndDE_ComputeBandRows(1, 4, 4960, c.lExtent, c.lGranularity, 1ull << 40);
    EXPECT_EQ(rows.cRows, c.cRows) << c.lGranularity;
    // Four planes of one bit and the four-bit attribute row.
    EXPECT_EQ(rows.cbRow, 620u * 4 + 2480u);
    EXPECT_EQ(rows.cbBuffer, rows.cbRow * static_cast<SIZE_T>(c.cRows));
  }
  // Short of memory, a buffer above 16 MiB is cut to whole granules of rows.
  const RndDEBandRows rows = RndDE_ComputeBandRows(24, 1, 100000, 0, 8, 1000);
  EXPECT_LE(rows.cbBuffer, 0x1000000u);
  EXPECT_EQ(rows.cRows % 8, 0);
}

TEST(PageModuleRenderers, TheSurfaceIsLimitedByOrientationInWholeBands) {
  const RndDESurfaceSize a4 = RndDE_LimitSurface({4960, 7016}, 0, 256);
  EXPECT_EQ(a4.sizl.cy, 7016);
  EXPECT_FALSE(a4.bBanded);
  const RndDESurfaceSize tall = RndDE_LimitSurface({4960, 140000}, 0, 256);
  EXPECT_EQ(tall.sizl.cy, 65536);
  EXPECT_TRUE(tall.bBanded);
  const RndDESurfaceSize turned = RndDE_LimitSurface({40000, 4960}, 90, 300);
  EXPECT_EQ(turned.sizl.cx, 0x7F00 - 0x7F00 % 300);
  EXPECT_TRUE(turned.bBanded);
  const RndDESurfaceSize halfTurn = RndDE_LimitSurface({4960, 40000}, 180, 256);
  EXPECT_EQ(halfTurn.sizl.cy, 0x7F00);
}

TEST(PageModuleRenderers, StretchStripsTakeTheMostRowsWhoseSourceFitsTheLimit) {
  struct Case {
    double ratio;
    LONG cRemaining, cLimit, k;
  };
  const Case cases[] = {
      {2.0, 1000, 100, 50},  // floor(2 x 50) = 100 fits, 51 would take 102 rows
      {0.5, 1000, 100, 201}, // floor(0.5 x 201) = 100
      {3.0, 10, 100, 10},    // the rows left are fewer
      {1000.0, 50, 10, 1},   // one destination row needs more than the limit: still one
  };
  for (const Case& c : cases) {
    const auto r32 = static_cast<ULONGLONG>(c.ratio * 4294967296.0);
    EXPECT_EQ(RndE_StretchStripRows(r32, c.cRemaining, c.cLimit), c.k) << c.ratio;
  }
}

TEST(PageModuleRenderers, ModeCodesOfTheRenderOptions) {
  const DWORD expected[] = {0, 6, 4, 0, 0, 2, 1, 5, 3, 7, 0};
  for (ULONG option = 0; option < 11; ++option) EXPECT_EQ(RndD_ModeCode(option), expected[option]) << option;
}

TEST(PageModuleRenderers, ClassDsGrayPlanesKeepPaperAsSetBitsAndClassEsInk) {
  for (DWORD flMode : {0x411u, 0x40000411u}) {
    ClassDevice dev;
    ASSERT_TRUE(dev.Enable(flMode, 64, 32));
    CLIPOBJ clip = RectClip({8, 4, 24, 10});
    BRUSHOBJ black{0, nullptr, 0};
    auto paint = dev.Method<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(RND_SLOT_PAINT);
    ASSERT_TRUE(paint(dev.surface(), &clip, &black, nullptr, 0x0D0D));
    ASSERT_TRUE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_SEND_PAGE)(dev.pdev(), dev.surface()));
    ASSERT_EQ(g_seen.size(), 1u);
    const bool bPaperSet = (flMode & 0x40000000) == 0;
    for (LONG y = 0; y < 32; ++y) {
      for (LONG x = 0; x < 64; ++x) {
        const bool bInk = x >= 8 && x < 24 && y >= 4 && y < 10;
        EXPECT_EQ(Bit(g_seen[0].bits, g_seen[0].cbRow, x, y), bInk != bPaperSet) << std::hex << flMode << " " << x;
      }
    }
  }
}

TEST(PageModuleRenderers, AModuleNameThatFillsTheRequestsFieldIsRefusedNotCut) {
  SurfaceRequest request{};
  WCHAR name[RND_REQ_MODULE_NAME_CHARS];
  const auto put = [&](const std::u16string& text) {
    std::memset(&request.dwTail[RND_REQ_TAIL_FIRST_MODULE], 0, RND_REQ_MODULE_NAME_CHARS * sizeof(WCHAR));
    std::memcpy(&request.dwTail[RND_REQ_TAIL_FIRST_MODULE], text.data(),
                std::min<size_t>(text.size(), RND_REQ_MODULE_NAME_CHARS) * sizeof(WCHAR));
  };
  put(u"");
  EXPECT_EQ(Rnd_RequestModuleName(&request, RND_REQUEST_FIRST_MODULE, name), 0);
  put(u"OTHER.DLL");
  EXPECT_EQ(Rnd_RequestModuleName(&request, RND_REQUEST_FIRST_MODULE, name), 1);
  EXPECT_EQ(std::u16string(name), u"OTHER.DLL");
  put(std::u16string(31, u'a'));
  EXPECT_EQ(Rnd_RequestModuleName(&request, RND_REQUEST_FIRST_MODULE, name), 1);
  put(std::u16string(32, u'a'));
  EXPECT_EQ(Rnd_RequestModuleName(&request, RND_REQUEST_FIRST_MODULE, name), -1);
  EXPECT_EQ(name[0], 0);
  for (const char16_t* bad : {u"..\\x.dll", u"dir/x.dll", u"c:x.dll", u".."}) {
    put(bad);
    EXPECT_EQ(Rnd_RequestModuleName(&request, RND_REQUEST_FIRST_MODULE, name), -1);
  }
}

// ---- class F ----

TEST(EngineRenderer, AOneBitEraseSetsOnlyTheRectanglesBits) {
  struct Case {
    LONG left, right;
    std::vector<BYTE> row;
  };
  const Case cases[] = {
      {8, 24, {0x00, 0xFF, 0xFF, 0x00}},  // whole bytes 1 and 2
      {3, 13, {0x1F, 0xF8, 0x00, 0x00}},  // partial bytes at both edges
      {9, 11, {0x00, 0x60, 0x00, 0x00}},  // inside one byte
      {0, 32, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> row(4, 0);
    RndF_WhitenBits(row.data(), c.left, c.right);
    EXPECT_EQ(row, c.row) << c.left << ".." << c.right;
  }
}

TEST(EngineRenderer, TheEraseOfARectangleKeepsTheRestOfTheBand) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x211, 64, 16));
  SURFOBJ* band = dev.surface();
  for (LONG y = 0; y < 16; ++y) std::memset(static_cast<BYTE*>(band->pvScan0) + y * band->lDelta, 0, 8);
  const RECTL rcl = {8, 10, 24, 12};
  ASSERT_TRUE(RndF_EraseSurface(dev.pdev(), band, &rcl));
  for (LONG y = 0; y < 16; ++y) {
    const auto* row = static_cast<const BYTE*>(band->pvScan0) + y * band->lDelta;
    for (LONG i = 0; i < 8; ++i) EXPECT_EQ(row[i], (y == 10 || y == 11) && (i == 1 || i == 2) ? 0xFF : 0x00);
  }
}

TEST(EngineRenderer, BandsAreFittedToTheBufferByTheGranularityAndTheFormatsDepth) {
  // A band that must be shortened keeps whole granules of rows.
  RndFBandFit fit{1000, 5000, 0, 0};
  ASSERT_TRUE(RndF_FitBand(1, 0, 8, 16, 128 * 1000, &fit));
  EXPECT_EQ(fit.cy % 16, 0);
  EXPECT_EQ(fit.cy, 992);
  EXPECT_EQ(fit.cbSize, 128u * 992);
  // At a quarter turn the band gets narrower: whole words a row, eight pixels a byte at one bit,
  // a third of that at 24 bits.
  RndFBandFit turned{5000, 1000, 0, 0};
  ASSERT_TRUE(RndF_FitBand(5, 90, 8, 1, 3000 * 1000, &turned));
  EXPECT_EQ(turned.cy, 1000);
  EXPECT_EQ(turned.cx, 1000 - 1000 % 8);
  EXPECT_LE(turned.cbRow * 1000, 3000u * 1000);
  EXPECT_EQ(RndF_RowBytes(1, 33), 8u);
  EXPECT_EQ(RndF_RowBytes(3, 5), 8u);
  EXPECT_EQ(RndF_RowBytes(4, 3), 8u);
  EXPECT_EQ(RndF_RowBytes(5, 3), 12u);
}

TEST(EngineRenderer, APatternBrushKeepsItsTilingFromBandToBand) {
  RendererStateHead head{};
  head.band.bBanded = 1;
  head.band.ptlCurrent = {0, 300};
  DWORD realisation[5] = {20, 0, 1, 8, 8};
  BRUSHOBJ pattern{0xFFFFFFFF, realisation, 0};
  POINTL origin = RndF_BandBrushOrigin(&head, &pattern, nullptr);
  EXPECT_EQ(origin.x, 8);
  EXPECT_EQ(origin.y, 4);
  BRUSHOBJ solid{0x123456, nullptr, 0};
  const POINTL given = {3, 5};
  origin = RndF_BandBrushOrigin(&head, &solid, &given);
  EXPECT_EQ(origin.x, 3);
  EXPECT_EQ(origin.y, 5);
}

TEST(EngineRenderer, SurfaceInfoDescribesTheBandBitmapOrFails) {
  ClassDevice dev;
  SURFOBJ info{};
  ASSERT_TRUE(dev.Enable(0x211, 40, 8));
  ASSERT_TRUE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_SURFACE_INFO)(dev.pdev(), &info));
  EXPECT_EQ(info.sizlBitmap.cx, 40);
  EXPECT_EQ(info.sizlBitmap.cy, 8);
  EXPECT_EQ(info.pvScan0, dev.surface()->pvScan0);
  EXPECT_FALSE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_SURFACE_INFO)(dev.pdev(), nullptr));
}

TEST(EngineRenderer, EveryBandIsHandedOnAndClearedToWhite) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x211, 32, 8));
  auto startDoc = dev.Method<BOOL (*)(PDEV*, SURFOBJ*, ULONG_PTR, ULONG_PTR)>(RND_SLOT_START_DOC);
  ASSERT_TRUE(startDoc(dev.pdev(), dev.surface(), 0, 0));
  SURFOBJ* band = dev.surface();
  static_cast<BYTE*>(band->pvScan0)[0] = 0x0F;
  g_bandResult = FALSE;
  POINTL origin = {0, 0};
  EXPECT_FALSE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(RND_SLOT_NEXT_BAND)(dev.pdev(), band, &origin));
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].bits[0], 0x0F);
  EXPECT_EQ(g_seen[0].bits[1], 0xFF);
  EXPECT_EQ(static_cast<const BYTE*>(band->pvScan0)[0], 0xFF);
}

}  // namespace
