// The vector path's output density from the devmode's density setting, as the device keeps it in
// its output value through the output-flags service.
#include <gtest/gtest.h>

#include "contracts/device/pdev.h"
#include "render/image/density_level.h"
#include "tests/support/core/test_pdev.h"

namespace {

constexpr DWORD kDensitySettingProperty = 0x40008;

LONG g_setting = 0;
bool g_answers = true;

BOOL DensitySetting(PDEV*, DWORD dwId, PVOID pvBuffer, DWORD cbBuffer) {
  if (!g_answers || dwId != kDensitySettingProperty || cbBuffer < sizeof(LONG)) return FALSE;
  *static_cast<LONG*>(pvBuffer) = g_setting;
  return TRUE;
}

TEST(DensityLevel, EachSettingGivesItsOutputValue) {
  struct Case {
    LONG setting;
    bool answers;
    DWORD outputValue;
  };
  const Case kCases[] = {
      {0, true, 62}, {50, true, 56}, {100, true, 48}, {150, true, 32},
      {25, true, 0}, {-1, true, 0},  {200, true, 0},  {50, false, 0},  // unread: the printer's own
  };
  for (const Case& c : kCases) {
    TestPdev pdev;
    ASSERT_NE(pdev->services.svc.pfnSetOutputFlags, nullptr);
    pdev->services.svc.pfnGetDevmodeProperty = DensitySetting;
    pdev->Drawing.dwOutputValue = 0xABCD;
    g_setting = c.setting;
    g_answers = c.answers;
    ApplyDensityLevel(pdev.get());
    EXPECT_EQ(pdev->Drawing.dwOutputValue, c.outputValue) << c.setting << (c.answers ? "" : " unread");
  }
}

}  // namespace
