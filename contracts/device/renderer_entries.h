// The renderer object's entries: entry n is the object's n-th word, each called with the PDEV
// first. What the entries compute belongs to the renderer.
#pragma once

#include "plat/basetypes.h"

enum RendererEntry : DWORD {
  RDR_ENTRY_END_TEMPORARY = 2,
  RDR_ENTRY_ENABLE_SURFACE = 3,
  RDR_ENTRY_DISABLE_SURFACE = 4,
  RDR_ENTRY_START_DOC = 5,
  RDR_ENTRY_END_DOC = 6,
  RDR_ENTRY_START_PAGE = 7,
  RDR_ENTRY_SEND_PAGE = 8,
  RDR_ENTRY_START_BANDING = 9,  // (PDEV, surface, out band origin)
  RDR_ENTRY_NEXT_BAND = 10,     // (PDEV, surface, band origin): the next origin, (-1, -1) after the last
  // The brush realisation of a raster-path call takes the engine's arguments alone (brush, target,
  // pattern, mask, translation, hatch): the renderer finds its PDEV through the target.
  RDR_ENTRY_REALIZE_BRUSH = 19,
  RDR_ENTRY_25 = 25,
  RDR_ENTRY_BITS_PER_PIXEL = 26,
  RDR_ENTRY_27 = 27,
  RDR_ENTRY_ERASE_AREA = 29,
  RDR_ENTRY_30 = 30,
  RDR_ENTRY_31 = 31,
  RDR_ENTRY_32 = 32,
  RDR_ENTRY_33 = 33,
  RDR_ENTRY_34 = 34,
  RDR_ENTRY_COLOUR_STATE = 35,
  RDR_ENTRY_36 = 36,
  RDR_ENTRY_37 = 37,
};

inline constexpr DWORD RDR_ENTRY_COUNT = 40;
