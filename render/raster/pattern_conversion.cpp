// Brush patterns for a module that prints at a multiple of the engine's resolution: enlarged by
// the pattern level, with the diagonals of one-bit patterns joined (or split) so that a thin
// diagonal hatch stays a line, and two-colour patterns reduced to one bit and a two-entry
// translation.
#include "render/raster/pattern_conversion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "contracts/device/pdev.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "render/raster/renderer_object.h"

namespace {

constexpr LONG kMaxLevel = 4;
// Exclusive limit in pixels on each side: Rnd_FixDiagonals leaves a pattern of 256 or more in
// either direction as it is, and the two-colour reduction refuses one that would reach it once
// enlarged.
constexpr LONG kFixUpLimit = 256;
constexpr LONG kRotateRowLimit = 128;
constexpr LONG kHatchSize = 8;

// One byte per row, top row first, high bit at the left, indexed by iHatch. The third entry steps
// one pixel right per row (0x40, 0x20, 0x10) and ends in 0x80, so its line goes on when the tile
// repeats.
const BYTE kHatches[RND_HATCH_COUNT][kHatchSize] = {
    {0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02},
    {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x02, 0xFF, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02}, {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41, 0x80},
};

DWORD BitsOf(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

BYTE* Row(const SURFOBJ& s, LONG y) { return static_cast<BYTE*>(s.pvScan0) + static_cast<LONG_PTR>(y) * s.lDelta; }

bool GetBit(const SURFOBJ& s, LONG x, LONG y) { return (Row(s, y)[x >> 3] & (0x80 >> (x & 7))) != 0; }

void SetBit(const SURFOBJ& s, LONG x, LONG y, bool bOn) {
  BYTE& b = Row(s, y)[x >> 3];
  if (bOn) {
    b = static_cast<BYTE>(b | (0x80 >> (x & 7)));
  } else {
    b = static_cast<BYTE>(b & ~(0x80 >> (x & 7)));
  }
}

// Reads pixel x of a row as a value of the format's width.
DWORD Pixel(const BYTE* row, LONG x, DWORD cBits) {
  // Packed formats put the leftmost pixel in the high bits; whole-byte formats are read low byte
  // first, so the bytes 0x11, 0x22, 0x33 give 0x332211. PutPixel uses the same order.
  switch (cBits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
    default: {
      const DWORD cb = cBits / 8;
      DWORD v = 0;
      for (DWORD i = 0; i < cb; ++i) v |= static_cast<DWORD>(row[x * cb + i]) << (8 * i);
      return v;
    }
  }
}

void PutPixel(BYTE* row, LONG x, DWORD cBits, DWORD v) {
  switch (cBits) {
    case 1:
      if (v)
        row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
      else
        row[x >> 3] = static_cast<BYTE>(row[x >> 3] & ~(0x80 >> (x & 7)));
      break;
    case 4:
      row[x >> 1] = (x & 1) ? static_cast<BYTE>((row[x >> 1] & 0xF0) | (v & 0xF))
                            : static_cast<BYTE>((row[x >> 1] & 0x0F) | ((v & 0xF) << 4));
      break;
    default:
      for (DWORD i = 0; i < cBits / 8; ++i) row[x * (cBits / 8) + i] = static_cast<BYTE>(v >> (8 * i));
      break;
  }
}

// The converted description of the enlarged pattern, with its buffer reused when big enough.
SURFOBJ* Describe(PDEV* pdev, SURFOBJ* out, ULONG* pcbRecorded, const SURFOBJ& src, LONG n) {
  const DWORD cBits = BitsOf(src.iBitmapFormat);
  const LONG cxSrc = src.sizlBitmap.cx, cySrc = src.sizlBitmap.cy;
  if (cBits == 0 || cxSrc <= 0 || cySrc <= 0 || n <= 0) return nullptr;
  // Each started group of 8 source pixels takes cBits * n bytes once enlarged, rounded up to a
  // multiple of 4. An 8-pixel one-bit pattern at level 2 gets 1 * ((2 + 3) / 4) * 4 = 4 bytes for
  // its 16 pixels, so the stride can exceed the tightest one.
  LONG lStride = ((cxSrc + 7) / 8) * (((static_cast<LONG>(cBits) * n + 3) / 4) * 4);
  const ULONGLONG cbSize = static_cast<ULONGLONG>(lStride) * n * cySrc;
  if (cbSize == 0 || cbSize > 0x7FFFFFFF) return nullptr;
  if (src.lDelta < 0) lStride = -lStride;
  PVOID pvBits = out->pvBits;
  if (pvBits == nullptr || cbSize > *pcbRecorded) {
    if (pvBits != nullptr) HeapFree(pdev->hHeap, 0, pvBits);
    pvBits = HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, static_cast<SIZE_T>(cbSize));
    // The surface takes the new pointer before the test, so after a failed allocation its pvBits
    // is null and not the block just freed.
    out->pvBits = pvBits;
    if (pvBits == nullptr) return nullptr;
  }
  *pcbRecorded = std::max<ULONG>(*pcbRecorded, static_cast<ULONG>(cbSize));
  out->dhsurf = src.dhsurf;
  out->hsurf = src.hsurf;
  out->dhpdev = src.dhpdev;
  out->hdev = src.hdev;
  out->iUniq = src.iUniq;
  out->iBitmapFormat = src.iBitmapFormat;
  out->iType = src.iType;
  out->fjBitmap = src.fjBitmap;
  out->sizlBitmap = {cxSrc * n, cySrc * n};
  out->cjBits = static_cast<ULONG>(cbSize);
  out->lDelta = lStride;
  // For a bottom-up surface the top row is the last one in memory: 16 rows of 4 bytes make 64, and
  // the scan starts at offset 60.
  out->pvScan0 = lStride < 0 ? static_cast<BYTE*>(pvBits) + cbSize + lStride : pvBits;
  // A reused buffer still holds the previous pattern, and Enlarge leaves the padding bits
  // untouched when n is above 1.
  std::memset(pvBits, 0, static_cast<SIZE_T>(cbSize));
  return out;
}

// Repeats each source pixel n times along the first row of its block, then copies that finished
// row to the other n - 1. dst must come from Describe for the same source and n, as no bounds are
// checked here.
void Enlarge(const SURFOBJ& src, const SURFOBJ& dst, LONG n) {
  const DWORD cBits = BitsOf(src.iBitmapFormat);
  for (LONG y = 0; y < src.sizlBitmap.cy; ++y) {
    const BYTE* s = Row(src, y);
    BYTE* d = Row(dst, y * n);
    if (n == 1) {
      std::memcpy(d, s, static_cast<SIZE_T>((src.sizlBitmap.cx * static_cast<LONG>(cBits) + 7) / 8));
    } else {
      for (LONG x = 0; x < src.sizlBitmap.cx; ++x) {
        const DWORD v = Pixel(s, x, cBits);
        for (LONG k = 0; k < n; ++k) PutPixel(d, x * n + k, cBits, v);
      }
    }
    const LONG cbRow = dst.lDelta < 0 ? -dst.lDelta : dst.lDelta;
    for (LONG k = 1; k < n; ++k) std::memcpy(Row(dst, y * n + k), d, static_cast<SIZE_T>(cbRow));
  }
}

// Rotates every row one pixel to the left, then (small patterns) the rows one upwards.
void Rotate(const SURFOBJ& s) {
  // Net effect on a small pattern: the pixel at (1, 1) moves to (0, 0), and the first column and
  // row wrap to the far edges.
  const DWORD cBits = BitsOf(s.iBitmapFormat);
  const LONG cx = s.sizlBitmap.cx, cy = s.sizlBitmap.cy;
  const LONG cbRow = s.lDelta < 0 ? -s.lDelta : s.lDelta;
  for (LONG y = 0; y < cy; ++y) {
    BYTE* row = Row(s, y);
    const DWORD first = Pixel(row, 0, cBits);
    for (LONG x = 0; x + 1 < cx; ++x) PutPixel(row, x, cBits, Pixel(row, x + 1, cBits));
    PutPixel(row, cx - 1, cBits, first);
  }
  // The limit is in bytes of stride. At 32 bits per pixel an 8-pixel pattern at level 4 has 128
  // and its rows still move; a 16-pixel one has 256 and gets only the sideways step.
  if (cbRow <= kRotateRowLimit && cy > 1) {
    std::vector<BYTE> first(Row(s, 0), Row(s, 0) + cbRow);
    for (LONG y = 0; y + 1 < cy; ++y) std::memcpy(Row(s, y), Row(s, y + 1), static_cast<SIZE_T>(cbRow));
    std::memcpy(Row(s, cy - 1), first.data(), static_cast<SIZE_T>(cbRow));
  }
}

}  // namespace

