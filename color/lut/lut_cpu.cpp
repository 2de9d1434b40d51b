// The processor test of the engine's SIMD path, with an answer tests can force.
#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "color/lut/lut_context.h"

namespace {

constexpr unsigned kFeatureLeaf = 1;
constexpr unsigned kMmxBit = 1u << 23;  // EDX of leaf 1
std::atomic<LONG> g_override{-1};

DWORD AskProcessor() {
#if defined(__x86_64__) || defined(__i386__)
  // Leaf 0 reports the highest leaf; leaf 1 must be within it.
  const unsigned highest = __get_cpuid_max(0, nullptr);
  if (highest < kFeatureLeaf) return 0;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(kFeatureLeaf, &a, &b, &c, &d)) return 0;
  return (d & kMmxBit) != 0 ? 1 : 0;
#else
  return 0;
#endif
}

}  // namespace

DWORD CM_QueryMmx() {
  const LONG forced = g_override.load();
  return forced >= 0 ? static_cast<DWORD>(forced != 0) : AskProcessor();
}

void CM_OverrideMmx(LONG answer) { g_override.store(answer < 0 ? -1 : (answer != 0 ? 1 : 0)); }
