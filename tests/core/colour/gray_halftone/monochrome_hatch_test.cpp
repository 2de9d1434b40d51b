// A monochrome hatch brush through the driver's own PDL module: the pattern is the hatch cell
// halftoned by the gray/halftone interface of the registry.
#include <gtest/gtest.h>

#include <vector>

#include "core/device/device_enable.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/colour/xl_screens.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/kernel.h"
#include "plat/spooler_control.h"
#include "core/colour/colour_interface_values.h"
#include "core/colour/gray_halftone_interface.h"
#include "support/colour/engine_screen.h"
#include "support/session/session_host.h"
#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_job_view.h"

namespace {

// The hatch lines of a 600-dpi cell: horizontal lines are rows 14 and 15 of every 16, vertical
// lines columns 8 and 9 of every 16.
bool HatchLine(ULONG style, int x, int y) {
  // Style 0 looks only at y and every other value only at x, so a further style needs its own
  // branch. In the 32 by 32 cell the lines fall on rows 14, 15, 30 and 31, or on columns 8, 9, 24
  // and 25.
  return style == 0 ? y % 16 >= 14 : (x % 16 == 8 || x % 16 == 9);
}


class MonochromeHatch : public ::testing::Test {
 protected:
  // The steps build on each other: the module is chosen before the device is enabled, and the
  // surface needs the device. The tests read one bit per pixel, hence the check for a monochrome
  // device.
  void SetUp() override {
    host.UseDriverModule();
    ASSERT_NE(host.Enable(), nullptr) << GetLastError();
    ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
    ASSERT_EQ(host.pdev()->bColor, 0u) << "the sample printer is monochrome";
  }

  // Runs a complete one-page job that sets each brush in turn on a white background and draws
  // nothing with it. The bytes are fetched only after the spooler job has ended, so they include
  // the closing part of the stream.
  std::vector<BYTE> PrintHatches(const std::vector<ULONG>& styles, ULONG foreground = 0x000000) {
    EXPECT_TRUE(host.StartSpoolerJob());
    EXPECT_TRUE(host.StartDoc());
    EXPECT_TRUE(host.StartPage()) << GetLastError();
    for (ULONG style : styles) {
      EXPECT_TRUE(PDL_SetBrushHatch(host.pdev(), style, foreground, 0xFFFFFF, nullptr)) << style;
    }
    EXPECT_TRUE(host.SendPage());
    EXPECT_TRUE(host.EndDoc());
    host.EndSpoolerJob();
    return XlSpoolerLastJobBytes();
  }

  SessionHost host;
};

TEST_F(MonochromeHatch, BlackLinesOnWhitePrintAsTheHatchCell) {
  const std::vector<ULONG> styles = {0, 1};
  const std::vector<BYTE> spooled = PrintHatches(styles);
  host.DisableSurface();
  host.DisablePdev();
  xlstream::JobView job(spooled);
  ASSERT_TRUE(job.ok()) << job.errorText();
  const auto begins = job.all("BeginRastPattern");
  ASSERT_EQ(begins.size(), styles.size());
  // Pattern ids follow the order in which the brushes were set, starting at 1.
  const int ids[] = {1, 2};
  for (size_t n = 0; n < styles.size(); ++n) {
    EXPECT_EQ(xlstream::AttrInt(*begins[n], "PatternDefineID"), ids[n]);
    EXPECT_EQ(xlstream::AttrXY(*begins[n], "DestinationSize"), (xlstream::XY{32, 32}));
    const auto raster = job.rastPattern(n);
    ASSERT_TRUE(raster.ok) << raster.error;
    ASSERT_EQ(raster.rows.size(), 32u);
    // The pattern's bits are 1 for paper.
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1 at bit 7 - 2 = 5.
        const bool paper = (raster.rows[y][x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(paper, !HatchLine(styles[n], x, y)) << "style " << styles[n] << " at " << x << "," << y;
      }
    }
  }
  // The pattern has to be defined completely before the brush can refer to it.
  EXPECT_TRUE(job.containsInOrder({"BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetBrushSource"}));
}

TEST_F(MonochromeHatch, GrayLinesAreDitheredByTheScreen) {
  // The screen of patterns: the halftoning engine's for the device's model and the pattern class.
  char model[GRAY_HALFTONE_MODEL_NAME_BYTES];
  // Model name, engine level and screen all come from the device, so they must be read before
  // DisablePdev below.
  CIV_ReadModelName(host.pdev(), model, sizeof(model));
  const screentest::EngineScreen screen =
      screentest::EngineScreenOf(model, CIV_EngineLevel(host.pdev()), PDL_HalftoneScreenFor(host.pdev(), 1));
  ASSERT_GT(screen.n, 0);
  // Lightness 0x7F is 127, and 255 - 127 = 128 is the ink level passed to the screen.
  const std::vector<BYTE> spooled = PrintHatches({0}, 0x7F7F7F);  // gray 128
  host.DisableSurface();
  host.DisablePdev();
  xlstream::JobView job(spooled);
  ASSERT_TRUE(job.ok()) << job.errorText();
  const auto raster = job.rastPattern(0);
  ASSERT_TRUE(raster.ok) << raster.error;
  ASSERT_EQ(raster.rows.size(), 32u);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool screenInk = screen.Ink(128, x, y);
      const bool paper = (raster.rows[y][x / 8] >> (7 - x % 8)) & 1;
      // Ink needs both a hatch line and a screen dot; the white background gets none even where
      // the screen has a dot. The screen is read at the pattern's own x and y, so its phase starts
      // at the pattern's corner.
      ASSERT_EQ(paper, !(HatchLine(0, x, y) && screenInk)) << x << "," << y;
    }
  }
}

}  // namespace
