// Rows of direct-colour sources (16, 24 and 32 bits a pixel) as the image writers send them: RGB
// triples, red first, or 8-bit gray levels. Each function works on a whole row, so the writers
// make no call per pixel; only pixels that need the engine's translation object or the colour
// translation go through it, and a run of equal pixels is translated once.
#pragma once

#include "pdl/pclxl/images/xl_raster_image.h"
#include "plat/basetypes.h"

struct PDEV;

// Source pixels first .. first + pixels - 1 of `line` as RGB triples into `out` (3 x pixels
// bytes); `mirrored` puts the last of them first. 16 bits: 5-5-5 scaled to 0..255, or through
// the translation when there is one; 24 bits: the stored bytes, swapped for a BGR palette;
// 32 bits: bytes 0, 1, 2 (RGB palette), 2, 1, 0 (BGR) or the translated pixel.
void PDL_ImageRowRgb(const XlImageSource& src, const BYTE* line, DWORD first, DWORD pixels, BOOL mirrored, BYTE* out);

// Whether a source row's stored bytes are already the RGB triples PDL_ImageRowRgb makes.
inline BOOL PDL_ImageRowIsRgb(const XlImageSource& src) { return src.bpp == 24 && src.paletteType != PAL_BGR; }

// RGB triples mapped in place through the colour translation as it is set up for the image;
// unchanged when the translation is not active.
void PDL_MapImageRow(PDEV* pdev, BYTE* rgb, DWORD pixels);

// A row of RGB triples converted run by run: each run of equal triples goes through the
// conversion once, as one triple of a row of the runs' colours, and the results are laid back
// along the runs. `work` holds 7 bytes a pixel. Rows with few repeats are converted as they are.
// `convert` maps a row of triples in place, pixel by pixel (each pixel's result depends only on
// its own triple), as PDL_MapImageRow and the device colour do.
inline constexpr DWORD kXlRunWorkBytesPerPixel = 7;
template <class Convert>
void PDL_ConvertRowByRuns(BYTE* rgb, DWORD pixels, BYTE* work, Convert convert);

// The gray level (30 R + 59 G + 11 B) / 100 of each triple, or 255 minus it (ink) when `ink`.
// `out` may be `rgb` itself.
void PDL_GrayRowFromRgb(const BYTE* rgb, DWORD pixels, BOOL ink, BYTE* out);

// Every byte of a row complemented (`out` may be `row`).
void PDL_InvertRow(const BYTE* row, DWORD length, BYTE* out);

// The runs of equal triples of a row: their colours (3 bytes each) and lengths; the number of
// runs, or 0 once more than `limit` runs are found or the row's first 64 runs cover fewer than
// 128 pixels (what was written is then of no use).
DWORD PDL_RowRuns(const BYTE* rgb, DWORD pixels, DWORD limit, BYTE* colours, DWORD* lengths);
// Lays the runs back into a row of triples.
void PDL_ExpandRuns(const BYTE* colours, const DWORD* lengths, DWORD runs, BYTE* rgb);

template <class Convert>
void PDL_ConvertRowByRuns(BYTE* rgb, DWORD pixels, BYTE* work, Convert convert) {
  // A run costs a copy in and out: worth it while the runs average two pixels or more.
  DWORD* lengths = reinterpret_cast<DWORD*>(work);
  BYTE* colours = work + sizeof(DWORD) * static_cast<size_t>(pixels);
  const DWORD runs = work != nullptr ? PDL_RowRuns(rgb, pixels, pixels / 2, colours, lengths) : 0;
  if (runs == 0) {
    convert(rgb, pixels);
    return;
  }
  convert(colours, runs);
  PDL_ExpandRuns(colours, lengths, runs, rgb);
}
