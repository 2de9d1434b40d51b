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
