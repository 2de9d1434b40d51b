// Rebuilds a TrueType font from what a job downloaded: the tables of the GT segment of a font
// header and a 'loca' and 'glyf' made of the downloaded characters, for loading with FreeType.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/xlstream/xl_job_view.h"

namespace fontdltest {

struct HeaderSegments {
  std::map<std::string, std::vector<uint8_t>> segments;  // by two-letter tag
  bool ok = false;                                        // every size inside the header, null last
};
// Reads the segments of a downloaded header (after its 8 fixed bytes).
HeaderSegments ParseHeader(const std::vector<uint8_t>& header);

// The tables of a GT segment by tag, without 'gdir'; empty when the directory is damaged.
std::map<uint32_t, std::vector<uint8_t>> GtTables(const std::vector<uint8_t>& gt);

// glyph index -> glyph data of TrueType characters (format 1 class 0 or 1).
std::map<uint16_t, std::vector<uint8_t>> CharGlyphs(const std::vector<xlstream::CharDownload>& chars,
                                                    const std::string& fontName);

// A whole sfnt from GT tables and glyphs; the glyph count is taken from the 'maxp' table.
std::vector<uint8_t> BuildSfnt(std::map<uint32_t, std::vector<uint8_t>> tables,
                               const std::map<uint16_t, std::vector<uint8_t>>& glyphs);

}  // namespace fontdltest
