/*
 * Checks how the LUT conversion object gathers its parameters and passes conversions to its
 * engine. The fixture obtains the object from the service query on a colour device and releases it
 * afterwards. The engine is created separately: the tests first inspect the parameter block it was
 * given, with and without a setup record, then convert colours through it, and finally call the
 * forwarders with no engine at all.
 */
#include "core/colour/lut_conversion_interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "colour/lut/lut_context.h"
#include "contracts/services/service_objects.h"
#include "support/core/test_pdev.h"
#include "core/services/service_functions.h"

namespace {

class LutConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the query so that the object is made for a colour device; the tests expect its
    // colour output to be 1.
    pdev_->bColor = 1;
    PVOID object = nullptr;
    ASSERT_TRUE(SVC_QueryInterface(pdev_.get(), QIF_LUT_CONVERSION, &object));
    lut_ = static_cast<LutConversionInterface*>(object);
    ASSERT_NE(lut_, nullptr);
  }
  void TearDown() override { QIF_Release(QIF_LUT_CONVERSION, lut_); }

  TestPdev pdev_;
  LutConversionInterface* lut_ = nullptr;
};

TEST_F(LutConversionTest, WithoutASetupRecordTheBlockHoldsTheDeviceValuesAndThreeZeros) {
  ASSERT_TRUE(lut_->entries.pfnCreateEngine(lut_, nullptr, nullptr));
  const ColourEngineParams& p = lut_->pEngine->Params;
  EXPECT_EQ(p.Flags, CM_FLAG_COLOUR);
  EXPECT_EQ(p.ModuleWord, lut_->wPaperKind);
  EXPECT_EQ(p.ModuleWord2, lut_->wOrientation);
  ASSERT_NE(p.CallerBlock, nullptr);
  EXPECT_EQ(p.CallerBlock[0] | p.CallerBlock[1] | p.CallerBlock[2], 0u);
  for (const void* q : p.ChannelSetup) EXPECT_EQ(q, nullptr);
  // A second create keeps the engine it has.
  LutEngine* first = lut_->pEngine;
  EXPECT_TRUE(lut_->entries.pfnCreateEngine(lut_, nullptr, nullptr));
  EXPECT_EQ(lut_->pEngine, first);
}

TEST_F(LutConversionTest, TheSetupRecordLandsInTheBlock) {
  // The filler proves that the defaults call clears the record, since byte 5000 must come back as
  // 0.
  std::vector<BYTE> setup(LUT_SETUP_RECORD_BYTES, 0xEE);
  lut_->entries.pfnGetDefaults(lut_, setup.data());
  EXPECT_EQ(setup[LUT_SETUP_COLOUR_OUTPUT], 1);
  EXPECT_EQ(setup[LUT_SETUP_CHANNEL_FLAG], 0);
  EXPECT_EQ(setup[5000], 0);
  const DWORD on = 1, limits[4] = {100, 50, 0, 75};
  std::memcpy(&setup[LUT_SETUP_CHANNEL_FLAG], &on, 4);
  // Only this part's flag is set, so its table pointer leads to the bytes right after the flag, at
  // 104, while the first part's pointer stays null.
  std::memcpy(&setup[LUT_SETUP_PARTS + LUT_SETUP_PART_BYTES + 100], &on, 4);  // second part's single table
  std::memcpy(&setup[LUT_SETUP_ENGINE_VALUES], limits, sizeof(limits));
  setup[LUT_SETUP_OPTIONS] = 6;
  const DWORD caller[3] = {7, 8, 9};
  ASSERT_TRUE(lut_->entries.pfnCreateEngine(lut_, setup.data(), caller));
  const ColourEngineParams& p = lut_->pEngine->Params;
  // The block points into the record and at the caller's words instead of copying them, so both
  // must stay alive while the engine reads them.
  EXPECT_EQ(p.ChannelSetup[0], &setup[8]);
  EXPECT_EQ(p.ChannelSetup[3], &setup[80]);
  EXPECT_EQ(p.SetupBlockA[0], nullptr);
  EXPECT_EQ(p.SetupBlockB[4], &setup[LUT_SETUP_PARTS + LUT_SETUP_PART_BYTES + 104]);
  EXPECT_EQ(p.ObjectTypeSelectors[0], 6);
  EXPECT_EQ(p.CallerBlock, caller);
  EXPECT_EQ((std::vector<DWORD>(p.InkLimitPercent, p.InkLimitPercent + 4)), (std::vector<DWORD>{100, 50, 0, 75}));
}

TEST_F(LutConversionTest, ForwardersConvertWithTheObjectsClassAndFormat) {
  ASSERT_TRUE(lut_->entries.pfnCreateEngine(lut_, nullptr, nullptr));
  // Red is in the low byte. Full magenta and yellow give 0x00FFFF00, the same K, Y, M, C byte
  // order as the line conversion below.
  EXPECT_EQ(lut_->entries.pfnConvertOne(lut_, 0xAA0000FF, 0), 255u << 8 | 255u << 16);  // top byte ignored
  // Format option 1 is the engine's B, G, R.
  lut_->entries.pfnSetOptions(lut_, -1, 1, 0);
  EXPECT_TRUE(lut_->entries.pfnSetChannelMode(lut_, 1));
  const BYTE bgr[3] = {0, 0, 255};  // red
  BYTE out[4] = {};
  EXPECT_EQ(lut_->entries.pfnConvertLine(lut_, bgr, out), 0);
  EXPECT_EQ((std::vector<BYTE>(out, out + 4)), (std::vector<BYTE>{0, 255, 255, 0}));  // K, Y, M, C
  DWORD c = 9, m = 9, y = 9, k = 9;
  // Black becomes K alone; the starting 9s show that all four outputs are written.
  EXPECT_TRUE(lut_->entries.pfnConvertOneCMYK(lut_, 0, 0, 0, &c, &m, &y, &k, 0));
  EXPECT_EQ((std::vector<DWORD>{c, m, y, k}), (std::vector<DWORD>{0, 0, 0, 255}));
  EXPECT_EQ(lut_->entries.pfnResetChannelMode(lut_)->dwChannelMode, 0u);
}

TEST_F(LutConversionTest, WithoutAnEngineTheForwardersFail) {
  EXPECT_FALSE(lut_->entries.pfnSetChannelMode(lut_, 4));
  EXPECT_EQ(lut_->entries.pfnConvertOne(lut_, 0, 0), static_cast<DWORD>(-1));
  WORD value = 3;
  // The failed read still sets the value to 0, so the caller's old 3 does not survive.
  EXPECT_FALSE(lut_->entries.pfnGetValue(lut_, 0x8101, 600, &value));
  EXPECT_EQ(value, 0);
}

}  // namespace
