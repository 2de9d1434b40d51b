// How the core loads the filter module, fills its PDEV head and finds a device's filter PDEV.
#pragma once

#include "contracts/modules/filter_module.h"

// The filter PDEV of a device (services block word 1), NULL without one.
PVOID SP_FilterPdev(const PDEV* pdev);
// An entry of a hold's table, of the table the device holds; NULL while nothing is held or the
// module does not handle the call.
PFN SP_FilterEntry(const FilterModuleHold& hold, DWORD iEntry);
PFN SP_FilterEntry(const PDEV* pdev, DWORD iEntry);

// Loads the module named by the device's filter record into `pHold` (one module reference) and
// takes its table: TRUE when the table is there. A hold already filled is left as it is.
BOOL SP_LoadFilterModule(PDEV* pdev, FilterModuleHold* pHold);
// Gives the hold's reference back and empties it.
void SP_ReleaseFilterModule(FilterModuleHold* pHold);
BOOL SP_FillFilterRecord(PDEV* pdev, PVOID pFilterPdev);
void SP_FreeFilterPdev(PDEV* pdev);
BOOL SP_IsHostProcess(LPCWSTR pszName);
DWORD SP_HostKind();
// The driver's own implementations, in list order.
const DriverDdiList* SP_DriverDdiList();
// Exports the device's devmode with the filter-mode bit cleared for the export (and set again).
PVOID SP_ExportDevmodeForFilter(PDEV* pdev, HANDLE hHeap, DWORD* pcb);
void SP_SetFilterPdev(PDEV* pdev, PVOID pFilterPdev);
