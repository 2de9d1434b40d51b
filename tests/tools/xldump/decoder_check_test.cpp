// Malformed input: each fault is reported at the byte that shows it, with its reason, and the
// decoder neither crashes nor reads past the end on any cut of a valid job.
#include <gtest/gtest.h>

#include "tests/tools/xldump/xl_fixture_bytes.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"

namespace xldump {
namespace {

using xltest::Bytes;
using xltest::Cat;
using xltest::Packet;
using xltest::Text;

// Offset where PjlJob() puts its page content.
constexpr uint64_t kPageContent = 9 + 10 + 26 + 24 + 16 + 9 + 9;

// One malformed input and the first fault it must give. The bytes are a whole file, so the offset
// counts from their first byte and includes any UEL, PJL line or stream header in front.
struct FaultCase {
  // Also becomes the test's name suffix through the lambda at the end of the table, so it must be
  // unique there and hold letters, digits and underscores, with no spaces or dashes.
  const char* label;
  Bytes bytes;
  // Which byte shows the fault depends on its kind: a truncated value is placed at its tag, a
  // missing attribute at the operator byte, and a stream that ends too early at the length of the
  // input.
  uint64_t offset;
  const char* reason;  // the reason begins with this
};

class ReportsFault : public testing::TestWithParam<FaultCase> {};

// Compares the first error alone. The decoder goes on after a fault, so one bad byte may bring
// further errors, and a case makes no claim about those.
TEST_P(ReportsFault, AtItsOffset) {
  const FaultCase& c = GetParam();
  const Decoding d = Decode(c.bytes);
  // This has to be an ASSERT: with no error recorded, errors[0] in the next lines would index an
  // empty vector.
  ASSERT_FALSE(d.ok()) << c.label;
  EXPECT_EQ(d.errors[0].offset, c.offset) << FormatErrors(d);
  // With position 0, rfind can match at the very start and nowhere else, so a result of 0 means
  // "begins with". A table entry may therefore leave off the tail of a long reason.
  EXPECT_EQ(d.errors[0].reason.rfind(c.reason, 0), 0u) << FormatErrors(d);
}

// The char_data_size case puts this definition ahead of its character, and its expected offset
// adds kFontF.size(), so a font header of another length moves both together.
const Bytes kFontF = xltest::FontDefinition("F", xltest::kBitmapFontHeader);
// The attributes of ReadImage without its operator byte: 5 + 5 + 4 = 14 bytes. Cases append 0xB1
// themselves, which puts the operator at 14 and the tag of its embedded data at 15. Values are low
// byte first, so 0xC1 0x01 0x00 is 1.
const Bytes kReadImageHead = {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0, 0x01, 0xF8, 0x65};
// A complete BeginImage, five attributes and the operator 0xB0, 26 bytes in all. That length is
// the literal 26 in the expected offsets of the image cases, so a change here means changing those
// sums too.
const Bytes kBeginImage = {0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x00, 0xF8, 0x62, 0xC1, 0x08, 0x00, 0xF8, 0x6C,
                           0xC1, 0x01, 0x00, 0xF8, 0x6B, 0xD1, 0x08, 0x00, 0x01, 0x00, 0xF8, 0x67, 0xB0};

// Cases that need an open page go through PjlJob() and count from kPageContent; nesting cases
// start from the bare 24-byte stream header, and packet cases count within the 20-byte packet
// header or the data after it. In truncated_data, BeginImage takes 26 bytes, the ReadImage
// attributes 14 and 0xB1 one, so the 0xFA tag is at 26 + 15, and FF 00 00 00 declares 255 bytes.
// In spacing_length_mismatch, TextData takes 4 bytes of array head, 2 letters and 2 bytes of id,
// so XSpacingData starts at 8 and is the one blamed.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ReportsFault,
    testing::Values(
        FaultCase{"unknown_tag", xltest::PjlJob({0x07}), kPageContent, "unknown tag 0x07"},
        FaultCase{"unknown_value_tag", xltest::PjlJob({0xC6, 0x00}), kPageContent, "unknown tag 0xC6"},
        FaultCase{"reserved_operator", xltest::PjlJob({0x45}), kPageContent, "unknown tag 0x45"},
        FaultCase{"truncated_uint32", Cat({xltest::kStreamHeader, {0xC2, 0x01, 0x02}}), 24, "truncated uint32 value"},
        FaultCase{"truncated_array", Cat({xltest::kStreamHeader, {0xC8, 0xC1, 0x05, 0x00, 'a', 'b'}}), 24,
                  "truncated ubyte value: 5 bytes needed, 2 left"},
        FaultCase{"array_length_tag", Cat({xltest::kStreamHeader, {0xC8, 0xC2, 0x01, 0x00, 0x00, 0x00, 'a'}}), 25,
                  "array length must be a ubyte or uint16"},
        FaultCase{"truncated_attribute_id", Cat({xltest::kStreamHeader, {0xC0, 0x01, 0xF9, 0x01}}), 26,
                  "truncated attribute id"},
        FaultCase{"truncated_data",
                  xltest::PjlJob(Cat({kBeginImage, kReadImageHead, {0xB1, 0xFA, 0xFF, 0x00, 0x00, 0x00, 1}})),
                  kPageContent + 26 + 15, "truncated embedded data: 255 bytes declared"},
        FaultCase{"value_without_id", xltest::PjlJob({0xC0, 0x01, 0xC0, 0x02, 0xF8, 0x09, 0x63}), kPageContent,
                  "value without an attribute id"},
        FaultCase{"id_without_value", xltest::PjlJob({0xF8, 0x09, 0x63}), kPageContent,
                  "attribute id 9 without a value"},
        FaultCase{"unknown_attribute", xltest::PjlJob({0xC0, 0x01, 0xF8, 0xFE, 0x63}), kPageContent + 2,
                  "unknown attribute id 254"},
        FaultCase{"missing_required", xltest::PjlJob({0x7A}), kPageContent,
                  "SetPenWidth without its required attribute PenWidth"},
        FaultCase{"missing_one_of_several", xltest::PjlJob({0xC0, 0x00, 0xF8, 0x53, 0x68}), kPageContent + 4,
                  "SetClipRectangle without its required attribute BoundingBox"},
        FaultCase{"attribute_not_taken", xltest::PjlJob({0xC0, 0x02, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x4B, 0x7A}),
                  kPageContent, "SetPenWidth does not take MediaSize"},
        FaultCase{"attribute_twice", xltest::PjlJob({0xC0, 0x01, 0xF8, 0x4B, 0xC0, 0x02, 0xF8, 0x4B, 0x7A}),
                  kPageContent + 4, "SetPenWidth is given PenWidth twice"},
        FaultCase{"spacing_length_mismatch",
                  xltest::PjlJob({0xC8, 0xC1, 0x02, 0x00, 'h', 'i', 0xF8, 0xAB, 0xC8, 0xC1, 0x03, 0x00, 1, 2, 3, 0xF8,
                                  0xAF, 0xA8}),
                  kPageContent + 8, "XSpacingData has 3 elements, TextData 2"},
        FaultCase{"shape_of_point", xltest::PjlJob({0xC1, 0x10, 0x00, 0xF8, 0x4C, 0x6B}), kPageContent,
                  "Point must be an xy pair, found a single value"},
        FaultCase{"shape_of_box", xltest::PjlJob({0xD1, 0x10, 0x00, 0x20, 0x00, 0xF8, 0x42, 0xA0}), kPageContent,
                  "BoundingBox must be a box, found an xy pair"},
        FaultCase{"rgb_length", xltest::PjlJob({0xC8, 0xC1, 0x02, 0x00, 1, 2, 0xF8, 0x0B, 0x63}), kPageContent,
                  "RGBColor has 2 elements, expected 3"},
        FaultCase{"data_not_allowed", xltest::PjlJob({0xC0, 0x01, 0xF8, 0x4B, 0x7A, 0xFB, 0x01, 0x00}),
                  kPageContent + 5, "embedded data where not allowed"},
        FaultCase{"data_missing", xltest::PjlJob(Cat({kBeginImage, kReadImageHead, {0xB1, 0xB2}})),
                  kPageContent + 26 + 14, "ReadImage without its embedded data"},
        FaultCase{"char_data_size",
                  xltest::PjlJob(Cat({kFontF, {0xC8, 0xC1, 0x01, 0x00, 'F', 0xF8, 0xA8, 0x52, 0xC1, 0x41, 0x00, 0xF8,
                                               0xA2, 0xC1, 0x04, 0x00, 0xF8, 0xA3, 0x53, 0xFB, 0x02, 1, 2, 0x54}})),
                  kPageContent + kFontF.size() + 8 + 11, "embedded data of 2 bytes, CharDataSize says 4"},
        FaultCase{"path_points_length",
                  xltest::PjlJob({0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x03, 0xF8, 0x50, 0x9D, 0xFB, 0x04, 0, 0, 0, 0}),
                  kPageContent + 10, "embedded data of 4 bytes for 2 points of 4 bytes"},
        FaultCase{"read_outside_image", xltest::PjlJob(Cat({kReadImageHead, {0xB1, 0xFB, 0x00}})), kPageContent + 14,
                  "ReadImage outside BeginImage ... EndImage"},
        FaultCase{"operator_inside_image", xltest::PjlJob(Cat({kBeginImage, {0x86, 0xB2}})), kPageContent + 26,
                  "PaintPath inside BeginImage ... EndImage"},
        FaultCase{"page_without_end",
                  Cat({xltest::kStreamHeader, xltest::kBeginSession, xltest::kOpenDataSource, xltest::kBeginPage,
                       xltest::kEndSession}),
                  24 + 16 + 9 + 9, "EndSession inside a page"},
        FaultCase{"stream_ends_in_session", Cat({xltest::kStreamHeader, xltest::kBeginSession}), 40,
                  "stream ends inside a session"},
        FaultCase{"operator_outside_session", Cat({xltest::kStreamHeader, {0x85}}), 24, "NewPath outside a session"},
        FaultCase{"end_page_without_begin",
                  Cat({xltest::kStreamHeader, xltest::kBeginSession, xltest::kOpenDataSource, {0x44, 0x49, 0x42}}), 49,
                  "EndPage without BeginPage"},
        FaultCase{"header_without_lf", Text(") HP-PCL XL;2;0;Comment"), 0, "PCL XL stream header without its LF"},
        FaultCase{"header_without_class", Text(") HP-PCL XL\n"), 0, "PCL XL stream header without class"},
        FaultCase{"unknown_class", Cat({Text(") HP-PCL XL;4;0;C\n"), xltest::kBeginSession, xltest::kEndSession}), 0,
                  "unknown PCL XL protocol class 4.0"},
        FaultCase{"ascii_binding", Text("' HP-PCL XL;2;0;C\n"), 0, "ASCII binding is not decoded"},
        FaultCase{"enter_without_header", Text("@PJL ENTER LANGUAGE=PCLXL\n@PJL EOJ\n"), 0,
                  "ENTER LANGUAGE=PCLXL is not followed"},
        FaultCase{"other_language", Text("@PJL ENTER LANGUAGE=PCL\n"), 0, "language \"PCL\" is not decoded"},
        FaultCase{"not_pjl", Cat({xltest::kUel, Text("HELLO\n")}), 9, "not a PJL line"},
        FaultCase{"packet_header_cut", Bytes{0xCD, 0xCA, 0x10, 0x00, 0x00}, 0, "truncated packet header: 5 of 20"},
        FaultCase{"packet_data_cut", [] { Bytes p = Packet(21, {0x07, 0xD7, 0x00, 0x02}); p.pop_back(); return p; }(), 0, "truncated packet: 4 data bytes declared, 3 left"},
        FaultCase{"packet_version", [] { Bytes p = Packet(22, {}); p[2] = 0x11; return p; }(), 2,
                  "packet version byte 0x11"},
        FaultCase{"packet_marker", [] { Bytes p = Packet(22, {}); p[7] = 0x02; return p; }(), 6,
                  "packet bytes 6-7 hold 0x0002"},
        FaultCase{"packet_flags", Packet(22, {}, 0x40), 3, "unknown packet flags 0x40"},
        FaultCase{"packet_tag_flag", Packet(22, {}, 0x08), 3, "packet tag flag and tag disagree"},
        FaultCase{"packet_opcode", Packet(99, {}), 4, "unknown packet opcode 99"},
        FaultCase{"packet_fixed_length", Packet(19, {0, 0}), 8, "packet opcode 19 carries 2 data bytes, expected 1"},
        FaultCase{"attribute_packet_empty", Packet(21, {0x07}), 8, "attribute packet without an attribute number"},
        FaultCase{"list_overrun", Packet(107, {0x00, 0x01, 0x00, 0xF0, 0x00, 0x05, 0x01}), 22,
                  "attribute-list entry 240 declares 5 value bytes"},
        FaultCase{"list_count", Packet(107, {0x00, 0x02, 0x00, 0xF0, 0x00, 0x01, 0x01}), 20,
                  "attribute list counts 2 entries but holds 1"},
        FaultCase{"block_kind", Packet(26, {0x03, 0x00}), 20, "unknown block kind 3"},
        FaultCase{"strings_overrun", Packet(29, {0, 0, 0, 0, 0x20, 0x00, 5, 'a'}), 26,
                  "short string of 5 bytes runs past the packet"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.label); });

// The counterpart of the image cases: the same prefixes, completed with four data bytes and
// EndImage, give no error. If this fails, the image faults in the table can't be put down to the
// one thing each case breaks.
TEST(ReportsFaults, ValidFixturesDecodeCleanly) {
  const Bytes image = Cat({kBeginImage, kReadImageHead, {0xB1, 0xFB, 0x04, 0, 0, 0, 0, 0xB2}});
  const Decoding d = Decode(xltest::PjlJob(image));
  EXPECT_TRUE(d.ok()) << FormatErrors(d);
}

// A colour page names its colour space in BeginPage, a maker extension the printers accept; the
// same attribute on another operator is still refused.
TEST(ReportsFaults, BeginPageTakesTheColourSpaceOnly) {
  const Bytes colourPage = {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0xC0, 0x02, 0xF8, 0x03, 0x43,
                            0xC0, 0x02, 0xF8, 0x03, 0x6A};  // SetColorSpace eRGB follows
  // The job is put together by hand because PjlJob() writes its own BeginPage ahead of the content
  // it is given, which leaves no place for an extra attribute. Session() takes the page operators
  // as part of its argument.
  const Bytes job = Cat({xltest::kUel, Text("@PJL ENTER LANGUAGE=PCLXL\n"), xltest::kStreamHeader,
                         xltest::Session(Cat({colourPage, xltest::kEndPage})), xltest::kUel});
  const Decoding d = Decode(job);
  EXPECT_TRUE(d.ok()) << FormatErrors(d);
  // The same four attribute bytes now stand before a valid PenWidth, so the colour space is the
  // one thing wrong with this SetPenWidth.
  const Decoding pen = Decode(xltest::PjlJob({0xC0, 0x02, 0xF8, 0x03, 0xC0, 0x01, 0xF8, 0x4B, 0x7A}));
  ASSERT_FALSE(pen.ok());
  EXPECT_EQ(pen.errors[0].reason, "SetPenWidth does not take ColorSpace") << FormatErrors(pen);
}

// Every prefix of a valid job, and every single-byte change of it, decodes without crashing or
// reading past the end (AddressSanitizer watches), and every cut job reports why.
TEST(ReportsFaults, EveryCutAndEveryFlippedByteIsHandled) {
  const Bytes image = Cat({kBeginImage, kReadImageHead, {0xB1, 0xFB, 0x04, 0, 0, 0, 0, 0xB2}});
  // Both layers are in play: a 24-byte attribute packet (20 of header, 4 of data), then a block
  // packet holding a PJL-wrapped image page. Cuts and changes thus fall in packet headers, PJL
  // lines, attributes and embedded data alike.
  const Bytes job = Cat({Packet(21, {0x07, 0xD7, 0x00, 0x02}), xltest::Block(xltest::PjlJob(image))});
  // Stops one short of the full size, so each turn is a real cut. The first turn passes an empty
  // input, which is exempt from the error check below.
  for (size_t n = 0; n < job.size(); ++n) {
    const Decoding d = Decode(std::span<const uint8_t>(job.data(), n));
    if (n != 0 && n != 24) {  // a cut between the two packets leaves a valid job
      EXPECT_FALSE(d.ok()) << "cut at " << n;
    }
    // An offset equal to n is allowed: a fault shown by the input running out is placed just past
    // the last byte, as in stream_ends_in_session, at 40 of 40 bytes.
    for (const Diagnostic& e : d.errors) EXPECT_LE(e.offset, n);
  }
  Bytes changed = job;
  for (size_t i = 0; i < changed.size(); ++i) {
    // The masks turn the lowest bit, the highest bit and all eight. Whether the result is still
    // valid isn't checked, since a change such as another letter in the stream header's comment
    // need not be a fault.
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      changed[i] ^= flip;
      const Decoding d = Decode(changed);
      for (const Diagnostic& e : d.errors) EXPECT_LE(e.offset, changed.size());
      // A second XOR with the same mask restores the byte, so each decode sees exactly one changed
      // byte.
      changed[i] ^= flip;
    }
  }
}

TEST(ReportsFaults, StopsAfterTheErrorLimit) {
  // The header comes first so that the bytes after it are read as operators of a stream.
  Bytes many = xltest::kStreamHeader;
  for (int i = 0; i < 50; ++i) many.push_back(0x85);  // NewPath outside a session, 50 times
  DecodeOptions options;
  options.maxErrors = 10;
  const Decoding d = Decode(many, options);
  // Fifty faults against a limit of 10 leave exactly 10 entries, and errorsCut tells a caller that
  // the list isn't complete.
  EXPECT_EQ(d.errors.size(), 10u);
  EXPECT_TRUE(d.errorsCut);
}

}  // namespace
}  // namespace xldump
