// The model option module's calling convention: its one entry point, the table of
// (id, function) pairs it hands to the configuration library, and the module information
// record the library asks for once per configuration object.
//
// Every module function takes the configuration object's HostInterface first; the
// configuration library calls back into itself through that table only. Function pointers in
// the table are stored as ModuleProc and called through the PFN_MDL_* type of their id.
#pragma once

#include "config/options/settings_stream_context.h"
#include "plat/basetypes.h"

struct HostInterface;      // contracts/config/host_interface.h (38 methods after the offset word)
struct DEVMODEW;           // plat/spooler.h
struct PaperSourceRecord;  // contracts/config/paper_records.h (100-byte list element)
struct ModuleInfo;

// Ids of the module function table. 31, 35 and 51 are listed with a null function.
enum ModuleFunctionId : DWORD {
  MDLFN_END = 0,
  MDLFN_GetModuleInfo = 1,
  MDLFN_SetDefaultDevmode = 2,
  MDLFN_MergeSettings = 3,
  MDLFN_SerializeSettings = 4,
  MDLFN_ParseSettings = 5,
  MDLFN_InitPrivateBlock = 6,
  MDLFN_RefreshPrivateBlock = 7,
  MDLFN_ConvertPrivateBlock = 8,
  MDLFN_ValidateSettings = 9,
  MDLFN_GetFontId = 30,
  MDLFN_ExtensionName = 31,    // null here: no extension library is named
  MDLFN_PrivateAreaSize = 32,  // absent here: the module keeps no area in the configuration object
  MDLFN_InitPrivateArea = 33,
  MDLFN_TermPrivateArea = 34,
  MDLFN_ResourceChoice = 35,  // null here
  MDLFN_AfterImport = 38,     // absent here: called after a devmode import with its kind
  MDLFN_LanguageNumber = 39,  // absent here: the description's language serves
  MDLFN_GetPrivateFeatureBit = 40,
  MDLFN_GetBrandMediaList = 41,
  MDLFN_DeviceCapabilities = 50,
  MDLFN_BuildPaperList = 51,  // null here: the library's own paper list serves
  MDLFN_GetPaperSourceList = 52,
  MDLFN_BuildFontFaceName = 53,
  MDLFN_CopyBlock = 54,          // absent here: the library's default serves
  MDLFN_FixupAfterConvert = 55,  // absent here: the library's default serves
  MDLFN_FixupDevmode = 56,
  MDLFN_SetPublicDefaults = 57,  // absent here: the library's default serves
  MDLFN_MergePublicDevmode = 58,
};

using ModuleProc = void (*)();

struct ModuleFunctionPair {
  DWORD id;
  ModuleProc function;  // null for the listed-but-empty ids and the {0, null} terminator
};

// Pairs in the table, terminator included.
inline constexpr DWORD kModuleFunctionCount = 21;

// Filled by MDL_GetFunctionTable.
struct ModuleTableRecord {
  DWORD_PTR reserved;  // untouched by the module
  DWORD count;         // pairs, terminator included
  const ModuleFunctionPair* table;
};

// One row of the application table: a lower-case executable base name and its flags.
struct ModuleAppEntry {
  PCWSTR name;  // null in the end row
  DWORD flags;
};

// Module information, zeroed by the caller, filled by MDL_GetModuleInfo.
struct ModuleInfo {
  DWORD flags;              // 1
  DWORD settingsBlockSize;  // ModuleSettingsBlock: 0x620
  DWORD privateBlockSize;   // ModulePrivateBlock: 0x638
  DWORD devmodeBlockMask;   // bit i asks for private devmode block (i + 2) << 16
  WCHAR pdlName[16];
  WCHAR defaultSettingsName[32];
  WCHAR productKeyName[32];  // this module repeats the PDL name here
  const ModuleAppEntry* appTable;
  WORD formPaperIdFirst;  // 0: the library takes 300
  WORD formPaperIdLast;   // 0: the library takes 4000
  DWORD formSizeMode;     // 1: formSizeLimits replace the description's limits
  DWORD formSizeLimits[4];
  DWORD exportedDevmodeSize;  // 0: the library computes it
  WCHAR infoString[260];      // empty: nothing kept
};

inline constexpr DWORD kModuleInfoFlags = 1;
inline constexpr DWORD kModuleSettingsBlockSize = 0x620;
inline constexpr DWORD kModulePrivateBlockSize = 0x638;
inline constexpr DWORD kModuleDevmodeBlockMask = 0x0FFFFFFF;

