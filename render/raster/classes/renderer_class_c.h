// Renderer class C, the mode-module renderer: the renderer owns the band buffer and the device
// surface the engine draws on; the mode module draws every call into the buffer; each finished
// band goes to the band output. Class B wraps it.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/module.h"
#include "render/raster/callback_set.h"
#include "render/raster/renderer_object.h"

struct PDEV;
struct SurfaceRequest;

inline constexpr DWORD MODE_MODULE_ENTRY_COUNT = 22;
inline constexpr DWORD MODE_MODULE_VERSION = 0x30000;
inline constexpr DWORD RNDC_MODE_BILEVEL = 1;
inline constexpr DWORD RNDC_MODE_BILEVEL_PLANES = 0x40001;
inline constexpr DWORD RNDC_MODE_COLOUR_USE = 0x40000;
inline constexpr DWORD RNDC_MODE_GRAY8 = 3;
inline constexpr DWORD RNDC_MODE_RGB = 5;

enum ModeModuleEntry : DWORD {
  MM_ENTRY_VERSION = 0,
  MM_ENTRY_DELETE_SURFACE = 3,
  MM_ENTRY_COPY_BITS = 4,
  MM_ENTRY_BIT_BLT = 5,
  MM_ENTRY_STRETCH_BLT = 6,
  MM_ENTRY_STRETCH_BLT_ROP = 7,
  MM_ENTRY_STROKE_PATH = 8,
  MM_ENTRY_FILL_PATH = 9,
  MM_ENTRY_STROKE_AND_FILL_PATH = 10,
  MM_ENTRY_PAINT = 11,
  MM_ENTRY_TEXT_OUT = 12,
  MM_ENTRY_REALIZE_BRUSH = 13,
  MM_ENTRY_ERASE_SURFACE = 14,
  MM_ENTRY_GET_SURFACE_INFO = 15,
  MM_ENTRY_REFINE_INK_BOUNDS = 16,
  MM_ENTRY_QUERY_MEMORY = 17,
  MM_ENTRY_BAND_NOTIFY = 18,
  MM_ENTRY_SET_HALFTONE_TABLES = 19,
  MM_ENTRY_CREATE_SURFACE = 20,
  MM_ENTRY_ALPHA_BLEND = 21,
};

using ModeModuleSurface = DHSURF;
using PFN_MmInitInterface = BOOL (*)(PFN* apfnTable);
using PFN_MmDeleteSurface = BOOL (*)(ModeModuleSurface);
using PFN_MmEraseSurface = BOOL (*)(SURFOBJ*, const RECTL*);
using PFN_MmGetSurfaceInfo = BOOL (*)(ModeModuleSurface, SURFOBJ*);
using PFN_MmRefineInkBounds = BOOL (*)(SURFOBJ*, const RECTL*, RECTL*);
using PFN_MmQueryMemory = ULONG (*)(SIZEL, DWORD dwModeId);
using PFN_MmBandNotify = BOOL (*)(SURFOBJ*, POINTL*);
using PFN_MmSetHalftoneTables = BOOL (*)(ModeModuleSurface, PVOID, PVOID, PVOID);
// (buffer, band size in/out, buffer size, mode id, granularity pair, orientation, render value,
// callback set) -> the module surface
using PFN_MmCreateSurface = ModeModuleSurface (*)(PVOID, SIZEL*, SIZE_T, DWORD, const POINTL*, LONG, ULONG,
                                                  ModuleCallbackSet*);

inline constexpr DWORD RNDC_HALFTONE_DEPTHS = 3;  // 1, 2 and 4 bits

struct RendererStateC {
  RendererStateHead head;
  ModeModuleSurface hModuleSurface;
  SURFOBJ info;  // the module's description of its band
  HMODULE hModule;
  ModuleCallbackSet* pCallbacks;
  BYTE* pbBandBuffer;
  PFN* apfnModule;
  LONG bColourCallback;
  LONG bEngineCallback;
  LONG bBlackMarking;
  PVOID apHalftone[RNDC_HALFTONE_DEPTHS];
};

extern const RendererModuleTable kRndCRecords;

void RndC_Build(RendererObject* object);

// Class C's methods that class B calls on the object it wraps.
const RendererModuleRecord* RndC_Init(PDEV* pdev, DWORD flMode, const RendererModuleTable* table);
// Loads the mode module (the request's second name when given, else the record's from the driver
// directory) and fills its interface table; none on any failure, with nothing left loaded.
HMODULE RndC_LoadModeModule(PDEV* pdev, const SurfaceRequest* request, const RendererModuleRecord* record,
                            PFN* apfnTable);

// The band buffer: rows of the record's depth and planes plus the module's own need, halved in
// its row part while it exceeds the available memory, never below 16 MiB.
ULONGLONG RndC_BufferSize(DWORD cBits, DWORD cPlanes, LONG cx, LONG cy, ULONGLONG cbNeed, ULONGLONG cbAvailable);
