/*
 * Reads font files whole into memory, by path or by seed name under XL_SOURCE_DIR, or under the
 * working directory when that is unset.
 */
#include "tests/pdl/pclxl/fonts/font_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fontdltest {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> SeedFont(const std::string& name) {
  const char* root = std::getenv("XL_SOURCE_DIR");
  return ReadFile(std::string(root ? root : ".") + "/fuzz/truetype_reader/corpus/" + name);
}

}  // namespace fontdltest
