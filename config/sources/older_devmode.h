// Devmodes of the earlier driver generations (private versions 0x100 .. 0x500): an item stream of
// an older encoding behind the public part and the header, read into the current blocks. What the
// older generations did not have comes from the defaults.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;

namespace dmold {
inline constexpr DWORD kTagAreaLength = 322;  // u16
inline constexpr DWORD kTagArea = 324;
inline constexpr BYTE kTopPrivate = 1;
inline constexpr BYTE kTopModulePart = 0x65;
inline constexpr BYTE kNested = 100;
inline constexpr DWORD kVersion500 = 0x500;
}  // namespace dmold

// target: a buffer of the internal devmode size; sourceBytes: what the caller holds at source.
// FALSE when the stream reaches past the source devmode or a working buffer is missing.
BOOL DM_ImportOlder(ConfigObject* object, DEVMODEW* target, const DEVMODEW* source, SIZE_T sourceBytes);
