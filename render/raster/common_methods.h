// Methods that several renderer classes put into their slots unchanged.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "render/raster/renderer_state.h"

struct PDEV;

BOOL Rnd_ReturnTrue4(PDEV* pdev, ULONG_PTR a, ULONG_PTR b, ULONG_PTR c);
BOOL Rnd_ReturnTrue(ULONG_PTR a, ULONG_PTR b, ULONG_PTR c);
BOOL Rnd_ReturnFalse(ULONG_PTR a, ULONG_PTR b);
WORD Rnd_GetPlanes(PDEV* pdev);
WORD Rnd_GetBitsPerPixel(PDEV* pdev);
// Copies the band state whole; the out buffer holds RND_BAND_STATE_WORDS words.
BOOL Rnd_GetBandState(PDEV* pdev, RendererBandState* pOut);
ULONG Rnd_QueryColorOutput(PDEV* pdev);
// The renderer's device surface goes with it, once: the surface end then finds none to delete.
void Rnd_DeleteDeviceSurface(PDEV* pdev, HSURF* phsurf);
