// The attribute encoders, row by row: each case names the item, its inputs and the attribute
// and value bytes the wire must carry, read back through the stream decoder.
#include "encoding/jobattr/jpk_attributes.h"

#include "contracts/model/model_ops_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tools/xldump/xl_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lets an expected value be written as a short head plus a run of zeros, as in Bytes{1, 1} +
// Bytes(16, 0), which is 18 bytes. The parentheses matter: Bytes(16, 0) is sixteen zeros, while
// Bytes{16, 0} would be the two bytes 16 and 0. The left side is taken by value, so the operand of
// the caller is not changed.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The three inputs are untyped, so the compiler cannot tell whether a row passes the type its item
// is read as: a BYTE where a WORD is expected would read past the variable. The case keeps only
// the addresses, so the inputs must live until Check has run.
struct Case {
  JpkEncoder encoder;
  DWORD item;
  const void* input;
  const void* extra;
  const void* record;
  WORD attribute;  // 0: no packet
  Bytes value;
};

// A buffer that looks used: each byte starts as 0x5A, so a byte the encoder neither writes nor
// clears shows up as 0x5A in the value or behind the packet. A zeroed buffer would hide both
// mistakes.
JobAttributePacket Reused() {
  JobAttributePacket p;
  std::memset(&p, 0x5A, sizeof p);
  // Comes after the fill, which would otherwise overwrite the header.
  JPK_InitHeader(p.bytes, 0, 0, 0, 0);
  return p;
}

// Sends a case to the entry point of its encoder. The result is the packet size in bytes, and 0
// means that no packet was made; Check relies on both meanings.
DWORD Encode(JpkEncoder e, JobAttributePacket* p, DWORD item, const void* in, const void* ex, const void* rec) {
  switch (e) {
    case JpkEncoder::Page: return JPK_EncodeAttributeA(p, item, in, ex, rec);
    case JpkEncoder::Finishing: return JPK_EncodeAttributeB(p, item, in, ex, rec);
    case JpkEncoder::Job: return JPK_EncodeAttributeC(p, item, in, ex, rec);
  }
  // Reached for a value that none of the labels names, and reads as "no packet" in Check.
  return 0;
}

// The opcode the decoder must report for the packet of each encoder. An item that several encoders
// take, such as Copies, is thus told apart by its opcode: 21 for Page, 24 for Finishing, 18 for
// Job.
WORD Opcode(JpkEncoder e) { return e == JpkEncoder::Page ? 21 : e == JpkEncoder::Finishing ? 24 : 18; }

// Runs one row: encode into a dirty buffer, check the size and the cleared tail, then decode the
// packet and compare opcode, attribute number and value. An ASSERT that fails returns from this
// function only, so the loops over the tables go on with the next case.
void Check(const Case& c) {
  // The failures of all tables are reported from the same lines of this function, so the trace is
  // what names the row. The enumerator is cast because a scoped enum does not print as a number.
  SCOPED_TRACE(testing::Message() << "encoder " << int(c.encoder) << " item " << c.item);
  JobAttributePacket p = Reused();
  DWORD size = Encode(c.encoder, &p, c.item, c.input, c.extra, c.record);
  // For a refused item the size is the whole test; what the encoder left in the buffer is not
  // looked at.
  if (c.attribute == 0) {
    EXPECT_EQ(size, 0u);
    return;
  }
  // The value sits in 22 bytes of framing: the two value bytes of SheetCount make a packet of 24.
  // An attribute with an empty value still makes 22, which keeps it apart from the 0 of a refused
  // item. It has to be an ASSERT, as the size bounds the loop and the span below.
  ASSERT_EQ(size, 22 + c.value.size());
  // Nothing of the reused buffer stays behind the packet.
  for (DWORD i = size; i < sizeof p.bytes; ++i) ASSERT_EQ(p.bytes[i], 0) << i;
  // The decoder gets the packet alone, without the zeros behind it, so a length inside the packet
  // that does not agree with the returned size can come to light.
  xldump::Decoding d = xldump::Decode(std::span<const uint8_t>(p.bytes, size));
  // The message is built only when the decoding failed, so errors[0] is not read for a good
  // packet.
  ASSERT_TRUE(d.ok()) << d.errors[0].reason;
  // Guards the index below, and also fails if the bytes decode as two packets.
  ASSERT_EQ(d.packets.size(), 1u);
  const xldump::Packet& pk = d.packets[0];
  EXPECT_EQ(pk.opcode, Opcode(c.encoder));
  // Guards attributes[0]; a packet made by these calls carries exactly one attribute.
  ASSERT_EQ(pk.attributes.size(), 1u);
  EXPECT_EQ(pk.attributes[0].id, c.attribute);
  EXPECT_EQ(pk.attributes[0].value, c.value);
}

// Named after their values, and kept as variables because the cases need addresses. Zero matters
// as an input of its own, since many items replace it: Collation sends 11 for 0 and 15 for 1 but
// passes 9 through, SortOffsetMode sends 4 for 0, and PrintFace sends 3 for 0.
const BYTE b0 = 0, b1 = 1, b2 = 2, b3 = 3, b4 = 4, b5 = 5, b7 = 7, b9 = 9, b12 = 12;
// 0x0102 and 0x1234 have two different bytes, so a swapped order fails. 300, 600 and 1200 drive
// the resolution items: 300 alone gives code 5 and 1200 gives 7, both followed by zeros, while 600
// and 1200 passed as a pair give code 8 and then both numbers, 0x0258 and 0x04B0.
const WORD w0 = 0, w3 = 3, w300 = 300, w600 = 600, w1200 = 1200, w0102 = 0x0102, w1234 = 0x1234;
// Four different bytes show the byte order of a long: SheetCountLong sends 1, 2, 3, 4 but
// PageSizeDescriptor sends 4, 3, 2, 1. ByteWord reads the same memory as a byte and a word at
// offset 2, hence 4 and then 1, 2. 45 and 46 stand on either side of the end of the size codes:
// OutputKind gives 25 for the first and 0 for the second.
const DWORD l0 = 0, l7 = 7, l45 = 45, l46 = 46, l0x01020304 = 0x01020304;

