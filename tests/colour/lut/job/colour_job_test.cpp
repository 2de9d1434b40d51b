// Colour jobs on every colour model, as they print: a chart of patches, a colour image and a
// gradient, printed through the driver and rendered by the independent interpreter, each colour
// held against the colour the job asked for. The oracle is the page alone: the interpreter's RGB
// taken as sRGB and compared in CIE Lab (the plain formula below), with the default settings and
// with ICM on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "plat/path_translation.h"
#include "support/image/png_file.h"
#include "support/rendering/rendered_pages.h"
#include "tools/xlprint/model_catalogue.h"
#include "tools/xlprint/print_job.h"

namespace {

struct Colour {
  double r, g, b;
};

// sRGB (0..255) to CIE Lab, D65 white: the sRGB transfer curve, the sRGB primaries' matrix, and
// the Lab cube root with its linear foot.
struct Lab {
  double l, a, b;
};

double Linear(double v) {
  v /= 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Lab ToLab(const Colour& c) {
  const double r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double DeltaE76(const Colour& a, const Colour& b) {
  const Lab p = ToLab(a), q = ToLab(b);
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

Colour Hex(unsigned v) { return {double(v >> 16), double((v >> 8) & 0xFF), double(v & 0xFF)}; }

std::string Show(const Colour& c) {
  char text[48];
  std::snprintf(text, sizeof text, "(%.0f, %.0f, %.0f)", c.r, c.g, c.b);
  return text;
}

// A colour may print this far from the one asked for.
constexpr double kMostDeltaE = 10.0;

// The chart: grays from black to near-white, the primaries and secondaries, skin and sky tones,
// and a few mixed colours. Black comes first: its patch's corner places the chart on the page.
constexpr unsigned kChart[] = {
    0x000000, 0x101010, 0x202020, 0x404040, 0x606060, 0x808080, 0xA0A0A0, 0xC0C0C0, 0xE0E0E0, 0xF4F4F4,
    0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00,
    0xF1C27D, 0xC68642, 0x8D5524, 0xFFDBAC, 0xE0AC69,
    0x87CEEB, 0x3366CC, 0x6CA0DC, 0xB0D8F0, 0x4682B4,
    0xC00000, 0x2080E0, 0x20A040, 0xFFA500, 0x800080, 0x008080,
};
constexpr int kColumns = 6;
constexpr int kOrigin = 300, kPitch = 700, kPatch = 600;  // dots of the job, 1/600 inch
constexpr int kJobDots = 600;

std::string ChartJob() {
  std::string text = "document \"colour chart\"\npage\n";
  for (size_t i = 0; i < std::size(kChart); ++i) {
    const int x = kOrigin + static_cast<int>(i % kColumns) * kPitch, y = kOrigin + static_cast<int>(i / kColumns) * kPitch;
    char line[96];
    std::snprintf(line, sizeof line, "rect %d,%d %d,%d fill=solid:#%06X\n", x, y, x + kPatch, y + kPatch, kChart[i]);
    text += line;
  }
  return text;
}

// The colour sample models, each served by the colour module at its own LUT level (the level
// of each beside it): every level's conversion prints the chart.
constexpr std::pair<unsigned, int> kColourSampleModels[] = {
    {2101, 1}, {2102, 2}, {2103, 3}, {2081, 4}, {2105, 5}, {2106, 6}, {2065, 7},
};

// Every colour model of the driver directory; each sample model above is among them.
std::vector<PrinterModel> ColourModels() {
  std::vector<PrinterModel> all, colour;
  std::string error;
  EXPECT_TRUE(ListPrinterModels(DefaultDriverDirectory(), &all, &error)) << error;
  for (const PrinterModel& m : all)
    if (m.colour) colour.push_back(m);
  for (const auto& [id, level] : kColourSampleModels)
    EXPECT_TRUE(std::any_of(colour.begin(), colour.end(), [id = id](const PrinterModel& m) { return m.id == id; }))
        << "colour sample model " << id << " (LUT level " << level << ")";
  return colour;
}

using Settings = std::vector<std::pair<std::string, std::string>>;
const Settings kDefault = {};
const Settings kIcmOn = {{"icm", "on"}};

// The job printed on the model with the settings, rendered in colour; null page on failure.
rendering::RenderedJob PrintAndRender(const PrinterModel& model, const std::string& text, const Settings& settings) {
  JobDescription job;
  std::string error;
  EXPECT_TRUE(ParseJobDescription(text, "colour job", ::testing::TempDir(), &job, &error)) << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"colour printer";
  request.host.dataFile = XlUtf16FromUtf8(model.dataFile);
  for (const auto& [name, value] : settings) request.settings.emplace_back(name, value);
  PrintOutcome outcome;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  return rendering::Render(outcome.bytes, {.resolution = 100, .colour = true});
}

// A region of the job's dots relative to the job's first mark, in the page's pixels: the page
// places the job at the printable area's corner, which the mark's corner shows.
rendering::Region Place(const rendering::Page& page, const rendering::Region& mark, int left, int top, int right,
                        int bottom) {
  const rendering::Region r =
      page.FromDots({left - kOrigin, top - kOrigin, right - kOrigin, bottom - kOrigin}, kJobDots);
  return {mark.left + r.left, mark.top + r.top, mark.left + r.right, mark.top + r.bottom};
}

Colour Mean(const rendering::Page& page, const rendering::Region& region) {
  const rendering::Rgb m = rendering::MeanRgb(page, region);
  return {m.r, m.g, m.b};
}

class ColourJob : public ::testing::TestWithParam<bool> {
 protected:
  const Settings& settings() const { return GetParam() ? kIcmOn : kDefault; }
};

TEST_P(ColourJob, EveryPatchOfTheChartPrintsTheColourAskedFor) {
  XL_REQUIRE_RENDERER();
  const std::vector<PrinterModel> models = ColourModels();
  ASSERT_GE(models.size(), std::size(kColourSampleModels)) << "the colour sample models";
  for (const PrinterModel& model : models) {
    SCOPED_TRACE(model.dataFile);
    const rendering::RenderedJob rendered = PrintAndRender(model, ChartJob(), settings());
    ASSERT_TRUE(rendered.ok()) << rendered.error;
    ASSERT_EQ(rendered.pages.size(), 1u);
    const rendering::Page& page = rendered.pages[0];
    const auto bounds = rendering::InkBounds(page);
    ASSERT_TRUE(bounds.has_value());
    double worst = 0;
    for (size_t i = 0; i < std::size(kChart); ++i) {
      const int x = kOrigin + static_cast<int>(i % kColumns) * kPitch, y = kOrigin + static_cast<int>(i / kColumns) * kPitch;
      // The patch's middle, clear of its edges.
      const Colour got = Mean(page, Place(page, *bounds, x + kPatch / 4, y + kPatch / 4, x + 3 * kPatch / 4, y + 3 * kPatch / 4));
      const Colour want = Hex(kChart[i]);
      const double d = DeltaE76(got, want);
      worst = std::max(worst, d);
      EXPECT_LE(d, kMostDeltaE) << "#" << std::hex << kChart[i] << std::dec << " prints " << Show(got);
    }
    RecordProperty(model.dataFile + (GetParam() ? "_icm_worst_dE76" : "_worst_dE76"), std::to_string(worst));
  }
}

// An image of four colour bands and a gradient between two colours: the bands print their
// colours, and the gradient the colours between its ends, where the page shades them.
TEST_P(ColourJob, ImagesAndGradientsPrintTheirColours) {
  XL_REQUIRE_RENDERER();
  constexpr unsigned kBands[] = {0x3366CC, 0x808080, 0xF1C27D, 0x20A040};
  constexpr int kBandPixels = 50, kImageHeight = 40;
  std::vector<unsigned char> pixels;
  for (int y = 0; y < kImageHeight; ++y)
    for (unsigned band : kBands)
      for (int x = 0; x < kBandPixels; ++x)
        for (int shift : {16, 8, 0}) pixels.push_back(static_cast<unsigned char>(band >> shift));
  const std::string png = ::testing::TempDir() + "/colour_job_bands_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(pngtest::WritePngFile(png, kBandPixels * std::size(kBands), kImageHeight, PNG_FORMAT_RGB, pixels.data()));
  constexpr unsigned kFrom = 0x3366CC, kTo = 0xFFA500;
  // A mark to place the page; the image at 600..3000 x 600..1200; the gradient 600..3000 x 1500..2100.
  const std::string job = "document \"image and gradient\"\npage\n"
                          "rect 300,300 400,400 fill=solid:#000000\n"
                          "image file=" + png + " 600,600 size=2400x600\n"
                          "gradient 600,1500 3000,2100 from=#3366CC to=#FFA500\n";
  for (const PrinterModel& model : ColourModels()) {
    SCOPED_TRACE(model.dataFile);
    const rendering::RenderedJob rendered = PrintAndRender(model, job, settings());
    ASSERT_TRUE(rendered.ok()) << rendered.error;
    ASSERT_EQ(rendered.pages.size(), 1u);
    const rendering::Page& page = rendered.pages[0];
    const auto bounds = rendering::InkBounds(page);
    ASSERT_TRUE(bounds.has_value());
    for (size_t i = 0; i < std::size(kBands); ++i) {
      const int left = 600 + static_cast<int>(i) * 600;
      const Colour got = Mean(page, Place(page, *bounds, left + 150, 750, left + 450, 1050));
      EXPECT_LE(DeltaE76(got, Hex(kBands[i])), kMostDeltaE)
          << "band #" << std::hex << kBands[i] << std::dec << " prints " << Show(got);
    }
    const Colour from = Hex(kFrom), to = Hex(kTo);
    for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
      const int x = 600 + static_cast<int>(std::lround(t * 2400));
      const Colour want = {from.r + t * (to.r - from.r), from.g + t * (to.g - from.g), from.b + t * (to.b - from.b)};
      // A strip across the gradient, two pixels wide, clear of its top and bottom edges.
      const rendering::Region strip = Place(page, *bounds, x - 6, 1650, x + 6, 1950);
      const Colour got = Mean(page, strip);
      EXPECT_LE(DeltaE76(got, want), kMostDeltaE) << "at " << t << " prints " << Show(got) << " for " << Show(want);
    }
  }
  std::remove(png.c_str());
}

INSTANTIATE_TEST_SUITE_P(Settings, ColourJob, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "IcmOn" : "Default"; });

}  // namespace
