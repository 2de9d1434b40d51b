// The core's side of a surface request: the render mode flags of the raster path and the
// renderer object's surface end.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "contracts/device/surface_request.h"

struct PDEV;

// Render mode flags of the raster path from the devmode and the printer data value "RenderMode".
DWORD SURF_RenderModeFlags(PDEV* pdev);

// The renderer object's surface end: its entries 4 and 2.
void SURF_EndRenderer(PDEV* pdev);
