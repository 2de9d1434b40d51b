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

// Slot number of a kind-1 / table A / table B index, GFX_NO_SLOT for an ignored index.
inline DWORD SLOT_SlotOfIndex(DWORD iIndex) {
  if (iIndex <= 61) return iIndex;
  if (iIndex == 62) return 63;
  if (iIndex <= 68) return iIndex + 5;
  if (iIndex <= 74) return GFX_NO_SLOT;
  if (iIndex == 75) return 62;
  if (iIndex <= 79) return iIndex - 12;
  return GFX_NO_SLOT;
}

// Primitive number of a kind-2 index, GFX_NO_SLOT for an ignored index.
inline DWORD SLOT_PrimitiveOfIndex(DWORD iIndex) {
  if (iIndex <= 6) return iIndex;
  if (iIndex <= 47) return iIndex + 1;
  if (iIndex == 48) return 7;
  return GFX_NO_SLOT;
}
