// Which engine objects are alive: every object handed out is registered under its kind, so
// a stale or foreign pointer is refused instead of followed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace xleng {

enum class Kind : unsigned char { Surface, Device, Palette, Path, Clip, Brush, Xlate, Xform, Font, String };

void RegAdd(const void* p, Kind k);
void RegRemove(const void* p);
std::size_t RegCount();

namespace detail {

// A thread asks about the same few objects many times in a row (a driver enumerating a path
// and a clip, realising a brush): the last yes answers it got stand until an object is removed.
struct LastAnswers {
  static constexpr std::size_t kKept = 4;
  struct Answer {
    const void* p = nullptr;
    Kind kind{};
  };
  Answer answers[kKept];
  std::uint64_t removals = ~std::uint64_t{0};  // when the answers were given
  std::size_t next = 0;

  bool Has(const void* p, Kind k, std::uint64_t now) const {
    if (removals != now) return false;
    for (const Answer& a : answers)
      if (a.p == p && a.kind == k) return true;
    return false;
  }
  void Keep(const void* p, Kind k, std::uint64_t now) {
    if (removals != now) {
      *this = LastAnswers{};
      removals = now;
    }
    answers[next] = Answer{p, k};
    next = (next + 1) % kKept;
  }
  // This thread removed p, moving the count from `before` to `after`: its other answers still
  // hold, when they held until then.
  void Forget(const void* p, std::uint64_t before, std::uint64_t after) {
    if (removals != before) return;
    for (Answer& a : answers)
      if (a.p == p) a = Answer{};
    removals = after;
  }
};

// Bumped whenever an answer may turn from yes to no: an object removed, or its kind changed.
extern std::atomic<std::uint64_t> g_removals;
// The engine library is loaded with the program that uses it, so its thread's answers sit in the
// program's own thread storage rather than behind a look-up on every question.
extern constinit thread_local LastAnswers t_last __attribute__((tls_model("initial-exec")));

// The table's answer, kept as this thread's when it is yes.
bool RegLookUp(const void* p, Kind k, std::uint64_t removals);

}  // namespace detail

// Asked on nearly every engine call, so this thread's last answers are read in place.
inline bool RegIs(const void* p, Kind k) {
  if (p == nullptr) return false;
  const std::uint64_t removals = detail::g_removals.load(std::memory_order_acquire);
  return detail::t_last.Has(p, k, removals) || detail::RegLookUp(p, k, removals);
}

template <class T>
T* RegGet(const void* p, Kind k) {
  return (p != nullptr && RegIs(p, k)) ? static_cast<T*>(const_cast<void*>(p)) : nullptr;
}

}  // namespace xleng
