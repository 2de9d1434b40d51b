// Job-attribute packets: the 20-byte big-endian header, each opcode's data, attribute lists, and
// the page stream framed in block packets (joined across blocks, offsets kept in the file).
#include <gtest/gtest.h>

#include "tests/tools/xldump/xl_fixture_bytes.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"

namespace xldump {
namespace {

using xltest::Block;
using xltest::Bytes;
using xltest::Cat;
using xltest::Packet;
using xltest::Text;

// Header layout as set and read here: flags at 3, user code at 10-13, password code at 14-17, tag
// at 18-19. Both codes are high byte first: 04 D2 is 1234 and 16 2E is 5678.
TEST(DecodesPacket, HeaderFieldsBigEndian) {
  Bytes p = Packet(21, {0x07, 0xD7, 0x00, 0x02});
  // A login template: user code 1234, password code 5678, and a tag with its flag.
  p[3] = 0x08;
  p[10] = 0x00, p[11] = 0x00, p[12] = 0x04, p[13] = 0xD2;
  p[14] = 0x00, p[15] = 0x00, p[16] = 0x16, p[17] = 0x2E;
  // The tag is the exception to the byte order: 34 12 reads as 0x1234, low byte first. Flag 0x08
  // above goes with it, as a flag without its tag is refused.
  p[18] = 0x34, p[19] = 0x12;
  const Decoding d = Decode(p);
  ASSERT_TRUE(d.ok()) << FormatErrors(d);
  ASSERT_EQ(d.packets.size(), 1u);
  // The qualified name is needed because the using-declaration above makes plain Packet the
  // fixture function that builds bytes.
  const xldump::Packet& packet = d.packets[0];
  EXPECT_EQ(packet.version, 0x10);
  EXPECT_EQ(packet.flags, 0x08);
  EXPECT_EQ(packet.opcode, 21);
  EXPECT_EQ(packet.marker, 1);
  // The length covers the two bytes of the attribute number as well as its value: 07 D7 is 2007,
  // and 00 02 is what remains as the value.
  EXPECT_EQ(packet.length, 4);
  EXPECT_EQ(packet.userCode, 1234u);
  EXPECT_EQ(packet.passwordCode, 5678u);
  EXPECT_EQ(packet.tag, 0x1234);
  ASSERT_EQ(packet.attributes.size(), 1u);
  EXPECT_EQ(packet.attributes[0].id, 2007);
  EXPECT_EQ(packet.attributes[0].offset, 20u);
  EXPECT_EQ(packet.attributes[0].value, (Bytes{0x00, 0x02}));
  EXPECT_EQ(FormatListing(d).find("5678"), std::string::npos);  // the password code is not listed
}

TEST(DecodesPacket, ListingHidesTheSecurePrintPassword) {
  // Attribute 19 (00 13) with a value of five bytes: a count of 4 and four digits. The decoder
  // keeps them, while the listing shows just the size.
  const Decoding d = Decode(Packet(18, {0x00, 0x13, 0x04, '9', '8', '7', '6'}));
  ASSERT_TRUE(d.ok()) << FormatErrors(d);
  EXPECT_EQ(d.packets[0].attributes[0].value, (Bytes{0x04, '9', '8', '7', '6'}));
  const std::string listing = FormatListing(d);
  EXPECT_EQ(listing.find("9876"), std::string::npos) << listing;
  // The digits must not come through as a hex dump either; 39 38 are the codes of '9' and '8'.
  EXPECT_EQ(listing.find("39 38"), std::string::npos) << listing;
  EXPECT_NE(listing.find("attribute 19 [5] ****"), std::string::npos) << listing;
}

TEST(DecodesPacket, EveryFixedFormOpcode) {
  const Bytes bytes = Cat({Packet(17, {0, 0, 0, 0, 0x02, 0x80, 0x00, 0x00, 0x2A, 0, 0, 0, 0}),
                           Packet(19, {0x00}), Packet(20, {0, 0, 0, 0}), Packet(22, {}), Packet(23, {0, 0, 0, 0}),
                           Packet(25, {})});
  const Decoding d = Decode(bytes);
  ASSERT_TRUE(d.ok()) << FormatErrors(d);
  ASSERT_EQ(d.packets.size(), 6u);
  std::vector<uint16_t> opcodes;
  for (const auto& p : d.packets) opcodes.push_back(p.opcode);
  EXPECT_EQ(opcodes, (std::vector<uint16_t>{17, 19, 20, 22, 23, 25}));
  EXPECT_EQ(d.packets[0].data[4], 0x02);
  // 20 header bytes and 13 data bytes put the second packet at 33. The opcodes without data take
  // just their 20 bytes.
  EXPECT_EQ(d.packets[1].offset, 33u);
}

TEST(DecodesPacket, SingleAttributesOfTheThreeAttributeOpcodes) {
  const Bytes bytes = Cat({Packet(18, {0x00, 0x04, 0x00, 0x11, 0x03, 'a', 'b', 'c'}),
                           Packet(24, {0x00, 0x2E, 0x03, 0x02, 'X', 'L', 0x00})});
  const Decoding d = Decode(bytes);
  ASSERT_TRUE(d.ok()) << FormatErrors(d);
  ASSERT_EQ(d.packets.size(), 2u);
  EXPECT_EQ(d.packets[0].attributes[0].id, 4);
  EXPECT_EQ(d.packets[0].attributes[0].value, (Bytes{0x00, 0x11, 0x03, 'a', 'b', 'c'}));
  EXPECT_EQ(d.packets[1].attributes[0].id, 46);
  // The first packet is 20 + 8 = 28 bytes long. An attribute's offset points at its number, the
  // first data byte, which is 20 further on.
  EXPECT_EQ(d.packets[1].attributes[0].offset, 28u + 20u);
}

TEST(DecodesPacket, AttributeListEntries) {
  // After the two-byte count, each entry is a two-byte number, a two-byte value size and the
  // value. The first entry starts at 22 and takes 2 + 2 + 1 = 5 bytes, so the second starts at 27.
  const Bytes list = Packet(107, {0x00, 0x02,                                   // two entries
                                  0x00, 0xF0, 0x00, 0x01, 0x01,                 // 240: mode 1
                                  0x00, 0x04, 0x00, 0x06, 0x00, 0x11, 0x03, 'a', 'b', 'c'});
  const Decoding d = Decode(list);
  ASSERT_TRUE(d.ok()) << FormatErrors(d);
  const xldump::Packet& p = d.packets[0];
  EXPECT_EQ(p.listCount, 2);
  ASSERT_EQ(p.attributes.size(), 2u);
  EXPECT_EQ(p.attributes[0].id, 240);
  EXPECT_EQ(p.attributes[0].offset, 22u);
  EXPECT_EQ(p.attributes[0].value, (Bytes{0x01}));
  EXPECT_EQ(p.attributes[1].id, 4);
  EXPECT_EQ(p.attributes[1].value.size(), 6u);
  ASSERT_NE(p.find(240), nullptr);
  // A number missing from the list gives a null pointer, so callers have to test the result of
  // find() before using it.
  EXPECT_EQ(p.find(241), nullptr);
}

TEST(DecodesPacket, UserStringsInBothForms) {
  // Four bytes precede the kind. After kind 0x2000 the strings follow at once; after kind 143 (00
  // 8F) a two-byte value comes first, here 7. Each string has a one-byte length in front, and a
  // length of 0 is kept as an empty string.
  const Bytes bytes = Cat({Packet(29, {0, 0, 0, 0, 0x20, 0x00, 1, 'u', 4, 'n', 'a', 'm', 'e', 0}),
                           Packet(29, {0, 0, 0, 0, 0x00, 0x8F, 0x00, 0x07, 2, 'a', 'b', 1, 'c'})});
  const Decoding d = Decode(bytes);
  ASSERT_TRUE(d.ok()) << FormatErrors(d);
  EXPECT_EQ(d.packets[0].stringsKind, 0x2000);
  EXPECT_EQ(d.packets[0].strings, (std::vector<std::string>{"u", "name", ""}));
  EXPECT_EQ(d.packets[1].stringsKind, 143);
  EXPECT_EQ(d.packets[1].stringsValue, 7);
  EXPECT_EQ(d.packets[1].strings, (std::vector<std::string>{"ab", "c"}));
}

// The page stream of a packet-framed job, cut into blocks at awkward places.
TEST(DecodesFramedStream, JoinsBlocksAndMapsOffsetsIntoTheFile) {
  const Bytes stream = Cat({Text(") HP-PCL XL;3;0;Comment\n"), xltest::kBeginSession, xltest::kOpenDataSource,
                            xltest::kBeginPage, xltest::kEndPage, xltest::kCloseDataSource, xltest::kEndSession});
  const size_t cut = 24 + 7;  // inside BeginSession's UnitsPerMeasure value
  const Bytes first(stream.begin(), stream.begin() + cut);
  const Bytes rest(stream.begin() + cut, stream.end());
  const Bytes sections = Cat({Packet(20, {0, 0, 0, 0}), Packet(21, {0x07, 0xD7, 0x00, 0x01}), Packet(23, {0, 0, 0, 0})});
  // A packet with opcode 25 stands between the two halves of BeginSession, and an empty block
  // follows the stream. Neither may break the joined stream or shift the offsets after it.
  const Bytes bytes = Cat({sections, Block(first), Packet(25, {}), Block(rest), Block({}), Packet(22, {}),
                           Packet(19, {0x00})});
  const Decoding d = Decode(bytes);
  ASSERT_TRUE(d.ok()) << FormatErrors(d);
  ASSERT_EQ(d.streamHeaders.size(), 1u);
  EXPECT_TRUE(d.streamHeaders[0].framed);
  // The three sections are 24 bytes each, 72 in all. A block has 20 header bytes and one kind byte
  // before its payload, so the stream starts at 93.
  const uint64_t firstPayload = sections.size() + 21;
  EXPECT_EQ(d.streamHeaders[0].offset, firstPayload);
  ASSERT_EQ(d.operators.size(), 6u);
  const Operator& session = d.operators[0];
  EXPECT_TRUE(session.framed);
  EXPECT_EQ(session.startOffset, firstPayload + 24);
  // The UnitsPerMeasure value began in the first block; the operator byte lies in the second.
  const uint64_t secondPayload = firstPayload + first.size() + 20 + 21;
  // Past the first payload come the 20-byte packet and the 21 bytes that open the next block: 93 +
  // 31 + 41 = 165. BeginSession's operator byte is its sixteenth, and 7 bytes lie in the first
  // block, so it is at 165 + 8 = 173.
  EXPECT_EQ(session.offset, secondPayload + (15 - 7));
  EXPECT_EQ(session.find("UnitsPerMeasure")->value.elements, (std::vector<double>{600, 600}));
  // Items interleave in file order: packets, then the framed header and session, the page-end packet...
  std::vector<ItemKind> kinds;
  for (const ItemRef& item : d.items) kinds.push_back(item.kind);
  // Items are ordered by where they start: BeginSession comes before the opcode 25 packet,
  // although its operator byte lies after it.
  EXPECT_EQ(kinds, (std::vector<ItemKind>{ItemKind::Packet, ItemKind::Packet, ItemKind::Packet, ItemKind::Packet,
                                          ItemKind::StreamHeader, ItemKind::Operator, ItemKind::Packet,
                                          ItemKind::Packet, ItemKind::Operator, ItemKind::Operator,
                                          ItemKind::Operator, ItemKind::Operator, ItemKind::Operator,
                                          ItemKind::Packet, ItemKind::Packet, ItemKind::Packet}));
  EXPECT_EQ(d.packets[3].blockKind, 1);
  // The size counts stream bytes alone, without the kind byte.
  EXPECT_EQ(d.packets[3].blockPayloadSize, first.size());
}

TEST(DecodesFramedStream, FormBlocksCarryTheirTwoValuesAndStreamBytes) {
  const Bytes stream = Cat({Text(") HP-PCL XL;2;0;Comment\n"), xltest::kBeginSession, xltest::kEndSession});
  // Kind 6 is followed by two four-byte values, high byte first: 00 00 0F C5 is 4037. The stream
  // therefore starts at 20 + 1 + 8 = 29, not at 21 as in a block of kind 1.
  const Bytes bytes = Packet(26, Cat({{0x06, 0x00, 0x00, 0x0F, 0xC5, 0x00, 0x00, 0x00, 0x00}, stream}));
  const Decoding d = Decode(bytes);
  ASSERT_TRUE(d.ok()) << FormatErrors(d);
  EXPECT_EQ(d.packets[0].blockKind, 6);
  EXPECT_EQ(d.packets[0].formA, 4037u);
  EXPECT_EQ(d.packets[0].formB, 0u);
  EXPECT_EQ(d.operators.size(), 2u);
  EXPECT_EQ(d.streamHeaders[0].offset, 29u);
}

TEST(DecodesFramedStream, ErrorsInsideBlocksPointAtTheFileByte) {
  const Bytes stream = Cat({Text(") HP-PCL XL;2;0;Comment\n"), xltest::kBeginSession, {0x07}, xltest::kEndSession});
  const Bytes bytes = Cat({Packet(20, {0, 0, 0, 0}), Block(stream)});
  const Decoding d = Decode(bytes);
  ASSERT_FALSE(d.errors.empty());
  // The first packet is 24 bytes, the block's opening 21, the stream header 24 and BeginSession
  // 16, so the bad byte is at 85 in the file, though at 40 in the stream.
  EXPECT_EQ(d.errors[0].offset, 24u + 21u + 24u + 16u);
  EXPECT_EQ(d.errors[0].reason, "unknown tag 0x07");
}

}  // namespace
}  // namespace xldump
