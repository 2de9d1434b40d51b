#include "platform/engine/eng_registry.h"

#include <mutex>
#include <unordered_map>

namespace xleng {
namespace {
struct Registry {
  std::mutex lock;
  std::unordered_map<const void*, Kind> live;
};
Registry& TheRegistry() {
  static Registry* r = new Registry();  // never destroyed: objects may outlive static teardown
  return *r;
}
}  // namespace

void RegAdd(const void* p, Kind k) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  r.live[p] = k;
}

void RegRemove(const void* p) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  r.live.erase(p);
}

bool RegIs(const void* p, Kind k) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.live.find(p);
  return it != r.live.end() && it->second == k;
}

std::size_t RegCount() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  return r.live.size();
}

}  // namespace xleng
