// Driver services with algorithms of their own (bounds of the current call, spooler caches, the
// job's user name, the realised brush, the translate palette, description lists, download-font
// values, modules of the driver directory, the driver UI call, font substitution, the temporary
// renderer). The services themselves are declared with the services block; these are the
// palette helpers they share with the drawing layer.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct XLATEOBJ;

inline constexpr ULONG SVC_MAX_PALETTE_ENTRIES = 256;

// The colour-translation record slot 57 receives from the vector blits.
struct ColourTranslationRecord {
  ULONG_PTR flFlags;          // 0x1: build a palette, 0x2: the table object's table will do
  XLATEOBJ* pxlo;             // translation object
  XLATEOBJ* pxloTable;        // object whose pulXlate serves as the table
};

// A palette of one 4-byte entry per colour from the per-device heap; NULL (count 0) on failure.
DWORD* SVC_BuildPalette(PDEV* pdev, XLATEOBJ* pxlo, ULONG ulBits, ULONG* pcEntries);
void SVC_FreePalette(PDEV* pdev, DWORD* pPalette);
