/*
 * Cuts a page into bands along one axis and walks through them. Setup keeps the first origin, the
 * step and the band count in the renderer state; a page reset or a banding start copies the first
 * origin to the current one, and each emitted band adds the step until the count is reached. The
 * drawn bounds and usage bytes describe the band in progress, so they are emptied once it has been
 * handed on. A half turn is noted as a flag and lasts until the page has gone out.
 */
#include "render/raster/band_setup.h"

#include <cstring>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "render/raster/renderer_object.h"

namespace {

// The sum is made in 64 bits so that it cannot overflow; the divisor must not be zero. 1000 rows
// in bands of 300 give 4.
LONG CeilDiv(LONG a, LONG b) { return static_cast<LONG>((static_cast<LONGLONG>(a) + b - 1) / b); }

// Rotations 180 and 90 start one band short of the far edge and step back. With 1000 rows and
// bands of 300, rotation 180 gives y = 700, 400, 100 and -200, so the last band hangs over the
// edge.
void StepFor(RendererStateHead* state, LONG lRotation) {
  RendererBandState& band = state->band;
  switch (lRotation) {
    case 0:
      band.ptlFirst = {0, 0};
      band.ptlStep = {0, state->cyBand};
      break;
    case 90:
      band.ptlFirst = {band.cxPage - state->cxBand, 0};
      band.ptlStep = {-state->cxBand, 0};
      break;
    case 180:
      band.ptlFirst = {0, band.cyPage - state->cyBand};
      band.ptlStep = {0, -state->cyBand};
      break;
    case 270:
      band.ptlFirst = {0, 0};
      band.ptlStep = {state->cxBand, 0};
      break;
    default: break;
  }
}

}  // namespace

void Rnd_SetupBands(RendererStateHead* state, SIZEL sizlPage, SIZEL sizlBand, LONG lOrientation, LONG lReserved) {
  if (state == nullptr) return;
  RendererBandState& band = state->band;
  bool bBanded = false;
  if (lOrientation == 0 || lOrientation == 180) {
    // A band as high as the page, or higher, does not cut it.
    if (sizlBand.cy > 0 && sizlBand.cy < sizlPage.cy) {
      bBanded = true;
      band.cBands = CeilDiv(sizlPage.cy, sizlBand.cy);
      band.ptlFirst = {0, lOrientation == 0 ? 0 : sizlPage.cy - sizlBand.cy};
      band.ptlStep = {0, lOrientation == 0 ? sizlBand.cy : -sizlBand.cy};
    }
  } else if (sizlBand.cx > 0 && sizlBand.cx < sizlPage.cx) {
    bBanded = true;
    band.cBands = CeilDiv(sizlPage.cx, sizlBand.cx);
    if (lOrientation == 270) {
      band.ptlFirst = {0, 0};
      band.ptlStep = {sizlBand.cx, 0};
    } else {
      band.ptlFirst = {sizlPage.cx - sizlBand.cx, 0};
      band.ptlStep = {-sizlBand.cx, 0};
    }
  }
  if (!bBanded) band.cBands = 1;
  band.bBanded = bBanded ? 1 : 0;
  band.cxPage = sizlPage.cx;
  band.cyPage = sizlPage.cy;
  band.lRotation = lOrientation;
  band.lReserved = lReserved;
  // Kept for StepFor, which derives origin and step again when the page is turned. A half turn
  // stays on the same axis, so the band count still holds.
  state->cxBand = sizlBand.cx;
  state->cyBand = sizlBand.cy;
  state->lSurfaceOrientation = lOrientation;
}

void Rnd_ComputeBandStep(RendererStateHead* state) {
  if (state != nullptr) StepFor(state, state->band.lRotation);
}

void Rnd_SetBandState(RendererStateHead* state, const RendererBandState* band) {
  if (state == nullptr || band == nullptr) return;
  std::memcpy(&state->band, band, sizeof(RendererBandState));
  state->lSurfaceOrientation = state->band.lRotation;
}

void Rnd_ClearBandUsage(RendererStateHead* state) { std::memset(state->aUsage, 0, sizeof(state->aUsage)); }

