// Renderer classes B to F through their slots on a real PDEV with the build's rendering modules:
// the record the factory's flags choose, the bands the classes hand on (pixel by pixel), the
// colour-use map, and what they answer when part of their work goes wrong: a band the output
// refuses, a colour-use replay that fails, a surface description asked of the engine renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contracts/function_cast.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_types.h"
#include "plat/errors.h"
#include "plat/kernel.h"
#include "plat/path_translation.h"
#include "contracts/modules/mode_module_interface.h"
#include "render/raster/band_image_output.h"
#include "render/raster/renderer_class_a.h"
#include "render/raster/renderer_class_b.h"
#include "render/raster/renderer_class_c.h"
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

// The band's pixels as a band output reads them: from the surface handed over, or, when that
// is the engine's device surface, from the renderer's description of its band.
BOOL CaptureBand(PDEV* pdev, SURFOBJ* psoGiven, POINTL* pptl) {
  SURFOBJ info{};
  const SURFOBJ* pso = psoGiven;
  if (pso == nullptr || pso->pvScan0 == nullptr) {
    auto describe = EntryAs<BOOL (*)(PDEV*, SURFOBJ*)>(Rnd_Method(Rnd_Object(pdev), RND_SLOT_GET_SURFACE_INFO));
    if (describe == nullptr || !describe(pdev, &info) || info.pvScan0 == nullptr) return FALSE;
    pso = &info;
  }
  SeenBand band{*pptl, pso->sizlBitmap.cx, pso->sizlBitmap.cy, pso->lDelta < 0 ? -pso->lDelta : pso->lDelta, {}};
  for (LONG y = 0; y < band.cy; ++y) {
    const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + static_cast<LONG_PTR>(y) * pso->lDelta;
    band.bits.insert(band.bits.end(), row, row + band.cbRow);
  }
  g_seen.push_back(std::move(band));
  return g_bandResult;
}

bool Bit(const std::vector<BYTE>& bits, LONG cbRow, LONG x, LONG y) {
  const size_t at = static_cast<size_t>(y) * cbRow + x / 8;
  if (at >= bits.size()) return false;
  return (bits[static_cast<size_t>(y) * cbRow + x / 8] >> (7 - x % 8)) & 1;
}

// A device whose renderer modules are those of the build, with a renderer and its surface.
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
      if (auto disable = Method<void (*)(PDEV*)>(RND_SLOT_DISABLE_SURFACE)) disable(dev_.pdev());
      Rnd_DeleteRenderer(dev_.pdev());
    }
    if (hsurf_ != nullptr) EngDeleteSurface(hsurf_);
    dev_.pdev()->pszDriverDir = nullptr;
  }
  ClassDevice(const ClassDevice&) = delete;
  ClassDevice& operator=(const ClassDevice&) = delete;

  PDEV* pdev() const { return dev_.pdev(); }
  template <typename F>
  F Method(DWORD iSlot) const {
    return EntryAs<F>(Rnd_Method(Rnd_Object(pdev()), iSlot));
  }

  SIZE_T LiveBlocks() const { return dev_.LiveBlocks(); }

  bool Enable(DWORD flMode, LONG cx, LONG cy, DWORD flRequest = 0, const std::u16string& secondModule = u"",
              DWORD dwLineScale = 0) {
    if (!Rnd_CreateRenderer(pdev(), flMode, 0)) return false;
    SurfaceRequest request{};
    std::memcpy(&request.dwTail[RND_REQ_TAIL_SECOND_MODULE], secondModule.data(),
                std::min<size_t>(secondModule.size(), RND_REQ_MODULE_NAME_CHARS) * sizeof(char16_t));
    request.cbSize = sizeof(request);
    request.cx = static_cast<DWORD>(cx);
    request.cy = static_cast<DWORD>(cy);
    request.flRenderMode = flMode | flRequest;
    request.dwTail[RND_REQ_TAIL_LINE_SCALE] = dwLineScale;
    hsurf_ = Method<HSURF (*)(PDEV*, SurfaceRequest*)>(RND_SLOT_ENABLE_SURFACE)(pdev(), &request);
    if (hsurf_ == nullptr) return false;
    surface_ = *EngLockSurface(hsurf_);
    surface_.dhpdev = reinterpret_cast<DHPDEV>(pdev());
    return true;
  }
  SURFOBJ* surface() { return &surface_; }
  // The engine renderer's surface is its band bitmap, which the renderer deletes itself.
  void ForgetSurface() { hsurf_ = nullptr; }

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

using PFN_Paint = BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);

// Mode ids of the mode module's records.
constexpr DWORD kBilevel = 1, kBilevelPlanes = 0x40001, kGray8 = 3, kRgb = 5;
constexpr DWORD kMarkGraphics = 0xFF;

// ---- the factory ----

struct FactoryCase {
  DWORD flMode;
  DWORD dwModeId;
  WORD wPlanes, wBits;
  bool bWrapped;
};

