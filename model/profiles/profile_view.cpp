/*
 * Reaches the PDL module's state and heap through the view pointer the device carries. PRF_View
 * and the allocation pair built on it accept a null device or one without a view; the short
 * accessors between them dereference both at once, so they may run only after the view is set.
 */
#include "model/profiles/profile_view.h"

#include "contracts/device/pdev.h"

const ProfileView* PRF_View(PDEV* device) { return device != nullptr ? device->pProfileView : nullptr; }

PdlModuleState* PRF_State(PDEV* device) { return device->pProfileView->state; }
ModelProfile* PRF_Profile(PDEV* device) { return device->pProfileView->profile; }
PdlPageFields* PRF_Page(PDEV* device) { return device->pProfileView->page; }
PdlJobNameFields* PRF_Names(PDEV* device) { return device->pProfileView->names; }
DWORD PRF_ModelId(PDEV* device) { return device->pProfileView->modelId; }
const ProfileSink& PRF_Output(PDEV* device) { return *device->pProfileView->output; }

void* PRF_Alloc(PDEV* device, SIZE_T bytes) {
  const ProfileView* view = PRF_View(device);
  HeapInterface* heap = view != nullptr ? view->heap : nullptr;
  if (heap == nullptr || heap->entries.pfnAlloc == nullptr) return nullptr;
  return heap->entries.pfnAlloc(heap, kProfileHeapZeroFill, bytes);
}

// Without a heap the block is not released, so blocks have to be returned before the view loses
// its heap.
void PRF_Free(PDEV* device, void* block) {
  const ProfileView* view = PRF_View(device);
  HeapInterface* heap = view != nullptr ? view->heap : nullptr;
  if (block != nullptr && heap != nullptr && heap->entries.pfnFree != nullptr) heap->entries.pfnFree(heap, block);
}
