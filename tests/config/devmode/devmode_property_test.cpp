/*
 * Checks that settings of an internal devmode can be read and written by property number or by
 * item code. A number is first mapped to an item, the item's table entry gives kind, offset and
 * width, and the devmode's offset table gives the place of the block. The tests cover the width
 * rules for scalars, whole records and texts, the computed addresses of the header, and refusal
 * when a block is absent or its offset leads outside. The tables themselves are checked for
 * consistency as well.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "config/devmode/devmode_items.h"
#include "config/devmode/devmode_property.h"
#include "contracts/config/devmode_items.h"
#include "tests/config/devmode/internal_devmode_fixture.h"

namespace {

// Returns the value sign-extended from the size read. The 0xAA filling makes bytes that a call
// left unwritten show up as a wrong value, and a failed read is reported without ending the test.
LONG ReadScalar(InternalDevmode& d, DWORD id, DWORD size) {
  BYTE buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_TRUE(DM_GetProperty(d.dm(), id, buffer, size)) << std::hex << id;
  if (size == 1) return static_cast<signed char>(buffer[0]);
  if (size == 2) return DM_LoadI16(buffer);
  return DM_LoadI32(buffer);
}

// Defaults of the fixed blocks, read back through their property numbers and item codes.
struct DefaultCase {
  DWORD id;
  LONG value;
};
class BlockDefault : public testing::TestWithParam<DefaultCase> {};
TEST_P(BlockDefault, ReadsBack) {
  InternalDevmode d = MakeInternalDevmode();
  EXPECT_EQ(ReadScalar(d, GetParam().id, 4), GetParam().value);
}
// The fixture supplies some of these, such as 600 for 224, the checksum 0xBEEF and the model id
// 0x1234. The read is four bytes wide, so -1 for 197 shows a signed 16-bit field being extended,
// while 0xBEEF stays positive and is therefore not.
const DefaultCase kDefaults[] = {
    {100, 0x40},     {102, 1},       {111, 9},      {112, 9},       {116, 9},      {220, 0x818201},
    {224, 600},      {225, 1200},    {222, 2},      {226, 0},       {227, 1},      {228, 1},
    {125, 100},      {131, 1},       {140, 1},      {141, 1},       {143, 1},      {DM_Id(DevmodeItem::LayoutOption28), 0},
    {221, 1},        {231, 1},       {235, 100},    {232, 0},       {190, 0},      {191, 9},
    {197, -1},       {150, 18},      {157, 0x808080}, {DM_Id(DevmodeItem::WatermarkFontHeight), 600}, {DM_Id(DevmodeItem::WatermarkFontWeight), 400},
    {202, 7},        {205, 7},       {208, 4},      {270, 0},       {261, 0},      {DM_Id(DevmodeItem::DocumentPaperChecksum), 0xBEEF},
    {DM_Id(DevmodeItem::PrivateVersion), 0x602}, {DM_Id(DevmodeItem::PdlId), 0x300}, {DM_Id(DevmodeItem::ModelId), 0x1234}, {DM_Id(DevmodeItem::SettingsBlockSize), 0},
};
// Without a name generator the cases are numbered by position, so inserting one renumbers those
// behind it.
INSTANTIATE_TEST_SUITE_P(Cases, BlockDefault, testing::ValuesIn(kDefaults));

TEST(DevmodeProperty, ScalarReadWidthFollowsTheSize) {
  InternalDevmode d = MakeInternalDevmode();
  EXPECT_EQ(ReadScalar(d, 125, 4), 100);
  BYTE two[2] = {};
  ASSERT_TRUE(DM_GetProperty(d.dm(), 125, two, 2));
  EXPECT_EQ(DM_LoadU16(two), 100);
  // Scalars are read in widths of 1, 2 or 4, so 3 is refused although the buffer could hold it.
  BYTE three[3] = {};
  EXPECT_FALSE(DM_GetProperty(d.dm(), 125, three, 3));
  EXPECT_EQ(ReadScalar(d, 197, 4), -1);          // i16 sign-extended
  EXPECT_EQ(ReadScalar(d, 220, 1), 0x01);        // u32 truncated
  EXPECT_FALSE(DM_GetProperty(d.dm(), 125, nullptr, 4));
  EXPECT_FALSE(DM_GetProperty(d.dm(), 125, two, 0xFFFF));  // a negative size
}

TEST(DevmodeProperty, NumbersWithoutAnItem) {
  InternalDevmode d = MakeInternalDevmode();
  BYTE buffer[200] = {};
  // 99 and 333 lie just outside the numbered range of 100 to 332, the others inside it or given as
  // item codes. Reading and writing must refuse the same ids.
  for (DWORD number : {103u, 251u, 195u, 99u, 333u, DM_Id(DevmodeItem::FinishingUnplaced), 0x20003u}) {
    EXPECT_FALSE(DM_GetProperty(d.dm(), number, buffer, 4)) << number;
    DWORD one = 1;
    EXPECT_FALSE(DM_WriteProperty(d.dm(), number, &one, 4)) << number;
  }
  // A known number becomes its item code, an unknown one becomes 0, and a value too large to be a
  // number passes through unchanged, whether or not such an item exists.
  EXPECT_EQ(DM_PropertyToItem(250), DM_Id(DevmodeItem::ColourMatchingSettings));
  EXPECT_EQ(DM_PropertyToItem(103), 0u);
  EXPECT_EQ(DM_PropertyToItem(0x12345), 0x12345u);
}

TEST(DevmodeProperty, EveryNumberNamesAnItemOfItsTable) {
  DWORD count = 0;
  const DevmodePropertyNumber* numbers = DM_PropertyNumberTable(&count);
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_GE(numbers[i].number, 100);
    EXPECT_LE(numbers[i].number, 332);
    // Going through the lookup also catches a number listed twice with different items, because
    // one of the two entries would then disagree.
    EXPECT_EQ(DM_PropertyToItem(numbers[i].number), numbers[i].item);
    // This item has a number but is refused by reads and writes, so no table entry is demanded for
    // it.
    if (numbers[i].item != DM_Id(DevmodeItem::FinishingUnplaced)) {
      EXPECT_NE(DM_LookupItem(numbers[i].item), nullptr) << numbers[i].number;
    }
  }
  const DevmodeItemField* items = DM_ItemTable(&count);
  for (DWORD i = 0; i < count; ++i) {
    DWORD blockId = items[i].code & 0xFF0000;
    // Address items are computed from the devmode's position and occupy no field that could be
    // measured.
    if (items[i].kind == DevmodeItemKind::Address) continue;
    EXPECT_GT(DM_ItemFieldBytes(items[i]), 0u) << std::hex << items[i].code;
    // Offsets of header items count from the start of the devmode and must stay between signature
    // and header end. Those of the other items count from their block and are held against the
    // block size.
    if (blockId == kHeaderBlockId) {
      EXPECT_GE(items[i].offset, dmhdr::kSignature) << std::hex << items[i].code;
      EXPECT_LE(items[i].offset + DM_ItemFieldBytes(items[i]), dmhdr::kEnd) << std::hex << items[i].code;
      continue;
    }
    EXPECT_LE(items[i].offset + DM_ItemFieldBytes(items[i]), DM_BlockSize(blockId)) << std::hex << items[i].code;
  }
}

// Writes: (id, size, value, expected result, id read back, expected value read back).
struct WriteCase {
  const char* name;
  DWORD id;
  DWORD size;
  DWORD value;
  // When set, the number itself travels in the pointer argument and the size is 0; otherwise the
  // pointer leads to a four-byte buffer.
  bool byValue;
  BOOL result;
  // Checked after refused writes too, where it must still be the default.
  LONG readBack;
};
class ScalarWrite : public testing::TestWithParam<WriteCase> {};
TEST_P(ScalarWrite, StoresOrRefuses) {
  const WriteCase& c = GetParam();
  InternalDevmode d = MakeInternalDevmode();
  BYTE buffer[4];
  DM_StoreU32(buffer, c.value);
  const void* value = c.byValue ? reinterpret_cast<const void*>(static_cast<UINT_PTR>(c.value)) : buffer;
  EXPECT_EQ(DM_WriteProperty(d.dm(), c.id, value, c.size), c.result);
  EXPECT_EQ(ReadScalar(d, c.id, 4), c.readBack);
}
// By value, 0 cannot be told from a null pointer and is refused, so zero has to be written from a
// buffer. A byte item accepts size 1 or 4 and keeps the low byte, 0x0309 becoming 9, whereas
// 16-bit and 32-bit items insist on their own width. The checksum write reports success but
// changes nothing.
const WriteCase kWrites[] = {
    {"U32FromBuffer", 110, 4, 0x12345678, false, TRUE, 0x12345678},
    {"U32ByValue", 110, 0, 5, true, TRUE, 5},
    {"U32ByValueZeroIsNull", 110, 0, 0, true, FALSE, 0},
    {"U32WrongSize", 110, 2, 7, false, FALSE, 0},
    {"U32OddSize", 110, 3, 7, false, FALSE, 0},
    {"I16FromBuffer", 125, 2, 150, false, TRUE, 150},
    {"I16ByValue", 125, 0, 0xFFFE, true, TRUE, -2},
    {"I16WrongSize", 125, 4, 150, false, FALSE, 100},
    {"U8FromByte", 131, 1, 7, false, TRUE, 7},
    {"U8FromDword", 131, 4, 0x0309, false, TRUE, 9},
    {"U8OddSize", 131, 3, 9, false, FALSE, 1},
    {"ChecksumIgnored", DM_Id(DevmodeItem::DocumentPaperChecksum), 2, 0x1111, false, TRUE, 0xBEEF},
    {"HeaderVersionReadOnly", DM_Id(DevmodeItem::PrivateVersion), 4, 0x500, false, FALSE, 0x602},
    {"HeaderModelId", DM_Id(DevmodeItem::ModelId), 2, 0x4321, false, TRUE, 0x4321},
};
INSTANTIATE_TEST_SUITE_P(Cases, ScalarWrite, testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DevmodeProperty, RecordsAreReadAndWrittenWhole) {
  InternalDevmode d = MakeInternalDevmode();
  BYTE block[180] = {};
  // A record needs its exact size, here 180: one byte less fails the read, and 181 or 100 fail the
  // write.
  EXPECT_FALSE(DM_GetProperty(d.dm(), 250, block, 179));
  ASSERT_TRUE(DM_GetProperty(d.dm(), 250, block, 180));
  EXPECT_EQ(block[171], 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 40)), "\\KYPR42.ICC");
  block[172] = 0;
  EXPECT_FALSE(DM_WriteProperty(d.dm(), 250, block, 181));
  EXPECT_FALSE(DM_WriteProperty(d.dm(), 250, block, 100));
  EXPECT_TRUE(DM_WriteProperty(d.dm(), 250, block, 180));
  // The colour block starts at 568, so byte 172 of the record must have landed at 740.
  EXPECT_EQ(*d.at(568 + 172), 0);

  BYTE size[8] = {};
  // Width and length travel together as two 32-bit values, as the fixture's paper gave them.
  ASSERT_TRUE(DM_GetProperty(d.dm(), 114, size, 8));
  EXPECT_EQ(DM_LoadI32(size), 2100);
  EXPECT_EQ(DM_LoadI32(size + 4), 2970);
  BYTE font[80] = {};
  ASSERT_TRUE(DM_GetProperty(d.dm(), DM_Id(DevmodeItem::TextFont), font, 80));
  EXPECT_EQ(DM_LoadI32(font), 11);
  EXPECT_EQ(DM_LoadWChar(font + 14), u'A');
}

TEST(DevmodeProperty, AnsiTextsAreMeasuredWithinTheSize) {
  InternalDevmode d = MakeInternalDevmode();
  char forty[41];
  std::memset(forty, 'x', 40);
  forty[40] = 0;
  // Forty characters are refused outright and not shortened.
  EXPECT_FALSE(DM_WriteProperty(d.dm(), 262, forty, 41));
  char thirtyFour[35];
  std::memset(thirtyFour, 'y', 34);
  thirtyFour[34] = 0;
  EXPECT_TRUE(DM_WriteProperty(d.dm(), 262, thirtyFour, 35));
  BYTE stored[34];
  ASSERT_TRUE(DM_GetProperty(d.dm(), 262, stored, 34));
  // Of the 34 characters accepted, 33 remain: the field has 34 bytes and the last one holds the
  // terminator.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored)), std::string(33, 'y'));
  // No terminator within the size: an empty text, and nothing read past the size.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_TRUE(DM_WriteProperty(d.dm(), 262, unterminated, 4));
  ASSERT_TRUE(DM_GetProperty(d.dm(), 262, stored, 34));
  EXPECT_EQ(stored[0], 0);
}

TEST(DevmodeProperty, WideTextsCountCharacters) {
  InternalDevmode d = MakeInternalDevmode();
  const char16_t name[] = u"Draft";
  // The size is given in bytes, 12 for five characters and their terminator, which is then found
  // 10 bytes behind the start of the text.
  EXPECT_TRUE(DM_WriteProperty(d.dm(), 154, name, sizeof name));
  EXPECT_EQ(DM_LoadWChar(d.at(1028 + 4)), u'D');
  EXPECT_EQ(DM_LoadWChar(d.at(1028 + 4 + 10)), 0);
  char16_t tooLong[34];
  for (auto& c : tooLong) c = u'w';
  tooLong[33] = 0;
  // Refused at 33 characters plus terminator; the earlier name must fit on characters, not on the
  // 68 bytes passed.
  EXPECT_FALSE(DM_WriteProperty(d.dm(), 154, tooLong, sizeof tooLong));
  BYTE small[63];
  EXPECT_FALSE(DM_GetProperty(d.dm(), 154, small, sizeof small));
}

TEST(DevmodeProperty, HeaderAddressesAndExtensionPart) {
  InternalDevmode d = MakeInternalDevmode(kAllBlocksMask, 16);
  BYTE buffer[8] = {};
  // The extension size is still 0 here, and then neither its size nor its address can be read.
  EXPECT_FALSE(DM_GetProperty(d.dm(), DM_Id(DevmodeItem::ExtensionSize), buffer, 2));
  EXPECT_FALSE(DM_GetProperty(d.dm(), DM_Id(DevmodeItem::ExtensionAddress), buffer, 8));
  // An address is returned as a pointer-sized integer, so the caller must offer exactly that much
  // room; two bytes are refused below.
  UINT_PTR address = 0;
  ASSERT_TRUE(DM_GetProperty(d.dm(), DM_Id(DevmodeItem::SettingsBlockAddress), &address, sizeof address));
  EXPECT_EQ(address, reinterpret_cast<UINT_PTR>(d.at(1416)));
  ASSERT_TRUE(DM_GetProperty(d.dm(), DM_Id(DevmodeItem::DevmodeAddress), &address, sizeof address));
  EXPECT_EQ(address, reinterpret_cast<UINT_PTR>(d.bytes.data()));
  EXPECT_FALSE(DM_GetProperty(d.dm(), DM_Id(DevmodeItem::DevmodeAddress), buffer, 2));
  EXPECT_FALSE(DM_WriteProperty(d.dm(), DM_Id(DevmodeItem::SettingsBlockAddress), buffer, 8));
  // Writing the size is what brings the extension into being; its address then follows from the
  // settings part, 1416 + 16 = 1432.
  WORD eight = 8;
  ASSERT_TRUE(DM_WriteProperty(d.dm(), DM_Id(DevmodeItem::ExtensionSize), &eight, 2));
  EXPECT_EQ(ReadScalar(d, DM_Id(DevmodeItem::ExtensionSize), 2), 8);
  ASSERT_TRUE(DM_GetProperty(d.dm(), DM_Id(DevmodeItem::ExtensionAddress), &address, sizeof address));
  EXPECT_EQ(address, reinterpret_cast<UINT_PTR>(d.at(1416 + 16)));
}

TEST(DevmodeProperty, BlocksTheDevmodeLacksFailBothWays) {
  // Mask 1 lays out just the first block. Property 100 lives there, while 125 and 261 belong to
  // blocks whose table entry is 0.
  InternalDevmode d = MakeInternalDevmode(0x001);
  BYTE buffer[4] = {};
  DWORD one = 1;
  EXPECT_TRUE(DM_GetProperty(d.dm(), 100, buffer, 4));
  EXPECT_FALSE(DM_GetProperty(d.dm(), 125, buffer, 4));
  EXPECT_FALSE(DM_WriteProperty(d.dm(), 125, &one, 4));
  EXPECT_FALSE(DM_GetProperty(d.dm(), 261, buffer, 1));
}

TEST(DevmodeProperty, OffsetTablePointingOutsideIsNotFollowed) {
  InternalDevmode d = MakeInternalDevmode();
  // One entry points far behind the end and the other in front of the private header, so both
  // bounds of the offset check are exercised.
  DM_StoreU16(d.at(dmhdr::kOffsetTable + 2 * 10), 0xFFF0);  // StoredJob
  DM_StoreU16(d.at(dmhdr::kOffsetTable + 2 * 1), 10);       // PageLayout inside the public part
  BYTE buffer[40] = {};
  EXPECT_FALSE(DM_GetProperty(d.dm(), 262, buffer, 34));
  EXPECT_FALSE(DM_WriteProperty(d.dm(), 262, "a", 2));
  EXPECT_FALSE(DM_GetProperty(d.dm(), 125, buffer, 4));
  DM_StoreU16(d.at(70), 10);  // the declared size no longer covers the header
  // The devmode now declares 230 bytes, which ends before the version at 244, so header items need
  // the size check as well.
  EXPECT_FALSE(DM_GetProperty(d.dm(), DM_Id(DevmodeItem::PrivateVersion), buffer, 4));
}

}  // namespace
