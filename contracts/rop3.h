// What a ROP3 reads. The source bits are 0xCC and the pattern bits 0xF0 of the operation's truth
// table: the operation reads the source when its result differs between source 0 and source 1,
// and the pattern when its two halves differ.
#pragma once

#include "plat/basetypes.h"

inline constexpr bool Rop3UsesSource(DWORD rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
inline constexpr bool Rop3UsesPattern(DWORD rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }

static_assert(Rop3UsesSource(0xCC) && !Rop3UsesSource(0xF0) && !Rop3UsesSource(0xAA));
static_assert(Rop3UsesPattern(0xF0) && !Rop3UsesPattern(0xCC) && Rop3UsesPattern(0x5A));
