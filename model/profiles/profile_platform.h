// The platform's own services for the profile code: a ProfileHeap over a kernel heap, and the
// platform entries of the ProfileServices table.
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

// Sets SetLastError, GetACP, IsDBCSLeadByteEx and WideCharToMultiByte of the table to the
// platform's functions.
void PRF_FillPlatformServices(ProfileServices* services);
