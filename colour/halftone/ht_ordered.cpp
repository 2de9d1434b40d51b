// Ordered dither and the solid kernel. A pixel's output level is the number of its cell's
// thresholds below the sample; levels are packed most significant first. The general kernel
// serves every matrix; 1-bit gray rows on 8 x 8 and 16 x 16 matrices whose first pixel starts a
// byte take a fixed path that lines the row's thresholds up with the output bits once and packs
// them a byte of output at a time.
#include <cstring>

#include "colour/halftone/ht_screen.h"
#include "colour/halftone/ht_threshold_bits.h"

namespace {

DWORD Mod(LONG v, DWORD n) {
  const LONG r = v % static_cast<LONG>(n);
  return static_cast<DWORD>(r < 0 ? r + static_cast<LONG>(n) : r);
}

// Clears the bytes before the run's first byte; returns that byte and the bit where it starts.
BYTE* RunStart(const HtScreen* s, BYTE* dst, DWORD bits, DWORD* position) {
  const ULONGLONG startBits = static_cast<ULONGLONG>(s->Start) * bits;
  std::memset(dst, 0, static_cast<SIZE_T>(startBits / 8));
  *position = static_cast<DWORD>(startBits % 8);
  return dst + startBits / 8;
}

template <class T, DWORD Bits>
LONG OrderedGeneral(HtScreen* s, const T* sample, BYTE* out, DWORD position, const T* rowThresholds, DWORD n) {
  constexpr DWORD kLayers = (1u << Bits) - 1;
  const DWORD step = HT_PlaneCount(s) == 4 ? 4 : 1;
  DWORD column = s->Phase % n;
  DWORD acc = 0;
  for (DWORD i = 0; i < s->Count; ++i, sample += step) {
    const T v = *sample;
    const T* cell = rowThresholds + static_cast<SIZE_T>(column) * kLayers;
    DWORD level = 0;
    for (DWORD l = 0; l < kLayers; ++l) level += cell[l] < v ? 1 : 0;
    acc |= level << (8 - Bits - position);
    position += Bits;
    if (position == 8) {
      *out++ = static_cast<BYTE>(acc);
      acc = 0;
      position = 0;
    }
    if (++column == n) column = 0;
  }
  if (position != 0) *out = static_cast<BYTE>(acc);
  return TRUE;
}

// 1-bit gray, N of 8 or 16, the run starting on a byte: the row's thresholds from the run's first
// column on, repeated, pair up with the pixels (N divides 16, so every sixteen pixels meet the
// same sixteen thresholds).
LONG Ordered1Fixed(const HtScreen* s, const BYTE* sample, BYTE* out, const BYTE* rowThresholds, DWORD n) {
  constexpr DWORD kChunk = 512;
  BYTE laid[kChunk];
  const DWORD phase = s->Phase % n;
  for (DWORD k = 0; k < kChunk; ++k) laid[k] = rowThresholds[(phase + k) % n];
  const DWORD count = s->Count;
  for (DWORD at = 0; at < count; at += kChunk)
    HT_PackAbove(sample + at, laid, out + at / 8, static_cast<LONG>(count - at < kChunk ? count - at : kChunk));
  return TRUE;
}

template <class T, DWORD Bits>
LONG Ordered(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row) {
  if (src == nullptr || dst == nullptr || s == nullptr || s->MatrixData == nullptr || s->MatrixSize == 0) return 0;
  DWORD n = 0, offset = 0;
  HT_PlaneMatrixOf(s, plane, &n, &offset);
  if (n == 0) return 0;
  constexpr DWORD kLayers = (1u << Bits) - 1;
  const T* rowThresholds =
      static_cast<const T*>(s->MatrixData) + offset + static_cast<SIZE_T>(Mod(row, n)) * n * kLayers;
  const T* sample = static_cast<const T*>(src);
  if (HT_PlaneCount(s) == 4) sample += plane & 3;
  DWORD position = 0;
  BYTE* out = RunStart(s, dst, Bits, &position);
  if constexpr (Bits == 1 && sizeof(T) == 1) {
    if (position == 0 && HT_PlaneCount(s) == 1 && (n == 8 || n == 16)) {
      return Ordered1Fixed(s, sample, out, rowThresholds, n);
    }
  }
  return OrderedGeneral<T, Bits>(s, sample, out, position, rowThresholds, n);
}

template <class T>
LONG Solid(HtScreen* s, const void* src, BYTE* dst, DWORD plane) {
  if (src == nullptr || dst == nullptr || s == nullptr) return 0;
  const DWORD bits = HT_BitsOfSelector(s->Params.ScreenSelector);
  const DWORD full = HT_LayersOfBits(bits);
  const DWORD step = HT_PlaneCount(s) == 4 ? 4 : 1;
  const T* sample = static_cast<const T*>(src) + (step == 4 ? (plane & 3) : 0);
  DWORD position = 0;
  BYTE* out = RunStart(s, dst, bits, &position);
  DWORD acc = 0;
  for (DWORD i = 0; i < s->Count; ++i, sample += step) {
    if (*sample != 0) acc |= full << (8 - bits - position);
    position += bits;
    if (position == 8) {
      *out++ = static_cast<BYTE>(acc);
      acc = 0;
      position = 0;
    }
  }
  if (position != 0) *out++ = static_cast<BYTE>(acc);
  // The cleared pixels end the row: clear up to its last byte, not a byte past it.
  const ULONGLONG endBits = (static_cast<ULONGLONG>(s->Start) + s->Count + s->ClearCount) * bits;
  BYTE* const end = dst + (endBits + 7) / 8;
  if (out < end) std::memset(out, 0, static_cast<SIZE_T>(end - out));
  return TRUE;
}

}  // namespace

DWORD HT_BitsOfSelector(WORD selector) {
  if ((selector & HT_SEL_4BIT) != 0) return 4;
  if ((selector & HT_SEL_2BIT) != 0) return 2;
  return 1;
}

LONG HT_KernelOrdered1(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row) {
  return Ordered<BYTE, 1>(s, src, dst, plane, row);
}
LONG HT_KernelOrdered2(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row) {
  return Ordered<BYTE, 2>(s, src, dst, plane, row);
}
LONG HT_KernelOrdered4(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row) {
  return Ordered<BYTE, 4>(s, src, dst, plane, row);
}
LONG HT_KernelOrdered1Wide(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row) {
  return Ordered<WORD, 1>(s, src, dst, plane, row);
}
LONG HT_KernelOrdered2Wide(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row) {
  return Ordered<WORD, 2>(s, src, dst, plane, row);
}
LONG HT_KernelOrdered4Wide(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row) {
  return Ordered<WORD, 4>(s, src, dst, plane, row);
}
LONG HT_KernelSolid(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG) {
  return Solid<BYTE>(s, src, dst, plane);
}
LONG HT_KernelSolidWide(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG) {
  return Solid<WORD>(s, src, dst, plane);
}
