// A gray ramp printed through the driver by the xlprint host on the monochrome sample printers:
// the decoded image is the source screened by the clustered dot of the family's halftone module,
// each pixel against the threshold of its page position.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "colour/halftone/module/module_screens.h"
#include "plat/path_translation.h"
#include "support/image/png_file.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/print_job.h"

namespace {

TEST(XlprintHalftone, MonoImagesAreTheSourceThroughTheModulesScreen) {
  constexpr int kWidth = 64, kHeight = 24;
  auto level = [](int x, int y) { return static_cast<png_byte>((x * 4 + y * 9) % 256); };
  std::vector<png_byte> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = level(x, y);
  const std::string dir = ::testing::TempDir();
  const std::string file = dir + "/xlprint_halftone_ramp.png";
  std::string message;
  ASSERT_TRUE(pngtest::WritePngFile(file, kWidth, kHeight, PNG_FORMAT_GRAY, pixels.data(), &message)) << message;
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"ramp\"\npage\nimage file=xlprint_halftone_ramp.png 613,707 blt=copy\n",
                                  "ramp.job", dir, &job, &error))
      << error;
  // The first printer halftones everything with the screen of its resolution, a clustered dot;
  // the second chooses per object class, and its images get a line screen (selector bit 9).
  const struct {
    const char* dataFile;
    const BYTE* screen;
    int size;
  } printers[] = {
      {"KYQ2048.QMD", kHtmDotScreen.data(), HTM_DOT_SIZE},
      {"KYQ2072.QMD", kHtmLineScreen.data(), HTM_LINE_SIZE},
  };
  for (const auto& printer : printers) {
    const char* dataFile = printer.dataFile;
    SCOPED_TRACE(dataFile);
    PrintRequest request;
    request.host.driverDir = DefaultDriverDirectory();
    request.host.printerName = u"halftone printer";
    request.host.dataFile = XlUtf16FromUtf8(dataFile);
    PrintOutcome outcome;
    ASSERT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
    rendering::ExpectRendersCleanly(outcome.bytes, dataFile);
    xlstream::JobView view(outcome.bytes);
    ASSERT_TRUE(view.ok()) << view.errorText();
    const auto begin = view.indexOf("BeginImage");
    ASSERT_TRUE(begin.has_value());
    const xldump::Operator* cursor = view.lastBefore("SetCursor", *begin);
    ASSERT_NE(cursor, nullptr);
    const auto at = xlstream::AttrXY(*cursor, "Point");
    ASSERT_TRUE(at.has_value());
    const xlstream::DecodedRaster raster = view.image(0);
    ASSERT_TRUE(raster.ok) << raster.error;
    ASSERT_EQ(raster.width, static_cast<size_t>(kWidth));
    ASSERT_EQ(raster.height, static_cast<size_t>(kHeight));
    ASSERT_EQ(raster.bitsPerComponent * raster.components, 1u);
    const int left = static_cast<int>(at->x), top = static_cast<int>(at->y);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int gx = left + x, gy = top + y;
        const BYTE threshold = printer.screen[(gy % printer.size) * printer.size + gx % printer.size];
        // Ink amount: 255 less the source's level; the image's bits count paper.
        const bool ink = 255 - level(x, y) > threshold;
        const bool paper = (raster.rows[y][x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(paper, !ink) << x << "," << y;
      }
    }
  }
  std::remove(file.c_str());
}

}  // namespace
