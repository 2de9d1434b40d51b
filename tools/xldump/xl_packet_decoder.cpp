/*
 * Turns the bytes of one packet into a Packet and reports deviations from the expected form
 * through a callback instead of stopping at them. DecodePacketAt reads the fixed header, copies
 * the data bytes, checks the header fields against each other, then picks a body decoder by
 * opcode. The body decoders rely on that order: the declared length is already known to lie inside
 * the input, so they only check their own fields against packet.length. Two of them share a helper
 * that reads length-prefixed strings.
 */
#include "tools/xldump/xl_packet_decoder.h"

#include <cstdio>
#include <string>

namespace xldump {
namespace {

// Passed as the reader's byte-order argument, where true selects little-endian; the tag in the
// packet header is the one field read that way.
constexpr bool kBigEndian = false;

// Both values are passed as unsigned long long, so a format must use %llu or %llX whatever the
// field's own width. A format with one placeholder ignores b, and text beyond 159 characters is
// cut.
std::string Format(const char* format, unsigned long long a, unsigned long long b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Checks that the data of a fixed-form packet has exactly its size.
void ExpectLength(const Packet& packet, uint16_t expected, const ReportError& report) {
  if (packet.length != expected) {
    report(packet.offset + 8, Format("packet opcode %llu carries %llu data bytes", packet.opcode, packet.length) +
                                  Format(", expected %llu", expected));
  }
}

// The first two data bytes are the attribute number and the rest is its value, so a length of
// exactly 2 gives an empty value.
void DecodeSingleAttribute(const ByteReader& in, uint64_t dataStart, Packet& packet, const ReportError& report) {
  if (packet.length < 2) {
    report(packet.offset + 8, "attribute packet without an attribute number");
    return;
  }
  PacketAttribute attribute;
  attribute.id = in.u16(dataStart, kBigEndian);
  attribute.offset = dataStart;
  attribute.value.assign(packet.data.begin() + 2, packet.data.end());
  packet.attributes.push_back(std::move(attribute));
}

void DecodeAttributeList(const ByteReader& in, uint64_t dataStart, Packet& packet, const ReportError& report) {
  if (packet.length < 2) {
    report(packet.offset + 8, "attribute list without its entry count");
    return;
  }
  packet.listCount = in.u16(dataStart, kBigEndian);
  uint64_t at = dataStart + 2;
  const uint64_t end = dataStart + packet.length;
  // The byte length drives the walk, not listCount. With 12 data bytes, 2 go to the count and one
  // entry with a 6-byte value takes the other 4 + 6.
  while (at < end) {
    if (end - at < 4) {
      report(at, "attribute-list entry header runs past the packet");
      return;
    }
    PacketAttribute attribute;
    attribute.id = in.u16(at, kBigEndian);
    attribute.offset = at;
    const uint16_t valueLength = in.u16(at + 2, kBigEndian);
    // The check above guarantees at least 4 bytes here, so the unsigned subtraction cannot wrap.
    if (valueLength > end - at - 4) {
      report(at, Format("attribute-list entry %llu declares %llu value bytes past the packet", attribute.id, valueLength));
      return;
    }
    auto value = in.slice(at + 4, valueLength);
    attribute.value.assign(value.begin(), value.end());
    packet.attributes.push_back(std::move(attribute));
    at += 4 + uint64_t{valueLength};
  }
  // Reached only when the entries end exactly at the packet's end; the early returns above skip
  // this comparison.
  if (packet.attributes.size() != packet.listCount) {
    report(dataStart, Format("attribute list counts %llu entries but holds %llu", packet.listCount,
                             packet.attributes.size()));
  }
}

void DecodeBlock(const ByteReader& in, uint64_t dataStart, Packet& packet, const ReportError& report) {
  if (packet.length < 1) {
    report(packet.offset + 8, "block packet without its kind byte");
    return;
  }
  packet.blockKind = in.u8(dataStart);
  // The payload is kept as a position in the input, not copied again; a packet of just the kind
  // byte gives size 0.
  if (packet.blockKind == 1) {
    packet.blockPayloadOffset = dataStart + 1;
    packet.blockPayloadSize = packet.length - 1u;
  } else if (packet.blockKind == 6) {
    // The preamble is the kind byte and two 32-bit values: 1 + 4 + 4 = 9.
    if (packet.length < 9) {
      report(dataStart, "form block packet shorter than its 9-byte preamble");
      return;
    }
    packet.formA = in.u32(dataStart + 1, kBigEndian);
    packet.formB = in.u32(dataStart + 5, kBigEndian);
    packet.blockPayloadOffset = dataStart + 9;
    packet.blockPayloadSize = packet.length - 9u;
  } else {
    report(dataStart, Format("unknown block kind %llu", packet.blockKind));
  }
}

// Short strings (a length byte and its text) from `at` that must fill the packet exactly.
void DecodeShortStrings(const ByteReader& in, uint64_t at, uint64_t end, size_t count, Packet& packet,
                        const ReportError& report) {
  for (size_t i = 0; i < count; ++i) {
    if (at >= end) {
      report(at, "user-strings packet ends before its strings");
      return;
    }
    const uint8_t n = in.u8(at);
    // The length byte itself takes one of the remaining bytes: with 5 left, n = 4 fits and n = 5
    // is reported.
    if (n > end - at - 1) {
      report(at, Format("short string of %llu bytes runs past the packet", n));
      return;
    }
    auto text = in.slice(at + 1, n);
    packet.strings.emplace_back(text.begin(), text.end());
    at += 1 + uint64_t{n};
  }
  if (at != end) report(at, Format("%llu bytes after the user strings", end - at));
}

void DecodeUserStrings(const ByteReader& in, uint64_t dataStart, Packet& packet, const ReportError& report) {
  const uint64_t end = dataStart + packet.length;
  if (packet.length < 6) {
    report(packet.offset + 8, "user-strings packet shorter than its 6-byte preamble");
    return;
  }
  // The first four data bytes are not interpreted here; they remain available in packet.data.
  packet.stringsKind = in.u16(dataStart + 4, kBigEndian);
  if (packet.stringsKind == 0x2000) {
    DecodeShortStrings(in, dataStart + 6, end, 3, packet, report);
  } else if (packet.stringsKind == 143) {
    // This kind has a 16-bit value before its strings, which therefore start at byte 8 instead of
    // 6.
    if (packet.length < 8) {
      report(packet.offset + 8, "user-strings packet without its value word");
      return;
    }
    packet.stringsValue = in.u16(dataStart + 6, kBigEndian);
    DecodeShortStrings(in, dataStart + 8, end, 2, packet, report);
  } else {
    report(dataStart + 4, Format("unknown user-strings kind %llu", packet.stringsKind));
  }
}

}  // namespace

// Attributes and strings are appended without being cleared first, so pass a fresh Packet for each
// call; leftovers would also upset the attribute-list count check.
uint64_t DecodePacketAt(const ByteReader& in, uint64_t offset, Packet& packet, const ReportError& report) {
  if (!in.has(offset, kPacketHeaderSize)) {
    report(offset, Format("truncated packet header: %llu of 20 bytes", in.size() - offset));
    return 0;
  }
  packet.offset = offset;
  packet.version = in.u8(offset + 2);
  packet.flags = in.u8(offset + 3);
  packet.opcode = in.u16(offset + 4, kBigEndian);
  packet.marker = in.u16(offset + 6, kBigEndian);
  packet.length = in.u16(offset + 8, kBigEndian);
  packet.userCode = in.u32(offset + 10, kBigEndian);
  packet.passwordCode = in.u32(offset + 14, kBigEndian);
  packet.tag = in.u16(offset + 18, true);
  const uint64_t dataStart = offset + kPacketHeaderSize;
  // On this failure the header fields are already filled in, but data is not.
  if (!in.has(dataStart, packet.length)) {
    report(offset, Format("truncated packet: %llu data bytes declared, %llu left", packet.length,
                          in.size() - dataStart));
    return 0;
  }
  auto data = in.slice(dataStart, packet.length);
  packet.data.assign(data.begin(), data.end());

  if (packet.version != 0x10) report(offset + 2, Format("packet version byte 0x%02llX, expected 0x10", packet.version));
  if (packet.marker != 1) report(offset + 6, Format("packet bytes 6-7 hold 0x%04llX, expected 0x0001", packet.marker));
  // Only bits 0x08 (tag present) and 0x02 (last block) are known: 0x0B leaves 0x01 after masking
  // and is reported.
  if (packet.flags & ~0x0Au) report(offset + 3, Format("unknown packet flags 0x%02llX", packet.flags));
  // Checked both ways: a nonzero tag without the flag is reported, and so is the flag with a zero
  // tag.
  if (((packet.flags & 0x08) != 0) != (packet.tag != 0)) {
    report(offset + 3, "packet tag flag and tag disagree");
  }
  if ((packet.flags & 0x02) && packet.opcode != 26) report(offset + 3, "last-block flag on a packet that is no block");

  switch (packet.opcode) {
    case 17: ExpectLength(packet, 13, report); break;
    case 19: ExpectLength(packet, 1, report); break;
    case 20: case 23: ExpectLength(packet, 4, report); break;
    case 22: case 25: ExpectLength(packet, 0, report); break;
    case 18: case 21: case 24: DecodeSingleAttribute(in, dataStart, packet, report); break;
    case 107: DecodeAttributeList(in, dataStart, packet, report); break;
    case 26: DecodeBlock(in, dataStart, packet, report); break;
    case 29: DecodeUserStrings(in, dataStart, packet, report); break;
    default: report(offset + 4, Format("unknown packet opcode %llu", packet.opcode)); break;
  }
  // Errors inside the body do not change the result, so the caller can still step to the next
  // packet.
  return kPacketHeaderSize + uint64_t{packet.length};
}

}  // namespace xldump
