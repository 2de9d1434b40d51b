// How the core loads the filter module, fills its PDEV head and finds a device's filter PDEV.
#pragma once

#include "contracts/modules/filter_module.h"

// The filter PDEV of a device (services block word 1), NULL without one.
PVOID SP_FilterPdev(const PDEV* pdev);
// The loaded module's table, NULL while it is not loaded.
const PFN* SP_FilterTable();
PFN SP_FilterEntry(DWORD iEntry);

BOOL SP_LoadFilterModule(PDEV* pdev);
void SP_ReleaseFilterModule();
BOOL SP_FillFilterRecord(PDEV* pdev, PVOID pFilterPdev);
void SP_FreeFilterPdev(PDEV* pdev);
BOOL SP_IsHostProcess(LPCWSTR pszName);
DWORD SP_HostKind();
// The load count (for tests and the reset rules).
LONG SP_FilterLoadCount();
// The driver's own implementations, in list order.
const DriverDdiList* SP_DriverDdiList();
// Exports the device's devmode with the filter-mode bit cleared for the export (and set again).
PVOID SP_ExportDevmodeForFilter(PDEV* pdev, HANDLE hHeap, DWORD* pcb);
void SP_SetFilterPdev(PDEV* pdev, PVOID pFilterPdev);
