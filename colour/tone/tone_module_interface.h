// The tone module the printer colour matching interface loads from the driver directory: tone
// adjustment (colour balance, lightness and contrast) of lines and single colours before ICC
// matching. Every entry is required.
#pragma once

#include "plat/basetypes.h"

inline constexpr const char16_t* TNL_MODULE_FILE = u"KyJMTQ32.DLL";

using TNLHANDLE = void*;

// Line codes: 0 three bytes with red first, 1 three bytes with blue first, 2 four bytes with
// blue first (byte 3 carried). Single-colour codes: 0 red in the low byte, 1 blue in the low byte.
inline constexpr DWORD TNL_LINE_RGB = 0;
inline constexpr DWORD TNL_LINE_BGR = 1;
inline constexpr DWORD TNL_LINE_BGRX = 2;
inline constexpr DWORD TNL_COLOUR_RGB = 0;
inline constexpr DWORD TNL_COLOUR_BGR = 1;
// Tone values run from -10 to 10; others are refused.
inline constexpr SHORT TNL_TONE_MIN = -10;
inline constexpr SHORT TNL_TONE_MAX = 10;
inline constexpr SHORT TNL_MAX_LINE_PIXELS = 32767;

using PFN_TNL_startExt = TNLHANDLE (*)(const char* modelName, WORD engineLevel);
using PFN_TNL_endExt = void (*)(TNLHANDLE handle);
using PFN_TNL_SetDefaultForPrinter = void (*)(TNLHANDLE handle);
using PFN_TNL_SetColour = BOOL (*)(TNLHANDLE handle, SHORT cyanRed, SHORT magentaGreen);
using PFN_TNL_SetLC = BOOL (*)(TNLHANDLE handle, SHORT lightness, SHORT contrast);
// Converts in place; the pixel count, or negative on failure.
using PFN_TNL_1Line_S2S = LONG (*)(TNLHANDLE handle, BYTE* pixels, SHORT pixelCount, DWORD lineCode);
using PFN_TNL_1color = DWORD (*)(TNLHANDLE handle, DWORD colour, DWORD colourCode);

inline constexpr DWORD TNL_ENTRY_COUNT = 7;
inline constexpr const char* TNL_ENTRY_NAMES[TNL_ENTRY_COUNT] = {
    "TNL_startExt",  "TNL_endExt", "TNL_SetDefaultForPrinter", "TNL_SetColor", "TNL_SetLC",
    "TNL_1Line_S2S", "TNL_1color"};
