// The raster path's page against the vector path's, as the independent interpreter prints them:
// the sample job through every renderer class a model can render with draws every item the vector
// path draws, and its pages agree with the vector pages cell by cell. The pages are rendered at the
// device's 600 dots an inch, so the interpreter's band images are not resampled.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "support/rendering/rendered_pages.h"
#include "tools/xlprint/print_job.h"
#include "tools/xlprint/sample_job.h"

namespace {

constexpr int kDeviceDpi = 600;
// A cell of a twelfth of an inch: wide enough that a screen's dots average out, narrow enough that
// a missing wide line, rectangle or text line moves its cells' means by more than the tolerance.
// The tolerance allows for hatches, which the vector path's printer draws at twice the period
// (the raster path's renderers get no pattern level from the PCL XL module).
constexpr int kCell = 50;
constexpr double kTolerance = 40.0;

struct Printed {
  bool ok = false;
  std::string error;
  PlayResult played;
  std::vector<uint8_t> bytes;
};

Printed PrintSample(const std::string& dataFile, const std::vector<PrintSetting>& settings) {
  Printed printed;
  JobDescription job;
  if (!ParseJobDescription(SampleJobText(), "sample", "", &job, &printed.error)) return printed;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"raster against vector";
  request.host.dataFile = XlUtf16FromUtf8(dataFile);
  request.settings = settings;
  request.play.skipRefused = true;
  PrintOutcome outcome;
  printed.ok = PrintJobThroughDriver(request, job, &outcome, &printed.error);
  printed.played = outcome.played;
  printed.bytes.assign(outcome.bytes.begin(), outcome.bytes.end());
  return printed;
}

struct VectorReference {
  Printed printed;
  rendering::RenderedJob pages;
};

// The vector path's sample, printed and rendered once a model.
const VectorReference& Vector(const std::string& dataFile) {
  static std::map<std::string, VectorReference> references;
  auto it = references.find(dataFile);
  if (it == references.end()) {
    VectorReference reference;
    reference.printed = PrintSample(dataFile, {});
    if (reference.printed.ok) reference.pages = rendering::Render(reference.printed.bytes, {.resolution = kDeviceDpi});
    it = references.emplace(dataFile, std::move(reference)).first;
  }
  return it->second;
}

struct RasterCase {
  const char* dataFile;
  const char* raster;
};

std::string Name(const testing::TestParamInfo<RasterCase>& info) {
  std::string name = std::string(info.param.dataFile).substr(3, 4) + "_";
  for (const char* p = info.param.raster; *p != 0; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

class RasterAgainstVector : public testing::TestWithParam<RasterCase> {};

TEST_P(RasterAgainstVector, EveryItemIsDrawnAndThePagesAgreeCellByCell) {
  const RasterCase& c = GetParam();
  const VectorReference& vector = Vector(c.dataFile);
  ASSERT_TRUE(vector.printed.ok) << vector.printed.error;
  const Printed raster = PrintSample(c.dataFile, {{"raster", c.raster}});
  ASSERT_TRUE(raster.ok) << raster.error;
  // What the vector path draws, the raster path draws too.
  EXPECT_GE(raster.played.itemsDrawn, vector.printed.played.itemsDrawn);
  EXPECT_LE(raster.played.itemsSkipped, vector.printed.played.itemsSkipped);

  XL_REQUIRE_RENDERER();
  ASSERT_TRUE(vector.pages.ok()) << vector.pages.error;
  const rendering::RenderedJob pages = rendering::Render(raster.bytes, {.resolution = kDeviceDpi});
  ASSERT_TRUE(pages.ok()) << pages.error;
  ASSERT_EQ(pages.pages.size(), vector.pages.pages.size());
  for (size_t i = 0; i < pages.pages.size(); ++i) {
    const rendering::CellComparison cells =
        rendering::CompareCells(pages.pages[i], vector.pages.pages[i], kCell, kTolerance);
    EXPECT_TRUE(cells.same) << "page " << i + 1 << ": " << cells.describe();
  }
}

// Solid black and white print solid on every class (no screen), and grays as the vector path
// prints them (not black, not paper): probes of a small job at the device resolution.
struct Probe {
  rendering::Region dots;  // in the job's 600-dpi dots
  int solid;               // 0 black, 255 white, -1: as the vector page's same region
};

// A region of the job's dots on the sheet whose device page starts at `corner`.
rendering::Region OnSheet(const rendering::Region& dots, POINTL corner) {
  return {dots.left + corner.x, dots.top + corner.y, dots.right + corner.x, dots.bottom + corner.y};
}

// The probes' page, and where on the sheet the job's (0, 0) prints: the corner GDI is told.
struct ProbePage {
  rendering::RenderedJob pages;
  POINTL corner{0, 0};
};

ProbePage PrintProbes(const char* dataFile, const char* raster) {
  JobDescription job;
  std::string error;
  EXPECT_TRUE(ParseJobDescription("page\n"
                                  "rect 600,600 1200,1200 fill=solid:#000000\n"
                                  "rect 1400,500 2100,1300 fill=solid:#000000\n"
                                  "rect 1500,600 2000,1200 fill=solid:#FFFFFF\n"
                                  "line 600,1400 3000,1400 pen=16\n"
                                  "rect 600,1600 1200,2200 fill=solid:#808080\n"
                                  "line 1400,1900 3000,1900 pen=60 color=#808080\n"
                                  "line 1400,2100 2000,2150 2600,2100 3000,2150 pen=30 color=#3366CC\n",
                                  "probes", "", &job, &error))
      << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"raster probes";
  request.host.dataFile = XlUtf16FromUtf8(dataFile);
  if (raster != nullptr) request.settings = {{"raster", raster}};
  PrintOutcome outcome;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  const std::vector<uint8_t> bytes(outcome.bytes.begin(), outcome.bytes.end());
  return ProbePage{rendering::Render(bytes, {.resolution = kDeviceDpi}), outcome.physicalOffset};
}

TEST_P(RasterAgainstVector, SolidBlackAndWhiteAreSolidAndGraysAsOnTheVectorPage) {
  const RasterCase& c = GetParam();
  XL_REQUIRE_RENDERER();
  const ProbePage rasterPage = PrintProbes(c.dataFile, c.raster);
  const ProbePage vectorPage = PrintProbes(c.dataFile, nullptr);
  const rendering::RenderedJob& raster = rasterPage.pages;
  const rendering::RenderedJob& vector = vectorPage.pages;
  ASSERT_TRUE(raster.ok()) << raster.error;
  ASSERT_TRUE(vector.ok()) << vector.error;
  ASSERT_EQ(raster.pages.size(), 1u);
  ASSERT_EQ(vector.pages.size(), 1u);
  const rendering::Page& page = raster.pages[0];
  const Probe probes[] = {
      {{650, 650, 1150, 1150}, 0},      // solid black
      {{1550, 650, 1950, 1150}, 255},   // solid white inside black
      {{700, 1398, 2900, 1402}, 0},     // a black line
      {{650, 1650, 1150, 2150}, -1},    // mid gray
      {{1500, 1880, 2900, 1920}, -1},   // a wide mid-gray line
      {{2650, 2110, 2950, 2135}, -1},   // a coloured polyline
  };
  for (const Probe& p : probes) {
    const rendering::Region region = page.FromDots(OnSheet(p.dots, rasterPage.corner), kDeviceDpi);
    const double mean = rendering::MeanRgb(page, region).r;
    const double expected = p.solid >= 0 ? p.solid : rendering::MeanRgb(vector.pages[0], region).r;
    EXPECT_NEAR(mean, expected, p.solid >= 0 ? 0.0 : kTolerance) << p.dots.left << "," << p.dots.top;
  }
}

// On the colour model a colour keeps its hue on every class, the one-bit planes too: a teal
// polyline is neither black nor gray (its green and blue well above its red), an orange to red
// gradient stays red (red well above blue) and the blue corner of an image blended half onto the
// paper stays blue (the page modules once stored both with red and blue swapped), in RGB pixels.
TEST(RasterColours, ALineAndAGradientKeepTheirHuesOnEveryClass) {
  XL_REQUIRE_RENDERER();
  for (const char* raster : {"256", "256,24", "512,24", "1025", "0x40000401", "2049"}) {
    SCOPED_TRACE(raster);
    JobDescription job;
    std::string error;
    ASSERT_TRUE(ParseJobDescription("page\n"
                                    "line 600,600 1000,650 1400,600 1800,650 pen=60 color=#00A0A0\n"
                                    "gradient 600,900 1800,1300 from=#FFC000 to=#C00000 direction=vertical\n"
                                    "image file=builtin:gradient 600,1500 size=600x400 alpha=128\n",
                                    "hues", "", &job, &error))
        << error;
    PrintRequest request;
    request.host.driverDir = DefaultDriverDirectory();
    request.host.printerName = u"raster colours";
    request.host.dataFile = XlUtf16FromUtf8("KYQ2081.QMD");
    request.settings = {{"paper", "A6"}, {"raster", raster}};
    PrintOutcome outcome;
    ASSERT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
    const std::vector<uint8_t> bytes(outcome.bytes.begin(), outcome.bytes.end());
    const rendering::RenderedJob pages = rendering::Render(bytes, {.resolution = kDeviceDpi, .colour = true});
    ASSERT_TRUE(pages.ok()) << pages.error;
    ASSERT_EQ(pages.pages.size(), 1u);
    const rendering::Page& page = pages.pages[0];
    const rendering::Rgb teal = rendering::MeanRgb(page, page.FromDots(OnSheet({1150, 610, 1250, 635}, outcome.physicalOffset), kDeviceDpi));
    EXPECT_GT(teal.g, teal.r + 40) << teal.r << " " << teal.g << " " << teal.b;
    EXPECT_GT(teal.b, teal.r + 40) << teal.r << " " << teal.g << " " << teal.b;
    const rendering::Rgb red = rendering::MeanRgb(page, page.FromDots(OnSheet({700, 950, 1700, 1250}, outcome.physicalOffset), kDeviceDpi));
    EXPECT_GT(red.r, red.b + 100) << red.r << " " << red.g << " " << red.b;
    const rendering::Rgb blue = rendering::MeanRgb(page, page.FromDots(OnSheet({620, 1520, 720, 1620}, outcome.physicalOffset), kDeviceDpi));
    EXPECT_GT(blue.b, blue.r + 60) << blue.r << " " << blue.g << " " << blue.b;
  }
}

// The engine's own bands hold one bit only in gray, or 24 bits: on the colour model --raster 512 at
// one bit asks for four one-bit colour planes, which no engine band format is. The driver refuses
// the surface as an invalid request (not as a lack of memory) and the host says which mode.
TEST(RasterRefusal, TheColourModelsEngineBandsAtOneBitAreRefusedAsInvalid) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("page\nrect 600,600 1200,1200 fill=solid:#808080\n", "refused", "", &job, &error))
      << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"raster refusal";
  request.host.dataFile = XlUtf16FromUtf8("KYQ2081.QMD");
  request.settings = {{"raster", "512"}};
  PrintOutcome outcome;
  EXPECT_FALSE(PrintJobThroughDriver(request, job, &outcome, &error));
  EXPECT_NE(error.find("no renderer for --raster 512 on this model"), std::string::npos) << error;
  EXPECT_NE(error.find("error 87 (invalid parameter)"), std::string::npos) << error;
  EXPECT_EQ(error.find("memory"), std::string::npos) << error;
}

constexpr const char* kGrayModel = "KYQ2048.QMD";
constexpr const char* kColourModel = "KYQ2081.QMD";

// The mode module at one bit and in continuous tone (with the colour-use map), the engine's own
// bands in continuous tone, the two page-description modules and digital registration.
INSTANTIATE_TEST_SUITE_P(
    Classes, RasterAgainstVector,
    testing::Values(RasterCase{kGrayModel, "256"}, RasterCase{kGrayModel, "256,24"}, RasterCase{kGrayModel, "512"}, RasterCase{kGrayModel, "512,24"},
                    RasterCase{kGrayModel, "1025"}, RasterCase{kGrayModel, "0x40000401"}, RasterCase{kGrayModel, "2049"}, RasterCase{kColourModel, "256"},
                    RasterCase{kColourModel, "256,24"}, RasterCase{kColourModel, "512,24"},
                    RasterCase{kColourModel, "1025"}, RasterCase{kColourModel, "0x40000401"},
                    RasterCase{kColourModel, "2049"}),
    Name);

}  // namespace
