// What the job hooks reset of the module state at the document and page starts and ends: the
// output buffer and the colour objects it needs, the graphics state last sent, the raster cache;
// and what a device reset carries into the new device's state.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

BOOL PDL_ResetRasterCache(PDEV* pdev);
void PDL_ResetOutputState(PDEV* pdev);
BOOL PDL_AllocOutput(PDEV* pdev);
void PDL_FreeOutput(PDEV* pdev);
void PDL_ResetGraphicsState(PDEV* pdev);
BOOL PDL_StartDocReset(PDEV* pdev);
BOOL PDL_StartPageReset(PDEV* pdev);
void PDL_EndDocReset(PDEV* pdev);
BOOL PDL_CopyState(PDEV* newPdev, PDEV* oldPdev);
