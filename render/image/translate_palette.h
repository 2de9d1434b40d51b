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
// The palette an image's colour translation record gives for a source format: the record's own
// table when it offers one and the request takes it (flag 0x2 in both), else one built from the
// translation for a 1-, 4- or 8-bit source, the device keeping the latest built one. NULL (count 0)
// for other formats or records that offer neither.
DWORD* SVC_GetTranslatePalette(PDEV* pdev, PVOID pColourRecord, ULONG iFormat, FLONG flRequest, ULONG* pcEntries);
