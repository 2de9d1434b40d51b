// The LUT colour conversion interface (number 2): the LUT engine behind an object that carries
// the device's colour settings. The caller fills a colour setup record (defaults from entry 1),
// creates the engine from it (entry 2) and converts colours and rows through the other entries.
#pragma once

// The slot tables below keep their slot numbers in one aligned column.
// clang-format off
#include "plat/basetypes.h"

struct LutEngine;
struct LutConversionInterface;

// The caller's colour setup record and the byte positions this interface reads.
inline constexpr SIZE_T LUT_SETUP_RECORD_BYTES = 98704;
inline constexpr DWORD LUT_SETUP_COLOUR_OUTPUT = 0;
inline constexpr DWORD LUT_SETUP_RESOLUTION_CLASS = 2;
inline constexpr DWORD LUT_SETUP_CHANNEL_FLAG = 4;
inline constexpr DWORD LUT_SETUP_PAPER_KIND = 104;
inline constexpr DWORD LUT_SETUP_ORIENTATION = 106;
inline constexpr DWORD LUT_SETUP_OPTIONS = 108;        // three u16
inline constexpr DWORD LUT_SETUP_PARTS = 116;          // two parts
inline constexpr DWORD LUT_SETUP_PART_BYTES = 16528;
inline constexpr DWORD LUT_SETUP_ENGINE_VALUES = 98684;  // four u32: ink limits Y, M, C, K in percent
inline constexpr DWORD LUT_SETUP_ENGINE_BYTES = 98700;   // four bytes

struct LutConversionEntries {
  void (*pfnRelease)(LutConversionInterface* self);                                                   // 0
  void (*pfnGetDefaults)(LutConversionInterface* self, BYTE* setup);                                  // 1
  BOOL (*pfnCreateEngine)(LutConversionInterface* self, const BYTE* setup, const DWORD* callerWords);  // 2
  LutConversionInterface* (*pfnSetOptions)(LutConversionInterface* self, LONG objectClass, LONG formatOption,
                                           DWORD formatFlags);                                        // 3
  BOOL (*pfnSetChannelMode)(LutConversionInterface* self, DWORD mode);                                // 4
  LONG (*pfnConvertLine)(LutConversionInterface* self, const BYTE* source, BYTE* destination);        // 5
  BOOL (*pfnConvertChannelLine)(LutConversionInterface* self, const BYTE* source, void* destination);  // 6
  DWORD (*pfnConvertOne)(LutConversionInterface* self, DWORD colour, DWORD variant);                  // 7
  LutConversionInterface* (*pfnResetChannelMode)(LutConversionInterface* self);                       // 8
  BOOL (*pfnConvertOneCMYK)(LutConversionInterface* self, BYTE red, BYTE green, BYTE blue, DWORD* cyan,
                            DWORD* magenta, DWORD* yellow, DWORD* black, DWORD variant);              // 9
  BOOL (*pfnGetValue)(LutConversionInterface* self, DWORD objectId, DWORD resolution, WORD* value);   // 10
  BOOL (*pfnTestProperty)(LutConversionInterface* self, DWORD objectId, DWORD test, DWORD* passes);   // 11
};

inline constexpr DWORD LUT_MODEL_NAME_BYTES = 520;

struct LutConversionInterface {
  LutConversionEntries entries;
  WORD wColourOutput;
  WORD wPaperKind;
  WORD wOrientation;
  CHAR szModelName[LUT_MODEL_NAME_BYTES];  // ANSI
  WORD wEngineLevel;                       // the PDL kind of the private devmode
  DWORD dwObjectClass;
  DWORD dwFormatOption;                    // 0, 1, 2: engine formats 0, 2, 1
  DWORD dwFormatFlags;
  DWORD dwChannelMode;                     // pixels of a line
  LutEngine* pEngine;
};
// clang-format on
