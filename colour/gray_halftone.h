// The last step of a gray row: gray bytes (0 white .. 255 black) become one bit per pixel, the
// most significant bit of each byte first, by the context's kind.
#pragma once

#include "colour/gray_context.h"

// Bit 1 means ink. x and y are the output column of the row's first pixel and the output row,
// for the phase of the screen. Returns (output width + 7) / 8, whatever was written. A missing
// gray row is a blank row: the errors of diffusion move on and the output, when given, is paper.
LONG GRY_HalftoneRowA(GrayRowContext* context, const BYTE* grayRow, BYTE* outputBits, LONG x, LONG y);
// The same with bit 1 meaning paper.
LONG GRY_HalftoneRowB(GrayRowContext* context, const BYTE* grayRow, BYTE* outputBits, LONG x, LONG y);
