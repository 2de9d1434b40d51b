// The add-in manager: finds the add-ins the installed driver declares in its description files,
// loads them as COM-style objects, tells them about the device's events, offers them escapes and
// passes the job's bytes through those that filter the output stream.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/addins/addin_hooks.h"
#include "contracts/addins/addin_interface.h"
#include "core/addins/addin_host.h"
#include "core/addins/addin_declarations.h"
#include "contracts/device/driver_services.h"
#include "core/escapes/escape_handler.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "core/output/spool_output.h"
#include "plat/combase.h"
#include "plat/heap.h"
#include "plat/kernel.h"
#include "plat/module.h"
#include "core/services/service_functions.h"

namespace {

XlAddin* AddinAt(AddinList* pList, LONG i) { return static_cast<XlAddin*>(pList->aAddins[i].pAddin); }

bool Failed(HRESULT hr) { return hr < 0 && hr != E_NOTIMPL; }

// Runs the event on every add-in that asked for it, in call order or in reverse, keeping the
// thread's last error as it was. FALSE when an add-in failed (not counting E_NOTIMPL).
template <class Call>
BOOL Dispatch(AddinList* pList, DWORD flEvent, bool bReverse, bool bKeepResult, Call call) {
  if (pList == nullptr || pList->cAddins <= 0) return TRUE;
  const DWORD dwSaved = GetLastError();
  // Kept for the host object's LastError value, since calls made by the add-ins may overwrite the
  // thread's own.
  pList->dwSavedError = dwSaved;
  BOOL bResult = TRUE;
  for (LONG n = 0; n < pList->cAddins; ++n) {
    // i is the list position in both directions, because some callers index other arrays by it.
    // With three add-ins the reverse order is 2, 1, 0.
    const LONG i = bReverse ? pList->cAddins - 1 - n : n;
    AddinRecord& r = pList->aAddins[i];
    if (r.pAddin == nullptr || (r.flEvents & flEvent) == 0) continue;
    const HRESULT hr = call(static_cast<XlAddin*>(r.pAddin), i);
    if (bKeepResult) r.hrLastEvent = hr;
    // A failure is remembered but does not end the loop; later add-ins still get the event.
    if (Failed(hr)) bResult = FALSE;
  }
  if (GetLastError() != dwSaved) SetLastError(dwSaved);
  return bResult;
}

// One add-in from its DLL: the class factory of the category, an instance, the add-in interface.
XlAddin* CreateAddin(HMODULE hModule, PFN_DllGetClassObject getClassObject) {
  XlClassFactory* factory = nullptr;
  if (getClassObject(&CATID_XlAddin, &IID_IClassFactory, reinterpret_cast<void**>(&factory)) < 0 ||
      factory == nullptr) {
    return nullptr;
  }
  XlUnknown* unknown = nullptr;
  const HRESULT hr =
      factory->lpVtbl->CreateInstance(factory, nullptr, &IID_IUnknown, reinterpret_cast<void**>(&unknown));
  // Released before hr is tested, so the factory is given back whether or not an instance was
  // made.
  factory->lpVtbl->Release(factory);
  if (hr < 0 || unknown == nullptr) return nullptr;
  XlAddin* addin = nullptr;
  if (unknown->lpVtbl->QueryInterface(unknown, &IID_XlAddin, reinterpret_cast<void**>(&addin)) < 0) addin = nullptr;
  // A successful QueryInterface gave addin a reference of its own, which passes to the caller.
  // After a failed one, this gives up the reference CreateInstance returned.
  unknown->lpVtbl->Release(unknown);
  (void)hModule;
  return addin;
}

}  // namespace

