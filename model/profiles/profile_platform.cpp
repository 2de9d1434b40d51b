/*
 * Puts two different allocators behind the one ProfileHeap interface. An init function stores an
 * Alloc and Free pair together with the underlying heap, and the profile code then calls back
 * through those pointers. Each callback casts the ProfileHeap to its own derived type, so a pair
 * must stay with the struct it was set in.
 */
#include "model/profiles/profile_platform.h"

#include "plat/kernel.h"

namespace {

void* KernelAlloc(ProfileHeap* h, DWORD flags, SIZE_T size) {
  // Just the zero-fill bit is translated; other bits of flags are dropped.
  const DWORD kernelFlags = (flags & kProfileHeapZeroFill) ? HEAP_ZERO_MEMORY : 0;
  return HeapAlloc(static_cast<ProfileKernelHeap*>(h)->heap, kernelFlags, size);
}

void KernelFree(ProfileHeap* h, void* block) { HeapFree(static_cast<ProfileKernelHeap*>(h)->heap, 0, block); }

void* InterfaceAlloc(ProfileHeap* h, DWORD flags, SIZE_T size) {
  HeapInterface* heap = static_cast<ProfileInterfaceHeap*>(h)->heap;
  const DWORD kernelFlags = (flags & kProfileHeapZeroFill) ? HEAP_ZERO_MEMORY : 0;
  return heap->entries.pfnAlloc(heap, kernelFlags, size);
}

void InterfaceFree(ProfileHeap* h, void* block) {
  HeapInterface* heap = static_cast<ProfileInterfaceHeap*>(h)->heap;
  heap->entries.pfnFree(heap, block);
}

}  // namespace

void PRF_InitInterfaceHeap(ProfileInterfaceHeap* profileHeap, HeapInterface* heap) {
  profileHeap->Alloc = InterfaceAlloc;
  profileHeap->Free = InterfaceFree;
  profileHeap->heap = heap;
}

void PRF_InitKernelHeap(ProfileKernelHeap* profileHeap, HANDLE heap) {
  profileHeap->Alloc = KernelAlloc;
  profileHeap->Free = KernelFree;
  profileHeap->heap = heap;
}
