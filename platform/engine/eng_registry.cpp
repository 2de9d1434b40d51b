#include "platform/engine/eng_registry.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/spin_lock.h"

namespace xleng {
namespace {

// The live objects in an open-addressed table with linear probing: adding or removing one
// allocates nothing once the table has grown to the most objects alive at a time, and a removal
// moves the entries after it back, so that probes stay short however many objects come and go.
class LiveTable {
 public:
  void Add(const void* p, Kind k) {
    if ((live_ + 1) * 2 > slots_.size()) Grow();
    const std::size_t at = Find(p);
    if (slots_[at].p != p) ++live_;
    slots_[at] = Slot{p, k};
  }

  bool Remove(const void* p) {
    if (slots_.empty() || p == nullptr) return false;
    std::size_t hole = Find(p);
    if (slots_[hole].p != p) return false;
    --live_;
    for (std::size_t at = Next(hole); slots_[at].p != nullptr; at = Next(at)) {
      // An entry stays where it is when its home lies after the hole, up to where it stands.
      const std::size_t home = Home(slots_[at].p);
      const bool stays = hole < at ? (hole < home && home <= at) : (hole < home || home <= at);
      if (stays) continue;
      slots_[hole] = slots_[at];
      hole = at;
    }
    slots_[hole] = Slot{};
    return true;
  }

  bool Is(const void* p, Kind k) const {
    if (slots_.empty() || p == nullptr) return false;
    const Slot& s = slots_[Find(p)];
    return s.p == p && s.kind == k;
  }

  std::size_t Count() const { return live_; }

 private:
  struct Slot {
    const void* p = nullptr;
    Kind kind{};
  };

  std::size_t Next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }

  std::size_t Home(const void* p) const {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(p);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }

  // The slot holding p, or the empty slot that ends its probe.
  std::size_t Find(const void* p) const {
    std::size_t at = Home(p);
    while (slots_[at].p != p && slots_[at].p != nullptr) at = Next(at);
    return at;
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    live_ = 0;
    for (const Slot& s : old)
      if (s.p != nullptr) Add(s.p, s.kind);
  }

  std::vector<Slot> slots_;  // a power of two, at most half full
  std::size_t live_ = 0;
};

struct Registry {
  xlplat::SpinLock lock;
  LiveTable live;
  // Bumped whenever an answer may turn from yes to no: an object removed, or its kind changed.
  std::atomic<std::uint64_t> removals{0};
};

Registry& TheRegistry() {
  static Registry* r = new Registry();  // never destroyed: objects may outlive static teardown
  return *r;
}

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
// The engine library is loaded with the program that uses it, so its thread's answers sit in the
// program's own thread storage rather than behind a look-up on every question.
thread_local LastAnswers t_last __attribute__((tls_model("initial-exec")));

}  // namespace

namespace {

// Called with the registry locked, once p is no longer what it was: every thread's answers are
// out of date, except that this thread knows which one changed.
void Removed(Registry& r, const void* p) {
  const std::uint64_t before = r.removals.fetch_add(1, std::memory_order_release);
  t_last.Forget(p, before, before + 1);
}

}  // namespace

void RegAdd(const void* p, Kind k) {
  Registry& r = TheRegistry();
  std::lock_guard<xlplat::SpinLock> g(r.lock);
  if (r.live.Is(p, k)) return;
  if (r.live.Remove(p)) Removed(r, p);  // the object changes kind
  r.live.Add(p, k);
  // The thread that made an object is the one that asks about it next.
  t_last.Keep(p, k, r.removals.load(std::memory_order_relaxed));
}

void RegRemove(const void* p) {
  Registry& r = TheRegistry();
  std::lock_guard<xlplat::SpinLock> g(r.lock);
  if (r.live.Remove(p)) Removed(r, p);
}

bool RegIs(const void* p, Kind k) {
  Registry& r = TheRegistry();
  if (p == nullptr) return false;
  const std::uint64_t removals = r.removals.load(std::memory_order_acquire);
  LastAnswers& last = t_last;
  if (last.Has(p, k, removals)) return true;
  std::lock_guard<xlplat::SpinLock> g(r.lock);
  const bool is = r.live.Is(p, k);
  if (is) last.Keep(p, k, removals);
  return is;
}

std::size_t RegCount() {
  Registry& r = TheRegistry();
  std::lock_guard<xlplat::SpinLock> g(r.lock);
  return r.live.Count();
}

}  // namespace xleng
