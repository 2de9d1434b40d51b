// Driver services with algorithms of their own (bounds of the current call, spooler caches, the
// job's user name, the realised brush, the translate palette, description lists, download-font
// values, modules of the driver directory, the driver UI call, font substitution, the temporary
// renderer). The services themselves are declared with the services block; these are the
// palette helpers they share with the drawing layer.
#pragma once

#include "contracts/device/driver_services.h"
#include "plat/basetypes.h"

struct PDEV;
struct XLATEOBJ;


// A palette of one 4-byte entry per colour from the per-device heap; NULL (count 0) on failure.
DWORD* SVC_BuildPalette(PDEV* pdev, XLATEOBJ* pxlo, ULONG ulBits, ULONG* pcEntries);
void SVC_FreePalette(PDEV* pdev, DWORD* pPalette);
