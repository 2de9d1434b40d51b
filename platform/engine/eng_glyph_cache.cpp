#include "platform/engine/eng_glyph_cache.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/engine/eng_font.h"
#include "plat/engine_control.h"

namespace xleng {

namespace {

constexpr std::size_t kDefaultLimit = 8u << 20;
constexpr std::size_t kPathPointBytes = sizeof(POINTFIX) + 1;  // a point and its Bézier mark
constexpr std::size_t kFigureBytes = sizeof(Figure);

// A realisation compared by the bits of its transform: two fonts share glyphs only when the
// engine would compute exactly the same ones for both.
using KeyBits = std::tuple<const FontFile*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, FLONG, unsigned>;

KeyBits Bits(const StrikeKey& k) {
  return KeyBits{k.file,
                 std::bit_cast<std::uint32_t>(k.m[0]),
                 std::bit_cast<std::uint32_t>(k.m[1]),
                 std::bit_cast<std::uint32_t>(k.m[2]),
                 std::bit_cast<std::uint32_t>(k.m[3]),
                 k.sim,
                 static_cast<unsigned>(k.rendering)};
}

// The limit a process starts with: XL_GLYPH_CACHE in bytes (0: no cache), else the default.
std::size_t StartingLimit() {
  const char* v = std::getenv("XL_GLYPH_CACHE");
  if (v == nullptr || v[0] == 0) return kDefaultLimit;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(v, &end, 10);
  return end != v && *end == 0 ? static_cast<std::size_t>(n) : kDefaultLimit;
}

struct Cache {
  std::size_t limit = StartingLimit();
  std::size_t bytes = 0;  // of the strikes in the cache
  // Most recently acquired first.
  std::list<std::pair<KeyBits, std::shared_ptr<GlyphStrike>>> strikes;
  std::map<KeyBits, decltype(strikes)::iterator> index;
};

Cache& TheCache() {
  static Cache* c = new Cache();  // never destroyed: fonts may be released during static teardown
  return *c;
}

// Drops strikes that no font holds, oldest first, until the cache is within its limit.
void Trim(Cache& c) {
  for (auto it = c.strikes.end(); c.bytes > c.limit && it != c.strikes.begin();) {
    --it;
    if (it->second.use_count() > 1) continue;  // a font still hands out its glyphs
    GlyphStrike& s = *it->second;
    c.bytes -= s.bytes;
    s.cached = false;
    c.index.erase(it->first);
    it = c.strikes.erase(it);
  }
}

void Empty(Cache& c) {
  for (auto& [key, s] : c.strikes) s->cached = false;
  c.strikes.clear();
  c.index.clear();
  c.bytes = 0;
}

}  // namespace

GlyphStrike::~GlyphStrike() {
  for (auto& [hg, e] : glyphs) FreePath(e.path);
}

std::size_t GlyphEntryBytes(const GlyphEntry& e) {
  std::size_t n = sizeof(GlyphEntry) + sizeof(HGLYPH) + e.bits.capacity();
  if (e.path != nullptr) {
    n += sizeof(EngPath);
    for (const Figure& f : e.path->figures) n += kFigureBytes + f.pts.capacity() * kPathPointBytes;
  }
  return n;
}

std::shared_ptr<GlyphStrike> AcquireStrike(const StrikeKey& key) {
  Cache& c = TheCache();
  if (c.limit == 0) return std::make_shared<GlyphStrike>();
  const KeyBits k = Bits(key);
  if (auto at = c.index.find(k); at != c.index.end()) {
    c.strikes.splice(c.strikes.begin(), c.strikes, at->second);
    return at->second->second;
  }
  auto strike = std::make_shared<GlyphStrike>();
  strike->cached = true;
  c.strikes.emplace_front(k, strike);
  c.index.emplace(k, c.strikes.begin());
  Trim(c);
  return strike;
}

void NoteStrikeGrowth(GlyphStrike& strike, std::size_t bytes) {
  strike.bytes += bytes;
  if (!strike.cached) return;
  Cache& c = TheCache();
  c.bytes += bytes;
  Trim(c);
}

}  // namespace xleng

VOID EngCtl_SetGlyphCacheLimit(SIZE_T cjLimit) {
  std::lock_guard<std::mutex> g(xleng::FontLock());
  xleng::Cache& c = xleng::TheCache();
  c.limit = cjLimit;
  if (cjLimit == 0) xleng::Empty(c);
  else xleng::Trim(c);
}

SIZE_T EngCtl_GlyphCacheBytes() {
  std::lock_guard<std::mutex> g(xleng::FontLock());
  return xleng::TheCache().bytes;
}
