// The header template, the fixed-form builders and attribute lists, checked by decoding.
#include "encoding/jobattr/jpk_packet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "encoding/jobattr/jpk_attributes.h"
#include "tools/xldump/xl_decoder.h"
#include "support/xlstream/xl_packet_readers.h"

namespace {

// Builds packets and attribute lists in memory, then checks them either byte by byte or by
// decoding them and comparing the fields. Most packet tests start from a buffer filled with junk
// under a fresh header, so a byte that a builder forgets to write shows up in the decoded data.
// List tests instead get a heap block through an allocator callback, append entries, finish the
// list before decoding it, and free the block themselves. DecodeOne joins the two halves: it
// expects exactly one packet without errors, and hands back an empty one if nothing was decoded,
// so that callers never index an empty vector.
xldump::Packet DecodeOne(const BYTE* bytes, DWORD size) {
  xldump::Decoding d = xldump::Decode(std::span<const uint8_t>(bytes, size));
  EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].reason);
  EXPECT_EQ(d.packets.size(), 1u);
  return d.packets.empty() ? xldump::Packet{} : d.packets[0];
}

// Only the header is rewritten after the fill, so the data area still holds 0xAA when a builder
// gets the packet.
JobAttributePacket TemplatePacket() {
  JobAttributePacket p;
  std::memset(&p, 0xAA, sizeof p);  // a reused buffer
  JPK_InitHeader(p.bytes, 0, 0, 0, 0);
  return p;
}

TEST(JpkHeader, LoginTemplateCarriesTheCodesBigEndian) {
  BYTE h[kJpkHeaderSize];
  // Parsing stops at the first non-digit, so "5678x9" gives 5678. The codes land high byte first
  // at offsets 12 and 16: 1234 is 04 D2 and 5678 is 16 2E.
  JPK_InitHeader(h, 0, kJpkLoginMode, JPK_ParseLoginCode("1234"), JPK_ParseLoginCode("5678x9"));
  const BYTE expected[] = {0xCD, 0xCA, 0x10, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x04, 0xD2, 0, 0, 0x16, 0x2E, 0, 0};
  EXPECT_EQ(0, std::memcmp(h, expected, sizeof expected));
  // With mode 1 the same two codes are left out and their bytes stay zero, while the second
  // argument goes low byte first into the last two bytes, 0x1234 as 34 12.
  JPK_InitHeader(h, 0x1234, 1, 1234, 5678);
  const BYTE plain[] = {0xCD, 0xCA, 0x10, 0x08, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x34, 0x12};
  EXPECT_EQ(0, std::memcmp(h, plain, sizeof plain));
}

TEST(JpkHeader, LoginCodesParseAsSignedDecimals) {
  EXPECT_EQ(JPK_ParseLoginCode("-42abc"), -42);
  EXPECT_EQ(JPK_ParseLoginCode("+7"), 7);
  EXPECT_EQ(JPK_ParseLoginCode("x1"), 0);
  // Too large a number is clamped to the highest signed 32-bit value instead of wrapping.
  EXPECT_EQ(JPK_ParseLoginCode("99999999999999999999"), 0x7FFFFFFF);
  EXPECT_EQ(JPK_ParseLoginCode(nullptr), 0);
}

// The mode is translated before it is sent, and the value goes out only if the translated byte has
// bit 1 set. Mode 5 becomes 2, so 42 is sent as 0x8000002A, while mode 2 becomes 9 and its value
// is sent as 0. Bit 15 of the mode turns into 0x10 in the byte: 0x8005 gives 0x12.
TEST(JpkFixedForms, ModeBytesAndOpcode17) {
  struct Case {
    WORD mode;
    DWORD value;
    BYTE modeByte;
    DWORD sent;
  } cases[] = {{5, 42, 2, 0x8000002A}, {5, 100, 2, 100}, {4, 42, 3, 0x8000002A}, {0x8001, 9, 0x11, 0},
               {2, 9, 9, 0}, {7, 1, 7, 0x80000001}, {8, 1, 4, 0}, {1, 1, 1, 0}, {0x22, 5, 0x22, 0x80000005}, {0x8005, 7, 0x12, 0x80000007}};
  for (const Case& c : cases) {
    JobAttributePacket p = TemplatePacket();
    DWORD size = JPK_EncodeOp17(&p, c.mode, c.value);
    // 20 header bytes plus 13 of data: a dword, the mode byte and two more dwords.
    ASSERT_EQ(size, 33u);
    xldump::Packet pk = DecodeOne(p.bytes, size);
    EXPECT_EQ(pk.opcode, 17);
    ASSERT_EQ(pk.data.size(), 13u);
    xlstream::PacketValueReader r(pk.data);
    EXPECT_EQ(r.dword(), 0u);
    EXPECT_EQ(r.byte(), c.modeByte) << c.mode;
    EXPECT_EQ(r.dword(), c.sent) << c.mode;
    EXPECT_EQ(r.dword(), 0u);
  }
}

