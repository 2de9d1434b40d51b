// What the core calls in the drawing and rendering layer to fill a PDEV's tables. The layer
// implements these; the core only calls them at device set-up.
#pragma once

#include "contracts/device/pdl_interface.h"
#include "render/fontcache/download_font_cache.h"

struct PDEV;

// The raster table (raster path and colour sessions) and the vector table (vector path):
// {1, count, pairs}.
void Rdr_GetFunctionTable(FunctionTableRecord* pRecord);
void Vec_GetFunctionTable(FunctionTableRecord* pRecord);

// Write each pair into the slot its index maps to, only when that slot is still empty.
void Rdr_InstallFunctions(PDEV* pdev, const FunctionTableRecord* pRecord);
void Vec_InstallFunctions(PDEV* pdev, const FunctionTableRecord* pRecord);

// Write the layer's functions into the default handler array of the services block.
void Rdr_FillDriverTable(PDEV* pdev);
void Vec_FillDriverTable(PDEV* pdev);

// The services reach a document's download-font cache through DLC_GetSlot, DLC_Fits and
// DLC_AddCacheMemory of the cache itself.
