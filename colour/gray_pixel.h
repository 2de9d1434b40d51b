// The gray of one pixel (ink amount, 0 white .. 255 black) from its components r, g, b.
#pragma once

#include "colour/gray_context.h"

// The per-pixel gray function of a formula 1, 2 or 3, or of the LUT engine.
PFN_GrayOfPixel GRY_FormulaFunction(DWORD grayFormula);
PFN_GrayOfPixel GRY_LutFunction();

// The context's per-pixel gray: the components pass the tone curve first when the tone flag is set.
inline BYTE GRY_PixelGray(const GrayRowContext* c, BYTE r, BYTE g, BYTE b) {
  if (c->toneFlag != 0) {
    r = static_cast<BYTE>(255 - c->toneCurve[r]);
    g = static_cast<BYTE>(255 - c->toneCurve[g]);
    b = static_cast<BYTE>(255 - c->toneCurve[b]);
  }
  return c->pfnGray(c, r, g, b);
}

inline BYTE GRY_Formula1(BYTE r, BYTE g, BYTE b) { return static_cast<BYTE>(255 - (30 * r + 59 * g + 11 * b) / 100); }
inline BYTE GRY_Formula2(BYTE r, BYTE g, BYTE b) { return static_cast<BYTE>(255 - (21 * r + 72 * g + 7 * b) / 100); }
inline BYTE GRY_Formula3(BYTE r, BYTE g, BYTE b) { return static_cast<BYTE>(255 - ((5 * r + 9 * g + 2 * b) >> 4)); }
