// The driver file's entry points into the process and the engine, and the DDI table they hand
// out.
#pragma once

#include "contracts/host/host_exports.h"
#include "core/gate/device_check.h"
#include "runtime/driver_state.h"

// The library entry of the driver file, called by the loader on attach and detach.
extern "C" BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
// The table handed to the engine (DDI_TABLE_ENTRIES entries).
const DRVFN* DDI_Table();
// TRUE when the table's image colour management entries are built (none refuses its call).
BOOL DDI_HasIcmEntries();

// The driver file's host table (contracts/host/host_exports.h).
XL_EXPORT const XlHostExports* XlGetHostExports();
