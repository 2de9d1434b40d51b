// A growable buffer of plain elements on the driver-wide heap, kept between uses so that a
// converter reuses its work areas instead of calling the heap per conversion. The buffer owns
// its block: it goes with the buffer, and moves with it.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "render/geometry/geometry_pool.h"

template <typename T>
struct HeapBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "plain elements only");
  T* p = nullptr;
  SIZE_T count = 0;
  SIZE_T capacity = 0;

  HeapBuffer() = default;
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  HeapBuffer(HeapBuffer&& other) noexcept
      : p(std::exchange(other.p, nullptr)),
        count(std::exchange(other.count, 0)),
        capacity(std::exchange(other.capacity, 0)) {}
  HeapBuffer& operator=(HeapBuffer&& other) noexcept {
    if (this != &other) {
      Release();
      p = std::exchange(other.p, nullptr);
      count = std::exchange(other.count, 0);
      capacity = std::exchange(other.capacity, 0);
    }
    return *this;
  }
  ~HeapBuffer() { Release(); }

  // Room for n elements in all; FALSE (the contents intact) when memory runs out.
  bool Reserve(SIZE_T n) {
    if (n <= capacity) return true;
    SIZE_T want = capacity < 16 ? 16 : capacity;
    while (want < n) {
      if (want > (SIZE_T{1} << 40) / sizeof(T)) return false;
      want *= 2;
    }
    auto* grown = static_cast<T*>(DrvHeap_AllocZeroed(want * sizeof(T)));
    if (grown == nullptr) return false;
    if (count != 0) std::memcpy(static_cast<void*>(grown), static_cast<const void*>(p), count * sizeof(T));
    DrvHeap_Free(p);
    p = grown;
    capacity = want;
    return true;
  }
  bool Push(const T& v) {
    if (count == capacity && !Reserve(count + 1)) return false;
    p[count++] = v;
    return true;
  }
  void Clear() { count = 0; }
  void Release() {
    DrvHeap_Free(p);
    p = nullptr;
    count = capacity = 0;
  }
  T& operator[](SIZE_T i) { return p[i]; }
  const T& operator[](SIZE_T i) const { return p[i]; }
};
