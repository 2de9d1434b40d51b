/*
 * Loads the job-extension module through the device's own loader, asks it for the table that
 * belongs to the requested number, and wraps that table in an object. A call goes from the method
 * through TableOf to the module's function, with the stored printer name put in front of the
 * caller's arguments. Creation sets exactly one of the two table pointers, and the methods depend
 * on that. The object owns its load of the module until BEMX_Release.
 */
#include "core/siblings/job_extension_interface.h"

#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/codepage.h"
#include "plat/heap.h"
#include "plat/module.h"
#include "core/services/service_providers.h"

namespace {

// Creation stores the table in one field and leaves the other null, so the result is not null for
// a finished object.
const BemxInterfaceTable* TableOf(const JobExtensionObject* self) {
  return self->pJobIdentity != nullptr ? self->pJobIdentity : self->pPrinterIdentity;
}

void BEMX_Release(JobExtensionObject* self) {
  if (self == nullptr) return;
  // Read before the object is freed, because the library is unloaded last.
  HMODULE module = self->hModule;
  HeapFree(QIF_DriverHeap(), 0, self);
  if (module != nullptr) FreeLibrary(module);
}

DWORD BEMX_Invoke1(JobExtensionObject* self, PVOID a, PVOID b) {
  if (self == nullptr) return 0;
  return TableOf(self)->pfnInvoke1(self->szPrinterName, a, b);
}

DWORD BEMX_Invoke2(JobExtensionObject* self, DWORD a, PVOID b) {
  if (self == nullptr) return 0;
  return TableOf(self)->pfnInvoke2(self->szPrinterName, a, b);
}

const JobExtensionMethods kMethods = {BEMX_Release, BEMX_Invoke1, BEMX_Invoke2};

// The printer name in the ANSI code page, whole or not at all: a name that does not fit the field
// would name another printer.
bool AnsiPrinterName(LPCWSTR pszName, char* out) {
  out[0] = 0;
  if (pszName == nullptr) return true;
  // The length -1 converts the terminator as well, so AB gives 3. A name needing more than the
  // field's 520 bytes makes the call return 0.
  int n = WideCharToMultiByte(CP_ACP, 0, pszName, -1, out, static_cast<int>(BEMX_PRINTER_NAME_BYTES), nullptr, nullptr);
  if (n <= 0) {
    out[0] = 0;
    // After a failed conversion only an empty name still counts as success; a null name was
    // already accepted as empty above.
    return pszName[0] == 0;
  }
  out[BEMX_PRINTER_NAME_BYTES - 1] = 0;
  return true;
}

}  // namespace

BOOL QIF_CreateBemx(PDEV* pdev, ULONG ulNumber, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  if (pdev == nullptr) return FALSE;
  const char* iid = ulNumber == QIF_JOB_EXTENSION    ? BEMX_IID_PRINTER_IDENTITY
                    : ulNumber == QIF_JOB_EXTENSION2 ? BEMX_IID_JOB_IDENTITY
                                                     : nullptr;
  if (iid == nullptr) return FALSE;
  auto load = pdev->services.svc.pfnLoadDriverLibrary;
  HMODULE module = load != nullptr ? load(pdev, BEMX_MODULE_NAME) : nullptr;
  if (module == nullptr) return FALSE;
  auto getInterface = reinterpret_cast<PFN_BmGetInterface>(GetProcAddress(module, BEMX_INTERFACE_EXPORT));
  const BemxInterfaceTable* table = getInterface != nullptr ? getInterface(iid) : nullptr;
  auto* object =
      table != nullptr
          ? static_cast<JobExtensionObject*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(JobExtensionObject)))
          : nullptr;
  // The name is converted only if the object exists. A name that cannot be stored whole ends the
  // creation, and both the object and the module load are given back.
  if (object == nullptr || !AnsiPrinterName(pdev->pszPrinterName, object->szPrinterName)) {
    if (object != nullptr) HeapFree(QIF_DriverHeap(), 0, object);
    FreeLibrary(module);
    return FALSE;
  }
  object->methods = kMethods;
  object->hModule = module;
  if (ulNumber == QIF_JOB_EXTENSION2) {
    object->pJobIdentity = table;
  } else {
    object->pPrinterIdentity = table;
  }
  *ppObject = object;
  return TRUE;
}
