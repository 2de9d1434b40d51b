// Renderer class F: the engine renderer, drawing every call with the engine's own functions
// into an engine bitmap of one band.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "render/raster/renderer_object.h"

struct RendererStateF {
  RendererStateHead head;
  HSURF hBand;  // the band bitmap, also the device's surface
};

extern const RendererModuleTable kRndFRecords;
const RendererClass* RndF_Class();

// Row bytes and bits per pixel of the engine formats 1 to 6 (any other counts as format 1).
SIZE_T RndF_RowBytes(ULONG iFormat, LONG cx);
DWORD RndF_BitsPerPixel(ULONG iFormat);
// A buffer size that fits the available physical memory by halving, never below 4 MiB.
SIZE_T RndF_FitToMemory(SIZE_T cbSize);
void RndF_InvertBand(SURFOBJ* band);
// White over the band or a rectangle of it (one-bit: only the rectangle's pixels).
BOOL RndF_EraseSurface(PDEV* pdev, SURFOBJ* band, const RECTL* prcl);
// The origin a pattern brush is drawn with in the current band (page-aligned); solid brushes
// and unbanded pages keep the given origin.
POINTL RndF_BrushOrigin(PDEV* pdev, BRUSHOBJ* pbo, const POINTL* pptl);
BOOL RndF_ScanInk(const SURFOBJ* band, DWORD dwModeId, LONG bInvert, const RECTL& cut, RECTL* prclOut);
