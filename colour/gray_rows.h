// Gray conversion of raster rows for monochrome output: every pixel becomes a gray value, the row
// is scaled to the output width by nearest-neighbour selection (and optionally mirrored), and the
// gray row is halftoned to one bit per pixel.
#pragma once

#include "colour/gray_context.h"

// A context of a kind (GRY_KIND_*) for a halftone mode (the built-in matrix id of ordered dither);
// errorBytes sizes the error buffer of diffusion. Null when memory runs out.
GrayRowContext* GRY_Create(DWORD kind, DWORD keptValue, DWORD halftoneMode, DWORD errorBytes, DWORD toneFlag,
                           const char* modelName, WORD pdlKind);
// Frees the context and everything it owns; null is accepted.
void GRY_Destroy(GrayRowContext* context);

// Sets the rows' colour table (or none), depth and widths and allocates the row buffers. FALSE
// when memory runs out or the rows cannot be converted: a depth other than 1, 4, 8, 16, 24 or 32,
// a source width outside 1 .. GRY_MAX_SOURCE_PIXELS or an output width outside
// 1 .. GRY_MAX_OUTPUT_PIXELS, an error buffer narrower than the output.
BOOL GRY_PrepareRows(GrayRowContext* context, const GrayColourTable* colourTable, DWORD sourceDepth, LONG sourceWidth,
                     LONG outputWidth, DWORD mirror);
// Frees the row buffers.
void GRY_FreeRows(GrayRowContext* context);

// Convert one source row into (output width + 7) / 8 bytes and return that count (0 for a context
// without prepared rows). x and y are the output position of the row's first pixel. A variants set
// a bit for ink, B variants for paper; the Mask variants first make paper of the pixels whose mask
// bit (most significant first, one per source pixel) is clear. A missing source row prints as paper.
LONG GRY_ConvertRowA(GrayRowContext* context, const BYTE* sourceRow, const BYTE* maskBits, BYTE* outputBits, LONG x,
                     LONG y);
LONG GRY_ConvertRowB(GrayRowContext* context, const BYTE* sourceRow, const BYTE* maskBits, BYTE* outputBits, LONG x,
                     LONG y);
LONG GRY_ConvertRowMaskA(GrayRowContext* context, const BYTE* sourceRow, const BYTE* maskBits, BYTE* outputBits, LONG x,
                         LONG y);
LONG GRY_ConvertRowMaskB(GrayRowContext* context, const BYTE* sourceRow, const BYTE* maskBits, BYTE* outputBits, LONG x,
                         LONG y);

using PFN_GrayConvertRow = LONG (*)(GrayRowContext* context, const BYTE* sourceRow, const BYTE* maskBits,
                                    BYTE* outputBits, LONG x, LONG y);
