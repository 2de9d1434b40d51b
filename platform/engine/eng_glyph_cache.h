// The engine's font cache: the glyphs of a face realised at one size, transform, simulation and
// rendering mode (a strike) are made once and served to every font of the process realised the
// same way. Strikes no font holds are dropped, least recently used first, once the cache holds
// more than its limit. Every call is made under the font lock.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/eng_path.h"
#include "plat/engine.h"

namespace xleng {

struct FontFile;

// What a glyph is realised for. Each stage is made only when first asked for.
enum class GlyphNeed { Metrics, Bits, Outline };

struct GlyphEntry {
  GLYPHDATA gd{};      // with the glyph's bits
  GLYPHDATA gdPath{};  // the same metrics with the glyph's outline
  std::vector<BYTE> bits;  // GLYPHBITS block
  EngPath* path = nullptr;
  bool haveBits = false;
  bool haveMetrics = false;
  bool haveInk = false;  // gd.rclInk is the box of the glyph's bits
};

// How a strike renders: the only mode the engine realises is one bit a pixel.
enum class GlyphRendering : unsigned { Mono1Bpp = 1 };

struct StrikeKey {
  const FontFile* file = nullptr;
  FLOATL m[4] = {};  // the font-to-device transform's matrix (no translation)
  FLONG sim = 0;     // FO_SIM_BOLD, FO_SIM_ITALIC
  GlyphRendering rendering = GlyphRendering::Mono1Bpp;
};

// Entries never move and are never removed while the strike lives: a glyph's records stay valid
// as long as a font holds the strike.
struct GlyphStrike {
  std::unordered_map<HGLYPH, GlyphEntry> glyphs;
  std::vector<BYTE> glyphAttrs;  // FD_GLYPHATTR of the face, made on first request
  std::size_t bytes = 0;         // what the strike's glyphs hold, as counted against the limit
  bool cached = false;
  ~GlyphStrike();
};

// The strike of a realisation: the cached one, or a new one (entered in the cache unless the
// cache is off, in which case every font gets a strike of its own).
std::shared_ptr<GlyphStrike> AcquireStrike(const StrikeKey& key);
// Counts what a strike's glyphs grew by, then trims the cache to its limit.
void NoteStrikeGrowth(GlyphStrike& strike, std::size_t bytes);
// The bytes a glyph entry holds, for the count.
std::size_t GlyphEntryBytes(const GlyphEntry& e);

}  // namespace xleng
