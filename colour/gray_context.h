// The gray/halftone context: raster rows of any common pixel format become rows of one bit per
// pixel for monochrome output. Gray values are ink amounts: 0 white paper, 255 full black.
#pragma once

#include "plat/basetypes.h"

struct LutEngine;
struct GrayRowContext;

inline constexpr DWORD GRY_KIND_THRESHOLD = 0;
inline constexpr DWORD GRY_KIND_DITHER = 1;
inline constexpr DWORD GRY_KIND_DIFFUSION = 2;

// Wider rows are refused: the scale map holds 16-bit source indices, and no page is a million
// pixels wide.
inline constexpr LONG GRY_MAX_SOURCE_PIXELS = 65536;
inline constexpr LONG GRY_MAX_OUTPUT_PIXELS = 1 << 20;

// The colour table the caller describes its rows with. Identity 0 means none: the grays of its
// palette are worked out again at every preparation.
struct GrayColourTable {
  DWORD identity;
  WORD formatCode;  // 4 or 8 for direct colour; 24- and 32-bit rows convert only then
  WORD reserved;
  const BYTE* palette;  // entries of 4 bytes: red, green, blue, unused
  DWORD paletteCount;   // entries behind palette; an index past them takes the last entry
};

using PFN_GrayOfPixel = BYTE (*)(const GrayRowContext* context, BYTE r, BYTE g, BYTE b);

struct GrayRowContext {
  DWORD kind;  // GRY_KIND_*
  DWORD keptValue;
  DWORD toneFlag;                      // non-zero: components pass the tone curve first
  DWORD sourceDepth;                   // 1, 4, 8, 16, 24 or 32
  BYTE* paletteCache;                  // (filled flag, gray) per index, 2 << depth bytes
  const GrayColourTable* colourTable;  // the context's copy of the caller's descriptor, or null
  const BYTE* ditherMatrix;            // matrixSize x matrixSize thresholds, row by row
  DWORD matrixSize;
  const BYTE* toneCurve;
  SHORT* errorBuffer;  // error diffusion: one error per output pixel, row to row
  LONG sourceWidth;
  LONG outputWidth;
  DWORD mirror;
  BYTE* rowBuffer;
  BYTE* mirrorBuffer;  // only for mirrored rows
  WORD* scaleMap;      // source index of each output pixel
  WORD formatCode;
  DWORD paletteIdentity;
  BYTE* moduleMatrix;  // the colour module's screen, when it could be had
  DWORD grayFormula;   // 1, 2 or 3
  LutEngine* lutEngine;
  PFN_GrayOfPixel pfnGray;
  DWORD errorEntries;         // capacity of errorBuffer
  DWORD cacheBytes;           // size of paletteCache
  GrayColourTable tableCopy;  // callers may describe their rows with a descriptor that does not outlive the call
};
