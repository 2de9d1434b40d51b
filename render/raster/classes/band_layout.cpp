/*
 * Tells a reader of a band how its pixels are laid out and whether a set bit or a high value means
 * white, judged from the planes, depth and module name in the renderer's record.
 */
#include "render/raster/classes/band_layout.h"

#include <cstring>

#include "render/raster/classes/renderer_class_names.h"

namespace {

bool NamesModule(const RendererModuleRecord& record, const char* pszModule) {
  return std::strncmp(record.szModule, pszModule, RND_MODULE_NAME_BYTES) == 0;
}

}  // namespace

RndBandLayout Rnd_BandLayout(const RendererStateHead* head) {
  RndBandLayout layout{1, 1, FALSE};
  if (head == nullptr) return layout;
  const RendererModuleRecord& record = head->record;
  layout.cPlanes = record.wPlanes;
  layout.cBits = record.wBitsPerPixel;
  // With several planes set bits are ink, so the white flag stays FALSE.
  if (layout.cPlanes != 1) return layout;
  if (layout.cBits == 8) {
    layout.bSetIsWhite = TRUE;
  } else if (record.dwModuleFlag == 0 || NamesModule(record, RNDC_MODULE_NAME)) {
    // The engine's one-bit bitmaps: set bits are white until the renderer inverts the band.
    layout.bSetIsWhite = head->bInvert ? FALSE : TRUE;
  } else if (NamesModule(record, RNDD_MODULE_NAME)) {
    layout.bSetIsWhite = TRUE;
  }
  return layout;
}
