// The container of a printer description file (.QMD): an 80-byte header, a section of 16-bit
// tokens and a section of NUL-terminated ANSI values, all numbers little-endian.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD QMD_HEADER_SIZE = 80;
inline constexpr DWORD QMD_HDR_END_OFFSET = 0;
inline constexpr DWORD QMD_HDR_TOKEN_OFFSET = 4;
inline constexpr DWORD QMD_HDR_DATA_OFFSET = 8;
inline constexpr DWORD QMD_HDR_STAMP = 44;
inline constexpr DWORD QMD_HDR_END_MARK = 76;
inline constexpr DWORD QMD_END_MARK = 0xFFFFFFFF;

// Token classes: 0 closes the innermost block, 1 .. 0x100 are value tokens that consume one value,
// everything above opens a block (except 0x101 and 0x102 at the top level, which stand alone).
inline constexpr WORD QMD_TOKEN_END = 0;
inline constexpr WORD QMD_LAST_VALUE_TOKEN = 0x100;
inline constexpr WORD QMD_KW_MARK1 = 0x101;
inline constexpr WORD QMD_KW_MARK2 = 0x102;

inline constexpr bool QMD_IsValueToken(WORD t) { return t >= 1 && t <= QMD_LAST_VALUE_TOKEN; }
inline constexpr bool QMD_IsKeyword(WORD t) { return t > QMD_LAST_VALUE_TOKEN; }

// A skipped item nests at most this many blocks deep, itself included.
inline constexpr int QMD_MAX_SKIP_DEPTH = 50;

// Value tokens by their usual role.
inline constexpr WORD QMD_V_NAME = 1;
inline constexpr WORD QMD_V_MAIN = 2;
inline constexpr WORD QMD_V_SECOND = 3;
inline constexpr WORD QMD_V_FOURTH = 4;
inline constexpr WORD QMD_V_FIFTH = 5;
inline constexpr WORD QMD_V_COLORSPACE = 0x20;
inline constexpr WORD QMD_V_ID = 0x21;
inline constexpr WORD QMD_V_NUMBER_B = 0x30;
inline constexpr WORD QMD_V_NUMBER_A = 0x31;
inline constexpr WORD QMD_V_PAIR_A = 0x40;
inline constexpr WORD QMD_V_PAIR_B = 0x41;
inline constexpr WORD QMD_V_BOX_LEFT = 0x42;

// Little-endian field access of stored bytes.
inline DWORD QMD_GetU32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
inline WORD QMD_GetU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline void QMD_PutU32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}
inline void QMD_PutU16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
