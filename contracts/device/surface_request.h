// The surface request record handed to the PDL module's surface entry and to the renderer
// object: the surface's size and hooks, the renderer's words and the render mode of the raster
// path.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"

inline constexpr FLONG SURF_HOOKS_VECTOR = 0x1A4FB;
inline constexpr FLONG SURF_HOOKS_RASTER = 0x3A47F;
// The request's words after hsurfOut belong to the renderer object and the PDL module.
inline constexpr DWORD SURF_REQUEST_TAIL_WORDS = 35;

// Words of dwRenderer, by name: the page's orientation, the band granularity, the band extent
// (0: the renderer's own) and the pattern level divisor.
enum SurfaceRequestWord : DWORD {
  SURF_REQ_ORIENTATION = 0,
  SURF_REQ_COLUMN_GRANULARITY = 1,
  SURF_REQ_ROW_GRANULARITY = 2,
  SURF_REQ_BAND_EXTENT = 3,
  SURF_REQ_LEVEL_DIVISOR = 4,
};

// Words of dwTail: the line scale (sixteenths of a device pixel, 0: none), the two module names
// (32 wide characters each) and the pointer to a compact digital-registration parameter set.
inline constexpr DWORD SURF_REQ_MODULE_NAME_CHARS = 32;
inline constexpr DWORD SURF_REQ_TAIL_LINE_SCALE = 0;
inline constexpr DWORD SURF_REQ_TAIL_FIRST_MODULE = 1;
inline constexpr DWORD SURF_REQ_TAIL_SECOND_MODULE = SURF_REQ_TAIL_FIRST_MODULE + SURF_REQ_MODULE_NAME_CHARS / 2;
inline constexpr DWORD SURF_REQ_TAIL_PARAMETER_SET = SURF_REQ_TAIL_SECOND_MODULE + SURF_REQ_MODULE_NAME_CHARS / 2;

struct SurfaceRequest {
  DWORD cbSize;  // sizeof(SurfaceRequest)
  DWORD cx;      // the hook may change width, height and hooks
  DWORD cy;
  DWORD flHooks;
  DWORD dwRenderer[5];
  DWORD flRenderMode;  // raster path only
  HSURF hsurfOut;      // the surface a PDL surface entry supplies
  DWORD dwTail[SURF_REQUEST_TAIL_WORDS];
};
static_assert((SURF_REQ_TAIL_PARAMETER_SET + sizeof(void*) / sizeof(DWORD)) * sizeof(DWORD) <=
              sizeof(SurfaceRequest::dwTail));