void Rnd_EmptyDrawnBounds(RendererStateHead* state) {
  state->rclDrawn = {RND_BOUNDS_EMPTY_LOW, RND_BOUNDS_EMPTY_LOW, RND_BOUNDS_EMPTY_HIGH, RND_BOUNDS_EMPTY_HIGH};
}

BOOL Rnd_ResetPage(PDEV* pdev) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr) return FALSE;
  state->band.iBand = 0;
  state->band.ptlCurrent = state->band.ptlFirst;
  Rnd_ClearBandUsage(state);
  return TRUE;
}

BOOL Rnd_EmitBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr || pptlOrigin == nullptr) return FALSE;
  RendererBandState& band = state->band;
  if (band.bBanded) {
    pptlOrigin->x += band.ptlCurrent.x;
    pptlOrigin->y += band.ptlCurrent.y;
  }
  const RECTL& drawn = state->rclDrawn;
  BOOL bResult = TRUE;
  // A blank band is skipped and counts as a success.
  if (state->bAlwaysEmit || drawn.left < drawn.right || drawn.top < drawn.bottom) {
    auto output = EntryAs<PFN_RndBandOutput>(pdev->pfnPdlHook.dwHook17Result);
    bResult = output != nullptr ? output(pdev, pso, pptlOrigin) : FALSE;
  }
  // The move to the next band is made even when the output failed; bResult alone carries the
  // failure.
  if (band.bBanded) {
    ++band.iBand;
    if (band.iBand < band.cBands) {
      band.ptlCurrent.x += band.ptlStep.x;
      band.ptlCurrent.y += band.ptlStep.y;
      *pptlOrigin = band.ptlCurrent;
    } else {
      *pptlOrigin = {-1, -1};
      state->bHalfTurn = 0;
    }
    Rnd_EmptyDrawnBounds(state);
    Rnd_ClearBandUsage(state);
  }
  return bResult;
}

BOOL Rnd_SendUnbandedPage(PDEV* pdev, SURFOBJ* pso) {
  RendererStateHead* state = Rnd_State(pdev);
  // Goes through the renderer's method table, so that its own next-band method handles the page.
  auto nextBand = EntryAs<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(Rnd_Method(Rnd_Object(pdev), RND_SLOT_NEXT_BAND));
  if (state == nullptr || nextBand == nullptr) return FALSE;
  POINTL ptlOrigin = {0, 0};
  const BOOL bResult = nextBand(pdev, pso, &ptlOrigin);
  // Rnd_EmitBand empties these for banded pages alone, so the unbanded page does it here.
  Rnd_EmptyDrawnBounds(state);
  Rnd_ClearBandUsage(state);
  state->bHalfTurn = 0;
  return bResult;
}

BOOL Rnd_StartBandingEngine(PDEV* pdev, SURFOBJ*, POINTL* pptlOrigin) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr || pptlOrigin == nullptr) return FALSE;
  state->band.iBand = 0;
  state->band.ptlCurrent = state->band.ptlFirst;
  *pptlOrigin = state->band.ptlFirst;
  // The hook is optional and runs once the band position has been set.
  if (auto start = EntryAs<PFN_RndBandStart>(pdev->pfnPdlHook.pfnBandStart)) start(pdev);
  return TRUE;
}

BOOL Rnd_SetPageRotation(PDEV* pdev, LONG lAngle) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr) return FALSE;
  if (lAngle == RND_ROTATION_ANY) {
    state->bHalfTurn = 1;
    return TRUE;
  }
  if (lAngle != 0 && lAngle != 90 && lAngle != 180 && lAngle != 270) return FALSE;
  // Adding 360 keeps the remainder from going negative. A surface at 270 asked for 90 gives 180, a
  // half turn; a surface at 90 asked for 0 gives 270, which is refused because the bands would
  // have to run along the other axis.
  const LONG lDiff = (lAngle - state->lSurfaceOrientation + 360) % 360;
  if (lDiff == 0) {
    state->bHalfTurn = 0;
    return TRUE;
  }
  if (lDiff == 180) {
    state->bHalfTurn = 1;
    return TRUE;
  }
  return FALSE;
}