void Rnd_FixDiagonals(SURFOBJ* pso, BOOL bSplit) {
  if (pso == nullptr || pso->iBitmapFormat != BMF_1BPP) return;
  const LONG cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
  if (cx <= 0 || cy <= 0 || cx >= kFixUpLimit || cy >= kFixUpLimit) return;
  for (LONG y = 0; y < cy; ++y) {
    for (LONG x = 0; x < cx; ++x) {
      // The brush repeats, so the neighbours of the last column and row are column 0 and row 0.
      const LONG x1 = (x + 1) % cx, y1 = (y + 1) % cy;
      const bool a = GetBit(*pso, x, y), b = GetBit(*pso, x1, y), c = GetBit(*pso, x, y1), d = GetBit(*pso, x1, y1);
      // Whichever way a diagonal runs, the changed bit lies in the lower row y1, so the pass over
      // the following row already sees it. Here joining fills the lower left corner and splitting
      // clears the lower right one; for the other diagonal the corners swap.
      if (a && d && !b && !c) {
        if (bSplit)
          SetBit(*pso, x1, y1, false);
        else
          SetBit(*pso, x, y1, true);
      } else if (b && c && !a && !d) {
        if (bSplit)
          SetBit(*pso, x, y1, false);
        else
          SetBit(*pso, x1, y1, true);
      }
    }
  }
}

