// One bit a pixel from a row of samples against a row of thresholds, eight pixels (a byte of
// output) at a time and sixteen at once where the processor compares bytes in parallel: the
// screens of the halftoning engine and of the gray rows pack their bits here.
#pragma once

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plat/basetypes.h"

// The bits of a byte in the other order: a comparison mask has its first pixel at bit 0, a row
// of bits at bit 7.
inline constexpr std::array<BYTE, 256> kHtReversedBits = [] {
  std::array<BYTE, 256> t{};
  for (DWORD v = 0; v < 256; ++v) {
    DWORD r = 0;
    for (DWORD b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
    t[v] = static_cast<BYTE>(r);
  }
  return t;
}();

// Bit 1 where sample[i] > threshold[i], the first pixel at the top of out[0]; `count` pixels,
// the last byte padded with 0 bits. Writes (count + 7) / 8 bytes, reads count of each row.
inline void HT_PackAbove(const BYTE* sample, const BYTE* threshold, BYTE* out, LONG count) {
  LONG i = 0;
#if defined(__SSE2__)
  // Unsigned bytes compare as signed ones once their top bits are flipped.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  for (; i + 16 <= count; i += 16) {
    const __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sample + i)), flip);
    const __m128i t = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(threshold + i)), flip);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(s, t)));
    out[i >> 3] = kHtReversedBits[mask & 0xFF];
    out[(i >> 3) + 1] = kHtReversedBits[mask >> 8];
  }
#endif
  for (; i < count; i += 8) {
    const LONG n = count - i < 8 ? count - i : 8;
    DWORD bits = 0;
    for (LONG b = 0; b < n; ++b) bits = (bits << 1) | (sample[i + b] > threshold[i + b] ? 1u : 0u);
    out[i >> 3] = static_cast<BYTE>(bits << (8 - n));
  }
}
