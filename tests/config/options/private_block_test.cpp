/*
 * Tests how the private block is first filled, how its capability words are worked out again, and
 * when a stored block can be refreshed instead of converted. The initial fill and the refresh
 * follow different rules, so each has its own helper that runs one function on a bare block and
 * returns the resulting words for comparison. The InitPrivateBlock and RefreshPrivateBlock tests
 * that use FakeHost work on whole records, where the block starts at byte 36 behind the signature
 * and size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "config/options/private_block.h"
#include "config/options/private_block_layout.h"
#include "support/options/fake_host.h"
using namespace private_field;

namespace {

using options_test::FakeHost;

struct Words {
  DWORD n, cap, feat, extra;
};

Words InitialWords(WORD model, WORD pdl) {
  // The 0xCC filling makes a word that the fill does not write stand out, even where the expected
  // value is 0.
  std::vector<BYTE> block(kPrivateBlockSize, 0xCC);
  MDL_FillInitialPrivateBlock(block.data(), model, pdl);
  return {GetPrivateField(block.data(), OptionCount), GetPrivateField(block.data(), CapabilityWord),
          GetPrivateField(block.data(), FeatureWord), GetPrivateField(block.data(), ExtraWord)};
}

// Starts from a zeroed block, because the count and the old capability word are inputs to the
// calculation. The returned `n` is the argument itself and is not read back.
Words RefreshedWords(WORD model, WORD pdl, DWORD n, DWORD locale = 0x409, DWORD oldCap = 0) {
  std::vector<BYTE> block(kPrivateBlockSize, 0);
  SetPrivateField(block.data(), OptionCount, n);
  SetPrivateField(block.data(), CapabilityWord, oldCap);
  MDL_ComputeCapabilities(block.data(), model, pdl, locale);
  return {n, GetPrivateField(block.data(), CapabilityWord), GetPrivateField(block.data(), FeatureWord),
          GetPrivateField(block.data(), ExtraWord)};
}

// `what` names the table row in a failure; EXPECT lets the remaining words be compared after a
// mismatch.
void ExpectWords(const Words& got, const Words& want, const char* what) {
  EXPECT_EQ(got.n, want.n) << what;
  EXPECT_EQ(got.cap, want.cap) << what;
  EXPECT_EQ(got.feat, want.feat) << what;
  EXPECT_EQ(got.extra, want.extra) << what;
}

// Expects the signature to combine the model in the high word with 0x080E in the low one, and the
// size word to be 0x638 = 1592, the block without its 36-byte header.
TEST(InitPrivateBlock, WritesSignatureSizeAndTheModelsInitialBlock) {
  FakeHost fake;
  fake.description.modelId = 2065;
  fake.description.pdlKind = 0x200;
  std::vector<BYTE>& record = fake.options;
  // Old content must not shine through: the zero account text and the zero last byte checked below
  // were 0xEE before.
  std::fill(record.begin() + 36, record.end(), 0xEE);
  ASSERT_TRUE(MDL_InitPrivateBlock(fake.host(), record.data()));
  EXPECT_EQ(LoadLe32(&record[4]), (2065u << 16) | 0x080E);
  EXPECT_EQ(LoadLe16(&record[14]), 0x638);
  const BYTE* block = record.data() + 36;
  EXPECT_EQ(GetPrivateField(block, BlockVersion), 0x60Fu);
  EXPECT_EQ(GetPrivateField(block, DeviceClassWord), 0x2u);
  EXPECT_EQ(GetPrivateField(block, OptionBitSet, 0), 0x02u);
  EXPECT_EQ(GetPrivateField(block, AccessoryFlags), 0x200u);
  EXPECT_EQ(GetPrivateField(block, CapabilityWord), 0x7E866EDu);
  EXPECT_EQ(GetPrivateField(block, FeatureWord), 0x80u);
  EXPECT_EQ(GetPrivateField(block, ExtraWord), 0x10000u);
  EXPECT_EQ(GetPrivateField(block, AccountIdText), 0u);
  EXPECT_EQ(block[1591], 0);  // the whole block is cleared
}

// One buffer serves the three models in turn, so each fill must also replace what the model before
// it left.
TEST(InitPrivateBlock, ModelSpecificWords) {
  std::vector<BYTE> block(kPrivateBlockSize);
  MDL_FillInitialPrivateBlock(block.data(), 2041, 0x200);
  EXPECT_EQ(GetPrivateField(block.data(), OptionWordB), 1u);
  EXPECT_EQ(GetPrivateField(block.data(), DeviceClassWord), 0xC0000002u);
  MDL_FillInitialPrivateBlock(block.data(), 2070, 0x200);
  EXPECT_EQ(GetPrivateField(block.data(), MemorySize), 0x03E80000u);
  EXPECT_EQ(GetPrivateField(block.data(), DeviceClassWord), 0x48CEu);
  MDL_FillInitialPrivateBlock(block.data(), 2075, 0x200);
  EXPECT_EQ(GetPrivateField(block.data(), DeviceClassWord), 0x30044C1Eu);
}

// The printer language kind matters as well as the model: for 2010, kind 0x110 adds 0x800000 to
// the 0x866ED of kind 0x200. A model found in no table gets four zero words, not the previous
// content.
TEST(InitPrivateBlock, InitialTableByModelAndPdlKind) {
  ExpectWords(InitialWords(2010, 0x200), {1, 0x866ED, 0, 0}, "2010 XL");
  ExpectWords(InitialWords(2010, 0x110), {1, 0x8866ED, 0, 0}, "2010 5c");
  ExpectWords(InitialWords(2031, 0x100), {1, 0x9C6E3C, 0, 0}, "2031 5e");
  ExpectWords(InitialWords(2031, 0x200), {1, 0x1C6E3C, 0, 0}, "2031 XL");
  ExpectWords(InitialWords(2050, 0x100), {1, 0x7B87E7C, 0, 0}, "2050 5e");
  ExpectWords(InitialWords(2084, 0x110), {1, 0x7E866ED, 0xC0010, 0x10001}, "2084 5c");
  ExpectWords(InitialWords(2098, 0x200), {4, 0x7E866ED, 0x60090, 0}, "2098 XL");
  ExpectWords(InitialWords(1019, 0x200), {6, 0x28, 0, 0}, "1019");
  ExpectWords(InitialWords(2049, 0x200), {0, 0, 0, 0}, "2049 absent from both tables");
}

// Model 2050 shows the difference: the initial fill gives it capability 0x7B87E7C for kind 0x100,
// the refresh gives 0. Replacing one rule set by the other would change stored blocks.
TEST(ComputeCapabilities, RefreshRulesDifferFromTheInitialTable) {
  ExpectWords(RefreshedWords(2050, 0x100, 1), {1, 0, 0, 0}, "2050");
  ExpectWords(RefreshedWords(2052, 0x200, 1), {1, 0, 0, 0}, "2052");
  ExpectWords(RefreshedWords(2054, 0x200, 1), {1, 0x48C666D, 0, 0}, "2054");
  ExpectWords(RefreshedWords(2064, 0x200, 1), {1, 0x41C7E3C, 0, 0}, "2064 XL");
  ExpectWords(RefreshedWords(2064, 0x110, 1), {1, 0x49C7E3C, 0, 0}, "2064 5c");
  ExpectWords(RefreshedWords(2085, 0x200, 1), {1, 0x7AC666C, 0, 0x10001}, "2085");
  ExpectWords(RefreshedWords(2049, 0x200, 3), {3, 0, 0, 0}, "2049");
}

// The result also depends on the option count already in the block: model 1006 gets 0x387EFC with
// a count of 4 but just 0x20 with 0. For 2047, count and kind together change the feature and
// extra words too.
TEST(ComputeCapabilities, StepsApplyInTheWrittenOrder) {
  ExpectWords(RefreshedWords(2047, 0x200, 7), {7, 0xF987EFD, 0x42FD9, 0x10001}, "2047 n7 XL");
  ExpectWords(RefreshedWords(2047, 0x110, 1), {1, 0x7987EFD, 0, 0}, "2047 n1 5c");
  ExpectWords(RefreshedWords(1006, 0x200, 4), {4, 0x387EFC, 0, 0}, "1006 n4");
  ExpectWords(RefreshedWords(1006, 0x200, 0), {0, 0x20, 0, 0}, "1006 n0");
  ExpectWords(RefreshedWords(2072, 0x200, 2), {2, 0x7986EED, 0x61496, 0x10001}, "2072 n2 XL");
  ExpectWords(RefreshedWords(2069, 0x200, 1), {1, 0x7E86EED, 0x40080, 0x10000}, "2069 n1 XL");
}

// Model 2049 adds no capability bits of its own, so the result shows purely what is kept: 0x3
// survives, 0x4 does not. Language 0x411 then takes bit 0 away, turning 0x3 into 0x2.
TEST(ComputeCapabilities, LowCapabilityBitsSurviveExceptBitZeroOnJapanesePrinters) {
  EXPECT_EQ(RefreshedWords(2049, 0x200, 0, 0x409, 0x3).cap, 0x3u);
  EXPECT_EQ(RefreshedWords(2049, 0x200, 0, 0x411, 0x3).cap, 0x2u);
  EXPECT_EQ(RefreshedWords(2065, 0x200, 1, 0x411, 0x0).cap, 0x7E866ECu);  // the rule's own bit 0 goes too
  EXPECT_EQ(RefreshedWords(2049, 0x200, 0, 0x409, 0x4).cap, 0x0u);
}

// The signature matches the printer's model, so the user's choices stay and only derived words
// change. Count 7 leads to the same 0xF987EFD as in the step test above.
TEST(RefreshPrivateBlock, KeepsABlockOfThisModelAndRecomputesIt) {
  FakeHost fake;
  fake.description.modelId = 2047;
  std::vector<BYTE>& record = fake.options;
  StoreLe32(&record[4], (2047u << 16) | 0x080E);
  BYTE* block = record.data() + 36;
  SetPrivateField(block, OptionCount, 7);
  SetPrivateField(block, FinisherCode, 9);
  StoreLe16(block + AccountIdText.offset, u'7');
  ASSERT_TRUE(MDL_RefreshPrivateBlock(fake.host(), record.data(), 16));
  EXPECT_EQ(GetPrivateField(block, BlockVersion), 0x60Fu);
  EXPECT_EQ(GetPrivateField(block, CapabilityWord), 0xF987EFDu);
  EXPECT_EQ(GetPrivateField(block, FinisherCode), 9u);
  EXPECT_EQ(LoadLe16(block + AccountIdText.offset), u'7');
}

// A false result tells the caller that the block needs converting. The first two calls each spoil
// one half of the signature: the low word, then the model.
TEST(RefreshPrivateBlock, AsksForConversionOfForeignOrOldBlocks) {
  FakeHost fake;
  fake.description.modelId = 2047;
  StoreLe32(&fake.options[4], (2047u << 16) | 0x080F);
  EXPECT_FALSE(MDL_RefreshPrivateBlock(fake.host(), fake.options.data(), 16));
  StoreLe32(&fake.options[4], (2046u << 16) | 0x080E);
  EXPECT_FALSE(MDL_RefreshPrivateBlock(fake.host(), fake.options.data(), 16));
  // The signature is right again, so the last argument alone decides: 1 is refused and 2 is
  // accepted.
  StoreLe32(&fake.options[4], (2047u << 16) | 0x080E);
  EXPECT_FALSE(MDL_RefreshPrivateBlock(fake.host(), fake.options.data(), 1));
  EXPECT_TRUE(MDL_RefreshPrivateBlock(fake.host(), fake.options.data(), 2));
}

}  // namespace
