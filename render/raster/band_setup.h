// Bands across the page: how a page is cut into bands for its orientation, how a finished band
// is handed to the page-description module, and the half-turn decision of a page rotation.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "render/raster/renderer_state.h"

struct PDEV;

// The band-output function the page-description module hands out at surface enable.
using PFN_RndBandOutput = BOOL (*)(PDEV*, SURFOBJ*, POINTL* pptlOrigin);
// Its band-start hook.
using PFN_RndBandStart = void (*)(PDEV*);

inline constexpr LONG RND_ROTATION_ANY = -1;

void Rnd_SetupBands(RendererStateHead* state, SIZEL sizlPage, SIZEL sizlBand, LONG lOrientation, LONG lReserved);
void Rnd_ComputeBandStep(RendererStateHead* state);
void Rnd_SetBandState(RendererStateHead* state, const RendererBandState* band);
BOOL Rnd_ResetPage(PDEV* pdev);
void Rnd_ClearBandUsage(RendererStateHead* state);
void Rnd_EmptyDrawnBounds(RendererStateHead* state);

// Hands the band to the band-output function when anything was drawn in it (or every band is
// to be emitted), then moves to the next band: *pptlOrigin is its origin, or (-1, -1) after the
// last. Without a band-output function a band that is due fails rather than vanish.
BOOL Rnd_EmitBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin);
BOOL Rnd_SendUnbandedPage(PDEV* pdev, SURFOBJ* pso);
BOOL Rnd_StartBandingEngine(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin);
BOOL Rnd_SetPageRotation(PDEV* pdev, LONG lAngle);
