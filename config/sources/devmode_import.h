// A devmode of any usable origin brought into the internal layout: exported devmodes of this
// generation directly, those written with ANSI strings after conversion to the wide layout.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;

inline constexpr SIZE_T kSourceSizeUnknown = ~static_cast<SIZE_T>(0);

// target: a buffer of the internal devmode size. sourceBytes: what the caller really holds at
// source (kSourceSizeUnknown: the devmode's own sizes are trusted).
BOOL CFG_ImportDevmodeInto(ConfigObject* object, DEVMODEW* target, const DEVMODEW* source, DWORD convertFlag,
                           SIZE_T sourceBytes = kSourceSizeUnknown);

// ANSI exported devmode (148-byte public part) into a wide one of targetBytes (the exported
// size). Every read stays inside sourceBytes, every write inside targetBytes, and every text
// is converted into at most its field's characters.
BOOL CFG_ConvertAnsiDevmode(ConfigObject* object, const BYTE* source, SIZE_T sourceBytes, BYTE* target,
                            SIZE_T targetBytes);
