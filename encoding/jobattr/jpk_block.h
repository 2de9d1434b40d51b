// Block packets: the job-attribute packets that frame a block of the page stream. The caller has
// the job's 20-byte header template in place at the head of the packet; these fill the opcode,
// the length, the last-block flag and the block kind, and return the packet's size.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD kJpkHeaderSize = 20;
inline constexpr DWORD kJpkBlockHeaderSize = 21;      // header + kind byte
inline constexpr DWORD kJpkFormBlockHeaderSize = 29;  // header + kind byte + two longs
inline constexpr WORD kJpkOpcodeBlock = 26;
inline constexpr BYTE kJpkFlagLastBlock = 0x02;

// `more` 0 marks the last block of the stream.
DWORD JPK_EncodeBlock(BYTE* packet, DWORD n, DWORD more);
DWORD JPK_EncodeFormBlock(BYTE* packet, DWORD n, DWORD more, LONG a, LONG b);
