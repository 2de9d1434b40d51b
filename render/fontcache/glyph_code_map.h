// Glyph code maps: how a 16-bit character code becomes one of a printer font's 1024 glyph ids.
// Frequent characters have a fixed (direct) id; all others share the remaining ids through a
// hash table filled as glyphs are downloaded.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD kGlyphRangeDirect = 0;
inline constexpr DWORD kGlyphRangeHashed = 1;

struct GlyphCodeRange {
  DWORD kind;                      // kGlyphRangeDirect or kGlyphRangeHashed
  WORD firstCode, lastCode;        // inclusive
  WORD firstGlyphId, lastGlyphId;  // a hashed range: the first hashed id .. 1023
};

struct GlyphCodeMap {
  DWORD id;
  DWORD glyphIdSpace;
  DWORD bytesPerChar;
  WORD directIds;
  WORD hashEntries;
  DWORD rangeCount;
  const GlyphCodeRange* ranges;  // ascending, gap-free from 0x0000 to 0xFFFF
};

// Map J (the Japanese system locale) and map W (every other system).
const GlyphCodeMap& DLC_CodeMapJ();
const GlyphCodeMap& DLC_CodeMapW();
// The range holding a code, or null.
const GlyphCodeRange* DLC_FindRange(const GlyphCodeMap* map, WORD code);
