#include "support/colour/driver_heap.h"

#include "plat/heap.h"
#include "runtime/driver_state.h"

namespace colourtest {

void EnsureDriverHeap() {
  if (DDI_DriverHeap() == nullptr) DDI_State()->hDriverHeap = HeapCreate(0, DRIVER_HEAP_INITIAL_SIZE, 0);
}

namespace {
// Ready before any test runs, as it is from the library entry on.
[[maybe_unused]] const bool g_driverHeapReady = (EnsureDriverHeap(), true);
}  // namespace

}  // namespace colourtest
