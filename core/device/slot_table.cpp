/*
 * Fills a device's tables of drawing functions and PDL primitives from several sources in a fixed
 * order of precedence. The module's drawing functions overwrite their slots, while the core
 * defaults and then the raster and vector tables only fill gaps. The order therefore decides which
 * function a slot ends up with. Pairs whose index maps to GFX_NO_SLOT are passed over.
 */
#include "contracts/device/slot_table.h"

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "render/rendering_interface.h"
#include "core/services/service_functions.h"
#include "core/device/slot_loading.h"

namespace {

// A record is usable when it has pairs; anything else contributes nothing.
bool HasPairs(const FunctionTableRecord& record) { return record.cPairs != 0 && record.pPairs != nullptr; }

// The record is emptied first, so the second query cannot reuse pairs from the first. False covers
// a missing query function, a refusal and an empty table alike.
bool QueryPdlTable(const SlotTableSources* sources, PDEV* pdev, DWORD kind, FunctionTableRecord* record) {
  *record = {};
  if (sources->pfnPdlQueryInterface == nullptr) return false;
  if (!sources->pfnPdlQueryInterface(pdev->pszPrinterName, kind, FUNCTION_TABLE_VERSION, sizeof(FunctionTableRecord),
                                     record)) {
    return false;
  }
  return HasPairs(*record);
}

void SetDefaultIfEmpty(PDEV* pdev, DWORD slot, PFN pfn) {
  if (pdev->slots.apfnSlot[slot] == nullptr) pdev->slots.apfnSlot[slot] = pfn;
}

// Getter and installer are used only as a pair; if either is null the layer adds nothing.
void InstallLayerTable(PDEV* pdev, PFN_GetFunctionTable get, PFN_InstallFunctions install) {
  if (get == nullptr || install == nullptr) return;
  FunctionTableRecord record{};
  get(&record);
  if (HasPairs(record)) install(pdev, &record);
}

}  // namespace

void SVC_LoadSlotTablesFrom(PDEV* pdev, const SlotTableSources* sources) {
  if (pdev == nullptr || sources == nullptr) return;

  // The PDL module's own drawing slots come first and take their slots outright, so that a pair
  // naming a slot with no function leaves that slot to the later steps.
  FunctionTableRecord record{};
  if (QueryPdlTable(sources, pdev, PDL_TABLE_DRAW_HOOKS, &record)) {
    for (DWORD i = 0; i < record.cPairs; ++i) {
      DWORD slot = SLOT_SlotOfIndex(record.pPairs[i].iIndex);
      if (slot != GFX_NO_SLOT) pdev->slots.apfnSlot[slot] = record.pPairs[i].pfn;
    }
  }

  // These go in before the layer tables, so a layer function for the same slot is not installed.
  // If the module names slot 73 with a null function, OUT_WriteDefault takes it here.
  SetDefaultIfEmpty(pdev, GFX_DRAWESCAPE, AsEntry(ESC_DrawEscapeDefault));
  SetDefaultIfEmpty(pdev, GFX_REALIZEBRUSH, AsEntry(DDI_RealizeBrushDefault));
  SetDefaultIfEmpty(pdev, GFX_OUTPUTWRITE, AsEntry(OUT_WriteDefault));

  InstallLayerTable(pdev, sources->pfnRasterGetTable, sources->pfnRasterInstall);
  InstallLayerTable(pdev, sources->pfnVectorGetTable, sources->pfnVectorInstall);

  // No later step fills primitives, so a null function in a pair leaves that primitive empty.
  if (QueryPdlTable(sources, pdev, PDL_TABLE_PRIMITIVES, &record)) {
    for (DWORD i = 0; i < record.cPairs; ++i) {
      DWORD primitive = SLOT_PrimitiveOfIndex(record.pPairs[i].iIndex);
      if (primitive != GFX_NO_SLOT) pdev->slots.apfnPrimitive[primitive] = record.pPairs[i].pfn;
    }
  }
}

// When two pairs map to the same slot, the first one with a function wins.
void SLOT_InstallPairsIfEmpty(PDEV* pdev, const FunctionTableRecord* record) {
  if (pdev == nullptr || record == nullptr || !HasPairs(*record)) return;
  for (DWORD i = 0; i < record->cPairs; ++i) {
    DWORD slot = SLOT_SlotOfIndex(record->pPairs[i].iIndex);
    if (slot != GFX_NO_SLOT) SetDefaultIfEmpty(pdev, slot, record->pPairs[i].pfn);
  }
}

// The table is static, so the returned pointer stays valid and is shared by all devices.
const SlotTableSources* SVC_DriverSlotSources() {
  static const SlotTableSources sources = {
      PDL_QueryInterface, Rdr_GetFunctionTable, Rdr_InstallFunctions, Vec_GetFunctionTable, Vec_InstallFunctions,
  };
  return &sources;
}

void SVC_LoadSlotTables(PDEV* pdev) { SVC_LoadSlotTablesFrom(pdev, SVC_DriverSlotSources()); }
