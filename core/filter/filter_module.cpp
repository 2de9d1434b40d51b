/*
 * Attaches an external filter module to a device, hands the filter the data it works from, and
 * detaches it again. SP_LoadFilterModule puts a module reference and its function table into a
 * hold, and SP_FilterEntry looks entries up there. SP_SetFilterPdev keeps the filter's own PDEV in
 * a services word of the device. SP_FillFilterRecord writes the driver's function list, an
 * exported devmode and answers from the UI module into the head of that PDEV, in blocks from the
 * driver heap. SP_FreeFilterPdev frees those blocks, then calls the filter's disable entry, and
 * only then gives up the module.
 */
#include "contracts/modules/filter_module.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "plat/heap.h"
#include "plat/kernel.h"
#include "plat/module.h"
#include "core/services/service_functions.h"
#include "core/filter/filter_module_loader.h"

namespace {

constexpr DWORD kFilterWord = 1;  // services block word holding the filter PDEV
// Bit of the device flags that SP_ExportDevmodeForFilter switches off in the copy made for the
// filter.
constexpr DWORD kFilterModeBit = 0x2;
constexpr DWORD kTableVersion = 1;
constexpr DWORD kNameModeBit = 0x1;

// Drops the signature by way of a neutral function pointer type. Whoever takes an entry from the
// list must cast it back to its real signature before calling it.
template <class F>
PFN AsPfn(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

// A consumer finds a function by its position, so the order here must match the DDL indexes. Too
// many entries fail to compile, but too few only leave null pointers at the end, and one inserted
// in the middle shifts all that follow.
DriverDdiList BuildDriverList() {
  DriverDdiList list{};
  list.cbSize = static_cast<DWORD>(sizeof(DriverDdiList));
  const PFN entries[DDL_COUNT] = {AsPfn(&DrvEnableDriver),
                                  AsPfn(&DrvDisableDriver),
                                  AsPfn(&DrvEnablePDEV),
                                  AsPfn(&DrvCompletePDEV),
                                  AsPfn(&DrvResetPDEV),
                                  AsPfn(&DrvDisablePDEV),
                                  AsPfn(&DrvEnableSurface),
                                  AsPfn(&DrvDisableSurface),
                                  AsPfn(&DrvStartDoc),
                                  AsPfn(&DrvEndDoc),
                                  AsPfn(&DrvStartPage),
                                  AsPfn(&DrvSendPage),
                                  AsPfn(&DrvStartBanding),
                                  AsPfn(&DrvNextBand),
                                  AsPfn(&DrvQueryFont),
                                  AsPfn(&DrvQueryFontTree),
                                  AsPfn(&DrvQueryFontData),
                                  AsPfn(&DrvRealizeBrush),
                                  AsPfn(&DrvLineTo),
                                  AsPfn(&DrvBitBlt),
                                  AsPfn(&DrvCopyBits),
                                  AsPfn(&DrvStretchBlt),
                                  AsPfn(&DrvFillPath),
                                  AsPfn(&DrvPaint),
                                  AsPfn(&DrvStrokeAndFillPath),
                                  AsPfn(&DrvStrokePath),
                                  AsPfn(&DrvTextOut),
                                  AsPfn(&DrvDrawEscape),
                                  AsPfn(&DrvEscape),
                                  AsPfn(&DrvDitherColor),
                                  AsPfn(&DrvGetGlyphMode),
                                  AsPfn(&DrvFontManagement),
                                  AsPfn(&DrvQueryAdvanceWidths),
                                  AsPfn(&DrvGradientFill),
                                  AsPfn(&DrvQueryDeviceSupport),
                                  AsPfn(&DrvAlphaBlend),
                                  AsPfn(&DrvTransparentBlt),
                                  AsPfn(&DrvStretchBltROP),
                                  AsPfn(&DrvPlgBlt),
                                  AsPfn(&DrvIcmCreateColorTransform),
                                  AsPfn(&DrvIcmDeleteColorTransform),
                                  AsPfn(&DrvIcmCheckBitmapBits)};
  for (DWORD i = 0; i < DDL_COUNT; ++i) list.apfn[i] = entries[i];
  return list;
}

// Folds only A to Z, so the result does not depend on the locale. A text that ends before the
// prefix hits the zero test and fails; an empty prefix matches any text.
bool StartsWithNoCase(LPCWSTR psz, LPCWSTR pszPrefix) {
  for (; *pszPrefix != 0; ++psz, ++pszPrefix) {
    WCHAR a = *psz, b = *pszPrefix;
    if (a >= u'A' && a <= u'Z') a = static_cast<WCHAR>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<WCHAR>(b + 32);
    if (a == 0 || a != b) return false;
  }
  return true;
}

// The UI module's answer for one data kind, fetched into a zero-filled block of the driver heap.
// *pbAllocFailed says the only fault was the allocation.
PVOID FetchUiData(PFN_KyrelDeviceModeW fn, PDEV* pdev, PVOID pExported, DWORD dwKind, DWORD* pcb, bool* pbAllocFailed) {
  *pbAllocFailed = false;
  // The UI module is asked twice: first for the size, written to cb, then for the data, written to
  // the block. A return of 0 means success, and a size of 0 is treated as no data.
  DWORD cb = 0;
  if (fn(0, pdev->pszPrinterName, 0, UI_OP_SIZE, dwKind, pExported, &cb) != 0 || cb == 0) return nullptr;
  PVOID p = HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, cb);
  if (p == nullptr) {
    *pbAllocFailed = true;
    pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
    return nullptr;
  }
  // A failed fetch frees the block at once, and *pcb is set only on success, so the caller never
  // holds a size without its data.
  if (fn(0, pdev->pszPrinterName, 0, UI_OP_FETCH, dwKind, pExported, p) != 0) {
    HeapFree(DDI_DriverHeap(), 0, p);
    return nullptr;
  }
  *pcb = cb;
  return p;
}

// Takes the pointer by reference and clears it, so freeing the same field again later does
// nothing.
void FreeToDriverHeap(PVOID& p) {
  if (p != nullptr) HeapFree(DDI_DriverHeap(), 0, p);
  p = nullptr;
}

}  // namespace

