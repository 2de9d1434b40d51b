// The per-model defaults of a new driver devmode, section by section.
#pragma once

#include "config/options/printer_facts.h"
#include "plat/basetypes.h"

struct HostInterface;
struct DEVMODEW;

// What every initialiser works on: the devmode, its settings block, the printer model id of
// its private header and the printer description's facts.
struct DefaultsContext {
  HostInterface* host;
  DEVMODEW* devmode;
  BYTE* block;
  LONG model;
  PrinterFacts facts;
};

// The model's defaults, one settings section or devmode block each, in the order they run. Each
// is named after the stream section of the settings block it fills:
void MDL_InitSection7Defaults(DefaultsContext& c);  // form use, document and box names
void MDL_InitBlock8Defaults(DefaultsContext& c);
void MDL_InitSection1Defaults(DefaultsContext& c);  // resolution, image and colour items
void MDL_InitSection2Defaults(DefaultsContext& c);  // mailbox numbers and the destination
void MDL_InitQualityDefaults(DefaultsContext& c);
void MDL_InitSection4Defaults(DefaultsContext& c);  // finishing, output, binding and trimming
void MDL_InitSection6Defaults(DefaultsContext& c);  // media types, covers, inserted sheets and tabs
void MDL_InitSection5Defaults(DefaultsContext& c);  // secure print and the form registration
void MDL_InitSection8Defaults(DefaultsContext& c);  // login, chapters and custom sizes
void MDL_InitBlock3Name(DefaultsContext& c);

// Loads a string resource into a zero-filled buffer of `capacity` characters; the length.
DWORD MDL_LoadModuleString(HostInterface* host, UINT id, WCHAR* buffer, DWORD capacity);
// Writes a wide-text devmode item with its real size: at most `capacity` characters including
// the terminator, cutting a longer text.
void MDL_SetDevPropText(HostInterface* host, DEVMODEW* devmode, DWORD id, const WCHAR* text, DWORD capacity);

// String resources the defaults load.
inline constexpr UINT kStringWatermarkFace = 8710;
inline constexpr UINT kStringWatermarkName = 8776;
inline constexpr UINT kStringWatermarkText = 8777;
inline constexpr UINT kStringBlock3Face = 8779;
inline constexpr UINT kStringSettingsName = 10726;
