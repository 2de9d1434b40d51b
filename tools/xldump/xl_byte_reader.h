// Bounded reads of fixed-width numbers from outside bytes. Callers check room first; every read
// returns 0 rather than reach past the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace xldump {

// A view over bytes owned elsewhere, which must outlive the reader. Byte order is passed with each
// wider read because it belongs to the stream being decoded, not to the reader.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint64_t size() const { return bytes_.size(); }
  // Subtracts rather than adds, because offset + count could wrap: offset 10 with a count of 2^64
  // - 1 would sum to 9 and seem to fit.
  bool has(uint64_t offset, uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  uint8_t u8(uint64_t offset) const { return offset < bytes_.size() ? bytes_[offset] : 0; }
  uint16_t u16(uint64_t offset, bool littleEndian) const {
    if (!has(offset, 2)) return 0;
    const uint8_t* p = bytes_.data() + offset;
    // The bytes 01 02 give 0x0201 in little-endian order and 0x0102 in big-endian order.
    return littleEndian ? static_cast<uint16_t>(p[0] | p[1] << 8) : static_cast<uint16_t>(p[0] << 8 | p[1]);
  }
  uint32_t u32(uint64_t offset, bool littleEndian) const {
    if (!has(offset, 4)) return 0;
    const uint8_t* p = bytes_.data() + offset;
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return littleEndian ? (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24)
                        : (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]});
  }
  float real32(uint64_t offset, bool littleEndian) const {
    uint32_t bits = u32(offset, littleEndian);
    float value;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  bool startsWith(uint64_t offset, const char* text, uint64_t length) const {
    return has(offset, length) && std::memcmp(bytes_.data() + offset, text, length) == 0;
  }
  // All or nothing: a range that does not fit gives an empty span, not a shortened one.
  std::span<const uint8_t> slice(uint64_t offset, uint64_t count) const {
    return has(offset, count) ? bytes_.subspan(offset, count) : std::span<const uint8_t>();
  }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace xldump
