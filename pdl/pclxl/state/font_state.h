// What the device fonts and the font download keep per device, part of its text state.
#pragma once

#include "plat/basetypes.h"

// The running index into a PFM directory for list values 2101..2114.
struct DeviceFontDirectoryRun {
  DWORD index;
  DWORD count;
};

// What the download remembers per device: the font id of the header last begun (0: none).
struct XlFontDownloadState {
  LONG headerKey;
};