PVOID SP_FilterPdev(const PDEV* pdev) {
  return pdev != nullptr ? reinterpret_cast<PVOID>(pdev->services.reserved[kFilterWord]) : nullptr;
}

static void SetFilterPdev(PDEV* pdev, PVOID p) {
  pdev->services.reserved[kFilterWord] = reinterpret_cast<ULONG_PTR>(p);
}

// A missing table and an index past its end both give null, so callers have one pointer to test.
PFN SP_FilterEntry(const FilterModuleHold& hold, DWORD iEntry) {
  return hold.pTable != nullptr && iEntry < FILTER_TABLE_ENTRIES ? hold.pTable[iEntry] : nullptr;
}

PFN SP_FilterEntry(const PDEV* pdev, DWORD iEntry) {
  return pdev != nullptr ? SP_FilterEntry(pdev->FilterModule, iEntry) : nullptr;
}

// Built on first use and kept for as long as the driver is loaded. Records can share the pointer,
// and it must not be freed with them.
const DriverDdiList* SP_DriverDdiList() {
  static const DriverDdiList list = BuildDriverList();
  return &list;
}

// Each hold takes its own module reference: the platform's module table loads the module once
// for the process and frees it with the last reference, and a device whose record names another
// file (the per-printer form of the name) gets that file's module, not the one another device
// happened to load first.
BOOL SP_LoadFilterModule(PDEV* pdev, FilterModuleHold* pHold) {
  if (pdev == nullptr || pHold == nullptr || pdev->Filter.szModule[0] == 0) return FALSE;
  // A hold that is already filled takes no second reference, so a single SP_ReleaseFilterModule
  // balances any number of load calls on it.
  if (pHold->pTable != nullptr) return TRUE;
  HMODULE hModule = SVC_LoadDriverLibraryEx(pdev, pdev->Filter.szModule, pdev->Filter.flOptions & kNameModeBit);
  if (hModule == nullptr) return FALSE;
  auto get = reinterpret_cast<PFN_GetSPFNTBL>(GetProcAddress(hModule, "GetSPFNTBL"));
  const PFN* pTable = get != nullptr ? get(kTableVersion) : nullptr;
  // A module without the export, or one that returns no table for this version, is let go again
  // and the hold stays unchanged.
  if (pTable == nullptr) {
    FreeLibrary(hModule);
    return FALSE;
  }
  *pHold = FilterModuleHold{hModule, pTable};
  return TRUE;
}

