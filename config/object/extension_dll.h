// The optional extension library of the driver package: named by module slot 31, loaded once per
// process from the driver directory and counted, and called through a 14-slot table at fixed
// points (module information, default devmode, merge, stream items, device options, validation).
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;
struct HostInterface;
struct ModuleInfo;
struct SettingsStreamContext;

inline constexpr DWORD kExtensionSlotCount = 14;

enum ExtensionSlot : DWORD {
  EXTFN_ModuleInfo = 0,
  EXTFN_DefaultDevmode = 1,
  EXTFN_Merge = 2,
  EXTFN_ReadItems = 3,
  EXTFN_WriteItems = 4,
  EXTFN_RefreshOptions = 5,
  EXTFN_InitOptions = 6,
  EXTFN_ConvertOptions = 7,
  EXTFN_ResetDevmodes = 9,
  EXTFN_AbortDoc = 10,
  EXTFN_ValidateImported = 13,
};

using PFN_EXT_ModuleInfo = BOOL (*)(HostInterface* host, ModuleInfo* info);
using PFN_EXT_DefaultDevmode = BOOL (*)(HostInterface* host, DEVMODEW* devmode);
using PFN_EXT_Merge = BOOL (*)(HostInterface* host, const DEVMODEW* source, DEVMODEW* target, DWORD mode);
using PFN_EXT_ReadItems = DWORD (*)(HostInterface* host, DEVMODEW* devmode, SettingsStreamContext* cursor);
using PFN_EXT_WriteItems = DWORD (*)(HostInterface* host, DEVMODEW* devmode, SettingsStreamContext* writer);
using PFN_EXT_RefreshOptions = BOOL (*)(HostInterface* host, const BYTE* stored, DWORD storedSize, DWORD format);
using PFN_EXT_InitOptions = BOOL (*)(HostInterface* host, BYTE* record);
using PFN_EXT_ConvertOptions = BOOL (*)(HostInterface* host, BYTE* record, DWORD recordSize, const BYTE* stored,
                                        DWORD storedSize, DWORD format);
// Told of a device reset: both devmodes with the offsets of their extension parts and whether the
// old device prints through a filter PDEV; non-zero asks for the new filter record to be refilled.
using PFN_EXT_ResetDevmodes = BOOL (*)(const DEVMODEW* oldDevmode, DWORD oldExtensionOffset, DEVMODEW* newDevmode,
                                       DWORD newExtensionOffset, BOOL oldHasFilter);
// Told of an aborted document: the UI module's devmode export, the printer name, the exported devmode.
using PFN_EXT_AbortDoc = void (*)(void (*kyrelDeviceModeW)(), PCWSTR printerName, const void* exportedDevmode);
using PFN_EXT_ValidateImported = BOOL (*)(HostInterface* host, DEVMODEW* devmode);

struct ExtensionTable {
  void (*slots[kExtensionSlotCount])();
};

// The entry point the library looks up in the extension: fills the zero-filled table.
using PFN_ExtGetFunctions = BOOL (*)(ExtensionTable* table, DWORD slotCount);
inline constexpr char kExtensionEntryName[] = "ExtGetFunctions";

// Module slot 31: with a null buffer, whether an extension exists; with a buffer of MAX_PATH
// characters, writes its file name there.
using PFN_MDL_ExtensionName = BOOL (*)(HostInterface* host, DWORD kind, PWSTR buffer);

// Results of EXT_Load.
enum ExtensionLoadResult : DWORD {
  EXTLOAD_Ready = 0,     // an extension exists (load 0) or its table is filled (load 1)
  EXTLOAD_Failed = 1,    // the library could not be loaded: the object cannot be created
  EXTLOAD_Unfilled = 2,  // loaded but its table stays empty
  EXTLOAD_None = 3,      // no extension named
};

DWORD EXT_Load(ConfigObject* object, DWORD kind, DWORD load);
void EXT_Unload(ConfigObject* object);
// Asks whether an extension exists and loads it; FALSE only when it exists and cannot be loaded.
BOOL CFG_LoadExtension(ConfigObject* object);

// The extension's entry point of a slot; null without an extension or for an empty slot.
void (*EXT_Entry(const ConfigObject* object, DWORD slot))();
template <class Fn>
Fn EXT_Slot(const ConfigObject* object, DWORD slot) {
  return reinterpret_cast<Fn>(EXT_Entry(object, slot));
}
