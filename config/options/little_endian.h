// Little-endian loads and stores for the module's stored formats (devmode, settings block,
// private block, settings stream).
#pragma once

#include "plat/basetypes.h"

inline WORD LoadLe16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD LoadLe32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
inline void StoreLe16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
inline void StoreLe32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}
// Stores the low `width` bytes (1, 2 or 4) of v.
inline void StoreLe(BYTE* p, DWORD v, DWORD width) {
  for (DWORD i = 0; i < width; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
