// Typed calls into the configuration library through the host interface handed to every
// module function. Slot numbers are the host interface's; each call passes the host first.
#pragma once

#include "plat/basetypes.h"

struct HostInterface;
struct DEVMODEW;
struct PaperSourceRecord;

// HOST_GetObject kinds the module asks for.
enum HostObjectKind : DWORD {
  HOSTOBJ_Devmode = 2,  // the given devmode, or the current one for null
  HOSTOBJ_DeviceOptions = 4,
  HOSTOBJ_PrinterDescription = 6,
  HOSTOBJ_ModuleSettingsBlock = 10,
  HOSTOBJ_ModulePrivateBlock = 12,
};

void* HostGetObject(HostInterface* host, DWORD kind, void* object);  // slot 6
BOOL HostGetDevmodeProperty(HostInterface* host, DEVMODEW* devmode, DWORD id, void* value,
                            DWORD size);  // slot 8
BOOL HostSetDevmodeProperty(HostInterface* host, DEVMODEW* devmode, DWORD id, void* value,
                            DWORD size);  // slot 9
BOOL HostGetDeviceOptionProperty(HostInterface* host, void* deviceOptions, DWORD item, void* value,
                                 DWORD size);                                   // slot 10
INT HostLoadString(HostInterface* host, UINT id, WCHAR* buffer, INT capacity);  // slot 13
PaperSourceRecord* HostDefNewSourceList(HostInterface* host, DWORD* size);      // slot 19
BOOL HostDefBuildFontFaceName(HostInterface* host, BYTE* buffer, DWORD* size, DWORD* count,
                              DWORD allRows);                                              // slot 20
BOOL HostMergePublicFields(HostInterface* host, DEVMODEW* source, DEVMODEW* destination);  // slot 25
DWORD HostDefDeviceCapabilities(HostInterface* host, HANDLE printer, PCWSTR printerName, PCWSTR deviceName,
                                DWORD capability, PVOID output,
                                DEVMODEW* devmode);     // slot 26
PCWSTR HostGetPrinterName(HostInterface* host);         // slot 3
HANDLE HostGetHandle(HostInterface* host, DWORD kind);  // slot 5
inline constexpr DWORD HOSTHANDLE_PrinterHandle = 1;
BOOL HostGetPrinter(HostInterface* host, HANDLE printer, DWORD level, BYTE* buffer, DWORD size,
                    DWORD* needed);  // slot 31
BOOL HostWritePrinterData(HostInterface* host, HANDLE printer, PCWSTR name, const BYTE* data,
                          DWORD size);  // slot 36, kind 0
