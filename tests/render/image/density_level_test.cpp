// The vector path's output density from the devmode's density setting, handed to the device's
// output-flags service to be kept as its output value.
#include <gtest/gtest.h>

#include <vector>

#include "contracts/config/devmode_items.h"
#include "contracts/device/pdev.h"
#include "render/image/density_level.h"
#include "support/render/render_test_device.h"

namespace {

constexpr DWORD kStoreOutputValue = 3;  // the output-flags service's "store the value" operation

LONG g_setting = 0;
bool g_answers = true;

struct OutputFlagsCall {
  DWORD operation;
  DWORD value;
};
std::vector<OutputFlagsCall> g_calls;

BOOL RecordOutputFlags(PDEV*, DWORD dwOperation, DWORD dwValue) {
  g_calls.push_back({dwOperation, dwValue});
  return TRUE;
}

BOOL DensitySetting(PDEV*, DWORD dwId, PVOID pvBuffer, DWORD cbBuffer) {
  if (!g_answers || dwId != DM_Id(DevmodeItem::ImageProcessingLevel) || cbBuffer < sizeof(LONG)) return FALSE;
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
    rendertest::RenderTestDevice pdev;
    pdev->services.svc.pfnSetOutputFlags = RecordOutputFlags;
    pdev->services.svc.pfnGetDevmodeProperty = DensitySetting;
    g_calls.clear();
    g_setting = c.setting;
    g_answers = c.answers;
    ApplyDensityLevel(pdev.get());
    ASSERT_EQ(g_calls.size(), 1u) << c.setting;
    EXPECT_EQ(g_calls[0].operation, kStoreOutputValue) << c.setting;
    EXPECT_EQ(g_calls[0].value, c.outputValue) << c.setting << (c.answers ? "" : " unread");
  }
}

}  // namespace
