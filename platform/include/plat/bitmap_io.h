// Writing engine bitmaps to image files so that tests and people can look at what was drawn.
// Colours go through the surface's palette; a 1-bit surface with a black-and-white palette
// is written as a bilevel image.
#pragma once

#include "plat/engine.h"

BOOL EngIO_WritePng(SURFOBJ* pso, const char* pszPath);
// PBM (P4) for black-and-white 1-bit surfaces, PPM (P6) otherwise.
BOOL EngIO_WritePnm(SURFOBJ* pso, const char* pszPath);
