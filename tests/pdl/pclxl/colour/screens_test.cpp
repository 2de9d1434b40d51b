// Halftone screens by object class: the three tables by model and print quality, the row of
// the settings' screen selector, and the device's default screen wherever no table applies.
#include <gtest/gtest.h>

#include <string>

#include "pdl/pclxl/colour/xl_screens.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "tests/pdl/pclxl/colour/colour_fixture.h"

namespace {

using colourtest::ColourDevice;

constexpr DWORD kAlternateScreens = 0x2000;

struct ScreenCase {
  const char* table;
  DWORD profileFlags;
  SHORT quality;
  BYTE selector;
  DWORD screens[3];  // classes 0, 1, 2
};

const ScreenCase kCases[] = {
    {"A", 0, 600, 11, {10011, 10002, 10012}},
    {"A", 0, 600, 12, {10001, 10012, 10012}},
    {"A", 0, 300, 13, {10002, 10002, 10002}},
    {"A", 0, 600, 14, {10011, 10011, 10002}},
    {"A", 0, 600, 15, {10012, 10012, 10012}},
    {"B", kAlternateScreens, 600, 11, {10001, 10002, 10012}},
    {"B", kAlternateScreens, 600, 12, {10001, 10012, 10012}},
    {"B", kAlternateScreens, 600, 13, {10002, 10002, 10002}},
    {"B", kAlternateScreens, 1200, 14, {10001, 10001, 10002}},  // the model's table wins over 1200 dpi
    {"B", kAlternateScreens, 600, 15, {10012, 10012, 10012}},
    {"C", 0, 1200, 11, {10015, 10006, 10016}},
    {"C", 0, 1200, 12, {10005, 10016, 10016}},
    {"C", 0, 1200, 13, {10006, 10006, 10006}},
    {"C", 0, 1200, 14, {10015, 10015, 10006}},
    {"C", 0, 1200, 15, {10016, 10016, 10016}},
    // A selector the tables do not know takes the first row.
    {"A", 0, 600, 0, {10011, 10002, 10012}},
    {"A", 0, 600, 16, {10011, 10002, 10012}},
    {"B", kAlternateScreens, 600, 10, {10001, 10002, 10012}},
    {"C", 0, 1200, 255, {10015, 10006, 10016}},
};

TEST_F(ColourDevice, ScreenOfEverySelectorTableAndClass) {
  dev.state()->modes.resolutionValue = 4242;
  for (const ScreenCase& c : kCases) {
    SCOPED_TRACE(std::string("table ") + c.table + " selector " + std::to_string(c.selector));
    SetProfileFlags(c.profileFlags);
    dev.devmode.dmPrintQuality = c.quality;
    SetScreenSelector(c.selector);
    for (DWORD objectClass = 0; objectClass < 3; ++objectClass) {
      EXPECT_EQ(PDL_GetScreenForClass(pdev(), objectClass), c.screens[objectClass]) << "class " << objectClass;
    }
    // Any other class keeps the device's default screen.
    EXPECT_EQ(PDL_GetScreenForClass(pdev(), 3), 4242u);
    EXPECT_EQ(PDL_GetScreenForClass(pdev(), 0xFFFFFFFF), 4242u);
  }
}

// Only models that screen each class apart take the tables; the others keep the screen of
// their resolution for every class.
TEST_F(ColourDevice, ScreenOfAHalftoningObjectFollowsTheModel) {
  dev.state()->modes.resolutionValue = 4242;
  SetScreenSelector(12);
  for (DWORD objectClass = 0; objectClass < 4; ++objectClass) {
    SetProfileFlags(0);
    EXPECT_EQ(PDL_HalftoneScreenFor(pdev(), objectClass), 4242u);
    SetProfileFlags(kProfileScreenPerClass);
    EXPECT_EQ(PDL_HalftoneScreenFor(pdev(), objectClass), PDL_GetScreenForClass(pdev(), objectClass));
  }
  SetProfileFlags(kProfileScreenPerClass);
  EXPECT_EQ(PDL_HalftoneScreenFor(pdev(), 0), 10001u);
}

// The selector is the settings block's preset code: its default 0 and any value outside the
// table choose the first row.
TEST_F(ColourDevice, ASelectorOutsideTheTableReadsAsTheFirstRow) {
  for (BYTE selector : {0, 16, 200}) {
    SetScreenSelector(selector);
    EXPECT_EQ(PDL_GetScreenForClass(pdev(), 0), 10011u) << static_cast<int>(selector);
  }
}

}  // namespace