BOOL Addin_LoadAll(PDEV* pdev, AddinList* pList) {
  if (pdev == nullptr || pList == nullptr) return FALSE;
  // A filled list is left as it is, so a repeated call does not load the add-ins twice.
  if (pList->cAddins > 0) return TRUE;
  const DWORD dwSaved = GetLastError();
  XlAddinHost* host = AddinHost_Create(pdev);
  if (host == nullptr) {
    pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
    SetLastError(dwSaved);
    return FALSE;
  }
  auto names = DeviceHeapBlock<WCHAR>::Allocate(pdev->hHeap, sizeof(WCHAR) * PDEV_MAX_ADDINS * MAX_PATH);
  DWORD cNames = PDEV_MAX_ADDINS;
  if (names == nullptr) {
    pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
    cNames = 0;
  } else if (!Addin_EnumerateZpi(pdev, &CATID_XlAddin, names, &cNames)) {
    cNames = 0;
  }
  for (DWORD n = 0; n < cNames && pList->cAddins < static_cast<LONG>(PDEV_MAX_ADDINS); ++n) {
    HMODULE hModule = SVC_LoadDriverLibrary(pdev, names + n * MAX_PATH);
    if (hModule == nullptr) continue;
    auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(hModule, "DllGetClassObject"));
    auto canUnloadNow = GetProcAddress(hModule, "DllCanUnloadNow");
    XlAddin* addin =
        (getClassObject != nullptr && canUnloadNow != nullptr) ? CreateAddin(hModule, getClassObject) : nullptr;
    if (addin == nullptr) {
      FreeLibrary(hModule);
      continue;
    }
    // The count grows only here, so a DLL that yields no add-in leaves no gap in the list.
    AddinRecord& r = pList->aAddins[pList->cAddins++];
    r.pAddin = addin;
    r.pfnDllCanUnloadNow = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(canUnloadNow));
    r.hModule = hModule;
    r.flEvents = 0;
    r.hrLastEvent = S_OK;
  }
  names.Reset();
  pList->cFilters = 0;
  // Runs once the list is complete. The chain takes filters in list order without adding
  // references: if add-ins 0 and 2 of three ask for ADDIN_EVENT_WRITE, the chain holds those two
  // and cFilters is 2.
  for (LONG i = 0; i < pList->cAddins; ++i) {
    XlAddin* addin = AddinAt(pList, i);
    addin->lpVtbl->SetHost(addin, host);
    DWORD flEvents = 0;
    // If the query fails the flags stay 0: the add-in remains loaded, but Dispatch skips it and it
    // does not join the filter chain.
    if (addin->lpVtbl->GetEventFlags(addin, &flEvents) >= 0) pList->aAddins[i].flEvents = flEvents;
    if (pList->aAddins[i].flEvents & ADDIN_EVENT_WRITE) pList->apFilterChain[pList->cFilters++] = addin;
  }
  // Gives up the reference from AddinHost_Create; an add-in that keeps the host after SetHost
  // needs a reference of its own.
  host->lpVtbl->Release(host);
  SetLastError(dwSaved);
  return pList->cAddins > 0 ? TRUE : FALSE;
}

void Addin_UnloadAll(AddinList* pList) {
  if (pList == nullptr) return;
  for (LONG i = 0; i < pList->cAddins; ++i) {
    AddinRecord& r = pList->aAddins[i];
    // Release runs code inside the DLL, so it has to come before FreeLibrary.
    if (auto* addin = static_cast<XlAddin*>(r.pAddin)) addin->lpVtbl->Release(addin);
    if (r.pfnDllCanUnloadNow != nullptr) EntryAs<PFN_DllCanUnloadNow>(r.pfnDllCanUnloadNow)();
    if (r.hModule != nullptr) FreeLibrary(r.hModule);
    r = AddinRecord{};
  }
  // The chain borrowed its pointers from the records, so they are stale once the add-ins are
  // released.
  std::fill(std::begin(pList->apFilterChain), std::end(pList->apFilterChain), nullptr);
  pList->cAddins = 0;
  pList->cFilters = 0;
  pList->iChainDepth = 0;
}

BOOL Addin_EnablePDEV(AddinList* pList, PVOID pExportedDevmode) {
  return Dispatch(pList, ADDIN_EVENT_ENABLE_PDEV, false, true,
                  [&](XlAddin* a, LONG) { return a->lpVtbl->OnEnablePDEV(a, pExportedDevmode); });
}

BOOL Addin_StartDoc(AddinList* pList, LPCWSTR pszDocName, DWORD dwJobId) {
  bool bCancelled = false;
  Dispatch(pList, ADDIN_EVENT_START_DOC, false, true, [&](XlAddin* a, LONG) {
    const HRESULT hr = a->lpVtbl->OnStartDoc(a, pszDocName, dwJobId);
    // Only this code refuses the document. Dispatch's own result is dropped, so other failures let
    // the job go on, and the remaining add-ins still get the event after a cancel.
    if (hr == ADDIN_E_CANCEL_DOC) bCancelled = true;
    return hr;
  });
  return bCancelled ? FALSE : TRUE;
}

