// The printer side of the configuration object while the spooler-handle layer is not part of the
// build: no printer handle is opened, printer data reads give their defaults and writes fail,
// there are no spooler forms, and the driver's paths come from the driver module itself.
#include <cstring>

#include "config/object/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_printer.h"
#include "config/object/spooler_passthrough.h"
#include "plat/module.h"

// Nothing is opened on demand here, so the result is null unless the object already holds a
// handle.
HANDLE CFG_GetPrinterHandle(ConfigObject* o) { return o->printer; }
void CFG_ClosePrinterIfOwned(ConfigObject* o) {
  // Forgets a foreign handle without closing it. The creator's handle stays in the field, and
  // CFG_GetPrinterHandle goes on returning it.
  if (o->printer != o->creatorPrinter) o->printer = nullptr;
}
BOOL CFG_PrinterHasNoForms(ConfigObject*) { return TRUE; }
// FALSE even when a handle is present, so CFG_ConfigFilePaths stops after the default path and
// does not look at "RenameConfigFile".
BOOL CFG_IsRealPrinterHandle(ConfigObject*) { return FALSE; }

DWORD DM_ReadPrinterDword(ConfigObject*, PCWSTR, DWORD defaultValue) { return defaultValue; }
BOOL DM_WritePrinterDword(ConfigObject*, PCWSTR, DWORD) { return FALSE; }
BOOL CFG_ReadPrinterString(ConfigObject*, PCWSTR, PCWSTR defaultValue, PWSTR buffer, DWORD capacity) {
  CFG_CopyWide(buffer, capacity, defaultValue != nullptr ? defaultValue : u"");
  return FALSE;
}
BOOL CFG_WritePrinterBinary(ConfigObject*, PCWSTR, const BYTE*, DWORD, DWORD) { return FALSE; }

// Succeeds only if a forms block is already in the object; nothing is loaded.
BOOL DM_LoadForms(ConfigObject* o) { return o->forms != nullptr; }
// With no search possible, CFG_GetDescriptionCached can acquire a description only through a
// descriptionPath that is already set.
BOOL CFG_FindDescriptionFile(ConfigObject*, PWSTR, DWORD) { return FALSE; }
DEVMODEW* CFG_GetPrinterDevmode(ConfigObject*, DWORD* size) {
  if (size != nullptr) *size = 0;
  return nullptr;
}

BOOL CFG_ReadDriverPaths(ConfigObject* o) {
  if (o->driverDirectory != nullptr && o->driverFileName != nullptr) return TRUE;
  if (o->moduleB == nullptr) return FALSE;
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(o->moduleB, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut short, and splitting it would give a wrong file
  // name.
  if (n == 0 || n >= MAX_PATH) return FALSE;
  DWORD cut = n;
  while (cut > 0 && path[cut - 1] != u'\\') --cut;
  if (cut == 0) return FALSE;
  // The file name must be copied before the path is cut. For "\x.dll" cut is 1, so the terminator
  // written next lands on the "x" and would destroy the name.
  PWSTR file = CFG_DupStringW(path + cut);
  // A backslash in the first position remains as the root.
  path[cut == 1 ? 1 : cut - 1] = 0;
  PWSTR directory = CFG_DupStringW(path);
  // If either copy fails, both are given up and the object keeps its previous fields.
  if (file == nullptr || directory == nullptr) {
    CFG_HeapFree(file);
    CFG_HeapFree(directory);
    return FALSE;
  }
  CFG_HeapFree(o->driverFileName);
  CFG_HeapFree(o->driverDirectory);
  o->driverFileName = file;
  o->driverDirectory = directory;
  return TRUE;
}

PCWSTR CFG_GetDriverDirectory(ConfigObject* o) {
  if (o->driverDirectory == nullptr) CFG_ReadDriverPaths(o);
  return o->driverDirectory;
}
PCWSTR CFG_GetDriverFileName(ConfigObject* o) {
  if (o->driverFileName == nullptr) CFG_ReadDriverPaths(o);
  return o->driverFileName;
}

BOOL HOST_OpenPrinter(HostInterface*, PWSTR, HANDLE* printer, PRINTER_DEFAULTSW*) {
  // The output is cleared so that a caller ignoring the FALSE does not go on with a stale handle.
  if (printer != nullptr) *printer = nullptr;
  return FALSE;
}
BOOL HOST_ClosePrinter(HostInterface*, HANDLE) { return FALSE; }
BOOL HOST_SetPrinter(HostInterface*, HANDLE, DWORD, BYTE*, DWORD) { return FALSE; }
BOOL HOST_GetPrinter(HostInterface*, HANDLE, DWORD, BYTE*, DWORD, DWORD* needed) {
  // A caller that probes for the size sees 0 bytes rather than an old value.
  if (needed != nullptr) *needed = 0;
  return FALSE;
}
BOOL HOST_GetPrinterDriver(HostInterface*, HANDLE, PWSTR, DWORD, BYTE*, DWORD, DWORD* needed) {
  if (needed != nullptr) *needed = 0;
  return FALSE;
}
// The printer-data methods return an error code instead of a BOOL, so failure has to be a nonzero
// value here.
DWORD HOST_SetPrinterData(HostInterface*, HANDLE, PCWSTR, DWORD, const BYTE*, DWORD) { return 6; }
DWORD HOST_GetPrinterData(HostInterface*, HANDLE, PCWSTR, DWORD*, BYTE*, DWORD, DWORD* needed) {
  if (needed != nullptr) *needed = 0;
  return 2;
}
DWORD HOST_DeletePrinterData(HostInterface*, HANDLE, PCWSTR) { return 2; }
BOOL HOST_WritePrinterDataEx(HostInterface*, HANDLE, DWORD, PCWSTR, const BYTE*, DWORD, DWORD) { return FALSE; }
BOOL HOST_ReadPrinterDataEx(HostInterface*, HANDLE, DWORD, PCWSTR, BYTE*, DWORD*, DWORD) { return FALSE; }
// The version record is left as the caller passed it.
BOOL HOST_GetOsVersionKind(HostInterface*, void*) { return FALSE; }
