// The host interface: the method table that the configuration object hands to the model option
// module (first argument of every module function) and to the extension library. Through it
// they read the printer description, devmodes, device options and resources, reach the spooler
// through the library's handle layer, and chain to the library's own defaults of the module
// slots.
//
// The table lives inside the configuration object. Its first word holds the table's byte offset
// inside that object; every method finds the object as the interface pointer minus that word,
// so a method shared with the driver configuration interface works on either table.
#pragma once

#include "plat/basetypes.h"

struct DEVMODEW;            // plat/spooler.h
struct PRINTER_DEFAULTSW;   // plat/spooler.h
struct FORM_INFO_1W;        // plat/spooler.h
struct PaperRecord;         // contracts/config/paper_records.h (180-byte paper list element)
struct PaperSourceRecord;   // contracts/config/paper_records.h (100-byte paper-source list element)
struct CountedBlockRecord;  // contracts/config/paper_records.h (data pointer + 16-bit byte count)

struct HostInterface;

// Kinds of HOST_GetHandle (slot 5).
enum HostHandleKind : DWORD {
  HOSTHANDLE_Printer = 1,  // opened on demand
  HOSTHANDLE_ModuleA = 2,
  HOSTHANDLE_ModuleB = 3,
  HOSTHANDLE_EngineDevice = 4,
  HOSTHANDLE_ResourceDll = 5,  // loaded on demand; null when it cannot be loaded
};

// Kinds of HOST_GetObject (slot 6); other kinds give null.
enum HostGetObjectKind : DWORD {
  HOSTGET_PrivateArea = 1,       // null when the object has none
  HOSTGET_DevmodeOrCurrent = 2,  // the devmode given, else the current devmode
  HOSTGET_CurrentDevmode = 3,
  HOSTGET_DeviceOptions = 4,  // built on first use
  HOSTGET_PaperList = 5,
  HOSTGET_Description = 6,
  HOSTGET_SettingsPart = 10,  // inside a devmode: where the module's settings part starts
  HOSTGET_ExtensionSettingsPart = 11,
  HOSTGET_OptionsModulePart = 12,  // inside device-option data: the module's part
  HOSTGET_OptionsExtensionPart = 13,
};

// Entry point types, by slot.
using PFN_HOST_GetModelId = DWORD (*)(HostInterface* host);                             // 1
using PFN_HOST_ReadUserLocale = void (*)(HostInterface* host);                          // 2
using PFN_HOST_GetPrinterName = PCWSTR (*)(HostInterface* host);                        // 3
using PFN_HOST_GetDescProperty = DWORD_PTR (*)(HostInterface* host, DWORD propertyId);  // 4
using PFN_HOST_GetHandle = HANDLE (*)(HostInterface* host, DWORD kind);                 // 5
using PFN_HOST_GetObject = void* (*)(HostInterface* host, DWORD kind, void* object);    // 6
using PFN_HOST_GetPaperKey = DWORD (*)(HostInterface* host, DWORD paperId);             // 7
using PFN_HOST_GetDevmodeProperty = BOOL (*)(HostInterface* host, DEVMODEW* devmode, DWORD id, void* value,
                                             DWORD size);  // 8
using PFN_HOST_SetDevmodeProperty = BOOL (*)(HostInterface* host, DEVMODEW* devmode, DWORD id, void* value,
                                             DWORD size);  // 9
using PFN_HOST_GetDeviceOptionProperty = BOOL (*)(HostInterface* host, void* deviceOptions, DWORD item, void* value,
                                                  DWORD width);  // 10
using PFN_HOST_SetDeviceOptionItem = BOOL (*)(HostInterface* host, void* deviceOptions, DWORD item, DWORD value,
                                              DWORD width);                                      // 11
using PFN_HOST_TestHostFeature = BOOL (*)(HostInterface* host, DWORD mask);                      // 12
using PFN_HOST_LoadString = INT (*)(HostInterface* host, UINT id, WCHAR* buffer, INT capacity);  // 13
using PFN_HOST_LoadResource = void* (*)(HostInterface* host, DWORD id, DWORD type,
                                        DWORD* size);                     // 14
using PFN_HOST_Trace = void (*)(HostInterface* host, PCSTR label);        // 15
using PFN_HOST_GetLastError = DWORD (*)(HostInterface* host);             // 16
using PFN_HOST_SetLastError = void (*)(HostInterface* host, DWORD code);  // 17
// Library defaults of the module slots (51, 52, 53, 54, 55, 56, 57, 58, 50).
using PFN_HOST_BuildPaperList = PaperRecord* (*)(HostInterface* host, DWORD* size);       // 18
using PFN_HOST_NewSourceList = PaperSourceRecord* (*)(HostInterface* host, DWORD* size);  // 19
using PFN_HOST_BuildFontFaceName = BOOL (*)(HostInterface* host, BYTE* buffer, DWORD* size, DWORD* count,
                                            DWORD variant);  // 20
using PFN_HOST_CopyBlock = BOOL (*)(HostInterface* host, CountedBlockRecord* source,
                                    CountedBlockRecord* target);                      // 21
using PFN_HOST_FixupAfterConvert = BOOL (*)(HostInterface* host, DEVMODEW* devmode);  // 22
using PFN_HOST_MonoFixup = BOOL (*)(HostInterface* host, DEVMODEW* devmode);          // 23
using PFN_HOST_SetPublicDefaults = BOOL (*)(HostInterface* host, DEVMODEW* devmode);  // 24
using PFN_HOST_MergePublicFields = BOOL (*)(HostInterface* host, DEVMODEW* source,
                                            DEVMODEW* destination);  // 25
