/*
 * Tests the writing side of the settings stream, both the byte counts it reports and the bytes it
 * produces. MDL_SerializeSettings and MDL_WriteSection run in two passes: a null context counts,
 * and a context with cursors writes. The counts from the first pass size the buffers for the
 * second, so the two must agree. The remaining tests compare slices of the finished areas with
 * fixed bytes, and check a devmode change that happens in either pass.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_stream.h"
#include "support/options/fake_host.h"
#include "support/options/stream_areas.h"

using namespace settings_field;

namespace {

using options_test::FakeHost;
using Bytes = std::vector<BYTE>;

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

TEST(SerializeSettings, CountingAndWritingPassesAgreeOnTheModulePartSize) {
  FakeHost fake;
  // The descriptor size is in the upper half and the value size in the lower: 0x0174 is 372 and
  // 0x060A is 1546.
  EXPECT_EQ(MDL_SerializeSettings(fake.host(), nullptr, fake.devmode()), 0x0174060Au);
  // Eight bytes beyond the counted size keep the 0xEE fill, so a write just past the end is
  // noticed.
  Bytes descriptor(372 + 8, 0xEE);
  Bytes value(1546 + 8, 0xEE);
  SettingsStreamContext c{};
  c.descriptorCursor = descriptor.data();
  c.valueCursor = value.data();
  EXPECT_EQ(MDL_SerializeSettings(fake.host(), &c, fake.devmode()), 0x0174060Au);
  EXPECT_EQ(c.descriptorCursor - descriptor.data(), 372);
  EXPECT_EQ(c.valueCursor - value.data(), 1546);
  EXPECT_EQ(descriptor[372], 0xEE);
  EXPECT_EQ(value[1546], 0xEE);
}

TEST(SerializeSettings, DescriptorAreaBeginsAndEndsAsTheFormatFixes) {
  FakeHost fake;
  const options_test::StreamAreas a = options_test::WriteModulePart(fake.settingsBlock());
  // After the head and section 1's tag come pairs of id and type. Ids 1 and 2 are followed by
  // 0x1C, so fields are not written in order of id.
  EXPECT_EQ(Slice(a.descriptor, 0, 10), (Bytes{0x65, 0x64, 0x01, 0x64, 0x01, 0x03, 0x02, 0x01, 0x1C, 0x01}));
  EXPECT_EQ(Slice(a.descriptor, 372 - 11, 11),
            (Bytes{0x0A, 0x64, 0x01, 0x01, 0x02, 0x01, 0x00, 0x03, 0x03, 0x08, 0x00}));
}

TEST(SerializeSettings, SectionTwoCarriesMailboxesCountsAndItsString) {
  FakeHost fake;
  BYTE* block = fake.settingsBlock();
  for (int i = 0; i < 100; ++i) SetSettingsField(block, MailboxNumbers, i + 1, i);
  SetSettingsField(block, MailboxCount, 0x1234);
  SetSettingsField(block, DestinationNumber, -2);
  // None of the 25 elements is zero, so the full count is written without depending on a
  // terminator.
  for (int i = 0; i < 25; ++i) SetSettingsField(block, DestinationName, 0x4100 + i, i);
  const options_test::StreamAreas a = options_test::WriteModulePart(block);
  // Section 1 takes 2 + 1 + 20 * 2 descriptor bytes and 39 value bytes before it.
  EXPECT_EQ(Slice(a.descriptor, 45, 13),
            (Bytes{0x02, 0x64, 0x01, 0x02, 0x64, 0x02, 0x01, 0x03, 0x01, 0x04, 0x08, 0x19, 0x00}));
  // The 154 bytes are 100 one-byte mailboxes, two 16-bit numbers and 25 two-byte characters: 100 +
  // 4 + 50.
  const Bytes v = Slice(a.value, 39, 154);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(v[i], i + 1);
  EXPECT_EQ(Slice(v, 100, 4), (Bytes{0x34, 0x12, 0xFE, 0xFF}));
  for (int i = 0; i < 25; ++i) EXPECT_EQ(LoadLe16(&v[104 + 2 * i]), 0x4100 + i);
}

TEST(SerializeSettings, SectionTenWithOneAndMinusOne) {
  FakeHost fake;
  SetSettingsField(fake.settingsBlock(), Sec10Field1, 1);
  SetSettingsField(fake.settingsBlock(), Sec10Field2, -1);
  DWORD counts = MDL_WriteSection(10, fake.settingsBlock(), nullptr);
  // Two id and type pairs and the closing 0x00 make 5 descriptor bytes; two 16-bit values make 4.
  EXPECT_EQ(counts, PackStreamCounts(5, 4));
  Bytes d(5), v(4);
  SettingsStreamContext c{};
  c.descriptorCursor = d.data();
  c.valueCursor = v.data();
  MDL_WriteSection(10, fake.settingsBlock(), &c);
  EXPECT_EQ(d, (Bytes{0x01, 0x01, 0x02, 0x01, 0x00}));
  EXPECT_EQ(v, (Bytes{0x01, 0x00, 0xFF, 0xFF}));
  // Inside the whole part the section sits just before the tag-3 record and its 32 value bytes.
  const options_test::StreamAreas a = options_test::WriteModulePart(fake.settingsBlock());
  EXPECT_EQ(Slice(a.value, 1546 - 36, 4), (Bytes{0x01, 0x00, 0xFF, 0xFF}));
}

TEST(SerializeSettings, BytesOutsideTheDeclaredFieldsNeverReachTheStream) {
  FakeHost fake;
  // The reference stream comes from the same block before its gaps are filled, so they are the
  // sole difference between the two streams.
  const options_test::StreamAreas clean = options_test::WriteModulePart(fake.settingsBlock());
  const std::vector<bool> declared = options_test::DeclaredSettingsBytes();
  int gaps = 0;
  for (DWORD i = 0; i < kSettingsBlockSize; ++i) {
    if (!declared[i]) {
      fake.settingsBlock()[i] = 0xA5;
      ++gaps;
    }
  }
  // Without a gap in the layout the comparison below would prove nothing.
  ASSERT_GT(gaps, 0);
  const options_test::StreamAreas dirty = options_test::WriteModulePart(fake.settingsBlock());
  EXPECT_EQ(dirty.descriptor, clean.descriptor);
  EXPECT_EQ(dirty.value, clean.value);
}

struct IcmCase {
  SHORT color;
  DWORD method;
  DWORD flags;
  DWORD expected;
};

TEST(SerializeSettings, MonochromeDriverIcmIsTurnedOffInBothPassesWhenTheFlagAsks) {
  // The method drops to 1 when colour is 1, the method is 3 and bit 23 is set. Each other row
  // breaks one of these conditions; 0x7FFFFF sets every bit below 23 but not 23 itself.
  const IcmCase cases[] = {
      {1, 3, 0x800000, 1}, {1, 3, 0x7FFFFF, 3}, {2, 3, 0x800000, 3}, {1, 2, 0x800000, 2},
  };
  for (const IcmCase& k : cases) {
    for (bool counting : {true, false}) {
      // A call may change the method in the devmode, so each pass starts from a new fake.
      FakeHost fake;
      StoreLe16(fake.devmodeBytes() + 92, static_cast<WORD>(k.color));
      StoreLe32(fake.devmodeBytes() + 188, k.method);
      StoreLe32(fake.block(0x20000) + 80, k.flags);
      Bytes d(372), v(1546);
      SettingsStreamContext c{};
      c.descriptorCursor = d.data();
      c.valueCursor = v.data();
      MDL_SerializeSettings(fake.host(), counting ? nullptr : &c, fake.devmode());
      EXPECT_EQ(LoadLe32(fake.devmodeBytes() + 188), k.expected) << k.color << " " << k.method << " " << counting;
    }
  }
}

TEST(SerializeSettings, DevmodeWithoutSettingsBlockWritesNothing) {
  FakeHost fake;
  fake.hasSettingsBlock = false;
  EXPECT_EQ(MDL_SerializeSettings(fake.host(), nullptr, fake.devmode()), 0u);
}

}  // namespace
