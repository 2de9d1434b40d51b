// Little-endian access to the bytes of a devmode. The devmode is a stored format that crosses
// process and version boundaries, so every field is read and written byte by byte.
#pragma once

#include "plat/basetypes.h"

struct DEVMODEW;

inline BYTE* DM_Bytes(DEVMODEW* devmode) { return reinterpret_cast<BYTE*>(devmode); }
inline const BYTE* DM_Bytes(const DEVMODEW* devmode) { return reinterpret_cast<const BYTE*>(devmode); }

inline WORD DM_LoadU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline SHORT DM_LoadI16(const BYTE* p) { return static_cast<SHORT>(DM_LoadU16(p)); }
inline DWORD DM_LoadU32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
inline LONG DM_LoadI32(const BYTE* p) { return static_cast<LONG>(DM_LoadU32(p)); }

inline void DM_StoreU16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
inline void DM_StoreU32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// Wide text stored as UTF-16LE code units.
inline WCHAR DM_LoadWChar(const BYTE* p) { return static_cast<WCHAR>(DM_LoadU16(p)); }
inline void DM_StoreWChar(BYTE* p, WCHAR c) { DM_StoreU16(p, c); }

// Writes at most capacity - 1 characters of a NUL-terminated text and a terminator, clearing the
// rest of the field; a null text leaves an empty field. Returns FALSE when the text was cut.
BOOL DM_StoreWideText(BYTE* field, DWORD capacityChars, PCWSTR text);
BOOL DM_StoreAnsiText(BYTE* field, DWORD capacityBytes, PCSTR text);
// Reads a stored wide text of at most capacity characters into a terminated buffer of
// capacity + 1 characters.
void DM_LoadWideText(const BYTE* field, DWORD capacityChars, WCHAR* out);