BOOL Addin_StartPage(AddinList* pList) {
  return Dispatch(pList, ADDIN_EVENT_START_PAGE, false, true,
                  [](XlAddin* a, LONG) { return a->lpVtbl->OnStartPage(a); });
}

BOOL Addin_SendPage(AddinList* pList) {
  return Dispatch(pList, ADDIN_EVENT_SEND_PAGE, true, false, [](XlAddin* a, LONG) { return a->lpVtbl->OnSendPage(a); });
}

BOOL Addin_EndDoc(AddinList* pList, FLONG fl) {
  return Dispatch(pList, ADDIN_EVENT_END_DOC, true, false,
                  [&](XlAddin* a, LONG) { return a->lpVtbl->OnEndDoc(a, static_cast<DWORD>(fl)); });
}

BOOL Addin_GetEscapeLists(AddinList* pList, PVOID* apLists) {
  if (apLists == nullptr) return FALSE;
  // An add-in that did not ask for this event leaves its slot untouched. The caller must therefore
  // clear the array first, because Addin_BuildEscapeList reads and frees all PDEV_MAX_ADDINS
  // slots.
  return Dispatch(pList, ADDIN_EVENT_ESCAPE_LIST, false, false,
                  [&](XlAddin* a, LONG i) { return a->lpVtbl->GetEscapeList(a, &apLists[i]); });
}

BOOL Addin_Escape(AddinList* pList, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut, DWORD* pbHandled) {
  if (pbHandled != nullptr) *pbHandled = 0;
  return Dispatch(pList, ADDIN_EVENT_ESCAPE, false, false, [&](XlAddin* a, LONG) {
    // Starts at 1, so an add-in that succeeds without writing it counts as having handled the
    // escape; to decline, it must store another value or fail.
    DWORD bHandled = 1;
    const HRESULT hr = a->lpVtbl->OnEscape(a, iEsc, cjIn, pvIn, cjOut, pvOut, &bHandled);
    if (hr >= 0 && bHandled == 1 && pbHandled != nullptr) *pbHandled = 1;
    return hr;
  });
}

BOOL Addin_ResetPDEV(AddinList* pNewList, AddinList* pOldList) {
  return Dispatch(pNewList, ADDIN_EVENT_RESET_PDEV, false, false, [&](XlAddin* a, LONG i) {
    // Old and new add-ins are paired by list position; a new one beyond the end of the old list
    // gets null.
    XlAddin* other = (pOldList != nullptr && i < pOldList->cAddins) ? AddinAt(pOldList, i) : nullptr;
    return a->lpVtbl->OnResetPDEV(a, other);
  });
}

BOOL Addin_BuildEscapeList(PDEV* pdev, PVOID* apLists) {
  if (pdev == nullptr || apLists == nullptr) return FALSE;
  // The old list goes first, so that having no codes, or a failed allocation, leaves null, which
  // Addin_IsAddinEscape answers with FALSE.
  pdev->pAddinCallbacks.Reset();
  // Only the codes a block really holds count: its size must cover its count.
  auto codesOf = [](const PVOID p) -> DWORD {
    if (p == nullptr) return 0;
    const auto* block = static_cast<const AddinEscapeBlock*>(p);
    // A block of 20 bytes that claims 5 codes has room for (20 - 8) / 4 = 3, so 3 count. Below 8
    // bytes the subtraction would wrap, hence the test.
    const ULONGLONG fits = block->cbSize < 2 * sizeof(DWORD) ? 0 : (block->cbSize - 2 * sizeof(DWORD)) / sizeof(DWORD);
    return static_cast<DWORD>(std::min<ULONGLONG>(block->cCodes, fits));
  };
  ULONGLONG cTotal = 0;
  for (DWORD i = 0; i < PDEV_MAX_ADDINS; ++i) cTotal += codesOf(apLists[i]);
  BOOL bResult = TRUE;
  if (cTotal > 0) {
    const ULONGLONG cb = 2 * sizeof(DWORD) + cTotal * sizeof(DWORD);
    DeviceHeapBlock<DWORD> list;
    // The size is stored in a DWORD below, so a larger total takes the same path as a failed
    // allocation.
    if (cb <= 0xFFFFFFFFull) list = DeviceHeapBlock<DWORD>::Allocate(pdev->hHeap, cb);
    if (list == nullptr) {
      pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
      bResult = FALSE;
    } else {
      // Layout: total bytes, number of codes, then the codes from element 2. Three codes give 20,
      // 3 and the codes themselves.
      list[0] = static_cast<DWORD>(cb);
      list[1] = static_cast<DWORD>(cTotal);
      DWORD at = 2;
      for (DWORD i = 0; i < PDEV_MAX_ADDINS; ++i) {
        const DWORD n = codesOf(apLists[i]);
        if (n > 0) std::memcpy(list + at, static_cast<const AddinEscapeBlock*>(apLists[i])->aCodes, n * sizeof(DWORD));
        at += n;
      }
      pdev->pAddinCallbacks = std::move(list);
    }
  }
  // The blocks are freed even when the list could not be built, and the slots are cleared so that
  // the caller holds no stale pointers.
  for (DWORD i = 0; i < PDEV_MAX_ADDINS; ++i) {
    CoTaskMemFree(apLists[i]);
    apLists[i] = nullptr;
  }
  return bResult;
}