TEST(JpkFixedForms, SizesAndZeroedData) {
  struct Case {
    DWORD (*build)(JobAttributePacket*);
    WORD opcode;
    DWORD size;
  } cases[] = {{JPK_EncodeOp19, 19, 21}, {JPK_EncodeOp20, 20, 24}, {JPK_EncodeOp22, 22, 20},
               {JPK_EncodeOp23, 23, 24}, {JPK_EncodeOp25, 25, 20}};
  for (const Case& c : cases) {
    JobAttributePacket p = TemplatePacket();
    DWORD size = c.build(&p);
    ASSERT_EQ(size, c.size);
    xldump::Packet pk = DecodeOne(p.bytes, size);
    EXPECT_EQ(pk.opcode, c.opcode);
    EXPECT_EQ(pk.length, c.size - 20);
    // Opcodes 22 and 25 have no data, so for them the length check above is the whole test.
    for (BYTE b : pk.data) EXPECT_EQ(b, 0);
  }
}

TEST(JpkFixedForms, KeywordStringsAreCutToTheirLimits) {
  JobAttributePacket p = TemplatePacket();
  JPK_EncodeOp29A(&p);
  DWORD size = JPK_EncodeUserStrings(&p, "", "MANUALFEED", "ON");
  // The empty first string adds no bytes but still counts as one of the three strings.
  ASSERT_EQ(size, 20u + 9 + 10 + 2);
  xldump::Packet pk = DecodeOne(p.bytes, size);
  EXPECT_EQ(pk.opcode, 29);
  EXPECT_EQ(pk.stringsKind, 0x2000);
  ASSERT_EQ(pk.strings.size(), 3u);
  EXPECT_EQ(pk.strings[1], "MANUALFEED");
  EXPECT_EQ(pk.strings[2], "ON");

  std::string longKey(50, 'K'), longValue(30, 'V');
  JPK_EncodeOp29B(&p);
  size = JPK_EncodeUserStrings2(&p, 0xFF, longKey.c_str(), longValue.c_str());
  // The 50 and 30 character inputs are cut to 40 and 20, and the returned size counts the cut
  // lengths.
  ASSERT_EQ(size, 20u + 10 + 40 + 20);
  pk = DecodeOne(p.bytes, size);
  EXPECT_EQ(pk.stringsKind, 143);
  EXPECT_EQ(pk.stringsValue, 0xFF);
  ASSERT_EQ(pk.strings.size(), 2u);
  EXPECT_EQ(pk.strings[0], std::string(40, 'K'));
  EXPECT_EQ(pk.strings[1], std::string(20, 'V'));
}

// Returns zeroed memory that the test must release with std::free.
void* HeapAlloc0(void*, SIZE_T size) { return std::calloc(1, size); }
void* HeapFail(void*, SIZE_T) { return nullptr; }

// A list with just the mode entry takes 27 bytes, and a second entry adds its own size, such as 9
// for kind 1. An empty string in kind 4 or the unknown kind 9 adds nothing, so the count stays at
// 1.
TEST(JpkList, ModeListWithEachKindOfSecondEntry) {
  BYTE h[kJpkHeaderSize];
  JPK_InitHeader(h, 0, 0, 0, 0);
  JpkListHeap heap{HeapAlloc0, nullptr};
  struct Case {
    JpkModeRecord record;
    DWORD size;
    WORD count;
  } cases[] = {{{1, 0, 0, 0, nullptr}, 36, 2},  {{2, 42, 0, 0, nullptr}, 40, 2}, {{3, 0, 7, 0, nullptr}, 38, 2},
               {{4, 0, 0, 0, "abc"}, 42, 2},    {{4, 0, 0, 0, ""}, 27, 1},       {{9, 0, 0, 0, nullptr}, 27, 1}};
  for (const Case& c : cases) {
    JobAttributePacket* list = JPK_BuildModeList(h, 5, &c.record, heap);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(JPK_ListSize(list), c.size);
    DWORD size = JPK_FinishList(list);
    ASSERT_EQ(size, c.size);
    xldump::Packet pk = DecodeOne(list->bytes, size);
    EXPECT_EQ(pk.opcode, 107);
    EXPECT_EQ(pk.listCount, c.count);
    ASSERT_EQ(pk.attributes.size(), c.count);
    EXPECT_EQ(pk.attributes[0].id, jpk_attribute::ListMode);
    EXPECT_EQ(pk.attributes[0].value, std::vector<uint8_t>{2});
    if (c.count == 2) {
      EXPECT_EQ(pk.attributes[1].id, jpk_attribute::ListModeRecord);
      EXPECT_EQ(pk.attributes[1].value[0], c.record.kind);
      if (c.record.kind == 2) {
        xlstream::PacketValueReader r(pk.attributes[1].value);
        r.byte();
        // The record's value follows its kind byte and gets the same high bit as in opcode 17: 42
        // becomes 0x8000002A.
        EXPECT_EQ(r.dword(), 0x8000002Au);
      }
    }
    std::free(list);
  }
  // Modes without bit 1 never carry the second entry; a failed allocation gives no list.
  JpkModeRecord r{1, 0, 0, 0, nullptr};
  // Bit 1 is tested on the translated mode, which is why mode 5, sent as 2, takes the record above
  // and mode 1 does not.
  JobAttributePacket* list = JPK_BuildModeList(h, 1, &r, heap);
  EXPECT_EQ(JPK_ListSize(list), 27u);
  std::free(list);
  EXPECT_EQ(JPK_BuildModeList(h, 5, &r, JpkListHeap{HeapFail, nullptr}), nullptr);
}

