// The printer's resident fonts, in font-number order, with the free font whose metrics stand in
// for each and the PCL selection string the font is chosen by.
#pragma once

#include <cstddef>

namespace fontmetrics {

struct ResidentFace {
  int number;              // device font number, 1-based
  const char* face;        // face name stored in the metrics
  const char* file;        // metric-compatible free font (under /usr/share/fonts)
  int weight;              // 400 regular, 700 bold ...
  bool italic;
  bool fixedPitch;
  int family;              // pitch-and-family high nibble: 0x10 roman, 0x20 swiss, 0x30 modern, 0x40 script, 0x50 decorative
  int charSet;             // 0 ANSI, 2 symbol
  const char* symbolSet;   // PCL symbol set, e.g. "19U"
  int typeface;            // PCL typeface number
  const char* device;      // "PCL" or "PostScript"
};

// Fonts 1..113 (index n - 1).
const ResidentFace* ResidentFaces(std::size_t* count);
// How many fonts the older resource set (type 258) carries: fonts 1..73.
inline constexpr std::size_t kOlderSetCount = 73;

}  // namespace fontmetrics
