/*
 * Settles the direction a page's bands run in at its start, rewinds to the first band, and at its
 * end sends the single band of a page that was not cut.
 */
#include "render/raster/band_page_methods.h"

#include "render/raster/band_setup.h"
#include "render/raster/renderer_object.h"

LONG Rnd_TurnedRotation(LONG lOrientation, LONG bHalfTurn) {
  if (!bHalfTurn) return lOrientation;
  switch (lOrientation) {
    case 0: return 180;
    case 180: return 0;
    case 90: return 270;
    case 270: return 90;
    default: return lOrientation;
  }
}

BOOL RndC_StartPage(PDEV* pdev, SURFOBJ*) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr) return FALSE;
  state->band.lRotation = Rnd_TurnedRotation(state->lSurfaceOrientation, state->bHalfTurn);
  // The step must follow the new rotation, and Rnd_ResetPage then copies the first origin worked
  // out here.
  Rnd_ComputeBandStep(state);
  return Rnd_ResetPage(pdev);
}

BOOL RndC_SendPage(PDEV* pdev, SURFOBJ* pso) {
  const RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr) return FALSE;
  return state->band.bBanded ? TRUE : Rnd_SendUnbandedPage(pdev, pso);
}
