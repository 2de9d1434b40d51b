// The module callback set a renderer hands its rendering module at surface creation: a header
// and four tables of entry points. A module reaches the driver's colour session, image service,
// engine objects and memory only through these; every entry takes the set first.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"

struct PDEV;
struct ColourContext;

inline constexpr DWORD CB_SET_SIGNATURE = 0x52535452;
inline constexpr DWORD CB_SET_VERSION = 2;
inline constexpr DWORD CB_COLOUR_TABLE_VERSION = 1;
inline constexpr DWORD CB_COLOUR_ENTRY_COUNT = 13;
inline constexpr DWORD CB_MEMORY_TABLE_VERSION = 2;
inline constexpr DWORD CB_MEMORY_ENTRY_COUNT = 3;

// Slots of the colour table, counted from 1.
enum ColourCallbackSlot : DWORD {
  CB_COLOUR_MATCH_COLOR = 1,
  CB_COLOUR_MATCH_SCANLINE = 2,
  CB_COLOUR_MATCH_COLORS32 = 3,
  CB_COLOUR_CONVERT_COLOR = 4,
  CB_COLOUR_CONVERT_SCANLINE = 5,
  CB_COLOUR_CONVERT_COLORS = 6,
  CB_COLOUR_MATCH_SCANLINE_EX = 10,
  CB_COLOUR_MATCH_SCANLINE_EX3 = 11,
  CB_COLOUR_CONVERT_CHANNEL_SCANLINE = 12,
  CB_COLOUR_CONVERT_SCANLINE_EX = 13,
};

// Colour modes of the colour entries: the byte order of a colour or of a scanline's pixels.
inline constexpr DWORD CB_COLOUR_MODE_RGB = 0;  // 0x00BBGGRR, three bytes a pixel: red first
inline constexpr DWORD CB_COLOUR_MODE_BGR = 1;
inline constexpr DWORD CB_COLOUR_MODE_BGRX = 2;
// Object types the colour entries and halftone tables are asked for; any other counts as type 1.
inline constexpr DWORD CB_OBJECT_TYPE_GRAPHICS = 1;

struct ModuleCallbackSet;

struct ColourCallbackTable {
  ULONG_PTR ulVersion;
  PFN apfn[CB_COLOUR_ENTRY_COUNT];  // apfn[n - 1] is slot n
  ColourContext* pContext;
};

struct MemoryCallbackTable {
  ULONG_PTR ulVersion;
  PFN apfn[CB_MEMORY_ENTRY_COUNT];
  ULONG_PTR ulEnd;
};

struct ModuleCallbackSet {
  DWORD dwSignature;
  DWORD dwVersion;
  PDEV* pdev;
  ColourCallbackTable* pColour;
  PVOID pImage;
  PVOID pEngine;
  MemoryCallbackTable* pMemory;
};

// The colour entries as a module calls them.
using PFN_CbMatchScanline = BOOL (*)(ModuleCallbackSet*, const BYTE* pbSrc, BYTE* pbDst, DWORD cPixels, DWORD dwType,
                                     DWORD dwMode);
using PFN_CbConvertColour = DWORD (*)(ModuleCallbackSet*, DWORD dwColour, DWORD dwType, DWORD dwMode);
// (set, source, destination, pixels of the line, type, mode): one ink byte a pixel for gray
// output, four for colour output in the memory order black, yellow, magenta, cyan.
using PFN_CbConvertScanline = BOOL (*)(ModuleCallbackSet*, PVOID pSrc, PVOID pDst, DWORD dwValue, DWORD dwType,
                                       DWORD dwMode);

// A set's colour entry, none when the set or its colour table is not one the module knows.
inline PFN CB_ColourEntry(const ModuleCallbackSet* set, ColourCallbackSlot slot) {
  if (set == nullptr || set->dwSignature != CB_SET_SIGNATURE || set->dwVersion != CB_SET_VERSION ||
      set->pColour == nullptr || set->pColour->ulVersion != CB_COLOUR_TABLE_VERSION) {
    return nullptr;
  }
  return set->pColour->apfn[slot - 1];
}
