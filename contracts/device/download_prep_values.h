// The descriptor values a text call carries from the download-font cache to the PDL module's
// glyph preparation and back.
#pragma once

#include "plat/basetypes.h"

// Download modes.
inline constexpr DWORD kDlcModeOutline = 1;
inline constexpr DWORD kDlcModeBitmap = 2;
inline constexpr DWORD kDlcModeNone = 256;

struct DownloadPrepValues {
  PVOID sharedBuffer;
  DWORD downloadMode;
  DWORD glyphFormat;
};