TEST(RendererClasses, TheFactoryBuildsEachClassWithTheRecordItsFlagsChoose) {
  const FactoryCase cases[] = {
      {0x111, kBilevel, 1, 1, false},         {0x121, kBilevelPlanes, 4, 1, false},
      {0x118, kGray8, 1, 8, true},            {0x128, kRgb, 1, 24, true},
      {0x2000128, kRgb, 1, 24, false},        {0x418, 1, 1, 8, false},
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


// ---- the mode module ----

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


TEST(ModeModuleRenderer, BandsThatGoOutAsImagesAreLeftForTheImagePathToMatch) {
  // The raster layer's own band writer hands each band to the vector path as an image, which
  // matches its colours itself: the module's colour entries then copy instead of matching. A
  // band output of the device's own leaves the matching to the module.
  for (const bool bWriter : {false, true}) {
    ClassDevice dev;
    if (bWriter) dev.pdev()->pfnPdlHook.dwHook17Result = AsEntry(Rnd_WriteBandImage);
    ASSERT_TRUE(dev.Enable(0x128 | 0x2000000, 16, 8));
    const auto* state = reinterpret_cast<const RendererStateC*>(Rnd_State(dev.pdev()));
    ASSERT_NE(state->pCallbacks, nullptr);
    ASSERT_NE(state->pCallbacks->pColour, nullptr);
    EXPECT_EQ(state->pCallbacks->pColour->pContext->bBypass, bWriter ? 1 : 0) << bWriter;
  }
}


// ---- the colour-use map ----

TEST(ColourUseRenderer, ThePaintIsMarkedAsGraphicsOnTheMap) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x128, 64, 16));
  CLIPOBJ clip = RectClip({16, 2, 40, 6});
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  auto paint = dev.Method<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(RND_SLOT_PAINT);
  ASSERT_TRUE(paint(dev.surface(), &clip, &red, nullptr, 0x0D0D));
  SURFOBJ map{};
  const ULONG ulUse = dev.Method<ULONG (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_AUX_SURFACE_INFO)(dev.pdev(), &map);
  EXPECT_EQ(ulUse, 0x40000000u | kMarkGraphics);
  // How the module spreads a mark over its four planes is its own; the renderer's word tells
  // what kind of mark the band holds.
  ASSERT_NE(map.pvScan0, nullptr);
  // The next band's map starts empty.
  POINTL origin = {0, 0};
  dev.Method<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(RND_SLOT_NEXT_BAND)(dev.pdev(), dev.surface(), &origin);
  EXPECT_EQ(dev.Method<ULONG (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_AUX_SURFACE_INFO)(dev.pdev(), &map), 0x40000000u);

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
  EXPECT_EQ(ulUse, 0x40000000u | kMarkGraphics);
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


// ---- the page-description modules ----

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

TEST(PageModuleRenderers, OnlyTheExtendedModuleTakesTheLineScaleAndNotOnAPageTheEngineBands) {
  struct Case {
    DWORD flMode;
    LONG cy;       // 140,000 rows pass the surface's limit: the engine bands the page
    FLOAT eScale;  // the line scale the renderer keeps for 96 sixteenths asked
  } cases[] = {{0x40000411, 32, 6.0f}, {0x40000411, 140000, 0.0f}, {0x411, 32, 0.0f}};
  for (const Case& c : cases) {
    ClassDevice dev;
    ASSERT_TRUE(dev.Enable(c.flMode, 64, c.cy, 0, u"", 96)) << std::hex << c.flMode << std::dec << " " << c.cy;
    EXPECT_EQ(Rnd_State(dev.pdev())->eLineScale, c.eScale) << std::hex << c.flMode << std::dec << " " << c.cy;
  }
}

TEST(ColourUseReplay, AReplayThatFailsLeavesTheDrawnCallSucceeded) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x128, 16, 16));  // 24-bit mode module with the colour-use map
  auto* state = reinterpret_cast<RendererStateB*>(Rnd_State(dev.pdev()));
  ASSERT_TRUE(state->map.bEnabled);
  ASSERT_NE(state->map.apfnModule, nullptr);
  // The map's module loses its paint entry: every replay of a paint fails.
  state->map.apfnModule[MODE_ENTRY_PAINT] = nullptr;
  CLIPOBJ clip = RectClip({0, 0, 8, 8});
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  EXPECT_TRUE(dev.Method<PFN_Paint>(RND_SLOT_PAINT)(dev.surface(), &clip, &red, nullptr, 0x0D0D));
  // The band holds the paint: red first in each pixel.
  SURFOBJ info{};
  ASSERT_TRUE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_SURFACE_INFO)(dev.pdev(), &info));
  ASSERT_NE(info.pvScan0, nullptr);
  EXPECT_EQ(static_cast<const BYTE*>(info.pvScan0)[0], 0xFF);
  EXPECT_EQ(static_cast<const BYTE*>(info.pvScan0)[1], 0x00);
}

