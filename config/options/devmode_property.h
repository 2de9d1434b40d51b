// Devmode properties by id (block id in the high half, item in the low half), read and written
// through the host; and the small shared routines of the module.
#pragma once

#include "plat/basetypes.h"

struct HostInterface;
struct DEVMODEW;

// With a value pointer: reads into it and returns the pointer, or 0 on failure. Without one:
// reads into a 32-bit word that starts at 0 and returns the word (0 on failure).
DWORD_PTR MDL_GetDevProp(HostInterface* host, DEVMODEW* devmode, DWORD id, void* value, DWORD size);
// Hands over the value pointer, or the address of `value` when none is given.
BOOL MDL_SetDevProp(HostInterface* host, DEVMODEW* devmode, DWORD id, DWORD value, void* valuePtr, DWORD size);

// Convenience forms of the two for scalar items.
inline DWORD MDL_GetDevPropWord(HostInterface* host, DEVMODEW* devmode, DWORD id, DWORD size) {
  return static_cast<DWORD>(MDL_GetDevProp(host, devmode, id, nullptr, size));
}
inline void MDL_SetDevPropWord(HostInterface* host, DEVMODEW* devmode, DWORD id, DWORD value, DWORD size) {
  MDL_SetDevProp(host, devmode, id, value, nullptr, size);
}

DWORD MDL_SourceIdToBit(SHORT sourceId);
// Clears the 16-byte set of 100 bits and sets the one bit; 0 (set untouched) for a null set or a
// bit number of 100 or more.
BOOL MDL_SetSingleBit(BYTE* bitSet, DWORD bitNumber);
