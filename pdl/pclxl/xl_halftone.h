// How the pattern code drives the gray and halftone object (interface 4): select a screen,
// describe the source pixels, halftone row by row into 1-bit rows (1 = ink), end.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// The source description of entry 2: six words, the rest zero.
struct HalftoneSource {
  WORD colorKind;           // 1 for 1, 4 and 8 bits per pixel (indexed), 4 for 16, 24 and 32
  WORD reserved0;
  DWORD paletteCount;
  const BYTE* palette;      // 4-byte entries red, green, blue, unused
  DWORD reserved[3];
};

struct HalftoneObject;
struct HalftoneEntries {
  void (*pfnRelease)(HalftoneObject* self);                                                     // 0
  BOOL (*pfnSelectScreen)(HalftoneObject* self, DWORD screen, DWORD unused);                    // 1
  BOOL (*pfnDescribeSource)(HalftoneObject* self, const HalftoneSource* source, DWORD bitsPerPixel,
                            DWORD width, DWORD stride, DWORD unused);                           // 2
  BOOL (*pfnEnd)(HalftoneObject* self);                                                         // 3
  PFN pfnReserved4;                                                                             // 4
  PFN pfnReserved5;                                                                             // 5
  BOOL (*pfnHalftoneRow)(HalftoneObject* self, const BYTE* source, BYTE* destination, DWORD unused,
                         DWORD row);                                                            // 6
};
struct HalftoneObject {
  HalftoneEntries entries;
};

// Bits per pixel of a bitmap format code 1..6, 0 for any other code.
DWORD PDL_BitsOfFormat(DWORD format);

// Halftones `height` rows of `width` pixels into rows of (width + 7) / 8 bytes. Source row r is at
// rows + r * stride (the caller orders them top row first). FALSE when the object cannot be had
// or refuses the source.
BOOL PDL_HalftoneRows(PDEV* pdev, DWORD format, DWORD paletteCount, const BYTE* palette, DWORD width, DWORD height,
                      const BYTE* const* rowPointers, BYTE* out);
