// The process-wide driver heap as the service objects reach it. The driver-wide state that the
// library entry creates owns the heap; until it is linked in, the process heap serves.
#include "core/gd/service_objects.h"
#include "plat/heap.h"

HANDLE QIF_DriverHeap() { return GetProcessHeap(); }