BOOL Rnd_UsesPatternConversion(PDEV* pdev, const SURFOBJ* psoPattern, const SURFOBJ* psoMask) {
  const RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr || psoPattern == nullptr || state->lPatternLevel == 0) return FALSE;
  const bool bEight = psoPattern->sizlBitmap.cx == kHatchSize && psoPattern->sizlBitmap.cy == kHatchSize;
  // Without a mask only 8 by 8 patterns are converted; with one, the size does not matter.
  if (psoMask == nullptr && !bEight) return FALSE;
  return BitsOf(psoPattern->iBitmapFormat) != 0;
}

void Rnd_SetPatternLevel(PDEV* pdev, LONG lLevel) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr) return;
  state->lPatternLevel = std::clamp<LONG>(lLevel, 0, kMaxLevel);
  // With a recorded size of 0 the next conversion drops the old buffer and allocates another;
  // nothing is freed here.
  state->cbPatternBuffer = 0;
  state->cbHatchBuffer = 0;
}

// Surfaces returned by Rnd_ConvertPattern and Rnd_ConvertHatch live in the state block and lose
// their bits here. The level drops to 0, so Rnd_UsesPatternConversion answers FALSE until a level
// is set again.
void Rnd_FreePatternBuffers(PDEV* pdev) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr) return;
  Rnd_FreeSurfaceBits(pdev, &state->hatch);
  Rnd_FreeSurfaceBits(pdev, &state->pattern);
  state->cbPatternBuffer = 0;
  state->cbHatchBuffer = 0;
  state->lPatternLevel = 0;
}

// The result is the state's own surface, which the next call overwrites. Level 0 yields null, as
// Describe needs n to be at least 1.
SURFOBJ* Rnd_ConvertPattern(PDEV* pdev, SURFOBJ* psoPattern) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr || psoPattern == nullptr || psoPattern->pvScan0 == nullptr) return nullptr;
  const LONG n = state->lPatternLevel;
  SURFOBJ* out = Describe(pdev, &state->pattern, &state->cbPatternBuffer, *psoPattern, n);
  if (out == nullptr) return nullptr;
  Enlarge(*psoPattern, *out, n);
  if (psoPattern->iBitmapFormat == BMF_1BPP) {
    LONG cSet = 0, cClear = 0;
    for (LONG y = 0; y < psoPattern->sizlBitmap.cy; ++y) {
      for (LONG x = 0; x < psoPattern->sizlBitmap.cx; ++x) (GetBit(*psoPattern, x, y) ? cSet : cClear)++;
    }
    // The rarer value is the one kept connected: with 8 set and 56 clear bits the diagonals are
    // joined; with the counts reversed a set bit is cleared so that the clear pixels connect.
    // Equal counts, as in a checkerboard, are left alone.
    if (cSet != cClear) Rnd_FixDiagonals(out, cSet > cClear);
  }
  Rotate(*out);
  return out;
}

