// Constant tables of the gray rows: tone curves, the built-in dither matrices, the weights of
// error diffusion and the halftone selector of each halftone mode.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD GRY_BUILT_IN_MATRIX_SIZE = 8;
inline constexpr DWORD GRY_DIFFUSION_PERIOD = 16;

// Tone curves indexed by a component value: the first for ordered dither, the second for error
// diffusion.
extern const BYTE kGrayToneCurveDither[256];
extern const BYTE kGrayToneCurveDiffusion[256];

// Weights in sixteenths of the error passed to the right-hand neighbour, by output row and
// column, both modulo 16.
extern const BYTE kGrayDiffusionWeights[GRY_DIFFUSION_PERIOD][GRY_DIFFUSION_PERIOD];

// The 8 x 8 thresholds (row by row) of a built-in matrix id 1..4, or null.
const BYTE* GRY_BuiltInMatrix(DWORD id);

// The halftone selector of a halftone mode (3 for modes without one of their own).
WORD GRY_SelectorOfMode(DWORD halftoneMode);