// ---- digital registration ----

// What the registration module was last handed as shift points, and what it answers.
struct SeenShift {
  int calls = 0;
  DWORD cbPlane = 0;
  std::vector<BYTE> plane0;
};
SeenShift g_shift;
BOOL g_shiftAnswer = TRUE;
BOOL RecordShiftPoints(QrdModuleSurface, DWORD, const QrdShiftPoints* points) {
  ++g_shift.calls;
  g_shift.cbPlane = points->cbPlane;
  g_shift.plane0.assign(points->apbPlane[0], points->apbPlane[0] + points->cbPlane);
  return g_shiftAnswer;
}

class RegistrationDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.Enable(0x822, 64, 600));  // colour, 2 bits, module bands of 256 rows
    state = reinterpret_cast<RendererStateA*>(Rnd_State(dev.pdev()));
    state->apfnModule[QRD_ENTRY_SET_SHIFT_POINTS] = AsEntry(RecordShiftPoints);
    g_shift = {};
    g_shiftAnswer = TRUE;
  }
  BOOL SetShiftPoints(DWORD cbPlane, BYTE fill) {
    planes.assign(4, std::vector<BYTE>(cbPlane, fill));
    QrdShiftPoints points{64, 0, cbPlane, {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()}};
    return dev.Method<BOOL (*)(PDEV*, const QrdShiftPoints*)>(RND_SLOT_SET_SHIFT_POINTS)(dev.pdev(), &points);
  }
  BOOL StartPage() { return dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_START_PAGE)(dev.pdev(), dev.surface()); }
  ClassDevice dev;
  RendererStateA* state = nullptr;
  std::vector<std::vector<BYTE>> planes;
};

// A smaller record after a larger one: the module gets the new plane size and only the new bytes.
TEST_F(RegistrationDevice, ShiftPointsKeepThePlaneSizeOfTheLastRecord) {
  ASSERT_TRUE(SetShiftPoints(8, 0x11));
  ASSERT_TRUE(StartPage());
  EXPECT_EQ(g_shift.cbPlane, 8u);
  ASSERT_TRUE(SetShiftPoints(4, 0x22));
  ASSERT_TRUE(StartPage());
  EXPECT_EQ(g_shift.cbPlane, 4u);
  EXPECT_EQ(g_shift.plane0, std::vector<BYTE>(4, 0x22));
  ASSERT_TRUE(SetShiftPoints(12, 0x33));
  ASSERT_TRUE(StartPage());
  EXPECT_EQ(g_shift.plane0, std::vector<BYTE>(12, 0x33));
}

// The module's answer to the shift points, or its lack of an entry for them, fails no page or
// band; shift points that do not fit the page do.
TEST_F(RegistrationDevice, OnlyShiftPointsThatDoNotFitThePageFailIt) {
  auto nextBand = dev.Method<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(RND_SLOT_NEXT_BAND);
  // The engine's bands are the module's: shift points go out again after each but the last.
  ASSERT_GT(state->head.band.cBands, 1);
  state->head.cyBand = state->cBandRows;
  struct Case {
    bool bEntry;
    BOOL bAnswer;
  } cases[] = {{true, TRUE}, {true, FALSE}, {false, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.bEntry << " answer " << c.bAnswer);
    state->apfnModule[QRD_ENTRY_SET_SHIFT_POINTS] = c.bEntry ? AsEntry(RecordShiftPoints) : nullptr;
    g_shiftAnswer = c.bAnswer;
    EXPECT_TRUE(StartPage());
    POINTL origin{};
    EXPECT_TRUE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(RND_SLOT_START_BANDING)(dev.pdev(), dev.surface(), &origin));
    const int before = g_shift.calls;
    EXPECT_TRUE(nextBand(dev.pdev(), dev.surface(), &origin));
    EXPECT_NE(origin.y, -1);
    EXPECT_EQ(g_shift.calls, before + (c.bEntry ? 1 : 0));
  }
  state->shift.dwWidth = 63;
  EXPECT_FALSE(StartPage());
}

TEST(EngineRendererSurfaceInfo, DescribesTheBandBitmapOrFails) {
  ClassDevice dev;
  ASSERT_TRUE(dev.Enable(0x211, 40, 8));
  dev.ForgetSurface();
  SURFOBJ info{};
  ASSERT_TRUE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_SURFACE_INFO)(dev.pdev(), &info));
  EXPECT_EQ(info.sizlBitmap.cx, 40);
  EXPECT_EQ(info.sizlBitmap.cy, 8);
  EXPECT_EQ(info.iBitmapFormat, BMF_1BPP);
  EXPECT_EQ(info.pvScan0, dev.surface()->pvScan0);
  EXPECT_FALSE(dev.Method<BOOL (*)(PDEV*, SURFOBJ*)>(RND_SLOT_GET_SURFACE_INFO)(dev.pdev(), nullptr));
}

}  // namespace
