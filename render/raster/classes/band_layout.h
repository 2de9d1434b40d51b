// How a renderer class lays out the pixels of the bands it hands to the band output: planes and
// bits a pixel from its module record, and which bit value means paper. Bands of the engine
// renderer and of the mode module's one-bit gray mode keep the engine's convention (a set bit is
// white) unless the renderer inverts them; eight-bit gray is white at 0xFF everywhere.
#pragma once

#include "plat/basetypes.h"
#include "render/raster/renderer_state.h"

struct RndBandLayout {
  DWORD cPlanes;
  DWORD cBits;
  BOOL bSetIsWhite;  // single-plane bands: the highest level is paper, not ink
};

RndBandLayout Rnd_BandLayout(const RendererStateHead* head);
