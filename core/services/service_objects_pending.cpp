// Providers of the interfaces whose engines are built with their own subsystems. Until an engine
// is built, its provider hands out an object of the registry's common shape: its release entry
// and otherwise entries that do nothing and answer 0, so a caller sees a failing engine rather
// than a missing object. Each definition goes away when the real provider is linked in.
#include "contracts/function_cast.h"

#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"

namespace {

constexpr DWORD kPendingEntryCount = 32;

struct PendingInterface {
  PFN apfnEntry[kPendingEntryCount];
  PDEV* pdev;
  ULONG ulNumber;
};

LONG_PTR PendingNoOperation() { return 0; }

void PendingRelease(PendingInterface* self) {
  if (self != nullptr) HeapFree(QIF_DriverHeap(), 0, self);
}

BOOL CreatePending(PDEV* pdev, ULONG ulNumber, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  auto* object = static_cast<PendingInterface*>(
      HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(PendingInterface)));
  if (object == nullptr) return FALSE;
  for (PFN& pfn : object->apfnEntry) pfn = PendingNoOperation;
  object->apfnEntry[QIF_ReleaseEntry(ulNumber)] = AsEntry(PendingRelease);
  object->pdev = pdev;
  object->ulNumber = ulNumber;
  *ppObject = object;
  return TRUE;
}

}  // namespace

BOOL JobFile_CreateInterface(PDEV* pdev, PVOID* ppObject) { return CreatePending(pdev, QIF_JOB_FILE, ppObject); }
