/*
 * Supplies the per-pixel gray functions that a context keeps in pfnGray, so that callers use one
 * signature whether the gray comes from a formula or from the LUT engine.
 */
#include "colour/gray_pixel.h"

#include "colour/lut/lut_engine.h"

namespace {

constexpr DWORD kGrayObjectId = 2;

BYTE Formula1(const GrayRowContext*, BYTE r, BYTE g, BYTE b) { return GRY_Formula1(r, g, b); }
BYTE Formula2(const GrayRowContext*, BYTE r, BYTE g, BYTE b) { return GRY_Formula2(r, g, b); }
BYTE Formula3(const GrayRowContext*, BYTE r, BYTE g, BYTE b) { return GRY_Formula3(r, g, b); }

// Printers that convert gray through tables take the first component through the engine.
BYTE LutGray(const GrayRowContext* c, BYTE r, BYTE g, BYTE b) {
  // Without an engine the pixel still gets a gray, by formula 2 whatever the context's grayFormula
  // says.
  if (c->lutEngine == nullptr) return GRY_Formula2(r, g, b);
  return static_cast<BYTE>(CM_ConvertChannelValue(c->lutEngine, r, kGrayObjectId));
}

}  // namespace

PFN_GrayOfPixel GRY_FormulaFunction(DWORD grayFormula) {
  switch (grayFormula) {
    case 3: return Formula3;
    case 2: return Formula2;
    default: return Formula1;
  }
}

PFN_GrayOfPixel GRY_LutFunction() { return LutGray; }