// Clearing the hold makes a repeated release harmless. Entries taken from the table earlier must
// not be called afterwards, since this may have been the module's last reference.
void SP_ReleaseFilterModule(FilterModuleHold* pHold) {
  if (pHold == nullptr) return;
  if (pHold->hModule != nullptr) FreeLibrary(pHold->hModule);
  *pHold = FilterModuleHold{};
}

// The name is a prefix of the host's file name, so "binder" matches "Binder.exe" whatever its case
// or extension.
BOOL SP_IsHostProcess(LPCWSTR pszName) {
  LPCWSTR pszHost = DDI_HostExeName();
  return pszName != nullptr && pszHost != nullptr && StartsWithNoCase(pszHost, pszName) ? TRUE : FALSE;
}

DWORD SP_HostKind() {
  if (SP_IsHostProcess(u"acrobat") || SP_IsHostProcess(u"acroex32") || SP_IsHostProcess(u"acrord32")) {
    return FILTER_HOST_READER;
  }
  return SP_IsHostProcess(u"binder") ? FILTER_HOST_BINDER : FILTER_HOST_OTHER;
}

// On success the block belongs to the caller, who must free it from the heap passed in. On failure
// the result is null and *pcb is not written.
PVOID SP_ExportDevmodeForFilter(PDEV* pdev, HANDLE hHeap, DWORD* pcb) {
  DriverConfigInterface* config = pdev->pConfig;
  auto* devmode = static_cast<DEVMODEW*>(pdev->pDevmode);
  if (config == nullptr || devmode == nullptr || config->GetExportDevmodeSize == nullptr ||
      config->ExportDevmode == nullptr) {
    return nullptr;
  }
  const DWORD cb = config->GetExportDevmodeSize(config);
  if (cb == 0) return nullptr;
  PVOID p = HeapAlloc(hHeap, HEAP_ZERO_MEMORY, cb);
  if (p == nullptr) {
    pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
    return nullptr;
  }
  // The export reads the live devmode, so the filter bit is cleared there for the duration of the
  // call and the saved flags are put back after it: 0x6 is exported as 0x4 and ends as 0x6 again.
  DWORD dwMode = 0;
  const bool bHasMode =
      config->GetDevmodeProperty(config, devmode, DM_Id(DevmodeItem::DeviceFlags), &dwMode, sizeof dwMode) != FALSE;
  if (bHasMode) {
    DWORD dwCleared = dwMode & ~kFilterModeBit;
    config->SetDevmodeProperty(config, devmode, DM_Id(DevmodeItem::DeviceFlags), &dwCleared, sizeof dwCleared);
  }
  const BOOL bExported = config->ExportDevmode(config, devmode, p);
  // The flags are restored before the result is tested, so a failed export leaves them as they
  // were too. An early return added between clearing and restoring would lose the bit.
  if (bHasMode) config->SetDevmodeProperty(config, devmode, DM_Id(DevmodeItem::DeviceFlags), &dwMode, sizeof dwMode);
  if (!bExported) {
    HeapFree(hHeap, 0, p);
    return nullptr;
  }
  *pcb = cb;
  return p;
}

