/*
 * Tests the reading side of the settings stream, where a descriptor area names sections, fields,
 * types and lengths and a value area holds the bare bytes. Most tests build the two areas, from
 * the writer or by hand, pass them through the Read helper into a block of known content and
 * compare the whole block or single fields. The context carries a cursor and a last-byte pointer
 * for each area, plus a status that is 1 on success and 0 on failure. The closing tests call the
 * length reader and the old section 1 reader directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "config/options/little_endian.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_stream.h"
#include "support/options/stream_areas.h"

using namespace settings_field;

namespace {

using Bytes = std::vector<BYTE>;
using options_test::ReadContext;

// A block whose every declared byte is random and whose gaps are zero.
Bytes RandomBlock(unsigned seed) {
  // The generator yields the same sequence for a given seed, so a failing block can be made again
  // from its seed.
  std::mt19937 rng(seed);
  Bytes block(kSettingsBlockSize, 0);
  // The writer does not carry gap bytes. Leaving them zero lets a test compare the whole block
  // with a target that also began as zeros.
  const std::vector<bool> declared = options_test::DeclaredSettingsBytes();
  for (DWORD i = 0; i < kSettingsBlockSize; ++i)
    if (declared[i]) block[i] = static_cast<BYTE>(rng());
  return block;
}

// Reads one module part into block and returns the reader's status. The context copied to out
// holds cursors into the caller's vectors, so those must not be resized before the cursors are
// compared.
DWORD Read(Bytes& descriptor, Bytes& value, Bytes& block, SettingsStreamContext* out = nullptr) {
  SettingsStreamContext c = ReadContext(descriptor, value);
  const DWORD status = MDL_ReadSettingsSections(&c, block.data());
  if (out) *out = c;
  return status;
}

TEST(ReadSettingsSections, WriterOutputReadsBackIntoTheSameBlockByteForByte) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const Bytes source = RandomBlock(seed);
    options_test::StreamAreas a = options_test::WriteModulePart(source.data());
    Bytes target(kSettingsBlockSize, 0);
    SettingsStreamContext c{};
    ASSERT_EQ(Read(a.descriptor, a.value, target, &c), 1u);
    EXPECT_EQ(target, source);
    // Both cursors must stand one past the last byte, which shows that the whole of each area was
    // consumed and not just enough to fill the block.
    EXPECT_EQ(c.descriptorCursor, a.descriptor.data() + a.descriptor.size());
    EXPECT_EQ(c.valueCursor, a.value.data() + a.value.size());
  }
}

TEST(ReadSettingsSections, EmptyPartSucceedsWithoutTouchingTheBlock) {
  // The 0x00 straight after the two head bytes ends the part before a section begins. The 0x77
  // fill would reveal even a write of zeros.
  Bytes d{0x65, 0x64, 0x00}, v{0};
  Bytes block(kSettingsBlockSize, 0x77);
  EXPECT_EQ(Read(d, v, block), 1u);
  EXPECT_EQ(block, Bytes(kSettingsBlockSize, 0x77));
}

// Sections written one by one and assembled in reverse order.
TEST(ReadSettingsSections, SectionsInAnotherOrderReadTheSame) {
  const Bytes source = RandomBlock(7);
  Bytes d{0x65, 0x64}, v;
  for (int s = 7; s >= 0; --s) {
    const BYTE tag = kSettingsSectionTags[s];
    // Without a context the call only counts: descriptor bytes come back in the upper 16 bits and
    // value bytes in the lower 16. The second call then writes into buffers of just that size.
    const DWORD counts = MDL_WriteSection(tag, source.data(), nullptr);
    Bytes sd(counts >> 16), sv(counts & 0xFFFF);
    SettingsStreamContext c{};
    c.descriptorCursor = sd.data();
    c.valueCursor = sv.data();
    MDL_WriteSection(tag, source.data(), &c);
    // MDL_WriteSection starts at the first field id and ends with the section's 0x00, so the tag
    // and the 0x64 after it have to be added here.
    d.push_back(tag);
    d.push_back(0x64);
    d.insert(d.end(), sd.begin(), sd.end());
    v.insert(v.end(), sv.begin(), sv.end());
  }
  // Tag 3 has no field list: type 3 is a 32-bit value and the count is 8, which makes the 32 value
  // bytes added below. The final 0x00 ends the part, so this record has to come last.
  d.insert(d.end(), {0x03, 0x03, 0x08, 0x00});
  v.insert(v.end(), source.begin() + Sec3Values.offset, source.begin() + Sec3Values.offset + 32);
  Bytes target(kSettingsBlockSize, 0);
  ASSERT_EQ(Read(d, v, target), 1u);
  EXPECT_EQ(target, source);
}

struct HandCase {
  const char* name;
  Bytes descriptor;  // from the part's tag on
  Bytes value;
  DWORD status;
};

class HandMadeStreams : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandMadeStreams, ReadWithTheExpectedOutcome) {
  // The parameter is copied because Read takes its areas by non-const reference.
  HandCase k = GetParam();
  Bytes block(kSettingsBlockSize, 0);
  EXPECT_EQ(Read(k.descriptor, k.value, block), k.status);
}

const Bytes k100Bytes(100, 7);

// Most refused length cases supply as many value bytes as they announce, so the field's capacity
// decides and not a short value area: 100 elements pass, 101 and 255 fail. A length of 255 is
// spelled 0xFF 0x00, since 0xFF asks for another byte to add; lengthRunsOut ends while still
// waiting for one. For tag 3, 9 elements are too many and 2 are enough. The names become part of
// the test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    All, HandMadeStreams,
    ::testing::Values(
        HandCase{"tag9", {0x65, 0x64, 0x09, 0x64, 0x00, 0x00}, {}, 0},
        HandCase{"tag11", {0x65, 0x64, 0x0B, 0x64, 0x00, 0x00}, {}, 0},
        HandCase{"undefinedField", {0x65, 0x64, 0x04, 0x64, 0x14, 0x01, 0x00, 0x00}, {0, 0}, 0},
        HandCase{"typeNine", {0x65, 0x64, 0x0A, 0x64, 0x01, 0x09, 0x00, 0x00}, {0, 0}, 0},
        HandCase{"typeThirteen", {0x65, 0x64, 0x0A, 0x64, 0x01, 0x0D, 0x00, 0x00}, {0, 0}, 0},
        HandCase{"missingPartEnd", {0x65, 0x64, 0x0A, 0x64, 0x00}, {}, 0},
        HandCase{"missingSectionEnd", {0x65, 0x64, 0x0A, 0x64, 0x01, 0x01}, {1, 0}, 0},
        HandCase{"lengthZero", {0x65, 0x64, 0x02, 0x64, 0x01, 0x02, 0x00, 0x00, 0x00}, {}, 1},
        HandCase{"length255", {0x65, 0x64, 0x02, 0x64, 0x01, 0x02, 0xFF, 0x00, 0x00, 0x00}, Bytes(255, 1), 0},
        HandCase{"length100", {0x65, 0x64, 0x02, 0x64, 0x01, 0x02, 0x64, 0x00, 0x00}, Bytes(100, 1), 1},
        HandCase{"length101", {0x65, 0x64, 0x02, 0x64, 0x01, 0x02, 0x65, 0x00, 0x00}, Bytes(101, 1), 0},
        HandCase{"lengthRunsOut", {0x65, 0x64, 0x02, 0x64, 0x01, 0x02, 0xFF, 0xFF}, Bytes(100, 1), 0},
        HandCase{"tag3TooLong", {0x65, 0x64, 0x03, 0x03, 0x09, 0x00}, Bytes(36, 1), 0},
        HandCase{"tag3Short", {0x65, 0x64, 0x03, 0x03, 0x02, 0x00}, Bytes(8, 1), 1}),
    [](const auto& info) { return info.param.name; });

TEST(ReadSettingsSections, FieldWidthComesFromTheStreamAndIsCutOrWidened) {
  // Sec10Field1 (16-bit) carried as 32-bit 0x00012345; Sec1Field1 (32-bit) carried as 16-bit -2.
  Bytes d{0x65, 0x64, 0x0A, 0x64, 0x01, 0x03, 0x00, 0x01, 0x64, 0x01, 0x01, 0x00, 0x00};
  // The value cursor moves by the width in the stream, 4 bytes and then 2. Storing 0x00012345 in
  // 16 bits keeps 0x2345, and 0xFFFE is widened with its sign to 0xFFFFFFFE.
  Bytes v{0x45, 0x23, 0x01, 0x00, 0xFE, 0xFF};
  Bytes block(kSettingsBlockSize, 0);
  ASSERT_EQ(Read(d, v, block), 1u);
  EXPECT_EQ(GetSettingsField(block.data(), Sec10Field1), 0x2345);
  EXPECT_EQ(static_cast<DWORD>(GetSettingsField(block.data(), Sec1Field1)), 0xFFFFFFFEu);
}

TEST(ReadSettingsSections, FieldsOfASectionInAnyOrder) {
  // Field 2 is listed before field 1, and values are taken in descriptor order, so 9 belongs to
  // field 2 and 0x10 to field 1.
  Bytes d{0x65, 0x64, 0x0A, 0x64, 0x02, 0x01, 0x01, 0x01, 0x00, 0x00};
  Bytes v{0x09, 0x00, 0x10, 0x00};
  Bytes block(kSettingsBlockSize, 0);
  ASSERT_EQ(Read(d, v, block), 1u);
  EXPECT_EQ(GetSettingsField(block.data(), Sec10Field2), 9);
  EXPECT_EQ(GetSettingsField(block.data(), Sec10Field1), 16);
}

TEST(ReadSettingsSections, ShortArraysKeepTheirRemainingElements) {
  // The length of 2 is below the field's capacity of 100. Element 2 must keep the 0x33 fill, so
  // the reader may not clear the rest.
  Bytes d{0x65, 0x64, 0x02, 0x64, 0x01, 0x02, 0x02, 0x00, 0x00};
  Bytes v{0x05, 0x06};
  Bytes block(kSettingsBlockSize, 0x33);
  ASSERT_EQ(Read(d, v, block), 1u);
  EXPECT_EQ(GetSettingsField(block.data(), MailboxNumbers, 0), 5);
  EXPECT_EQ(GetSettingsField(block.data(), MailboxNumbers, 1), 6);
  EXPECT_EQ(GetSettingsField(block.data(), MailboxNumbers, 2), 0x33);
}

TEST(ReadSettingsSections, ValueAreaOneByteShortFailsAtTheLastValueWithEarlierFieldsStored) {
  const Bytes source = RandomBlock(11);
  options_test::StreamAreas a = options_test::WriteModulePart(source.data());
  // The last value is the eighth 32-bit element of the tag-3 record. With 3 of its 4 bytes left it
  // must be refused whole, not stored in part.
  a.value.pop_back();
  Bytes target(kSettingsBlockSize, 0);
  EXPECT_EQ(Read(a.descriptor, a.value, target), 0u);
  Bytes expected = source;
  std::memset(expected.data() + Sec3Values.offset + 28, 0, 4);  // the last value never arrived
  EXPECT_EQ(target, expected);
}

// The descriptor area ends on a field id; the byte after it in memory looks like a valid type
// code but lies outside the area and must not be read.
TEST(ReadSettingsSections, NoByteAfterTheDescriptorAreaIsRead) {
  const Bytes wire{0x65, 0x64, 0x0A, 0x64, 0x01};
  // An array of exactly five bytes has no spare capacity behind it, as a vector might.
  auto descriptor = std::make_unique<BYTE[]>(wire.size());
  std::memcpy(descriptor.get(), wire.data(), wire.size());
  Bytes v{0x01, 0x00};
  SettingsStreamContext c{};
  c.descriptorCursor = descriptor.get() + 1;
  // The last pointers are inclusive: they address the final valid byte, not the one after it.
  c.descriptorLast = descriptor.get() + wire.size() - 1;
  c.valueCursor = v.data();
  c.valueLast = v.data() + 1;
  c.status = 1;
  Bytes block(kSettingsBlockSize, 0);
  EXPECT_EQ(MDL_ReadSettingsSections(&c, block.data()), 0u);
  EXPECT_EQ(GetSettingsField(block.data(), Sec10Field1), 0);
}

TEST(ReadSettingsSections, EveryTruncatedDescriptorAreaFails) {
  const Bytes source = RandomBlock(5);
  const options_test::StreamAreas whole = options_test::WriteModulePart(source.data());
  // Counting starts at 2 because the cursor begins on the second head byte. Each shorter prefix
  // lacks at least the closing 0x00, while the value area stays whole, so the descriptor alone
  // causes the failure.
  for (std::size_t n = 2; n < whole.descriptor.size(); ++n) {
    Bytes d(whole.descriptor.begin(), whole.descriptor.begin() + n);
    Bytes v = whole.value;
    Bytes block(kSettingsBlockSize, 0);
    ASSERT_EQ(Read(d, v, block), 0u) << n;
  }
}

// Random damage to both areas, each held in a buffer of exactly its size so that the address
// sanitizer reports any read outside it.
TEST(ReadSettingsSections, DamagedStreamsNeverReadOutsideEitherArea) {
  const Bytes source = RandomBlock(9);
  const options_test::StreamAreas whole = options_test::WriteModulePart(source.data());
  std::mt19937 rng(1234);
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    Bytes d = whole.descriptor;
    Bytes v = whole.value;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // The sizes keep later edits valid. Truncation leaves 2 to d.size() bytes, so the head
      // positions exist and the modulus is never zero; the value area may shrink to nothing.
      // Inserted bytes stay below 12 to resemble real tags, ids and types.
      switch (rng() % 5) {
        case 0: d[rng() % d.size()] = static_cast<BYTE>(rng()); break;
        case 1: d[rng() % d.size()] = static_cast<BYTE>(0xFF); break;
        case 2: d.resize(2 + rng() % (d.size() - 1)); break;
        case 3: v.resize(rng() % (v.size() + 1)); break;
        default: d.insert(d.begin() + 2 + rng() % (d.size() - 1), static_cast<BYTE>(rng() % 12)); break;
      }
    }
    auto dd = std::make_unique<BYTE[]>(d.size());
    auto vv = std::make_unique<BYTE[]>(v.size() + 1);  // never empty, so the cursor is valid
    std::memcpy(dd.get(), d.data(), d.size());
    std::memcpy(vv.get(), v.data(), v.size());
    SettingsStreamContext c{};
    c.descriptorCursor = dd.get() + 1;
    c.descriptorLast = dd.get() + d.size() - 1;
    c.valueCursor = vv.get();
    c.valueLast = v.empty() ? vv.get() - 1 : vv.get() + v.size() - 1;
    c.status = 1;
    Bytes block(kSettingsBlockSize, 0);
    const DWORD status = MDL_ReadSettingsSections(&c, block.data());
    ASSERT_TRUE(status == 0 || status == 1);
    if (status == 1) {
      ++accepted;
      // An accepted stream may end at the area's end but not beyond it. Some edits do no harm to
      // the structure, so both outcomes are allowed.
      EXPECT_LE(c.descriptorCursor, dd.get() + d.size());
      EXPECT_LE(c.valueCursor, vv.get() + v.size());
    }
  }
  EXPECT_LT(accepted, 4000);
}

TEST(StreamReadLength, AcceptsTheFullLengthForm) {
  // The leading 0x08 is not part of the length. The bytes after it add up until one is below 0xFF:
  // 255 + 255 + 0 = 510, with two extension bytes. Below, 255 + 45 = 300 just meets the limit
  // passed in.
  Bytes d{0x08, 0xFF, 0xFF, 0x00};
  Bytes v{0};
  SettingsStreamContext c = ReadContext(d, v, 0);
  DWORD length = 0, extensions = 0;
  EXPECT_EQ(MDL_StreamReadLength(&c, 1000, TRUE, &length, &extensions), 1u);
  EXPECT_EQ(length, 510u);
  EXPECT_EQ(extensions, 2u);
  Bytes d2{0x08, 0xFF, 0x2D};
  SettingsStreamContext c2 = ReadContext(d2, v, 0);
  EXPECT_EQ(MDL_StreamReadLength(&c2, 300, TRUE, &length, &extensions), 1u);
  EXPECT_EQ(length, 300u);
}

}  // namespace

namespace {

TEST(ReadOldSection1, FillsTheSevenMembersAndRefusesOtherIds) {
  // Type byte, then ids 4 (32-bit), 1, 2 (32-bit), 3, 5, 6 (32-bit), 7, end.
  Bytes d{0x64, 0x04, 0x03, 0x01, 0x01, 0x02, 0x03, 0x03, 0x01, 0x05, 0x01, 0x06, 0x03, 0x07, 0x01, 0x00};
  Bytes v{0x44, 0, 0, 0, 0x11, 0, 0x22, 0, 0, 0, 0x33, 0, 0x55, 0, 0x66, 0, 0, 0, 0x77, 0};
  SettingsStreamContext c = ReadContext(d, v, 0);
  OldSection1Record r{};
  // The outcome is taken from the context's status. Each value differs, so one stored in the wrong
  // member would show.
  MDL_ReadOldSection1(&c, &r);
  EXPECT_EQ(c.status, 1u);
  EXPECT_EQ(r.id4, 0x44u);
  EXPECT_EQ(r.id1, 0x11);
  EXPECT_EQ(r.id2, 0x22u);
  EXPECT_EQ(r.id3, 0x33);
  EXPECT_EQ(r.id5, 0x55);
  EXPECT_EQ(r.id6, 0x66u);
  EXPECT_EQ(r.id7, 0x77);
  // Id 8 has a usable type and enough value bytes, so the id itself is what gets refused.
  Bytes bad{0x64, 0x08, 0x01, 0x00};
  Bytes bv{0, 0};
  SettingsStreamContext c2 = ReadContext(bad, bv, 0);
  MDL_ReadOldSection1(&c2, &r);
  EXPECT_EQ(c2.status, 0u);
}

}  // namespace
