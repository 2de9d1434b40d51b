// The palette of an image's colour translation: one 4-byte colour per source index, built from
// the engine's translation for the device's output depth. The drawing layer and the driver
// services share it.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct XLATEOBJ;

// A palette of one 4-byte entry per colour from the per-device heap; NULL (count 0) on failure.
DWORD* SVC_BuildPalette(PDEV* pdev, XLATEOBJ* pxlo, ULONG ulBits, ULONG* pcEntries);
void SVC_FreePalette(PDEV* pdev, DWORD* pPalette);