BOOL SP_FillFilterRecord(PDEV* pdev, PVOID pFilterPdev) {
  if (pdev == nullptr || pFilterPdev == nullptr) return FALSE;
  auto* head = static_cast<FilterPdevHead*>(pFilterPdev);
  // A refill replaces the blocks of the last fill.
  FreeToDriverHeap(head->pUiData400);
  // The old exported devmode is not freed here but only once its replacement exists. After a
  // failed refill the record therefore has null UI blocks and still its previous devmode.
  FreeToDriverHeap(head->pUiData42F);
  // The UI module is needed only during the fill; every path from here on runs through the
  // FreeLibrary at the end.
  HMODULE hUi = SVC_LoadDriverLibrary(pdev, pdev->szConfigFile);
  if (hUi == nullptr) return FALSE;
  auto fn = reinterpret_cast<PFN_KyrelDeviceModeW>(GetProcAddress(hUi, "KyrelDeviceModeW"));
  DWORD cbExported = 0;
  PVOID pExported = fn != nullptr ? SP_ExportDevmodeForFilter(pdev, DDI_DriverHeap(), &cbExported) : nullptr;
  BOOL bResult = FALSE;
  PVOID pMain = nullptr, pExtra = nullptr;
  if (pExported != nullptr) {
    bool bAllocFailed = false;
    DWORD cbMain = 0;
    pMain = FetchUiData(fn, pdev, pExported, UI_DATA_MAIN, &cbMain, &bAllocFailed);
    bool bOk = pMain != nullptr;
    // The block says whether the extra kind is wanted; it is read only where the block holds it.
    const SIZE_T cbWord = sizeof(DWORD);
    // For the word at index n the block must hold (n + 1) * 4 bytes. A shorter block is accepted
    // and simply means that no extra data is fetched.
    if (bOk && cbMain >= (UI_DATA_MAIN_EXTRA_WORD + 1) * cbWord) {
      DWORD* words = static_cast<DWORD*>(pMain);
      if (words[UI_DATA_MAIN_EXTRA_WORD] != 0) {
        DWORD cbExtra = 0;
        pExtra = FetchUiData(fn, pdev, pExported, UI_DATA_EXTRA, &cbExtra, &bAllocFailed);
        if (pExtra == nullptr) {
          // Running out of memory is tolerated: the word is cleared so that the block does not
          // announce extra data the record lacks. Any other failure to fetch it fails the whole
          // fill.
          if (bAllocFailed) {
            words[UI_DATA_MAIN_EXTRA_WORD] = 0;
          } else {
            bOk = false;
          }
        }
      }
    }
    if (bOk) {
      DWORD dwFlag = 0;
      // This answer is optional. A failed call, or any value other than 1, is recorded as 0 and
      // does not fail the fill.
      const DWORD rc = fn(0, pdev->pszPrinterName, 0, UI_OP_FETCH, UI_DATA_FLAG, pExported, &dwFlag);
      head->pDdiList = SP_DriverDdiList();
      head->pUiData400 = pMain;
      head->pUiData42F = pExtra;
      // From here the record owns the new devmode and both UI blocks, and the local pointers must
      // not be freed.
      if (head->pExportedDevmode != nullptr) HeapFree(DDI_DriverHeap(), 0, head->pExportedDevmode);
      head->pExportedDevmode = pExported;
      head->cbExportedDevmode = cbExported;
      head->dwUiData412 = (rc == 0 && dwFlag == 1) ? 1 : 0;
      head->adwFilterRecord[0] = pdev->Filter.dwValue1;
      head->adwFilterRecord[1] = pdev->Filter.dwValue2;
      head->adwFilterRecord[2] = static_cast<DWORD>(pdev->Filter.rclArea.left);
      head->adwFilterRecord[3] = static_cast<DWORD>(pdev->Filter.rclArea.top);
      head->dwHostKind = SP_HostKind();
      // Borrowed from the device and not copied, so SP_FreeFilterPdev leaves it alone.
      head->pszDriverDir = pdev->pszDriverDir;
      bResult = TRUE;
    }
  }
  // Reached with blocks in hand when the fill stopped halfway; nothing was handed to the record,
  // so they are released here.
  if (!bResult) {
    FreeToDriverHeap(pMain);
    FreeToDriverHeap(pExtra);
    FreeToDriverHeap(pExported);
  }
  FreeLibrary(hUi);
  return bResult;
}

// The order matters. The blocks hang off the filter's own PDEV, so they go before the disable
// entry is called on it, and head must not be used after that. The entry's code lives in the
// module, so the module is released only once the call has returned.
void SP_FreeFilterPdev(PDEV* pdev) {
  PVOID pFilterPdev = SP_FilterPdev(pdev);
  if (pFilterPdev == nullptr) return;
  auto* head = static_cast<FilterPdevHead*>(pFilterPdev);
  FreeToDriverHeap(head->pExportedDevmode);
  FreeToDriverHeap(head->pUiData400);
  FreeToDriverHeap(head->pUiData42F);
  if (auto disable = EntryAs<void (*)(PVOID)>(SP_FilterEntry(pdev, FLT_DISABLE_PDEV))) disable(pFilterPdev);
  SP_ReleaseFilterModule(&pdev->FilterModule);
  SetFilterPdev(pdev, nullptr);
}

// Only stores the pointer. A filter PDEV already attached is neither disabled nor freed, so
// SP_FreeFilterPdev has to run before another one is set.
void SP_SetFilterPdev(PDEV* pdev, PVOID pFilterPdev) { SetFilterPdev(pdev, pFilterPdev); }
