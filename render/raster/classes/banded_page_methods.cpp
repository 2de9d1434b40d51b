/*
 * Fixes a page's rotation and band step at its start, sends a page that is a single band at its
 * end, and inverts band pixels in place.
 */
#include "render/raster/classes/banded_page_methods.h"

#include "render/raster/band_setup.h"
#include "render/raster/renderer_object.h"

LONG Rnd_PageRotationOf(const RendererStateHead* head) {
  const LONG lOrientation = head->lSurfaceOrientation;
  if (!head->bHalfTurn) return lOrientation;
  switch (lOrientation) {
    case 0: return 180;
    case 180: return 0;
    case 90: return 270;
    case 270: return 90;
    default: return lOrientation;
  }
}

BOOL RndC_StartPage(PDEV* pdev, SURFOBJ*) {
  RendererStateHead* head = Rnd_State(pdev);
  if (head == nullptr) return FALSE;
  head->band.lRotation = Rnd_PageRotationOf(head);
  Rnd_ComputeBandStep(head);
  return Rnd_ResetPage(pdev);
}

BOOL RndC_SendPage(PDEV* pdev, SURFOBJ* pso) {
  const RendererStateHead* head = Rnd_State(pdev);
  if (head == nullptr) return FALSE;
  if (head->band.bBanded) return TRUE;
  return Rnd_SendUnbandedPage(pdev, pso);
}

void Rnd_InvertBand(const SURFOBJ* pso, LONG cRows) {
  if (pso == nullptr || pso->pvScan0 == nullptr) return;
  // A negative stride still means that many bytes a row, so the length drops the sign while the
  // row address keeps it: with lDelta -64, row 2 starts 128 bytes before pvScan0.
  const LONG cbRow = pso->lDelta < 0 ? -pso->lDelta : pso->lDelta;
  for (LONG y = 0; y < cRows; ++y) {
    BYTE* row = static_cast<BYTE*>(pso->pvScan0) + static_cast<LONG_PTR>(y) * pso->lDelta;
    for (LONG i = 0; i < cbRow; ++i) row[i] = static_cast<BYTE>(~row[i]);
  }
}
