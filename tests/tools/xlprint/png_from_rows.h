// 8-bit RGB PNG files made byte by byte from rows as a file stores them (each its filter byte,
// then its bytes), so that a test can choose every filter byte and damage any checksum on purpose.
// The deflate stream, its Adler-32 and the chunks' CRCs come from zlib.
#pragma once

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pngrows {

// Bytes of filtered rows that a simple generator makes up: every byte is a valid filtered byte.
inline std::vector<uint8_t> MadeUpRows(uint32_t width, uint32_t height, uint32_t seed) {
  std::vector<uint8_t> rows(static_cast<size_t>(3 * width + 1) * height);
  for (size_t i = 0; i < rows.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    rows[i] = static_cast<uint8_t>(seed >> 24);
  }
  return rows;
}

// Sets the filter byte of each row: row y gets filters[y % count].
inline void SetFilters(std::vector<uint8_t>& rows, uint32_t width, const std::vector<uint8_t>& filters) {
  const size_t stride = 3 * static_cast<size_t>(width) + 1;
  for (size_t y = 0; y * stride < rows.size(); ++y) rows[y * stride] = filters[y % filters.size()];
}

// The rows as one zlib stream (header, deflate data, Adler-32).
inline std::vector<uint8_t> ZlibOf(const std::vector<uint8_t>& rows, int level = 6) {
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, rows.data(), static_cast<uLong>(rows.size()), level) != Z_OK) return {};
  out.resize(size);
  return out;
}

inline void PutBe32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

inline void PutChunk(std::string& out, const char* type, const uint8_t* data, size_t size) {
  PutBe32(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.append(type, 4);
  out.append(reinterpret_cast<const char*>(data), size);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(size + 4));
  PutBe32(out, static_cast<uint32_t>(crc));
}

// A whole file: signature, header, the stream cut into data chunks of `chunkBytes`, end.
inline std::string RgbPngFile(uint32_t width, uint32_t height, const std::vector<uint8_t>& stream,
                              size_t chunkBytes = 8192) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBe32(header, width);
  PutBe32(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filters, not interlaced
  PutChunk(out, "IHDR", reinterpret_cast<const uint8_t*>(header.data()), header.size());
  for (size_t at = 0; at < stream.size(); at += chunkBytes)
    PutChunk(out, "IDAT", stream.data() + at, std::min(chunkBytes, stream.size() - at));
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace pngrows
