// The devmode conversion entry: any devmode into this driver's exported devmode (mode 1), any
// devmode into the 188-byte public form with dmSpecVersion 0x320 (mode 2), or the
// driver's default devmode (mode 4).
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;

enum DevmodeConvertMode : DWORD {
  DMCONVERT_ToExported = 1,
  DMCONVERT_ToPublic320 = 2,
  DMCONVERT_DriverDefault = 4,
};

inline constexpr WORD kPublic320Size = 188;
inline constexpr WORD kSpecVersion320 = 0x320;
inline constexpr WORD kSpecVersion400 = 0x400;
inline constexpr WORD kSpecVersion401 = 0x401;

// size: the output's size on entry, the size the mode needs on return (when given). Errors
// 87 (no source or output) and 122 (no or too small a size) are recorded on the object.
BOOL DM_ConvertDevmode(ConfigObject* object, DWORD_PTR unused, const DEVMODEW* source, void* output, DWORD* size,
                       DWORD mode);

// Copies the public part (the smaller dmSize of the two, and never more than `limit` bytes)
// from source over destination; the destination keeps its dmDriverVersion, dmSize and
// dmDriverExtra, and its dmSpecVersion follows its dmSize (188: 0x320, 212: 0x400, 220: 0x401).
void DM_CopyPublicPart(const BYTE* source, BYTE* destination, DWORD limit);
