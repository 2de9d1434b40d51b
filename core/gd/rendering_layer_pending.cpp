// What the core calls in the drawing and rendering layer, as answered until that layer is linked
// in: no tables, no download-font cache. Each definition goes away with the layer's own.
#include "core/gd/pdev.h"
#include "core/gd/rendering_interface.h"
#include "core/gd/slot_table.h"

PVOID DLC_GetSlot(DownloadFontCache*, ULONG) { return nullptr; }
BOOL DLC_Fits(DownloadFontCache*, ULONG) { return FALSE; }
void DLC_AddCacheMemory(DownloadFontCache*, ULONG) {}

void Rdr_GetFunctionTable(FunctionTableRecord* pRecord) {
  if (pRecord != nullptr) *pRecord = {FUNCTION_TABLE_VERSION, 0, nullptr};
}
void Vec_GetFunctionTable(FunctionTableRecord* pRecord) {
  if (pRecord != nullptr) *pRecord = {FUNCTION_TABLE_VERSION, 0, nullptr};
}
void Rdr_InstallFunctions(PDEV* pdev, const FunctionTableRecord* pRecord) { SLOT_InstallPairsIfEmpty(pdev, pRecord); }
void Vec_InstallFunctions(PDEV* pdev, const FunctionTableRecord* pRecord) { SLOT_InstallPairsIfEmpty(pdev, pRecord); }
void Rdr_FillDriverTable(PDEV*) {}
void Vec_FillDriverTable(PDEV*) {}
