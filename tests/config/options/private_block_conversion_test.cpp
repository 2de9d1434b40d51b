/*
 * Tests how stored module parts of older sizes become the current private block. The layout table
 * gives old byte offsets as plain numbers; helpers write distinct values there,
 * MDL_ConvertPrivateBlockPart runs, and the values are read back through the current field
 * descriptors. Smaller tests pin the accessory mask, option bit and option count rules. The later
 * tests wrap a part in a whole record and call MDL_ConvertPrivateBlock, which also refreshes the
 * block, leaves the initial record behind on failure and moves box names into the printer's data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "config/options/private_block.h"
#include "config/options/private_block_conversion.h"
#include "config/options/private_block_layout.h"
#include "support/options/fake_host.h"
#include "support/options/module_blocks.h"
using namespace private_field;

namespace {

using options_test::FakeHost;

// One value of an older layout, written by hand at its old offset: a number of `width` bytes,
// or (width 0) a wide string of `chars` characters.
struct OldPlace {
  DWORD at;
  BYTE width;
  PrivateField field;
  // First element of an array field to compare: 68 in CarriedStrings is the start of its fifth
  // string of 17 characters.
  DWORD index = 0;
  // Room in characters, the terminator included.
  DWORD chars = 0;
};

// The index comes last here, unlike in the struct, so that it can be left out for a text starting
// at element 0.
OldPlace Wide(DWORD at, PrivateField field, DWORD chars, DWORD index = 0) { return {at, 0, field, index, chars}; }

struct OldLayoutCase {
  DWORD size;
  std::vector<OldPlace> places;
  DWORD entriesAt = 0;  // 0: the layout has no source entries
  // Distance from one entry to the next. Eight entries reach exactly to the login password: 92 + 8
  // * 130 = 1132, 100 + 8 * 130 = 1140, and 120 + 8 * 132 = 1176.
  DWORD entryBytes = 130;
};

// Places shared by the layouts built with familyA and familyB. Five strings of 17 characters
// follow the 68-byte password: the first at 1140 + 68 = 1208, the fifth at 1140 + 204 = 1344,
// ending at 1378 where IdentityRequest begins. Checking the first and the last one catches a wrong
// start as well as a wrong stride.
std::vector<OldPlace> Words4652() {
  return {{4, 4, OptionWordA},     {8, 4, OptionWordB},      {12, 4, DeviceClassWord}, {16, 1, OptionFlags},
          {17, 1, LoginOptionByte}, {18, 2, LoginSource},
          {20, 4, OptionWordC},    {24, 4, MemorySize},   {28, 4, JobRecordValue},  Wide(32, StoredLoginUser, 34),
          Wide(1140, StoredLoginPassword, 34, 0), Wide(1140 + 2 * 34, CarriedStrings, 17, 0),
          Wide(1140 + 6 * 34, CarriedStrings, 17, 4 * 17), {1378, 2, IdentityRequest}};
}

// `base` is a copy, so a shared list can be extended for one layout without changing it for the
// others.
std::vector<OldPlace> With(std::vector<OldPlace> base, std::initializer_list<OldPlace> more) {
  base.insert(base.end(), more);
  return base;
}

// `values` is matched by position with the two arrays below, so a shorter list drops the trailing
// fields: the 4652-byte layout passes two offsets and gets neither DeviceVariant nor
// AccountSwitch. More than four offsets would read past both arrays.
std::vector<OldPlace> Account(DWORD first, DWORD id, DWORD code, std::initializer_list<DWORD> values) {
  std::vector<OldPlace> p = {{first, 2, AccountGroupWord}, Wide(id, AccountIdText, 16), Wide(code, AccountCodeText, 16)};
  const PrivateField fields[] = {AccountValues, AccountValues, DeviceVariant, AccountSwitch};
  const DWORD index[] = {0, 1, 0, 0};
  int i = 0;
  for (DWORD at : values) {
    p.push_back({at, 2, fields[i], index[i]});
    ++i;
  }
  return p;
}

std::vector<OldLayoutCase> OldLayouts() {
  // In the 36-byte layout the login name has only the last 12 bytes, 6 characters from 24. In the
  // 1444-byte one it has 34 characters from the same offset and ends at 92, where the entries
  // start.
  const std::vector<OldPlace> short36 = {{4, 4, OptionWordA},   {8, 4, OptionWordB},   {12, 4, OptionWordC},
                                         {16, 4, MemorySize}, {20, 4, JobRecordValue}};
  std::vector<OldPlace> short1444 = With(short36, {Wide(24, StoredLoginUser, 34),
                                                   Wide(1132, StoredLoginPassword, 34, 0),
                                                   Wide(1132 + 6 * 34, CarriedStrings, 17, 4 * 17),
                                                   {1370, 2, IdentityRequest}});
  for (const OldPlace& p : Account(1372, 1374, 1406, {1438, 1440})) short1444.push_back(p);
  // Only the account group moves within this family: it starts at 1380 in the 1456-byte layout,
  // and at 4580 or 8580 where 100 box records of 32 or 72 bytes come first.
  auto familyA = [](std::vector<OldPlace> account) {
    std::vector<OldPlace> p = Words4652();
    p.insert(p.end(), account.begin(), account.end());
    return p;
  };
  // Same offsets as familyA below 1380; OptionCount and CapabilityWord then push the account group
  // from 1380 to 1388.
  std::vector<OldPlace> familyB = familyA(Account(1388, 1390, 1422, {1454, 1456, 1458, 1460}));
  familyB.push_back({1462, 2, JobInfoSource});
  familyB.push_back({1380, 2, OptionCount});
  familyB.push_back({1384, 4, CapabilityWord});

  // The current head: every field up to CapabilityWord at its own place.
  std::vector<OldPlace> head = {{0, 1, FinisherCode},      {4, 4, AccessoryFlags},   {8, 4, OptionWordA},
                                {12, 4, OptionWordB},      {16, 4, DeviceClassWord}, {20, 1, OptionFlags},
                                {21, 1, LoginOptionByte},  {22, 2, LoginSource},
                                {24, 1, OptionBitSet, 0},  {39, 1, OptionBitSet, 15}, {40, 4, OptionWordC},
                                {44, 4, MemorySize},    {48, 4, JobRecordValue},  Wide(52, StoredLoginUser, 34),
                                Wide(1176, StoredLoginPassword, 34), Wide(1244, CarriedStrings, 17),
                                {1414, 2, IdentityRequest},
                                {1416, 2, OptionCount},    {1420, 4, CapabilityWord}};
  std::vector<OldPlace> l1512 = head;
  l1512.push_back({1424, 4, CarriedWord});
  for (const OldPlace& p : Account(1428, 1430, 1462, {1494, 1496, 1498, 1500})) l1512.push_back(p);
  l1512.push_back({1508, 2, JobInfoSource});
  l1512.push_back({1504, 4, BlockVersion});
  // FeatureWord comes in at 1424, so the fields from CarriedWord on lie 4 bytes later than in the
  // 1512-byte layout, for example BlockVersion at 1508 instead of 1504.
  std::vector<OldPlace> l1584 = head;
  l1584.push_back({1424, 4, FeatureWord});
  l1584.push_back({1428, 4, CarriedWord});
  for (const OldPlace& p : Account(1432, 1434, 1466, {1498, 1500, 1502, 1504})) l1584.push_back(p);
  l1584.push_back({1508, 4, BlockVersion});
  l1584.push_back({1512, 2, JobInfoSource});
  l1584.push_back({1514, 2, UserNameSource});
  l1584.push_back(Wide(1516, StoredUserName, 33));
  l1584.push_back({1582, 1, EdgeOption});
  // This part has the size of the current block, so these offsets are also where the fields must
  // end up.
  std::vector<OldPlace> current = head;
  for (const OldPlace& p :
       std::initializer_list<OldPlace>{{1424, 4, FeatureWord},      {1428, 2, MailboxDialog},    {1430, 2, CarriedHalfWord},
                                       {1432, 4, ExtraWord},        {1436, 4, CarriedWord},
                                       {1440, 2, AccountGroupWord}, Wide(1442, AccountIdText, 16),
                                       Wide(1474, AccountCodeText, 16), {1506, 2, AccountValues, 0},
                                       {1508, 2, AccountValues, 1}, {1510, 2, DeviceVariant},
                                       {1512, 2, AccountSwitch},    {1516, 4, BlockVersion},
                                       {1520, 2, JobInfoSource},    {1522, 2, UserNameSource},
                                       Wide(1524, StoredUserName, 33), {1590, 1, EdgeOption}})
    current.push_back(p);

  return {
      {36, With(short36, {Wide(24, StoredLoginUser, 6)})},
      {1444, short1444, 92},
      {4652, familyA(Account(4580, 4582, 4614, {4646, 4648})), 100},
      {8652, familyA(Account(8580, 8582, 8614, {8646, 8648, 8650})), 100},
      {8656, familyA(Account(8580, 8582, 8614, {8646, 8648, 8650, 8652})), 100},
      {1456, familyA(Account(1380, 1382, 1414, {1446, 1448, 1450, 1452})), 100},
      {1464, familyB, 100},
      {1468, familyB, 100},
      {1472, familyB, 100},
      {1512, l1512, 120, 132},
      {1584, l1584, 120, 132},
      {1592, current, 120, 132},
  };
}

// Writes `text`-like distinct characters and reads them back from the field.
void WriteOld(std::vector<BYTE>& part, const OldPlace& p, DWORD value) {
  if (p.width == 0) {
    // Three characters tell the texts apart, and the modulo keeps them letters: value 25 gives Z,
    // A, B. The zero after them is required, since a text with no terminator inside its field
    // makes the conversion fail.
    const DWORD n = p.chars < 3 ? p.chars : 3;
    for (DWORD c = 0; c < n; ++c) StoreLe16(&part[p.at + 2 * c], u'A' + (value + c) % 26);
    if (n < p.chars) StoreLe16(&part[p.at + 2 * n], 0);
    return;
  }
  StoreLe(&part[p.at], value, p.width);
}

// Counterpart of WriteOld: it needs the same place and the same value to work out the expected
// characters again. Elements are counted from p.index, so the fifth carried string is read from
// element 68 on.
void ExpectCarried(const BYTE* block, const OldPlace& p, DWORD value, DWORD size) {
  if (p.width == 0) {
    const DWORD n = p.chars < 3 ? p.chars : 3;
    for (DWORD c = 0; c < n; ++c)
      EXPECT_EQ(GetPrivateField(block, p.field, p.index + c), u'A' + (value + c) % 26)
          << "layout " << size << " wide at " << p.at;
    return;
  }
  EXPECT_EQ(GetPrivateField(block, p.field, p.index), value) << "layout " << size << " at " << p.at;
}

// One source entry with every field set, at `at` in the old part.
void WriteEntry(std::vector<BYTE>& part, DWORD at, DWORD n, DWORD entryBytes) {
  StoreLe16(&part[at], u'a' + n);
  StoreLe16(&part[at + 2], u'0' + n);
  // The number depends on entry and offset: entry 2 gets 3068 at 68 and 3094 at 94, so a swapped
  // word or a wrong stride shows.
  for (DWORD off : {68u, 70u, 72u, 74u, 94u}) StoreLe16(&part[at + off], 1000 * (n + 1) + off);
  // Fills bytes 76 to 93, right up to the word at 94.
  for (DWORD i = 0; i < 18; ++i) part[at + 76 + i] = static_cast<BYTE>('k' + i % 5);  // no terminator
  part[at + 96] = 'T';
  part[at + 97] = static_cast<BYTE>('0' + n);
  // Only the longer entry has this word. With 130-byte entries, offset 130 is already the start of
  // the next one.
  if (entryBytes == 132) StoreLe16(&part[at + 130], 7000 + n);
}

void ExpectEntry(const BYTE* block, DWORD n, DWORD entryBytes, DWORD size) {
  const BYTE* e = block + SourceEntries.offset + n * PrivateSourceEntry::kBytes;
  SCOPED_TRACE(testing::Message() << "layout " << size << " entry " << n);
  EXPECT_EQ(LoadLe16(e), u'a' + n);
  EXPECT_EQ(LoadLe16(e + 2), u'0' + n);
  // Two characters were written, so the third must be the terminating zero.
  EXPECT_EQ(LoadLe16(e + 4), 0);
  for (DWORD off : {68u, 70u, 72u, 74u, 94u}) EXPECT_EQ(LoadLe16(e + off), 1000 * (n + 1) + off);
  // The last letter kept is byte 16, 'k' + 1 = 'l'; the 18th stored byte gives way to the
  // terminator.
  EXPECT_EQ(e[76 + 16], 'k' + 16 % 5);
  EXPECT_EQ(e[76 + 17], 0) << "the short name is cut to its field and terminated";
  EXPECT_EQ(e[96], 'T');
  EXPECT_EQ(e[97], '0' + n);
  // The block starts out as 0xCC, so a zero here means the conversion writes the word even when
  // the old entry had none.
  EXPECT_EQ(LoadLe16(e + 130), entryBytes == 132 ? 7000 + n : 0);
}

TEST(ConvertPrivateBlockPart, CarriesEveryFieldOfEachOlderLayout) {
  for (const OldLayoutCase& layout : OldLayouts()) {
    std::vector<BYTE> part(layout.size, 0);
    if (layout.entriesAt != 0)
      for (DWORD n = 0; n < 8; ++n) WriteEntry(part, layout.entriesAt + n * layout.entryBytes, n, layout.entryBytes);
    // Values count up in table order, so no two places of a layout share one. The longest list has
    // 36 places and ends at 0x34, which still fits a one-byte field.
    DWORD value = 0x11;
    for (const OldPlace& p : layout.places) WriteOld(part, p, value++);
    std::vector<BYTE> block(kPrivateBlockSize, 0xCC);
    // Model 2049 leaves small option bits where they are (0x4 stays 0x4 in the rule cases below),
    // so the values can be compared unchanged.
    ASSERT_TRUE(MDL_ConvertPrivateBlockPart(block.data(), part.data(), layout.size, 2049)) << layout.size;
    // The count starts again and must run over the places in the same order as when they were
    // written.
    value = 0x11;
    for (const OldPlace& p : layout.places) ExpectCarried(block.data(), p, value++, layout.size);
    if (layout.entriesAt != 0)
      for (DWORD n = 0; n < 8; ++n) ExpectEntry(block.data(), n, layout.entryBytes, layout.size);
  }
}

// The buffer is longer than the size passed on and is filled with 0x5A, so a read past byte 140
// would bring 0x5A5A into a field. The password would come from 1132, IdentityRequest from 1370
// and the account id from 1374; they must be 0 even though the block starts as 0xCC.
TEST(ConvertPrivateBlockPart, ReadsNothingBeyondTheStoredPart) {
  // A 140-byte part: the strings, entries and account texts of its larger sibling lie beyond it.
  std::vector<BYTE> bytes(1444, 0x5A);
  StoreLe32(&bytes[0], 0);
  StoreLe32(&bytes[4], 0x1234);
  // 33 letters and the zero take bytes 24 to 91, so the whole name is within the 140 bytes and has
  // to be carried.
  for (DWORD c = 0; c < 33; ++c) StoreLe16(&bytes[24 + 2 * c], u'n');
  StoreLe16(&bytes[24 + 2 * 33], 0);
  std::vector<BYTE> block(kPrivateBlockSize, 0xCC);
  ASSERT_TRUE(MDL_ConvertPrivateBlockPart(block.data(), bytes.data(), 140, 2049));
  EXPECT_EQ(GetPrivateField(block.data(), OptionWordA), 0x1234u);
  EXPECT_EQ(GetPrivateField(block.data(), IdentityRequest), 0u);
  EXPECT_EQ(GetPrivateField(block.data(), AccountIdText), 0u);
  EXPECT_EQ(GetPrivateField(block.data(), StoredLoginPassword), 0u);
  EXPECT_EQ(GetPrivateField(block.data(), StoredLoginUser, 32), u'n') << "the name lies wholly inside";
}

TEST(ConvertPrivateBlockPart, AnUnterminatedTextFails) {
  std::vector<BYTE> part(1592, 0);
  // Fills the 16 characters of the field completely. The account code behind it is zero, so a
  // search running past the field would still find an end; the limit has to be the field itself.
  for (DWORD c = 0; c < 16; ++c) StoreLe16(&part[AccountIdText.offset + 2 * c], u'9');
  std::vector<BYTE> block(kPrivateBlockSize, 0);
  EXPECT_FALSE(MDL_ConvertPrivateBlockPart(block.data(), part.data(), 1592, 2049));
}

// `code` and `flags` are the FinisherCode and AccessoryFlags expected after mapping `mask` for
// `model`; `familyB` picks which of the two mapping functions is called.
struct MaskCase {
  bool familyB;
  LONG model;
  DWORD mask;
  DWORD code;
  DWORD flags;
};

// The same mask can mean different codes: 0x11 gives 0x0A for model 1003 and 0x1D for model 7.
// Bits that stand only for flags add up, as in 0x8180, whose three bits give flags 0x7, and
// produce no code.
TEST(MapAccessoryMask, TranslatesOldMasksByFamilyAndModel) {
  const MaskCase cases[] = {
      {false, 1003, 0x11, 0x0A, 0},       // the later bit decides
      {false, 7, 0x11, 0x1D, 0},
      {false, 1003, 0x8180, 0, 0x7},      // flag bits only: the code stays
      {false, 1003, 0x40000000, 0, 0x8},
      {false, 1003, 0x20000001, 0x15, 0},
      {true, 2047, 0x3, 0x28, 0},          // the first bit listed decides
      {true, 2047, 0xAC, 0, 0x1C2},
      {true, 2010, 0x100060, 0x15, 0x20},
      {true, 1013, 0xC00, 0x1B, 0},
      {true, 3001, 0x1C, 0x24, 0},
      {true, 2049, 0x203000, 0x09, 0},     // any other model: the last bit present decides
      {true, 2049, 0x8000, 0, 0x4},
  };
  for (const MaskCase& c : cases) {
    std::vector<BYTE> block(kPrivateBlockSize, 0);
    SetPrivateField(block.data(), FinisherCode, 0);
    if (c.familyB) {
      // Stale values go in first for this family. The cases that expect code 0 show that 0x77 is
      // dropped even when the mask holds no code bit.
      SetPrivateField(block.data(), FinisherCode, 0x77);
      SetPrivateField(block.data(), AccessoryFlags, 0x1000);  // cleared first
      MDL_MapAccessoryMaskB(block.data(), c.mask, c.model);
    } else {
      MDL_MapAccessoryMaskA(block.data(), c.mask, c.model);
    }
    EXPECT_EQ(GetPrivateField(block.data(), FinisherCode), c.code) << c.model << " " << std::hex << c.mask;
    EXPECT_EQ(GetPrivateField(block.data(), AccessoryFlags), c.flags) << c.model << " " << std::hex << c.mask;
  }
}

// `oldA` is stored at byte 4 of the part, where these layouts keep OptionWordA; `wantA` is that
// field in the converted block.
struct RuleCase {
  DWORD size;
  LONG model;
  DWORD oldA;
  DWORD wantA;
};

// Both size and model decide which bits move. For 4652 bytes, 0x4 becomes 0x2 with model 7 and
// stays with 2049; for model 2047, 0xA0 becomes 0x82 in the 1472-byte layout and is left alone in
// the 1468-byte one.
TEST(ConvertPrivateBlockPart, MovesOptionBitsByLayoutAndModel) {
  const RuleCase cases[] = {
      {4652, 12, 0x5, 0x802},       // R4 then R1
      {4652, 7, 0x4, 0x2},
      {4652, 2049, 0x4, 0x4},
      {1464, 1006, 0x20, 0x2},      // R2 without 0x4
      {1464, 1007, 0x80, 0x40},     // R3 with neither
      {1464, 3001, 0x30000, 0x802}, // R7
      {1468, 2009, 0x3000000, 0x2000100},
      {1472, 2047, 0xA0, 0x82},     // R8: 0x20 moves, 0x80 stays
      {1468, 2047, 0xA0, 0xA0},
  };
  for (const RuleCase& c : cases) {
    std::vector<BYTE> part(c.size, 0);
    StoreLe32(&part[4], c.oldA);
    std::vector<BYTE> block(kPrivateBlockSize, 0);
    ASSERT_TRUE(MDL_ConvertPrivateBlockPart(block.data(), part.data(), c.size, c.model));
    EXPECT_EQ(GetPrivateField(block.data(), OptionWordA), c.wantA) << c.size << " model " << c.model;
  }
}

// Byte 8 holds OptionWordB in this layout. Of its 0x5, bit 0x4 goes over to OptionWordA and bit
// 0x1 stays behind.
TEST(ConvertPrivateBlockPart, ThirtySixByteLayoutMovesTheFamilyBitForTwoModels) {
  std::vector<BYTE> part(36, 0);
  StoreLe32(&part[8], 0x5);
  std::vector<BYTE> block(kPrivateBlockSize, 0);
  ASSERT_TRUE(MDL_ConvertPrivateBlockPart(block.data(), part.data(), 36, 2001));
  EXPECT_EQ(GetPrivateField(block.data(), OptionWordA), 0x4u);
  EXPECT_EQ(GetPrivateField(block.data(), OptionWordB), 0x1u);
}

// 0x88000000 turns into 0x2200000, six bits lower, while bit 0 keeps its place. The 1468-byte part
// has the same offsets but must carry the word unchanged.
TEST(ConvertPrivateBlockPart, ClassBitsMoveOnlyInThe1464Layout) {
  for (DWORD size : {1464u, 1468u}) {
    std::vector<BYTE> part(size, 0);
    StoreLe32(&part[12], 0x88000001);
    std::vector<BYTE> block(kPrivateBlockSize, 0);
    ASSERT_TRUE(MDL_ConvertPrivateBlockPart(block.data(), part.data(), size, 2049));
    EXPECT_EQ(GetPrivateField(block.data(), DeviceClassWord), size == 1464 ? 0x2200001u : 0x88000001u);
  }
}

// A block that has a version keeps its count and only gets the current version: 1019 with version
// 0x123 keeps 3. With version 0 the count is checked: 3 becomes 6 for model 1019, and the version
// is set along with it, while the accepted count 5 leaves both untouched. Model 2049 keeps even 9,
// but gets the version.
TEST(NormaliseOptionCount, ReplacesCountsOutsideTheModelsSet) {
  struct Case {
    LONG model;
    DWORD version, n, wantN, wantVersion;
  } cases[] = {
      {1019, 0, 3, 6, 0x60F}, {1019, 0, 5, 5, 0}, {1019, 0x123, 3, 3, 0x60F}, {2049, 0, 9, 9, 0x60F},
      {2056, 0, 3, 1, 0x60F}, {2047, 0, 7, 7, 0},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> block(kPrivateBlockSize, 0);
    SetPrivateField(block.data(), BlockVersion, c.version);
    SetPrivateField(block.data(), OptionCount, c.n);
    MDL_NormaliseOptionCount(block.data(), c.model);
    EXPECT_EQ(GetPrivateField(block.data(), OptionCount), c.wantN) << c.model << " " << c.n;
    EXPECT_EQ(GetPrivateField(block.data(), BlockVersion), c.wantVersion) << c.model << " " << c.n;
  }
}

// A stored record of the given module part in the fake's printer data form.
std::vector<BYTE> StoredRecord(const std::vector<BYTE>& part) {
  // Header of 36 bytes, then the part; the words at 12 and 14 hold the two sizes. The signature at
  // 4 stays zero. The part size must fit 16 bits, which the largest one here, 8656, does.
  std::vector<BYTE> record(36 + part.size(), 0);
  StoreLe16(&record[12], 36);
  StoreLe16(&record[14], static_cast<WORD>(part.size()));
  std::copy(part.begin(), part.end(), record.begin() + 36);
  return record;
}

// The part comes from model 2047 and the printer is a 1019, so the options must survive while
// signature, version and capabilities become those of the 1019. Count 3 is chosen because model
// 1019 would replace it by 6 if the block had no version.
TEST(ConvertPrivateBlock, KeepsTheStoredOptionsOfAnotherModelsCurrentBlock) {
  const options_test::ModuleBlocks other = options_test::BuildModuleBlocks(2047);
  ASSERT_FALSE(other.privateBlock.empty());
  std::vector<BYTE> part = other.privateBlock;
  SetPrivateField(part.data(), OptionWordA, 0x42);
  SetPrivateField(part.data(), FinisherCode, 0x28);
  SetPrivateField(part.data(), OptionCount, 3);
  std::vector<BYTE> stored = StoredRecord(part);
  FakeHost fake;
  fake.description.modelId = 1019;
  ASSERT_TRUE(MDL_ConvertPrivateBlock(fake.host(), fake.options.data(), stored.data(), 16));
  const BYTE* block = fake.options.data() + 36;
  EXPECT_EQ(LoadLe32(&fake.options[4]), (1019u << 16) | 0x080E);
  EXPECT_EQ(LoadLe16(&fake.options[14]), 0x638);
  EXPECT_EQ(GetPrivateField(block, OptionWordA), 0x42u);
  EXPECT_EQ(GetPrivateField(block, FinisherCode), 0x28u);
  // The module's own block has a version: the count stays and the block gets the current one.
  EXPECT_EQ(GetPrivateField(block, OptionCount), 3u);
  EXPECT_EQ(GetPrivateField(block, BlockVersion), 0x60Fu);
  // Computing the capabilities again on a copy must change nothing, which shows that the word was
  // worked out for model 1019 and not just carried over.
  std::vector<BYTE> recomputed(block, block + kPrivateBlockSize);
  MDL_ComputeCapabilities(recomputed.data(), 1019, fake.description.pdlKind, fake.description.languageId);
  EXPECT_EQ(GetPrivateField(block, CapabilityWord), GetPrivateField(recomputed.data(), CapabilityWord));
}

// The options must equal a newly initialised record byte for byte, so the 0x42 of a part that
// fails later on may not be left behind.
TEST(ConvertPrivateBlock, AFailedConversionLeavesTheFreshInitialRecord) {
  std::vector<BYTE> part(1592, 0);
  SetPrivateField(part.data(), OptionWordA, 0x42);
  // Takes up all 33 characters of the user name, leaving no room for the terminator; this is what
  // makes the conversion fail.
  for (DWORD c = 0; c < 33; ++c) StoreLe16(&part[StoredUserName.offset + 2 * c], u'x');
  std::vector<BYTE> stored = StoredRecord(part);
  FakeHost fake;
  fake.description.modelId = 2047;
  EXPECT_FALSE(MDL_ConvertPrivateBlock(fake.host(), fake.options.data(), stored.data(), 16));
  FakeHost fresh;
  fresh.description.modelId = 2047;
  ASSERT_TRUE(MDL_InitPrivateBlock(fresh.host(), fresh.options.data()));
  EXPECT_EQ(fake.options, fresh.options);
}

}  // namespace

namespace {

// A stored part of one of the box-name layouts, each box record named "Box <i>" with value 100 + i.
std::vector<BYTE> BoxPart(DWORD size, DWORD recordBytes, DWORD valueAt) {
  std::vector<BYTE> part(size, 0);
  // Stops at 100 records or at the end of the part, whichever comes first: 100 fit in 4652 bytes
  // at 32 each (1380 + 3200 = 4580), but only one fits in 1456 bytes at 72 each.
  for (DWORD i = 0; i < 100 && 1380 + (i + 1) * recordBytes <= size; ++i) {
    const std::string name = "Box " + std::to_string(i);
    BYTE* r = &part[1380 + i * recordBytes];
    // No terminator is copied; the zeroed part supplies it.
    std::copy(name.begin(), name.end(), r);
    StoreLe32(r + valueAt, 100 + i);
  }
  return part;
}

struct BoxLayoutCase {
  // `valueAt` is the offset of the number inside a record. In the 32-byte record it follows the 28
  // name bytes directly; in the 72-byte one two bytes lie between the name and the number.
  DWORD size, recordBytes, nameBytes, valueAt;
};
constexpr BoxLayoutCase kBoxLayouts[] = {{4652, 32, 28, 28}, {8652, 72, 66, 68}, {8656, 72, 66, 68}};

}  // namespace

// Whatever the old record size, the stored value is 100 records of 72 bytes, 7200 in total, with
// the number at 68. Names from the 4652-byte layout are therefore spread out from 32-byte records.
TEST(ConvertPrivateBlock, BoxNamesOfTheLargeLayoutsMoveIntoThePrintersData) {
  for (const BoxLayoutCase& c : kBoxLayouts) {
    SCOPED_TRACE(c.size);
    std::vector<BYTE> stored = StoredRecord(BoxPart(c.size, c.recordBytes, c.valueAt));
    FakeHost fake;
    fake.description.modelId = 2047;
    fake.description.boxNameState = 2;
    ASSERT_TRUE(MDL_ConvertPrivateBlock(fake.host(), fake.options.data(), stored.data(), 16));
    ASSERT_EQ(fake.printerData.count(u"BoxName"), 1u);
    const std::vector<BYTE>& value = fake.printerData[u"BoxName"];
    ASSERT_EQ(value.size(), 7200u);
    for (DWORD i = 0; i < 100; ++i) {
      const BYTE* r = &value[i * 72];
      const std::string want = "Box " + std::to_string(i);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r)), want);
      // The bytes between the name and the number must be zero, with nothing left over from a
      // neighbouring record.
      for (DWORD b = static_cast<DWORD>(want.size()); b < 68; ++b) ASSERT_EQ(r[b], 0) << i << " byte " << b;
      EXPECT_EQ(LoadLe32(r + 68), 100 + i);
    }
  }
}

// Box names move only if both conditions hold: the first case has a fitting layout but state 0,
// the other two have state 2 but a layout without box names.
TEST(ConvertPrivateBlock, BoxNamesStayOutOfThePrintersDataWithoutTheWordOrInOtherLayouts) {
  struct Case {
    DWORD size;
    DWORD boxNameState;
  } cases[] = {{8652, 0}, {1456, 2}, {1512, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<BYTE> stored = StoredRecord(BoxPart(c.size, 72, 68));
    FakeHost fake;
    fake.description.modelId = 2047;
    fake.description.boxNameState = c.boxNameState;
    // The result is not checked, because the box record lies over other fields in the two small
    // layouts; only the printer's data counts here.
    MDL_ConvertPrivateBlock(fake.host(), fake.options.data(), stored.data(), 16);
    EXPECT_TRUE(fake.printerData.empty());
  }
}

// A box name that fills its whole field is taken whole, ended by the record's zero bytes, and the
// rest of the stored options (here the old part's OptionWordA) is kept with it.
TEST(ConvertPrivateBlock, ABoxNameFillingItsFieldIsTakenWholeAndTheRestIsKept) {
  for (const BoxLayoutCase& c : kBoxLayouts) {
    SCOPED_TRACE(c.size);
    std::vector<BYTE> part = BoxPart(c.size, c.recordBytes, c.valueAt);
    StoreLe32(&part[4], 0x42);
    // In the 32-byte record the number 107 follows at once, and its first byte is not zero. A copy
    // that looked for a terminator would run into it, so the length has to be limited to the
    // field.
    std::fill(&part[1380 + 7 * c.recordBytes], &part[1380 + 7 * c.recordBytes + c.nameBytes], 'x');
    std::vector<BYTE> stored = StoredRecord(part);
    FakeHost fake;
    fake.description.modelId = 2047;
    fake.description.boxNameState = 2;
    EXPECT_TRUE(MDL_ConvertPrivateBlock(fake.host(), fake.options.data(), stored.data(), 16));
    EXPECT_EQ(GetPrivateField(fake.options.data() + 36, OptionWordA), 0x42u);
    ASSERT_EQ(fake.printerData.count(u"BoxName"), 1u);
    const std::vector<BYTE>& value = fake.printerData[u"BoxName"];
    ASSERT_EQ(value.size(), 7200u);
    const BYTE* r = &value[7 * 72];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r)), std::string(c.nameBytes, 'x'));
    EXPECT_EQ(LoadLe32(r + 68), 107u);
    // The record after the filled one must be unaffected.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&value[8 * 72])), "Box 8");
  }
}
