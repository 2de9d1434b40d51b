// Geometry and scan-line helpers of the image writers: bitmap depth and palette type of a
// source, rectangle normalising and clipping with the scaling mapped back to the source, pixel
// copies from a bit offset and in-place mirroring.
#pragma once

#include "plat/basetypes.h"
#include "plat/engine.h"

struct PDEV;

inline constexpr DWORD kXlFlipX = 1;
inline constexpr DWORD kXlFlipY = 2;

// 1, 4, 8, 16, 24, 32 for BMF_1BPP .. BMF_32BPP, else 0.
DWORD PDL_GetBitsPerPixel(ULONG iBitmapFormat);
// PAL_RGB, PAL_BGR, PAL_BITFIELDS or PAL_INDEXED for a source of 16 bits per pixel and more
// (0 for fewer): how its pixels turn into red, green and blue.
DWORD PDL_GetPaletteType(PDEV* pdev, XLATEOBJ* pxlo, DWORD bitsPerPixel);
// Makes left <= right and top <= bottom; the flip flags say which edges were exchanged.
void PDL_NormalizeRect(RECTL* rect, DWORD* flips);
// Cuts the destination to the clip and the source by the same share. FALSE when nothing is left.
BOOL PDL_CutScaledRects(RECTL* dst, const RECTL* clip, RECTL* src);
// Copies `pixels` pixels of `bitsPerPixel` (1, 4 or 8) that start at pixel `first` of `line`
// into `out`, starting at its first bit; the bits after the last pixel of the last byte are 0.
void PDL_CopyPixelsAt(const BYTE* line, DWORD first, DWORD pixels, DWORD bitsPerPixel, BYTE* out);
// The same for 1-bit pixels, each bit complemented; the bits past the last pixel are set, as
// the complement of a copied row's padding.
void PDL_CopyBitsInverted(const BYTE* line, DWORD first, DWORD pixels, BYTE* out);
// Reverses the pixels of a row in place; 1 and 4 bits per pixel count pixels from the top bit.
void PDL_MirrorRow(BYTE* row, DWORD bitsPerPixel, DWORD pixels);
// Sets the bits of the 1-bit `mask` (most significant bit first, rows `mask->lDelta` apart)
// where a pixel of `source` equals `transparent`; every other bit is cleared. FALSE for a source
// format other than 1, 4, 8, 16, 24 or 32 bits, or a mask too small for the source.
BOOL PDL_BuildTransparencyMask(SURFOBJ* mask, SURFOBJ* source, ULONG transparent);
