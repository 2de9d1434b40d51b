// The test library's views: operators and attributes by name, PJL settings and tickets,
// packets and their values, downloaded fonts and characters.
#include <gtest/gtest.h>

#include "support/xlstream/xl_job_view.h"
#include "tests/tools/xldump/xl_fixture_bytes.h"

namespace xlstream {
namespace {

using xltest::Bytes;
using xltest::Cat;
using xltest::Text;

// Whole jobs, or a bare fragment in the last test, are built from bytes and read back through
// JobView. The view finds operators, PJL lines, packets, fonts and characters, and the free Attr
// functions then take single values out of an operator it returned. Lookups that find nothing give
// a null pointer or an empty optional, which the tests check beside the hits. Packet values are
// raw bytes that PacketValueReader consumes front to back, so its calls must follow the order of
// the fields.
TEST(JobView, OperatorsAndTheirAttributesByName) {
  // SetBrushSource RGB (1, 2, 3); SetFont "Arial" / 277 / 12.0; SetClipRectangle; SetCursor (-5, 7).
  const Bytes page = {0xC8, 0xC1, 0x03, 0x00, 1, 2, 3, 0xF8, 0x0B, 0x63,
                      0xC8, 0xC1, 0x05, 0x00, 'A', 'r', 'i', 'a', 'l', 0xF8, 0xA8, 0xC1, 0x15, 0x01, 0xF8, 0xAA,
                      0xC5, 0x00, 0x00, 0x40, 0x41, 0xF8, 0xA6, 0x6F,
                      0xC0, 0x00, 0xF8, 0x53, 0xE1, 0, 0, 0, 0, 100, 0, 50, 0, 0xF8, 0x42, 0x68,
                      0xD3, 0xFB, 0xFF, 0x07, 0x00, 0xF8, 0x4C, 0x6B};
  const JobView view(xltest::PjlJob(page));
  ASSERT_TRUE(view.ok()) << view.errorText();
  EXPECT_EQ(view.operatorNames(), (std::vector<std::string>{"BeginSession", "OpenDataSource", "BeginPage",
                                                            "SetBrushSource", "SetFont", "SetClipRectangle",
                                                            "SetCursor", "EndPage", "CloseDataSource",
                                                            "EndSession"}));
  // Gaps are allowed: the names need only appear in this order, not next to each other.
  EXPECT_TRUE(view.containsInOrder({"BeginPage", "SetFont", "EndSession"}));
  EXPECT_FALSE(view.containsInOrder({"SetFont", "SetBrushSource"}));
  EXPECT_EQ(view.count("SetFont"), 1u);
  // Counted from 0 over the whole job, so the wrapper's BeginSession, OpenDataSource and BeginPage
  // take 0 to 2.
  EXPECT_EQ(view.indexOf("SetFont"), 4u);
  // The range includes the operator at the start index and stops before the named one.
  EXPECT_EQ(view.operatorNamesBetween(2, "EndPage"),
            (std::vector<std::string>{"BeginPage", "SetBrushSource", "SetFont", "SetClipRectangle", "SetCursor"}));

  const xldump::Operator* brush = view.first("SetBrushSource");
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(AttrNumbers(*brush, "RGBColor"), (std::vector<double>{1, 2, 3}));
  // The name joins the element type and the shape, so a change of either in a writer shows up
  // here.
  EXPECT_EQ(AttrTypeName(*brush, "RGBColor"), "ubyte_array");
  const xldump::Operator& font = *view.first("SetFont");
  EXPECT_EQ(AttrNames(font), (std::vector<std::string>{"FontName", "SymbolSet", "CharSize"}));
  EXPECT_EQ(AttrText(font, "FontName"), "Arial");
  EXPECT_EQ(AttrInt(font, "SymbolSet"), 277);
  EXPECT_EQ(AttrReal(font, "CharSize"), 12.0);
  // An absent attribute is nullopt, which keeps it apart from one whose value is 0.
  EXPECT_EQ(AttrInt(font, "PenWidth"), std::nullopt);
  EXPECT_EQ(AttrBox(*view.first("SetClipRectangle"), "BoundingBox"), (Box{0, 0, 100, 50}));
  EXPECT_EQ(AttrEnum(*view.first("SetClipRectangle"), "ClipRegion"), "eInterior");
  EXPECT_EQ(AttrXY(*view.first("SetCursor"), "Point"), (XY{-5, 7}));
  EXPECT_EQ(AttrEnum(*view.first("BeginPage"), "MediaSize"), "eA4Paper");
  // The header's text comes without its line end.
  EXPECT_EQ(view.streamHeader()->text, ") HP-PCL XL;2;0;Comment");
}

TEST(JobView, PjlSettingsAndTicketsWithTheirLineEnds) {
  const Bytes job = Cat({xltest::kUel, Text("@PJL JOB\n@PJL SET DUPLEX=ON\n@PJL COMMENT KYRPJL SET STAPLE=TWOUP\r\n"
                                            "@PJL SET RESOLUTION=600\r\n"),
                         xltest::kUel});
  const JobView view(job);
  ASSERT_TRUE(view.ok()) << view.errorText();
  EXPECT_EQ(view.pjlSet("DUPLEX"), "ON");
  EXPECT_EQ(view.pjlSet("RESOLUTION"), "600");
  // The STAPLE setting stands inside a COMMENT line, so it is no PJL setting. Only ticket() looks
  // there.
  EXPECT_EQ(view.pjlSet("STAPLE"), std::nullopt);
  EXPECT_EQ(view.ticket("STAPLE"), "TWOUP");
  ASSERT_NE(view.findPjl("@PJL COMMENT KYRPJL"), nullptr);
  // The search text is just the start of the line, and the line end is kept for each line because
  // this job mixes both kinds.
  EXPECT_EQ(view.findPjl("@PJL COMMENT KYRPJL")->lineEnd, xldump::LineEnd::CRLF);
  EXPECT_EQ(view.findPjl("@PJL SET DUPLEX")->lineEnd, xldump::LineEnd::LF);
  EXPECT_EQ(view.pjlTexts().size(), 4u);
  EXPECT_EQ(view.uelCount(), 2u);
}

TEST(JobView, PacketsTheirAttributesAndTheFramedStream) {
  const Bytes stream = Cat({xltest::kStreamHeader, xltest::kBeginSession, xltest::kEndSession});
  // Packet 107 opens with an attribute count of 2, then has id, length and value for each: 00 F0,
  // 00 01, 01 and 00 04, 00 06, six bytes. A packet 21 holds one id and lets its value run to the
  // packet's end. Numbers are high byte first, unlike in the stream.
  const Bytes job = Cat({xltest::Packet(107, {0x00, 0x02, 0x00, 0xF0, 0x00, 0x01, 0x01, 0x00, 0x04, 0x00, 0x06, 0x00,
                                              0x11, 0x03, 'a', 'b', 'c'}),
                         xltest::Packet(21, {0x07, 0xD7, 0x00, 0x02}),
                         xltest::Packet(21, {0x01, 0x13, 0x00, 0x00, 0x01, 0x00}), xltest::Block(stream),
                         xltest::Packet(19, {0x00})});
  const JobView view(job);
  ASSERT_TRUE(view.ok()) << view.errorText();
  EXPECT_EQ(view.packetOpcodes(), (std::vector<uint16_t>{107, 21, 21, 26, 19}));
  // Ids are listed across packets in job order. Packets 26 and 19 add none.
  EXPECT_EQ(view.packetAttributeIds(), (std::vector<uint16_t>{240, 4, 2007, 275}));
  EXPECT_EQ(view.blockStream(), stream);
  EXPECT_EQ(view.operatorNames(), (std::vector<std::string>{"BeginSession", "EndSession"}));

  const xldump::PacketAttribute* name = view.packetAttribute(4);
  ASSERT_NE(name, nullptr);
  PacketValueReader reader(name->value);
  // A two-byte code, one length byte and then the characters: 00 11, 03, "abc".
  const auto counted = reader.countedString();
  EXPECT_EQ(counted.code, 17);
  EXPECT_EQ(counted.text, "abc");
  EXPECT_TRUE(reader.atEnd());
  PacketValueReader copies(view.packetAttribute(2007)->value);
  EXPECT_EQ(copies.word(), 2);
  PacketValueReader sheets(view.packetAttribute(275)->value);
  EXPECT_EQ(sheets.dword(), 256u);
  // Reading past the end gives 0, which could also be a real value, so failed() is what tells the
  // two apart.
  EXPECT_EQ(sheets.byte(), 0);
  EXPECT_TRUE(sheets.failed());  // nothing left to read
  // The second argument picks a later occurrence of the id, counted from 0, and id 4 occurs once.
  EXPECT_EQ(view.packetAttribute(4, 1), nullptr);
}

TEST(JobView, DownloadedFontHeadersAndCharacters) {
  // BeginFontHeader "F1" format 0; ReadFontHeader of 12 bytes twice; EndFontHeader;
  // BeginChar "F1"; ReadChar code 65 of 11 bytes (a bitmap of one dot); EndChar.
  const Bytes fontName = {0xC8, 0xC1, 0x02, 0x00, 'F', '1', 0xF8, 0xA8};
  // The length 12 appears twice, in the attribute and in the data block's own length byte, and
  // both must be changed together.
  const Bytes readHeader = {0xC1, 0x0C, 0x00, 0xF8, 0xA7, 0x50, 0xFB, 0x0C};
  const Bytes& h = xltest::kBitmapFontHeader;
  // Ten header bytes with width 1 and height 1 at the end, then one row byte whose top bit is the
  // dot.
  const Bytes glyph = {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0x80};
  const Bytes session = Cat({fontName, {0xC0, 0x00, 0xF8, 0xA9, 0x4F}, readHeader, Bytes(h.begin(), h.begin() + 12),
                             readHeader, Bytes(h.begin() + 12, h.end()), {0x51}, fontName, {0x52},
                             {0xC1, 0x41, 0x00, 0xF8, 0xA2, 0xC1, 0x0B, 0x00, 0xF8, 0xA3, 0x53, 0xFB, 0x0B}, glyph,
                             {0x54}});
  const Bytes job = Cat({xltest::kStreamHeader, xltest::Session(session)});
  const JobView view(job);
  ASSERT_TRUE(view.ok()) << view.errorText();
  const auto fonts = view.fonts();
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0].name, "F1");
  EXPECT_EQ(fonts[0].format, 0);
  // The two 12-byte pieces have to be joined in stream order to give the full header.
  EXPECT_EQ(fonts[0].header, h);
  const auto chars = view.chars();
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].fontName, "F1");
  EXPECT_EQ(chars[0].charCode, 65);
  EXPECT_EQ(chars[0].data, glyph);
}

TEST(JobView, FragmentsOfAWriterNeedNoSession) {
  const Bytes bytes = {0xC0, 0x00, 0xF8, 0x05, 0x79};  // NullPen, SetPenSource
  // The named constructor starts at an operator, where the ordinary one expects a job with a
  // stream header and session.
  const JobView view = JobView::Fragment(bytes);
  ASSERT_TRUE(view.ok()) << view.errorText();
  ASSERT_EQ(view.operators().size(), 1u);
  EXPECT_EQ(AttrInt(view.operators()[0], "NullPen"), 0);
}

}  // namespace
}  // namespace xlstream
