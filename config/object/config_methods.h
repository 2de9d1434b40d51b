// The entry points of both method tables, for the templates and for tests that call them
// directly. Methods of the driver configuration interface take its table pointer first; those
// of the host interface take the host table pointer.
#pragma once

#include "contracts/config/driver_config_interface.h"
#include "contracts/config/host_interface.h"

// Host interface methods (slots 1..38 that are not shared with the driver interface).
DWORD HOST_GetModelId(HostInterface* host);
PCWSTR HOST_GetPrinterName(HostInterface* host);
HANDLE HOST_GetHandle(HostInterface* host, DWORD kind);
void* HOST_GetObject(HostInterface* host, DWORD kind, void* object);
DWORD HOST_GetPaperKey(HostInterface* host, DWORD paperId);
BOOL HOST_GetDevmodeProperty(HostInterface* host, DEVMODEW* devmode, DWORD id, void* buffer, DWORD size);
BOOL HOST_SetDevmodeProperty(HostInterface* host, DEVMODEW* devmode, DWORD id, void* value, DWORD size);
INT HOST_LoadString(HostInterface* host, UINT id, WCHAR* buffer, INT capacity);
void* HOST_LoadResource(HostInterface* host, DWORD id, DWORD type, DWORD* size);
PaperSourceRecord* HOST_DefNewSourceList(HostInterface* host, DWORD* size);
BOOL HOST_DefBuildFontFaceName(HostInterface* host, BYTE* buffer, DWORD* size, DWORD* count, DWORD variant);
BOOL HOST_DefCopyBlock(HostInterface* host, CountedBlockRecord* source, CountedBlockRecord* target);
BOOL HOST_DefFixupAfterConvert(HostInterface* host, DEVMODEW* devmode);
BOOL HOST_DefMonoFixup(HostInterface* host, DEVMODEW* devmode);
DWORD CFG_DefDeviceCapabilities(HostInterface* host, HANDLE printer, PCWSTR printerName, PCWSTR deviceName,
                                DWORD capability, PVOID output, DEVMODEW* devmode);
