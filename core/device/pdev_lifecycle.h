// The PDEV's allocation, signatures and end, and the allocation-failure flag of the DDI gate:
// the core's own handling of the structure every layer shares.
#pragma once

#include "contracts/device/pdev.h"

// Allocates the zero-filled PDEV from the device's private heap, with cbPdlState bytes behind
// the fixed part, and stores hHeap in it. NULL when the allocation fails or the size would wrap.
PDEV* PDEV_Allocate(HANDLE hHeap, SIZE_T cbPdlState);

// Creates the private heap (8192 bytes, growable) and allocates the PDEV in it. NULL when either
// fails; nothing is left behind.
PDEV* PDEV_Create(SIZE_T cbPdlState);

// Writes the tail signature; the head signature is written with the services block.
void PDEV_SetTailSignature(PDEV* pdev);

// Files the kept lifecycle entries (indexed 0..28, NULL for absent) in pfnPdlHook.
void PDEV_StorePdlHooks(PDEV* pdev, const PFN apfnLifecycle[PDL_LIFECYCLE_COUNT]);

// Destroys the private heap, which frees the PDEV and everything else of the device.
void PDEV_DestroyHeap(PDEV* pdev);

// Memory failures travel in state flag 0x1000. The DDI gate clears a flag left over from a call
// that still succeeded when it enters, and on a failed call turns a set flag into error 8.
void DDI_ClearAllocFailure(PDEV* pdev);
BOOL DDI_TakeAllocFailure(PDEV* pdev);
