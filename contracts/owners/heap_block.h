// Sole ownership of one heap block. The heap is named by a stateless release type, so an owner
// is exactly one pointer wide and can stand where a raw block pointer stood in a structure of
// fixed field order. Reading it gives the pointer; handing a block over is a move or a Reset.
#pragma once

#include <utility>

template <typename T, typename Free>
class HeapBlock {
 public:
  HeapBlock() = default;
  explicit HeapBlock(T* block) : block_(block) {}
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  HeapBlock(HeapBlock&& other) noexcept : block_(other.Release()) {}
  HeapBlock& operator=(HeapBlock&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~HeapBlock() { Reset(); }

  T* get() const { return block_; }
  operator T*() const { return block_; }
  T* operator->() const { return block_; }

  // Gives the block up without freeing it.
  T* Release() { return std::exchange(block_, nullptr); }
  // Frees the block held, then holds `block`.
  void Reset(T* block = nullptr) {
    T* old = std::exchange(block_, block);
    if (old != nullptr) Free{}(old);
  }

 private:
  T* block_ = nullptr;
};
