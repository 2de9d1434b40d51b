// Renderer class C: the mode-module renderer, whose module draws every call into the band
// buffer the renderer owns.
#pragma once

#include "contracts/device/surface_request.h"
#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/module.h"
#include "render/raster/callback_set.h"
#include "contracts/modules/mode_module_interface.h"
#include "render/raster/renderer_object.h"

struct RendererStateC {
  RendererStateHead head;
  ModeModuleSurface hModuleSurface;
  SURFOBJ info;  // the module's surface information: the band rows in the buffer
  HMODULE hModule;
  ModuleCallbackSet* pCallbacks;
  BYTE* pbBandBuffer;
  PFN* apfnModule;  // MODE_ENTRY_COUNT entries
  LONG bColourCallback;
  LONG bEngineCallback;
  LONG bBlackMarking;
  HSURF hDeviceSurface;  // the engine's surface over the module surface, owned by the renderer
  PVOID apHalftone[3];   // bi-level modes: the tables for 1, 2 and 4 bits
};

extern const RendererModuleTable kRndCRecords;
const RendererClass* RndC_Class();

// Loads the module the request names (its second name, a bare file name shorter than its field)
// or the record's, and fills the interface table through the record's entry. None on failure.
HMODULE RndC_LoadModule(PDEV* pdev, const SurfaceRequest* request, const RendererModuleRecord* record, PFN* apfnTable);
// Bytes of the band rows, and the buffer for them and the module's own need under the
// available memory (never below 16 MiB when memory is short).
SIZE_T RndC_BandRowBytes(DWORD cBits, DWORD cPlanes, SIZEL sizl);
SIZE_T RndC_FitBuffer(SIZE_T cbRows, SIZE_T cbNeed);
// The inversion of a band before it goes out: one-bit gray with the invert flag, four planes
// always.
void RndC_InvertBand(const SURFOBJ* info, DWORD dwModeId, LONG bInvert);
BOOL RndC_ScanBytes(const SURFOBJ* info, DWORD cPlanes, const RECTL& cut, RECTL* prclOut);
// The bi-level modes' halftone tables from the colour session's pattern lists: a header
// {tile count, 1, width, height, 28, bytes a tile, 0} and the tiles in reverse order, turned a
// quarter for a surface at 90 or 270 degrees when the session's patterns are to be transposed.
BOOL RndC_BuildHalftoneTables(PDEV* pdev, RendererStateC* state);
void RndC_FreeHalftoneTables(PDEV* pdev, RendererStateC* state);
// One table from a pattern list; none when the list is malformed or a tile's size differs.
PVOID RndC_TableFromList(HANDLE hHeap, const BYTE* pbList, LONG cbList, bool bTranspose, bool bThirdTileOnly);

// TRUE when the PDEV's renderer is class C in one-bit gray without inversion: set bits are white.
BOOL RndC_BandBitsMarkWhite(PDEV* pdev);
