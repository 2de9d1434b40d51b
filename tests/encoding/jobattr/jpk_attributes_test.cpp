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

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  JpkEncoder encoder;
  DWORD item;
  const void* input;
  const void* extra;
  const void* record;
  WORD attribute;  // 0: no packet
  Bytes value;
};

JobAttributePacket Reused() {
  JobAttributePacket p;
  std::memset(&p, 0x5A, sizeof p);
  JPK_InitHeader(p.bytes, 0, 0, 0, 0);
  return p;
}

DWORD Encode(JpkEncoder e, JobAttributePacket* p, DWORD item, const void* in, const void* ex, const void* rec) {
  switch (e) {
    case JpkEncoder::Page: return JPK_EncodeAttributeA(p, item, in, ex, rec);
    case JpkEncoder::Finishing: return JPK_EncodeAttributeB(p, item, in, ex, rec);
    case JpkEncoder::Job: return JPK_EncodeAttributeC(p, item, in, ex, rec);
  }
  return 0;
}

WORD Opcode(JpkEncoder e) { return e == JpkEncoder::Page ? 21 : e == JpkEncoder::Finishing ? 24 : 18; }

void Check(const Case& c) {
  SCOPED_TRACE(testing::Message() << "encoder " << int(c.encoder) << " item " << c.item);
  JobAttributePacket p = Reused();
  DWORD size = Encode(c.encoder, &p, c.item, c.input, c.extra, c.record);
  if (c.attribute == 0) {
    EXPECT_EQ(size, 0u);
    return;
  }
  ASSERT_EQ(size, 22 + c.value.size());
  // Nothing of the reused buffer stays behind the packet.
  for (DWORD i = size; i < sizeof p.bytes; ++i) ASSERT_EQ(p.bytes[i], 0) << i;
  xldump::Decoding d = xldump::Decode(std::span<const uint8_t>(p.bytes, size));
  ASSERT_TRUE(d.ok()) << d.errors[0].reason;
  ASSERT_EQ(d.packets.size(), 1u);
  const xldump::Packet& pk = d.packets[0];
  EXPECT_EQ(pk.opcode, Opcode(c.encoder));
  ASSERT_EQ(pk.attributes.size(), 1u);
  EXPECT_EQ(pk.attributes[0].id, c.attribute);
  EXPECT_EQ(pk.attributes[0].value, c.value);
}

const BYTE b0 = 0, b1 = 1, b2 = 2, b3 = 3, b4 = 4, b5 = 5, b7 = 7, b9 = 9, b12 = 12;
const WORD w0 = 0, w3 = 3, w300 = 300, w600 = 600, w1200 = 1200, w0102 = 0x0102, w1234 = 0x1234;
const DWORD l0 = 0, l7 = 7, l45 = 45, l46 = 46, l0x01020304 = 0x01020304;

