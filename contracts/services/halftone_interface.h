// The halftoning interface (number 1): the halftoning engine behind an object that carries the
// device's colour output, paper kind, orientation, model name and engine level. The drawing
// layer fills a colour setup record after the defaults, creates the engine from it and halftones
// through the object with the class it last set.
#pragma once

#include "plat/basetypes.h"

struct HalftoneEngine;
struct HalftoneInterface;

// The colour setup record the caller fills between the defaults and the engine's creation.
inline constexpr DWORD HTI_SETUP_RECORD_BYTES = 98704;
inline constexpr DWORD HTI_SETUP_COLOUR = 0;         // u16
inline constexpr DWORD HTI_SETUP_RESOLUTION = 2;     // u16
inline constexpr DWORD HTI_SETUP_PAPER_KIND = 104;   // u16
inline constexpr DWORD HTI_SETUP_ORIENTATION = 106;  // u16
inline constexpr DWORD HTI_SETUP_OPTIONS = 108;      // 3 x u16: the object types' selectors

struct HalftoneInterfaceEntries {
  void (*pfnRelease)(HalftoneInterface* self);                                                                 // 0
  void (*pfnGetDefaults)(HalftoneInterface* self, BYTE* setupRecord);                                          // 1
  BOOL (*pfnCreateEngine)(HalftoneInterface* self, const BYTE* setupRecord);                                   // 2
  LONG (*pfnSetClass)(HalftoneInterface* self, LONG objectClass, DWORD unused);                                // 3
  LONG (*pfnExportScreen)(HalftoneInterface* self, BYTE* record, DWORD unused);                                // 4
  BOOL (*pfnSelectKernel)(HalftoneInterface* self, DWORD phase, DWORD start, DWORD count, DWORD clearCount);   // 5
  LONG (*pfnHalftone)(HalftoneInterface* self, const void* source, BYTE* destination, DWORD plane, LONG row);  // 6
  void (*pfnReserved)(HalftoneInterface* self);                                                                // 7
  BOOL (*pfnGetValue)(HalftoneInterface* self, WORD id, WORD resolution, WORD* value);                         // 8
};

struct HalftoneInterface {
  HalftoneInterfaceEntries entries;
  WORD wColourOutput;
  WORD wPaperKind;
  WORD wOrientation;
  CHAR szModelName[520];  // ANSI
  WORD wEngineLevel;
  LONG lObjectClass;
  HalftoneEngine* pEngine;
};