using PFN_HOST_DeviceCapabilities = DWORD (*)(HostInterface* host, HANDLE printer, PCWSTR printerName,
                                              PCWSTR deviceName, DWORD capability, PVOID output,
                                              DEVMODEW* devmode);                             // 26
using PFN_HOST_GetForms = FORM_INFO_1W* (*)(HostInterface* host, DWORD* size, DWORD* count);  // 27
// The spooler-handle layer.
using PFN_HOST_OpenPrinter = BOOL (*)(HostInterface* host, PWSTR name, HANDLE* printer,
                                      PRINTER_DEFAULTSW* defaults);           // 28
using PFN_HOST_ClosePrinter = BOOL (*)(HostInterface* host, HANDLE printer);  // 29
using PFN_HOST_SetPrinter = BOOL (*)(HostInterface* host, HANDLE printer, DWORD level, BYTE* data,
                                     DWORD command);  // 30
using PFN_HOST_GetPrinter = BOOL (*)(HostInterface* host, HANDLE printer, DWORD level, BYTE* buffer, DWORD size,
                                     DWORD* needed);  // 31
using PFN_HOST_GetPrinterDriver = BOOL (*)(HostInterface* host, HANDLE printer, PWSTR environment, DWORD level,
                                           BYTE* buffer, DWORD size, DWORD* needed);  // 32
// Printer data calls return the spooler's error code (0 on success).
using PFN_HOST_SetPrinterData = DWORD (*)(HostInterface* host, HANDLE printer, PCWSTR name, DWORD type,
                                          const BYTE* data, DWORD size);  // 33
using PFN_HOST_GetPrinterData = DWORD (*)(HostInterface* host, HANDLE printer, PCWSTR name, DWORD* type, BYTE* buffer,
                                          DWORD size,
                                          DWORD* needed);  // 34
using PFN_HOST_DeletePrinterData = DWORD (*)(HostInterface* host, HANDLE printer,
                                             PCWSTR name);  // 35
using PFN_HOST_WritePrinterDataEx = BOOL (*)(HostInterface* host, HANDLE printer, DWORD reserved, PCWSTR name,
                                             const BYTE* data, DWORD size, DWORD code);  // 36
using PFN_HOST_ReadPrinterDataEx = BOOL (*)(HostInterface* host, HANDLE printer, DWORD reserved, PCWSTR name,
                                            BYTE* buffer, DWORD* size, DWORD code);  // 37
// The record is an OSVERSIONINFOW or OSVERSIONINFOEXW, told apart by its size word.
using PFN_HOST_GetOsVersionKind = BOOL (*)(HostInterface* host, void* versionRecord);  // 38

struct HostInterface {
  DWORD_PTR offset;  // byte offset of this table inside its configuration object
  PFN_HOST_GetModelId GetModelId;
  PFN_HOST_ReadUserLocale ReadUserLocale;
  PFN_HOST_GetPrinterName GetPrinterName;
  PFN_HOST_GetDescProperty GetDescProperty;
  PFN_HOST_GetHandle GetHandle;
  PFN_HOST_GetObject GetObject;
  PFN_HOST_GetPaperKey GetPaperKey;
  PFN_HOST_GetDevmodeProperty GetDevmodeProperty;
  PFN_HOST_SetDevmodeProperty SetDevmodeProperty;
  PFN_HOST_GetDeviceOptionProperty GetDeviceOptionProperty;
  PFN_HOST_SetDeviceOptionItem SetDeviceOptionItem;
  PFN_HOST_TestHostFeature TestHostFeature;
  PFN_HOST_LoadString LoadString;
  PFN_HOST_LoadResource LoadResource;
  PFN_HOST_Trace Trace;
  PFN_HOST_GetLastError GetLastError;
  PFN_HOST_SetLastError SetLastError;
  PFN_HOST_BuildPaperList DefBuildPaperList;
  PFN_HOST_NewSourceList DefNewSourceList;
  PFN_HOST_BuildFontFaceName DefBuildFontFaceName;
  PFN_HOST_CopyBlock DefCopyBlock;
  PFN_HOST_FixupAfterConvert DefFixupAfterConvert;
  PFN_HOST_MonoFixup DefMonoFixup;
  PFN_HOST_SetPublicDefaults DefSetPublicDefaults;
  PFN_HOST_MergePublicFields DefMergePublicFields;
  PFN_HOST_DeviceCapabilities DefDeviceCapabilities;
  PFN_HOST_GetForms GetForms;
  PFN_HOST_OpenPrinter OpenPrinter;
  PFN_HOST_ClosePrinter ClosePrinter;
  PFN_HOST_SetPrinter SetPrinter;
  PFN_HOST_GetPrinter GetPrinter;
  PFN_HOST_GetPrinterDriver GetPrinterDriver;
  PFN_HOST_SetPrinterData SetPrinterData;
  PFN_HOST_GetPrinterData GetPrinterData;
  PFN_HOST_DeletePrinterData DeletePrinterData;
  PFN_HOST_WritePrinterDataEx WritePrinterDataEx;
  PFN_HOST_ReadPrinterDataEx ReadPrinterDataEx;
  PFN_HOST_GetOsVersionKind GetOsVersionKind;
};

inline constexpr DWORD kHostInterfaceMethodCount = 38;
static_assert(sizeof(HostInterface) == sizeof(DWORD_PTR) + kHostInterfaceMethodCount * sizeof(void*),
              "the host interface is the offset word followed by its entry points, nothing else");
