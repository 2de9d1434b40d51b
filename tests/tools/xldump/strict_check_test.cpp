// The strict protocol check: each construct of the protocol, written well, passes; each rule of
// the table broken once fails with its message at or after the bytes that break it. The byte
// sequences are spelled out from the public PCL XL binding and font formats.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/xldump/xl_fixture_bytes.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"
#include "tools/xldump/xl_protocol_table.h"
#include "tools/xldump/xl_vocabulary.h"

namespace xldump {
namespace {

using xltest::Bytes;
using xltest::Cat;
using xltest::Text;

// Offset where PjlJob() puts its page content.
constexpr uint64_t kPageContent = 9 + 10 + 26 + 24 + 16 + 9 + 9;

// Small builders turn attributes, segments, fonts, characters and pages into bytes, and larger
// constants are put together from them. Check decodes the result as a complete job for a given
// printer model. One table of well-formed jobs must give no error, and a second table of jobs with
// one rule broken must give the expected message as the first error, at a plausible offset. The
// last test looks at the rule tables directly instead of decoding anything. Because the failing
// cases reuse the passing constants, a change to a shared constant can affect both tables.
Bytes UByte(uint8_t attribute, uint8_t v) { return {0xC0, v, 0xF8, attribute}; }
// Stream values are low byte first, so UInt16(0xA2, 65) gives C1 41 00 F8 A2. The value always
// precedes its attribute id.
Bytes UInt16(uint8_t attribute, uint16_t v) { return {0xC1, uint8_t(v), uint8_t(v >> 8), 0xF8, attribute}; }
// Font and character data keep the high byte first even inside a little-endian stream, so the two
// kinds of helper must not be swapped.
Bytes Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// A segment of a font header: two-byte tag, 32-bit big-endian size, the data.
Bytes Segment(const char* tag, const Bytes& data) {
  // Exactly two characters of the tag are taken, so it must have at least two. The size counts the
  // data alone: "VI" with two bytes gives 56 49 00 00 00 02 and then the data.
  return Cat({Text(std::string(tag, 2)), Be32(uint32_t(data.size())), data});
}
// The tag FF FF with size 0 closes a font header, and nothing may follow it.
const Bytes kNullSegment = {0xFF, 0xFF, 0, 0, 0, 0};

// A GT segment's data: the offset table and a directory of `tables` (gdir without data, the
// others with four bytes each).
Bytes TrueTypeTables(const std::vector<std::string>& tables) {
  // gdir is counted too, since it has a directory entry although it has no data.
  const uint32_t n = uint32_t(tables.size());
  Bytes directory, data;
  // Table data starts behind the 12-byte offset table and one 16-byte entry per table. Three
  // tables put the first data at 12 + 48 = 60.
  uint32_t offset = 12 + 16 * n;
  for (const std::string& tag : tables) {
    const bool gdir = tag == "gdir";
    // An entry is tag, checksum, offset and length, four bytes each, so a tag must have exactly
    // four characters or the later offsets are wrong. gdir has offset and length 0.
    directory = Cat({directory, Text(tag), Be32(0), Be32(gdir ? 0 : offset), Be32(gdir ? 0 : 4)});
    if (!gdir) {
      data = Cat({data, {0, 1, 0, 0}});
      // Moves only for tables with data. With gdir, head and maxp, head lies at 60 and maxp at 64.
      offset += 4;
    }
  }
  // The three fields after the table count are constants and do not follow n.
  return Cat({{0, 1, 0, 0}, Be16(uint16_t(n)), Be16(16), Be16(0), Be16(0), directory, data});
}

// Byte 0 is the header format, bytes 2 and 3 are 0x0275 = 629, the symbol set kText selects, and
// byte 4 is the scaling technology, 1 for TrueType. The failing font cases alter these positions.
const Bytes kTrueTypeFixed = {0x00, 0x00, 0x02, 0x75, 0x01, 0x00, 0x00, 0x01};
// Takes the fixed part from the shared bitmap header, so a case can attach other segments to it.
const Bytes kBitmapFixed(xltest::kBitmapFontHeader.begin(), xltest::kBitmapFontHeader.begin() + 8);
// Namespace constants are initialised from top to bottom, so this must stay below kTrueTypeFixed
// and kNullSegment, which it copies. Several failing cases are this header with one thing changed.
const Bytes kTrueTypeHeader =
    Cat({kTrueTypeFixed, Segment("GT", TrueTypeTables({"gdir", "head", "maxp"})), kNullSegment});

// BeginChar, one ReadChar of `data` for code 65, EndChar.
Bytes Character(const std::string& font, const Bytes& data) {
  // The data block uses the one-byte length form, so `data` may have at most 255 bytes. A longer
  // one would be announced with a truncated length.
  return Cat({xltest::FontNameAttribute(font), {0x52}, UInt16(0xA2, 65), UInt16(0xA3, uint16_t(data.size())),
              {0x53, 0xFB, uint8_t(data.size())}, data, {0x54}});
}
// Character data: TrueType format 1 (class 0, 1, 2) around two glyph bytes, a bitmap of w x h.
Bytes TrueTypeChar(uint8_t charClass) {
  // The header length includes the format, class and size field, and grows with the class.
  const uint16_t header = charClass == 0 ? 6 : charClass == 1 ? 10 : 12;
  Bytes d = {1, charClass};
  // The size field leaves out the format and class bytes but counts itself, the rest of the header
  // and the two glyph bytes. Class 0 gives 6 + 2 - 2 = 6 in a character of 8 bytes.
  d = Cat({d, Be16(uint16_t(header + 2 - 2))});
  // Starts at 4 because format, class and size already fill the first four bytes.
  for (uint16_t i = 4; i < header; ++i) d.push_back(0);
  return Cat({d, {0xAA, 0xBB}});
}
// `rowBytes` is the total for all rows, not for one. It is passed in rather than computed so that
// a case can give a wrong amount: 9 x 2 dots need two bytes a row, 4 in all.
Bytes BitmapChar(uint16_t width, uint16_t height, size_t rowBytes) {
  return Cat({{0, 0}, Be16(0), Be16(0), Be16(width), Be16(height), Bytes(rowBytes, 0xFF)});
}

// An image of 8 x 1 pixels at one bit each. It is split from its ReadImage so that
// rows_past_the_source can ask this one-row image for two rows.
const Bytes kBeginImage = Cat({UByte(0x64, 0), UByte(0x62, 0), UInt16(0x6C, 8), UInt16(0x6B, 1),
                               {0xD1, 0x08, 0x00, 0x01, 0x00, 0xF8, 0x67, 0xB0}});
// One row is a single byte of pixels, padded to four, which is why the data block holds 4 bytes.
const Bytes kImage = Cat({kBeginImage, UInt16(0x6D, 0), UInt16(0x63, 1), UByte(0x65, 0),
                          {0xB1, 0xFB, 0x04, 0, 0, 0, 0, 0xB2}});
// The pattern id is a sint16 value, tag C3, and is spelled out because UInt16 would write C1.
const Bytes kRastPattern = Cat({UByte(0x64, 0), UByte(0x62, 0), UInt16(0x6C, 8), UInt16(0x6B, 1),
                                {0xD1, 0x08, 0x00, 0x01, 0x00, 0xF8, 0x67}, {0xC3, 0x01, 0x00, 0xF8, 0x69},
                                UByte(0x68, 1), {0xB3}, UInt16(0x6D, 0), UInt16(0x63, 1), UByte(0x65, 0),
                                {0xB4, 0xFB, 0x04, 0, 0, 0, 0, 0xB5}});
// NewPath, SetCursor (10, 10), LineRelPath of two sbyte points, PaintPath.
const Bytes kPath = {0x85, 0xD1, 10, 0, 10, 0, 0xF8, 0x4C, 0x6B, 0xC0, 2, 0xF8, 0x4D, 0xC0, 1, 0xF8, 0x50, 0x9D,
                     0xFB, 0x04, 5, 5, 0xFB, 3, 0x86};
// SetFont "F" size 50 symbol set 629; Text "AA" with XSpacingData.
const Bytes kText = Cat({xltest::FontNameAttribute("F"), {0xC1, 50, 0, 0xF8, 0xA6}, UInt16(0xAA, 629), {0x6F},
                         {0xC8, 0xC1, 2, 0, 'A', 'A', 0xF8, 0xAB, 0xC8, 0xC1, 2, 0, 30, 0, 0xF8, 0xAF, 0xA8}});
// The stream's whole content is the single operator byte 85, so the length given to the read
// operator and the data block's length are both 1.
const Bytes kStreamDefinition = Cat({{0xC8, 0xC1, 1, 0, 'S', 0xF8, 0x8B, 0x5B}, {0xC2, 1, 0, 0, 0, 0xF8, 0x8C, 0x5C},
                                     {0xFB, 1, 0x85}, {0x5D}});
// Valid only behind kStreamDefinition. The undefined_stream case uses it alone for that reason.
const Bytes kExecStream = {0xC8, 0xC1, 1, 0, 'S', 0xF8, 0x8B, 0x5E};
// A colour page's set-up: BeginPage with ColorSpace eRGB, SetColorSpace eRGB, an RGB brush.
const Bytes kColourBeginPage = Cat({UByte(0x28, 0), UByte(0x25, 2), UByte(0x03, 2), {0x43}});
// Kept apart from kColourBeginPage so that the failing cases can leave it out or put it after the
// brush.
const Bytes kSetRgb = Cat({UByte(0x03, 2), {0x6A}});
const Bytes kRgbBrush = {0xC8, 0xC1, 3, 0, 1, 2, 3, 0xF8, 0x0B, 0x63};
// A page announced with the printers' own 16-bit size code for Statement.
const Bytes kStatementBeginPage = Cat({UByte(0x28, 0), UInt16(0x25, 1060), {0x43}});

// A job of one session whose first page starts with `page` (BeginPage included) and ends.
Bytes ColourJob(const Bytes& page) {
  // Unlike PjlJob, this adds no BeginPage, so a case can choose its own. The EndPage is added here
  // and must not be part of `page`.
  return Cat({xltest::kUel, Text("@PJL ENTER LANGUAGE=PCLXL\n"), xltest::kStreamHeader,
              xltest::Session(Cat({page, xltest::kEndPage})), xltest::kUel, Text("@PJL EOJ\n"), xltest::kUel});
}
// The bytes before `page` in ColourJob: the UEL, the language line, the stream header,
// BeginSession and OpenDataSource, 84 in all. It has to change together with any of them.
constexpr uint64_t kColourPage = 9 + 26 + 24 + 16 + 9;

// A model of 0 means that the printer is not known. The colour departure passes then as it does
// for 2081, while 2048 is refused it.
Decoding Check(const Bytes& bytes, uint32_t model) {
  DecodeOptions options;
  options.model = model;
  options.requireCompleteJob = true;
  return Decode(bytes, options);
}

struct GoodCase {
  const char* label;
  Bytes bytes;
  uint32_t model;
};

class StrictCheckPasses : public testing::TestWithParam<GoodCase> {};

TEST_P(StrictCheckPasses, AWellWrittenConstruct) {
  const Decoding d = Check(GetParam().bytes, GetParam().model);
  EXPECT_TRUE(d.ok()) << FormatErrors(d);
}

const Bytes kBitmapFont = xltest::FontDefinition("F", xltest::kBitmapFontHeader);
const Bytes kTrueTypeFont = xltest::FontDefinition("T", kTrueTypeHeader);

// Several entries are the counterpart of a failing one. The same font may be defined again in a
// new session, because definitions end with the session, whereas twice on one page is an error.
// The font between pages is removed by 0x55 outside any page, which font operators allow. The
// 16-bit size code passes with model 2048 and fails with 1234. In truetype_font_optional_segments
// the CE segment is empty, so a size of 0 has to be accepted for it.
INSTANTIATE_TEST_SUITE_P(
    Constructs, StrictCheckPasses,
    testing::Values(
        GoodCase{"image", xltest::PjlJob(kImage), 0}, GoodCase{"raster_pattern", xltest::PjlJob(kRastPattern), 0},
        GoodCase{"path", xltest::PjlJob(kPath), 0},
        GoodCase{"statement_size_code", ColourJob(kStatementBeginPage), 2048},
        GoodCase{"bitmap_font_and_text",
                 xltest::PjlJob(Cat({kBitmapFont, Character("F", BitmapChar(9, 2, 4)), kText})), 0},
        GoodCase{"truetype_font_every_class",
                 xltest::PjlJob(Cat({kTrueTypeFont, Character("T", TrueTypeChar(0)), Character("T", TrueTypeChar(1)),
                                     Character("T", TrueTypeChar(2))})),
                 0},
        GoodCase{"truetype_font_optional_segments",
                 xltest::PjlJob(xltest::FontDefinition(
                     "T", Cat({kTrueTypeFixed, Segment("GT", TrueTypeTables({"gdir", "head", "maxp", "glyf"})),
                               Segment("VI", {1, 2}), Segment("CE", {}), kNullSegment}))),
                 0},
        GoodCase{"font_between_pages",
                 Cat({xltest::kUel, Text("@PJL ENTER LANGUAGE=PCLXL\n"), xltest::kStreamHeader,
                      xltest::Session(Cat({kBitmapFont, xltest::kBeginPage, xltest::kEndPage,
                                           Cat({xltest::FontNameAttribute("F"), {0x55}}), xltest::kBeginPage,
                                           xltest::kEndPage})),
                      xltest::kUel, Text("@PJL EOJ\n"), xltest::kUel}),
                 0},
        GoodCase{"stream", xltest::PjlJob(Cat({kStreamDefinition, kExecStream})), 0},
        GoodCase{"font_again_in_a_new_session",
                 Cat({xltest::kUel, Text("@PJL ENTER LANGUAGE=PCLXL\n"), xltest::kStreamHeader,
                      xltest::Session(Cat({kBitmapFont, xltest::kBeginPage, xltest::kEndPage})),
                      xltest::Session(Cat({kBitmapFont, xltest::kBeginPage, xltest::kEndPage})), xltest::kUel,
                      Text("@PJL EOJ\n"), xltest::kUel}),
                 0},
        GoodCase{"colour_page_on_a_colour_model", ColourJob(Cat({kColourBeginPage, kSetRgb, kRgbBrush})), 2081},
        GoodCase{"colour_page_model_unknown", ColourJob(Cat({kColourBeginPage, kSetRgb, kRgbBrush})), 0},
        GoodCase{"real_and_wide_forms",
                 xltest::PjlJob({0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0xF8, 0x4C, 0x6B,  // real32_xy
                                 0xC5, 0x00, 0x00, 0x00, 0x3F, 0xF8, 0x09, 0x63,                          // gray 0.5
                                 0xC8, 0xC1, 0x02, 0x00, 4, 2, 0xF8, 0x4A, 0x70}),                        // dashes
                 0}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.label); });

struct RuleCase {
  const char* label;
  Bytes bytes;
  uint32_t model;
  // Only a lower bound, since a rule may be noticed at the value, at the operator or at the end of
  // the data.
  uint64_t faultFrom;  // the fault lies at or after this offset
  // Compared as a prefix, so an entry may leave off the tail of the message, such as the
  // operator's name in brackets.
  const char* reason;  // the first error's reason begins with this
};

class StrictCheckFails : public testing::TestWithParam<RuleCase> {};

// Only the first error is examined, because one broken rule can lead to further ones. Everything
// before the fault must therefore be accepted, or the wrong message would come first.
TEST_P(StrictCheckFails, WithTheRulesMessage) {
  const RuleCase& c = GetParam();
  const Decoding d = Check(c.bytes, c.model);
  ASSERT_FALSE(d.ok()) << c.label;
  // rfind with position 0 can match at the very start only, which makes it a prefix test.
  EXPECT_EQ(d.errors[0].reason.rfind(c.reason, 0), 0u) << FormatErrors(d);
  EXPECT_GE(d.errors[0].offset, c.faultFrom) << FormatErrors(d);
  // An offset equal to the size is allowed, as a fault may be found only when the bytes run out.
  EXPECT_LE(d.errors[0].offset, c.bytes.size()) << FormatErrors(d);
}

// A page whose content is `prefix` then `fault`; the fault starts after the prefix.
RuleCase OnPage(const char* label, const Bytes& prefix, const Bytes& fault, const char* reason) {
  // The page content starts at 103, so with an empty prefix the fault must lie at 103 or later.
  // Setup that a fault needs, such as a font for a bad character, belongs in `prefix`, which moves
  // the bound past it.
  return {label, xltest::PjlJob(Cat({prefix, fault})), 0, kPageContent + prefix.size(), reason};
}
// A font header (and what follows it on the page) that breaks a rule.
RuleCase Font(const char* label, const Bytes& header, const char* reason) {
  // The header is wrapped in a full font definition, so the error has to come from the header's
  // content and not from the operators around it.
  return OnPage(label, {}, xltest::FontDefinition("T", header), reason);
}

// Each entry is meant to be right apart from one point. char_header_cut has size field 3, which
// fits its 5 bytes less 2, so only the class 1 header length is wrong. char_size_field says 9
// where 8 - 2 = 6 bytes follow. bitmap_rows needs one byte for 8 dots, twice, and gets 3. Reals
// are low byte first: 00 00 C0 3F is 1.5. Entries with bare streams count their offsets from the
// 24-byte stream header, then 16 for BeginSession and 9 for OpenDataSource.
INSTANTIATE_TEST_SUITE_P(
    Rules, StrictCheckFails,
    testing::Values(
        // attribute values
        OnPage("type", {}, {0xC3, 1, 0, 0xF8, 0x4B, 0x7A}, "PenWidth must be ubyte, uint16 or real32, found sint16 (SetPenWidth)"),
        OnPage("shape", {}, {0xC8, 0xC1, 1, 0, 1, 0xF8, 0x4B, 0x7A}, "PenWidth must be a single value, found an array"),
        OnPage("enumeration", {}, Cat({UByte(0x47, 9), {0x71}}), "LineCapStyle 9 is not a value of LineCap (SetLineCap)"),
        OnPage("range", {}, {0xC5, 0, 0, 0, 0x40, 0xF8, 0xB1, 0x7D}, "CharBoldValue 2 is outside 0 to 1 (SetCharBoldValue)"),
        OnPage("colour_range", {}, {0xC5, 0, 0, 0xC0, 0x3F, 0xF8, 0x09, 0x63}, "GrayLevel 1.5 is outside 0 to 1 (SetBrushSource)"),
        OnPage("element_count", {}, Cat({{0xC8, 0xC1, 21, 0}, Bytes(21, 1), {0xF8, 0x4A, 0x70}}),
               "LineDashStyle has 21 elements, expected 1 to 20 (SetLineDash)"),
        OnPage("point_32_bit", {}, {0xD4, 0, 0, 1, 0, 5, 0, 0, 0, 0xF8, 0x4C, 0x6B},
               "Point must be ubyte, uint16, sint16 or real32, found sint32 (SetCursor)"),
        // structure
        RuleCase{"no_data_source",
                 Cat({xltest::kStreamHeader, xltest::kBeginSession, xltest::kBeginPage, xltest::kEndPage,
                      xltest::kEndSession}),
                 0, 24 + 16, "BeginPage without an open data source"},
        RuleCase{"data_source_twice",
                 Cat({xltest::kStreamHeader, xltest::Session(xltest::kOpenDataSource)}), 0, 24 + 16 + 9,
                 "OpenDataSource while the data source is open"},
        RuleCase{"data_order_against_the_binding",
                 Cat({xltest::kStreamHeader, xltest::kBeginSession, {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x00, 0xF8, 0x82, 0x48},
                      xltest::kCloseDataSource, xltest::kEndSession}),
                 0, 24 + 16, "OpenDataSource's DataOrg disagrees with the stream header's little-endian binding"},
        RuleCase{"session_ends_with_data_source_open",
                 Cat({xltest::kStreamHeader, xltest::kBeginSession, xltest::kOpenDataSource, xltest::kEndSession}), 0,
                 24 + 16 + 9, "EndSession while the data source is open"},
        RuleCase{"close_without_open",
                 Cat({xltest::kStreamHeader, xltest::kBeginSession, xltest::kCloseDataSource, xltest::kEndSession}), 0,
                 24 + 16, "CloseDataSource without an open data source"},
        RuleCase{"page_operator_outside_a_page",
                 Cat({xltest::kStreamHeader, xltest::Session(Cat({UByte(0x4B, 1), {0x7A}}))}), 0, 24 + 16 + 9,
                 "SetPenWidth outside a page"},
        OnPage("rows_past_the_source", {},
               Cat({kBeginImage, UInt16(0x6D, 0), UInt16(0x63, 2), UByte(0x65, 0),
                    {0xB1, 0xFB, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0xB2}}),
               "ReadImage of rows 0 to 1 past the source's 1 rows"),
        OnPage("undefined_stream", {}, kExecStream, "ExecStream names the stream \"S\", which is not defined"),
        // the departure list
        RuleCase{"departure_on_another_model", ColourJob(Cat({kColourBeginPage, kSetRgb})), 2048, kColourPage,
                 "BeginPage does not take ColorSpace"},
        RuleCase{"departure_without_follow_up", ColourJob(kColourBeginPage), 2081, kColourPage,
                 "the page ends without the SetColorSpace that BeginPage's ColorSpace needs"},
        RuleCase{"colour_before_follow_up", ColourJob(Cat({kColourBeginPage, kRgbBrush, kSetRgb})), 2081, kColourPage,
                 "SetBrushSource before the SetColorSpace that BeginPage's ColorSpace needs"},
        RuleCase{"size_code_on_another_model", ColourJob(kStatementBeginPage), 1234, kColourPage,
                 "MediaSize must be ubyte, found uint16 (BeginPage)"},
        RuleCase{"follow_up_in_another_space", ColourJob(Cat({kColourBeginPage, UByte(0x03, 1), {0x6A}})), 2081,
                 kColourPage, "SetColorSpace gives another ColorSpace than BeginPage's"},
        // font headers
        Font("short_header", {0, 0, 2, 0x75}, "font header of 4 bytes, shorter than its 8-byte fixed part"),
        Font("header_format", Cat({{1}, Bytes(kTrueTypeHeader.begin() + 1, kTrueTypeHeader.end())}),
             "font header format 1, expected 0"),
        Font("scaling_technology", Cat({{0, 0, 2, 0x75, 3, 0, 0, 1}, kNullSegment}),
             "font scaling technology 3 is neither TrueType (1) nor bitmap (254)"),
        Font("panose_segment",
             Cat({kTrueTypeFixed, Segment("PA", Bytes(10, 0)), Segment("GT", TrueTypeTables({"gdir", "head", "maxp"})),
                  kNullSegment}),
             "segment 'PA' is not a segment of a TrueType font header"),
        Font("bitmap_segment_in_truetype",
             Cat({kTrueTypeFixed, Segment("BR", {1, 0x2C, 1, 0x2C}),
                  Segment("GT", TrueTypeTables({"gdir", "head", "maxp"})), kNullSegment}),
             "segment 'BR' is not a segment of a TrueType font header"),
        Font("segment_past_the_header", Cat({kTrueTypeFixed, {'G', 'T', 0, 0, 1, 0}, kNullSegment}),
             "segment 'GT' of 256 bytes runs past the header"),
        Font("no_null_segment", Cat({kTrueTypeFixed, Segment("GT", TrueTypeTables({"gdir", "head", "maxp"}))}),
             "font header ends without the null segment"),
        Font("bytes_after_null", Cat({kTrueTypeHeader, {0}}), "1 bytes follow the null segment"),
        Font("null_with_a_size", Cat({kTrueTypeFixed, Segment("GT", TrueTypeTables({"gdir", "head", "maxp"})),
                                      {0xFF, 0xFF, 0, 0, 0, 1}}),
             "the null segment has size 1"),
        Font("no_gt_segment", Cat({kTrueTypeFixed, kNullSegment}), "font header without its 'GT' segment"),
        Font("gt_without_maxp",
             Cat({kTrueTypeFixed, Segment("GT", TrueTypeTables({"gdir", "head"})), kNullSegment}),
             "segment 'GT' has no 'maxp' table"),
        Font("gt_twice",
             Cat({kTrueTypeFixed, Segment("GT", TrueTypeTables({"gdir", "head", "maxp"})),
                  Segment("GT", TrueTypeTables({"gdir", "head", "maxp"})), kNullSegment}),
             "segment 'GT' twice"),
        Font("bitmap_resolution_size", Cat({kBitmapFixed, Segment("BR", {1, 0x2C, 1, 0x2C, 0, 0}), kNullSegment}),
             "segment 'BR' has 6 bytes, expected 4"),
        // characters
        OnPage("font_defined_twice", kBitmapFont, kBitmapFont,
               "BeginFontHeader for the font \"F\", which is already defined"),
        OnPage("char_of_an_undefined_font", {}, Character("G", BitmapChar(8, 1, 1)),
               "BeginChar for the font \"G\", whose header was not downloaded"),
        OnPage("char_format", kBitmapFont, Character("F", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
               "character format 2 class 0 is not a published character format"),
        OnPage("char_for_the_other_scaling", kBitmapFont, Character("F", TrueTypeChar(0)),
               "character format 1 class 0 is for TrueType fonts, the font \"F\" is bitmap"),
        OnPage("char_size_field", kTrueTypeFont, Character("T", {1, 0, 0, 9, 0, 3, 0xAA, 0xBB}),
               "character size field says 9, 6 bytes follow the format and class"),
        OnPage("char_header_cut", kTrueTypeFont, Character("T", {1, 1, 0, 3, 0}),
               "character data of 5 bytes, its class 1 header needs 10"),
        OnPage("bitmap_rows", kBitmapFont, Character("F", BitmapChar(8, 2, 3)),
               "bitmap character of 8 x 2 dots needs 2 bytes of rows, found 3")),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.label); });

