/*
 * Forwards each call to the matching function pointer of the host interface and hands its result
 * back unchanged. The host is passed again as the first argument because the pointers are plain
 * functions without an object of their own. Nothing is checked or cached here, so null hosts and
 * failed results are the caller's concern. Callers need only the forward declarations in the
 * header, which keeps the interface's layout out of their code.
 */
#include "config/options/host_calls.h"

#include "contracts/config/host_interface.h"

// The result is untyped: the caller casts it to the type that belongs to the kind it asked for.
void* HostGetObject(HostInterface* host, DWORD kind, void* object) { return host->GetObject(host, kind, object); }

BOOL HostGetDevmodeProperty(HostInterface* host, DEVMODEW* devmode, DWORD id, void* value, DWORD size) {
  return host->GetDevmodeProperty(host, devmode, id, value, size);
}

BOOL HostSetDevmodeProperty(HostInterface* host, DEVMODEW* devmode, DWORD id, void* value, DWORD size) {
  return host->SetDevmodeProperty(host, devmode, id, value, size);
}

BOOL HostGetDeviceOptionProperty(HostInterface* host, void* deviceOptions, DWORD item, void* value, DWORD size) {
  return host->GetDeviceOptionProperty(host, deviceOptions, item, value, size);
}

INT HostLoadString(HostInterface* host, UINT id, WCHAR* buffer, INT capacity) {
  return host->LoadString(host, id, buffer, capacity);
}

PaperSourceRecord* HostDefNewSourceList(HostInterface* host, DWORD* size) { return host->DefNewSourceList(host, size); }

BOOL HostDefBuildFontFaceName(HostInterface* host, BYTE* buffer, DWORD* size, DWORD* count, DWORD allRows) {
  return host->DefBuildFontFaceName(host, buffer, size, count, allRows);
}

// Runs the library's default merge, despite the shorter name.
BOOL HostMergePublicFields(HostInterface* host, DEVMODEW* source, DEVMODEW* destination) {
  return host->DefMergePublicFields(host, source, destination);
}

// MDL_DeviceCapabilities sends every capability here except duplex and stapling, which it answers
// itself.
DWORD HostDefDeviceCapabilities(HostInterface* host, HANDLE printer, PCWSTR printerName, PCWSTR deviceName,
                                DWORD capability, PVOID output, DEVMODEW* devmode) {
  return host->DefDeviceCapabilities(host, printer, printerName, deviceName, capability, output, devmode);
}

PCWSTR HostGetPrinterName(HostInterface* host) { return host->GetPrinterName(host); }

HANDLE HostGetHandle(HostInterface* host, DWORD kind) { return host->GetHandle(host, kind); }

BOOL HostGetPrinter(HostInterface* host, HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  return host->GetPrinter(host, printer, level, buffer, size, needed);
}

// Both zeros are fixed here, so callers cannot vary those arguments.
BOOL HostWritePrinterData(HostInterface* host, HANDLE printer, PCWSTR name, const BYTE* data, DWORD size) {
  return host->WritePrinterDataEx(host, printer, 0, name, data, size, 0);
}