SURFOBJ* Rnd_ConvertHatch(PDEV* pdev, const SURFOBJ* psoMask, ULONG iHatch) {
  RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr || iHatch >= RND_HATCH_COUNT) return nullptr;
  // Describe takes over only the description and Enlarge copies the bits, so nothing in the result
  // points at this local array.
  BYTE abBits[kHatchSize];
  std::memcpy(abBits, kHatches[iHatch], sizeof(abBits));
  SURFOBJ hatch{};
  if (psoMask != nullptr) {
    hatch.dhsurf = psoMask->dhsurf;
    hatch.hsurf = psoMask->hsurf;
    hatch.dhpdev = psoMask->dhpdev;
    hatch.hdev = psoMask->hdev;
    hatch.iUniq = psoMask->iUniq;
    hatch.iType = psoMask->iType;
  }
  hatch.iBitmapFormat = BMF_1BPP;
  hatch.sizlBitmap = {kHatchSize, kHatchSize};
  hatch.cjBits = sizeof(abBits);
  hatch.pvBits = hatch.pvScan0 = abBits;
  hatch.lDelta = 1;
  hatch.fjBitmap = 1;
  // Unlike a pattern, a hatch is still produced at level 0, at its own size of 8 by 8.
  const LONG n = std::max<LONG>(state->lPatternLevel, 1);
  SURFOBJ* out = Describe(pdev, &state->hatch, &state->cbHatchBuffer, hatch, n);
  if (out == nullptr) return nullptr;
  Enlarge(hatch, *out, n);
  // A hatch is joined without counting its bits: at level 1, row 1 of the third one goes from 0x20
  // to 0x60, touching the 0x40 of the row above.
  Rnd_FixDiagonals(out, FALSE);
  Rotate(*out);
  return out;
}

BOOL Rnd_ConvertTwoColorPattern(PDEV* pdev, SURFOBJ* psoPattern, SURFOBJ* psoOut, XLATEOBJ* pxlo, XLATEOBJ* pxloOut,
                                ULONG* pulEntries) {
  const RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr || psoPattern == nullptr || psoOut == nullptr || pxloOut == nullptr || pulEntries == nullptr ||
      psoPattern->pvScan0 == nullptr) {
    return FALSE;
  }
  const DWORD cBits = BitsOf(psoPattern->iBitmapFormat);
  const LONG cx = psoPattern->sizlBitmap.cx, cy = psoPattern->sizlBitmap.cy;
  const LONG n = std::max<LONG>(state->lPatternLevel, 1);
  // One-bit patterns are refused, having nothing to reduce. The size test uses the enlarged size:
  // 63 pixels at level 4 give 252 and pass, 64 give 256 and fail.
  if (cBits < 4 || cx <= 0 || cy <= 0 || cx * n >= kFixUpLimit || cy * n >= kFixUpLimit) return FALSE;
  // The top left pixel defines the background, which becomes bit 0 and translation entry 0.
  const DWORD dwBack = Pixel(Row(*psoPattern, 0), 0, cBits);
  DWORD dwFore = 0;
  bool bFore = false;
  for (LONG y = 0; y < cy; ++y) {
    for (LONG x = 0; x < cx; ++x) {
      const DWORD v = Pixel(Row(*psoPattern, y), x, cBits);
      if (v == dwBack) continue;
      if (!bFore) {
        dwFore = v;
        bFore = true;
      } else if (v != dwFore) {
        return FALSE;
      }
    }
  }
  if (!bFore) return FALSE;
  LONG lStride = ((cx + 7) / 8) * 4;
  const SIZE_T cb = static_cast<SIZE_T>(lStride) * static_cast<SIZE_T>(cy);
  // Zeroed memory is already all background, so only foreground bits are set below. No path
  // returns FALSE once this allocation has succeeded, so a refused call leaves the caller nothing
  // to free.
  auto* bits = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, cb));
  if (bits == nullptr) return FALSE;
  if (psoPattern->lDelta < 0) lStride = -lStride;
  *psoOut = *psoPattern;
  psoOut->iBitmapFormat = BMF_1BPP;
  psoOut->cjBits = static_cast<ULONG>(cb);
  psoOut->pvBits = bits;
  psoOut->lDelta = lStride;
  psoOut->pvScan0 = lStride < 0 ? bits + cb + lStride : bits;
  for (LONG y = 0; y < cy; ++y) {
    for (LONG x = 0; x < cx; ++x) {
      if (Pixel(Row(*psoPattern, y), x, cBits) != dwBack) SetBit(*psoOut, x, y, true);
    }
  }
  pulEntries[0] = pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, dwBack) : dwBack;
  pulEntries[1] = pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, dwFore) : dwFore;
  *pxloOut = {};
  pxloOut->iUniq = pxlo != nullptr ? pxlo->iUniq : 0;
  pxloOut->flXlate = XO_TABLE;
  pxloOut->cEntries = 2;
  // pxloOut points into the caller's array, which must live as long as the translation is used.
  pxloOut->pulXlate = pulEntries;
  return TRUE;
}

void Rnd_FreeSurfaceBits(PDEV* pdev, SURFOBJ* pso) {
  if (pdev == nullptr || pso == nullptr || pso->pvBits == nullptr) return;
  // pvBits is freed and not pvScan0, which for a bottom-up surface points at the last row of the
  // block. Clearing both makes a second call do nothing.
  HeapFree(pdev->hHeap, 0, pso->pvBits);
  pso->pvBits = nullptr;
  pso->pvScan0 = nullptr;
}
