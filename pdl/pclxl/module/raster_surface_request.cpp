#include "pdl/pclxl/module/raster_surface_request.h"

#include "config/util/ut_printer_data.h"
#include "contracts/device/pdev.h"
#include "contracts/device/surface_request.h"
#include "pdl/pclxl/state/pdl_core.h"

namespace {

constexpr ULONG kRasterPath = 1;

// A value within 1..most, else 0 (the renderer's own).
DWORD Bounded(DWORD value, DWORD most) { return value <= most ? value : 0; }

}  // namespace

BOOL PDL_SurfaceRequest(PDEV* pdev, ULONG ulRenderPath, SurfaceRequest* request) {
  if (pdev == nullptr || request == nullptr || ulRenderPath != kRasterPath) return FALSE;
  auto get = PDL_Svc(pdev).pfnGetPrinterHandle;
  HANDLE printer = get != nullptr ? get(pdev) : nullptr;
  if (printer == nullptr) return FALSE;
  request->dwTail[SURF_REQ_TAIL_LINE_SCALE] =
      Bounded(UT_GetPrinterDataDword(printer, nullptr, kRasterLineScaleValue, 0), kRasterLineScaleMost);
  // A band is never taller than the page: the renderers size their band buffers by it.
  const DWORD cRows = Bounded(UT_GetPrinterDataDword(printer, nullptr, kRasterBandRowsValue, 0), kRasterBandRowsMost);
  const DWORD cPage = request->cx > request->cy ? request->cx : request->cy;
  request->dwRenderer[SURF_REQ_BAND_EXTENT] = cRows < cPage ? cRows : cPage;
  return FALSE;
}
