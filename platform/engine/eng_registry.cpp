#include "platform/engine/eng_registry.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/spin_lock.h"

namespace xleng {

std::atomic<std::uint64_t> detail::g_removals{0};
constinit thread_local detail::LastAnswers detail::t_last;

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
};

Registry& TheRegistry() {
  static Registry* r = new Registry();  // never destroyed: objects may outlive static teardown
  return *r;
}

}  // namespace

namespace {

// Called with the registry locked, once p is no longer what it was: every thread's answers are
// out of date, except that this thread knows which one changed.
void Removed(const void* p) {
  const std::uint64_t before = detail::g_removals.fetch_add(1, std::memory_order_release);
  detail::t_last.Forget(p, before, before + 1);
}

}  // namespace

void RegAdd(const void* p, Kind k) {
  Registry& r = TheRegistry();
  std::lock_guard<xlplat::SpinLock> g(r.lock);
  if (r.live.Is(p, k)) return;
  if (r.live.Remove(p)) Removed(p);  // the object changes kind
  r.live.Add(p, k);
  // The thread that made an object is the one that asks about it next.
  detail::t_last.Keep(p, k, detail::g_removals.load(std::memory_order_relaxed));
}

void RegRemove(const void* p) {
  Registry& r = TheRegistry();
  std::lock_guard<xlplat::SpinLock> g(r.lock);
  if (r.live.Remove(p)) Removed(p);
}

bool detail::RegLookUp(const void* p, Kind k, std::uint64_t removals) {
  Registry& r = TheRegistry();
  std::lock_guard<xlplat::SpinLock> g(r.lock);
  const bool is = r.live.Is(p, k);
  if (is) t_last.Keep(p, k, removals);
  return is;
}

std::size_t RegCount() {
  Registry& r = TheRegistry();
  std::lock_guard<xlplat::SpinLock> g(r.lock);
  return r.live.Count();
}

}  // namespace xleng
