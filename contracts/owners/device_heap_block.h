// Sole ownership of one block of a device's private heap. The owner keeps the heap it frees into
// beside the block, so a block handed to another owner still goes back to the heap it came from;
// a block that must outlive its heap is copied into an owner of the other heap, never moved.
#pragma once

#include "contracts/owners/unique_handle.h"
#include "plat/basetypes.h"
#include "plat/heap.h"
#include "plat/wstring.h"

#include <cstring>

struct DeviceHeapFree {
  HANDLE heap = nullptr;
  void operator()(void* block) const { HeapFree(heap, 0, block); }
};

template <typename T>
class DeviceHeapBlock {
 public:
  DeviceHeapBlock() = default;
  DeviceHeapBlock(HANDLE heap, T* block) : owner_(block, DeviceHeapFree{heap}) {}
  // A zero-filled block of `cb` bytes; empty when memory is short.
  static DeviceHeapBlock Allocate(HANDLE heap, SIZE_T cb) {
    return DeviceHeapBlock(heap, static_cast<T*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, cb)));
  }

  T* get() const { return owner_.get(); }
  operator T*() const { return owner_.get(); }
  T* operator->() const { return owner_.get(); }

  // Gives the block up without freeing it.
  T* Release() { return owner_.Release(); }
  // Frees the block held.
  void Reset() { owner_.Reset(); }
  // Frees the block held, then holds `block` of `heap`.
  void Reset(HANDLE heap, T* block) { owner_.Reset(block, DeviceHeapFree{heap}); }

 private:
  UniqueHandle<T*, DeviceHeapFree> owner_;
};
static_assert(sizeof(DeviceHeapBlock<void>) == sizeof(HANDLE) + sizeof(void*),
              "an owned device block is its pointer and the heap it goes back to");
// An owned block is freed by its owner (Reset or its end), never behind its back.
template <typename T>
BOOL HeapFree(HANDLE heap, DWORD flags, const DeviceHeapBlock<T>& block) = delete;

// A copy of a terminated text in `heap`; empty for no text or when memory is short.
inline DeviceHeapBlock<WCHAR> DeviceHeapString(HANDLE heap, LPCWSTR text) {
  if (text == nullptr) return {};
  const SIZE_T cch = static_cast<SIZE_T>(lstrlenW(text)) + 1;
  auto copy = DeviceHeapBlock<WCHAR>::Allocate(heap, cch * sizeof(WCHAR));
  if (copy != nullptr) std::memcpy(copy, text, cch * sizeof(WCHAR));
  return copy;
}
