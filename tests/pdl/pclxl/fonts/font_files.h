// Font files for the font download tests: Debian's fonts and the synthetic seed fonts of the
// reader's fuzz corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontdltest {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
inline constexpr const char* kLiberationMono = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";

std::vector<uint8_t> ReadFile(const std::string& path);  // empty when missing
std::vector<uint8_t> SeedFont(const std::string& name);  // from fuzz/truetype_reader/corpus

}  // namespace fontdltest
