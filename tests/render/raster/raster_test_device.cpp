/*
 * Gives renderer tests a device whose bands are collected in memory instead of printed. The
 * factory calls the builder in kTestClass to fill the method slots; the banding methods then reach
 * RecordBand through the PDEV's hook, once InstallBandOutput has put it there. The hook finds its
 * device through one file-wide pointer, so one RasterDevice should live at a time.
 */
#include "tests/render/raster/raster_test_device.h"

#include "contracts/function_cast.h"
#include "plat/kernel_control.h"
#include "render/raster/band_setup.h"
#include "render/raster/common_methods.h"
#include "render/raster/drawn_bounds.h"

namespace rastertest {

namespace {

RasterDevice* g_device = nullptr;

BOOL RecordBand(PDEV*, SURFOBJ*, POINTL* pptlOrigin) {
  // With no device alive the band is refused, not recorded.
  if (g_device == nullptr) return FALSE;
  // The origin is copied, since the caller's point may change after the call.
  g_device->bands.push_back({*pptlOrigin});
  return g_device->bandResult;
}

const RendererModuleTable kTestTable = {2, kTestRecords};

const RendererModuleRecord* TestInit(PDEV*, DWORD flMode, const RendererModuleTable* table) {
  // A null table selects kTestTable, so the class can be created without a module table of its
  // own.
  return Rnd_FindModuleRecord(table != nullptr ? table : &kTestTable, flMode);
}

void TestDestroy(PDEV* pdev) { Rnd_DeleteRenderer(pdev); }

BOOL TestNextBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin) {
  *pptlOrigin = {0, 0};
  return Rnd_EmitBand(pdev, pso, pptlOrigin);
}

void BuildTestClass(RendererObject* object) {
  // Slot numbers start at 1 and the array at 0: slot 1 is stored in apfnMethod[0].
  const auto set = [&](DWORD slot, PFN pfn) { object->apfnMethod[slot - 1] = pfn; };
  set(RND_SLOT_INIT, AsEntry(TestInit));
  set(RND_SLOT_DESTROY, AsEntry(TestDestroy));
  set(RND_SLOT_START_DOC, AsEntry(Rnd_ReturnTrue4));
  set(RND_SLOT_END_DOC, AsEntry(Rnd_ReturnTrue));
  set(RND_SLOT_START_PAGE, AsEntry(Rnd_ResetPage));
  set(RND_SLOT_SEND_PAGE, AsEntry(Rnd_SendUnbandedPage));
  set(RND_SLOT_START_BANDING, AsEntry(Rnd_StartBandingEngine));
  set(RND_SLOT_NEXT_BAND, AsEntry(TestNextBand));
  set(RND_SLOT_PAINT, AsEntry(Rnd_RecordPaint));
  set(RND_SLOT_STRETCH_BLT, AsEntry(Rnd_RecordStretchBlt));
  set(RND_SLOT_GET_PLANES, AsEntry(Rnd_GetPlanes));
  set(RND_SLOT_GET_BITS_PER_PIXEL, AsEntry(Rnd_GetBitsPerPixel));
  set(RND_SLOT_GET_BAND_STATE, AsEntry(Rnd_GetBandState));
  set(RND_SLOT_GET_TILE_SIZE, AsEntry(Rnd_GetTileSize));
  set(RND_SLOT_COLOUR_OUTPUT_QUERY, AsEntry(Rnd_QueryColorOutput));
  set(RND_SLOT_SET_PAGE_ROTATION, AsEntry(Rnd_SetPageRotation));
  // The class keeps no state beyond the common head.
  object->cbState = sizeof(RendererStateHead);
}

}  // namespace

const RendererModuleRecord kTestRecords[2] = {
    {"bandgray.so", "RenderBand", 1, 1, 8, 1, 0x18},
    {"bandrgb.so", "RenderBand", 5, 1, 24, 1, 0x28},
};

const RendererClass kTestClass = {BuildTestClass, nullptr};

RasterDevice::RasterDevice() : device_(0) {
  pdev_ = device_.get();
  surface_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  surface_.sizlBitmap = {1000, 300};
  // Taken after the PDEV exists, so its blocks are not counted: with 2 here and 5 live later,
  // LiveBlocks gives 3.
  baseline_ = XlHeapLiveBlocks(pdev_->hHeap);
  g_device = this;
}

RasterDevice::~RasterDevice() { g_device = nullptr; }

void RasterDevice::InstallBandOutput() { pdev_->pfnPdlHook.dwHook17Result = AsEntry(RecordBand); }

SIZE_T RasterDevice::LiveBlocks() const { return device_.LiveBlocks() - baseline_; }

}  // namespace rastertest
