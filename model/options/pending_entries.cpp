// Entries whose model rules are not part of this module yet. Each gives the configuration
// library's own answer where the library has one, and otherwise the answer that changes nothing.
#include "model/options/host_calls.h"
#include "model/options/module_functions.h"

// Without conversion rules the new record keeps the fresh initial block.
BOOL MDL_ConvertPrivateBlock(HostInterface* host, BYTE* newOptions, const BYTE*, DWORD) {
  return MDL_InitPrivateBlock(host, newOptions);
}

DWORD MDL_GetFontId(HostInterface*, PCWSTR) { return 0; }

BOOL MDL_BuildFontFaceName(HostInterface* host, BYTE* buffer, DWORD* size, DWORD* count, DWORD allRows) {
  return HostDefBuildFontFaceName(host, buffer, size, count, allRows);
}

DWORD MDL_DeviceCapabilities(HostInterface* host, HANDLE printer, PCWSTR printerName, PCWSTR deviceName,
                             DWORD capability, PVOID output, DEVMODEW* devmode) {
  return HostDefDeviceCapabilities(host, printer, printerName, deviceName, capability, output, devmode);
}

DWORD MDL_GetPrivateFeatureBit(HostInterface*) { return 0; }

PaperSourceRecord* MDL_GetBrandMediaList(HostInterface*, DWORD*) { return nullptr; }