// Signatures, by id.
using PFN_MDL_GetModuleInfo = BOOL (*)(HostInterface* host, ModuleInfo* info);
using PFN_MDL_SetDefaultDevmode = BOOL (*)(HostInterface* host, DEVMODEW* devmode);
using PFN_MDL_MergeSettings = BOOL (*)(HostInterface* host, DEVMODEW* source, DEVMODEW* destination, DWORD mode);
// Result: descriptor bytes << 16 | value bytes. A null context counts without writing.
using PFN_MDL_SerializeSettings = DWORD (*)(HostInterface* host, SettingsStreamContext* context, DEVMODEW* devmode);
// Result: the settings block size written (0x620), 0 when the stream is refused.
using PFN_MDL_ParseSettings = DWORD (*)(HostInterface* host, DEVMODEW* devmode, SettingsStreamContext* context);
// Device options records are stored bytes (printer data); the module reaches its part of them
// through HOST_GetObject kind 12.
using PFN_MDL_InitPrivateBlock = BOOL (*)(HostInterface* host, BYTE* deviceOptions);
// layoutKind 16, 2 or 1. TRUE: keep the stored module part; FALSE: convert it (id 8).
using PFN_MDL_RefreshPrivateBlock = BOOL (*)(HostInterface* host, BYTE* storedOptions, DWORD layoutKind);
using PFN_MDL_ConvertPrivateBlock = BOOL (*)(HostInterface* host, BYTE* newOptions, const BYTE* storedOptions,
                                             DWORD layoutKind);
using PFN_MDL_ValidateSettings = BOOL (*)(HostInterface* host, DEVMODEW* devmode);
// Font id in the low 16 bits.
using PFN_MDL_GetFontId = DWORD (*)(HostInterface* host, PCWSTR faceName);
// Heap array (driver heap, caller frees) of 100-byte records ended by an empty name; its size
// in bytes goes to *size. Null on failure.
using PFN_MDL_GetPaperSourceList = PaperSourceRecord* (*)(HostInterface* host, DWORD* size);
// No buffer: report the size in bytes and the entry count of table `allRows`; else fill it.
using PFN_MDL_BuildFontFaceName = BOOL (*)(HostInterface* host, BYTE* buffer, DWORD* size, DWORD* count, DWORD allRows);
using PFN_MDL_DeviceCapabilities = DWORD (*)(HostInterface* host, HANDLE printer, PCWSTR printerName, PCWSTR deviceName,
                                             DWORD capability, PVOID output, DEVMODEW* devmode);
using PFN_MDL_FixupDevmode = BOOL (*)(HostInterface* host, DEVMODEW* devmode);
using PFN_MDL_GetPrivateFeatureBit = DWORD (*)(HostInterface* host);
using PFN_MDL_GetBrandMediaList = PaperSourceRecord* (*)(HostInterface* host, DWORD* unused);
using PFN_MDL_MergePublicDevmode = BOOL (*)(HostInterface* host, DEVMODEW* source, DEVMODEW* destination);

// The module's only entry point. Writes kModuleFunctionCount and the table into the record,
// leaves its first word alone and returns TRUE; the first four arguments are not examined
// (the configuration library passes the printer handle, 0, 1 and 12).
BOOL MDL_GetFunctionTable(HANDLE context, DWORD reserved, DWORD interfaceVersion, DWORD recordSize,
                          ModuleTableRecord* record);

// The functions behind the ids, for callers inside the module and its tests.
BOOL MDL_GetModuleInfo(HostInterface* host, ModuleInfo* info);
BOOL MDL_SetDefaultDevmode(HostInterface* host, DEVMODEW* devmode);
BOOL MDL_MergeSettings(HostInterface* host, DEVMODEW* source, DEVMODEW* destination, DWORD mode);
DWORD MDL_SerializeSettings(HostInterface* host, SettingsStreamContext* context, DEVMODEW* devmode);
DWORD MDL_ParseSettings(HostInterface* host, DEVMODEW* devmode, SettingsStreamContext* context);
BOOL MDL_InitPrivateBlock(HostInterface* host, BYTE* deviceOptions);
BOOL MDL_RefreshPrivateBlock(HostInterface* host, BYTE* storedOptions, DWORD layoutKind);
BOOL MDL_ConvertPrivateBlock(HostInterface* host, BYTE* newOptions, const BYTE* storedOptions, DWORD layoutKind);
BOOL MDL_ValidateSettings(HostInterface* host, DEVMODEW* devmode);
DWORD MDL_GetFontId(HostInterface* host, PCWSTR faceName);
PaperSourceRecord* MDL_GetPaperSourceList(HostInterface* host, DWORD* size);
BOOL MDL_BuildFontFaceName(HostInterface* host, BYTE* buffer, DWORD* size, DWORD* count, DWORD allRows);
DWORD MDL_DeviceCapabilities(HostInterface* host, HANDLE printer, PCWSTR printerName, PCWSTR deviceName,
                             DWORD capability, PVOID output, DEVMODEW* devmode);
BOOL MDL_FixupDevmode(HostInterface* host, DEVMODEW* devmode);
DWORD MDL_GetPrivateFeatureBit(HostInterface* host);
PaperSourceRecord* MDL_GetBrandMediaList(HostInterface* host, DWORD* unused);
BOOL MDL_MergePublicDevmode(HostInterface* host, DEVMODEW* source, DEVMODEW* destination);
