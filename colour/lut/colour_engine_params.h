// The parameter block that creates the LUT colour conversion engine and the halftoning engine.
// The creator copies it, so a caller may build it on the stack.
#pragma once

#include "plat/basetypes.h"

struct ColourEngineParams {
  DWORD Reserved;
  DWORD ClassCode;  // replaced by the creator with the model's colour class
  WORD Flags;       // 0x01 colour output, 0x20 halftone wrapper, 0x40 special kernels, 0x80 ten-bit
  WORD ScreenSelector;
  const void* ChannelSetup[4];
  WORD ModuleWord;
  WORD ModuleWord2;
  const DWORD* CallerBlock;     // three words of the caller, or three zeros
  WORD ObjectTypeSelectors[3];  // the halftone selector of each object type
  WORD SelectorPadding;
  const void* SetupBlockA[9];
  const void* SetupBlockB[9];
  const void* SetupGroups[14];
  DWORD InkLimitPercent[4];  // Y, M, C, K
  BYTE SetupBytes[4];
};
