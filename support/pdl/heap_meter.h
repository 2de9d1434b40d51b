// Live and peak bytes of a device's heap object, for benchmarks that report what a writer holds.
// Install wraps the heap's allocate and free entries; Restore puts the originals back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "contracts/services/service_objects.h"

namespace pdltest {

struct HeapMeter {
  static inline HeapInterfaceEntries original{};
  static inline std::size_t live = 0, peak = 0;
  static inline std::unordered_map<PVOID, std::size_t> sizes;

  static PVOID Alloc(HeapInterface* self, DWORD flags, SIZE_T cb) {
    PVOID p = original.pfnAlloc(self, flags, cb);
    if (p) {
      sizes[p] = cb;
      peak = std::max(peak, live += cb);
    }
    return p;
  }
  static BOOL Free(HeapInterface* self, PVOID pv) {
    if (auto it = sizes.find(pv); it != sizes.end()) {
      live -= it->second;
      sizes.erase(it);
    }
    return original.pfnFree(self, pv);
  }
  static void Install(HeapInterface* heap) {
    original = heap->entries;
    heap->entries.pfnAlloc = &Alloc;
    heap->entries.pfnFree = &Free;
  }
  static void Restore(HeapInterface* heap) { heap->entries = original; }
  // Starts a measurement: the peak from here on, above what is live now.
  static std::size_t Mark() {
    peak = live;
    return live;
  }
};

}  // namespace pdltest
