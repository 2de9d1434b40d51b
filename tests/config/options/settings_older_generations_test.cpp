// Settings streams of older driver versions, built by hand in each generation's own numbering,
// imported through the module's parse entry and checked field by field in the current block.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_older_generations.h"
#include "support/options/fake_host.h"
#include "support/options/stream_areas.h"

using namespace settings_field;

namespace {

using Bytes = std::vector<BYTE>;
using options_test::FakeHost;

// Byte offset of the driver version in a Unicode DEVMODE, behind the 64-byte device name and the
// 2-byte specification version. The parser picks the generation from this word.
constexpr DWORD kDriverVersion = 66;
// Opens the whole descriptor, followed by the same type code as a section. Finish writes the end
// byte that belongs to it.
constexpr BYTE kPartTag = 101;
constexpr BYTE kSectionType = 100;
// Stream type codes.
constexpr BYTE kS16 = 1, kU8 = 2, kU32 = 3, kU16 = 6, kChar = 8;

// An older stream in the record grammar every generation shares: a section is its tag, type
// 100, field records and an end byte; a record is its id, type code and, for an array, a count.
class OldStream {
 public:
  // Ids, types and counts go into the descriptor, the values themselves into a second area. A
  // reader has to walk both in step, which is why the two are built side by side.
  OldStream() : descriptor_{kPartTag, kSectionType} {}
  // Ends the section before it, so sections follow one another and never nest. Returning the
  // stream lets a test chain its records.
  OldStream& Section(BYTE tag) {
    CloseSection();
    descriptor_.push_back(tag);
    descriptor_.push_back(kSectionType);
    open_ = true;
    return *this;
  }
  // Goes into whatever section is open, so Section has to come first. Value(1, kS16, 5) adds 1, 1
  // to the descriptor and 05 00 to the values.
  OldStream& Value(BYTE id, BYTE code, DWORD v) {
    descriptor_.push_back(id);
    descriptor_.push_back(code);
    PutValue(code, v);
    return *this;
  }
  OldStream& Array(BYTE id, BYTE code, const std::vector<DWORD>& values) {
    descriptor_.push_back(id);
    descriptor_.push_back(code);
    // The count is a single byte, so an array can hold at most 255 elements. Array(2, kU8, {1, 2,
    // 3}) adds 2, 2, 3 to the descriptor and three value bytes.
    descriptor_.push_back(static_cast<BYTE>(values.size()));
    for (DWORD v : values) PutValue(code, v);
    return *this;
  }
  // This record stands beside the sections, not in one, so an open section is ended first. Another
  // section may follow it.
  OldStream& ModuleArray(const std::vector<DWORD>& values) {
    CloseSection();
    descriptor_.push_back(3);
    descriptor_.push_back(kU32);
    descriptor_.push_back(static_cast<BYTE>(values.size()));
    for (DWORD v : values) PutValue(kU32, v);
    return *this;
  }
  // The final end byte goes to the copy, not to the member, so a second call gives the same areas
  // again.
  options_test::StreamAreas Finish() {
    CloseSection();
    options_test::StreamAreas a;
    a.descriptor = descriptor_;
    a.descriptor.push_back(0);
    a.value = value_;
    return a;
  }

 private:
  void CloseSection() {
    // The flag keeps the end byte from being written twice, or before the first section, where it
    // would end the part early.
    if (open_) descriptor_.push_back(0);
    open_ = false;
  }
  void PutValue(BYTE code, DWORD v) {
    // One byte for kU8, four for kU32 and two for the other codes, lowest byte first: 0x12345 as
    // kU32 becomes 45 23 01 00. Higher bytes of a value too wide for its code are left out.
    const int width = code == kU8 ? 1 : code == kU32 ? 4 : 2;
    for (int i = 0; i < width; ++i) value_.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  Bytes descriptor_;
  Bytes value_;
  bool open_ = false;
};

// Copies n characters without adding a terminator, so the array's count is exactly the length of
// the text.
std::vector<DWORD> Text(const char16_t* s, std::size_t n) {
  std::vector<DWORD> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(s[i]);
  return out;
}

class OlderGenerations : public ::testing::Test {
 protected:
  // Stamps the version before parsing, since that chooses the reader, and returns the parser's
  // result: 0x620 for a stream it takes, 0 for one it refuses. The areas and the context are
  // members so that the bytes stay alive while they are read.
  DWORD Parse(WORD version, OldStream& stream) {
    areas = stream.Finish();
    StoreLe16(fake.devmodeBytes() + kDriverVersion, version);
    context = options_test::ReadContext(areas.descriptor, areas.value);
    return MDL_ParseSettings(fake.host(), fake.devmode(), &context);
  }
  LONG Get(const SettingsField& f, std::size_t k = 0) { return GetSettingsField(fake.settingsBlock(), f, k); }
  void Put(const SettingsField& f, LONG v, std::size_t k = 0) { SetSettingsField(fake.settingsBlock(), f, v, k); }
  WORD Version() { return LoadLe16(fake.devmodeBytes() + kDriverVersion); }

