// The graphics slot table of a PDEV and its loading: every drawing call, drawing escape, brush
// realisation and output write goes through one of its slots; the PDL primitives follow it.
#pragma once

#include "contracts/device/pdl_interface.h"
#include "plat/basetypes.h"
#include "plat/ddi.h"

struct PDEV;

inline constexpr DWORD GFX_SLOT_COUNT = 74;
inline constexpr DWORD GFX_PRIMITIVE_COUNT = 49;
inline constexpr DWORD GFX_NO_SLOT = 0xFFFFFFFF;

// Slots the core relies on. Drawing pairs are (vector slot, raster slot).
enum GraphicsSlot : DWORD {
  GFX_TEXTOUT = 0,
  GFX_BITBLT = 2,
  GFX_COPYBITS = 4,
  GFX_STRETCHBLT = 6,
  GFX_STROKEPATH = 8,
  GFX_FILLPATH = 10,
  GFX_STROKEANDFILLPATH = 12,
  GFX_PAINT = 14,
  GFX_LINETO = 16,
  GFX_DRAWESCAPE = 18,
  GFX_STRETCHBLTROP = 19,
  GFX_ALPHABLEND = 21,
  GFX_GRADIENTFILL = 23,
  GFX_TRANSPARENTBLT = 25,
  GFX_PLGBLT = 27,
  GFX_REALIZEBRUSH = 31,
  GFX_TRANSLATECOLOR = 46,
  GFX_OUTPUTWRITE = 73,
};

struct GraphicsSlotTable {
  PFN apfnSlot[GFX_SLOT_COUNT];
  PFN apfnPrimitive[GFX_PRIMITIVE_COUNT];
};

// Where the index of a handed-over pair lands: a run of indices maps onto a run of slots (or of
// primitives) in order; an index in no run is ignored.
struct SlotIndexRun {
  DWORD firstIndex, lastIndex;
  DWORD firstSlot;
};

// The drawing slots, for the PDL module's drawing table and both tables of the rendering layer
// (its raster path with the colour sessions, and its vector path). Indices 69 to 74 and above 79
// are ignored.
inline constexpr SlotIndexRun kDrawingSlotRuns[] = {
    {0, 61, 0},    // the drawing pairs, the vector operations and the first colour-session ones
    {62, 62, 63},  // the colour-session reset
    {63, 68, 68},  // the text operations and the output write
    {75, 75, 62},  // the colour-session channel conversion
    {76, 79, 64},  // the colour-session object values
};

// The PDL primitives, for the PDL module's primitive table.
inline constexpr SlotIndexRun kPrimitiveRuns[] = {
    {0, 6, 0},
    {7, 47, 8},
    {48, 48, 7},
};

template <size_t N>
inline DWORD SLOT_MapIndex(const SlotIndexRun (&runs)[N], DWORD iIndex) {
  for (const SlotIndexRun& run : runs) {
    if (iIndex >= run.firstIndex && iIndex <= run.lastIndex) return run.firstSlot + (iIndex - run.firstIndex);
  }
  return GFX_NO_SLOT;
}

// Slot number of a drawing-table index, GFX_NO_SLOT for an ignored index.
inline DWORD SLOT_SlotOfIndex(DWORD iIndex) { return SLOT_MapIndex(kDrawingSlotRuns, iIndex); }

// Primitive number of a primitive-table index, GFX_NO_SLOT for an ignored index.
inline DWORD SLOT_PrimitiveOfIndex(DWORD iIndex) { return SLOT_MapIndex(kPrimitiveRuns, iIndex); }
