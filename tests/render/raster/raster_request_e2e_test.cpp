// What xlprint asks of a raster-path renderer through the printer's data and the devmode, end to
// end: the thinnest line (the PDL module hands it to the renderer in the surface request, and
// the extended page module widens thinner lines to it), the rows of each band, and stretched
// sources enlarged by whole factors before the module draws them. The band images are decoded
// from the stream, put together at their cursors and compared with plain reference rasters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "tests/render/raster/band_page.h"
#include "support/image/png_file.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"
#include "tools/xlprint/print_job.h"

namespace {

using rastertest::BandPage;
using rastertest::Rgb;

constexpr char kColourModel[] = "KYQ2081.QMD";
constexpr uint32_t kColourModelId = 2081;

bool Ink(const Rgb& c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000 < 128; }

std::string ReadJob(const std::string& name) {
  std::ifstream in(std::string(XL_RASTER_JOBS) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Prints the job text through the driver and puts its first page together; the stream must
// decode cleanly.
BandPage Print(const std::string& jobText, const std::string& jobDir, const std::vector<PrintSetting>& settings) {
  JobDescription job;
  std::string error;
  EXPECT_TRUE(ParseJobDescription(jobText, "raster_request.job", jobDir, &job, &error)) << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"raster request printer";
  request.host.dataFile = XlUtf16FromUtf8(kColourModel);
  request.settings = settings;
  PrintOutcome outcome;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  xlstream::JobView view(outcome.bytes);
  EXPECT_TRUE(view.ok()) << view.errorText();
  xldump::DecodeOptions options;
  options.model = kColourModelId;
  options.requireCompleteJob = true;
  EXPECT_EQ(xldump::FormatErrors(xldump::Decode(outcome.bytes, options)), "");
  EXPECT_EQ(view.count("PaintPath"), 0u) << "the raster path sends no vectors";
  return rastertest::ComposeFirstPage(view);
}

// The lines of thin_lines.job in device pixels (600 dpi: one dot a pixel), and its bar.
struct Segment {
  double x0, y0, x1, y1;
};
const Segment kLines[] = {{600, 600, 3000, 600}, {600, 1200, 3000, 1500}};
constexpr long kBarLeft = 600, kBarTop = 2000, kBarRight = 1200, kBarBottom = 2300;

// Where the centre of pixel (x, y) lies against a segment: its distance across the line, and how
// far inside the segment's ends it is along the line (negative beyond an end).
struct Place {
  double across, inside;
};
Place PlaceOf(const Segment& s, long x, long y) {
  const double px = x + 0.5, py = y + 0.5, dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double length = std::hypot(dx, dy);
  const double along = ((px - s.x0) * dx + (py - s.y0) * dy) / length;
  const double across = std::fabs((px - s.x0) * dy - (py - s.y0) * dx) / length;
  return {across, std::min(along, length - along)};
}

enum class Want { Ink, White, Either };

// The plain reference of thin_lines.job: each line as wide as `width` pixels (1 when drawn as
// it is), the bar filled; a pixel's seam of a shape's outline is left out of the comparison.
Want ThinLinesReference(long x, long y, double width) {
  if (x >= kBarLeft - 1 && x <= kBarRight + 1 && y >= kBarTop - 1 && y <= kBarBottom + 1) {
    return x > kBarLeft && x < kBarRight && y > kBarTop && y < kBarBottom ? Want::Ink : Want::Either;
  }
  Want want = Want::White;
  for (const Segment& s : kLines) {
    const Place p = PlaceOf(s, x, y);
    if (p.inside < -2.0 || p.across >= width / 2 + 1.5) continue;
    if (p.inside >= 2.0 && p.across <= width / 2 - 1.0) return Want::Ink;
    want = Want::Either;
  }
  return want;
}

size_t Mismatches(const BandPage& page, double width) {
  size_t cWrong = 0;
  for (size_t y = 0; y < page.height; ++y) {
    for (size_t x = 0; x < page.width; ++x) {
      const Want want = ThinLinesReference(static_cast<long>(x), static_cast<long>(y), width);
      if (want == Want::Either || Ink(page.at(x, y)) == (want == Want::Ink)) continue;
      if (cWrong++ == 0) {
        ADD_FAILURE() << "first difference at (" << x << ", " << y << "): "
                      << (want == Want::Ink ? "white instead of ink" : "ink instead of white");
      }
    }
  }
  return cWrong;
}

struct RequestCase {
  const char* name;
  std::vector<PrintSetting> settings;
  double lineWidth;   // the width every line is printed at
  size_t bandRows;    // the rows of every band image but the last
};

const RequestCase kCases[] = {
    {"ExtendedPageModuleDrawsLinesAsTheyAreWithoutALineScale", {{"raster", "0x40000401"}}, 1, 256},
    {"ExtendedPageModuleWidensThinLinesToTheLineScale", {{"raster", "0x40000401"}, {"thin-lines", "6"}}, 6, 256},
    {"ExtendedPageModuleWidensInBandsOfTheAskedRows",
     {{"raster", "0x40000401"}, {"thin-lines", "6"}, {"band-rows", "100"}}, 6, 100},
    {"RegistrationModuleWidensThinLinesToTheLineScale", {{"raster", "2049"}, {"thin-lines", "6"}}, 6, 256},
    {"PageModuleHasNoWidening", {{"raster", "1025"}, {"thin-lines", "6"}}, 1, 256},
    {"EngineRendererBandsThePageInTheAskedRows", {{"raster", "512,24"}, {"band-rows", "700"}}, 1, 700},
};

class RasterRequestEndToEnd : public testing::TestWithParam<RequestCase> {};

TEST_P(RasterRequestEndToEnd, LinesAndBandsAsAsked) {
  const RequestCase& c = GetParam();
  std::vector<PrintSetting> settings = {{"color", "mono"}};
  settings.insert(settings.end(), c.settings.begin(), c.settings.end());
  const BandPage page = Print(ReadJob("thin_lines.job"), XL_RASTER_JOBS, settings);
  ASSERT_GT(page.height, 2400u);
  ASSERT_GT(page.width, 3100u);
  ASSERT_FALSE(page.imageRows.empty());
  EXPECT_EQ(page.imageRows.size(), (page.height + c.bandRows - 1) / c.bandRows);
  for (size_t i = 0; i + 1 < page.imageRows.size(); ++i) EXPECT_EQ(page.imageRows[i], c.bandRows) << "band " << i;
  EXPECT_EQ(Mismatches(page, c.lineWidth), 0u);
  // Every column of the line across the page is inked, whatever band it falls into.
  size_t cEmpty = 0;
  for (size_t x = 602; x < 2998; ++x) {
    bool bInked = false;
    for (size_t y = 597; y <= 603; ++y) bInked = bInked || Ink(page.at(x, y));
    if (!bInked) ++cEmpty;
  }
  EXPECT_EQ(cEmpty, 0u);
}

INSTANTIATE_TEST_SUITE_P(Requests, RasterRequestEndToEnd, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// An image of eight one-pixel stripes, black and white, stretched tenfold by the page module:
// drawn as it is every stripe is a solid block of its colour; enlarged first by linear
// interpolation, the stripes keep their colours at their centres and shade into each other
// between them.
class SourceEnlargement : public testing::Test {
 protected:
  static constexpr long kLeft = 600, kTop = 600, kBlock = 80, kStripes = 8;

  BandPage PrintStripes(const char* enlarge) {
    const std::string dir = testing::TempDir();
    std::vector<uint8_t> rgb;
    for (long y = 0; y < kStripes; ++y) {
      for (long x = 0; x < kStripes; ++x) rgb.insert(rgb.end(), 3, x % 2 == 0 ? 0 : 255);
    }
    EXPECT_TRUE(pngtest::WritePngFile(dir + "/stripes.png", kStripes, kStripes, PNG_FORMAT_RGB, rgb.data()));
    const std::string job = "page\nimage file=stripes.png " + std::to_string(kLeft) + "," + std::to_string(kTop) +
                            " size=" + std::to_string(kBlock * kStripes) + "x" + std::to_string(kBlock * kStripes) + "\n";
    BandPage page = Print(job, dir, {{"color", "color"}, {"raster", "1024,24"}, {"enlarge-sources", enlarge}});
    EXPECT_GE(page.width, static_cast<size_t>(kLeft + kBlock * kStripes));
    EXPECT_GE(page.height, static_cast<size_t>(kTop + kBlock * kStripes));
    return page;
  }
  static int Stripe(long k) { return k % 2 == 0 ? 0 : 255; }
  static int Luma(const BandPage& page, long x, long y) {
    const Rgb c = page.at(static_cast<size_t>(x), static_cast<size_t>(y));
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
  }
  static bool Between(int luma) { return luma > 48 && luma < 208; }
};

TEST_F(SourceEnlargement, OffEveryStripeIsASolidBlock) {
  const BandPage page = PrintStripes("off");
  if (HasFailure()) return;
  for (long y = kTop + 2; y < kTop + kBlock * kStripes - 2; y += 37) {
    for (long k = 0; k < kStripes; ++k) {
      for (long x = kLeft + k * kBlock + 2; x < kLeft + (k + 1) * kBlock - 2; ++x) {
        ASSERT_NEAR(Luma(page, x, y), Stripe(k), 4) << "(" << x << ", " << y << ")";
      }
    }
  }
}

TEST_F(SourceEnlargement, OnStripesKeepTheirCentresAndShadeBetweenThem) {
  const BandPage page = PrintStripes("on");
  if (HasFailure()) return;
  for (long y = kTop + 2; y < kTop + kBlock * kStripes - 2; y += 37) {
    for (long k = 0; k < kStripes; ++k) {
      EXPECT_NEAR(Luma(page, kLeft + k * kBlock + kBlock / 2, y), Stripe(k), 16) << "stripe " << k << ", row " << y;
    }
    // Between two centres the level runs through the shades of gray in between.
    for (long k = 0; k + 1 < kStripes; ++k) {
      long cShades = 0;
      for (long x = kLeft + k * kBlock + kBlock / 2; x < kLeft + (k + 1) * kBlock + kBlock / 2; ++x) {
        if (Between(Luma(page, x, y))) ++cShades;
      }
      EXPECT_GE(cShades, kBlock / 4) << "between stripes " << k << " and " << k + 1 << ", row " << y;
    }
  }
}

}  // namespace
