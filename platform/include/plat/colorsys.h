// The system's colour-profile directory. Here: $XL_COLOR_DIR, else the "color" folder of the
// system module directory (plat/module.h); it need not exist.
#pragma once

#include "plat/basetypes.h"

// Sizes in bytes including the terminator; only the local machine (NULL name) is known.
BOOL GetColorDirectoryW(LPCWSTR pMachineName, LPWSTR pBuffer, LPDWORD pdwSize);

// The colour space of a device context as image colour management hands it to a driver. The
// engine's contexts are in sRGB; the driver reads no field of it.
inline constexpr DWORD LCS_SIGNATURE = 0x50534F43;  // "PSOC"
inline constexpr DWORD LCS_VERSION = 0x400;
inline constexpr LONG LCS_sRGB = 0x73524742;         // "sRGB"
inline constexpr LONG LCS_GM_IMAGES = 4;
struct LOGCOLORSPACEW {
  DWORD lcsSignature;
  DWORD lcsVersion;
  DWORD lcsSize;
  LONG lcsCSType;
  LONG lcsIntent;
  LONG lcsEndpoints[9];
  DWORD lcsGammaRed;
  DWORD lcsGammaGreen;
  DWORD lcsGammaBlue;
  WCHAR lcsFilename[260];
};
