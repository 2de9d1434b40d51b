// Rows of 24-bit pixels (r, g, b) to ink grays by one of the three gray formulas, the row at
// once: sixteen pixels a step where the processor has a byte shuffle, each giving what the
// formula gives for its pixel.
#pragma once

#include "plat/basetypes.h"

// gray[i] = the formula's ink gray of pixel i of `rgb` (GRY_Formula1, 2 or 3; any other number
// is formula 1). Reads 3 x width bytes, writes width.
void GRY_FormulaGrayRow(DWORD grayFormula, const BYTE* rgb, BYTE* gray, DWORD width);

// The same, pixel by pixel: the plain path the fast one is held to.
void GRY_FormulaGrayRowByPixel(DWORD grayFormula, const BYTE* rgb, BYTE* gray, DWORD width);