  FakeHost fake;
  options_test::StreamAreas areas;
  SettingsStreamContext context{};
};

struct DispatchCase {
  WORD version;
  SettingsGeneration generation;
};

TEST(SettingsGenerationDispatch, EachDriverVersionGoesToTheReaderOfItsGeneration) {
  using G = SettingsGeneration;
  // Most pairs stand on both sides of a boundary: 0x309 is still G300, 0x30A already G30A. Version
  // 0x410 is an exception inside G40A's range and is read as current, as are versions below 0x300
  // and from 0x500 on.
  const DispatchCase cases[] = {
      {0x2FF, G::Current}, {0x300, G::G300}, {0x309, G::G300}, {0x30A, G::G30A}, {0x313, G::G30A},
      {0x314, G::G314},    {0x31E, G::G31E}, {0x328, G::G328}, {0x3FF, G::G328}, {0x400, G::G400},
      {0x40F, G::G40A},    {0x410, G::Current}, {0x411, G::G40A}, {0x413, G::G40A}, {0x414, G::G414},
      {0x428, G::G428},    {0x432, G::G432}, {0x43C, G::G43C}, {0x446, G::G446}, {0x459, G::G446},
      {0x45A, G::G45A},    {0x4FF, G::G45A}, {0x500, G::Current}, {0x60F, G::Current},
  };
  for (const DispatchCase& t : cases)
    EXPECT_EQ(SettingsGenerationOf(t.version), t.generation) << std::hex << t.version;
}

TEST_F(OlderGenerations, EveryOlderVersionImportsAndIsStampedCurrent) {
  // Old item 1 of section 1 lands in the same current field in each of these versions. After the
  // import the devmode carries 0x60F, so it will not be read as an old one again.
  for (WORD version : {0x300, 0x309, 0x30A, 0x3FF, 0x40F, 0x411, 0x45A, 0x4FF}) {
    fake.ResetDevmode();
    OldStream s;
    s.Section(1).Value(1, kS16, 5);
    ASSERT_EQ(Parse(version, s), 0x620u) << std::hex << version;
    EXPECT_EQ(Get(Sec1Field12), 5) << std::hex << version;
    EXPECT_EQ(Version(), 0x60F);
  }
}

TEST_F(OlderGenerations, CarriedFieldsTheStreamLacksBecomeZeroAndOthersStay) {
  // Values other than zero are put in first, because only then does a field that was cleared look
  // different from one that was left alone.
  Put(Sec1Field1, 9);
  Put(SettingsFlags, 9);
  Put(MediaFlags, 9);
  Put(Sec3Values, 7, 2);
  Put(LoginMode, 4);
  Put(Sec6Field9, 3);
  OldStream s;
  s.Section(1).Value(1, kS16, 5);
  ASSERT_EQ(Parse(0x300, s), 0x620u);
  EXPECT_EQ(Get(Sec1Field12), 5);
  EXPECT_EQ(Get(Sec1Field1), 0);
  EXPECT_EQ(Get(SettingsFlags), 0);
  EXPECT_EQ(Get(MediaFlags), 0);
  EXPECT_EQ(Get(Sec3Values, 2), 7);  // no older generation carries these
  EXPECT_EQ(Get(LoginMode), 4);
  EXPECT_EQ(Get(Sec6Field9), 3);  // the first generation had no such item

  // The same set-up with version 0x30A: this generation does carry the item, so its absence from
  // the stream now clears the field instead of leaving 3.
  fake.ResetDevmode();
  Put(Sec6Field9, 3);
  OldStream later;
  later.Section(1).Value(1, kS16, 5);
  ASSERT_EQ(Parse(0x30A, later), 0x620u);
  EXPECT_EQ(Get(Sec6Field9), 0);
}

// One old item and where its value lands, cut to the destination's width.
struct MoveCase {
  WORD version;
  BYTE tag, id, code;
  DWORD value;
  SettingsField field;
  LONG expected;
};

TEST_F(OlderGenerations, PlainMovesTakeEachOldItemToItsCurrentField) {
  // The expected values show the width of each destination. 0x1234 into a one-byte field leaves
  // 0x34, 0x12345678 into a two-byte field leaves 0x5678, and 0xFFFF reads back as 65535, not -1,
  // because that field is unsigned.
  const MoveCase cases[] = {
      {0x300, 1, 2, kU32, 0x12345, ResolutionMode, 0x12345},
      {0x300, 1, 4, kU32, 7, Sec1Field1, 7},
      {0x300, 1, 6, kU32, 0x200, ImageFlags, 0x200},
      {0x45A, 1, 12, kU8, 3, Sec1Field21, 3},
      {0x446, 1, 13, kU8, 4, Sec1Field22, 4},
      {0x300, 2, 1, kU16, 2, Refine, 2},
      {0x432, 2, 3, kU8, 200, MailboxCount, 200},
      {0x300, 4, 1, kU16, 11, Sec4Field15, 11},
      {0x300, 4, 7, kU16, 0x1234, Sec4Field8, 0x34},
      {0x300, 4, 8, kU32, 0x8000, SettingsFlags, 0x8000},
      {0x400, 4, 9, kU16, 4, Sec4Field17, 4},
      {0x400, 4, 12, kU16, 265, Sec4Field6, 265},
      {0x40A, 4, 17, kU32, 0x12345678, SecureNumber, 0x5678},
      {0x432, 4, 18, kU16, 0x102, PrintFace, 2},
      {0x45A, 4, 26, kU16, 12, SetCount, 12},
      {0x45A, 4, 34, kU16, 1, PerfectBinding, 1},
      {0x45A, 4, 39, kU32, 0x1FF, GutterFlags, 0xFF},
      {0x45A, 4, 44, kU8, 1, CoatedPaperMode, 1},
      {0x300, 6, 1, kU32, 0x40, MediaFlags, 0x40},
      {0x300, 6, 7, kU16, 4, MediaType4, 4},
      {0x400, 6, 13, kU32, 0x1FE, TabShift, 0xFE},
      {0x400, 6, 33, kU8, 5, Sec6Field31, 5},
      {0x40A, 6, 35, kU16, 9, InsertPaperSize, 9},
      {0x300, 8, 4, kU32, 77, BoxNumber, 77},
      {0x300, 8, 13, kU16, 6, Sec7Field13, 6},
      {0x40A, 8, 15, kU16, 0xFFFF, Sec7Field15, 65535},
  };
  for (const MoveCase& t : cases) {
    fake.ResetDevmode();
    OldStream s;
    s.Section(t.tag).Value(t.id, t.code, t.value);
    ASSERT_EQ(Parse(t.version, s), 0x620u) << std::hex << t.version << " " << int(t.tag) << "." << int(t.id);
    EXPECT_EQ(Get(t.field), t.expected) << std::hex << t.version << " old " << int(t.tag) << "." << int(t.id);
  }
}

TEST_F(OlderGenerations, NamesAreCopiedTerminatedWithinTheirField) {
  // One character more than fits: indexes 0 to 31 keep their 'x' and index 32 has to be the
  // terminator. The shorter name ends right after its own six characters.
  std::u16string long33(33, u'x');
  OldStream s;
  s.Section(5).Array(1, kChar, Text(long33.data(), 33));
  s.Section(8).Array(5, kChar, Text(u"Report", 6));
  ASSERT_EQ(Parse(0x328, s), 0x620u);
  for (std::size_t k = 0; k < 32; ++k) ASSERT_EQ(Get(SecureUser, k), 'x') << k;
  EXPECT_EQ(Get(SecureUser, 32), 0);
  EXPECT_EQ(Get(DocNameText, 0), 'R');
  EXPECT_EQ(Get(DocNameText, 5), 't');
  EXPECT_EQ(Get(DocNameText, 6), 0);

  fake.ResetDevmode();
  Put(SecureUser, 'q');
  OldStream later;
  later.Section(5).Array(1, kChar, Text(long33.data(), 33));
  ASSERT_EQ(Parse(0x400, later), 0x620u);
  EXPECT_EQ(Get(SecureUser), 'q');  // later generations' names are not kept
}

TEST_F(OlderGenerations, MailboxBytesAreCopiedWholeWithTheRestZero) {
  // The whole field starts as 0x55, so a byte that the three-element array does not reach must be
  // cleared by the import to read as zero.
  for (std::size_t k = 0; k < 100; ++k) Put(MailboxNumbers, 0x55, k);
  OldStream s;
  s.Section(2).Array(2, kU8, {1, 2, 3});
  ASSERT_EQ(Parse(0x432, s), 0x620u);
  EXPECT_EQ(Get(MailboxNumbers, 0), 1);
  EXPECT_EQ(Get(MailboxNumbers, 2), 3);
  for (std::size_t k = 3; k < 100; ++k) ASSERT_EQ(Get(MailboxNumbers, k), 0) << k;
}

struct BinCase {
  DWORD old;
  LONG expected;  // -1: left as it was (7)
};

TEST_F(OlderGenerations, OutputBinsCountedFromOneComeDownByOne) {
  // Values 1 to 16 and 18 to 20 come down by one, as 16 to 15 and 18 to 17. For 0, 17 and 21 there
  // is no matching bin, and the 7 set beforehand stays.
  const BinCase cases[] = {{1, 0}, {5, 4}, {16, 15}, {17, 7}, {18, 17}, {20, 19}, {21, 7}, {0, 7}};
  for (const BinCase& t : cases) {
    fake.ResetDevmode();
    Put(OutputBin, 7);
    OldStream s;
    s.Section(4).Value(16, kU8, t.old);
    ASSERT_EQ(Parse(0x40A, s), 0x620u);
    EXPECT_EQ(Get(OutputBin), t.expected) << t.old;
  }
}

struct FlagWordCase {
  WORD version;
  // The digits are the old section and item: old48 is item 8 of section 4, old417 is item 17.
  DWORD old48, old410, old411, old412, old416, old417;
  DWORD flags;   // SettingsFlags after
  LONG trim;     // TrimFlags after (was 0x80)
  LONG position; // TrimPosition after (was 99)
};

TEST_F(OlderGenerations, TrimmingAndRelocatedFlagBitsOfSectionFour) {
  // In 0x314 bit 0x400000 turns trimming on: item 10 then gives the low bits 7, item 11 gives 1,
  // and item 12 the position 42. In 0x400 item 10 alone holds the bits, and its 4 becomes 1. Bit
  // 0x80 belongs to something else and stays set in each case.
  const FlagWordCase cases[] = {
      // Trimming as a flag bit and three values (middle generations).
      {0x314, 0x400000, 1, 0, 42, 0, 0, 0x400000, 0x87, 42},
      {0x314, 0x400000, 0, 1, 42, 0, 0, 0x400000, 0x81, 42},
      {0x314, 0, 1, 0, 42, 0, 0, 0, 0x80, 99},
      // The bit added for a zero paper value is not a trimming request.
      {0x328, 0, 0, 0, 0, 1, 0, 0x400000, 0x80, 99},
      {0x328, 0, 0, 0, 0, 1, 5, 0, 0x80, 99},
      // Later generations: three bits of one byte, in another order.
      {0x400, 0, 7, 0, 0, 0, 0, 0, 0x87, 0},
      {0x400, 0, 4, 0, 0, 0, 0, 0, 0x81, 0},
      // A flag bit that moved.
      {0x446, 0x08000001, 0, 0, 0, 0, 0, 0x10000001, 0x80, 0},
      {0x43C, 0x08000001, 0, 0, 0, 0, 0, 0x08000001, 0x80, 0},
  };
  for (const FlagWordCase& t : cases) {
    fake.ResetDevmode();
    Put(TrimFlags, 0x80);
    Put(TrimPosition, 99);
    OldStream s;
    s.Section(4).Value(8, kU32, t.old48).Value(10, kU16, t.old410).Value(11, kU16, t.old411);
    // Item 12 is the trim position only before 0x400; later it is a different setting and would
    // land in another field.
    if (t.version < 0x400) s.Value(12, kU16, t.old412);
    // Items 16 and 17 go in for this version alone. In 0x40A the same numbers mean the output bin
    // and the secure number.
    if (t.version == 0x328) s.Value(16, kU32, t.old416).Value(17, kU32, t.old417);
    ASSERT_EQ(Parse(t.version, s), 0x620u);
    EXPECT_EQ(static_cast<DWORD>(Get(SettingsFlags)), t.flags) << std::hex << t.version << " " << t.old48;
    EXPECT_EQ(Get(TrimFlags), t.trim) << std::hex << t.version << " " << t.old410;
    EXPECT_EQ(Get(TrimPosition), t.position) << std::hex << t.version;
  }
}

TEST_F(OlderGenerations, CoversOfMiddleGenerationsBecomeFlagsAndMediaCodes) {
  Put(BackCoverMode, 3);
  OldStream s;
  // Items 15 and 17 are the front and back modes, 16 and 18 the sources, whose old numbers 4 and 6
  // turn into 264 and 265. Mode 9 is out of range, so the 3 put in beforehand has to survive.
  s.Section(6).Value(14, kU8, 3).Value(15, kU8, 2).Value(16, kU8, 4).Value(17, kU8, 9).Value(18, kU8, 6);
  ASSERT_EQ(Parse(0x314, s), 0x620u);
  EXPECT_EQ(Get(InsertFlags) & 0x3, 0x3);
  EXPECT_EQ(Get(FrontCoverMode), 2);
  EXPECT_EQ(Get(FrontCoverSource), 264);
  EXPECT_EQ(Get(BackCoverMode), 3);  // 9 is no cover mode
  EXPECT_EQ(Get(BackCoverSource), 265);
}

TEST_F(OlderGenerations, InsertedSheetsOfMiddleGenerationsArePackedByMode) {
  // Each entry starts with the page number of group B at zero and the bits around it set, so a
  // write that spills over would show.
  for (std::size_t k = 0; k < 100; ++k) Put(InsertPages, static_cast<LONG>(0xC0000000u | 0x3FF), k);
  OldStream s;
  // Mode 1 in item 19 selects group B: flag 0x08, type 3 and source 401 turned into 265. Page 1024
  // does not fit in ten bits and is stored as 0, like the empty second slot, so the count of pages
  // is 2.
  s.Section(6).Value(19, kU8, 1).Value(20, kU16, 401).Value(21, kU8, 3).Array(23, kU16, {5, 0, 1024, 7});
  ASSERT_EQ(Parse(0x31E, s), 0x620u);
  EXPECT_EQ(Get(InsertFlags) & 0x1C, 0x08);
  EXPECT_EQ(Get(InsertTypeB), 3);
  EXPECT_EQ(Get(InsertSourceB), 265);
  const DWORD expectedPages[] = {5, 0, 0, 7};
  // All 20 slots of this generation are written, the 16 that the stream leaves out as 0. Entry 20
  // is beyond them and must be exactly as it was.
  for (std::size_t k = 0; k < 20; ++k) {
    const DWORD entry = static_cast<DWORD>(Get(InsertPages, k));
    ASSERT_EQ((entry >> 20) & 0x3FF, k < 4 ? expectedPages[k] : 0u) << k;
    ASSERT_EQ(entry & 0xC00003FFu, 0xC00003FFu) << k;  // the other bits of the entry stay
  }
  EXPECT_EQ(static_cast<DWORD>(Get(InsertPages, 20)), 0xC00003FFu);
  EXPECT_EQ(Get(InsertCountB), 2);
}

TEST_F(OlderGenerations, AnEarlierModeBitWinsAndTabsStillTakeTheirSettings) {
  // Flag 0x04 already chooses group A. Item 19 then adds 0x10, giving 0x14, but type, pages and
  // count go to the A fields, with page 9 in bits 10 to 19.
  Put(InsertFlags, 0x04);
  OldStream s;
  // Items 24 and 25 are the tab settings and are taken regardless of the group in use. The shift
  // 0x105 is cut to one byte, 5.
  s.Section(6).Value(19, kU8, 2).Value(21, kU8, 1).Value(24, kU8, 1).Value(25, kU16, 0x105).Array(23, kU16, {9});
  ASSERT_EQ(Parse(0x328, s), 0x620u);
  EXPECT_EQ(Get(InsertFlags) & 0x1C, 0x14);
  EXPECT_EQ(Get(InsertTypeA), 1);
  EXPECT_EQ((static_cast<DWORD>(Get(InsertPages, 0)) >> 10) & 0x3FF, 9u);
  EXPECT_EQ(Get(InsertCountA), 1);
  EXPECT_EQ(Get(Sec6Field12), 1);
  EXPECT_EQ(Get(TabInsertShift), 5);
}

TEST_F(OlderGenerations, PageListsOfLaterGenerationsPackIntoEntries) {
  struct Case {
    WORD version;
    std::size_t packed;
  };
  // The old arrays hold 20 pages in 0x446 and 100 in 0x45A, which decides how many entries the
  // import may rewrite.
  for (const Case& t : {Case{0x446, 20}, Case{0x45A, 100}}) {
    fake.ResetDevmode();
    for (std::size_t k = 0; k < 100; ++k) Put(InsertPages, static_cast<LONG>(0x40000000u | (1u << 20)), k);
    std::vector<DWORD> tabs(t.packed, 0x401), groupA(t.packed, 2), groupB(t.packed, 0);
    OldStream s;
    s.Section(6).Array(30, kU16, tabs).Array(31, kU16, groupA).Array(32, kU16, groupB);
    ASSERT_EQ(Parse(t.version, s), 0x620u);
    for (std::size_t k = 0; k < 100; ++k) {
      // A packed entry has the tab page in bits 0 to 9, group A in 10 to 19 and group B in 20 to
      // 29. Tab 0x401 keeps only its low ten bits, 1, and the zero for group B wipes the old page
      // there. Bit 30 is outside all three and stays.
      const DWORD expected = k < t.packed ? 0x40000000u | 1u | (2u << 10) : 0x40000000u | (1u << 20);
      ASSERT_EQ(static_cast<DWORD>(Get(InsertPages, k)), expected) << std::hex << t.version << " " << k;
    }
  }
}

TEST_F(OlderGenerations, TabMediumKindIsOneOrTwo) {
  struct Case {
    bool present;
    DWORD value;
    LONG expected;
  };
  // The kind must never come out as 0: a missing item and a 0 both give 1, and an old value of 3
  // gives 2.
  for (const Case& t : {Case{false, 0, 1}, Case{true, 0, 1}, Case{true, 3, 2}}) {
    fake.ResetDevmode();
    OldStream s;
    s.Section(6).Value(1, kU32, 0);
    if (t.present) s.Value(36, kU16, t.value);
    ASSERT_EQ(Parse(0x414, s), 0x620u);
    EXPECT_EQ(Get(TabMediaKind), t.expected) << t.present << " " << t.value;
  }
}

struct FoldCase {
  WORD version;
  DWORD added;
};

TEST_F(OlderGenerations, PropertyBitsFoldOnlyForTheGenerationsThatKeptThem) {
  // Both bits are set in the property for each version, so the column shows what the generation
  // takes from it: nothing up to 0x428, one bit at 0x432, both from 0x43C on. The stream's own
  // 0x11 is kept beside them.
  const FoldCase cases[] = {{0x300, 0}, {0x428, 0}, {0x432, 0x4000}, {0x43C, 0xC000}, {0x446, 0xC000}, {0x45A, 0xC000}};
  for (const FoldCase& t : cases) {
    fake.ResetDevmode();
    StoreLe32(fake.block(0x20000) + 80, 0xC0000000u);
    OldStream s;
    s.Section(1).Value(6, kU32, 0x11);
    ASSERT_EQ(Parse(t.version, s), 0x620u);
    EXPECT_EQ(static_cast<DWORD>(Get(ImageFlags)), 0x11u | t.added) << std::hex << t.version;
  }
}

TEST_F(OlderGenerations, ASectionTheGenerationKnowsIsReadAndDropped) {
  OldStream s;
  // None of these values has a place in the current block, but their bytes still have to be
  // consumed. If one were skipped at the wrong width, the value of the last section would be read
  // from the wrong place and not be 6.
  s.Section(9).Value(1, kU8, 1).Array(3, kU16, {1, 2}).Value(5, kU32, 9);
  s.Section(7).Value(1, kU16, 3);
  s.ModuleArray({1, 2, 3});
  s.Section(1).Value(1, kS16, 6);
  ASSERT_EQ(Parse(0x328, s), 0x620u);
  EXPECT_EQ(Get(Sec1Field12), 6);
  EXPECT_EQ(Get(Sec3Values, 0), 0);
  EXPECT_EQ(Get(FormUseKind), 0);
}

// A stream that breaks its generation's grammar is refused whole: nothing of the block, the
// version or the colour method changes.
TEST_F(OlderGenerations, StreamsOutsideTheirGenerationsTablesAreRefusedWithNothingLost) {
  struct Case {
    const char* name;
    WORD version;
    OldStream stream;
  };
  std::vector<Case> cases;
  // A good item comes before the bad one here and in the next case, so a reader that stored while
  // it read would leave 5 where 44 has to remain.
  cases.push_back({"section the generation lacks", 0x31E, OldStream{}});
  cases.back().stream.Section(1).Value(1, kS16, 5).Section(9).Value(1, kU8, 1);
  cases.push_back({"field id past the section's table", 0x300, OldStream{}});
  cases.back().stream.Section(1).Value(1, kS16, 5).Value(8, kU8, 1);
  cases.push_back({"array longer than its slot", 0x400, OldStream{}});
  // The slot holds 20 elements in this generation, and 21 is the smallest number that goes over.
  cases.back().stream.Section(6).Array(30, kU16, std::vector<DWORD>(21, 1));
  cases.push_back({"module array above eight", 0x45A, OldStream{}});
  cases.back().stream.ModuleArray(std::vector<DWORD>(9, 1));
  for (Case& t : cases) {
    fake.ResetDevmode();
    Put(Sec1Field12, 44);
    Put(InsertPages, 0x123, 0);
    StoreLe32(fake.devmodeBytes() + 188, 2);
    // Taken after the values above are set and before parsing, then compared byte for byte, which
    // also covers fields the case does not mention.
    const std::vector<BYTE> before(fake.settingsBlock(), fake.settingsBlock() + kSettingsBlockSize);
    EXPECT_EQ(Parse(t.version, t.stream), 0u) << t.name;
    EXPECT_EQ(std::vector<BYTE>(fake.settingsBlock(), fake.settingsBlock() + kSettingsBlockSize), before) << t.name;
    // The old version has to stay: stamped as current, the devmode would be taken for one already
    // converted.
    EXPECT_EQ(Version(), t.version) << t.name;
    EXPECT_EQ(LoadLe32(fake.devmodeBytes() + 188), 2u) << t.name;
  }
}

TEST_F(OlderGenerations, TruncatedStreamsAreRefusedAtEveryCut) {
  OldStream full;
  full.Section(1).Value(1, kS16, 5).Value(2, kU32, 7);
  full.Section(8).Array(5, kChar, Text(u"Name", 4));
  const options_test::StreamAreas whole = full.Finish();
  // Each cut shortens the descriptor while the values stay complete. The longest one lacks just
  // the final end byte, and even then the finished section 1 must not have been stored.
  for (std::size_t cut = 1; cut < whole.descriptor.size(); ++cut) {
    fake.ResetDevmode();
    Put(Sec1Field12, 44);
    areas.descriptor.assign(whole.descriptor.begin(), whole.descriptor.begin() + static_cast<long>(cut));
    areas.value = whole.value;
    StoreLe16(fake.devmodeBytes() + kDriverVersion, 0x30A);
    // The context is built by hand because Parse would call Finish and replace the shortened area
    // with a complete one.
    context = options_test::ReadContext(areas.descriptor, areas.value);
    EXPECT_EQ(MDL_ParseSettings(fake.host(), fake.devmode(), &context), 0u) << cut;
    EXPECT_EQ(Get(Sec1Field12), 44) << cut;
  }
  // Now the descriptor is complete and the values run out, from no bytes at all up to one short of
  // the 14 that two numbers and four characters need.
  for (std::size_t cut = 0; cut < whole.value.size(); ++cut) {
    fake.ResetDevmode();
    Put(Sec1Field12, 44);
    areas.descriptor = whole.descriptor;
    areas.value.assign(whole.value.begin(), whole.value.begin() + static_cast<long>(cut));
    StoreLe16(fake.devmodeBytes() + kDriverVersion, 0x30A);
    context = options_test::ReadContext(areas.descriptor, areas.value);
    EXPECT_EQ(MDL_ParseSettings(fake.host(), fake.devmode(), &context), 0u) << "value cut " << cut;
    EXPECT_EQ(Get(Sec1Field12), 44) << cut;
  }
}

}  // namespace
