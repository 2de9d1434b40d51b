// What this module asks of the renderer that draws a raster-path page: the thinnest line it is
// to draw and the rows of each band, from the printer's data. The module supplies no surface of
// its own on either path.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct SurfaceRequest;

// Printer-data values (DWORDs). "RasterLineScale": the thinnest line of a raster-path page in
// sixteenths of a device pixel; thinner lines are drawn that wide by a renderer that widens lines.
// "RasterBandRows": the rows of each band the renderer renders and hands on. Absent, 0 or out of
// range: the renderer's own choice.
inline constexpr WCHAR kPdlRasterLineScaleValue[] = u"RasterLineScale";
inline constexpr WCHAR kPdlRasterBandRowsValue[] = u"RasterBandRows";
// A line scale of at most 64 pixels; a band no taller than one page image can carry.
inline constexpr DWORD kPdlRasterLineScaleMost = 64 * 16;
inline constexpr DWORD kPdlRasterBandRowsMost = 0xFFFF;

// The surface entry (kind 0, index 7): on the raster path fills the request's line scale and band
// extent. Returns FALSE: the surface is the core's or the renderer's.
BOOL PDL_SurfaceRequest(PDEV* pdev, ULONG ulRenderPath, SurfaceRequest* request);
