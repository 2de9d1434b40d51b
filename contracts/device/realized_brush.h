// The driver's own form of a brush on the vector path: one block the engine keeps with the
// brush, a header describing the pattern, the pattern bits converted for the printer, and a
// colour table.
#pragma once

#include "plat/basetypes.h"

// The header of a realised brush. The pattern bits start right after it; the colour table
// starts at `colorTableOffset`, 4 bytes after the end of the bits.
struct DDI_RealizedBrush {
  DWORD size;    // bytes of the whole block
  DWORD serial;  // the PDEV's brush counter after this realisation
  DWORD path;    // the drawing path word at realisation
  DWORD width;   // pattern size in pixels
  DWORD height;
  DWORD format;        // BMF_1BPP .. BMF_32BPP
  DWORD patternFlags;  // the pattern's fjBitmap
  DWORD bitsSize;      // bytes of pattern bits (pattern brushes only)
  LONG rowDelta;       // bytes from one stored row to the next: + top-down, - bottom-up
  DWORD hatch;         // 0..5 a hatch brush, other values a pattern brush
  DWORD ditherRequest;
  DWORD colorCount;
  DWORD colorTableOffset;  // 56 + bitsSize
};
static_assert(sizeof(DDI_RealizedBrush) == 52, "the pattern bits follow the header at byte 52");

inline constexpr DWORD kRealizedBrushBitsOffset = 52;
inline constexpr DWORD kRealizedBrushColoursGap = 4;
