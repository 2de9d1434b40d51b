// Printer-data values (DWORDs) from which the PDL module fills a raster-path surface request,
// and their ranges. "RasterLineScale": the thinnest line of a raster-path page in sixteenths of
// a device pixel; thinner lines are drawn that wide by a renderer that widens lines.
// "RasterBandRows": the rows of each band the renderer renders and hands on. Absent, 0 or out of
// range: the renderer's own choice.
#pragma once

#include "plat/basetypes.h"

inline constexpr WCHAR kRasterLineScaleValue[] = u"RasterLineScale";
inline constexpr WCHAR kRasterBandRowsValue[] = u"RasterBandRows";
// A line scale of at most 64 pixels; a band no taller than one page image can carry.
inline constexpr DWORD kRasterLineScaleMost = 64 * 16;
inline constexpr DWORD kRasterBandRowsMost = 0xFFFF;
