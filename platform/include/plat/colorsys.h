// The system's colour-profile directory. Here: $XL_COLOR_DIR, else the "color" folder of the
// system module directory (plat/module.h); it need not exist.
#pragma once

#include "plat/basetypes.h"

// Sizes in bytes including the terminator; only the local machine (NULL name) is known.
BOOL GetColorDirectoryW(LPCWSTR pMachineName, LPWSTR pBuffer, LPDWORD pdwSize);