BOOL Addin_IsAddinEscape(PDEV* pdev, ULONG iEsc) {
  if (pdev == nullptr || pdev->pAddinCallbacks == nullptr) return FALSE;
  const DWORD* list = pdev->pAddinCallbacks;
  for (DWORD i = 0; i < list[1]; ++i)
    if (list[2 + i] == iEsc) return TRUE;
  return FALSE;
}

BOOL Addin_WriteStream(AddinList* pList, const void* pvBytes, DWORD cb, DWORD* pcbWritten, DWORD* pbHandled) {
  // FALSE with *pbHandled at 0 means that no filter took the bytes, not that a write failed, so
  // the caller must look at *pbHandled first.
  if (pList == nullptr || pList->cFilters <= 0) {
    if (pbHandled != nullptr) *pbHandled = 0;
    return FALSE;
  }
  if (pbHandled != nullptr) *pbHandled = 1;
  const DWORD dwSaved = GetLastError();
  pList->dwSavedError = dwSaved;
  auto* first = static_cast<XlAddin*>(pList->apFilterChain[0]);
  DWORD cbWritten = 0;
  const HRESULT hr = first->lpVtbl->Write(first, pvBytes, cb, &cbWritten);
  if (pcbWritten != nullptr) *pcbWritten = cbWritten;
  if (GetLastError() != dwSaved) SetLastError(dwSaved);
  return hr >= 0 ? TRUE : FALSE;
}

BOOL Addin_PassOn(PDEV* pdev, const void* pvBytes, DWORD cb, DWORD* pcbWritten) {
  AddinList* pList = &pdev->Addins;
  // With two filters, Addin_WriteStream calls filter 0 at depth 0. When that passes bytes on, 0 +
  // 1 < 2, so the depth becomes 1 and filter 1 gets them. When filter 1 passes them on, 1 + 1 >= 2
  // and they go to OUT_WriteRaw. With a single filter, its first pass goes straight there.
  if (pList->iChainDepth + 1 >= pList->cFilters) {
    DWORD cbWritten = 0;
    const BOOL bResult = OUT_WriteRaw(pdev, pvBytes, cb, &cbWritten);
    if (pcbWritten != nullptr) *pcbWritten = cbWritten;
    return bResult;
  }
  if (pList->iChainDepth + 1 >= static_cast<LONG>(PDEV_MAX_ADDINS)) return FALSE;
  ++pList->iChainDepth;
  auto* next = static_cast<XlAddin*>(pList->apFilterChain[pList->iChainDepth]);
  DWORD cbWritten = 0;
  const HRESULT hr = next->lpVtbl->Write(next, pvBytes, cb, &cbWritten);
  // Put back after the nested write, on failure too, so that the calling filter can pass on more
  // bytes to the same next stage.
  --pList->iChainDepth;
  if (pcbWritten != nullptr) *pcbWritten = cbWritten;
  return hr >= 0 ? TRUE : FALSE;
}