// The table itself: a value rule for every attribute of the vocabulary, enumerated attributes
// tied to their enumeration, and a departure list that stays short and says why.
TEST(ProtocolTable, CoversTheVocabularyAndNamesEachDeparturesReason) {
  // Goes from the vocabulary to the rules, so an attribute added to the vocabulary without a value
  // rule fails here under its name.
  for (size_t i = 0; i < kAttributeTableSize; ++i) {
    const AttributeValueRule* rule = AttributeValueRuleOf(kAttributeTable[i].code);
    ASSERT_NE(rule, nullptr) << kAttributeTable[i].name;
    // Types and shapes are bit sets. An empty one would reject every value of the attribute.
    EXPECT_NE(rule->types, 0) << kAttributeTable[i].name;
    EXPECT_NE(rule->shapes, 0) << kAttributeTable[i].name;
    // The check needs the enumeration to look values up in, so a rule of this kind without one
    // could not be applied.
    if (rule->check == ValueCheck::Enumeration) {
      EXPECT_NE(AttributeEnumerationType(rule->id), nullptr) << kAttributeTable[i].name;
    }
  }
  // The loop shows that no attribute lacks a rule. Equal sizes also catch a surplus or doubled
  // rule.
  EXPECT_EQ(kAttributeValueRulesSize, kAttributeTableSize);
  // The list holds BeginPage's colour space and its 16-bit size codes, each with its reason.
  ASSERT_EQ(kAllowedDeparturesSize, 2u);
  // A minimum length makes sure that the reason is a sentence and not a placeholder.
  for (size_t i = 0; i < kAllowedDeparturesSize; ++i) EXPECT_GT(std::string(kAllowedDepartures[i].reason).size(), 20u);
  // The entries are tested by position, so their order in the table matters here.
  const AllowedDeparture& d = kAllowedDepartures[0];
  EXPECT_STREQ(OperatorName(d.op), "BeginPage");
  EXPECT_STREQ(AttributeName(d.attribute), "ColorSpace");
  EXPECT_STREQ(OperatorName(d.followedBy), "SetColorSpace");
  // No additional types: this departure admits an attribute the operator does not normally take,
  // while the second one widens the types of an attribute it does.
  EXPECT_EQ(d.extraTypes, 0);
  const OperandsEntry* operands = OperandsOf(d.op);
  ASSERT_NE(operands, nullptr);
  // If ColorSpace were also in the ordinary optional list, every model would accept it and the
  // departure would have no effect.
  for (uint8_t i = 0; i < operands->optionalCount; ++i) EXPECT_NE(operands->optional[i], d.attribute);
  const AllowedDeparture& size = kAllowedDepartures[1];
  EXPECT_STREQ(OperatorName(size.op), "BeginPage");
  EXPECT_STREQ(AttributeName(size.attribute), "MediaSize");
  // Lets MediaSize be uint16 besides its usual ubyte, which the value 1060 needs because it does
  // not fit in one byte.
  EXPECT_EQ(size.extraTypes, kTypeUInt16);
}

}  // namespace
}  // namespace xldump
