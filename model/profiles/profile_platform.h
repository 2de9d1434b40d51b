// The platform's own heaps for the profile code: a ProfileHeap over a kernel heap or over a heap
// interface object.
#pragma once

#include "contracts/services/service_objects.h"
#include "model/profiles/profile_services.h"
#include "plat/basetypes.h"

// A ProfileHeap whose blocks come from a kernel heap (the device's private heap).
struct ProfileKernelHeap : ProfileHeap {
  HANDLE heap;
};
void PRF_InitKernelHeap(ProfileKernelHeap* profileHeap, HANDLE heap);

// A ProfileHeap over the heap interface object that the PDL module state holds at its head.
struct ProfileInterfaceHeap : ProfileHeap {
  HeapInterface* heap;
};
void PRF_InitInterfaceHeap(ProfileInterfaceHeap* profileHeap, HeapInterface* heap);
