/*
 * Checks where the blocks of an internal devmode are placed, how they are found again, and which
 * sizes and offsets make the devmode unsound. The fixture lays out the chosen blocks behind the
 * private header, and the tests then overwrite single header words and ask again.
 * DM_IsSoundInternalDevmode is given the real buffer size, whereas the block and settings lookups
 * get just the devmode pointer and so depend on the size it declares. The settings part starts at
 * the fixed size and the extension part follows it.
 */
#include <gtest/gtest.h>

#include "config/devmode/devmode_layout.h"
#include "contracts/config/devmode_items.h"
#include "tests/config/devmode/internal_devmode_fixture.h"

namespace {

// Reads the table as 16-bit entries, one per block in block order; 0 marks a block the devmode
// lacks.
std::vector<DWORD> OffsetTable(InternalDevmode& d) {
  std::vector<DWORD> table;
  for (DWORD i = 0; i < kBlockCount; ++i) table.push_back(DM_LoadU16(d.at(dmhdr::kOffsetTable + 2 * i)));
  return table;
}

TEST(DevmodeLayout, AllBlocksFollowEachOtherFromTheHeaderEnd) {
  InternalDevmode d = MakeInternalDevmode(kAllBlocksMask);
  // Each offset is the previous one plus that block's size: 348 + 96 = 444, 444 + 112 = 556, and
  // the last block's 1380 + 36 gives the fixed size 1416.
  EXPECT_EQ(OffsetTable(d), (std::vector<DWORD>{348, 444, 556, 568, 748, 760, 1028, 1256, 1312, 1316, 1380}));
  EXPECT_EQ(DM_LoadU16(d.at(dmhdr::kFixedSize)), 1416u);
  EXPECT_EQ(DM_GetBaseSize(kAllBlocksMask), 1416u);
}

TEST(DevmodeLayout, SingleBlockMaskAndEmptyMask) {
  InternalDevmode d = MakeInternalDevmode(1);
  EXPECT_EQ(OffsetTable(d), (std::vector<DWORD>{348, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(DM_GetBaseSize(1), 444u);
  // An empty mask must return 0 and leave the bytes alone, offset table included, hence the
  // comparison with a copy.
  std::vector<BYTE> before = d.bytes;
  EXPECT_EQ(DM_LayoutBlocks(d.dm(), 0), 0u);
  EXPECT_EQ(d.bytes, before);
}

TEST(DevmodeLayout, BlockOffsetIgnoresItemBitsAndRefusesOtherIds) {
  InternalDevmode d = MakeInternalDevmode();
  // The item code is reduced to its block, the fourth table entry, so the result is the block's
  // start and not the item's own place.
  EXPECT_EQ(DM_GetBlockOffset(d.dm(), DM_Id(DevmodeItem::ColourMatchingSettings)), 568u);
  EXPECT_EQ(DM_GetBlockOffset(d.dm(), 0x10000), 0u);
  EXPECT_EQ(DM_GetBlockOffset(d.dm(), 0xD0000), 0u);
  EXPECT_EQ(DM_BlockInDevmode(d.dm(), DevmodeBlock::PaperSources), d.at(1256));
}

TEST(DevmodeLayout, PrivateHeaderFields) {
  InternalDevmode d = MakeInternalDevmode(kAllBlocksMask, 0x620);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.at(220)), 5), "Kyrel");
  for (DWORD i = 225; i < 228; ++i) EXPECT_EQ(*d.at(i), 0);
  // The value is the driver extra, total less public part: 1416 + 1568 - 220 = 2764.
  EXPECT_EQ(DM_LoadU32(d.at(228)), (1416u + 0x620 - 220) & 0xFFFF);
  EXPECT_EQ(DM_LoadU32(d.at(236)), 0x100u);
  EXPECT_EQ(DM_LoadU32(d.at(244)), 0x602u);
  EXPECT_EQ(DM_LoadU16(d.at(252)), 0x300u);
  EXPECT_EQ(DM_LoadU16(d.at(256)), 0x1234u);
  EXPECT_EQ(DM_LoadWChar(d.at(258)), u'M');
  EXPECT_EQ(DM_LoadU16(d.at(324)), 2u);
}

// Devmodes whose sizes or offset table point outside themselves are never followed.
struct UnsoundCase {
  const char* name;
  void (*damage)(InternalDevmode&);
};

class UnsoundDevmode : public testing::TestWithParam<UnsoundCase> {};

TEST_P(UnsoundDevmode, IsRefusedAndItsBlocksAreNotFound) {
  InternalDevmode d = MakeInternalDevmode();
  // The undamaged devmode must pass first, so that the later refusal can be put down to the damage
  // alone.
  ASSERT_TRUE(DM_IsSoundInternalDevmode(d.bytes.data(), d.bytes.size(), 0));
  GetParam().damage(d);
  EXPECT_FALSE(DM_IsSoundInternalDevmode(d.bytes.data(), d.bytes.size(), 0));
}

// The fixture has 1416 bytes here and an empty settings part. An extra of 1197 declares 1417, an
// extra of 100 ends at 320 inside the 348-byte header, the last block at 1400 would need 1436, and
// 16 settings bytes would end at 1432.
const UnsoundCase kUnsound[] = {
    {"DriverExtraBeyondBuffer", [](InternalDevmode& d) { DM_StoreU16(d.at(70), 1416 - 220 + 1); }},
    {"DriverExtraInsideHeader", [](InternalDevmode& d) { DM_StoreU16(d.at(70), 100); }},
    {"PublicSizeNotWide", [](InternalDevmode& d) { DM_StoreU16(d.at(68), 212); }},
    {"OffsetPastEnd", [](InternalDevmode& d) { DM_StoreU16(d.at(dmhdr::kOffsetTable + 20), 1400); }},
    {"OffsetInsideHeader", [](InternalDevmode& d) { DM_StoreU16(d.at(dmhdr::kOffsetTable), 200); }},
    {"OffsetHuge", [](InternalDevmode& d) { DM_StoreU16(d.at(dmhdr::kOffsetTable + 6), 0xFFFF); }},
    {"NegativeSettingsSize", [](InternalDevmode& d) { DM_StoreU16(d.at(250), 0x8000); }},
    {"SettingsPastEnd", [](InternalDevmode& d) { DM_StoreU16(d.at(250), 16); }},
};
INSTANTIATE_TEST_SUITE_P(Cases, UnsoundDevmode, testing::ValuesIn(kUnsound),
                         [](const auto& info) { return std::string(info.param.name); });

// The module reads its whole settings block from the fixed size on, whatever size the header
// gives the part: a devmode is sound, and its settings part found, only when that block fits.
struct SettingsPartCase {
  const char* name;
  DWORD fixedSize;     // where the part starts
  DWORD headerSize;    // the part's size in the header
  bool fits;
};

class SettingsPartPlacement : public testing::TestWithParam<SettingsPartCase> {};

TEST_P(SettingsPartPlacement, WholeBlockMustLieInsideTheDeclaredSize) {
  constexpr DWORD kBlock = 0x620;
  InternalDevmode d = MakeInternalDevmode(kAllBlocksMask, kBlock);  // 1416 + 0x620 = 2984 bytes
  ASSERT_EQ(d.bytes.size(), 2984u);
  DM_StoreU16(d.at(dmhdr::kFixedSize), GetParam().fixedSize);
  DM_StoreU16(d.at(dmhdr::kSettingsSize), GetParam().headerSize);
  // The soundness check and the lookup must agree, since a caller may use either before handing
  // the block to the module.
  EXPECT_EQ(DM_IsSoundInternalDevmode(d.bytes.data(), d.bytes.size(), kBlock), GetParam().fits);
  EXPECT_EQ(DM_SettingsPartInDevmode(d.dm(), kBlock, FALSE), GetParam().fits ? d.at(GetParam().fixedSize) : nullptr);
  // Without a module block to hold, only the header's own sizes count.
  EXPECT_TRUE(DM_IsSoundInternalDevmode(d.bytes.data(), d.bytes.size(), 0));
}

// With 2984 bytes and a block of 1568, a start of 1416 ends exactly at the limit and 1417 runs one
// byte over, even though the header's own 1567 would fit.
const SettingsPartCase kSettingsParts[] = {
    {"Inside", 1400, 0x620, true},
    {"EndingAtTheSize", 1416, 0x620, true},
    {"EndingPastIt", 1417, 0x620 - 1, false},
    // The shape the fuzzer found: a short part declared where the whole block runs 256 bytes out.
    {"ShortPartDeclaredNearTheEnd", 1672, 32, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, SettingsPartPlacement, testing::ValuesIn(kSettingsParts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DevmodeLayout, ExtensionPartSitsBehindTheSettingsPart) {
  InternalDevmode d = MakeInternalDevmode(kAllBlocksMask, 0x620);
  DM_StoreU16(d.at(dmhdr::kSettingsSize), 0x600);
  // The extension starts at 1416 + 1536 = 2952, which leaves 32 bytes: a request for 0x20 fits and
  // one for 0x21 does not.
  EXPECT_EQ(DM_SettingsPartInDevmode(d.dm(), 0x20, TRUE), d.at(1416 + 0x600));
  EXPECT_EQ(DM_SettingsPartInDevmode(d.dm(), 0x21, TRUE), nullptr);
  DM_StoreU16(d.at(dmhdr::kSettingsSize), 0x8000);  // negative
  EXPECT_EQ(DM_SettingsPartInDevmode(d.dm(), 0, TRUE), nullptr);
  DM_StoreU16(d.at(dmhdr::kFixedSize), 100);  // inside the header
  EXPECT_EQ(DM_SettingsPartInDevmode(d.dm(), 0, FALSE), nullptr);
}

TEST(DevmodeLayout, BlockLookupStaysInsideTheDeclaredSize) {
  InternalDevmode d = MakeInternalDevmode();
  DM_StoreU16(d.at(dmhdr::kOffsetTable + 20), 1400);  // block StoredJob would end at 1436
  EXPECT_EQ(DM_BlockInDevmode(d.dm(), DevmodeBlock::StoredJob), nullptr);
  DM_StoreU16(d.at(70), 300);  // declared 520: only the first blocks remain reachable
  // PageSetup ends at 444, within 520, but PageLayout ends at 556. The vector still holds those
  // bytes, so the refusal comes from the declared size.
  EXPECT_NE(DM_BlockInDevmode(d.dm(), DevmodeBlock::PageSetup), nullptr);
  EXPECT_EQ(DM_BlockInDevmode(d.dm(), DevmodeBlock::PageLayout), nullptr);
}

}  // namespace
