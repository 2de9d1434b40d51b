// Renderer classes D and E, the page-description-module renderers: the module keeps the whole
// page the engine draws and renders it band by band into a small band buffer when the page is
// sent. They share the state layout and most methods of the digital-registration renderer.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "render/raster/qrd_module_interface.h"
#include "render/raster/renderer_class_a.h"

struct PDEV;

using RendererStateDE = RendererStateA;

// (band buffer, surface size, mode id, band rows, callback set, creation parameters)
using PFN_QrdCreateSurface = QrdModuleSurface (*)(PVOID, SIZEL*, DWORD, DWORD, PVOID, const QrdCreationParameters*);

extern const RendererModuleTable kRndDRecords;
extern const RendererModuleTable kRndERecords;

// Row bytes of a module band (image rows in all planes plus a four-bit attribute row), and the
// band rows and buffer for them.
struct RndDEBandRows {
  SIZE_T cbRow;
  LONG cRows;
  SIZE_T cbBuffer;
};
RndDEBandRows RndDE_ComputeBandRows(DWORD cBits, DWORD cPlanes, LONG cxAcross, LONG lBandExtent, LONG lGranularity,
                                    ULONGLONG cbAvailable);

// The surface the engine draws into: the page cut to what the module can hold at the
// orientation, in whole band rows. bBanded when it is shorter than the page.
struct RndDESurfaceSize {
  SIZEL sizl;
  LONG cBandRows;
  BOOL bBanded;
};
RndDESurfaceSize RndDE_LimitSurface(SIZEL sizlPage, LONG lOrientation, LONG cBandRows);

// Class E's stretched blits of very large sources go in strips: the destination rows a strip
// takes from cRemaining, r32 the source rows a destination row (32 fraction bits), so that its
// source rows floor(r x k) stay within cLimitRows; at least one.
LONG RndE_StretchStripRows(ULONGLONG r32, LONG cRemaining, LONG cLimitRows);

// Class D's mode code from the render option.
DWORD RndD_ModeCode(ULONG ulRenderOption);
