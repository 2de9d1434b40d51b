// The interface of the mode rendering module (bi-level and continuous-tone entries): the table
// the driver hands the module's entry point, and the signatures the renderer calls it with. The
// module draws every call into the driver's band buffer; the renderer emits the band.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_objects.h"

inline constexpr DWORD MODE_ENTRY_COUNT = 22;
inline constexpr DWORD MODE_INTERFACE_VERSION = 0x30000;
inline constexpr char MODE_BILEVEL_ENTRY[] = "BMODE_InitInterface";
inline constexpr char MODE_CONTONE_ENTRY[] = "FMODE_InitInterface";
// Mode ids the module renders: one-bit gray, four one-bit planes, 8-bit gray, 24-bit colour,
// and the colour-use map's four planes.
inline constexpr DWORD MODE_ID_BILEVEL = 1;
inline constexpr DWORD MODE_ID_BILEVEL_PLANES = 0x40001;
inline constexpr DWORD MODE_ID_GRAY = 3;
inline constexpr DWORD MODE_ID_COLOUR = 5;
inline constexpr DWORD MODE_ID_COLOUR_USE = 0x40000;

enum ModeEntry : DWORD {
  MODE_ENTRY_VERSION = 0,
  MODE_ENTRY_DELETE_SURFACE = 3,
  MODE_ENTRY_COPY_BITS = 4,
  MODE_ENTRY_BIT_BLT = 5,
  MODE_ENTRY_STRETCH_BLT = 6,
  MODE_ENTRY_STRETCH_BLT_ROP = 7,
  MODE_ENTRY_STROKE_PATH = 8,
  MODE_ENTRY_FILL_PATH = 9,
  MODE_ENTRY_STROKE_AND_FILL_PATH = 10,
  MODE_ENTRY_PAINT = 11,
  MODE_ENTRY_TEXT_OUT = 12,
  MODE_ENTRY_REALIZE_BRUSH = 13,
  MODE_ENTRY_ERASE_SURFACE = 14,
  MODE_ENTRY_GET_SURFACE_INFO = 15,
  MODE_ENTRY_REFINE_INK_BOUNDS = 16,
  MODE_ENTRY_QUERY_MEMORY = 17,
  MODE_ENTRY_BAND_NOTIFY = 18,
  MODE_ENTRY_SET_HALFTONE_TABLES = 19,
  MODE_ENTRY_CREATE_SURFACE = 20,
  MODE_ENTRY_ALPHA_BLEND = 21,
};

using ModeModuleSurface = DHSURF;

// A halftone table the renderer builds for a bi-level mode from the colour session's screens:
// this header, then the tiles, each a tile's width x height cells row by row, one threshold a
// cell for one-bit screens. A pixel of ink above its cell's threshold is a dot. A table of four
// tiles holds them for the planes black, yellow, magenta and cyan in that order (the screens'
// own order turned round); a table of one serves every plane.
struct ModeHalftoneTableHeader {
  DWORD cTiles;
  DWORD dwVersion;
  DWORD cxTile;
  DWORD cyTile;
  DWORD dwFirstTile;  // byte offset of the first tile from the header
  DWORD cbTile;
  DWORD dwReserved;
};
inline constexpr DWORD MODE_HALFTONE_TABLE_VERSION = 1;
inline constexpr DWORD MODE_HALFTONE_TABLE_COUNT = 3;  // for 1, 2 and 4 bits

using PFN_ModeInitInterface = BOOL (*)(PFN* apfnTable);
using PFN_ModeDeleteSurface = BOOL (*)(ModeModuleSurface);
using PFN_ModeEraseSurface = BOOL (*)(SURFOBJ*, const RECTL*);
using PFN_ModeGetSurfaceInfo = BOOL (*)(ModeModuleSurface, SURFOBJ*);
using PFN_ModeRefineInkBounds = BOOL (*)(SURFOBJ*, const RECTL*, RECTL*);
using PFN_ModeQueryMemory = ULONG (*)(const SIZEL*, DWORD dwModeId);
using PFN_ModeBandNotify = BOOL (*)(SURFOBJ*, POINTL*);
using PFN_ModeSetHalftoneTables = BOOL (*)(ModeModuleSurface, PVOID, PVOID, PVOID);
// (buffer, band size in/out, buffer size, mode id, granularity pair, orientation, render value,
// callback set) -> module surface
using PFN_ModeCreateSurface = ModeModuleSurface (*)(PVOID, SIZEL*, SIZE_T, DWORD, const POINTL*, LONG, DWORD, PVOID);
