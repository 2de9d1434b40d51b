// The neighbours of the device session that are built with their own subsystems, as the
// session meets them until then: the rendering layer creates no renderer object, builds an
// empty image-filter chain and applies no density level.
// Each definition goes away when the real one is linked in.
#include "core/gd/pdev.h"
#include "core/gd/session_neighbours.h"

BOOL Rnd_CreateRenderer(PDEV*, DWORD, DWORD) { return FALSE; }
void Rnd_DeleteRenderer(PDEV* pdev) {
  if (pdev != nullptr) pdev->pRenderer = nullptr;
}
void ApplyDensityLevel(PDEV*) {}
// Without a renderer object no band loop reaches these.
void Rnd_StartBanding(PDEV*, SURFOBJ*, POINTL*) {}
BOOL Rnd_NextBand(PDEV*, SURFOBJ*, POINTL* pptlOrigin) {
  if (pptlOrigin != nullptr) pptlOrigin->x = pptlOrigin->y = -1;
  return FALSE;
}
