// A job on the raster path end to end: xlprint draws it through slot table A into renderer
// class A and its registration module, the module renders the page band by band, and every band
// reaches the stream as an image. The band images are decoded from the stream, put together at
// their cursors and compared with a plain reference raster of the job's shapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "tests/render/raster/band_page.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"
#include "tools/xlprint/print_job.h"

namespace {

constexpr char kColourModel[] = "KYQ2081.QMD";
constexpr uint32_t kColourModelId = 2081;
constexpr char kRegistration2Bit[] = "2049";  // class A, four planes of two bits
constexpr char kEngine24Bit[] = "512,24";     // class F, the engine's 24-bit bands
constexpr size_t kModuleBandRows = 256;
constexpr unsigned long long kLittleMemory = 1 << 20;

using rastertest::Rgb;
// The printer's image colour processing may move a component by a few steps.
constexpr int kImageTolerance = 4;
bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= kImageTolerance && std::abs(a.g - b.g) <= kImageTolerance &&
         std::abs(a.b - b.b) <= kImageTolerance;
}
constexpr Rgb kWhite = rastertest::kWhitePixel;

// The job's shapes in dots (1/600 inch at 600 dpi, one dot a pixel); a filled rectangle covers
// its right and bottom edges too.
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

using Page = rastertest::BandPage;

std::string JobText() {
  std::ifstream in(std::string(XL_RASTER_JOBS) + "/raster_shapes.job");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool PrintRaster(const char* pszRaster, PrintOutcome* outcome, std::string* error, bool bGray = false,
                 unsigned long long cbAvailable = 0) {
  JobDescription job;
  if (!ParseJobDescription(JobText(), "raster_shapes.job", XL_RASTER_JOBS, &job, error)) return false;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"raster printer";
  request.host.dataFile = XlUtf16FromUtf8(kColourModel);
  request.host.availableMemory = cbAvailable;
  request.settings = {{"color", bGray ? "mono" : "color"}, {"raster", pszRaster}};
  return PrintJobThroughDriver(request, job, outcome, error);
}

// Every image of the first page decoded and placed at its cursor on a white page.
Page Composite(const xlstream::JobView& view, size_t* pcImages) {
  Page page = rastertest::ComposeFirstPage(view);
  *pcImages = page.imageRows.size();
  return page;
}

Rgb Reference(long x, long y) {
  Rgb colour = kWhite;
  for (const Shape& s : kShapes) {
    if (x >= s.left && x <= s.right && y >= s.top && y <= s.bottom) colour = s.colour;
  }
  return colour;
}

struct RasterCase {
  const char* name;
  const char* raster;
  size_t bandRows;  // rows of each band image but the last; 0: the page is one band
  bool gray;        // gray output: only black and white of the reference are compared
  // Non-zero: the machine reports this little free memory, so the renderer bands the page for
  // the engine, which plays the page's calls once a band.
  unsigned long long cbAvailable = 0;
  // The colours go through the printer's colour conversion and halftone screen (black too is the
  // printer's rich black, screened): only the paper of the reference is compared.
  bool screened = false;
};

class RasterPathEndToEnd : public ::testing::TestWithParam<RasterCase> {};

TEST_P(RasterPathEndToEnd, BandImagesDecodeToTheJobsShapes) {
  PrintOutcome outcome;
  std::string error;
  ASSERT_TRUE(PrintRaster(GetParam().raster, &outcome, &error, GetParam().gray, GetParam().cbAvailable)) << error;
  xlstream::JobView view(outcome.bytes);
  ASSERT_TRUE(view.ok()) << view.errorText();
  xldump::DecodeOptions options;
  options.model = kColourModelId;
  options.requireCompleteJob = true;
  EXPECT_EQ(xldump::FormatErrors(xldump::Decode(outcome.bytes, options)), "");
  // No vector primitive: the page is nothing but band images.
  EXPECT_EQ(view.count("PaintPath"), 0u);
  EXPECT_EQ(view.count("Rectangle"), 0u);

  size_t cImages = 0;
  const Page page = Composite(view, &cImages);
  ASSERT_GT(page.height, 4000u);
  const size_t rows = GetParam().bandRows;
  if (GetParam().cbAvailable != 0) {
    // One image a band the engine played, and more than one band on the page.
    EXPECT_GT(cImages, 1u);
    EXPECT_EQ(outcome.played.bands, cImages);
  } else {
    EXPECT_EQ(cImages, rows == 0 ? 1u : (page.height + rows - 1) / rows);
    EXPECT_EQ(outcome.played.bands, 0u);
  }
  size_t cWrong = 0;
  for (size_t y = 0; y < page.height; ++y) {
    for (size_t x = 0; x < page.width; ++x) {
      const Rgb want = Reference(static_cast<long>(x), static_cast<long>(y));
      if (GetParam().gray && !(want == kWhite) && !(want == Rgb{0, 0, 0})) continue;
      if (GetParam().screened && !(want == kWhite)) continue;
      if (!Near(page.at(x, y), want)) {
        if (cWrong == 0) {
          const Rgb got = page.at(x, y), want = Reference(static_cast<long>(x), static_cast<long>(y));
          ADD_FAILURE() << "first difference at (" << x << ", " << y << "): " << int(got.r) << "," << int(got.g) << ","
                        << int(got.b) << " instead of " << int(want.r) << "," << int(want.g) << "," << int(want.b);
        }
        ++cWrong;
      }
    }
  }
  EXPECT_EQ(cWrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Renderers, RasterPathEndToEnd,
                         ::testing::Values(RasterCase{"RegistrationModuleBands", kRegistration2Bit, kModuleBandRows, false},
                                           RasterCase{"PageModuleBands", "1025", kModuleBandRows, false},
                                           RasterCase{"PageModuleContinuousTone", "1024,24", kModuleBandRows, false},
                                           RasterCase{"PageModuleGrayMarksWhite", "1025", kModuleBandRows, true},
                                           RasterCase{"WideningPageModuleBands", "0x40000401", kModuleBandRows, false},
                                           RasterCase{"ModeModulePlanes", "256", 0, false, 0, true},
                                           RasterCase{"ModeModuleGrayMarksWhite", "256", 0, true},
                                           RasterCase{"ColourUseRecorderContinuousTone", "256,24", 0, false},
                                           RasterCase{"ColourUseRecorderGray", "256,24", 0, true},
                                           RasterCase{"EngineBands", kEngine24Bit, 0, false},
                                           RasterCase{"EngineBandsPlayedByTheEngine", kEngine24Bit, 0, false, kLittleMemory}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RasterPathRegistration, MissingRegistrationValuesAreReportedOnceAndThePagePrints) {
  XlClearRecordedMessageBoxes();
  PrintOutcome outcome;
  std::string error;
  ASSERT_TRUE(PrintRaster(kRegistration2Bit, &outcome, &error)) << error;
  size_t cRegistry = 0;
  for (const auto& box : XlRecordedMessageBoxes()) {
    if (box.caption == u"レジストリエラー") ++cRegistry;
  }
  EXPECT_EQ(cRegistry, 1u);
  EXPECT_GE(xlstream::JobView(outcome.bytes).count("BeginImage"), 1u);
}

}  // namespace
