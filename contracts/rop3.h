// What a ROP3 reads, and the binary mixes as ROP3s. The source bits are 0xCC and the pattern bits
// 0xF0 of the operation's truth table: the operation reads the source when its result differs
// between source 0 and source 1, and the pattern when its two halves differ.
#pragma once

#include "plat/basetypes.h"

inline constexpr bool Rop3UsesSource(DWORD rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
inline constexpr bool Rop3UsesPattern(DWORD rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }

static_assert(Rop3UsesSource(0xCC) && !Rop3UsesSource(0xF0) && !Rop3UsesSource(0xAA));
static_assert(Rop3UsesPattern(0xF0) && !Rop3UsesPattern(0xCC) && Rop3UsesPattern(0x5A));

// The sixteen binary mixes, mix 1 (black) to mix 16 (white), as ROP3s: a mix's four result bits
// spread over the pattern and destination bits, so that none reads the source. They are exactly
// the ROP3s that ignore the source, in ascending order.
inline constexpr DWORD kMixCount = 16;
inline constexpr BYTE kMixRop3[kMixCount] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                             0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

// The ROP3 of mix 1..16; any other value gives 0x00, the ROP3 of black.
inline constexpr BYTE Rop3OfMix(DWORD mix) { return mix >= 1 && mix <= kMixCount ? kMixRop3[mix - 1] : BYTE{0x00}; }

// The mix 1..16 of a ROP3 that ignores the source; 0 for any other ROP3.
inline constexpr DWORD MixOfRop3(DWORD rop3) {
  for (DWORD i = 0; i < kMixCount; ++i) {
    if (kMixRop3[i] == rop3) return i + 1;
  }
  return 0;
}

static_assert(MixOfRop3(0x00) == 1 && MixOfRop3(0xCC) == 0 && MixOfRop3(0xFF) == kMixCount);
static_assert(Rop3OfMix(13) == 0xF0 && Rop3OfMix(0) == 0x00);
