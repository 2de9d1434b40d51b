// What this module asks of the renderer that draws a raster-path page: the thinnest line it is
// to draw and the rows of each band, from the printer's data. The module supplies no surface of
// its own on either path.
#pragma once

#include "contracts/device/raster_request_values.h"
#include "plat/basetypes.h"

struct PDEV;
struct SurfaceRequest;

// The surface entry (kind 0, index 7): on the raster path fills the request's line scale and band
// extent. Returns FALSE: the surface is the core's or the renderer's.
BOOL PDL_SurfaceRequest(PDEV* pdev, ULONG ulRenderPath, SurfaceRequest* request);
