// Bitmap-format helpers and temporary bitmaps.
#include "render/image/image_formats.h"

namespace {
constexpr FLONG kGcaps2JpegSource = 0x1;
constexpr FLONG kGcaps2PngSource = 0x8;
}  // namespace

// Below 8 bits the shift rounds down, so 10 one-bit pixels give 1 byte and the remaining 2 pixels
// are not counted.
LONG GetBytesForPixels(ULONG format, LONG n) {
  switch (format) {
    case BMF_1BPP: return n >> 3;
    case BMF_4BPP: return n >> 1;
    case BMF_8BPP: return n;
    case BMF_16BPP: return 2 * n;
    case BMF_24BPP: return 3 * n;
    case BMF_32BPP: return 4 * n;
    default: return 0;
  }
}

LONG Vec_SourceFormatBits(FLONG caps2, ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    case kBmfJpeg: return (caps2 & kGcaps2JpegSource) ? -1 : 0;
    case kBmfPng: return (caps2 & kGcaps2PngSource) ? -1 : 0;
    default: return 0;
  }
}

BOOL Vec_CreateTempBitmap(PDEV* /*pdev*/, HSURF* phsurf, SURFOBJ** ppso, LONG width, LONG height, ULONG format) {
  *phsurf = nullptr;
  *ppso = nullptr;
  // The upper limits keep the + 1 on each dimension below from overflowing a LONG.
  if (width < 0 || height < 0 || width >= 0x7FFFFFFF || height >= 0x7FFFFFFF) return FALSE;
  // With no capability flags, JPEG and PNG yield 0 and are refused along with unknown formats.
  LONG bits = Vec_SourceFormatBits(0, format);
  if (bits <= 0) return FALSE;
  // Computed in 64 bits because width times bits can exceed a LONG; 5 pixels of 24 bits are 120
  // bits, hence 16 bytes.
  const long long stride = ((static_cast<long long>(width) * bits + 31) / 32) * 4;
  if (stride > 0x7FFFFFFF) return FALSE;
  HBITMAP hbm = EngCreateBitmap(SIZEL{width + 1, height + 1}, static_cast<LONG>(stride), format, BMF_TOPDOWN, nullptr);
  if (hbm == nullptr) return FALSE;
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  if (so == nullptr) {
    // The outputs are still null here, so the caller could not free this bitmap.
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    return FALSE;
  }
  *phsurf = reinterpret_cast<HSURF>(hbm);
  *ppso = so;
  return TRUE;
}

// Unlocks before deleting; the null checks and the final clearing allow a call after a failed
// creation or a repeated one.
void Vec_DeleteTempBitmap(PDEV* /*pdev*/, HSURF* phsurf, SURFOBJ** ppso) {
  if (*ppso != nullptr) EngUnlockSurface(*ppso);
  if (*phsurf != nullptr) EngDeleteSurface(*phsurf);
  *ppso = nullptr;
  *phsurf = nullptr;
}
