// Glyph sets of single-byte code pages: each character's Unicode value and its code as handle.
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "plat/engine.h"

// Builds the FD_GLYPHSET of a code page by converting its bytes one at a time to UTF-16 through
// iconv, sorting the results by character and grouping consecutive characters into runs. The set,
// its runs and its handles share one EngAllocMem block, with each run's phg pointing into that
// block, so a byte copy of the set would still refer to the original. A code page iconv does not
// know gives null; a range in which no byte converts gives a set with no runs.
FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
  if (nFirstChar < 0 || nFirstChar > 255 || cChars <= 0) return nullptr;
  // Cuts the range at code 255: first 200 with count 100 leaves 56.
  cChars = std::min(cChars, 256 - nFirstChar);
  char name[32];
  if (nCodePage == 0 || nCodePage == 1) nCodePage = 1252;
  std::snprintf(name, sizeof(name), "CP%d", nCodePage);
  iconv_t cd = iconv_open("UTF-16LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  std::vector<std::pair<WCHAR, HGLYPH>> map;
  for (INT c = nFirstChar; c < nFirstChar + cChars; ++c) {
    char in[1] = {static_cast<char>(c)};
    unsigned char out[8];
    char* pin = in;
    char* pout = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof(out);
    // Returns the converter to its initial state, so a byte that failed cannot affect the next
    // one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Leaves out bytes with no character of their own, such as the lead byte of a two-byte code,
    // and those that do not give exactly one UTF-16 unit.
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1) || sizeof(out) - outLeft != 2) continue;
    map.emplace_back(static_cast<WCHAR>(out[0] | (out[1] << 8)), static_cast<HGLYPH>(c));
  }
  iconv_close(cd);
  // Entries were added in code order and the sort is stable, so when two codes give the same
  // character the lower code comes first and is the one unique keeps.
  std::stable_sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  map.erase(std::unique(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), map.end());
  // Each run is a start index in map and a length: A, B, C, E become (0, 3) and (3, 1).
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < map.size(); ++i) {
    if (!runs.empty() && map[i].first == map[i - 1].first + 1) ++runs.back().second;
    else runs.emplace_back(i, 1);
  }
  // Room for one WCRUN is kept even with no runs; the handles start right after the run array.
  std::size_t head = offsetof(FD_GLYPHSET, awcrun) + std::max<std::size_t>(runs.size(), 1) * sizeof(WCRUN);
  std::size_t total = head + map.size() * sizeof(HGLYPH);
  auto* gs = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(total), 0));
  if (!gs) return nullptr;
  gs->cjThis = static_cast<ULONG>(total);
  gs->flAccel = GS_8BIT_HANDLES;
  gs->cGlyphsSupported = static_cast<ULONG>(map.size());
  gs->cRuns = static_cast<ULONG>(runs.size());
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(gs) + head);
  for (std::size_t i = 0; i < map.size(); ++i) handles[i] = map[i].second;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    gs->awcrun[r].wcLow = map[runs[r].first].first;
    gs->awcrun[r].cGlyphs = static_cast<USHORT>(runs[r].second);
    gs->awcrun[r].phg = handles + runs[r].first;
  }
  return gs;
}