TEST(JpkAttributeA, Rows) {
  const DWORD kind1 = 1, kind3 = 3;
  const char bin16[] = "ABCDEFGHIJKLMNOPQRS";  // longer than the 16 raw bytes
  const BYTE sheet[4] = {0xFE, 0xFE, 0xFE, 0xFF};  // bytes 0, 1 and the word 0xFFFE
  const DWORD dims[2] = {2100, 2970};
  const struct { WORD a, b, c; BYTE d; } three{1, 2, 3, 4};
  const BYTE sizes[3] = {0, 45, 99};
  JpkMediaRecord media{{12, 0xFE, nullptr}, 0xFE, 0xFE, 0xFFFE, 0, 0, 3};
  JpkMediaRecord named{{2, 0, "TAB"}, 1, 2, 0x0304, 5, 6, 3};
  const JpkPageEntry pageEntry{7, 0x65, 2, 9};
  const JpkSheetValue sheetValue{12, 1, 2, 2};
  const WORD sheetPages[2] = {3, 9};
  const JpkTabValue tabValue{4, 5, 2, -1};
  const JpkTabEntry tabEntry{0x66, 0x22, 0xFE, 0xFFFE, 1, 2, {3, 5, 1}};
  const FinishingRecord finishing[2] = {{1, 2, 1}, {4, 0xFFFF, 10}};
  const Case cases[] = {
      {JpkEncoder::Page, 9, &w1234, nullptr, nullptr, 2004, {0x12, 0x34}},
      {JpkEncoder::Page, 9, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Page, 22, &l0x01020304, nullptr, nullptr, 275, {1, 2, 3, 4}},
      {JpkEncoder::Page, 35, &w3, nullptr, nullptr, 2007, {0, 3}},
      {JpkEncoder::Page, 36, &b1, nullptr, nullptr, 2008, {15}},
      {JpkEncoder::Page, 36, &b0, nullptr, nullptr, 2008, {11}},
      {JpkEncoder::Page, 36, &b9, nullptr, nullptr, 2008, {9}},
      {JpkEncoder::Page, 36, nullptr, nullptr, nullptr, 2008, {8}},
      {JpkEncoder::Page, 37, &l0, &b2, nullptr, 2009, {18, 2, 0, 0, 0}},
      {JpkEncoder::Page, 37, &l7, nullptr, nullptr, 2009, {23, 0, 0, 0, 0}},
      {JpkEncoder::Page, 37, &l45, nullptr, nullptr, 2009, {25, 0, 0, 0, 0}},
      {JpkEncoder::Page, 37, &l46, nullptr, nullptr, 2009, {0, 0, 0, 0, 0}},
      {JpkEncoder::Page, 37, &kind1, bin16, nullptr, 2009,
       {19, 16, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0, 0}},
      {JpkEncoder::Page, 37, &kind3, &b4, &b5, 2009, {17, 0, 0, 4, 5}},
      {JpkEncoder::Page, 39, &b0, nullptr, nullptr, 2122, {4}},
      {JpkEncoder::Page, 39, &b4, nullptr, nullptr, 2122, {5}},
      {JpkEncoder::Page, 39, &b2, nullptr, nullptr, 2122, {2}},
      {JpkEncoder::Page, 41, &b2, &b1, nullptr, 2176, {2, 1}},
      {JpkEncoder::Page, 41, &b3, &b2, nullptr, 2176, {3, 0}},
      {JpkEncoder::Page, 42, "job", nullptr, nullptr, 4009, {0, 17, 3, 'j', 'o', 'b'}},
      {JpkEncoder::Page, 42, "job", &w3, nullptr, 4009, {0, 3, 3, 'j', 'o', 'b'}},
      {JpkEncoder::Page, 43, &b0, nullptr, nullptr, 2123, {3}},
      {JpkEncoder::Page, 43, &b2, nullptr, nullptr, 2123, {2}},
      {JpkEncoder::Page, 44, sheet, dims, nullptr, 2213, {0xFE, 0xFE, 0xFF, 0xFE, 0, 0, 0x08, 0x34, 0, 0, 0x0B, 0x9A, 3}},
      {JpkEncoder::Page, 44, sheet, nullptr, &b1, 2213, {0xFE, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {JpkEncoder::Page, 45, &b1, nullptr, nullptr, 2195, {1, 0, 0, 0, 0}},
      {JpkEncoder::Page, 47, &b0, nullptr, nullptr, 2227, {2}},
      {JpkEncoder::Page, 47, &b5, nullptr, nullptr, 2227, {5}},
      {JpkEncoder::Page, 48, "", nullptr, nullptr, 2091, {0, 17, 0}},
      {JpkEncoder::Page, 49, &w1234, nullptr, nullptr, 2247, {0x12, 0x34, 3}},
      {JpkEncoder::Page, 49, &w1234, &b7, nullptr, 2247, {0x12, 0x34, 7}},
      {JpkEncoder::Page, 54, &l0x01020304, nullptr, nullptr, 2311, {4, 3, 2, 1}},
      {JpkEncoder::Page, 55, &b1, nullptr, nullptr, 2314, {1}},
      {JpkEncoder::Page, 55, &b2, nullptr, nullptr, 2314, {0}},
      {JpkEncoder::Page, 56, &w600, nullptr, nullptr, 2328, {0x02, 0x58}},
      {JpkEncoder::Page, 61, &three, nullptr, nullptr, 2325, {0, 1, 0, 2, 0, 3, 4}},
      {JpkEncoder::Page, 147, &three, nullptr, nullptr, 2358, {0, 1, 0, 2, 0, 3, 4}},
      {JpkEncoder::Page, 93, nullptr, nullptr, nullptr, 2173, Bytes{1, 1} + Bytes(16, 0)},
      {JpkEncoder::Page, 94, &b3, &b5, &media, 2174, {3, 5, 12, 0xFE, 0, 0xFE, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
      {JpkEncoder::Page, 93, &b2, nullptr, &named, 2173,
       {2, 1, 2, 0, 3, 'T', 'A', 'B', 1, 2, 3, 4, 0, 0, 0, 5, 0, 0, 0, 6, 3}},
      {JpkEncoder::Page, 143, &b3, sizes, nullptr, 339, {3, 18, 25, 0, 1}},
      {JpkEncoder::Page, 143, &b3, nullptr, &b2, 339, {0, 2}},
      {JpkEncoder::Page, 146, nullptr, nullptr, nullptr, 2357, {0, 0, 0, 0}},
      {JpkEncoder::Page, 148, &w3, &w600, nullptr, 2359, {0, 3, 0x02, 0x58}},
      {JpkEncoder::Page, 50, nullptr, nullptr, nullptr, 2276, Bytes{1} + Bytes(23, 0)},
      {JpkEncoder::Page, 51, nullptr, nullptr, nullptr, 2301, Bytes{1} + Bytes(24, 0)},
      {JpkEncoder::Page, 52, &b12, &b1, &pageEntry, 2284, {12, 1, 0, 7, 0x65, 2, 0, 0, 0, 9}},
      {JpkEncoder::Page, 52, &b1, &b1, &pageEntry, 2284, {1, 1, 0, 0, 0x65, 2, 0, 0, 0, 9}},
      {JpkEncoder::Page, 46, nullptr, nullptr, nullptr, 2110, Bytes{1, 0, 1, 0} + Bytes(16, 0)},
      {JpkEncoder::Page, 46, &sheetValue, sheetPages, nullptr, 2110, Bytes{12, 1, 2, 2, 0, 3, 0, 9} + Bytes(16, 0)},
      {JpkEncoder::Page, 95, nullptr, nullptr, nullptr, 2194, Bytes{1} + Bytes(23, 0)},
      {JpkEncoder::Page, 95, &tabValue, sheetPages, nullptr, 2194, Bytes{4, 5, 0, 2, 0, 3, 0, 9, 0xFF, 0xFF, 0xFF, 0xFF} + Bytes(16, 0)},
      {JpkEncoder::Page, 53, &tabEntry, &b1, nullptr, 2282, {1, 0x66, 0x22, 0xFE, 0xFF, 0xFE, 0, 0, 0, 1, 0, 0, 0, 2, 3, 5, 1}},
      {JpkEncoder::Page, 40, finishing, &b2, nullptr, 2010, {2, 12, 103, 0, 211, 10, 255, 0xFF, 0xFF}},
      {JpkEncoder::Page, 5, &b1, nullptr, nullptr, 0, {}},
      {JpkEncoder::Page, 200, &b1, nullptr, nullptr, 0, {}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(JpkAttributeA, NameListOfBoxes) {
  JpkNameListEntry boxes[2] = {{0, "Box A", 2, 0x0B}, {17, "ignored", 1, 0x0B}};
  const BYTE two = 2, none = 0;
  Check({JpkEncoder::Page, 81, boxes, &two, nullptr, 2178,
         {2, 0, 0, 0, 0, 5, 'B', 'o', 'x', ' ', 'A', 2, 0x0B, 1, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 17, 0, 1, 0x0B, 1, 0, 0, 0, 0, 0, 0, 0, 0}});
  Check({JpkEncoder::Page, 81, boxes, &none, nullptr, 0, {}});
}

TEST(JpkAttributeB, Rows) {
  const WORD values[3] = {1, 2, 3};
  const BYTE three = 3;
  const struct { DWORD on; LONG x, y; } shift{1, -2, 3};
  const struct { DWORD on; LONG x, y; } noShift{0, 5, 5};
  const BYTE trio[3] = {7, 8, 9};
  const BYTE b200 = 200;
  const Case cases[] = {
      {JpkEncoder::Finishing, 34, &b5, nullptr, nullptr, 57, {5}},
      {JpkEncoder::Finishing, 35, &w3, nullptr, nullptr, 2007, {0, 3}},
      {JpkEncoder::Finishing, 62, nullptr, nullptr, nullptr, 45, {4}},
      {JpkEncoder::Finishing, 62, &b2, nullptr, nullptr, 45, {2}},
      {JpkEncoder::Finishing, 63, &b3, "XL", nullptr, 46, {3, 2, 'X', 'L', 0}},
      {JpkEncoder::Finishing, 63, nullptr, nullptr, nullptr, 46, {2, 0, 0}},
      {JpkEncoder::Finishing, 64, nullptr, nullptr, nullptr, 47, {2}},
      {JpkEncoder::Finishing, 69, &b0, nullptr, nullptr, 2015, {6}},
      {JpkEncoder::Finishing, 69, &b4, nullptr, nullptr, 2015, {4}},
      {JpkEncoder::Finishing, 74, nullptr, nullptr, nullptr, 2095, {50}},
      {JpkEncoder::Finishing, 80, &b0, nullptr, nullptr, 2104, {3}},
      {JpkEncoder::Finishing, 108, &b200, nullptr, nullptr, 2260, {200}},
      {JpkEncoder::Finishing, 141, &b0, nullptr, nullptr, 2365, {0}},
      {JpkEncoder::Finishing, 68, nullptr, nullptr, nullptr, 2112, Bytes{1, 4} + Bytes(16, 0)},
      {JpkEncoder::Finishing, 71, &l0x01020304, nullptr, nullptr, 2017, {1, 2, 3, 4}},
      {JpkEncoder::Finishing, 72, &b3, nullptr, nullptr, 2192, {3}},
      {JpkEncoder::Finishing, 73, &w300, nullptr, nullptr, 58, {5, 0, 0, 0, 0}},
      {JpkEncoder::Finishing, 73, &w1200, nullptr, nullptr, 58, {7, 0, 0, 0, 0}},
      {JpkEncoder::Finishing, 73, &w600, &w600, &w1200, 58, {8, 0x02, 0x58, 0x04, 0xB0}},
      {JpkEncoder::Finishing, 76, &b0, nullptr, nullptr, 2138, {1}},
      {JpkEncoder::Finishing, 76, &b2, nullptr, nullptr, 2138, {2}},
      {JpkEncoder::Finishing, 77, nullptr, nullptr, nullptr, 2139, {0}},
      {JpkEncoder::Finishing, 77, &b5, nullptr, nullptr, 2139, {1}},
      {JpkEncoder::Finishing, 106, nullptr, nullptr, nullptr, 2254, {1}},
      {JpkEncoder::Finishing, 106, &b0, nullptr, nullptr, 2254, {0}},
      {JpkEncoder::Finishing, 78, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, 78, "ab", nullptr, nullptr, 2140, {0, 17, 2, 'a', 'b'}},
      {JpkEncoder::Finishing, 79, &b2, nullptr, nullptr, 2103, {2}},
      {JpkEncoder::Finishing, 82, &b0, nullptr, nullptr, 2179, {2}},
      {JpkEncoder::Finishing, 82, &b1, nullptr, nullptr, 2179, {1}},
      {JpkEncoder::Finishing, 84, &w0, nullptr, nullptr, 4116, {0xFF, 0xFF}},
      {JpkEncoder::Finishing, 85, &l7, &l0x01020304, nullptr, 4017, {0, 0, 0, 7, 1, 2, 3, 4}},
      {JpkEncoder::Finishing, 86, &b2, nullptr, nullptr, 2038, {2}},
      {JpkEncoder::Finishing, 86, &b3, nullptr, nullptr, 2038, {1}},
      {JpkEncoder::Finishing, 96, values, &three, nullptr, 2198, {3, 1, 0, 2, 0, 3, 0}},
      {JpkEncoder::Finishing, 96, values, nullptr, nullptr, 2198, {0}},
      {JpkEncoder::Finishing, 117, &l0x01020304, nullptr, nullptr, 2214, {4, 0x01, 0x02}},
      {JpkEncoder::Finishing, 118, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, 119, &b1, nullptr, nullptr, 2267, {1}},
      {JpkEncoder::Finishing, 121, &b0, nullptr, nullptr, 2303, {1}},
      {JpkEncoder::Finishing, 121, &b1, nullptr, nullptr, 2303, {2}},
      {JpkEncoder::Finishing, 122, &b4, &b1, &b9, 2305, {4, 1, 9}},
      {JpkEncoder::Finishing, 122, &b4, nullptr, &b9, 0, {}},
      {JpkEncoder::Finishing, 126, &shift, nullptr, nullptr, 2313, {1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 3}},
      {JpkEncoder::Finishing, 126, &noShift, nullptr, nullptr, 2313, Bytes(9, 0)},
      {JpkEncoder::Finishing, 128, trio, nullptr, nullptr, 2331, {7, 8, 9}},
      {JpkEncoder::Finishing, 133, &w0102, nullptr, nullptr, 3040, {0x02, 0x01}},
      {JpkEncoder::Finishing, 133, nullptr, nullptr, nullptr, 3040, {}},
      {JpkEncoder::Finishing, 33, &b1, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, 146, &b1, nullptr, nullptr, 0, {}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(JpkAttributeRows, SourceAndSwitchValues) {
  const JpkGutterShiftValue v57off{1, 0x01020304, 9}, v57{2, 0x01020304, 9};
  const JpkBindingCoverValue v58{1, {1, 2, 3}, {4, 5}, 0x0607, 8, 9, {10, 11, 12}}, v58off{};
  const JpkBindingBodyValue v59off{};
  const JpkFinishedSizeValue v60{0x0102, 3, 4, 5};
  const JpkSourceSpec spec{{12, 0xFE, nullptr}, {1, 0x0102, 0x0304, 0, nullptr, 0, 5, 0x0607}, 1, 2, 0};
  const JpkSwitchSource off{};
  const JpkSourceRecord named{2, 0, 0, 0, "AB", 0, 1, 0x0203};
  const JpkKindEntry kinds[2] = {{2, 0, "X"}, {5, 9, nullptr}};
  const BYTE pairA[4] = {1, 2, 0x04, 0x03}, pairB[4] = {5, 6, 0x08, 0x07};
  const WORD two = 2;
  const JpkThreeBytesText withText{{7, 8, 9}, "hi"}, noText{{7, 8, 9}, nullptr};
  const Case cases[] = {
      {JpkEncoder::Page, 57, &v57off, nullptr, nullptr, 2337, {1, 0, 0, 0, 0, 0}},
      {JpkEncoder::Page, 57, &v57, nullptr, nullptr, 2337, {2, 1, 2, 3, 4, 9}},
      {JpkEncoder::Page, 58, &v58, nullptr, nullptr, 2338, {1, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 8, 0, 0, 0, 9, 10, 11, 12}},
      {JpkEncoder::Page, 58, &v58off, nullptr, nullptr, 2338, Bytes(19, 0)},
      {JpkEncoder::Page, 59, &v59off, nullptr, nullptr, 2335, Bytes(14, 0)},
      {JpkEncoder::Page, 60, &v60, nullptr, nullptr, 2336, {1, 2, 0, 0, 0, 3, 0, 0, 0, 4, 5}},
      {JpkEncoder::Page, 134, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Page, 134, &b2, nullptr, nullptr, 2347, Bytes{2, 1} + Bytes(27, 0)},
      {JpkEncoder::Page, 135, &b2, &b3, &spec, 2348,
       {2, 3, 12, 0xFE, 0, 1, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 0, 0, 0, 1, 0, 0, 0, 2, 3}},
      {JpkEncoder::Finishing, 140, &b1, nullptr, nullptr, 2351, Bytes{1, 4} + Bytes(27, 0)},
      {JpkEncoder::Job, 134, &b1, nullptr, nullptr, 2347, Bytes{1, 1} + Bytes(27, 0)},
      {JpkEncoder::Page, 149, &off, nullptr, nullptr, 2361, Bytes{0} + Bytes(24, 0)},
      {JpkEncoder::Page, 150, nullptr, nullptr, nullptr, 2360, Bytes{0} + Bytes(29, 0)},
      {JpkEncoder::Finishing, 139, &named, &l7, nullptr, 2350,
       {2, 0, 0, 0, 0, 0, 17, 2, 'A', 'B', 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 7, 0, 0, 0, 0, 3}},
      {JpkEncoder::Finishing, 65, kinds, &b2, nullptr, 2158, {2, 2, 0, 1, 'X', 5, 9, 0}},
      {JpkEncoder::Finishing, 65, kinds, nullptr, nullptr, 2158, {0}},
      {JpkEncoder::Finishing, 88, &two, pairA, pairB, 2032, {2, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}},
      {JpkEncoder::Finishing, 88, &w0, pairA, pairB, 0, {}},
      {JpkEncoder::Finishing, 123, &withText, nullptr, nullptr, 2312, {7, 8, 9, 2, 'h', 'i'}},
      {JpkEncoder::Finishing, 123, &noText, nullptr, nullptr, 2312, {7, 8, 9}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(JpkAttributeRows, ListsOfEntries) {
  char slots[32] = {};
  std::memcpy(slots, "AB", 2);
  std::memset(slots + 16, 'x', 16);
  const JpkSourceEntry sourceEntry{7, {9, 0, 0, 0, nullptr, 0x01020304, 1, 0x0203}, 5, 6, 0, {8, 9}};
  const JpkSheetValue sheet{1, 1, 1, 0};
  const JpkValueEntry valueEntry{4, 0, "t"};
  const JpkValueList values{1, &valueEntry};
  const BYTE groupFour[3] = {1, 2, 3};
  // Groups of items 114 and 115: the empty one between them is left out.
  const JpkValueEntry twoEntries[2] = {{9, 7, nullptr}, {4, 0, "t"}};
  const JpkValueGroup groupList[3] = {{5, values}, {6, {0, nullptr}}, {3, {2, twoEntries}}};
  const JpkValueGroups groupArray{3, groupList};
  const JpkValueGroups emptyArray{1, groupList + 1};
  const JpkIdEntry idEntry{0, "n", 2, {1, 2, 3, 4}};
  const JpkUserEntry user{1, "u", "f", nullptr, 9};
  const JpkKindText kindTexts[2] = {{1, 2, 0x0304, "k"}, {2, 0, 0, "ignored"}};
  const Case cases[] = {
      {JpkEncoder::Page, 38, slots, &w3, &b2, 2121, Bytes{2, 0, 3, 2, 'A', 'B', 0, 3, 16} + Bytes(16, 'x')},
      {JpkEncoder::Page, 137, &sourceEntry, &b1, nullptr, 2346,
       {1, 7, 9, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 1, 2, 3, 0, 0, 0, 5, 0, 0, 0, 6, 3, 8, 9}},
      {JpkEncoder::Page, 138, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Page, 138, &sheet, nullptr, nullptr, 2362, Bytes{1, 1, 1, 0} + Bytes(27, 0)},
      {JpkEncoder::Finishing, 103, &values, nullptr, groupFour, 2251, {2, 1, 1, 4, 0, 0, 0, 0, 1, 't', 4, 1, 2, 3}},
      {JpkEncoder::Finishing, 104, nullptr, nullptr, nullptr, 2252, {0}},
      {JpkEncoder::Finishing, 114, &groupArray, nullptr, groupFour, 2251,
       {3, 5, 1, 4, 0, 0, 0, 0, 1, 't', 3, 2, 9, 0, 0, 0, 7, 0, 4, 0, 0, 0, 0, 1, 't', 4, 1, 2, 3}},
      {JpkEncoder::Finishing, 115, &groupArray, nullptr, nullptr, 2252,
       {2, 5, 1, 4, 0, 0, 0, 0, 1, 't', 3, 2, 9, 0, 0, 0, 7, 0, 4, 0, 0, 0, 0, 1, 't'}},
      {JpkEncoder::Finishing, 115, &emptyArray, nullptr, nullptr, 2252, {0}},
      {JpkEncoder::Finishing, 114, nullptr, nullptr, groupFour, 2251, {1, 4, 1, 2, 3}},
      {JpkEncoder::Finishing, 127, &idEntry, &b1, nullptr, 2326,
       {1, 0, 0, 0, 0, 1, 'n', 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}},
      {JpkEncoder::Job, 11, &user, &b1, nullptr, 4003, Bytes{1, 1, 1, 'u', 'f'} + Bytes(19, 0) + Bytes(20, 0) + Bytes{9}},
      {JpkEncoder::Job, 11, &user, &b0, nullptr, 0, {}},
      {JpkEncoder::Job, 23, kindTexts, &b2, nullptr, 302, {2, 1, 2, 3, 4, 1, 'k', 2, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(JpkAttributeC, Rows) {
  SYSTEMTIME t{};
  t.wYear = 2009;
  t.wMonth = 3;
  t.wDay = 15;
  t.wDayOfWeek = 0;
  t.wHour = 13;
  t.wMinute = 45;
  t.wSecond = 30;
  t.wMilliseconds = 250;
  const std::string forty(40, 'n');
  BYTE ident[48];
  for (int i = 0; i < 48; ++i) ident[i] = static_cast<BYTE>(i);
  // The build's identifier (a build setting) heads the 48 bytes of the record.
  Bytes identValue(JPK_AttributeIdentifier(), JPK_AttributeIdentifier() + 16);
  for (int i = 0; i < 48; ++i) identValue.push_back(static_cast<uint8_t>(i));
  const WORD words[2] = {0x0102, 0x0304};
  const WORD two = 2;
  const Case cases[] = {
      {JpkEncoder::Job, 0, forty.c_str(), nullptr, nullptr, 4, Bytes{0, 17, 32} + Bytes(32, 'n')},
      {JpkEncoder::Job, 0, "", &w3, nullptr, 4, {0, 3, 0}},
      {JpkEncoder::Job, 1, "", nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, 1, "me", nullptr, nullptr, 6, {0, 17, 2, 'm', 'e'}},
      {JpkEncoder::Job, 2, "PAU", nullptr, nullptr, 8, {3, 'P', 'A', 'U'}},
      {JpkEncoder::Job, 3, &t, nullptr, nullptr, 9, {0x7D, 0x93, 0x7F, 0x00, 0x0D, 0x2D, 0x76, 0x2A}},
      {JpkEncoder::Job, 7, "1234567", nullptr, nullptr, 19, {7, '1', '2', '3', '4', '5', '6', '7'}},
      {JpkEncoder::Job, 7, "12345678", nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, 8, &l0, nullptr, nullptr, 18, {0, 0, 0, 0}},
      {JpkEncoder::Job, 9, &w3, nullptr, nullptr, 2004, {0, 3}},
      {JpkEncoder::Job, 10, &l0x01020304, nullptr, nullptr, 2006, {1, 2, 3, 4}},
      {JpkEncoder::Job, 17, nullptr, nullptr, nullptr, 12, {50}},
      {JpkEncoder::Job, 17, &b12, nullptr, nullptr, 12, {12}},
      {JpkEncoder::Job, 19, ident, nullptr, nullptr, 280, identValue},
      {JpkEncoder::Job, 21, &two, words, nullptr, 2277, {2, 1, 2, 3, 4}},
      {JpkEncoder::Job, 21, &two, nullptr, nullptr, 2277, {0}},
      {JpkEncoder::Job, 22, &l7, nullptr, nullptr, 275, {0, 0, 0, 7}},
      {JpkEncoder::Job, 31, &b2, nullptr, nullptr, 2288, {2}},
      {JpkEncoder::Job, 33, "abcdef", nullptr, &b3, 7, {0, 17, 3, 'a', 'b', 'c'}},
      {JpkEncoder::Job, 142, &b9, nullptr, nullptr, 338, {9}},
      {JpkEncoder::Job, 24, &b1, nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, 77, &b1, nullptr, nullptr, 0, {}},
  };
  for (const Case& c : cases) Check(c);
}

// The rows the tables above leave out, one case or two each: defaults, the word lists under
// their own attribute numbers, the strings and longs of encoder C, the pairs without a record.
TEST(JpkAttributeRows, RemainingRows) {
  SYSTEMTIME t{};
  t.wYear = 2009;
  t.wMonth = 3;
  t.wDay = 15;
  t.wHour = 13;
  t.wMinute = 45;
  t.wSecond = 30;
  t.wMilliseconds = 250;
  const BYTE sheet[4] = {0xFE, 0xFE, 0xFE, 0xFF};
  const WORD values[3] = {1, 2, 3};
  const BYTE three = 3;
  const Bytes list{3, 1, 0, 2, 0, 3, 0};
  const JpkNameListEntry box{5, nullptr, 1, 2};
  const JpkNameListEntry named{0, "in", 3, 4};
  const struct {
    BYTE face;
    BYTE pad;
    WORD dpi;
  } faceAndDpi{2, 0, 600};
  const JpkTabValue tab{1, 0, 0, 0};
  const JpkTextRecord blank{1, 2, 3, nullptr};
  const Bytes pairOff = Bytes{2, 1} + Bytes(27, 0);
  const Case cases[] = {
      {JpkEncoder::Page, 136, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Page, 136, &tab, nullptr, nullptr, 2349, Bytes{1, 0, 0, 0, 0, 0, 0, 0} + Bytes(27, 0)},
      {JpkEncoder::Finishing, 66, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, 66, sheet, nullptr, nullptr, 2029, {0xFE, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
      {JpkEncoder::Finishing, 67, nullptr, nullptr, nullptr, 2248, {1}},
      {JpkEncoder::Finishing, 67, &b2, nullptr, nullptr, 2248, {2}},
      {JpkEncoder::Finishing, 70, &b0, nullptr, nullptr, 2016, {6}},
      {JpkEncoder::Finishing, 70, &b3, nullptr, nullptr, 2016, {3}},
      {JpkEncoder::Finishing, 75, nullptr, nullptr, nullptr, 2093, {1}},
      {JpkEncoder::Finishing, 75, &b2, nullptr, nullptr, 2093, {2}},
      {JpkEncoder::Finishing, 81, &box, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, 81, &box, &b0, nullptr, 0, {}},
      {JpkEncoder::Finishing, 81, &box, &b1, nullptr, 2178, {1, 0, 0, 0, 5, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {JpkEncoder::Finishing, 81, &named, &b1, nullptr, 2178, {1, 0, 0, 0, 0, 2, 'i', 'n', 3, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {JpkEncoder::Finishing, 83, &faceAndDpi, nullptr, nullptr, 4016, {2, 6, 0, 0, 0, 0}},
      {JpkEncoder::Finishing, 87, nullptr, nullptr, nullptr, 49, {2}},
      {JpkEncoder::Finishing, 89, &b5, nullptr, nullptr, 2165, {5}},
      {JpkEncoder::Finishing, 90, &b5, nullptr, nullptr, 2172, {5}},
      {JpkEncoder::Finishing, 91, &l7, nullptr, nullptr, 2040, {0, 0, 0, 7}},
      {JpkEncoder::Finishing, 92, &l7, nullptr, nullptr, 2041, {0, 0, 0, 7}},
      {JpkEncoder::Finishing, 93, nullptr, nullptr, nullptr, 2173, Bytes{1, 1} + Bytes(16, 0)},
      {JpkEncoder::Finishing, 94, &b3, nullptr, nullptr, 2174, Bytes{3, 1} + Bytes(16, 0)},
      {JpkEncoder::Finishing, 95, nullptr, nullptr, nullptr, 2194, Bytes{1} + Bytes(23, 0)},
      {JpkEncoder::Finishing, 97, values, &three, nullptr, 2199, list},
      {JpkEncoder::Finishing, 102, values, &three, nullptr, 2199, list},
      {JpkEncoder::Finishing, 105, values, &three, nullptr, 2253, list},
      {JpkEncoder::Finishing, 107, values, &three, nullptr, 2198, list},
      {JpkEncoder::Finishing, 109, values, &three, nullptr, 2255, list},
      {JpkEncoder::Finishing, 110, values, &three, nullptr, 2256, list},
      {JpkEncoder::Finishing, 111, values, &three, nullptr, 2257, list},
      {JpkEncoder::Finishing, 112, values, &three, nullptr, 2259, list},
      {JpkEncoder::Finishing, 116, values, &three, nullptr, 2286, list},
      {JpkEncoder::Finishing, 125, values, &three, nullptr, 2310, list},
      {JpkEncoder::Finishing, 131, values, &three, nullptr, 2341, list},
      {JpkEncoder::Finishing, 98, nullptr, nullptr, nullptr, 2200, {2}},
      {JpkEncoder::Finishing, 99, nullptr, nullptr, nullptr, 2042, {2}},
      {JpkEncoder::Finishing, 100, &b0, nullptr, nullptr, 2229, {2}},
      {JpkEncoder::Finishing, 101, nullptr, nullptr, nullptr, 2250, {1}},
      {JpkEncoder::Finishing, 129, nullptr, nullptr, nullptr, 2327, {1}},
      {JpkEncoder::Finishing, 144, nullptr, nullptr, nullptr, 2370, {1}},
      {JpkEncoder::Finishing, 145, &b3, nullptr, nullptr, 2371, {3}},
      {JpkEncoder::Finishing, 113, nullptr, nullptr, nullptr, 2258, {1}},
      {JpkEncoder::Finishing, 113, &b0, nullptr, nullptr, 2258, {0}},
      {JpkEncoder::Finishing, 113, &b5, nullptr, nullptr, 2258, {1}},
      {JpkEncoder::Finishing, 120, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, 120, &b4, nullptr, nullptr, 2281, {4}},
      {JpkEncoder::Finishing, 124, &b1, nullptr, nullptr, 2309, {1}},
      {JpkEncoder::Finishing, 124, &b2, nullptr, nullptr, 2309, {0}},
      {JpkEncoder::Finishing, 132, nullptr, nullptr, nullptr, 2329, {1}},
      {JpkEncoder::Finishing, 132, &b0, nullptr, nullptr, 2329, {0}},
      {JpkEncoder::Finishing, 134, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Finishing, 134, &b2, nullptr, nullptr, 2347, pairOff},
      {JpkEncoder::Finishing, 135, &b2, nullptr, nullptr, 2348, pairOff},
      {JpkEncoder::Finishing, 136, nullptr, nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, 4, "ab", nullptr, nullptr, 10, {0, 17, 2, 'a', 'b'}},
      {JpkEncoder::Job, 5, "ab", &w3, nullptr, 11, {0, 3, 2, 'a', 'b'}},
      {JpkEncoder::Job, 6, &b5, nullptr, nullptr, 13, {5}},
      {JpkEncoder::Job, 12, &b5, nullptr, nullptr, 4005, {5}},
      {JpkEncoder::Job, 18, &b5, nullptr, nullptr, 16, {5}},
      {JpkEncoder::Job, 13, &l7, nullptr, nullptr, 2124, {0, 0, 0, 7}},
      {JpkEncoder::Job, 14, &l7, nullptr, nullptr, 2137, {0, 0, 0, 7}},
      {JpkEncoder::Job, 16, &l7, nullptr, nullptr, 197, {0, 0, 0, 7}},
      {JpkEncoder::Job, 15, &t, nullptr, nullptr, 14, {0x7D, 0x93, 0x7F, 0x00, 0x0D, 0x2D, 0x76, 0x2A}},
      {JpkEncoder::Job, 20, "ab", nullptr, nullptr, 279, {0, 17, 2, 'a', 'b'}},
      {JpkEncoder::Job, 30, &blank, &b1, nullptr, 305, Bytes{1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 3, 32} + Bytes(32, 0)},
      {JpkEncoder::Job, 32, "ab", nullptr, nullptr, 7, {0, 17, 2, 'a', 'b'}},
      {JpkEncoder::Job, 35, &w3, nullptr, nullptr, 2007, {0, 3}},
      {JpkEncoder::Job, 130, "ab", nullptr, nullptr, 319, {0, 17, 2, 'a', 'b'}},
      {JpkEncoder::Job, 134, &b2, nullptr, nullptr, 2347, pairOff},
      {JpkEncoder::Job, 135, &b2, nullptr, nullptr, 2348, pairOff},
      {JpkEncoder::Job, 136, nullptr, nullptr, nullptr, 0, {}},
      // Entries only an attribute list takes are refused as packets of their own.
      {JpkEncoder::Job, 24, &b1, nullptr, &b1, 0, {}},
      {JpkEncoder::Job, 26, "ab", nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, 27, &b1, nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, 29, &b3, nullptr, nullptr, 0, {}},
      {JpkEncoder::Job, 132, &b1, nullptr, nullptr, 0, {}},
  };
  for (const Case& c : cases) Check(c);
}

// The list-only entries of encoder C inside an attribute list, decoded.
TEST(JpkAttributeRows, ListOnlyEntries) {
  JpkListHeap heap{[](void*, SIZE_T size) -> void* { return std::calloc(1, size); }, nullptr};
  BYTE header[kJpkHeaderSize];
  JPK_InitHeader(header, 0, 0, 0, 0);
  JobAttributePacket* list = JPK_BuildModeList(header, 1, nullptr, heap);
  ASSERT_NE(list, nullptr);
  const BYTE pairs[4] = {1, 2, 3, 4};
  const BYTE two = 2, one = 1, zero = 0;
  const WORD word = 0x0304;
  EXPECT_NE(JPK_EncodeAttributeC(list, 24, pairs, nullptr, &two), 0u);
  EXPECT_NE(JPK_EncodeAttributeC(list, 25, &word, nullptr, &one), 0u);
  EXPECT_NE(JPK_EncodeAttributeC(list, 26, "box", nullptr, nullptr), 0u);
  EXPECT_NE(JPK_EncodeAttributeC(list, 27, &two, nullptr, nullptr), 0u);
  EXPECT_NE(JPK_EncodeAttributeC(list, 132, &zero, nullptr, nullptr), 0u);
  EXPECT_NE(JPK_EncodeAttributeC(list, 132, nullptr, nullptr, nullptr), 0u);
  DWORD size = JPK_FinishList(list);
  xldump::Decoding d = xldump::Decode(std::span<const uint8_t>(list->bytes, size));
  std::free(list);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(d.packets.size(), 1u);
  const auto& a = d.packets[0].attributes;
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[1].id, 237);
  EXPECT_EQ(a[1].value, (Bytes{2, 1, 2, 3, 4}));
  EXPECT_EQ(a[2].id, 281);
  EXPECT_EQ(a[2].value, (Bytes{1, 3, 4}));
  EXPECT_EQ(a[3].id, 301);
  EXPECT_EQ(a[3].value, (Bytes{0, 17, 3, 'b', 'o', 'x'}));
  EXPECT_EQ(a[4].id, 2287);
  EXPECT_EQ(a[4].value, (Bytes{0}));  // only 1 is sent as 1
  EXPECT_EQ(a[5].id, 2329);
  EXPECT_EQ(a[5].value, (Bytes{0}));
  EXPECT_EQ(a[6].value, (Bytes{1}));
}

TEST(JpkRows, EveryEncoderKnowsEachItemOnce) {
  for (JpkEncoder e : {JpkEncoder::Page, JpkEncoder::Finishing, JpkEncoder::Job}) {
    DWORD count = 0;
    const JpkRowInfo* rows = JPK_Rows(e, &count);
    std::set<WORD> items;
    for (DWORD i = 0; i < count; ++i) EXPECT_TRUE(items.insert(rows[i].item).second) << rows[i].item;
  }
}

TEST(JpkRows, MediaSizeMapEnds) {
  EXPECT_EQ(JPK_MediaSizeCode(0), 18);
  EXPECT_EQ(JPK_MediaSizeCode(8), 101);
  EXPECT_EQ(JPK_MediaSizeCode(45), 25);
  EXPECT_EQ(JPK_MediaSizeCode(46), 0);
  EXPECT_EQ(JPK_MediaSizeCode(0xFFFFFFFF), 0);
}

}  // namespace
