// The overlay streams' names and the page-settings snapshot a device reset keeps.
#include <gtest/gtest.h>

#include <string>

#include "pdl/overlay/overlay_streams.h"
#include "pdl/overlay/overlay_summary.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "tests/support/pdl/fake_core_device.h"

namespace {

using pdltest::FakeCoreDevice;

TEST(OverlayStreams, AnOverlayIsStreamedUnderItsNumberLessOne) {
  char name[kOverlayStreamNameBytes];
  struct Case {
    DWORD overlay;
    const char* name;
  };
  for (const Case c : {Case{1, "Macro0"}, Case{3, "Macro2"}, Case{8, "Macro7"}, Case{0xFFFFFFFF, "Macro4294967294"}}) {
    const DWORD n = PDL_OverlayStreamName(c.overlay, name);
    EXPECT_EQ(std::string(name, n), c.name) << c.overlay;
    EXPECT_LT(n, kOverlayStreamNameBytes);
  }
}

class OverlaySummaryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dev.EnableForJob()); }
  void TearDown() override {
    PDL_EndDocReset(dev.pdev());
    dev.Disable();
  }
  DWORD ChangesAfter(void (*change)(FakeCoreDevice&)) {
    OverlaySummary before, after;
    EXPECT_TRUE(PDL_BuildOverlaySummary(dev.pdev(), dev.pdev(), &before));
    change(dev);
    EXPECT_TRUE(PDL_BuildOverlaySummary(dev.pdev(), dev.pdev(), &after));
    const DWORD d = PDL_CompareOverlaySummary(&before, &after);
    PDL_FreeOverlaySummary(dev.pdev(), &before);
    PDL_FreeOverlaySummary(dev.pdev(), &after);
    return d;
  }
  FakeCoreDevice dev;
};

TEST_F(OverlaySummaryTest, ChangesAreNamedByTheirBits) {
  struct Case {
    const char* what;
    void (*change)(FakeCoreDevice&);
    DWORD bits;
  };
  const Case cases[] = {
      {"nothing", [](FakeCoreDevice&) {}, 0},
      {"orientation", [](FakeCoreDevice& d) { d.devmode.dmOrientation = d.devmode.dmOrientation == 2 ? 1 : 2; },
       kSummaryOrientation},
      {"copies", [](FakeCoreDevice& d) { d.devmode.dmCopies = static_cast<SHORT>(d.devmode.dmCopies + 1); }, kSummaryCopies},
      {"duplex bit", [](FakeCoreDevice& d) { d.SetSetting(110, 1, 4); }, kSummaryDuplex},
      {"form mode", [](FakeCoreDevice& d) { d.SetSetting(312, 2, 1); }, kSummaryForm},
      {"finishing", [](FakeCoreDevice& d) { d.SetSetting(190, 0x10, 4); }, kSummaryFinishing},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangesAfter(c.change), c.bits) << c.what;
  EXPECT_NE(kSummaryOrientation & kSummaryClosesForm, 0u) << "a turned page closes an overlay form";
}

TEST_F(OverlaySummaryTest, ACopyOwnsItsEntriesAndAnEmptySnapshotComparesToNothing) {
  OverlaySummary a, b, empty{};
  ASSERT_TRUE(PDL_BuildOverlaySummary(dev.pdev(), dev.pdev(), &a));
  ASSERT_TRUE(PDL_CopyOverlaySummary(dev.pdev(), &b, &a));
  EXPECT_NE(a.entries, b.entries);
  EXPECT_EQ(PDL_CompareOverlaySummary(&a, &b), 0u);
  EXPECT_EQ(PDL_CompareOverlaySummary(&a, &empty), 0u);
  EXPECT_FALSE(PDL_CopyOverlaySummary(dev.pdev(), &empty, &empty));
  PDL_FreeOverlaySummary(dev.pdev(), &a);
  EXPECT_EQ(b.entries[0].name[0], 0);
  PDL_FreeOverlaySummary(dev.pdev(), &b);
  EXPECT_EQ(b.entries, nullptr);
}

}  // namespace
