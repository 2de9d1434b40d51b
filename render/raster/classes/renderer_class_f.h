// Renderer class F, the engine renderer: no rendering module; the band is an engine bitmap and
// every drawing call is the graphics engine's own function on it. Each finished band goes to the
// band output and the bitmap is cleared to white.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "render/raster/renderer_object.h"

struct PDEV;
struct SurfaceRequest;

struct RendererStateF {
  RendererStateHead head;
  HBITMAP hBand;
};

extern const RendererModuleTable kRndFRecords;
const RendererClass* RndF_Class();

// Row bytes of an engine bitmap format for a width (formats 1 to 6; any other counts as 1), and
// its bits a pixel.
ULONGLONG RndF_RowBytes(ULONG iFormat, LONGLONG cx);
DWORD RndF_BitsPerPixel(ULONG iFormat);

// The band that fits a buffer size: the band is shortened (orientation 0, 180) or narrowed (90,
// 270) to the granularity; *pcbSize becomes the band's real size. FALSE when nothing fits.
struct RndFBandFit {
  LONG cx;
  LONG cy;
  ULONGLONG cbRow;
  ULONGLONG cbSize;
};
BOOL RndF_FitBand(ULONG iFormat, LONG lOrientation, LONG lColumnGranularity, LONG lRowGranularity,
                  ULONGLONG cbSize, RndFBandFit* fit);

// The brush origin that keeps a pattern brush's tiling continuous from band to band.
POINTL RndF_BandBrushOrigin(const RendererStateHead* head, BRUSHOBJ* pbo, const POINTL* pptlBrush);

// Sets the bits of pixels left..right-1 of a one-bit row (white), and no others.
void RndF_WhitenBits(BYTE* row, LONG left, LONG right);
BOOL RndF_EraseSurface(PDEV* pdev, SURFOBJ* pso, const RECTL* prcl);
BOOL RndF_GetInkBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl);
