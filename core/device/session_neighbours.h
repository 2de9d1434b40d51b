// What the device session calls in the drawing and rendering layer at enable, surface set-up,
// document start and end: the renderer object's creation and deletion, the image-filter chain
// and the density level.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"

struct PDEV;

BOOL Rnd_CreateRenderer(PDEV* pdev, DWORD flRenderMode, DWORD dwReserved);
void Rnd_DeleteRenderer(PDEV* pdev);
// The raster layer's band output: the band sent to the page as an image.
BOOL Rnd_WriteBandImage(PDEV* pdev, SURFOBJ* psoBand, POINTL* pptlOrigin);
BOOL ImgFilter_SetupChain(PDEV* pdev);
void ApplyDensityLevel(PDEV* pdev);

