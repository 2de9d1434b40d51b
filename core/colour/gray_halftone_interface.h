// The gray/halftone interface (number 4): the gray conversion and halftoning of raster rows for
// monochrome output, behind an object that carries the device's halftone settings. The PDL
// module creates the context, prepares the rows, converts them one by one and ends.
#pragma once

// The slot tables below keep their slot numbers in one aligned column.
// clang-format off
#include "colour/gray_rows.h"
#include "plat/basetypes.h"

struct GrayHalftoneInterface;

struct GrayHalftoneEntries {
  void (*pfnRelease)(GrayHalftoneInterface* self);                                                     // 0
  BOOL (*pfnCreateContext)(GrayHalftoneInterface* self, DWORD halftoneMode, DWORD toneFlag);           // 1
  BOOL (*pfnPrepare)(GrayHalftoneInterface* self, const GrayColourTable* colourTable, DWORD sourceDepth,
                     DWORD sourceWidth, DWORD outputWidth, DWORD mirror);                              // 2
  BOOL (*pfnUnprepare)(GrayHalftoneInterface* self);                                                   // 3
  PFN_GrayConvertRow (*pfnSelectConverter)(GrayHalftoneInterface* self, DWORD mask, DWORD paperBits);  // 4
  LONG (*pfnConvert)(GrayHalftoneInterface* self, const BYTE* sourceRow, const BYTE* maskBits, BYTE* outputBits,
                     DWORD x, DWORD y);                                                                // 5
  LONG (*pfnConvertA)(GrayHalftoneInterface* self, const BYTE* sourceRow, BYTE* outputBits, DWORD x, DWORD y);  // 6
  LONG (*pfnConvertB)(GrayHalftoneInterface* self, const BYTE* sourceRow, BYTE* outputBits, DWORD x, DWORD y);  // 7
  LONG (*pfnConvertMaskA)(GrayHalftoneInterface* self, const BYTE* sourceRow, const BYTE* maskBits,
                          BYTE* outputBits, DWORD x, DWORD y);                                         // 8
  LONG (*pfnConvertMaskB)(GrayHalftoneInterface* self, const BYTE* sourceRow, const BYTE* maskBits,
                          BYTE* outputBits, DWORD x, DWORD y);                                         // 9
};

inline constexpr DWORD GRAY_HALFTONE_MODEL_NAME_BYTES = 520;

struct GrayHalftoneInterface {
  GrayHalftoneEntries entries;
  DWORD dwHalftoneMode;         // devmode property Resolution at creation
  GrayRowContext* pContext;     // created on demand
  PFN_GrayConvertRow pfnConverter;
  CHAR szModelName[GRAY_HALFTONE_MODEL_NAME_BYTES];  // ANSI
  WORD wEngineLevel;            // the PDL kind of the private devmode
};
// clang-format on
