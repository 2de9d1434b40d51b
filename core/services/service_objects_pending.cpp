// Providers of the interfaces whose engines are built with their own subsystems. Until an engine
// is built, its provider hands out an object of the registry's common shape: its release entry
// and otherwise entries that do nothing and answer 0, so a caller sees a failing engine rather
// than a missing object. Each definition goes away when the real provider is linked in.
#include "core/entry/function_cast.h"

#include "core/device/pdev.h"
#include "core/services/service_objects.h"
#include "plat/heap.h"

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

BOOL QIF_CreatePrinterColorMatching(PDEV* pdev, PVOID* ppObject) {
  return CreatePending(pdev, QIF_PRINTER_COLOR_MATCHING, ppObject);
}
BOOL QIF_CreateAppColorManagement(PDEV* pdev, PVOID* ppObject) {
  return CreatePending(pdev, QIF_APP_COLOR_MANAGEMENT, ppObject);
}
BOOL QIF_CreateColorPipeline(PDEV* pdev, PVOID* ppObject) {
  return CreatePending(pdev, QIF_COLOR_PIPELINE, ppObject);
}
