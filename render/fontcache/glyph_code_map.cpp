/*
 * Holds the constant tables that split the 16-bit code space into direct and hashed ranges, and
 * finds the range of a code. The accessors return references to constants, so a cache can keep
 * pointers to them. DLC_FindRange scans a map's ranges in order, and its callers turn the range
 * into a glyph id.
 */
#include "render/fontcache/glyph_code_map.h"

namespace {

constexpr DWORD D = kGlyphRangeDirect;
constexpr DWORD H = kGlyphRangeHashed;

// A direct range maps by offset: 0x3042 lies in 0x3041..0x3093, which starts at id 133, so its id
// is 134.
constexpr GlyphCodeRange kRangesJ[] = {
    {H, 0x0000, 0x001F, 473, 1023}, {D, 0x0020, 0x009F, 0, 127},    {H, 0x00A0, 0x245F, 473, 1023},
    {H, 0x2460, 0x2FFF, 473, 1023}, {D, 0x3000, 0x3002, 128, 130},  {H, 0x3003, 0x300B, 473, 1023},
    {D, 0x300C, 0x300D, 131, 132},  {H, 0x300E, 0x3040, 473, 1023}, {D, 0x3041, 0x3093, 133, 215},
    {H, 0x3094, 0x30A0, 473, 1023}, {D, 0x30A1, 0x30F6, 216, 301},  {H, 0x30F7, 0x30FA, 473, 1023},
    {D, 0x30FB, 0x30FC, 302, 303},  {H, 0x30FD, 0xF8EF, 473, 1023}, {D, 0xF8F0, 0xF8F3, 304, 307},
    {H, 0xF8F4, 0xFF00, 473, 1023}, {D, 0xFF01, 0xFF01, 308, 308},  {H, 0xFF02, 0xFF07, 473, 1023},
    {D, 0xFF08, 0xFF09, 309, 310},  {H, 0xFF0A, 0xFF0B, 473, 1023}, {D, 0xFF0C, 0xFF1B, 311, 326},
    {H, 0xFF1C, 0xFF1E, 473, 1023}, {D, 0xFF1F, 0xFF3A, 327, 354},  {H, 0xFF3B, 0xFF40, 473, 1023},
    {D, 0xFF41, 0xFF5A, 355, 380},  {H, 0xFF5B, 0xFF60, 473, 1023}, {D, 0xFF61, 0xFFBC, 381, 472},
    {H, 0xFFBD, 0xFFFF, 473, 1023},
};

constexpr GlyphCodeRange kRangesW[] = {
    {H, 0x0000, 0x001F, 128, 1023},
    {D, 0x0020, 0x009F, 0, 127},
    {H, 0x00A0, 0xFFFF, 128, 1023},
};

// Direct ids and hash entries together fill the id space: 473 + 551 = 1024 here, 128 + 896 = 1024
// in the next map.
constexpr GlyphCodeMap kMapJ = {2, 1024, 2, 473, 551, sizeof kRangesJ / sizeof kRangesJ[0], kRangesJ};
constexpr GlyphCodeMap kMapW = {2, 1024, 2, 128, 896, sizeof kRangesW / sizeof kRangesW[0], kRangesW};

}  // namespace

const GlyphCodeMap& DLC_CodeMapJ() { return kMapJ; }
const GlyphCodeMap& DLC_CodeMapW() { return kMapW; }

const GlyphCodeRange* DLC_FindRange(const GlyphCodeMap* map, WORD code) {
  if (map == nullptr) return nullptr;
  for (DWORD i = 0; i < map->rangeCount; ++i) {
    const GlyphCodeRange& r = map->ranges[i];
    // This early exit relies on the ranges being in ascending order.
    if (r.firstCode > code) return nullptr;
    if (r.lastCode >= code) return &r;
  }
  return nullptr;
}
