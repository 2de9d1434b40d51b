// A pattern brush the engine realises through the driver's own DrvRealizeBrush (asked from
// BRUSHOBJ_pvGetRbrush) is drawn by the vector layer with the pattern's rows and colours.
#include <gtest/gtest.h>

#include <vector>

#include "core/drawing/brush_realize.h"
#include "core/filter/filter_routers.h"
#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "tests/render/vector/vec_test_device.h"
#include "core/device/pdev_lifecycle.h"
#include "core/services/service_functions.h"
#include "core/entry/driver_entry.h"

namespace {

using vectest::VecDevice;
using xlstream::AttrNumbers;

// The device as the engine knows it: the driver's DDI table, the PDEV, one device surface.
class EngineDevice {
 public:
  explicit EngineDevice(PDEV* pdev) {
    DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, DDI_TABLE_ENTRIES, const_cast<DRVFN*>(DDI_Table())};
    hdev = EngCtl_CreateDevice(&ded);
    if (hdev == nullptr || !EngCtl_SetDevicePdev(hdev, reinterpret_cast<DHPDEV>(pdev))) return;
    hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{4960, 7016}, BMF_24BPP);
    if (hsurf != nullptr && EngAssociateSurface(hsurf, hdev, 0)) target = EngLockSurface(hsurf);
  }
  ~EngineDevice() {
    if (target != nullptr) EngUnlockSurface(target);
    if (hsurf != nullptr) EngDeleteSurface(hsurf);
    if (hdev != nullptr) EngCtl_DeleteDevice(hdev);
  }
  EngineDevice(const EngineDevice&) = delete;
  EngineDevice& operator=(const EngineDevice&) = delete;

  HDEV hdev = nullptr;
  HSURF hsurf = nullptr;
  SURFOBJ* target = nullptr;
};

// An 8 x 8 one-bit diagonal: row y has pixel y set, so a pattern turned upside down differs.
BYTE DiagonalRow(int y) { return static_cast<BYTE>(0x80u >> y); }

TEST(VecEngineBrush, PatternRealisedThroughTheDriversEntryIsDrawnWithItsRowsAndColours) {
  VecDevice d(true);
  PDEV* pdev = d.pdev();
  // The core's own services and slot 31, not the device's stand-in block, on a PDEV that
  // DrvRealizeBrush recognises as the driver's.
  pdev->services.svc.pfnGetRealizedBrush = &SVC_GetRealizedBrush;
  pdev->services.dwSignature = PDEV_SIGNATURE;
  PDEV_SetTailSignature(pdev);
  if (pdev->slots.apfnSlot[GFX_REALIZEBRUSH] == nullptr) {
    pdev->slots.apfnSlot[GFX_REALIZEBRUSH] = AsEntry(&DDI_RealizeBrushDefault);
  }
  EngineDevice engine(pdev);
  ASSERT_NE(engine.target, nullptr);
  // The table's entry is the router, which calls DrvRealizeBrush for a device without a filter.
  ASSERT_EQ(EngCtl_GetDriverFunction(engine.hdev, INDEX_DrvRealizeBrush), reinterpret_cast<PVOID>(&SP_DrvRealizeBrush));

  std::vector<BYTE> bits(8 * 4, 0);
  for (int y = 0; y < 8; ++y) bits[static_cast<size_t>(y) * 4] = DiagonalRow(y);
  HBITMAP hbm = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, bits.data());
  ASSERT_NE(hbm, nullptr);
  SURFOBJ* pattern = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  ASSERT_NE(pattern, nullptr);
  ULONG colors[2] = {0xFFFFFF, 0x000080};  // white background, red lines (0x00BBGGRR)
  XLATEOBJ xlate{0, XO_TABLE, 0, 0, 2, colors};
  BRUSHOBJ* brush = EngBld_PatternBrush(pattern, &xlate, engine.target);
  ASSERT_NE(brush, nullptr);

  const DWORD serialBefore = pdev->dwBrushRealiseWord;
  RECTL area{10, 20, 110, 70};
  ASSERT_TRUE(Vec_FillArea(pdev, nullptr, &area, brush, nullptr, VEC_BK_OPAQUE, R2_COPYPEN));
  const auto* rb = static_cast<const DDI_RealizedBrush*>(brush->pvRbrush);
  ASSERT_NE(rb, nullptr) << "the engine kept no realisation";
  EXPECT_EQ(rb->serial, serialBefore + 1);
  EXPECT_EQ(rb->width, 8u);
  EXPECT_EQ(rb->height, 8u);
  EXPECT_EQ(rb->format, static_cast<DWORD>(BMF_1BPP));

  const auto v = d.Take();
  EXPECT_EQ(AttrNumbers(*v.first("SetColorSpace"), "PaletteData"), (std::vector<double>{255, 255, 255, 0x80, 0, 0}));
  const auto raster = v.rastPattern(0);
  ASSERT_TRUE(raster.ok) << raster.error;
  ASSERT_EQ(raster.height, 8u);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(raster.rows[static_cast<size_t>(y)][0], DiagonalRow(y)) << "row " << y;
  EXPECT_EQ(v.count("PaintPath") + v.count("Rectangle"), 1u);

  // The same brush again uses the engine's realisation: no second one.
  ASSERT_TRUE(Vec_FillArea(pdev, nullptr, &area, brush, nullptr, VEC_BK_OPAQUE, R2_COPYPEN));
  EXPECT_EQ(pdev->dwBrushRealiseWord, serialBefore + 1);
  d.Discard();

  EngBld_DeleteBrush(brush);
  EngUnlockSurface(pattern);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

}  // namespace
