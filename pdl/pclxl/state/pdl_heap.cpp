// The module state of a device and the heap its blocks come from.
#include "pdl/pclxl/state/pdl_heap.h"

#include <cstring>

#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/state/pdl_state.h"

namespace {

// The same value as the Win32 HEAP_ZERO_MEMORY flag.
constexpr DWORD kHeapZeroFill = 8;

}  // namespace

PdlModuleState* PDL_State(PDEV* pdev) { return static_cast<PdlModuleState*>(pdev->services.pPdlState); }

void* PDL_Alloc(PdlModuleState* state, SIZE_T size) {
  HeapInterface* heap = state->device.heap;
  // The heap object is tested before its entry table, which lies inside it.
  if (heap == nullptr || heap->entries.pfnAlloc == nullptr) return nullptr;
  return heap->entries.pfnAlloc(heap, kHeapZeroFill, size);
}

void PDL_Free(PdlModuleState* state, void* block) {
  HeapInterface* heap = state->device.heap;
  // A null block is ignored, so cleanup code can pass pointers that were never filled.
  if (block != nullptr && heap != nullptr && heap->entries.pfnFree != nullptr) heap->entries.pfnFree(heap, block);
}

BOOL PDL_DupBlock(PdlModuleState* state, void** out, const void* source, DWORD* outSize, DWORD size) {
  *out = nullptr;
  // Success here leaves *out null, so a caller must check the pointer or the size before reading
  // the copy.
  if (source == nullptr || size == 0) {
    if (outSize != nullptr) *outSize = 0;
    return TRUE;
  }
  void* block = PDL_Alloc(state, size);
  if (block == nullptr) {
    if (outSize != nullptr) *outSize = 0;
    return FALSE;
  }
  // The new block belongs to the caller, who gives it back through PDL_Free with the same state.
  std::memcpy(block, source, size);
  *out = block;
  if (outSize != nullptr) *outSize = size;
  return TRUE;
}
