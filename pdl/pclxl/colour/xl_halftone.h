// How the pattern code drives the gray and halftone object (interface 4): select a screen,
// describe the source pixels, halftone row by row into 1-bit rows (1 = ink), end.
#pragma once

// The slot tables below keep their slot numbers in one aligned column.
// clang-format off
#include "plat/basetypes.h"

struct PDEV;

// The colour table of entry 2. Identity 0 names no table to keep: its palette's grays are worked
// out again at every preparation.
struct HalftoneSource {
  DWORD identity;
  WORD colorKind;           // format code: 1 for 1, 4 and 8 bits per pixel (indexed), 4 for 16, 24 and 32
  WORD reserved0;
  const BYTE* palette;      // 4-byte entries red, green, blue, unused
  DWORD paletteCount;       // entries behind palette
};

// Row converters of entry 4, called with the object's context.
using PFN_HalftoneConverter = LONG (*)(void* context, const BYTE* source, const BYTE* mask, BYTE* destination,
                                       LONG x, LONG y);

struct HalftoneObject;
// Entries 6 to 9 return the bytes of the row written, (width + 7) / 8; x and y are the output
// position of the row's first pixel (signed). The A entries set a bit for ink, the B entries for
// paper; the mask entries keep the pixels under the 1-bit mask's set bits and print paper under
// its clear bits.
struct HalftoneEntries {
  void (*pfnRelease)(HalftoneObject* self);                                                     // 0
  // Creates the context once: the screen's built-in matrix id and the tone flag.
  BOOL (*pfnSelectScreen)(HalftoneObject* self, DWORD screen, DWORD toneFlag);                  // 1
  BOOL (*pfnDescribeSource)(HalftoneObject* self, const HalftoneSource* source, DWORD bitsPerPixel,
                            DWORD width, DWORD outputWidth, DWORD mirror);                      // 2
  BOOL (*pfnEnd)(HalftoneObject* self);                                                         // 3
  PFN_HalftoneConverter (*pfnSelectConverter)(HalftoneObject* self, DWORD mask, DWORD paperBits);  // 4
  LONG (*pfnConvertSelected)(HalftoneObject* self, const BYTE* source, const BYTE* mask, BYTE* destination,
                             DWORD x, DWORD y);                                                 // 5
  BOOL (*pfnHalftoneRow)(HalftoneObject* self, const BYTE* source, BYTE* destination, DWORD x,
                         DWORD y);                                                              // 6
  LONG (*pfnHalftoneRowPaper)(HalftoneObject* self, const BYTE* source, BYTE* destination, DWORD x,
                              DWORD y);                                                         // 7
  LONG (*pfnConvertMaskA)(HalftoneObject* self, const BYTE* source, const BYTE* mask, BYTE* destination,
                          DWORD x, DWORD y);                                                    // 8
  LONG (*pfnConvertMaskB)(HalftoneObject* self, const BYTE* source, const BYTE* mask, BYTE* destination,
                          DWORD x, DWORD y);                                                    // 9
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
// clang-format on