TEST(JpkList, FinishSetsLengthAndMagic) {
  BYTE h[kJpkHeaderSize];
  JPK_InitHeader(h, 0, 0, 0, 0);
  JpkModeRecord r{1, 0, 0, 0, nullptr};
  JobAttributePacket* list = JPK_BuildModeList(h, 5, &r, JpkListHeap{HeapAlloc0, nullptr});
  ASSERT_EQ(JPK_FinishList(list), 36u);
  EXPECT_EQ(list->bytes[0], 0xCD);
  EXPECT_EQ(list->bytes[1], 0xCA);
  EXPECT_EQ(JPK_GetWord(list->bytes + 4), 107);
  // The length field leaves out the 20-byte header: 36 - 20 = 16.
  EXPECT_EQ(JPK_GetWord(list->bytes + 8), 16);
  std::free(list);
}

// An append that would pass 2078 bytes returns 0, which ends the loop. Seven long entries fit,
// giving 27 + 7 * 262 = 1861 bytes and leaving 217, too few for an eighth.
TEST(JpkList, AppendsRefuseWhatDoesNotFit) {
  BYTE h[kJpkHeaderSize];
  JPK_InitHeader(h, 0, 0, 0, 0);
  JobAttributePacket* list = JPK_BuildModeList(h, 1, nullptr, JpkListHeap{HeapAlloc0, nullptr});
  std::string text(255, 'x');
  DWORD appended = 0;
  while (JPK_EncodeAttributeC(list, jpk_item::DocumentName, text.c_str(), nullptr, nullptr) != 0) ++appended;
  // 27 + k * (4 + 3 + 255) <= 2078
  EXPECT_EQ(appended, (2078u - 27u) / 262u);
  DWORD size = JPK_ListSize(list);
  EXPECT_LE(size, 2078u);
  // A short entry still fits in the room left.
  BYTE face = 1;
  EXPECT_NE(JPK_EncodeAttributeC(list, jpk_item::SecureJobKind, &face, nullptr, nullptr), 0u);
  size = JPK_FinishList(list);
  xldump::Packet pk = DecodeOne(list->bytes, size);
  // The two extra entries are the mode entry written at build time and the short one added last.
  EXPECT_EQ(pk.listCount, appended + 2);
  EXPECT_EQ(pk.attributes.size(), appended + 2);
  std::free(list);
}

TEST(JpkList, StandaloneAndListOnlyItemsKeepToTheirForm) {
  BYTE h[kJpkHeaderSize];
  JPK_InitHeader(h, 0, 0, 0, 0);
  JobAttributePacket* list = JPK_BuildModeList(h, 1, nullptr, JpkListHeap{HeapAlloc0, nullptr});
  DWORD value = 5;
  EXPECT_EQ(JPK_EncodeAttributeC(list, jpk_item::IdentityValue, &value, nullptr, nullptr), 0u);  // packets only
  BYTE one = 1;
  // A successful append returns the new total, here 27 plus 4 bytes of entry overhead and 1 of
  // value. It also shows that the refused item before it left the size unchanged.
  EXPECT_EQ(JPK_EncodeAttributeC(list, jpk_item::LoginOption, &one, nullptr, nullptr), 32u);
  std::free(list);
  JobAttributePacket p = TemplatePacket();
  WORD word = 3;
  EXPECT_EQ(JPK_EncodeAttributeC(&p, jpk_item::ListByteAndWord, &word, nullptr, &one), 0u);  // lists only
}

}  // namespace
