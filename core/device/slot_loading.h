// How the core maps PDL indexes to graphics slots and fills a PDEV's slot tables.
#pragma once

#include "contracts/device/slot_table.h"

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
  PFN_GetFunctionTable pfnRasterGetTable;  // the raster table: raster path and colour sessions
  PFN_InstallFunctions pfnRasterInstall;
  PFN_GetFunctionTable pfnVectorGetTable;  // the vector table: vector path
  PFN_InstallFunctions pfnVectorInstall;
};

// Fills the slot table and the primitive table of a PDEV in the fixed order: the PDL module's
// drawing slots (written whatever the slot holds), the core's defaults for 18, 31 and 73 (only
// into empty slots), the raster table, then the vector table (each only into empty slots), then
// the PDL module's primitives (written whatever they hold). A source that is missing contributes
// nothing.
void SVC_LoadSlotTablesFrom(PDEV* pdev, const SlotTableSources* pSources);

// The same with the driver's own modules as sources.
void SVC_LoadSlotTables(PDEV* pdev);
const SlotTableSources* SVC_DriverSlotSources();
