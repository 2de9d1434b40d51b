/*
 * Takes a downloaded TrueType font apart and joins it again as one font file. The header is split
 * into tagged segments, a table directory becomes a map of tables, and character downloads become
 * a map of glyph data by id; the two maps are then written out together. The functions share no
 * state, so the caller passes each result on. Numbers are read and written high byte first.
 */
#include "tests/pdl/pclxl/fonts/sfnt_rebuild.h"

namespace fontdltest {
namespace {

uint32_t U32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t U16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
void Add16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Add32(std::vector<uint8_t>& b, uint32_t v) {
  Add16(b, uint16_t(v >> 16));
  Add16(b, uint16_t(v));
}

}  // namespace

HeaderSegments ParseHeader(const std::vector<uint8_t>& header) {
  HeaderSegments out;
  size_t at = 8;
  while (at + 6 <= header.size()) {
    const std::string tag(header.begin() + long(at), header.begin() + long(at) + 2);
    const uint32_t size = U32(header.data() + at + 2);
    // The end mark is two 0xFF bytes with size 0 and must be the last thing in the header, or ok
    // stays false.
    if (uint8_t(tag[0]) == 0xFF && uint8_t(tag[1]) == 0xFF) {
      out.ok = size == 0 && at + 6 == header.size();
      return out;
    }
    // The loop condition keeps this subtraction from going below zero. A size that runs over ends
    // the parse with the earlier segments kept.
    if (size > header.size() - at - 6) return out;
    out.segments[tag].assign(header.begin() + long(at) + 6, header.begin() + long(at + 6 + size));
    at += 6 + size;
  }
  return out;
}

std::map<uint32_t, std::vector<uint8_t>> GtTables(const std::vector<uint8_t>& gt) {
  std::map<uint32_t, std::vector<uint8_t>> tables;
  if (gt.size() < 12) return tables;
  const uint16_t n = U16(gt.data() + 4);
  if (12 + 16ull * n > gt.size()) return {};
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t* e = gt.data() + 12 + 16 * i;
    const uint32_t tag = U32(e), offset = U32(e + 8), length = U32(e + 12);
    if (tag == 0x67646972) continue;  // gdir
    // Added in 64 bits so that a large offset plus length cannot wrap past the check. One bad
    // entry drops the tables already read.
    if (uint64_t(offset) + length > gt.size()) return {};
    tables[tag].assign(gt.begin() + offset, gt.begin() + offset + length);
  }
  return tables;
}

std::map<uint16_t, std::vector<uint8_t>> CharGlyphs(const std::vector<xlstream::CharDownload>& chars,
                                                    const std::string& fontName) {
  std::map<uint16_t, std::vector<uint8_t>> glyphs;
  for (const auto& c : chars) {
    if (c.fontName != fontName || c.data.size() < 6 || c.data[0] != 1) continue;
    // The glyph id is the last two bytes of the character header: bytes 8 and 9 for class 1,
    // otherwise 4 and 5.
    const size_t header = c.data[1] == 1 ? 10 : 6;
    if (c.data.size() < header) continue;
    const uint16_t id = U16(c.data.data() + header - 2);
    glyphs[id].assign(c.data.begin() + long(header), c.data.end());
  }
  return glyphs;
}

std::vector<uint8_t> BuildSfnt(std::map<uint32_t, std::vector<uint8_t>> tables,
                               const std::map<uint16_t, std::vector<uint8_t>>& glyphs) {
  const std::vector<uint8_t>& maxp = tables[0x6D617870];
  const uint16_t count = maxp.size() >= 6 ? U16(maxp.data() + 4) : 0;
  std::vector<uint8_t> glyf, loca;
  // Writes count + 1 offsets, the last being the end of 'glyf'. A glyph that was not downloaded
  // gets no data: with 5 bytes for glyph 0 and none for glyph 1, 'loca' is 0, 8, 8. The 32-bit
  // counter lets the loop end when count is 65535.
  for (uint32_t g = 0; g <= count; ++g) {
    Add32(loca, uint32_t(glyf.size()));
    if (g == count) break;
    auto it = glyphs.find(uint16_t(g));
    if (it == glyphs.end()) continue;
    glyf.insert(glyf.end(), it->second.begin(), it->second.end());
    while (glyf.size() % 4) glyf.push_back(0);
  }
  tables[0x676C7966] = glyf;
  tables[0x6C6F6361] = loca;
  // Looked up before the tables are counted, because operator[] adds an empty table where there is
  // none.
  std::vector<uint8_t>& head = tables[0x68656164];
  if (head.size() >= 52) head[50] = 0, head[51] = 1;  // long offsets
  std::vector<uint8_t> out;
  Add32(out, 0x00010000);
  Add16(out, uint16_t(tables.size()));
  Add16(out, 0);
  Add16(out, 0);
  Add16(out, 0);
  // Table data starts after the 12-byte header and the directory, at 60 for three tables. The
  // lengths written leave out the padding.
  uint32_t offset = uint32_t(12 + 16 * tables.size());
  std::vector<uint8_t> data;
  for (const auto& [tag, bytes] : tables) {
    Add32(out, tag);
    Add32(out, 0);
    Add32(out, offset + uint32_t(data.size()));
    Add32(out, uint32_t(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
    while (data.size() % 4) data.push_back(0);
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace fontdltest
