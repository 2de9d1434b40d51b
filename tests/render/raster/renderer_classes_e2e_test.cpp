// Each renderer class on the raster path end to end: xlprint asks for the class through the
// printer's render mode and depth, the class renders the job's shapes through its module (or the
// engine), and the band images are decoded from the stream, put together at their cursors and
// compared with a plain reference raster of the shapes in the depth the class renders at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "colour/halftone/module/module_screens.h"
#include "plat/path_translation.h"
#include "tests/render/raster/band_page.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"
#include "tools/xlprint/print_job.h"

namespace {

constexpr char kColourModel[] = "KYQ2081.QMD";
constexpr uint32_t kColourModelId = 2081;

using rastertest::Rgb;
constexpr Rgb kWhite = rastertest::kWhitePixel;

// The depth a class renders the page at, and so what a colour of the job becomes on paper.
enum class Depth { Rgb24, Gray1, Cmyk1 };

int Luma(const Rgb& c) { return (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000; }

// A plain reference of the printed colour: full colour kept, one bit of gray black or white (the
// grays between are screened, and compared by their mean), four planes of one bit by full
// under-colour removal then a threshold.
Rgb OnPaper(const Rgb& c, Depth depth) {
  switch (depth) {
    case Depth::Rgb24: return c;
    case Depth::Gray1: return Luma(c) >= 128 ? kWhite : Rgb{0, 0, 0};
    case Depth::Cmyk1: {
      const int cy = 255 - c.r, m = 255 - c.g, ye = 255 - c.b, k = std::min({cy, m, ye});
      const bool ink[4] = {cy - k >= 128, m - k >= 128, ye - k >= 128, k >= 128};
      const auto channel = [&](bool own) { return (own || ink[3]) ? 0 : 255; };
      return {channel(ink[0]), channel(ink[1]), channel(ink[2])};
    }
  }
  return c;
}

// The job's shapes in dots; a filled rectangle covers its right and bottom edges too.
struct Shape {
  long left, top, right, bottom;
  Rgb colour;
};
const Shape kShapes[] = {
    {600, 600, 1200, 900, {255, 0, 0}},
    {1500, 600, 2100, 1500, {0, 0, 255}},
    {600, 1800, 3000, 1860, {0, 0, 0}},
    {2400, 2400, 2700, 4000, {0, 255, 255}},
};

Rgb Reference(long x, long y, Depth depth) {
  Rgb colour = kWhite;
  for (const Shape& s : kShapes) {
    if (x >= s.left && x <= s.right && y >= s.top && y <= s.bottom) colour = s.colour;
  }
  return OnPaper(colour, depth);
}

using Page = rastertest::BandPage;

std::string JobText() {
  std::ifstream in(std::string(XL_RASTER_JOBS) + "/raster_shapes.job");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Page Composite(const xlstream::JobView& view, size_t* pcImages) {
  Page page = rastertest::ComposeFirstPage(view);
  *pcImages = page.imageRows.size();
  return page;
}

struct ClassCase {
  const char* name;
  const char* raster;  // the raster setting: render mode and depth
  const char* colour;  // colour or mono job
  Depth depth;
  bool bModuleBands;   // the page-description modules send the page in bands of 256 rows
};

// Cases the other raster path test leaves out: the mode module without its colour-use wrapper,
// the extended page module at one bit in four planes and the page module's one-bit gray.
const ClassCase kCases[] = {
    {"ModeModuleFullColourWithoutColourUse", "0x2000100,24", "color", Depth::Rgb24, false},
    {"ExtendedPageModuleFourPlanes", "0x40000400", "color", Depth::Cmyk1, true},
    {"PageModuleOneBitGray", "1024", "mono", Depth::Gray1, true},
};

class RendererClassEndToEnd : public testing::TestWithParam<ClassCase> {};

TEST_P(RendererClassEndToEnd, BandImagesDecodeToTheShapesAtTheClassDepth) {
  const ClassCase& c = GetParam();
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription(JobText(), "raster_shapes.job", XL_RASTER_JOBS, &job, &error)) << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"raster printer";
  request.host.dataFile = XlUtf16FromUtf8(kColourModel);
  request.settings = {{"color", c.colour}, {"raster", c.raster}};
  PrintOutcome outcome;
  ASSERT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;

  xlstream::JobView view(outcome.bytes);
  ASSERT_TRUE(view.ok()) << view.errorText();
  xldump::DecodeOptions options;
  options.model = kColourModelId;
  options.requireCompleteJob = true;
  EXPECT_EQ(xldump::FormatErrors(xldump::Decode(outcome.bytes, options)), "");
  EXPECT_EQ(view.count("PaintPath"), 0u);
  EXPECT_EQ(view.count("Rectangle"), 0u);

  size_t cImages = 0;
  const Page page = Composite(view, &cImages);
  ASSERT_GT(page.height, 4000u);
  ASSERT_GT(page.width, 3000u);
  if (c.bModuleBands) {
    EXPECT_EQ(cImages, (page.height + 255) / 256);
  } else {
    EXPECT_EQ(cImages, 1u);
  }
  // The printer's image colour processing may move a component by a few steps.
  const int tolerance = 4;
  // One bit of gray screens a gray between black and white: the shape's mean is its luminance.
  const auto screened = [&](long x, long y) {
    if (c.depth != Depth::Gray1) return false;
    const Rgb drawn = Reference(x, y, Depth::Rgb24);
    return Luma(drawn) != 0 && Luma(drawn) != 255;
  };
  for (const Shape& s : kShapes) {
    if (!screened(s.left, s.top)) continue;
    double sum = 0;
    size_t count = 0;
    for (long y = s.top + 8; y < s.bottom - 8; ++y) {
      for (long x = s.left + 8; x < s.right - 8; ++x, ++count) sum += page.at(static_cast<size_t>(x), static_cast<size_t>(y)).r;
    }
    EXPECT_NEAR(sum / static_cast<double>(count), Luma(s.colour), 16.0) << s.left << "," << s.top;
  }
  size_t cWrong = 0;
  for (size_t y = 0; y < page.height; ++y) {
    for (size_t x = 0; x < page.width; ++x) {
      if (screened(static_cast<long>(x), static_cast<long>(y))) continue;
      const Rgb got = page.at(x, y), want = Reference(static_cast<long>(x), static_cast<long>(y), c.depth);
      if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
          std::abs(got.b - want.b) <= tolerance) {
        continue;
      }
      if (cWrong == 0) {
        ADD_FAILURE() << "first difference at (" << x << ", " << y << "): " << got.r << "," << got.g << "," << got.b
                      << " instead of " << want.r << "," << want.g << "," << want.b;
      }
      ++cWrong;
    }
  }
  EXPECT_EQ(cWrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Classes, RendererClassEndToEnd, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

// The mode module's gray on a mono job: the model's gray of each colour, put on paper through the
// printer family's clustered-dot screen laid from the page's origin, a dot where the ink (255
// less the gray) is above the pixel's threshold. In one bit the module screens the band through
// the halftone tables the renderer hands it; in eight bits the band carries the gray and the
// printer's image path screens it. Either way the page is the same.
struct ScreenCase {
  const char* name;
  const char* raster;
  // Steps the printer's image colour processing may move a gray it screens: a pixel whose
  // threshold is that close to its ink may go either way.
  int tolerance;
};
const ScreenCase kScreenCases[] = {
    // The one-bit output setting reaches the mode module's one-bit gray.
    {"OneBitOutputSetting", "engine", 0},
    {"ModeModuleOneBitGray", "0x2000100", 0},
    {"ModeModuleEightBitGray", "0x2000100,24", 4},
};

// The model's gray of a colour: its colour class weighs red, green and blue by 5, 9 and 2
// sixteenths, rounded down. The job's colours are ones where other weightings part: green is 143
// here but 150 by luminance, magenta 111 and not 105.
int ModelGray(const Rgb& c) { return (5 * c.r + 9 * c.g + 2 * c.b) >> 4; }
const Shape kGrayShapes[] = {
    {600, 600, 1200, 900, {0, 255, 0}},
    {1500, 600, 2100, 1500, {255, 0, 255}},
    {600, 1800, 3000, 1860, {0, 0, 0}},
    {2400, 2400, 2700, 4000, {255, 0, 0}},
};

Rgb GrayJobColour(long x, long y) {
  Rgb colour = kWhite;
  for (const Shape& s : kGrayShapes) {
    if (x >= s.left && x <= s.right && y >= s.top && y <= s.bottom) colour = s.colour;
  }
  return colour;
}

std::string GrayJobText() {
  std::ifstream in(std::string(XL_RASTER_JOBS) + "/raster_grays.job");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// How far the pixel's ink is above its threshold: a dot where positive.
int AboveThreshold(const Rgb& c, size_t x, size_t y) {
  const BYTE threshold = kHtmDotScreen[(y % HTM_DOT_SIZE) * HTM_DOT_SIZE + x % HTM_DOT_SIZE];
  return 255 - ModelGray(c) - threshold;
}

class ScreenedGray : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenedGray, ThePageIsTheModelsGrayThroughTheScreen) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription(GrayJobText(), "raster_grays.job", XL_RASTER_JOBS, &job, &error)) << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"raster printer";
  request.host.dataFile = XlUtf16FromUtf8(kColourModel);
  request.settings = {{"color", "mono"}, {"raster", GetParam().raster}};
  PrintOutcome outcome;
  ASSERT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  xlstream::JobView view(outcome.bytes);
  ASSERT_TRUE(view.ok()) << view.errorText();
  EXPECT_EQ(view.count("PaintPath"), 0u);
  size_t cImages = 0;
  const Page page = Composite(view, &cImages);
  ASSERT_GT(page.height, 4000u);
  ASSERT_EQ(cImages, 1u);
  size_t cWrong = 0;
  for (size_t y = 0; y < page.height; ++y) {
    for (size_t x = 0; x < page.width; ++x) {
      const Rgb want = GrayJobColour(static_cast<long>(x), static_cast<long>(y));
      const bool bDot = page.at(x, y).r == 0;
      const int above = AboveThreshold(want, x, y);
      if (bDot == (above > 0) || std::abs(above) <= GetParam().tolerance) continue;
      if (cWrong == 0) {
        ADD_FAILURE() << "first difference at (" << x << ", " << y << "): " << (bDot ? "a dot" : "paper") << " for "
                      << want.r << "," << want.g << "," << want.b;
      }
      ++cWrong;
    }
  }
  EXPECT_EQ(cWrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Settings, ScreenedGray, testing::ValuesIn(kScreenCases),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// With the printer's colour matching on, a band goes to the page as an image that the image path
// matches. The mode module's 24-bit band must come out as the engine renderer's band of the same
// page does (the engine draws without any colour session): matched once, not once in the module
// and again on the way out.
TEST(ModeModuleColourMatching, ABandIsMatchedOnceOnItsWayToThePage) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription(JobText(), "raster_shapes.job", XL_RASTER_JOBS, &job, &error)) << error;
  std::vector<Page> pages;
  for (const char* raster : {"0x2000100,24", "512,24"}) {
    PrintRequest request;
    request.host.driverDir = DefaultDriverDirectory();
    request.host.printerName = u"raster printer";
    request.host.dataFile = XlUtf16FromUtf8(kColourModel);
    request.settings = {{"color", "color"}, {"icm", "on"}, {"raster", raster}};
    PrintOutcome outcome;
    ASSERT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << raster << ": " << error;
    xlstream::JobView view(outcome.bytes);
    ASSERT_TRUE(view.ok()) << view.errorText();
    size_t cImages = 0;
    pages.push_back(Composite(view, &cImages));
    ASSERT_GT(pages.back().height, 4000u) << raster;
  }
  const Page& module = pages[0];
  const Page& engine = pages[1];
  bool bMatched = false;
  for (const Shape& s : kShapes) {
    const size_t x = static_cast<size_t>((s.left + s.right) / 2), y = static_cast<size_t>((s.top + s.bottom) / 2);
    const Rgb a = module.at(x, y), b = engine.at(x, y);
    EXPECT_TRUE(std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1)
        << "at " << x << "," << y << ": " << a.r << "," << a.g << "," << a.b << " against " << b.r << "," << b.g << ","
        << b.b;
    bMatched = bMatched || a.r != s.colour.r || a.g != s.colour.g || a.b != s.colour.b;
  }
  // The matching is on: some colour of the job moved.
  EXPECT_TRUE(bMatched);
}

}  // namespace