TEST(JpkAttributeA, Rows) {
  // The kind decides how OutputKind reads its other inputs. Kind 0 puts the extra byte second,
  // {18, 2, 0, 0, 0}. Kind 1 takes the extra input as raw bytes with a length in front. Kind 3
  // puts the extra byte fourth and the record byte fifth, {17, 0, 0, 4, 5}.
  const DWORD kind1 = 1, kind3 = 3;
  // The expected value holds the length 16, the letters A to P and two zeros; Q, R and S must not
  // reach the wire.
  const char bin16[] = "ABCDEFGHIJKLMNOPQRS";  // longer than the 16 raw bytes
  const BYTE sheet[4] = {0xFE, 0xFE, 0xFE, 0xFF};  // bytes 0, 1 and the word 0xFFFE
  // Each number goes out as four bytes, high byte first: 2100 is 0x0834 and 2970 is 0x0B9A.
  // Without this input the eight bytes are zero, and the last byte of the value is 3 unless the
  // record gives another.
  const DWORD dims[2] = {2100, 2970};
  // The wire form has seven bytes, three words and a byte. The struct is padded to eight in
  // memory, so it cannot be copied as it stands; the words have to be swapped as well.
  const struct { WORD a, b, c; BYTE d; } three{1, 2, 3, 4};
  // The first and last indexes that have a code, and one beyond them. MediaSizeList keeps a place
  // for the unknown 99 and sends 0 for it: {3, 18, 25, 0, 1}. With no list the count is sent as 0
  // although the input says 3. The last byte is 1 unless the record replaces it.
  const BYTE sizes[3] = {0, 45, 99};
  // The null text is sent as a length byte of 0, so this record makes 16 bytes after the two
  // leading ones. That is the same length as the zeros a cover gets without any record.
  JpkMediaRecord media{{12, 0xFE, nullptr}, 0xFE, 0xFE, 0xFFFE, 0, 0, 3};
  // The text adds its three characters in the middle, after the length byte, and so moves the
  // fields behind it. The row passes no extra input, so the second byte of the value takes its
  // default of 1.
  JpkMediaRecord named{{2, 0, "TAB"}, 1, 2, 0x0304, 5, 6, 3};
  // The same entry is sent twice under different first inputs. With 12 its leading number 7 goes
  // out as the word 0, 7; with 1 that word is zero and the rest of the entry stays as it is.
  const JpkPageEntry pageEntry{7, 0x65, 2, 9};
  // The last field is the number of page words that follow, here two, sent as 0, 3, 0, 9. Without
  // a value the head is {1, 0, 1, 0}, which has a count of 0 and no page words.
  const JpkSheetValue sheetValue{12, 1, 2, 2};
  const WORD sheetPages[2] = {3, 9};
  // Here the page count is a whole word, 0, 2, and the -1 behind the pages becomes four bytes of
  // 0xFF. Without a value the 24 bytes are a 1 followed by zeros.
  const JpkTabValue tabValue{4, 5, 2, -1};
  // The list is preceded by its count, taken from the extra input. The two longs 1 and 2 take four
  // bytes each, and the three bytes at the end go out in their order.
  const JpkTabEntry tabEntry{0x66, 0x22, 0xFE, 0xFFFE, 1, 2, {3, 5, 1}};
  // The value is nine bytes, the count 2 and eight more for the two records. The small numbers of
  // the records are turned into codes: the first one gives 12, 103, 0, 211.
  const FinishingRecord finishing[2] = {{1, 2, 1}, {4, 0xFFFF, 10}};
  // Each item has its own rule for a null input: SheetCount makes no packet, Collation sends its
  // default 8, and FrontCover sends a complete record of defaults. Texts go out as a word, a
  // length byte and the characters; the word is 17 unless the extra input replaces it, so "job"
  // gives 0, 17, 3 or 0, 3, 3 ahead of its letters. The last two rows are items this encoder does
  // not take, one of them known to the Job encoder.
  const Case cases[] = {
      {JpkEncoder::Page, jpk_item::SheetCount, &w1234, nullptr, nullptr, jpk_attribute::SheetCount, {0x12, 0x34}},
      {JpkEncoder::Page, jpk_item::SheetCount, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Page, jpk_item::SheetCountLong, &l0x01020304, nullptr, nullptr, jpk_attribute::SheetCountLong, {1, 2, 3, 4}},
      {JpkEncoder::Page, jpk_item::Copies, &w3, nullptr, nullptr, jpk_attribute::Copies, {0, 3}},
      {JpkEncoder::Page, jpk_item::Collation, &b1, nullptr, nullptr, jpk_attribute::Collation, {15}},
      {JpkEncoder::Page, jpk_item::Collation, &b0, nullptr, nullptr, jpk_attribute::Collation, {11}},
      {JpkEncoder::Page, jpk_item::Collation, &b9, nullptr, nullptr, jpk_attribute::Collation, {9}},
      {JpkEncoder::Page, jpk_item::Collation, nullptr, nullptr, nullptr, jpk_attribute::Collation, {8}},
      {JpkEncoder::Page, jpk_item::OutputKind, &l0, &b2, nullptr, jpk_attribute::OutputKind, {18, 2, 0, 0, 0}},
      {JpkEncoder::Page, jpk_item::OutputKind, &l7, nullptr, nullptr, jpk_attribute::OutputKind, {23, 0, 0, 0, 0}},
      {JpkEncoder::Page, jpk_item::OutputKind, &l45, nullptr, nullptr, jpk_attribute::OutputKind, {25, 0, 0, 0, 0}},
      {JpkEncoder::Page, jpk_item::OutputKind, &l46, nullptr, nullptr, jpk_attribute::OutputKind, {0, 0, 0, 0, 0}},
      {JpkEncoder::Page, jpk_item::OutputKind, &kind1, bin16, nullptr, jpk_attribute::OutputKind,
       {19, 16, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0, 0}},
      {JpkEncoder::Page, jpk_item::OutputKind, &kind3, &b4, &b5, jpk_attribute::OutputKind, {17, 0, 0, 4, 5}},
      {JpkEncoder::Page, jpk_item::SortOffsetMode, &b0, nullptr, nullptr, jpk_attribute::SortOffsetMode, {4}},
      {JpkEncoder::Page, jpk_item::SortOffsetMode, &b4, nullptr, nullptr, jpk_attribute::SortOffsetMode, {5}},
      {JpkEncoder::Page, jpk_item::SortOffsetMode, &b2, nullptr, nullptr, jpk_attribute::SortOffsetMode, {2}},
      {JpkEncoder::Page, jpk_item::BindingMode, &b2, &b1, nullptr, jpk_attribute::BindingMode, {2, 1}},
      {JpkEncoder::Page, jpk_item::BindingMode, &b3, &b2, nullptr, jpk_attribute::BindingMode, {3, 0}},
      {JpkEncoder::Page, jpk_item::Text24, "job", nullptr, nullptr, jpk_attribute::Text24, {0, 17, 3, 'j', 'o', 'b'}},
      {JpkEncoder::Page, jpk_item::Text24, "job", &w3, nullptr, jpk_attribute::Text24, {0, 3, 3, 'j', 'o', 'b'}},
      {JpkEncoder::Page, jpk_item::PrintFace, &b0, nullptr, nullptr, jpk_attribute::PrintFace, {3}},
      {JpkEncoder::Page, jpk_item::PrintFace, &b2, nullptr, nullptr, jpk_attribute::PrintFace, {2}},
      {JpkEncoder::Page, jpk_item::MixedSizeSheet, sheet, dims, nullptr, jpk_attribute::MixedSizeSheet, {0xFE, 0xFE, 0xFF, 0xFE, 0, 0, 0x08, 0x34, 0, 0, 0x0B, 0x9A, 3}},
      {JpkEncoder::Page, jpk_item::MixedSizeSheet, sheet, nullptr, &b1, jpk_attribute::MixedSizeSheet, {0xFE, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {JpkEncoder::Page, jpk_item::FixedSwitch, &b1, nullptr, nullptr, jpk_attribute::FixedSwitch, {1, 0, 0, 0, 0}},
      {JpkEncoder::Page, jpk_item::JobKind, &b0, nullptr, nullptr, jpk_attribute::JobKind, {2}},
      {JpkEncoder::Page, jpk_item::JobKind, &b5, nullptr, nullptr, jpk_attribute::JobKind, {5}},
      {JpkEncoder::Page, jpk_item::JobName, "", nullptr, nullptr, jpk_attribute::JobName, {0, 17, 0}},
      {JpkEncoder::Page, jpk_item::TrimmingPosition, &w1234, nullptr, nullptr, jpk_attribute::TrimmingPosition, {0x12, 0x34, 3}},
      {JpkEncoder::Page, jpk_item::TrimmingPosition, &w1234, &b7, nullptr, jpk_attribute::TrimmingPosition, {0x12, 0x34, 7}},
      {JpkEncoder::Page, jpk_item::PageSizeDescriptor, &l0x01020304, nullptr, nullptr, jpk_attribute::PageSizeDescriptor, {4, 3, 2, 1}},
      {JpkEncoder::Page, jpk_item::BookletSwitch, &b1, nullptr, nullptr, jpk_attribute::BookletSwitch, {1}},
      {JpkEncoder::Page, jpk_item::BookletSwitch, &b2, nullptr, nullptr, jpk_attribute::BookletSwitch, {0}},
      {JpkEncoder::Page, jpk_item::SetCount, &w600, nullptr, nullptr, jpk_attribute::SetCount, {0x02, 0x58}},
      {JpkEncoder::Page, jpk_item::TrimShift, &three, nullptr, nullptr, jpk_attribute::TrimShift, {0, 1, 0, 2, 0, 3, 4}},
      {JpkEncoder::Page, jpk_item::TrimAngles, &three, nullptr, nullptr, jpk_attribute::TrimAngles, {0, 1, 0, 2, 0, 3, 4}},
      {JpkEncoder::Page, jpk_item::FrontCover, nullptr, nullptr, nullptr, jpk_attribute::FrontCover, Bytes{1, 1} + Bytes(16, 0)},
      {JpkEncoder::Page, jpk_item::BackCover, &b3, &b5, &media, jpk_attribute::BackCover, {3, 5, 12, 0xFE, 0, 0xFE, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
      {JpkEncoder::Page, jpk_item::FrontCover, &b2, nullptr, &named, jpk_attribute::FrontCover,
       {2, 1, 2, 0, 3, 'T', 'A', 'B', 1, 2, 3, 4, 0, 0, 0, 5, 0, 0, 0, 6, 3}},
      {JpkEncoder::Page, jpk_item::MediaSizeList, &b3, sizes, nullptr, jpk_attribute::MediaSizeList, {3, 18, 25, 0, 1}},
      {JpkEncoder::Page, jpk_item::MediaSizeList, &b3, nullptr, &b2, jpk_attribute::MediaSizeList, {0, 2}},
      {JpkEncoder::Page, jpk_item::CoverAdjust, nullptr, nullptr, nullptr, jpk_attribute::CoverAdjust, {0, 0, 0, 0}},
      {JpkEncoder::Page, jpk_item::PrintPosition, &w3, &w600, nullptr, jpk_attribute::PrintPosition, {0, 3, 0x02, 0x58}},
      {JpkEncoder::Page, jpk_item::StoredJob, nullptr, nullptr, nullptr, jpk_attribute::StoredJob, Bytes{1} + Bytes(23, 0)},
      {JpkEncoder::Page, jpk_item::StoredJobExtended, nullptr, nullptr, nullptr, jpk_attribute::StoredJobExtended, Bytes{1} + Bytes(24, 0)},
      {JpkEncoder::Page, jpk_item::InsertedPageList, &b12, &b1, &pageEntry, jpk_attribute::InsertedPageList, {12, 1, 0, 7, 0x65, 2, 0, 0, 0, 9}},
      {JpkEncoder::Page, jpk_item::InsertedPageList, &b1, &b1, &pageEntry, jpk_attribute::InsertedPageList, {1, 1, 0, 0, 0x65, 2, 0, 0, 0, 9}},
      {JpkEncoder::Page, jpk_item::SheetInsertion, nullptr, nullptr, nullptr, jpk_attribute::SheetInsertion, Bytes{1, 0, 1, 0} + Bytes(16, 0)},
      {JpkEncoder::Page, jpk_item::SheetInsertion, &sheetValue, sheetPages, nullptr, jpk_attribute::SheetInsertion, Bytes{12, 1, 2, 2, 0, 3, 0, 9} + Bytes(16, 0)},
      {JpkEncoder::Page, jpk_item::TabPages, nullptr, nullptr, nullptr, jpk_attribute::TabPages, Bytes{1} + Bytes(23, 0)},
      {JpkEncoder::Page, jpk_item::TabPages, &tabValue, sheetPages, nullptr, jpk_attribute::TabPages, Bytes{4, 5, 0, 2, 0, 3, 0, 9, 0xFF, 0xFF, 0xFF, 0xFF} + Bytes(16, 0)},
      {JpkEncoder::Page, jpk_item::TabEntries, &tabEntry, &b1, nullptr, jpk_attribute::TabEntries, {1, 0x66, 0x22, 0xFE, 0xFF, 0xFE, 0, 0, 0, 1, 0, 0, 0, 2, 3, 5, 1}},
      {JpkEncoder::Page, jpk_item::FinishingList, finishing, &b2, nullptr, jpk_attribute::FinishingList, {2, 12, 103, 0, 211, 10, 255, 0xFF, 0xFF}},
      {JpkEncoder::Page, jpk_item::OtherText80, &b1, nullptr, nullptr, 0, {}},
      {JpkEncoder::Page, 200, &b1, nullptr, nullptr, 0, {}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(JpkAttributeA, NameListOfBoxes) {
  // A name is sent only for a box whose number is 0. The second box has the number 17, so its name
  // is dropped and a length of 0 takes its place. Each entry then closes with its two bytes, a 1
  // and eight zeros, which makes 21 bytes for the first box and 16 for the second.
  JpkNameListEntry boxes[2] = {{0, "Box A", 2, 0x0B}, {17, "ignored", 1, 0x0B}};
  const BYTE two = 2, none = 0;
  Check({JpkEncoder::Page, jpk_item::BoxStore, boxes, &two, nullptr, jpk_attribute::BoxStore,
         {2, 0, 0, 0, 0, 5, 'B', 'o', 'x', ' ', 'A', 2, 0x0B, 1, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 17, 0, 1, 0x0B, 1, 0, 0, 0, 0, 0, 0, 0, 0}});
  // A count of 0 makes no packet at all, even with a list present. This differs from lists such as
  // WordList2198, which send a single 0 when the count is missing.
  Check({JpkEncoder::Page, jpk_item::BoxStore, boxes, &none, nullptr, 0, {}});
}

TEST(JpkAttributeB, Rows) {
  // The word lists send the low byte first, {3, 1, 0, 2, 0, 3, 0}, while a single word such as
  // Copies goes out high byte first, {0, 3}. Using one helper for both would break one of them.
  const WORD values[3] = {1, 2, 3};
  const BYTE three = 3;
  // The switch is a DWORD in memory but one byte on the wire. The offsets follow as signed longs,
  // so -2 becomes 0xFF, 0xFF, 0xFF, 0xFE, and the value has nine bytes.
  const struct { DWORD on; LONG x, y; } shift{1, -2, 3};
  // With the switch off, the offsets of 5 must not get through: all nine bytes are zero.
  const struct { DWORD on; LONG x, y; } noShift{0, 5, 5};
  const BYTE trio[3] = {7, 8, 9};
  // Above 127 and far from the small codes, to show that the byte is passed on unchanged and not
  // limited.
  const BYTE b200 = 200;
  // Items that look alike differ for null and zero. NonZeroFlag2139 sends 0 for null but
  // NonZeroFlag2254 sends 1; ImageFlagCode turns 0 into 3 while ImageFlagValue keeps it; WordOrMax
  // turns 0 into 0xFFFF. ByteGroup makes no packet when its second input is missing.
  // RepeatedLowByte without input still makes a packet, with an empty value, and its word goes out
  // low byte first.
  const Case cases[] = {
      {JpkEncoder::Finishing, jpk_item::PlainByte57, &b5, nullptr, nullptr, jpk_attribute::PlainByte57, {5}},
      {JpkEncoder::Finishing, jpk_item::Copies, &w3, nullptr, nullptr, jpk_attribute::Copies, {0, 3}},
      {JpkEncoder::Finishing, jpk_item::PageKind, nullptr, nullptr, nullptr, jpk_attribute::PageKind, {4}},
      {JpkEncoder::Finishing, jpk_item::PageKind, &b2, nullptr, nullptr, jpk_attribute::PageKind, {2}},
      {JpkEncoder::Finishing, jpk_item::LanguageName, &b3, "XL", nullptr, jpk_attribute::LanguageName, {3, 2, 'X', 'L', 0}},
      {JpkEncoder::Finishing, jpk_item::LanguageName, nullptr, nullptr, nullptr, jpk_attribute::LanguageName, {2, 0, 0}},
      {JpkEncoder::Finishing, jpk_item::DefaultTwoByte47, nullptr, nullptr, nullptr, jpk_attribute::DefaultTwoByte47, {2}},
      {JpkEncoder::Finishing, jpk_item::DuplexMode, &b0, nullptr, nullptr, jpk_attribute::DuplexMode, {6}},
      {JpkEncoder::Finishing, jpk_item::DuplexMode, &b4, nullptr, nullptr, jpk_attribute::DuplexMode, {4}},
      {JpkEncoder::Finishing, jpk_item::ImageSetting, nullptr, nullptr, nullptr, jpk_attribute::ImageSetting, {50}},
      {JpkEncoder::Finishing, jpk_item::ImageFlagCode, &b0, nullptr, nullptr, jpk_attribute::ImageFlagCode, {3}},
      {JpkEncoder::Finishing, jpk_item::DefaultFiftyByte2260, &b200, nullptr, nullptr, jpk_attribute::DefaultFiftyByte2260, {200}},
      {JpkEncoder::Finishing, jpk_item::ImageFlagValue, &b0, nullptr, nullptr, jpk_attribute::ImageFlagValue, {0}},
      {JpkEncoder::Finishing, jpk_item::PaperSource, nullptr, nullptr, nullptr, jpk_attribute::PaperSource, Bytes{1, 4} + Bytes(16, 0)},
      {JpkEncoder::Finishing, jpk_item::BindingShift, &l0x01020304, nullptr, nullptr, jpk_attribute::BindingShift, {1, 2, 3, 4}},
      {JpkEncoder::Finishing, jpk_item::GutterForm, &b3, nullptr, nullptr, jpk_attribute::GutterForm, {3}},
      {JpkEncoder::Finishing, jpk_item::Resolution, &w300, nullptr, nullptr, jpk_attribute::Resolution, {5, 0, 0, 0, 0}},
      {JpkEncoder::Finishing, jpk_item::Resolution, &w1200, nullptr, nullptr, jpk_attribute::Resolution, {7, 0, 0, 0, 0}},
      {JpkEncoder::Finishing, jpk_item::Resolution, &w600, &w600, &w1200, jpk_attribute::Resolution, {8, 0x02, 0x58, 0x04, 0xB0}},
      {JpkEncoder::Finishing, jpk_item::TonerSaving, &b0, nullptr, nullptr, jpk_attribute::TonerSaving, {1}},
      {JpkEncoder::Finishing, jpk_item::TonerSaving, &b2, nullptr, nullptr, jpk_attribute::TonerSaving, {2}},
      {JpkEncoder::Finishing, jpk_item::NonZeroFlag2139, nullptr, nullptr, nullptr, jpk_attribute::NonZeroFlag2139, {0}},
      {JpkEncoder::Finishing, jpk_item::NonZeroFlag2139, &b5, nullptr, nullptr, jpk_attribute::NonZeroFlag2139, {1}},
      {JpkEncoder::Finishing, jpk_item::NonZeroFlag2254, nullptr, nullptr, nullptr, jpk_attribute::NonZeroFlag2254, {1}},
      {JpkEncoder::Finishing, jpk_item::NonZeroFlag2254, &b0, nullptr, nullptr, jpk_attribute::NonZeroFlag2254, {0}},
      {JpkEncoder::Finishing, jpk_item::Text231, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, jpk_item::Text231, "ab", nullptr, nullptr, jpk_attribute::Text231, {0, 17, 2, 'a', 'b'}},
      {JpkEncoder::Finishing, jpk_item::ThreeWayCode, &b2, nullptr, nullptr, jpk_attribute::ThreeWayCode, {2}},
      {JpkEncoder::Finishing, jpk_item::LineControl, &b0, nullptr, nullptr, jpk_attribute::LineControl, {2}},
      {JpkEncoder::Finishing, jpk_item::LineControl, &b1, nullptr, nullptr, jpk_attribute::LineControl, {1}},
      {JpkEncoder::Finishing, jpk_item::WordOrMax, &w0, nullptr, nullptr, jpk_attribute::WordOrMax, {0xFF, 0xFF}},
      {JpkEncoder::Finishing, jpk_item::TwoLongs, &l7, &l0x01020304, nullptr, jpk_attribute::TwoLongs, {0, 0, 0, 7, 1, 2, 3, 4}},
      {JpkEncoder::Finishing, jpk_item::TwoWhenTwo, &b2, nullptr, nullptr, jpk_attribute::TwoWhenTwo, {2}},
      {JpkEncoder::Finishing, jpk_item::TwoWhenTwo, &b3, nullptr, nullptr, jpk_attribute::TwoWhenTwo, {1}},
      {JpkEncoder::Finishing, jpk_item::WordList2198, values, &three, nullptr, jpk_attribute::WordList2198, {3, 1, 0, 2, 0, 3, 0}},
      {JpkEncoder::Finishing, jpk_item::WordList2198, values, nullptr, nullptr, jpk_attribute::WordList2198, {0}},
      {JpkEncoder::Finishing, jpk_item::ByteWord, &l0x01020304, nullptr, nullptr, jpk_attribute::ByteWord, {4, 0x01, 0x02}},
      {JpkEncoder::Finishing, jpk_item::PlainByte2218, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, jpk_item::OneWhenOne2267, &b1, nullptr, nullptr, jpk_attribute::OneWhenOne2267, {1}},
      {JpkEncoder::Finishing, jpk_item::OneWhenZero2303, &b0, nullptr, nullptr, jpk_attribute::OneWhenZero2303, {1}},
      {JpkEncoder::Finishing, jpk_item::OneWhenZero2303, &b1, nullptr, nullptr, jpk_attribute::OneWhenZero2303, {2}},
      {JpkEncoder::Finishing, jpk_item::ByteGroup, &b4, &b1, &b9, jpk_attribute::ByteGroup, {4, 1, 9}},
      {JpkEncoder::Finishing, jpk_item::ByteGroup, &b4, nullptr, &b9, 0, {}},
      {JpkEncoder::Finishing, jpk_item::BackImageShift, &shift, nullptr, nullptr, jpk_attribute::BackImageShift, {1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 3}},
      {JpkEncoder::Finishing, jpk_item::BackImageShift, &noShift, nullptr, nullptr, jpk_attribute::BackImageShift, Bytes(9, 0)},
      {JpkEncoder::Finishing, jpk_item::ThreeBytes, trio, nullptr, nullptr, jpk_attribute::ThreeBytes, {7, 8, 9}},
      {JpkEncoder::Finishing, jpk_item::RepeatedLowByte, &w0102, nullptr, nullptr, jpk_attribute::RepeatedLowByte, {0x02, 0x01}},
      {JpkEncoder::Finishing, jpk_item::RepeatedLowByte, nullptr, nullptr, nullptr, jpk_attribute::RepeatedLowByte, {}},
      {JpkEncoder::Finishing, jpk_item::RawText, &b1, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, jpk_item::CoverAdjust, &b1, nullptr, nullptr, 0, {}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(JpkAttributeRows, SourceAndSwitchValues) {
  // The same numbers under two modes: mode 1 sends zeros in their place, {1, 0, 0, 0, 0, 0}, and
  // mode 2 sends them, {2, 1, 2, 3, 4, 9}.
  const JpkGutterShiftValue v57off{1, 0x01020304, 9}, v57{2, 0x01020304, 9};
  // The fields are numbered in wire order, so a swapped or lost field shows at once: bytes 1 to 5,
  // the word 6, 7, the longs 8 and 9, then 10 to 12. That is 19 bytes with the leading switch, and
  // the version that is off fills the same 19 with zeros.
  const JpkBindingCoverValue v58{1, {1, 2, 3}, {4, 5}, 0x0607, 8, 9, {10, 11, 12}}, v58off{};
  const JpkBindingBodyValue v59off{};
  // A word, two longs and a byte: 2 + 4 + 4 + 1 gives the eleven bytes expected.
  const JpkFinishedSizeValue v60{0x0102, 3, 4, 5};
  // The last field is 0 here but 3 on the wire, so 0 stands for the default. The null text in the
  // middle leaves both its word and its length at 0; the 17 that goes with a text is not filled
  // in. The value is 29 bytes long, as long as the one sent without any record.
  const JpkSourceSpec spec{{12, 0xFE, nullptr}, {1, 0x0102, 0x0304, 0, nullptr, 0, 5, 0x0607}, 1, 2, 0};
  // An empty source still fills its attribute: BodyMedium has 25 zero bytes, and CoverSheet, given
  // no input at all, has 30.
  const JpkSwitchSource off{};
  // The 0 before the text is sent as 17, since there is a text to go with it. The long 7 near the
  // end of the value is the extra input of the row, not part of this record.
  const JpkSourceRecord named{2, 0, 0, 0, "AB", 0, 1, 0x0203};
  // Each entry is two bytes, a length and the text: {2, 0, 1, 'X'} and then {5, 9, 0}, where the
  // null text keeps its length byte.
  const JpkKindEntry kinds[2] = {{2, 0, "X"}, {5, 9, nullptr}};
  // The last two bytes are a word as a little-endian machine stores it, 0x0304 in the first pair.
  // Swapped for the wire, they continue the run 1, 2, 3, 4, and the second pair gives 5 to 8.
  const BYTE pairA[4] = {1, 2, 0x04, 0x03}, pairB[4] = {5, 6, 0x08, 0x07};
  // The number of times both pairs are sent, one after the other: one count byte and twice eight
  // bytes make 17. A count of 0 makes no packet.
  const WORD two = 2;
  // With a null text the length byte is left out too, so the value is just the three bytes. This
  // differs from KindList, which sends a length of 0.
  const JpkThreeBytesText withText{{7, 8, 9}, "hi"}, noText{{7, 8, 9}, nullptr};
  // The cover sources are tried through more than one encoder, as the value has to be the same
  // while the opcode differs. Without an input they make no packet, unlike the plain FrontCover
  // item, which falls back to defaults. The second byte also has a default of its own: 1 for the
  // covers, 4 for InterleaveSource.
  const Case cases[] = {
      {JpkEncoder::Page, jpk_item::GutterShift, &v57off, nullptr, nullptr, jpk_attribute::GutterShift, {1, 0, 0, 0, 0, 0}},
      {JpkEncoder::Page, jpk_item::GutterShift, &v57, nullptr, nullptr, jpk_attribute::GutterShift, {2, 1, 2, 3, 4, 9}},
      {JpkEncoder::Page, jpk_item::BindingCoverSheet, &v58, nullptr, nullptr, jpk_attribute::BindingCoverSheet, {1, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 8, 0, 0, 0, 9, 10, 11, 12}},
      {JpkEncoder::Page, jpk_item::BindingCoverSheet, &v58off, nullptr, nullptr, jpk_attribute::BindingCoverSheet, Bytes(19, 0)},
      {JpkEncoder::Page, jpk_item::BindingBodyMedium, &v59off, nullptr, nullptr, jpk_attribute::BindingBodyMedium, Bytes(14, 0)},
      {JpkEncoder::Page, jpk_item::FinishedBookSize, &v60, nullptr, nullptr, jpk_attribute::FinishedBookSize, {1, 2, 0, 0, 0, 3, 0, 0, 0, 4, 5}},
      {JpkEncoder::Page, jpk_item::FrontCoverSource, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Page, jpk_item::FrontCoverSource, &b2, nullptr, nullptr, jpk_attribute::FrontCoverSource, Bytes{2, 1} + Bytes(27, 0)},
      {JpkEncoder::Page, jpk_item::BackCoverSource, &b2, &b3, &spec, jpk_attribute::BackCoverSource,
       {2, 3, 12, 0xFE, 0, 1, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 0, 0, 0, 1, 0, 0, 0, 2, 3}},
      {JpkEncoder::Finishing, jpk_item::InterleaveSource, &b1, nullptr, nullptr, jpk_attribute::InterleaveSource, Bytes{1, 4} + Bytes(27, 0)},
      {JpkEncoder::Job, jpk_item::FrontCoverSource, &b1, nullptr, nullptr, jpk_attribute::FrontCoverSource, Bytes{1, 1} + Bytes(27, 0)},
      {JpkEncoder::Page, jpk_item::BodyMedium, &off, nullptr, nullptr, jpk_attribute::BodyMedium, Bytes{0} + Bytes(24, 0)},
      {JpkEncoder::Page, jpk_item::CoverSheet, nullptr, nullptr, nullptr, jpk_attribute::CoverSheet, Bytes{0} + Bytes(29, 0)},
      {JpkEncoder::Finishing, jpk_item::JobMediaType, &named, &l7, nullptr, jpk_attribute::JobMediaType,
       {2, 0, 0, 0, 0, 0, 17, 2, 'A', 'B', 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 7, 0, 0, 0, 0, 3}},
      {JpkEncoder::Finishing, jpk_item::KindList, kinds, &b2, nullptr, jpk_attribute::KindList, {2, 2, 0, 1, 'X', 5, 9, 0}},
      {JpkEncoder::Finishing, jpk_item::KindList, kinds, nullptr, nullptr, jpk_attribute::KindList, {0}},
      {JpkEncoder::Finishing, jpk_item::RepeatedPair, &two, pairA, pairB, jpk_attribute::RepeatedPair, {2, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}},
      {JpkEncoder::Finishing, jpk_item::RepeatedPair, &w0, pairA, pairB, 0, {}},
      {JpkEncoder::Finishing, jpk_item::ThreeBytesText, &withText, nullptr, nullptr, jpk_attribute::ThreeBytesText, {7, 8, 9, 2, 'h', 'i'}},
      {JpkEncoder::Finishing, jpk_item::ThreeBytesText, &noText, nullptr, nullptr, jpk_attribute::ThreeBytesText, {7, 8, 9}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(JpkAttributeRows, ListsOfEntries) {
  // Two slots of 16 characters. The zeros end the short text "AB" in the first slot.
  char slots[32] = {};
  std::memcpy(slots, "AB", 2);
  // Fills the second slot to its last byte, so no zero ends the text. The encoder has to stop at
  // 16 characters; looking for a terminator would run off the array.
  std::memset(slots + 16, 'x', 16);
  // The 0 ahead of the last two bytes is sent as 3, as in the record of BackCoverSource, and the
  // pair 8, 9 follows it. The null text leaves a length of 0 between the words and the long
  // 0x01020304.
  const JpkSourceEntry sourceEntry{7, {9, 0, 0, 0, nullptr, 0x01020304, 1, 0x0203}, 5, 6, 0, {8, 9}};
  // A page count of 0, so the four bytes go out without page words and the zeros of the empty
  // source follow directly.
  const JpkSheetValue sheet{1, 1, 1, 0};
  // Sent as the byte 4, a four-byte 0, the length 1 and the letter, which is seven bytes.
  const JpkValueEntry valueEntry{4, 0, "t"};
  const JpkValueList values{1, &valueEntry};
  // A further group that only the 2251 items get. It follows the others as number 4 with its three
  // bytes and without an entry count. ValueGroups2251 thus starts with 2: its list as group 1,
  // then {4, 1, 2, 3}.
  const BYTE groupFour[3] = {1, 2, 3};
  // Groups of items 114 and 115: the empty one between them is left out.
  const JpkValueEntry twoEntries[2] = {{9, 7, nullptr}, {4, 0, "t"}};
  // The leading count is that of the groups sent, not of the groups given. Groups 5 and 3 are sent
  // and 6 is dropped, so item 115 starts with 2. Item 114 starts with 3, because the group
  // numbered 4 is added. The groups keep their given order and are not sorted by number.
  const JpkValueGroup groupList[3] = {{5, values}, {6, {0, nullptr}}, {3, {2, twoEntries}}};
  const JpkValueGroups groupArray{3, groupList};
  // Points at the empty group alone. The array has one group, yet the value is the single byte 0.
  const JpkValueGroups emptyArray{1, groupList + 1};
  // A name and numbers together: a long 0, the length and letter of the name, a byte 2 and then
  // four longs, which take 16 bytes.
  const JpkIdEntry idEntry{0, "n", 2, {1, 2, 3, 4}};
  // The first text has a length byte, but the two after it are fixed fields of 20 bytes filled up
  // with zeros: 'f' and 19 zeros, then 20 zeros for the null. The 9 comes after both.
  const JpkUserEntry user{1, "u", "f", nullptr, 9};
  // The kind decides whether the text is sent. Kind 1 sends its byte, its word and the text; kind
  // 2 drops "ignored" and sends a length of 0.
  const JpkKindText kindTexts[2] = {{1, 2, 0x0304, "k"}, {2, 0, 0, "ignored"}};
  const Case cases[] = {
      {JpkEncoder::Page, jpk_item::SlotTexts, slots, &w3, &b2, jpk_attribute::SlotTexts, Bytes{2, 0, 3, 2, 'A', 'B', 0, 3, 16} + Bytes(16, 'x')},
      {JpkEncoder::Page, jpk_item::TabSheetEntries, &sourceEntry, &b1, nullptr, jpk_attribute::TabSheetEntries,
       {1, 7, 9, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 1, 2, 3, 0, 0, 0, 5, 0, 0, 0, 6, 3, 8, 9}},
      {JpkEncoder::Page, jpk_item::SheetSource, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Page, jpk_item::SheetSource, &sheet, nullptr, nullptr, jpk_attribute::SheetSource, Bytes{1, 1, 1, 0} + Bytes(27, 0)},
      {JpkEncoder::Finishing, jpk_item::ValueGroups2251, &values, nullptr, groupFour, jpk_attribute::ValueGroups2251, {2, 1, 1, 4, 0, 0, 0, 0, 1, 't', 4, 1, 2, 3}},
      {JpkEncoder::Finishing, jpk_item::ValueGroups2252, nullptr, nullptr, nullptr, jpk_attribute::ValueGroups2252, {0}},
      {JpkEncoder::Finishing, jpk_item::ValueGroupArray2251, &groupArray, nullptr, groupFour, jpk_attribute::ValueGroupArray2251,
       {3, 5, 1, 4, 0, 0, 0, 0, 1, 't', 3, 2, 9, 0, 0, 0, 7, 0, 4, 0, 0, 0, 0, 1, 't', 4, 1, 2, 3}},
      {JpkEncoder::Finishing, jpk_item::ValueGroupArray2252, &groupArray, nullptr, nullptr, jpk_attribute::ValueGroupArray2252,
       {2, 5, 1, 4, 0, 0, 0, 0, 1, 't', 3, 2, 9, 0, 0, 0, 7, 0, 4, 0, 0, 0, 0, 1, 't'}},
      {JpkEncoder::Finishing, jpk_item::ValueGroupArray2252, &emptyArray, nullptr, nullptr, jpk_attribute::ValueGroupArray2252, {0}},
      {JpkEncoder::Finishing, jpk_item::ValueGroupArray2251, nullptr, nullptr, groupFour, jpk_attribute::ValueGroupArray2251, {1, 4, 1, 2, 3}},
      {JpkEncoder::Finishing, jpk_item::IdEntries, &idEntry, &b1, nullptr, jpk_attribute::IdEntries,
       {1, 0, 0, 0, 0, 1, 'n', 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}},
      {JpkEncoder::Job, jpk_item::UserEntries, &user, &b1, nullptr, jpk_attribute::UserEntries, Bytes{1, 1, 1, 'u', 'f'} + Bytes(19, 0) + Bytes(20, 0) + Bytes{9}},
      {JpkEncoder::Job, jpk_item::UserEntries, &user, &b0, nullptr, 0, {}},
      {JpkEncoder::Job, jpk_item::KindTexts, kindTexts, &b2, nullptr, jpk_attribute::KindTexts, {2, 1, 2, 3, 4, 1, 'k', 2, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(JpkAttributeC, Rows) {
  // The expected eight bytes pack this time. 0x7D9 is 2009 and the next four bits are the month 3;
  // 0x7F holds the day 15 in its upper five bits and 7 in its lower three. After a zero byte come
  // 13 and 45, and then seconds and milliseconds as one word: 30 * 1000 + 250 = 30250 = 0x762A.
  SYSTEMTIME t{};
  t.wYear = 2009;
  t.wMonth = 3;
  t.wDay = 15;
  // Zero is Sunday in SYSTEMTIME. The three bits below the day are 7 for this input, not 0.
  t.wDayOfWeek = 0;
  t.wHour = 13;
  t.wMinute = 45;
  t.wSecond = 30;
  t.wMilliseconds = 250;
  // Longer than the 32 characters ShortJobName takes, so the name is cut and its length byte says
  // 32. The string has to outlive the table, which keeps the pointer from c_str().
  const std::string forty(40, 'n');
  BYTE ident[48];
  // A different value in each place, so a shifted or reordered copy of the record is noticed.
  for (int i = 0; i < 48; ++i) ident[i] = static_cast<BYTE>(i);
  // The build's identifier (a build setting) heads the 48 bytes of the record.
  Bytes identValue(JPK_AttributeIdentifier(), JPK_AttributeIdentifier() + 16);
  // Completes the expected value at 16 + 48 = 64 bytes.
  for (int i = 0; i < 48; ++i) identValue.push_back(static_cast<uint8_t>(i));
  // CountedWords sends its words high byte first, {2, 1, 2, 3, 4}, unlike the word lists of the
  // Finishing encoder. Without the words the count is sent as 0, although the input says two.
  const WORD words[2] = {0x0102, 0x0304};
  const WORD two = 2;
  // Text items treat their limits differently. A name that is too long is cut, but a password of
  // eight characters makes no packet, where seven are accepted. An empty OwnerName is dropped,
  // while an empty ShortJobName is sent with length 0. RawText takes its length from the record
  // input, so 3 sends "abc" out of "abcdef". IdentityText has no word in front of its length.
  const Case cases[] = {
      {JpkEncoder::Job, jpk_item::ShortJobName, forty.c_str(), nullptr, nullptr, jpk_attribute::ShortJobName, Bytes{0, 17, 32} + Bytes(32, 'n')},
      {JpkEncoder::Job, jpk_item::ShortJobName, "", &w3, nullptr, jpk_attribute::ShortJobName, {0, 3, 0}},
      {JpkEncoder::Job, jpk_item::OwnerName, "", nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, jpk_item::OwnerName, "me", nullptr, nullptr, jpk_attribute::OwnerName, {0, 17, 2, 'm', 'e'}},
      {JpkEncoder::Job, jpk_item::IdentityText, "PAU", nullptr, nullptr, jpk_attribute::IdentityText, {3, 'P', 'A', 'U'}},
      {JpkEncoder::Job, jpk_item::SubmissionTime, &t, nullptr, nullptr, jpk_attribute::SubmissionTime, {0x7D, 0x93, 0x7F, 0x00, 0x0D, 0x2D, 0x76, 0x2A}},
      {JpkEncoder::Job, jpk_item::SecurePassword, "1234567", nullptr, nullptr, jpk_attribute::SecurePassword, {7, '1', '2', '3', '4', '5', '6', '7'}},
      {JpkEncoder::Job, jpk_item::SecurePassword, "12345678", nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, jpk_item::IdentityValue, &l0, nullptr, nullptr, jpk_attribute::IdentityValue, {0, 0, 0, 0}},
      {JpkEncoder::Job, jpk_item::SheetCount, &w3, nullptr, nullptr, jpk_attribute::SheetCount, {0, 3}},
      {JpkEncoder::Job, jpk_item::JobSize, &l0x01020304, nullptr, nullptr, jpk_attribute::JobSize, {1, 2, 3, 4}},
      {JpkEncoder::Job, jpk_item::OutputModeByte, nullptr, nullptr, nullptr, jpk_attribute::OutputModeByte, {50}},
      {JpkEncoder::Job, jpk_item::OutputModeByte, &b12, nullptr, nullptr, jpk_attribute::OutputModeByte, {12}},
      {JpkEncoder::Job, jpk_item::JobIdentityRecord, ident, nullptr, nullptr, jpk_attribute::JobIdentityRecord, identValue},
      {JpkEncoder::Job, jpk_item::CountedWords, &two, words, nullptr, jpk_attribute::CountedWords, {2, 1, 2, 3, 4}},
      {JpkEncoder::Job, jpk_item::CountedWords, &two, nullptr, nullptr, jpk_attribute::CountedWords, {0}},
      {JpkEncoder::Job, jpk_item::SheetCountLong, &l7, nullptr, nullptr, jpk_attribute::SheetCountLong, {0, 0, 0, 7}},
      {JpkEncoder::Job, jpk_item::OneOrTwo, &b2, nullptr, nullptr, jpk_attribute::OneOrTwo, {2}},
      {JpkEncoder::Job, jpk_item::RawText, "abcdef", nullptr, &b3, jpk_attribute::RawText, {0, 17, 3, 'a', 'b', 'c'}},
      {JpkEncoder::Job, jpk_item::PlainByte338, &b9, nullptr, nullptr, jpk_attribute::PlainByte338, {9}},
      {JpkEncoder::Job, jpk_item::ListBytePairs, &b1, nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, jpk_item::NonZeroFlag2139, &b1, nullptr, nullptr, 0, {}},
  };
  for (const Case& c : cases) Check(c);
}

// The rows the tables above leave out, one case or two each: defaults, the word lists under
// their own attribute numbers, the strings and longs of the job encoder, the pairs without a
// record.
TEST(JpkAttributeRows, RemainingRows) {
  // The weekday is not set and stays 0 from the braces, so OtherTime must give the same eight
  // bytes as SubmissionTime in the table above.
  SYSTEMTIME t{};
  t.wYear = 2009;
  t.wMonth = 3;
  t.wDay = 15;
  t.wHour = 13;
  t.wMinute = 45;
  t.wSecond = 30;
  t.wMilliseconds = 250;
  // JobMediaDescriptor gets only these four bytes, so its eight size bytes are zero and the last
  // byte is the default 3.
  const BYTE sheet[4] = {0xFE, 0xFE, 0xFE, 0xFF};
  const WORD values[3] = {1, 2, 3};
  const BYTE three = 3;
  // Shared by the eleven word lists below. Their values are equal, so it is the comparison of the
  // attribute number in Check that catches a row tied to the wrong attribute.
  const Bytes list{3, 1, 0, 2, 0, 3, 0};
  // A numbered box without a name: the long 5, a length of 0, then the two bytes 1 and 2.
  const JpkNameListEntry box{5, nullptr, 1, 2};
  // The number 0 lets the name through, so the length 2 and "in" stand where the box above has
  // only a 0.
  const JpkNameListEntry named{0, "in", 3, 4};
  const struct {
    BYTE face;
    // Keeps the resolution at offset 2 and is not sent: the value goes from the face byte 2
    // straight to the resolution code, which is 6 for 600.
    BYTE pad;
    WORD dpi;
  } faceAndDpi{2, 0, 600};
  // Its page count is 0, so eight bytes come from this value: two bytes, the count word and a
  // long. The 27 zeros after them are the empty source.
  const JpkTabValue tab{1, 0, 0, 0};
  // The null text does not become an empty one. The entry claims a length of 32 and carries 32
  // zero bytes, after the longs 1 and 2 and the word 3.
  const JpkTextRecord blank{1, 2, 3, nullptr};
  // A cover source with its first byte given and no record: the second byte defaults to 1, and the
  // value has the usual 29 bytes.
  const Bytes pairOff = Bytes{2, 1} + Bytes(27, 0);
  // BoxStore is refused both for a missing count and for a count of 0. The flags 2258 and 2329
  // read null as 1 and zero as 0, so a missing input is not the same as one that is off. For the
  // plain codes, null gives the default of the item, 1 or 2, whereas ModeCode has no default and
  // makes no packet.
  const Case cases[] = {
      {JpkEncoder::Page, jpk_item::TabStockSource, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Page, jpk_item::TabStockSource, &tab, nullptr, nullptr, jpk_attribute::TabStockSource, Bytes{1, 0, 0, 0, 0, 0, 0, 0} + Bytes(27, 0)},
      {JpkEncoder::Finishing, jpk_item::JobMediaDescriptor, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, jpk_item::JobMediaDescriptor, sheet, nullptr, nullptr, jpk_attribute::JobMediaDescriptor, {0xFE, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
      {JpkEncoder::Finishing, jpk_item::DefaultOneByte2248, nullptr, nullptr, nullptr, jpk_attribute::DefaultOneByte2248, {1}},
      {JpkEncoder::Finishing, jpk_item::DefaultOneByte2248, &b2, nullptr, nullptr, jpk_attribute::DefaultOneByte2248, {2}},
      {JpkEncoder::Finishing, jpk_item::BindingEdge, &b0, nullptr, nullptr, jpk_attribute::BindingEdge, {6}},
      {JpkEncoder::Finishing, jpk_item::BindingEdge, &b3, nullptr, nullptr, jpk_attribute::BindingEdge, {3}},
      {JpkEncoder::Finishing, jpk_item::Refinement, nullptr, nullptr, nullptr, jpk_attribute::Refinement, {1}},
      {JpkEncoder::Finishing, jpk_item::Refinement, &b2, nullptr, nullptr, jpk_attribute::Refinement, {2}},
      {JpkEncoder::Finishing, jpk_item::BoxStore, &box, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, jpk_item::BoxStore, &box, &b0, nullptr, 0, {}},
      {JpkEncoder::Finishing, jpk_item::BoxStore, &box, &b1, nullptr, jpk_attribute::BoxStore, {1, 0, 0, 0, 5, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {JpkEncoder::Finishing, jpk_item::BoxStore, &named, &b1, nullptr, jpk_attribute::BoxStore, {1, 0, 0, 0, 0, 2, 'i', 'n', 3, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {JpkEncoder::Finishing, jpk_item::ResolutionWithMode, &faceAndDpi, nullptr, nullptr, jpk_attribute::ResolutionWithMode, {2, 6, 0, 0, 0, 0}},
      {JpkEncoder::Finishing, jpk_item::DefaultTwoByte49, nullptr, nullptr, nullptr, jpk_attribute::DefaultTwoByte49, {2}},
      {JpkEncoder::Finishing, jpk_item::PlainByte2165, &b5, nullptr, nullptr, jpk_attribute::PlainByte2165, {5}},
      {JpkEncoder::Finishing, jpk_item::PlainByte2172, &b5, nullptr, nullptr, jpk_attribute::PlainByte2172, {5}},
      {JpkEncoder::Finishing, jpk_item::FrontImageShiftX, &l7, nullptr, nullptr, jpk_attribute::FrontImageShiftX, {0, 0, 0, 7}},
      {JpkEncoder::Finishing, jpk_item::FrontImageShiftY, &l7, nullptr, nullptr, jpk_attribute::FrontImageShiftY, {0, 0, 0, 7}},
      {JpkEncoder::Finishing, jpk_item::FrontCover, nullptr, nullptr, nullptr, jpk_attribute::FrontCover, Bytes{1, 1} + Bytes(16, 0)},
      {JpkEncoder::Finishing, jpk_item::BackCover, &b3, nullptr, nullptr, jpk_attribute::BackCover, Bytes{3, 1} + Bytes(16, 0)},
      {JpkEncoder::Finishing, jpk_item::TabPages, nullptr, nullptr, nullptr, jpk_attribute::TabPages, Bytes{1} + Bytes(23, 0)},
      {JpkEncoder::Finishing, jpk_item::WordList2199, values, &three, nullptr, jpk_attribute::WordList2199, list},
      {JpkEncoder::Finishing, jpk_item::OtherWordList2199, values, &three, nullptr, jpk_attribute::OtherWordList2199, list},
      {JpkEncoder::Finishing, jpk_item::WordList2253, values, &three, nullptr, jpk_attribute::WordList2253, list},
      {JpkEncoder::Finishing, jpk_item::PresetPairs, values, &three, nullptr, jpk_attribute::PresetPairs, list},
      {JpkEncoder::Finishing, jpk_item::ImagePairs, values, &three, nullptr, jpk_attribute::ImagePairs, list},
      {JpkEncoder::Finishing, jpk_item::WordList2256, values, &three, nullptr, jpk_attribute::WordList2256, list},
      {JpkEncoder::Finishing, jpk_item::KeyedCodePairs, values, &three, nullptr, jpk_attribute::KeyedCodePairs, list},
      {JpkEncoder::Finishing, jpk_item::WordList2259, values, &three, nullptr, jpk_attribute::WordList2259, list},
      {JpkEncoder::Finishing, jpk_item::WordList2286, values, &three, nullptr, jpk_attribute::WordList2286, list},
      {JpkEncoder::Finishing, jpk_item::WordList2310, values, &three, nullptr, jpk_attribute::WordList2310, list},
      {JpkEncoder::Finishing, jpk_item::CodePairs, values, &three, nullptr, jpk_attribute::CodePairs, list},
      {JpkEncoder::Finishing, jpk_item::DefaultTwoByte2200, nullptr, nullptr, nullptr, jpk_attribute::DefaultTwoByte2200, {2}},
      {JpkEncoder::Finishing, jpk_item::ResolutionMode, nullptr, nullptr, nullptr, jpk_attribute::ResolutionMode, {2}},
      {JpkEncoder::Finishing, jpk_item::LayoutKind, &b0, nullptr, nullptr, jpk_attribute::LayoutKind, {2}},
      {JpkEncoder::Finishing, jpk_item::ColourMatchingMethod, nullptr, nullptr, nullptr, jpk_attribute::ColourMatchingMethod, {1}},
      {JpkEncoder::Finishing, jpk_item::FourWayCode, nullptr, nullptr, nullptr, jpk_attribute::FourWayCode, {1}},
      {JpkEncoder::Finishing, jpk_item::ChoiceCode, nullptr, nullptr, nullptr, jpk_attribute::ChoiceCode, {1}},
      {JpkEncoder::Finishing, jpk_item::DefaultOneByte2371, &b3, nullptr, nullptr, jpk_attribute::DefaultOneByte2371, {3}},
      {JpkEncoder::Finishing, jpk_item::NonZeroFlag2258, nullptr, nullptr, nullptr, jpk_attribute::NonZeroFlag2258, {1}},
      {JpkEncoder::Finishing, jpk_item::NonZeroFlag2258, &b0, nullptr, nullptr, jpk_attribute::NonZeroFlag2258, {0}},
      {JpkEncoder::Finishing, jpk_item::NonZeroFlag2258, &b5, nullptr, nullptr, jpk_attribute::NonZeroFlag2258, {1}},
      {JpkEncoder::Finishing, jpk_item::ModeCode, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, jpk_item::ModeCode, &b4, nullptr, nullptr, jpk_attribute::ModeCode, {4}},
      {JpkEncoder::Finishing, jpk_item::OneWhenOne2309, &b1, nullptr, nullptr, jpk_attribute::OneWhenOne2309, {1}},
      {JpkEncoder::Finishing, jpk_item::OneWhenOne2309, &b2, nullptr, nullptr, jpk_attribute::OneWhenOne2309, {0}},
      {JpkEncoder::Finishing, jpk_item::NonZeroFlag2329, nullptr, nullptr, nullptr, jpk_attribute::NonZeroFlag2329, {1}},
      {JpkEncoder::Finishing, jpk_item::NonZeroFlag2329, &b0, nullptr, nullptr, jpk_attribute::NonZeroFlag2329, {0}},
      {JpkEncoder::Finishing, jpk_item::FrontCoverSource, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, jpk_item::FrontCoverSource, &b2, nullptr, nullptr, jpk_attribute::FrontCoverSource, pairOff},
      {JpkEncoder::Finishing, jpk_item::BackCoverSource, &b2, nullptr, nullptr, jpk_attribute::BackCoverSource, pairOff},
      {JpkEncoder::Finishing, jpk_item::TabStockSource, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, jpk_item::Text80, "ab", nullptr, nullptr, jpk_attribute::Text80, {0, 17, 2, 'a', 'b'}},
      {JpkEncoder::Job, jpk_item::OtherText80, "ab", &w3, nullptr, jpk_attribute::OtherText80, {0, 3, 2, 'a', 'b'}},
      {JpkEncoder::Job, jpk_item::SecureJobKind, &b5, nullptr, nullptr, jpk_attribute::SecureJobKind, {5}},
      {JpkEncoder::Job, jpk_item::PlainByte4005, &b5, nullptr, nullptr, jpk_attribute::PlainByte4005, {5}},
      {JpkEncoder::Job, jpk_item::PlainByte16, &b5, nullptr, nullptr, jpk_attribute::PlainByte16, {5}},
      {JpkEncoder::Job, jpk_item::StandaloneLong, &l7, nullptr, nullptr, jpk_attribute::StandaloneLong, {0, 0, 0, 7}},
      {JpkEncoder::Job, jpk_item::OtherStandaloneLong, &l7, nullptr, nullptr, jpk_attribute::OtherStandaloneLong, {0, 0, 0, 7}},
      {JpkEncoder::Job, jpk_item::AccountingValue, &l7, nullptr, nullptr, jpk_attribute::AccountingValue, {0, 0, 0, 7}},
      {JpkEncoder::Job, jpk_item::OtherTime, &t, nullptr, nullptr, jpk_attribute::OtherTime, {0x7D, 0x93, 0x7F, 0x00, 0x0D, 0x2D, 0x76, 0x2A}},
      {JpkEncoder::Job, jpk_item::DocumentName, "ab", nullptr, nullptr, jpk_attribute::DocumentName, {0, 17, 2, 'a', 'b'}},
      {JpkEncoder::Job, jpk_item::BlankRecords, &blank, &b1, nullptr, jpk_attribute::BlankRecords, Bytes{1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 3, 32} + Bytes(32, 0)},
      {JpkEncoder::Job, jpk_item::Text255, "ab", nullptr, nullptr, jpk_attribute::Text255, {0, 17, 2, 'a', 'b'}},
      {JpkEncoder::Job, jpk_item::Copies, &w3, nullptr, nullptr, jpk_attribute::Copies, {0, 3}},
      {JpkEncoder::Job, jpk_item::LogonDomain, "ab", nullptr, nullptr, jpk_attribute::LogonDomain, {0, 17, 2, 'a', 'b'}},
      {JpkEncoder::Job, jpk_item::FrontCoverSource, &b2, nullptr, nullptr, jpk_attribute::FrontCoverSource, pairOff},
      {JpkEncoder::Job, jpk_item::BackCoverSource, &b2, nullptr, nullptr, jpk_attribute::BackCoverSource, pairOff},
      {JpkEncoder::Job, jpk_item::TabStockSource, nullptr, nullptr, nullptr, 0, {}},
      // Entries only an attribute list takes are refused as packets of their own.
      {JpkEncoder::Job, jpk_item::ListBytePairs, &b1, nullptr, &b1, 0, {}},
      {JpkEncoder::Job, jpk_item::ListText32, "ab", nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, jpk_item::LoginOption, &b1, nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, jpk_item::Destinations, &b3, nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, jpk_item::NonZeroFlag2329, &b1, nullptr, nullptr, 0, {}},
  };
  for (const Case& c : cases) Check(c);
}

// The list-only entries of the job encoder inside an attribute list, decoded.
TEST(JpkAttributeRows, ListOnlyEntries) {
  // The allocator hands out zeroed memory and ignores its first argument. It uses calloc because
  // the list is released with std::free below; the two have to be changed together.
  JpkListHeap heap{[](void*, SIZE_T size) -> void* { return std::calloc(1, size); }, nullptr};
  BYTE header[kJpkHeaderSize];
  JPK_InitHeader(header, 0, 0, 0, 0);
  // The list built here already holds one attribute, so the entries added below start at index 1.
  JobAttributePacket* list = JPK_BuildModeList(header, 1, nullptr, heap);
  ASSERT_NE(list, nullptr);
  const BYTE pairs[4] = {1, 2, 3, 4};
  // For the byte pairs the count comes through the record input: two pairs make {2, 1, 2, 3, 4}.
  const BYTE two = 2, one = 1, zero = 0;
  const WORD word = 0x0304;
  // The same call makes no packet when it is given a plain packet buffer; here the list is passed
  // instead and the entry is added to it. The entries are later checked by position, so the order
  // of these calls must match the indexes below.
  EXPECT_NE(JPK_EncodeAttributeC(list, jpk_item::ListBytePairs, pairs, nullptr, &two), 0u);
  EXPECT_NE(JPK_EncodeAttributeC(list, jpk_item::ListByteAndWord, &word, nullptr, &one), 0u);
  EXPECT_NE(JPK_EncodeAttributeC(list, jpk_item::ListText32, "box", nullptr, nullptr), 0u);
  EXPECT_NE(JPK_EncodeAttributeC(list, jpk_item::LoginOption, &two, nullptr, nullptr), 0u);
  // The item is added twice on purpose. Both entries must stay in the list, 0 for the zero byte
  // and 1 for the null input.
  EXPECT_NE(JPK_EncodeAttributeC(list, jpk_item::NonZeroFlag2329, &zero, nullptr, nullptr), 0u);
  EXPECT_NE(JPK_EncodeAttributeC(list, jpk_item::NonZeroFlag2329, nullptr, nullptr, nullptr), 0u);
  // Comes after the last entry, since the size it returns is what the decoder is given.
  DWORD size = JPK_FinishList(list);
  xldump::Decoding d = xldump::Decode(std::span<const uint8_t>(list->bytes, size));
  // Freed before the ASSERTs, because a failing one leaves the test at once and would leak the
  // list.
  std::free(list);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(d.packets.size(), 1u);
  const auto& a = d.packets[0].attributes;
  // One attribute from building the list and six added here. It must stop the test on a mismatch,
  // as the indexes below go up to 6.
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[1].id, jpk_attribute::ListBytePairs);
  EXPECT_EQ(a[1].value, (Bytes{2, 1, 2, 3, 4}));
  EXPECT_EQ(a[2].id, jpk_attribute::ListByteAndWord);
  EXPECT_EQ(a[2].value, (Bytes{1, 3, 4}));
  EXPECT_EQ(a[3].id, jpk_attribute::ListText32);
  // The text has the same form as in a packet of its own: the default word 17, the length and the
  // characters.
  EXPECT_EQ(a[3].value, (Bytes{0, 17, 3, 'b', 'o', 'x'}));
  EXPECT_EQ(a[4].id, jpk_attribute::LoginOption);
  EXPECT_EQ(a[4].value, (Bytes{0}));  // only 1 is sent as 1
  EXPECT_EQ(a[5].id, jpk_attribute::NonZeroFlag2329);
  EXPECT_EQ(a[5].value, (Bytes{0}));
  EXPECT_EQ(a[6].value, (Bytes{1}));
}

TEST(JpkRows, EveryEncoderKnowsEachItemOnce) {
  for (JpkEncoder e : {JpkEncoder::Page, JpkEncoder::Finishing, JpkEncoder::Job}) {
    DWORD count = 0;
    const JpkRowInfo* rows = JPK_Rows(e, &count);
    // A new set for each encoder: an item may appear in several encoders, as Copies does, but not
    // twice in the rows of one.
    std::set<WORD> items;
    // insert reports in .second whether the item was new, so the second row with the same item
    // fails and its number is printed.
    for (DWORD i = 0; i < count; ++i) EXPECT_TRUE(items.insert(rows[i].item).second) << rows[i].item;
  }
}

// Pins the ends of the size map. Index 45 is the last one with a code; the next one, and the
// largest DWORD, must give 0 and not read outside the map. The rows of MediaSizeList and
// OutputKind above expect the same 18, 25 and 0.
TEST(JpkRows, MediaSizeMapEnds) {
  EXPECT_EQ(JPK_MediaSizeCode(0), 18);
  EXPECT_EQ(JPK_MediaSizeCode(8), 101);
  EXPECT_EQ(JPK_MediaSizeCode(45), 25);
  EXPECT_EQ(JPK_MediaSizeCode(46), 0);
  EXPECT_EQ(JPK_MediaSizeCode(0xFFFFFFFF), 0);
}

}  // namespace
