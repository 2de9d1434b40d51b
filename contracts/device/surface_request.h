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

struct SurfaceRequest {
  DWORD cbSize;        // sizeof(SurfaceRequest)
  DWORD cx;            // the hook may change width, height and hooks
  DWORD cy;
  DWORD flHooks;
  DWORD dwRenderer[5];
  DWORD flRenderMode;  // raster path only
  HSURF hsurfOut;      // the surface a PDL surface entry supplies
  DWORD dwTail[SURF_REQUEST_TAIL_WORDS];
};
