// A job file as a whole: universal exits, PJL lines with their exact line ends, the PCL XL stream
// header, sessions and pages, and the listing and summary made of them.
#include <gtest/gtest.h>

#include "tests/tools/xldump/xl_fixture_bytes.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"

namespace xldump {
namespace {

using xltest::Bytes;
using xltest::Cat;
using xltest::Text;

// LF and CRLF alternate from line to line, so a line end carried over from the line before, or one
// guessed for the whole file, would show up here.
TEST(DecodesPjl, KeepsEveryLineWithItsOwnLineEnd) {
  const Bytes bytes = Cat({xltest::kUel,
                           Text("@PJL JOB\n@PJL COMMENT KYRPJL SET USERID=ab\r\n@PJL SET DUPLEX=ON\n"
                                "@PJL COMMENT KYRPJL SET USERNAME=\"x y\"\r\n@PJL EOJ\n"),
                           xltest::kUel});
  const Decoding d = Decode(bytes);
  ASSERT_TRUE(d.ok()) << FormatErrors(d);
  ASSERT_EQ(d.uels.size(), 2u);
  EXPECT_EQ(d.uels[0].offset, 0u);
  // A UEL is 9 bytes long, so the closing one starts 9 before the end.
  EXPECT_EQ(d.uels[1].offset, bytes.size() - 9);
  ASSERT_EQ(d.pjlLines.size(), 5u);
  // The text is stored without its line end, which is kept beside it as a LineEnd; the two
  // together give back the line's exact bytes.
  const std::vector<std::pair<std::string, LineEnd>> expected = {
      {"@PJL JOB", LineEnd::LF},
      {"@PJL COMMENT KYRPJL SET USERID=ab", LineEnd::CRLF},
      {"@PJL SET DUPLEX=ON", LineEnd::LF},
      {"@PJL COMMENT KYRPJL SET USERNAME=\"x y\"", LineEnd::CRLF},
      {"@PJL EOJ", LineEnd::LF}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(d.pjlLines[i].text, expected[i].first);
    EXPECT_EQ(d.pjlLines[i].lineEnd, expected[i].second) << i;
  }
  EXPECT_EQ(d.pjlLines[0].offset, 9u);
  // The first line starts after the 9-byte UEL, and "@PJL JOB" with its LF takes 9 more, hence 18.
  EXPECT_EQ(d.pjlLines[1].offset, 18u);
  // Two UELs and five lines, merged into one list in file order: the UELs sit at both ends, though
  // the decoder also keeps them in a vector of their own.
  ASSERT_EQ(d.items.size(), 7u);
  EXPECT_EQ(d.items[0].kind, ItemKind::Uel);
  EXPECT_EQ(d.items[6].kind, ItemKind::Uel);
}

// The line stops where the UEL begins. It is still kept, with LineEnd::None, and the missing end
// is reported at the start of the line, byte 9, rather than at byte 17 where the end should have
// been.
TEST(DecodesPjl, AUelRightBeforeAPjlCommandOnTheSameLine) {
  const Bytes bytes = Cat({xltest::kUel, Text("@PJL EOJ"), xltest::kUel});
  const Decoding d = Decode(bytes);
  ASSERT_EQ(d.pjlLines.size(), 1u);
  EXPECT_EQ(d.pjlLines[0].text, "@PJL EOJ");
  EXPECT_EQ(d.pjlLines[0].lineEnd, LineEnd::None);
  EXPECT_EQ(d.uels.size(), 2u);
  ASSERT_EQ(d.errors.size(), 1u);  // a PJL command must end its line
  EXPECT_EQ(d.errors[0].offset, 9u);
}

TEST(DecodesStreamHeader, WithBindingClassRevisionAndComment) {
  // Classes 1.1, 2.0, 2.1 and 3.0 are accepted, and the comment may be of any length. An empty
  // session follows each header, so a decoder that lost its place at the header's LF would not
  // find the two operators.
  for (const char* header : {") HP-PCL XL;1;1;Comment\n", ") HP-PCL XL;2;0;Comment\n", ") HP-PCL XL;2;1;x\n",
                             ") HP-PCL XL;3;0;Comment Copyright\n"}) {
    const Bytes bytes = Cat({Text(header), xltest::kBeginSession, xltest::kEndSession});
    const Decoding d = Decode(bytes);
    ASSERT_TRUE(d.ok()) << header << FormatErrors(d);
    ASSERT_EQ(d.streamHeaders.size(), 1u);
    const StreamHeader& h = d.streamHeaders[0];
    EXPECT_EQ(h.binding, ')');
    // The stored text is the header line without its LF, so adding the LF back must give the input
    // again.
    EXPECT_EQ(h.text + "\n", header);
    EXPECT_EQ(d.operators.size(), 2u);
  }
  // A header with no session after it. Its fields can be read even so, and ok() is left unchecked
  // here because this part is about the parsed numbers and comment.
  const Decoding d = Decode(Text(") HP-PCL XL;3;0;Comment\n"));
  EXPECT_EQ(d.streamHeaders[0].protocolClass, 3);
  EXPECT_EQ(d.streamHeaders[0].revision, 0);
  EXPECT_EQ(d.streamHeaders[0].comment, "Comment");
}

TEST(DecodesJob, PjlWrappedSessionAndPageInFileOrder) {
  // With empty page content the job is the bare frame: six operators, from BeginSession to
  // EndSession, between the two UELs around the stream, then the closing PJL line and a last UEL.
  const Bytes bytes = xltest::PjlJob({});
  const Decoding d = Decode(bytes);
  ASSERT_TRUE(d.ok()) << FormatErrors(d);
  std::vector<ItemKind> kinds;
  for (const ItemRef& item : d.items) kinds.push_back(item.kind);
  EXPECT_EQ(kinds, (std::vector<ItemKind>{ItemKind::Uel, ItemKind::PjlLine, ItemKind::PjlLine, ItemKind::StreamHeader,
                                          ItemKind::Operator, ItemKind::Operator, ItemKind::Operator,
                                          ItemKind::Operator, ItemKind::Operator, ItemKind::Operator, ItemKind::Uel,
                                          ItemKind::PjlLine, ItemKind::Uel}));
  ASSERT_EQ(d.operators.size(), 6u);
  EXPECT_STREQ(d.operators[0].name(), "BeginSession");
  EXPECT_STREQ(d.operators[1].name(), "OpenDataSource");
  EXPECT_STREQ(d.operators[5].name(), "EndSession");
  // BeginSession's operator byte follows its three attributes (16 bytes after the header).
  const uint64_t sessionStart = 9 + 10 + 26 + 24;
  EXPECT_EQ(d.operators[0].startOffset, sessionStart);
  EXPECT_EQ(d.operators[0].offset, sessionStart + 15);
}

TEST(DecodesJob, ListingNamesOperatorsAttributesAndEnumerationsWithOffsets) {
  const Decoding d = Decode(xltest::PjlJob({}));
  // The column spacing is part of the strings searched for, so a change of layout in FormatListing
  // has to be made here as well.
  const std::string listing = FormatListing(d);
  EXPECT_NE(listing.find("00000000  UEL"), std::string::npos) << listing;
  EXPECT_NE(listing.find("PJL \"@PJL JOB\" [CRLF]"), std::string::npos) << listing;
  EXPECT_NE(listing.find("PJL \"@PJL ENTER LANGUAGE=PCLXL\" [LF]"), std::string::npos) << listing;
  EXPECT_NE(listing.find("BeginSession (0x41)"), std::string::npos) << listing;
  EXPECT_NE(listing.find("UnitsPerMeasure        uint16_xy  (600, 600)"), std::string::npos) << listing;
  EXPECT_NE(listing.find("MediaSize              ubyte  eA4Paper (2)"), std::string::npos) << listing;
}

// Masking belongs to the listing, not to the decoder: pjlLines keeps the full text, so code that
// prints those lines by another route has to hide the values itself.
TEST(DecodesJob, ListingHidesPasswordsCarriedInPjlLines) {
  const Bytes bytes = Cat({xltest::kUel, Text("@PJL COMMENT KYRPJL SET USERPWD=secret\r\n"
                                              "@PJL COMMENT KYRPJL SET SECUREPASSWD=1234\n")});
  const Decoding d = Decode(bytes);
  EXPECT_EQ(d.pjlLines[0].text, "@PJL COMMENT KYRPJL SET USERPWD=secret");  // the decoder keeps it
  const std::string listing = FormatListing(d);
  EXPECT_EQ(listing.find("secret"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("1234"), std::string::npos) << listing;
  // The key stays readable and its value becomes asterisks, which also proves that the line was
  // masked and not dropped.
  EXPECT_NE(listing.find("USERPWD=****"), std::string::npos) << listing;
}

TEST(DecodesJob, SummaryCountsPagesOperatorsPjlLinesAndPackets) {
  const Bytes twoPages = Cat({xltest::kUel, Text("@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\n"), xltest::kStreamHeader,
                              xltest::Session(Cat({xltest::kBeginPage, xltest::kEndPage, xltest::kBeginPage,
                                                   xltest::kEndPage})),
                              xltest::kUel, Text("@PJL EOJ\n"), xltest::kUel});
  // Eight operators are the two pages' BeginPage and EndPage plus four from Session(). The page
  // operators, counted twice, are expected straight after the total, ahead of those counted once.
  // JOB ends in CRLF, ENTER and EOJ in LF, which gives "LF 2, CRLF 1".
  const std::string summary = FormatSummary(Decode(twoPages));
  EXPECT_NE(summary.find("pages: 2\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("pjl lines: 3 (LF 2, CRLF 1)\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("packets: 0\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("operators: 8\n  BeginPage 2\n  EndPage 2\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("errors: 0\n"), std::string::npos) << summary;
}

// Handed over item by item as decoded, with no operator kept, a job lists as it does whole.
TEST(DecodesJob, AListingMadeAsTheItemsAreDecodedIsTheWholeListing) {
  const Bytes job = Cat({xltest::kUel, Text("@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\n"), xltest::kStreamHeader,
                         xltest::Session(Cat({xltest::kBeginPage, xltest::kEndPage, xltest::kBeginPage, xltest::kEndPage})),
                         xltest::kUel, Text("@PJL EOJ\n"), xltest::kUel});
  std::string streamed;
  DecodeOptions options;
  options.keepOperators = false;
  // The item has to be formatted inside the callback: with keepOperators off, the operator it
  // refers to is not kept for later. The lambda holds streamed by reference, so the string must
  // outlive the Decode call.
  options.onItem = [&streamed](const Decoding& d, const ItemRef& item) { streamed += FormatItem(d, item); };
  const Decoding d = Decode(job, options);
  // FormatListing ends with the error text, which belongs to no item, so it is added after the
  // streamed part to make the two equal.
  EXPECT_EQ(streamed + FormatErrors(d), FormatListing(Decode(job)));
  // Guards against both sides being equal because both lack the operators.
  EXPECT_NE(streamed.find("EndPage"), std::string::npos) << streamed;
}

// Without the operators kept, the check and the summary see what they saw with them: the same
// faults at the same offsets and the same counts; only the last operator is held.
TEST(DecodesJob, TheCheckAndSummaryKeepNoOperators) {
  // The second page is left open, so the EndSession that Session() adds comes inside a page, and
  // no UEL closes the job.
  const Bytes cutShort = Cat({xltest::kUel, Text("@PJL JOB\n@PJL ENTER LANGUAGE=PCLXL\n"), xltest::kStreamHeader,
                              xltest::Session(Cat({xltest::kBeginPage, xltest::kEndPage, xltest::kBeginPage}))});
  const Bytes whole = Cat({xltest::kUel, Text("@PJL JOB\n@PJL ENTER LANGUAGE=PCLXL\n"), xltest::kStreamHeader,
                           xltest::Session(Cat({xltest::kBeginPage, xltest::kEndPage})), xltest::kUel,
                           Text("@PJL EOJ\n"), xltest::kUel});
  for (const Bytes* job : {&cutShort, &whole}) {
    DecodeOptions kept;
    kept.requireCompleteJob = true;
    DecodeOptions compact = kept;
    compact.keepOperators = false;
    const Decoding a = Decode(*job, kept), b = Decode(*job, compact);
    EXPECT_EQ(FormatErrors(a), FormatErrors(b));
    EXPECT_EQ(FormatSummary(a), FormatSummary(b));
    EXPECT_EQ(b.operators.size(), 1u);
    // The item list shrinks as well, so compact callers can't walk items afterwards to reach the
    // operators.
    EXPECT_LT(b.items.size(), a.items.size());
  }
  // Makes sure the comparison above had a fault to compare: two empty error texts would also be
  // equal.
  EXPECT_FALSE(Decode(cutShort, [] {
                 DecodeOptions o;
                 o.requireCompleteJob = true;
                 o.keepOperators = false;
                 return o;
               }()).ok());
}

}  // namespace
}  // namespace xldump
