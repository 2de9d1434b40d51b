/*
 * Checks three small shared routines: bit numbers must land in the right byte or be refused,
 * source ids map to mask bits, and device properties are read and written through a fake host.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/options/devmode_property.h"
#include "tests/support/options/fake_host.h"

namespace {

TEST(SetSingleBit, SetsOneBitOfTheHundred) {
  BYTE set[16];
  std::memset(set, 0xFF, sizeof set);
  // Bit 99 is byte 99 / 8 = 12, bit 99 % 8 = 3, so 0x08; the 0xFF fill shows that the other bytes
  // are cleared, not kept.
  ASSERT_TRUE(MDL_SetSingleBit(set, 99));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(set[i], i == 12 ? 0x08 : 0) << i;
  ASSERT_TRUE(MDL_SetSingleBit(set, 1));
  EXPECT_EQ(set[0], 0x02);
  EXPECT_EQ(set[12], 0);
}

TEST(SetSingleBit, RefusesBitNumbersFromHundredWithoutTruncating) {
  BYTE set[16] = {0x11};
  // Cut to a byte, 256 would become 0 and 356 would become 100; 0x10001 cut to a word would become
  // 1.
  for (DWORD bit : {100u, 255u, 256u, 257u, 356u, 0x10001u}) {
    EXPECT_FALSE(MDL_SetSingleBit(set, bit)) << bit;
    EXPECT_EQ(set[0], 0x11) << bit;
  }
  EXPECT_FALSE(MDL_SetSingleBit(nullptr, 3));
}

TEST(SourceIdToBit, MapsListedSourcesAndDefaultsToBitOne) {
  EXPECT_EQ(MDL_SourceIdToBit(-2), 0u);
  EXPECT_EQ(MDL_SourceIdToBit(1), 0x1u);
  EXPECT_EQ(MDL_SourceIdToBit(21), 0x100000u);
  EXPECT_EQ(MDL_SourceIdToBit(22), 0x400000u);
  EXPECT_EQ(MDL_SourceIdToBit(33), 0x200000u);
  EXPECT_EQ(MDL_SourceIdToBit(56), 0x80000000u);
  for (SHORT other : {0, 2, 24, -1, 500}) EXPECT_EQ(MDL_SourceIdToBit(other), 0x2u) << other;
}

TEST(DevProp, ReadsIntoThePointerOrAWordAndWritesByPointerOrValue) {
  options_test::FakeHost fake;
  ASSERT_TRUE(MDL_SetDevProp(fake.host(), nullptr, 0x20010, 0x1234, nullptr, 4));
  DWORD word = 0;
  EXPECT_EQ(MDL_GetDevProp(fake.host(), nullptr, 0x20010, &word, 4), reinterpret_cast<DWORD_PTR>(&word));
  EXPECT_EQ(word, 0x1234u);
  EXPECT_EQ(MDL_GetDevProp(fake.host(), nullptr, 0x20010, nullptr, 4), 0x1234u);
  EXPECT_EQ(MDL_GetDevProp(fake.host(), nullptr, 0x12345, nullptr, 4), 0u);  // no such item
}

}  // namespace
