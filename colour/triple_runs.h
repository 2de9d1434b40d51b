// Runs of equal RGB triples in a row of them: where the run that starts at a pixel ends. The
// conversions of rows find their runs with it so that a run is converted once.
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plat/basetypes.h"

// The first pixel after `start` whose triple differs from the triple at `start`, or `pixels`.
// Reads only the row's 3 x pixels bytes.
inline DWORD GRY_TripleRunEnd(const BYTE* rgb, DWORD start, DWORD pixels) {
  const BYTE* first = rgb + 3 * static_cast<SIZE_T>(start);
  DWORD i = start + 1;
  // Most runs of a photograph end at once: the next pixel is looked at by itself first.
  if (i >= pixels) return pixels;
  if (first[3] != first[0] || first[4] != first[1] || first[5] != first[2]) return i;
  ++i;
#if defined(__SSE2__)
  // Sixteen bytes against the triple repeated: four whole pixels a step while 16 bytes are left.
  BYTE pattern[18];
  for (int k = 0; k < 18; k += 3) std::memcpy(pattern + k, first, 3);
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern));
  while (static_cast<SIZE_T>(3) * i + 16 <= static_cast<SIZE_T>(3) * pixels) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * static_cast<SIZE_T>(i)));
    const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, p))) & 0xFFF;
    if (equal != 0xFFF) return i + static_cast<DWORD>(__builtin_ctz(~equal)) / 3;
    i += 4;
  }
#endif
  for (; i < pixels; ++i) {
    const BYTE* q = rgb + 3 * static_cast<SIZE_T>(i);
    if (q[0] != first[0] || q[1] != first[1] || q[2] != first[2]) return i;
  }
  return pixels;
}
