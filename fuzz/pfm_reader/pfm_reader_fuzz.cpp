// Builds a device font record from the input as a PFM of the resident fonts and as the next file
// of a PFM directory, then reads every part of the record the text code reads: the face name, the
// metrics, the kerning pairs, the selection string and the Shift-JIS width rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "plat/engine.h"

namespace {

PVOID HeapAllocZeroed(HeapInterface*, DWORD, SIZE_T cb) { return std::calloc(1, cb != 0 ? cb : 1); }
BOOL HeapFreeBlock(HeapInterface*, PVOID pv) {
  std::free(pv);
  return TRUE;
}

// A device with only what the record builder reaches: the module state and its heap.
struct Device {
  PDEV pdev{};
  PdlModuleState state{};
  HeapInterface heap{};
  Device() {
    heap.entries.pfnAlloc = &HeapAllocZeroed;
    heap.entries.pfnFree = &HeapFreeBlock;
    state.device.heap = &heap;
    pdev.services.pPdlState = &state;
  }
};

DWORD Walk(const DeviceFontRecord* r) {
  volatile DWORD sink = 0;
  const BYTE* block = reinterpret_cast<const BYTE*>(r);
  for (DWORD i = 0; i < r->cjThis; ++i) sink = sink + block[i];
  if (r->dpFaceName != 0 && r->dpFaceName < r->cjThis) {
    const WCHAR* face = reinterpret_cast<const WCHAR*>(block + r->dpFaceName);
    for (DWORD i = 0; i < kDeviceFontFaceMax && r->dpFaceName + 2 * (i + 1) <= r->cjThis && face[i] != 0; ++i) {
      sink = sink + face[i];
    }
  }
  const IFIMETRICS* ifi = DeviceFontMetrics(r);
  sink = sink + ifi->fwdUnitsPerEm + ifi->fwdAveCharWidth + ifi->jWinCharSet;
  BYTE selection[kDeviceFontSelectionMax + 1];
  const DWORD length = r->cbSelection <= kDeviceFontSelectionMax ? r->cbSelection : kDeviceFontSelectionMax;
  std::memcpy(selection, r->selection, length);
  sink = sink + PDL_StripSelectionPlaceholders(selection, length);
  return sink;
}

}  // namespace

// The module's state helpers, over the fuzzer's device alone: the record builder is linked
// without the rest of the module (its job and page code is not what is read here).
PdlModuleState* PDL_State(PDEV* pdev) { return static_cast<PdlModuleState*>(pdev->services.pPdlState); }
void* PDL_Alloc(PdlModuleState* state, SIZE_T size) {
  HeapInterface* heap = state->device.heap;
  return heap->entries.pfnAlloc(heap, 8, size);
}
// The fuzzer's device has no devmode: the module's default resolution.
SHORT PDL_PrintQuality(PDEV*) { return 600; }
void PDL_Free(PdlModuleState* state, void* block) {
  if (block != nullptr) state->device.heap->entries.pfnFree(state->device.heap, block);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Device* device = new Device();
  if (size > (1u << 20)) return 0;
  // A resident font, then the first two files of a PFM directory.
  for (DWORD listValue : {0u, 2101u, 2101u}) {
    DeviceFontRecord* r = PDL_BuildDeviceFont(&device->pdev, data, DWORD(size), 0, 1, listValue);
    if (r == nullptr) continue;
    (void)Walk(r);
    PDL_Free(&device->state, r);
  }
  std::memset(&device->state.text, 0, sizeof(device->state.text));
  return 0;
}
