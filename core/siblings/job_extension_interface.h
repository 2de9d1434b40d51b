// Interfaces 8 and 9: the job-extension module behind the registry. Each object holds its own
// load of the module and the module's table of its number, and hands the module the device's
// printer name in the ANSI code page with every call.
#pragma once

#include "contracts/modules/job_extension_module.h"
#include "plat/basetypes.h"

inline constexpr DWORD BEMX_PRINTER_NAME_BYTES = 520;

struct JobExtensionObject;

struct JobExtensionMethods {
  void (*pfnRelease)(JobExtensionObject* self);
  DWORD (*pfnInvoke1)(JobExtensionObject* self, PVOID a, PVOID b);
  DWORD (*pfnInvoke2)(JobExtensionObject* self, DWORD a, PVOID b);
};

struct JobExtensionObject {
  JobExtensionMethods methods;
  HMODULE hModule;
  char szPrinterName[BEMX_PRINTER_NAME_BYTES];
  const BemxInterfaceTable* pPrinterIdentity;  // number 8 only
  const BemxInterfaceTable* pJobIdentity;      // number 9 only
};
