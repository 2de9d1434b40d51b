// The colour-session functions as the graphics slot table holds them: their slots and the
// signatures callers reach them with.
#pragma once

#include "plat/basetypes.h"
#include "render/raster/colour_context.h"

struct PDEV;

// The numbers are positions in the slot table shared with the callers. Changing one without the
// table would send a call to a different function, possibly with another signature.
enum ColourSessionSlot : DWORD {
  CLRSESS_SLOT_OPEN = 55,
  CLRSESS_SLOT_CLOSE = 56,
  CLRSESS_SLOT_MATCH_COLOR = 57,
  CLRSESS_SLOT_MATCH_SCANLINE = 58,
  CLRSESS_SLOT_CONVERT_COLOR_CMYK = 59,
  CLRSESS_SLOT_SET_CONVERT_VALUE = 60,
  // This slot and the next take no ColourRequest; the settings come from what the session's engine
  // already holds, so a set-value call belongs before them.
  CLRSESS_SLOT_CONVERT_SCANLINE = 61,
  CLRSESS_SLOT_CONVERT_CHANNEL_SCANLINE = 62,
  CLRSESS_SLOT_RESET_CONVERT = 63,
  CLRSESS_SLOT_GET_ICC_OBJECT_VALUE = 64,
  CLRSESS_SLOT_GET_LUT_OBJECT_VALUE = 65,
  CLRSESS_SLOT_GET_HALFTONE_OBJECT_VALUE = 66,
  CLRSESS_SLOT_TEST_OBJECT_PROPERTY = 67,
};

// Returned in place of a colour by both matching and CMYK conversion, so callers compare with it
// before using the result.
inline constexpr DWORD CLR_NO_COLOUR = 0xFFFFFFFF;

using PFN_ClrSessOpen = BOOL (*)(PDEV*, ColourSession*);
using PFN_ClrSessClose = void (*)(PDEV*, ColourSession*);
using PFN_ClrSessColour = DWORD (*)(PDEV*, ColourSession*, const ColourRequest*, DWORD dwColour);
using PFN_ClrSessMatchScanline = BOOL (*)(PDEV*, ColourSession*, const ColourRequest*, BYTE* pbLine, DWORD cPixels);
using PFN_ClrSessSetValue = BOOL (*)(PDEV*, ColourSession*, const ColourRequest*, DWORD dwValue);
using PFN_ClrSessScanline = void (*)(PDEV*, ColourSession*, PVOID a, PVOID b);
using PFN_ClrSessReset = void (*)(PDEV*, ColourSession*);
using PFN_ClrSessObjectValue = BOOL (*)(PDEV*, ColourSession*, DWORD dwObjectId, WORD* pwValue);
using PFN_ClrSessTestProperty = BOOL (*)(PDEV*, ColourSession*, DWORD dwObjectId, DWORD dwRenderOption,
                                         DWORD* pdwResult);
