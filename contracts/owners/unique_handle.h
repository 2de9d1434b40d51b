// Sole ownership of one system handle (a library, a palette, a service object): closed once, by
// the owner's end or by Reset, and handed on only by a move. Stateless closing types keep the
// owner exactly one handle wide.
#pragma once

#include <utility>

template <typename Handle, typename Close>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~UniqueHandle() { Reset(); }

  Handle get() const { return handle_; }
  operator Handle() const { return handle_; }

  // Gives the handle up without closing it.
  Handle Release() { return std::exchange(handle_, Handle{}); }
  // Closes the handle held, then holds `handle`.
  void Reset(Handle handle = Handle{}) {
    Handle old = std::exchange(handle_, handle);
    if (old != Handle{}) Close{}(old);
  }

 private:
  Handle handle_{};
};
