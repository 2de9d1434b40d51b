// A lock for the platform's short critical sections (a heap's block lists, the engine's object
// table): it is held for a few instructions at a time, so a waiting thread spins, giving way to
// the holder, and an uncontended lock and unlock cost two atomic operations.
#pragma once

#include <atomic>
#include <thread>

namespace xlplat {

class SpinLock {
 public:
  void lock() {
    while (held_.exchange(true, std::memory_order_acquire))
      while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

}  // namespace xlplat
