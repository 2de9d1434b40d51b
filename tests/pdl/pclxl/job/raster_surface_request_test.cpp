// The module's surface entry: on the raster path the line scale and band rows of the printer's
// data go into the request, a band no taller than the page; values out of range, the vector path and a missing printer leave
// the renderer its own; the module never supplies a surface.
#include <gtest/gtest.h>

#include <cstring>

#include "contracts/device/surface_request.h"
#include "pdl/pclxl/module/raster_surface_request.h"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/spooler_control.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"

namespace {

const char16_t kPrinter[] = u"Office printer";

class RasterSurfaceRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlSpoolerReset();
    XlPrinterSetup setup;
    setup.name = kPrinter;
    setup.driverName = u"Test driver";
    ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
    ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(kPrinter), &printer, nullptr));
    d.jobs.printerHandle = printer;
  }
  void TearDown() override {
    ClosePrinter(printer);
    XlSpoolerReset();
  }
  void Value(const WCHAR* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
              ERROR_SUCCESS);
  }
  SurfaceRequest Asked(ULONG ulRenderPath) {
    SurfaceRequest request;
    std::memset(&request, 0, sizeof(request));
    request.cbSize = sizeof(request);
    request.cx = 4900;
    request.cy = 6400;
    EXPECT_FALSE(PDL_SurfaceRequest(d.pdev(), ulRenderPath, &request)) << "the module supplies no surface";
    EXPECT_EQ(request.hsurfOut, nullptr);
    return request;
  }
  jobtest::JobDevice d;
  HANDLE printer = nullptr;
};

TEST_F(RasterSurfaceRequest, ThePrintersValuesWithinTheirRangesReachTheRequest) {
  struct Case {
    DWORD lineScale, bandRows;  // in the printer's data
    DWORD wantScale, wantRows;  // in the request
  };
  const Case cases[] = {
      {96, 100, 96, 100},
      {kRasterLineScaleMost, 6400, kRasterLineScaleMost, 6400},
      {1, kRasterBandRowsMost, 1, 6400},  // never taller than the page
      {kRasterLineScaleMost + 1, kRasterBandRowsMost + 1, 0, 0},
      {0xFFFFFFFF, 0x80000000, 0, 0},
  };
  for (const Case& c : cases) {
    Value(kRasterLineScaleValue, c.lineScale);
    Value(kRasterBandRowsValue, c.bandRows);
    const SurfaceRequest request = Asked(1);
    EXPECT_EQ(request.dwTail[SURF_REQ_TAIL_LINE_SCALE], c.wantScale) << c.lineScale;
    EXPECT_EQ(request.dwRenderer[SURF_REQ_BAND_EXTENT], c.wantRows) << c.bandRows;
  }
}

TEST_F(RasterSurfaceRequest, TheVectorPathAndAMissingPrinterLeaveTheRequestAsItWas) {
  Value(kRasterLineScaleValue, 96);
  Value(kRasterBandRowsValue, 100);
  SurfaceRequest vector = Asked(0);
  EXPECT_EQ(vector.dwTail[SURF_REQ_TAIL_LINE_SCALE], 0u);
  EXPECT_EQ(vector.dwRenderer[SURF_REQ_BAND_EXTENT], 0u);
  d.jobs.printerHandle = nullptr;
  SurfaceRequest none = Asked(1);
  EXPECT_EQ(none.dwTail[SURF_REQ_TAIL_LINE_SCALE], 0u);
  EXPECT_EQ(none.dwRenderer[SURF_REQ_BAND_EXTENT], 0u);
  ASSERT_EQ(DeletePrinterDataW(printer, kRasterLineScaleValue), ERROR_SUCCESS);
  d.jobs.printerHandle = printer;
  EXPECT_EQ(Asked(1).dwTail[SURF_REQ_TAIL_LINE_SCALE], 0u) << "no value: none";
}

}  // namespace
