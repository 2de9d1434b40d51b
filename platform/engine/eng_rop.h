// Raster operations on packed rows: the 256 ternary operations of pattern (P), source (S) and
// destination (D) applied bit by bit, which is their definition for every pixel format.
#pragma once

#include <cstddef>

#include "plat/engine.h"

namespace xleng {

// Applies rop3 to n bytes of d; s and p are rows of the same layout (bit k of s and p goes with
// bit k of d). Only the bits of m0 in the first byte and of m1 in the last byte change.
using RopRowFn = void (*)(BYTE* d, const BYTE* s, const BYTE* p, std::size_t n, BYTE m0, BYTE m1);
RopRowFn RopRowFunction(BYTE rop3);

inline bool RopUsesSource(BYTE rop3) { return ((rop3 >> 2) ^ rop3) & 0x33; }
inline bool RopUsesPattern(BYTE rop3) { return ((rop3 >> 4) ^ rop3) & 0x0F; }

// The ternary operation that a binary mix (R2_* code, 1..16) applies to pattern and destination.
BYTE Rop3FromRop2(ULONG rop2);

}  // namespace xleng
