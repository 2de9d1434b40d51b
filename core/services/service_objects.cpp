/*
 * Creates service objects by number and implements the heap object, number 0. A query picks a row
 * of a constant table and runs its provider, which hands the new object back through the out
 * pointer. The heap object lives in the private heap it wraps, and its entry points work on that
 * heap through the handle stored beside them. Releasing it therefore ends every block allocated
 * from it.
 */
#include "contracts/services/service_objects.h"

#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "plat/heap.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {

void HEAP_Release(HeapInterface* self) {
  // The object lives inside the heap it owns: destroying the heap frees both.
  if (self != nullptr) HeapDestroy(self->hHeap);
}

PVOID HEAP_Alloc(HeapInterface* self, DWORD dwFlags, SIZE_T cb) { return HeapAlloc(self->hHeap, dwFlags, cb); }

BOOL HEAP_Free(HeapInterface* self, PVOID pv) { return HeapFree(self->hHeap, 0, pv); }

PVOID HEAP_ReAlloc(HeapInterface* self, DWORD dwFlags, PVOID pv, SIZE_T cb) {
  return HeapReAlloc(self->hHeap, dwFlags, pv, cb);
}

SIZE_T HEAP_Size(HeapInterface* self, PVOID pv) { return HeapSize(self->hHeap, 0, pv); }

const HeapInterfaceEntries kHeapTemplate = {HEAP_Release, HEAP_Alloc, HEAP_Free, HEAP_ReAlloc, HEAP_Size};

constexpr SIZE_T kHeapInterfaceInitialSize = 8192;

// Exactly one pointer is set per row; the variant form also receives the number, so one provider
// can serve two numbers.
struct Provider {
  PFN_QifProvider pfn;
  PFN_QifVariantProvider pfnVariant;
};

// The row index is the interface number, so the order must follow ServiceInterfaceNumber: 8 and 9
// share one provider, as do 14 and 15. A missing row would leave both pointers null and the query
// would call through null.
const Provider kProviders[QIF_INTERFACE_COUNT] = {
    {QIF_CreateHeap, nullptr},
    {QIF_CreateHalftone, nullptr},
    {QIF_CreateLutConversion, nullptr},
    {QIF_CreatePrinterColourMatching, nullptr},
    {QIF_CreateGrayHalftone, nullptr},
    {JobFile_CreateInterface, nullptr},
    {QIF_CreateColourExtension, nullptr},
    {QIF_CreateClipList, nullptr},
    {nullptr, QIF_CreateBemx},
    {nullptr, QIF_CreateBemx},
    {QIF_CreateAppColourManagement, nullptr},
    {QIF_CreateColourPipeline, nullptr},
    {QIF_CreateWorkFile, nullptr},
    {QIF_CreateFaxLanguage, nullptr},
    {nullptr, QIF_CreateVarit},
    {nullptr, QIF_CreateVarit},
    {QIF_CreateScanConv, nullptr},
    {QIF_CreateGdiServices, nullptr},
    {QIF_CreateWidener, nullptr},
    {QIF_CreateGradient, nullptr},
};

}  // namespace

HANDLE QIF_DriverHeap() { return DDI_DriverHeap(); }

BOOL QIF_CreateHeap(PDEV*, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  // A maximum size of 0 makes the heap growable; the 8192 bytes are only its initial size.
  HANDLE hHeap = HeapCreate(0, kHeapInterfaceInitialSize, 0);
  if (hHeap == nullptr) return FALSE;
  auto* object = static_cast<HeapInterface*>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, sizeof(HeapInterface)));
  if (object == nullptr) {
    // No object exists yet to release the heap, so it is destroyed here.
    HeapDestroy(hHeap);
    return FALSE;
  }
  object->entries = kHeapTemplate;
  object->hHeap = hHeap;
  *ppObject = object;
  return TRUE;
}

BOOL SVC_QueryInterface(PDEV* pdev, ULONG ulNumber, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  // The unsigned test keeps the index within the table: 19 is the last valid number, 20 is
  // refused.
  if (ulNumber >= QIF_INTERFACE_COUNT) return FALSE;
  const Provider& provider = kProviders[ulNumber];
  BOOL bCreated =
      provider.pfnVariant != nullptr ? provider.pfnVariant(pdev, ulNumber, ppObject) : provider.pfn(pdev, ppObject);
  // The out pointer is cleared again in case a failing provider had already written to it.
  if (!bCreated) {
    *ppObject = nullptr;
    return FALSE;
  }
  return TRUE;
}
