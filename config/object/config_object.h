// The configuration object: the per-device hub of the configuration library. It owns the
// printer handle it opened, the printer description reference, the paper and paper-source
// lists, the devmode caches, the resource library, and carries its two method tables inside
// itself: the driver configuration interface at offset 0 and the host interface after it.
//
// The object lives in a block of the configuration heap and is constructed in it and destroyed
// in it explicitly; every block it owns is a CfgBlock and goes with it.
#pragma once

#include "contracts/config/config_create_params.h"
#include "contracts/config/driver_config_interface.h"
#include "contracts/config/host_interface.h"
#include "contracts/owners/library_handle.h"
#include "config/options/module_functions.h"
#include "config/util/config_heap.h"
#include "plat/basetypes.h"
#include "plat/sync.h"

struct DEVMODEW;
struct FORM_INFO_1W;
struct PaperRecord;
struct PaperSourceRecord;
struct PrinterDescription;

// Module slot ids, in the order the object keeps them.
inline constexpr DWORD kModuleSlotIds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  30, 31, 33, 34, 35,
                                           38, 39, 40, 41, 42, 50, 51, 52, 53, 54, 55, 56, 57, 58};
inline constexpr DWORD kModuleSlotCount = sizeof(kModuleSlotIds) / sizeof(kModuleSlotIds[0]);
// Index of a slot id in kModuleSlotIds, -1 for an id the object has no slot for.
INT CFG_ModuleSlotIndex(DWORD id);

struct ConfigObject;
// The size of the model option module's settings block, the part of the internal devmode behind
// the header and the blocks of the object's section mask.
DWORD CFG_ModuleSettingsBytes(const ConfigObject* object);

inline constexpr DWORD kPdlNameChars = 16;
inline constexpr DWORD kSettingsNameChars = 32;
inline constexpr DWORD kProductKeyChars = 32;
inline constexpr DWORD kInfoStringChars = 260;
inline constexpr DWORD kFallbackBlockCount = 5;  // 0x30000, 0x40000, 0x50000, 0x60000, 0x90000

// The model option module's table entry.
using PFN_MDL_GetFunctionTable = BOOL (*)(HANDLE, DWORD, DWORD, DWORD, ModuleTableRecord*);

struct SizedBlock {
  CfgBlock<BYTE> data;
  DWORD size;
};

struct ConfigObject {
  DriverConfigInterface config;
  HostInterface host;
  ModuleProc moduleSlots[kModuleSlotCount];
  DWORD privateAreaOffset;
  HANDLE printer;         // in use
  HANDLE creatorPrinter;  // given at creation, never closed here
  HMODULE moduleA;
  HMODULE moduleB;
  WORD devmodeCharset;
  DWORD moduleFlags;
  PrinterDescription* description;
  CfgBlock<PaperRecord> paperList;
  DWORD paperListSize;
  WORD userPaperState;
  WORD userPaperSource;
  SHORT userPaperLength;
  SHORT userPaperWidth;
  CfgBlock<PaperSourceRecord> sourceList;
  DWORD sourceListSize;
  SizedBlock cachedTables[3];
  CfgBlock<BYTE> deviceOptions;
  const DEVMODEW* userDevmode;
  CfgBlock<DEVMODEW> userDevmodeCopy;
  CfgBlock<DEVMODEW> currentDevmode;
  CfgBlock<DEVMODEW> defaultDevmode;
  CfgBlock<DEVMODEW> builtDefaultDevmode;
  CfgBlock<DEVMODEW> replacedDefaultDevmode;  // a default replaced while callers may still hold it
  DWORD buildsInProgress;  // caches being built: bit 0 default, bit 1 current devmode, bit 2 device options
  DWORD configFileTried;
  DWORD deviceOptionsSize;
  DWORD exportedDevmodeSize;
  WORD exportedTagCount;
  WORD exportedValueCount;
  DWORD internalDevmodeSize;
  DWORD sectionMask;
  DWORD creationMode;
  DWORD userLocale;
  CfgBlock<WCHAR> descriptionPath;
  CfgBlock<WCHAR> printerName;
  WCHAR pdlName[kPdlNameChars];
  WCHAR defaultSettingsName[kSettingsNameChars];
  WCHAR productKeyName[kProductKeyChars];
  CfgBlock<WCHAR> resourceDllName;
  LibraryHandle resourceDll;
  void* extensionTable;          // ExtensionTable of the loaded extension, or null
  HMODULE extensionModule;       // the object's reference on the extension library while it has a table
  DWORD extensionSettingsBytes;  // the extension's part of the devmode
  DWORD extensionOptionBytes;    // the extension's part of the device options
  const ModuleAppEntry* appTable;
  DWORD appFlags;
  DWORD appLookupDone;
  CfgBlock<WCHAR> hostModuleName;
  CfgBlock<WCHAR> driverDirectory;
  CfgBlock<WCHAR> driverFileName;
  DWORD chunkedDeviceOptions;
  CfgBlock<BYTE> fallbackBlocks[kFallbackBlockCount];
  HANDLE engineDevice;
  DWORD formsCount;
  DWORD formsSize;
  CfgBlock<BYTE> forms;
  WORD formPaperIdFirst;
  WORD formPaperIdLast;
  DWORD formSizeMode;
  DWORD formSizeLimits[4];
  DWORD lastError;
  CfgBlock<WCHAR> infoString;
  CRITICAL_SECTION* sharedLock;
};

// The object behind either method table: the table pointer minus the table's first word.
inline ConfigObject* CFG_FromTable(const void* table) {
  if (table == nullptr) return nullptr;
  const DWORD_PTR offset = *static_cast<const DWORD_PTR*>(table);
  return reinterpret_cast<ConfigObject*>(const_cast<BYTE*>(static_cast<const BYTE*>(table)) - offset);
}
inline ConfigObject* CFG_FromConfig(DriverConfigInterface* iface) { return CFG_FromTable(iface); }
inline ConfigObject* CFG_FromHost(HostInterface* host) { return CFG_FromTable(host); }

// The entry point of a module slot, typed; null when the slot is empty.
template <class Fn>
Fn CFG_ModuleSlot(const ConfigObject* object, DWORD id) {
  INT index = CFG_ModuleSlotIndex(id);
  return index < 0 ? nullptr : reinterpret_cast<Fn>(object->moduleSlots[index]);
}

DriverConfigInterface* CFG_CreateConfig(const ConfigCreateParams* params, DWORD mode);
// The same with the model option module whose table entry is `moduleEntry` (null: the linked
// module), for a creator that stands in for the module.
DriverConfigInterface* CFG_CreateConfigWith(const ConfigCreateParams* params, DWORD mode,
                                            PFN_MDL_GetFunctionTable moduleEntry);
BOOL CFG_DestroyConfig(DriverConfigInterface* iface);
BOOL CFG_InstallModuleSlots(ConfigObject* object, const ModuleTableRecord* record);
BOOL CFG_InitFromModuleInfo(ConfigObject* object);

HANDLE CFG_GetPrinterHandle(ConfigObject* object);
BOOL CFG_ReadDriverPaths(ConfigObject* object);
PCWSTR CFG_GetDriverDirectory(ConfigObject* object);
PCWSTR CFG_GetDriverFileName(ConfigObject* object);
void CFG_ReadUserLocaleOnce(ConfigObject* object);

// Last error of the object.
void CFG_SetLastErrorOf(ConfigObject* object, DWORD code);
DWORD CFG_GetLastErrorOf(ConfigObject* object);
