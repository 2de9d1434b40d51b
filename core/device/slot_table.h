// The graphics slot table of a PDEV and its loading: every drawing call, drawing escape, brush
// realisation and output write goes through one of its slots; the PDL primitives follow it.
#pragma once

#include "core/device/pdl_interface.h"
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
DWORD SLOT_SlotOfIndex(DWORD iIndex);
// Primitive number of a kind-2 index, GFX_NO_SLOT for an ignored index.
DWORD SLOT_PrimitiveOfIndex(DWORD iIndex);

// The rendering layer's two tables: a getter that fills a record and an installer that writes
// each pair into its slot when that slot is still empty.
using PFN_GetFunctionTable = void (*)(FunctionTableRecord* pRecord);
using PFN_InstallFunctions = void (*)(PDEV* pdev, const FunctionTableRecord* pRecord);

// Writes each pair into the slot its index maps to, only when that slot is still empty; pairs of
// ignored indices are skipped. The rendering layer's installers behave exactly so.
void SLOT_InstallPairsIfEmpty(PDEV* pdev, const FunctionTableRecord* pRecord);

// Where the loader takes its tables from.
struct SlotTableSources {
  PFN_PDL_QueryInterface pfnPdlQueryInterface;
  PFN_GetFunctionTable pfnRasterGetTable;     // table A
  PFN_InstallFunctions pfnRasterInstall;
  PFN_GetFunctionTable pfnVectorGetTable;     // table B
  PFN_InstallFunctions pfnVectorInstall;
};

// Fills the slot table and the primitive table of a PDEV in the fixed order: the PDL module's
// drawing slots (written whatever the slot holds), the core's defaults for 18, 31 and 73 (only
// into empty slots), table A, then table B (each only into empty slots), then the PDL module's
// primitives (written whatever they hold). A source that is missing contributes nothing.
void SVC_LoadSlotTablesFrom(PDEV* pdev, const SlotTableSources* pSources);

// The same with the driver's own modules as sources.
void SVC_LoadSlotTables(PDEV* pdev);
const SlotTableSources* SVC_DriverSlotSources();
