/*
 * Reads big-endian fields from a packet value; each read advances through take(), then looks back
 * from the new position.
 */
#include "support/xlstream/xl_packet_readers.h"

namespace xlstream {

bool PacketValueReader::take(size_t count) {
  // Comparing with remaining() avoids an overflowing sum. Failure is sticky and leaves the
  // position unchanged.
  if (failed_ || count > remaining()) {
    failed_ = true;
    return false;
  }
  pos_ += count;
  return true;
}

uint8_t PacketValueReader::byte() { return take(1) ? value_[pos_ - 1] : 0; }

uint16_t PacketValueReader::word() {
  if (!take(2)) return 0;
  return static_cast<uint16_t>(value_[pos_ - 2] << 8 | value_[pos_ - 1]);
}

uint32_t PacketValueReader::dword() {
  if (!take(4)) return 0;
  const uint8_t* p = value_.data() + pos_ - 4;
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

std::string PacketValueReader::shortString() {
  const uint8_t n = byte();
  // If the length byte was missing, n is 0, yet take(0) still fails because failed_ is set.
  if (!take(n)) return {};
  return std::string(reinterpret_cast<const char*>(value_.data() + pos_ - n), n);
}

PacketValueReader::CountedString PacketValueReader::countedString() {
  CountedString s;
  s.code = word();
  s.text = shortString();
  return s;
}

void PacketValueReader::skip(size_t count) { take(count); }

}  // namespace xlstream
