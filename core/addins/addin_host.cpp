/*
 * Gives add-ins a reference-counted, COM-style object through which they reach back into the
 * driver. AddinHost_Create places the object in the driver heap with a static function table,
 * whose functions cast the interface pointer back to the object to find its PDEV. Values are
 * copied into the caller's buffer, the device-mode call goes to the driver's UI library, and
 * WriteNext hands bytes to Addin_PassOn. The PDEV is borrowed, so it must outlive the calls made
 * through the object.
 */
#include "core/addins/addin_host.h"

#include <atomic>
#include <cstring>
#include <new>

#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "plat/combase.h"
#include "plat/heap.h"
#include "plat/kernel.h"
#include "plat/module.h"
#include "plat/wstring.h"
#include "core/services/service_functions.h"

namespace {

constexpr DWORD kNameLimitChars = 260;

struct HostObject {
  // Must stay the first member: Of casts the interface pointer straight to the object, and Release
  // frees the heap block by that same pointer.
  XlAddinHost iface;
  PDEV* pdev;
  std::atomic<LONG> cRefs;
};

HostObject* Of(XlAddinHost* p) { return reinterpret_cast<HostObject*>(p); }

HRESULT QueryInterface(XlAddinHost* self, const GUID* riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  if (riid != nullptr && (IsEqualGUID(*riid, IID_XlAddinHost) || IsEqualGUID(*riid, IID_IUnknown))) {
    ++Of(self)->cRefs;
    *ppv = self;
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG AddRef(XlAddinHost* self) { return static_cast<ULONG>(++Of(self)->cRefs); }

ULONG Release(XlAddinHost* self) {
  const LONG left = --Of(self)->cRefs;
  if (left == 0) {
    // The object was built by placement new in a heap block, so its destructor has to be run by
    // hand before HeapFree.
    Of(self)->~HostObject();
    HeapFree(DDI_DriverHeap(), 0, self);
  }
  return static_cast<ULONG>(left);
}

// The size is reported before the buffer is tested, in bytes with the terminator: 5 characters
// need (5 + 1) * 2 = 12. It is stored only if the caller's word is nonzero on entry. An empty
// string, or one of 260 characters or more, fails without touching it.
HRESULT CopyString(LPCWSTR psz, PVOID pvBuffer, DWORD cbBuffer, DWORD* pcbNeeded) {
  const SIZE_T cch = psz != nullptr ? static_cast<SIZE_T>(lstrlenW(psz)) : 0;
  if (cch == 0 || cch >= kNameLimitChars) return E_FAIL;
  const DWORD cbNeeded = static_cast<DWORD>((cch + 1) * sizeof(WCHAR));
  if (pcbNeeded != nullptr && *pcbNeeded != 0) *pcbNeeded = cbNeeded;
  if (pvBuffer == nullptr || cbBuffer < cbNeeded) return E_OUTOFMEMORY;
  std::memcpy(pvBuffer, psz, cbNeeded);
  return S_OK;
}

HRESULT CopyNumber(DWORD value, PVOID pvBuffer, DWORD cbBuffer, DWORD* pcbNeeded) {
  if (pcbNeeded != nullptr && *pcbNeeded != 0) *pcbNeeded = sizeof(DWORD);
  if (pvBuffer == nullptr || cbBuffer < sizeof(DWORD)) return E_OUTOFMEMORY;
  std::memcpy(pvBuffer, &value, sizeof(value));
  return S_OK;
}

bool Named(LPCWSTR a, const char16_t* b) { return lstrcmpW(a, b) == 0; }

HRESULT GetValue(XlAddinHost* self, LPCWSTR pszName, PVOID pvBuffer, DWORD cbBuffer, DWORD* pcbNeeded) {
  PDEV* pdev = Of(self)->pdev;
  if (pszName == nullptr || pszName[0] == 0) return E_FAIL;
  if (Named(pszName, u"FriendlyName"))
    return pdev != nullptr ? CopyString(pdev->pszPrinterName, pvBuffer, cbBuffer, pcbNeeded) : E_FAIL;
  if (Named(pszName, u"ModelName"))
    return pdev != nullptr ? CopyString(SVC_GetModelName(pdev), pvBuffer, cbBuffer, pcbNeeded) : E_FAIL;
  if (Named(pszName, u"PrinterHandle")) {
    if (pdev == nullptr || pdev->hPrinter == nullptr) return E_FAIL;
    // Handles of the spooler stand-in fit a 32-bit word, as the add-ins expect.
    return CopyNumber(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(pdev->hPrinter)), pvBuffer, cbBuffer, pcbNeeded);
  }
  if (Named(pszName, u"LastError")) {
    if (pdev == nullptr) return E_FAIL;
    // Dispatch and Addin_WriteStream store this before they call an add-in, whose own calls may
    // since have changed the thread's last error.
    return CopyNumber(pdev->Addins.dwSavedError, pvBuffer, cbBuffer, pcbNeeded);
  }
  return E_FAIL;
}

using PFN_DeviceMode = DWORD (*)(DWORD, LPCWSTR, DWORD, DWORD, DWORD, PVOID, PVOID);

HRESULT CallDeviceMode(XlAddinHost* self, DWORD a, DWORD b, PVOID c, PVOID d, DWORD* pdwResult) {
  PDEV* pdev = Of(self)->pdev;
  if (pdev == nullptr) return E_FAIL;
  // The library is held for this one call, so fn must not be used after FreeLibrary.
  HMODULE hUi = SVC_LoadDriverLibrary(pdev, pdev->szConfigFile);
  if (hUi == nullptr) return E_FAIL;
  auto fn = reinterpret_cast<PFN_DeviceMode>(GetProcAddress(hUi, "KyrelDeviceMode"));
  HRESULT hr = E_FAIL;
  if (fn != nullptr) {
    const DWORD result = fn(0, pdev->pszPrinterName, 0, a, b, c, d);
    if (pdwResult != nullptr) *pdwResult = result;
    hr = result == 0 ? S_OK : E_FAIL;
  }
  FreeLibrary(hUi);
  return hr;
}

HRESULT WriteNext(XlAddinHost* self, const void* pvBytes, DWORD cb, DWORD* pcbWritten) {
  PDEV* pdev = Of(self)->pdev;
  if (pdev == nullptr) return E_FAIL;
  // Addin_PassOn finds the next stage from the current chain depth, so this call belongs inside
  // the add-in's own Write.
  return Addin_PassOn(pdev, pvBytes, cb, pcbWritten) ? S_OK : E_FAIL;
}

const XlAddinHostVtbl kHostVtbl = {QueryInterface, AddRef, Release, GetValue, CallDeviceMode, WriteNext};

}  // namespace

XlAddinHost* AddinHost_Create(PDEV* pdev) {
  void* memory = HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(HostObject));
  if (memory == nullptr) return nullptr;
  auto* host = new (memory) HostObject{{&kHostVtbl}, pdev, {1}};
  return &host->iface;
}
