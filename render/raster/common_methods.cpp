/*
 * Supplies the method table that a renderer class can start from, and the simple methods that fill
 * it. Rnd_DefaultMethods builds the table, and Rnd_MethodsOf and Rnd_InstallMethods copy it out of
 * and into a renderer object. The getters read the renderer state through the PDEV and have a
 * fixed answer for when there is none.
 */
#include "render/raster/common_methods.h"

#include <cstring>

#include "contracts/device/pdev.h"
#include "contracts/function_cast.h"
#include "plat/engine_draw.h"
#include "render/raster/band_setup.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/renderer_factory.h"
#include "render/raster/renderer_methods.h"
#include "render/raster/renderer_object.h"

BOOL Rnd_ReturnTrue4(PDEV*, ULONG_PTR, ULONG_PTR, ULONG_PTR) { return TRUE; }
BOOL Rnd_ReturnTrue(ULONG_PTR, ULONG_PTR, ULONG_PTR) { return TRUE; }
BOOL Rnd_ReturnFalse(ULONG_PTR, ULONG_PTR) { return FALSE; }

WORD Rnd_GetPlanes(PDEV* pdev) {
  const RendererStateHead* state = Rnd_State(pdev);
  return state != nullptr ? state->record.wPlanes : 1;
}

// Without a renderer state the depth comes from the PDEV, and without a PDEV it is 0.
WORD Rnd_GetBitsPerPixel(PDEV* pdev) {
  const RendererStateHead* state = Rnd_State(pdev);
  if (state != nullptr) return state->record.wBitsPerPixel;
  return pdev != nullptr ? pdev->wRenderBpp : 0;
}

BOOL Rnd_GetBandState(PDEV* pdev, RendererBandState* pOut) {
  const RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr || pOut == nullptr) return FALSE;
  std::memcpy(pOut, &state->band, sizeof(RendererBandState));
  return TRUE;
}

ULONG Rnd_QueryColorOutput(PDEV* pdev) { return pdev != nullptr && pdev->bColor ? 1 : 0; }

void Rnd_DeleteDeviceSurface(PDEV* pdev, HSURF* phsurf) {
  if (pdev == nullptr || phsurf == nullptr || *phsurf == nullptr) return;
  // The PDEV's copy of the handle is cleared before the deletion, so it never names a deleted
  // surface.
  if (pdev->hSurface == *phsurf) pdev->hSurface = nullptr;
  EngDeleteSurface(*phsurf);
  *phsurf = nullptr;
}

RendererMethods Rnd_DefaultMethods() {
  // Starts zeroed, so a slot not set below stays null until a class fills it.
  RendererMethods m{};
  m.destroy = AsEntry(Rnd_DeleteRenderer);
  m.startDoc = AsEntry(Rnd_ReturnTrue4);
  m.endDoc = AsEntry(Rnd_ReturnTrue);
  m.getPlanes = AsEntry(Rnd_GetPlanes);
  m.getBitsPerPixel = AsEntry(Rnd_GetBitsPerPixel);
  m.eraseSurface = AsEntry(Rnd_ReturnTrue);
  m.getBandState = AsEntry(Rnd_GetBandState);
  m.getAuxSurfaceInfo = AsEntry(Rnd_ReturnFalse);
  m.queryMemory = AsEntry(Rnd_ReturnFalse);
  m.getTileSize = AsEntry(Rnd_GetTileSize);
  m.colourOutputQuery = AsEntry(Rnd_QueryColorOutput);
  m.setPageRotation = AsEntry(Rnd_SetPageRotation);
  m.setShiftPoints = AsEntry(Rnd_ReturnTrue);
  return m;
}

// The whole table is copied bytewise, which requires RendererMethods to have the same slot order
// as apfnMethod and to be no larger.
RendererMethods Rnd_MethodsOf(const RendererObject* object) {
  RendererMethods m;
  std::memcpy(&m, object->apfnMethod, sizeof(m));
  return m;
}

void Rnd_InstallMethods(RendererObject* object, const RendererMethods& methods) {
  std::memcpy(object->apfnMethod, &methods, sizeof(methods));
}
