// Sole ownership of one system handle (a library, a palette, a service object): closed once, by
// the owner's end or by Reset, and handed on only by a move. Stateless closing types keep the
// owner exactly one handle wide; a closing type with state (the heap a block goes back to) travels
// with its handle.
#pragma once

#include <utility>

template <typename Handle, typename Close>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle, Close close = Close{}) : handle_(handle), close_(close) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()), close_(other.close_) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release(), other.close_);
    return *this;
  }
  ~UniqueHandle() { Reset(); }

  Handle get() const { return handle_; }
  operator Handle() const { return handle_; }

  // Gives the handle up without closing it.
  Handle Release() { return std::exchange(handle_, Handle{}); }
  // Closes the handle held, then holds `handle`, closed the same way.
  void Reset(Handle handle = Handle{}) { Reset(handle, close_); }
  // Closes the handle held, then holds `handle`, closed by `close`.
  void Reset(Handle handle, Close close) {
    Handle old = std::exchange(handle_, handle);
    Close oldClose = std::exchange(close_, close);
    if (old != Handle{}) oldClose(old);
  }

 private:
  Handle handle_{};
  [[no_unique_address]] Close close_{};
};
