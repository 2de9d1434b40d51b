// Indexes of the platform's device-capability queries the library answers (CFG_DefDeviceCapabilities,
// declared with the host methods): 1..33; any other index, and 19, 20, 21, 23 and 24, give
// 0xFFFFFFFF.
#pragma once

#include "plat/basetypes.h"

enum DeviceCapability : WORD {
  DC_FIELDS = 1,
  DC_PAPERS = 2,
  DC_PAPERSIZE = 3,
  DC_MINEXTENT = 4,
  DC_MAXEXTENT = 5,
  DC_BINS = 6,
  DC_DUPLEX = 7,
  DC_SIZE = 8,
  DC_EXTRA = 9,
  DC_VERSION = 10,
  DC_DRIVER = 11,
  DC_BINNAMES = 12,
  DC_ENUMRESOLUTIONS = 13,
  DC_FILEDEPENDENCIES = 14,
  DC_TRUETYPE = 15,
  DC_PAPERNAMES = 16,
  DC_ORIENTATION = 17,
  DC_COPIES = 18,
  DC_COLLATE = 22,
  DC_PERSONALITY = 25,
  DC_PRINTRATE = 26,
  DC_PRINTRATEUNIT = 27,
  DC_PRINTERMEM = 28,
  DC_MEDIAREADY = 29,
  DC_STAPLE = 30,
  DC_PRINTRATEPPM = 31,
  DC_COLORDEVICE = 32,
  DC_NUP = 33,
};

// Slot sizes of the list answers, in characters.
inline constexpr DWORD kDcBinNameChars = 24;
inline constexpr DWORD kDcPaperNameChars = 64;
inline constexpr DWORD kDcPersonalityChars = 32;
