// The halftoning interface (number 1): its defaults record, the parameters it builds the engine
// from, the class it halftones and exports with, and its forwarders without an engine.
#include "core/colour/halftone_interface.h"

#include <gtest/gtest.h>

#include <vector>

#include "contracts/services/service_objects.h"
#include "support/core/test_pdev.h"
#include "core/services/service_providers.h"

namespace {

using Bytes = std::vector<BYTE>;

class HalftoneInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreTest_EnsureDriverHeap();
    PVOID object = nullptr;
    ASSERT_TRUE(QIF_CreateHalftone(pdev_.get(), &object));
    ht_ = static_cast<HalftoneInterface*>(object);
    ASSERT_NE(ht_, nullptr);
  }
  void TearDown() override { ht_->entries.pfnRelease(ht_); }

  TestPdev pdev_;
  HalftoneInterface* ht_ = nullptr;
};

void PutU16(Bytes& r, size_t at, WORD v) {
  r[at] = static_cast<BYTE>(v);
  r[at + 1] = static_cast<BYTE>(v >> 8);
}

TEST_F(HalftoneInterfaceTest, DefaultsThenTheEngineOfTheRecord) {
  ht_->wColourOutput = 0;
  ht_->wPaperKind = 9;
  ht_->wOrientation = 2;
  Bytes record(HTI_SETUP_RECORD_BYTES, 0xAA);
  ht_->entries.pfnGetDefaults(ht_, record.data());
  EXPECT_EQ(record[104], 9);
  EXPECT_EQ(record[106], 2);
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(record[5000], 0) << "the rest is zeroed";
  // The record chooses the three object types' screens: a 2-bit one for type 1.
  PutU16(record, HTI_SETUP_OPTIONS + 2, 0x80);
  ASSERT_TRUE(ht_->entries.pfnCreateEngine(ht_, record.data()));
  ASSERT_NE(ht_->pEngine, nullptr);
  HalftoneEngine* first = ht_->pEngine;
  EXPECT_TRUE(ht_->entries.pfnCreateEngine(ht_, nullptr));
  EXPECT_EQ(ht_->pEngine, first) << "a second create keeps the engine";
  EXPECT_EQ(ht_->pEngine->Screens[1]->Params.ScreenSelector, 0x80);
  EXPECT_EQ(ht_->pEngine->Screens[1]->Params.ModuleWord, 9);

  EXPECT_EQ(ht_->entries.pfnSetClass(ht_, 1, 0), 1);
  EXPECT_EQ(ht_->entries.pfnSetClass(ht_, -1, 0), -1);
  EXPECT_EQ(ht_->lObjectClass, 1) << "-1 keeps the class";
  // Export and kernels go with the class set: the 2-bit screen of type 1.
  const LONG size = ht_->entries.pfnExportScreen(ht_, nullptr, 0);
  ASSERT_GT(size, 16);
  Bytes screens(static_cast<size_t>(size));
  EXPECT_EQ(ht_->entries.pfnExportScreen(ht_, screens.data(), 0), 0);
  EXPECT_EQ(screens[16 + 8], 2) << "bits per pixel of the exported plane";
  EXPECT_TRUE(ht_->entries.pfnSelectKernel(ht_, 0, 0, 4, 0));
  const Bytes black(4, 255);
  Bytes out(1, 0);
  EXPECT_EQ(ht_->entries.pfnHalftone(ht_, black.data(), out.data(), 0, 0), TRUE);
  EXPECT_EQ(out[0], 0xFF) << "four pixels at full level";
  WORD value = 5;
  EXPECT_FALSE(ht_->entries.pfnGetValue(ht_, 0x8101, 600, &value));
  EXPECT_EQ(value, 0);
}

TEST_F(HalftoneInterfaceTest, WithoutAnEngine) {
  EXPECT_EQ(ht_->entries.pfnExportScreen(ht_, nullptr, 0), 0);
  EXPECT_TRUE(ht_->entries.pfnSelectKernel(ht_, 0, 0, 8, 0));
  ht_->entries.pfnSetClass(ht_, 0x8005, 0);
  EXPECT_EQ(ht_->entries.pfnHalftone(ht_, nullptr, nullptr, 0, 0), 5) << "a missing engine answers the id";
  // Without a record the engine takes the object's own values.
  ht_->wColourOutput = 1;
  ASSERT_TRUE(ht_->entries.pfnCreateEngine(ht_, nullptr));
  EXPECT_EQ(ht_->pEngine->Screens[0]->Params.Flags, 1);
}

}  // namespace
