// The registration parameter block: the 199 printer-data values in block order and the
// expansion of the compact set, checked byte for byte against the block's field layout.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "render/raster/digital_registration.h"

namespace {

uint32_t Le32(const std::array<BYTE, DIGI_BLOCK_ALLOCATED>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(DigitalRegistration, ValuesCoverTheBlockOnceInOrder) {
  std::array<int, DIGI_BLOCK_BYTES> covered{};
  DWORD next = 0;
  for (const DigiField& f : kDigiFields) {
    EXPECT_GE(f.dwOffset, next);
    next = f.dwOffset + f.cbField;
    for (DWORD i = 0; i < f.cbField; ++i) covered[f.dwOffset + i]++;
  }
  for (int c : covered) EXPECT_EQ(c, 1);
  EXPECT_EQ(std::u16string(kDigiFields[0].pszName), u"digi_fill_shift_scf_C");
  EXPECT_EQ(std::u16string(kDigiFields[DIGI_VALUE_COUNT - 1].pszName), u"digi_bitmap_Parameter_Num");
  // The one name that departs from the pattern.
  bool bFound = false;
  for (const DigiField& f : kDigiFields) {
    if (std::u16string(f.pszName) == u"digi_bitmap_isolationc_shift_singular_dark") {
      bFound = true;
      EXPECT_EQ(f.dwOffset, kDigiShiftGroupOffset[DIGI_KIND_BITMAP_ISOLATION] + DIGI_GROUP_SINGULAR_DARK);
    }
  }
  EXPECT_TRUE(bFound);
}

TEST(DigitalRegistration, CompactSetExpandsIntoShiftAndReviseGroups) {
  std::array<BYTE, DIGI_COMPACT_BYTES> compact{};
  const auto put = [&](size_t word, uint32_t v) {
    for (int i = 0; i < 4; ++i) compact[word * 4 + i] = static_cast<BYTE>(v >> (8 * i));
  };
  put(0, 0x04030201);  // fill cth C, M, Y, K
  put(1, 0);           // fill dark
  put(2, 7);           // fill light
  put(10, 12);         // text point threshold
  put(18, 3);          // line width threshold
  put(29, 500);        // bitmap area threshold
  std::array<BYTE, DIGI_BLOCK_ALLOCATED> block;
  block.fill(0xEE);
  RndA_ExpandDigiParameters(compact.data(), block.data());
  const size_t shift = kDigiShiftGroupOffset[DIGI_KIND_FILL], revise = shift + DIGI_GROUP_BYTES;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(block[shift + DIGI_GROUP_SCF + i], 0);
    EXPECT_EQ(block[shift + DIGI_GROUP_CTH + i], i + 1);
    EXPECT_EQ(block[revise + DIGI_GROUP_CTH + i], i + 1);
  }
  EXPECT_EQ(Le32(block, shift + DIGI_GROUP_SINGULAR_DARK), 0u);
  EXPECT_EQ(Le32(block, shift + DIGI_GROUP_PLURAL_DARK), 0u);
  EXPECT_EQ(Le32(block, shift + DIGI_GROUP_SINGULAR_LIGHT), 7u);
  EXPECT_EQ(Le32(block, revise + DIGI_GROUP_SINGULAR_DARK), 1u);
  EXPECT_EQ(Le32(block, revise + DIGI_GROUP_PLURAL_DARK), 1u);
  EXPECT_EQ(Le32(block, revise + DIGI_GROUP_SINGULAR_LIGHT), 0u);
  EXPECT_EQ(Le32(block, DIGI_TEXT_POINT_THRESHOLD), 12u);
  EXPECT_EQ(Le32(block, DIGI_LINE_WIDTH_THRESHOLD), 3u);
  EXPECT_EQ(Le32(block, DIGI_BITMAP_AREA_THRESHOLD), 500u);
  EXPECT_EQ(Le32(block, DIGI_FILL_COUNT), 24u);
  EXPECT_EQ(Le32(block, DIGI_TEXT_COUNT), 49u);
  EXPECT_EQ(Le32(block, DIGI_LINE_COUNT), 49u);
  EXPECT_EQ(Le32(block, DIGI_BITMAP_COUNT), 73u);
  // Every byte of the 412 is written; the four spare bytes are not.
  for (size_t i = 0; i < DIGI_BLOCK_BYTES; ++i) EXPECT_NE(block[i], 0xEE) << i;
  for (size_t i = DIGI_BLOCK_BYTES; i < DIGI_BLOCK_ALLOCATED; ++i) EXPECT_EQ(block[i], 0xEE);
}

}  // namespace
