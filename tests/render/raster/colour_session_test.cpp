// The raster path's colour session as it opens its engines: what the LUT engine is created with.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "contracts/device/pdev.h"
#include "contracts/function_cast.h"
#include "contracts/services/lut_conversion_interface.h"
#include "contracts/services/service_objects.h"
#include "render/raster/colour_session.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

// Engines of the interface registry that record what they are created with. Every object is a
// table of entries; the ICC objects and the halftoning engine do nothing.
struct Engines {
  PFN icc[12] = {};
  PFN post[12] = {};
  PFN halftone[12] = {};
  LutConversionInterface lut{};
  std::vector<DWORD> inkLimits;  // the four percentages the LUT engine was created with
};
Engines* g_engines = nullptr;

void LutDefaults(LutConversionInterface*, BYTE* setup) { std::memset(setup, 0, LUT_SETUP_RECORD_BYTES); }
BOOL LutCreate(LutConversionInterface*, const BYTE* setup, const DWORD*) {
  g_engines->inkLimits.clear();
  for (DWORD ch = 0; ch < 4; ++ch) {
    DWORD v = 0;
    std::memcpy(&v, setup + LUT_SETUP_ENGINE_VALUES + 4 * ch, sizeof(v));
    g_engines->inkLimits.push_back(v);
  }
  return TRUE;
}
void HalftoneDefaults(PVOID, BYTE*) {}
BOOL HalftoneCreate(PVOID, const BYTE*) { return TRUE; }

BOOL Query(PDEV*, ULONG ulNumber, PVOID* ppObject) {
  switch (ulNumber) {
    case QIF_COLOR_PIPELINE: *ppObject = g_engines->post; return TRUE;
    case QIF_PRINTER_COLOR_MATCHING: *ppObject = g_engines->icc; return TRUE;
    case QIF_LUT_CONVERSION: *ppObject = &g_engines->lut; return TRUE;
    case QIF_HALFTONE: *ppObject = g_engines->halftone; return TRUE;
    default: *ppObject = nullptr; return FALSE;
  }
}

// Left at the defaults' 0 percent, a module of the highest levels would give every colour no ink.
TEST(ColourSession, TheLutEngineIsCreatedWithItsInkLimitsOpen) {
  Engines engines;
  g_engines = &engines;
  engines.lut.entries.pfnGetDefaults = LutDefaults;
  engines.lut.entries.pfnCreateEngine = LutCreate;
  engines.halftone[1] = AsEntry(HalftoneDefaults);
  engines.halftone[2] = AsEntry(HalftoneCreate);
  rastertest::RasterDevice dev;
  dev.pdev()->services.svc.pfnQueryInterface = Query;
  ColourSession session{};
  EXPECT_TRUE(ClrSess_Open(dev.pdev(), &session));
  EXPECT_EQ(engines.inkLimits, (std::vector<DWORD>{100, 100, 100, 100}));
  g_engines = nullptr;
}

}  // namespace
