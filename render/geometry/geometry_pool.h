// The geometry engines' pool allocator: a tree of pools over a root that takes 16 KB chunks from
// three allocator callbacks. Free blocks sit in two skip lists at once, one by address (to
// coalesce with neighbours) and one by size (best fit); a chunk whose blocks are all free again
// goes back to its parent. Growable arrays are built on top.
//
// Every block is preceded by a size word (the whole block, header included); the caller gets
// the address after it, aligned for doubles and pointers.
#pragma once

#include "plat/basetypes.h"

// Allocator callbacks: allocate(size) -> zero-filled block or NULL; free(block); round(size) ->
// the chunk size to request for a block of that size.
struct PoolCallbacks {
  PVOID (*pfnAlloc)(SIZE_T cb);
  void (*pfnFree)(PVOID pv);
  SIZE_T (*pfnRound)(SIZE_T cb);
};

// The default callbacks: the driver-wide heap, chunks of a multiple of 16384 bytes.
PVOID DrvHeap_AllocZeroed(SIZE_T cb);
void DrvHeap_Free(PVOID pv);
SIZE_T POOL_RoundChunk(SIZE_T cb);
const PoolCallbacks* POOL_DefaultCallbacks();

inline constexpr SIZE_T POOL_CHUNK_BYTES = 16384;
inline constexpr DWORD POOL_MAX_LEVELS = 16;
// Every block is a multiple of 8 bytes and at least this large.
inline constexpr SIZE_T POOL_MIN_BLOCK = 40;

struct GeoPool;

// Root over the callbacks (NULL selects the defaults); NULL when its block cannot be had.
GeoPool* POOL_CreateRoot(const PoolCallbacks* pCallbacks);
// A pool under a root or another pool; NULL when memory runs out.
GeoPool* POOL_Create(GeoPool* pParent);
// A block of at least cb bytes (zero-filled only when it comes fresh from the callbacks). The
// from-head flag places it at the start of a larger free block, which keeps growing arrays
// where they can be extended in place.
PVOID POOL_Alloc(GeoPool* pPool, SIZE_T cb, BOOL bFromHead);
void POOL_Free(GeoPool* pPool, PVOID pv);
// NULL block: allocate; new size 0: free and return NULL. In place when the following free
// block or a cut tail allows it; otherwise a new block receives min(old size, in use, new size)
// bytes. NULL (the old block intact) when memory runs out.
PVOID POOL_Realloc(GeoPool* pPool, PVOID pv, SIZE_T cbNew, SIZE_T cbInUse, BOOL bFromHead);
// Returns every chunk to the parent, then the header when the parent holds it; a root frees
// itself through its callbacks.
void POOL_Destroy(GeoPool* pPool);

// Facts for tests and the benchmark.
SIZE_T POOL_BlockSize(PVOID pv);  // the size word of an allocated block
DWORD POOL_ChunkCount(GeoPool* pPool);
DWORD POOL_AllocationCount(GeoPool* pPool);
// Walks both skip lists and checks their order, the coalescing (no two free blocks touch) and
// that every free block lies in a chunk or the header's block. FALSE on the first fault.
BOOL POOL_CheckConsistency(GeoPool* pPool);

// A growable array of fixed-size elements in a pool.
struct GeoArray {
  GeoPool* pPool;
  PVOID pvData;
  DWORD cCapacity;
  DWORD cCount;
};

// Capacity 0 becomes 1; the data comes from the head of a free block. FALSE when memory runs out.
BOOL ARR_Init(GeoPool* pPool, GeoArray* pArray, SIZE_T cbElement, DWORD cInitial);
// Capacity 0 becomes 1; keeps the bytes of the old capacity. On failure the array is unchanged
// (the caller sees that the capacity did not grow).
void ARR_Resize(GeoArray* pArray, SIZE_T cbElement, DWORD cCapacity);
// Room for one more element, doubling the capacity when full; FALSE when it cannot grow.
BOOL ARR_Reserve(GeoArray* pArray, SIZE_T cbElement, DWORD cNeeded);
void ARR_Free(GeoArray* pArray);

template <typename T>
T* ARR_Data(const GeoArray& a) {
  return static_cast<T*>(a.pvData);
}
template <typename T>
BOOL ARR_Push(GeoArray* pArray, const T& value) {
  if (!ARR_Reserve(pArray, sizeof(T), pArray->cCount + 1)) return FALSE;
  static_cast<T*>(pArray->pvData)[pArray->cCount++] = value;
  return TRUE;
}
