// The driver file's entry points into the process and the engine, the DDI table they hand out,
// and the device check every DDI entry that receives a device runs first.
#pragma once

#include "contracts/host/host_exports.h"
#include "runtime/driver_state.h"

// The library entry of the driver file, called by the loader on attach and detach.
extern "C" BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
// The table handed to the engine (DDI_TABLE_ENTRIES entries).
const DRVFN* DDI_Table();
// TRUE when the table's image colour management entries are built (none refuses its call).
BOOL DDI_HasIcmEntries();
// TRUE when the pointer is a PDEV whose two signatures hold; every DDI entry that receives a
// device checks it first.
struct PDEV;
BOOL DDI_IsValidPDEV(const PDEV* pdev);

// The driver file's host table (contracts/host/host_exports.h).
XL_EXPORT const XlHostExports* XlGetHostExports();
