// The renderer object's entries: entry n is the object's n-th word (word 0 is the inner renderer
// of a wrapping class), each called with the PDEV first. What the entries compute belongs to the
// renderer; the core reaches them by these names, the renderer fills them under the same ones.
#pragma once

#include "plat/basetypes.h"

// X(name, word)
#define RDR_ENTRIES(X)                                                                              \
  X(INIT, 1)                                                                                        \
  X(DESTROY, 2) /* also ends a temporary renderer made for one call */                              \
  X(ENABLE_SURFACE, 3)                                                                              \
  X(DISABLE_SURFACE, 4)                                                                             \
  X(START_DOC, 5)                                                                                   \
  X(END_DOC, 6)                                                                                     \
  X(START_PAGE, 7)                                                                                  \
  X(SEND_PAGE, 8)                                                                                   \
  X(START_BANDING, 9) /* (PDEV, surface, out band origin) */                                        \
  X(NEXT_BAND, 10)    /* (PDEV, surface, band origin): the next origin, (-1, -1) after the last */  \
  X(COPY_BITS, 11)                                                                                  \
  X(BIT_BLT, 12)                                                                                    \
  X(PAINT, 13)                                                                                      \
  X(STROKE_PATH, 14)                                                                                \
  X(FILL_PATH, 15)                                                                                  \
  X(STROKE_AND_FILL_PATH, 16)                                                                       \
  X(TEXT_OUT, 17)                                                                                   \
  X(STRETCH_BLT, 18)                                                                                \
  /* The brush realisation of a raster-path call takes the engine's arguments alone (brush,         \
     target, pattern, mask, translation, hatch): the renderer finds its PDEV through the target. */ \
  X(REALIZE_BRUSH, 19)                                                                              \
  X(STRETCH_BLT_ROP, 20)                                                                            \
  X(ALPHA_BLEND, 21)                                                                                \
  X(TRANSPARENT_BLT, 22)                                                                            \
  X(PLG_BLT, 23)                                                                                    \
  X(GRADIENT_FILL, 24)                                                                              \
  X(GET_PLANES, 25)                                                                                 \
  X(GET_BITS_PER_PIXEL, 26)                                                                         \
  X(GET_INK_BOUNDS, 27)                                                                             \
  X(GET_SURFACE_INFO, 28)                                                                           \
  X(ERASE_SURFACE, 29)                                                                              \
  X(GET_BAND_STATE, 30)                                                                             \
  X(COLOUR_CALLBACK_QUERY, 31)                                                                      \
  X(GET_AUX_SURFACE_INFO, 32)                                                                       \
  X(QUERY_MEMORY, 33)                                                                               \
  X(GET_TILE_SIZE, 34)                                                                              \
  X(COLOUR_OUTPUT_QUERY, 35)                                                                        \
  X(SET_PAGE_ROTATION, 36)                                                                          \
  X(SET_SHIFT_POINTS, 37)

enum RendererEntry : DWORD {
#define RDR_ENTRY_ROW(name, word) RDR_ENTRY_##name = word,
  RDR_ENTRIES(RDR_ENTRY_ROW)
#undef RDR_ENTRY_ROW
};

// The object's words: the inner renderer, the 37 entries, the state block's size and address.
inline constexpr DWORD RDR_ENTRY_COUNT = 40;
