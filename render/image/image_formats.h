// Bitmap-format helpers shared by the image code: bytes of a pixel count, which source formats
// a stretch can send, and temporary engine bitmaps.
#pragma once

#include "plat/basetypes.h"
#include "plat/engine.h"

struct PDEV;

inline constexpr ULONG kBmfJpeg = 9;
inline constexpr ULONG kBmfPng = 10;

// Bytes of n pixels: n >> 3, n >> 1, n, 2n, 3n, 4n for BMF_1BPP .. BMF_32BPP; 0 otherwise.
LONG GetBytesForPixels(ULONG format, LONG n);
// 1, 4, 8, 16, 24, 32 for BMF_1BPP .. BMF_32BPP; -1 for JPEG or PNG when the device takes them
// (`caps2` holds the engine's GCAPS2 flags); 0 for what cannot be sent.
LONG Vec_SourceFormatBits(FLONG caps2, ULONG format);
// An engine bitmap of (width + 1) x (height + 1) pixels, top-down, its rows padded to 4 bytes,
// locked. FALSE (both outputs NULL) when it cannot be had.
BOOL Vec_CreateTempBitmap(PDEV* pdev, HSURF* phsurf, SURFOBJ** ppso, LONG width, LONG height, ULONG format);
void Vec_DeleteTempBitmap(PDEV* pdev, HSURF* phsurf, SURFOBJ** ppso);
