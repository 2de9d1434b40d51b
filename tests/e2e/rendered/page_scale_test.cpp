// A printer whose data asks for the page transform's scale or mirror prints each page through it:
// rendered by the independent interpreter, the page's ink is the plain page's scaled about the
// page's origin, or mirrored across the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "contracts/host/printer_data_values.h"
#include "plat/path_translation.h"
#include "plat/spooler.h"
#include "support/rendering/rendered_pages.h"
#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/job_description.h"
#include "tools/xlprint/job_player.h"
#include "tools/xlprint/print_job.h"

namespace {

// A block low on the page's left.
constexpr char kBlockJob[] = R"(document "scaled page"
page
rect 600,3000 1800,4200 fill=solid:black
)";

// One line of large capitals low on the page's left, in a resident font and in a font the driver
// downloads.
constexpr char kResidentTextJob[] = R"(document "scaled text"
page
text 600,3000 font=device:Courier size=72 "HHHH"
)";
constexpr char kDownloadedTextJob[] = R"(document "scaled text"
page
text 600,3000 font="Liberation Sans" size=72 "HHHH"
)";
// The downloaded font too large to download: its glyphs go to the printer as images.
constexpr char kLargeTextJob[] = R"(document "large text"
page
text 600,3000 font="Liberation Sans" size=108 "HHHH"
)";
// Letters that neither a half turn nor a mirror leaves as they were, in a font the driver
// downloads and in a resident font.
constexpr char kLettersJob[] = R"(document "turned text"
page
text 600,3000 font="Liberation Sans" size=72 "FLFL"
)";
constexpr char kResidentLettersJob[] = R"(document "turned text"
page
text 600,3000 font=device:Courier size=72 "FLFL"
)";

// The rendered pages' pixels an inch, and the device's dots an inch.
constexpr int kResolution = 50;
constexpr int kDeviceDpi = 600;

// The devmode's TrueType option that asks for fonts downloaded as outlines.
constexpr SHORT kDownloadOutline = 4;

using PrinterValues = std::vector<std::pair<const WCHAR*, DWORD>>;

// The job on a printer whose data holds `values`, as an administrator would store them.
std::vector<uint8_t> PrintWith(const PrinterValues& values, const char* jobText = kBlockJob,
                               DEVMODEW* devmode = nullptr, POINTL* corner = nullptr) {
  DriverHostSetup setup;
  setup.driverDir = DefaultDriverDirectory();
  setup.printerName = u"e2e scaled printer";
  setup.dataFile = u"KYQ2048.QMD";
  DriverHost host;
  std::string error;
  EXPECT_TRUE(host.Open(setup, &error)) << error;
  for (const auto& [name, value] : values)
    EXPECT_EQ(SetPrinterDataW(host.printer(), name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(host.EnableDevice(devmode, &error)) << error;
  if (corner != nullptr) *corner = host.gdiInfo().ptlPhysOffset;
  JobDescription job;
  EXPECT_TRUE(ParseJobDescription(jobText, "scaled page", "", &job, &error)) << error;
  PlayResult played;
  EXPECT_TRUE(PlayJob(host, job, PlayOptions{}, &played, &error)) << error;
  const std::vector<BYTE> bytes = host.JobBytes();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

rendering::Page RenderedPage(const std::vector<uint8_t>& job) {
  const rendering::RenderedJob rendered = rendering::Render(job, {.resolution = kResolution});
  EXPECT_TRUE(rendered.ok()) << rendered.error;
  EXPECT_EQ(rendered.pages.size(), 1u);
  return rendered.pages.empty() ? rendering::Page{} : rendered.pages[0];
}

// Graphics and text scale with the page: the block, and the glyphs the printer draws from its own
// font or from the font the driver downloads, take the scaled size and stand at the scaled place.
TEST(PageScale, TheScaledPageIsThePlainPageScaledAboutItsOrigin) {
  XL_REQUIRE_RENDERER();
  for (const char* jobText : {kBlockJob, kResidentTextJob, kDownloadedTextJob}) {
    POINTL corner{};
    const rendering::Page plain = RenderedPage(PrintWith({}, jobText, nullptr, &corner));
    const auto plainInk = rendering::InkBounds(plain);
    ASSERT_TRUE(plainInk.has_value());
    // The page's origin, the device page's corner on the sheet, in the rendered pixels.
    const double originX = corner.x * double(kResolution) / kDeviceDpi, originY = corner.y * double(kResolution) / kDeviceDpi;
    // Through the transform, and through the page size GDI is shown (scale mode 2): the same page.
    for (DWORD mode : {0u, kPdlPageScaleThroughGdiInfo}) {
      for (DWORD percent : {50u, 150u}) {
        SCOPED_TRACE(testing::Message() << jobText << percent << "% in scale mode " << mode);
        const rendering::Page scaled =
            RenderedPage(PrintWith({{kPdlPageScaleValue, percent}, {kPdlPageScaleModeValue, mode}}, jobText));
        ASSERT_EQ(scaled.width, plain.width) << "the paper stays as it is";
        const auto ink = rendering::InkBounds(scaled);
        ASSERT_TRUE(ink.has_value());
        const double factor = percent / 100.0;
        // The extent and the distance from the page's corner scale alike (within a pixel or two
        // of the rendering at 50 dots per inch), so the origin stays where it was.
        EXPECT_NEAR(ink->right - ink->left, (plainInk->right - plainInk->left) * factor, 3.0);
        EXPECT_NEAR(ink->bottom - ink->top, (plainInk->bottom - plainInk->top) * factor, 2.0);
        EXPECT_NEAR(ink->bottom, originY + (plainInk->bottom - originY) * factor, 4.0);
        EXPECT_NEAR(ink->left, originX + (plainInk->left - originX) * factor, 4.0);
      }
    }
  }
}

// The first glyph of a line of capitals H: from the line's first inked column to the first blank
// column after it. Its stems hold ink above the bar, and the counter between them does not.
void ExpectTheFirstGlyphIsAnH(const rendering::Page& page) {
  const auto ink = rendering::InkBounds(page);
  ASSERT_TRUE(ink.has_value());
  int right = ink->left;
  while (right < ink->right && rendering::HasInk(page, {right, ink->top, right + 1, ink->bottom})) ++right;
  const int width = right - ink->left;
  ASSERT_GT(width, 10);
  const int row = ink->top + (ink->bottom - ink->top) / 4;
  const auto inked = [&](int percent) {
    const int x = ink->left + width * percent / 100;
    return rendering::HasInk(page, {x, row, x + 1, row + 1});
  };
  EXPECT_TRUE(inked(8)) << "the left stem";
  EXPECT_FALSE(inked(50)) << "the counter";
  EXPECT_TRUE(inked(92)) << "the right stem";
}

// At 150 percent the downloaded font's glyphs are too large to download: each goes to the printer
// as the image of its glyph, drawn again at the scaled size.
TEST(PageScale, TextDrawnAsGlyphImagesKeepsItsGlyphs) {
  XL_REQUIRE_RENDERER();
  {
    SCOPED_TRACE("108 points on the plain page");
    ExpectTheFirstGlyphIsAnH(RenderedPage(PrintWith({}, kLargeTextJob)));
  }
  {
    SCOPED_TRACE("72 points at 150%");
    ExpectTheFirstGlyphIsAnH(RenderedPage(PrintWith({{kPdlPageScaleValue, 150}}, kDownloadedTextJob)));
  }
}

// The job through xlprint's print path, with its command-line settings.
std::vector<uint8_t> PrintWithSettings(const std::vector<PrintSetting>& settings, std::string* error) {
  JobDescription job;
  EXPECT_TRUE(ParseJobDescription(kResidentTextJob, "scaled text", "", &job, error)) << *error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"e2e scaled printer";
  request.host.dataFile = u"KYQ2048.QMD";
  request.settings = settings;
  PrintOutcome outcome;
  if (!PrintJobThroughDriver(request, job, &outcome, error)) return {};
  return std::vector<uint8_t>(outcome.bytes.begin(), outcome.bytes.end());
}

// --page-scale and --page-mirror ask for the page the printer's data asks for, for that job only.
TEST(PageScale, XlprintSettingsAskForTheScaleAndTheMirror) {
  XL_REQUIRE_RENDERER();
  struct Case {
    std::vector<PrintSetting> settings;
    PrinterValues values;
  };
  const std::vector<Case> cases = {
      {{{"page-scale", "50"}}, {{kPdlPageScaleValue, 50}}},
      {{{"page-scale", "150,gdi"}}, {{kPdlPageScaleValue, 150}, {kPdlPageScaleModeValue, kPdlPageScaleThroughGdiInfo}}},
      {{{"page-mirror", "on"}}, {{kPdlPageMirrorValue, 1}}},
      {{{"page-scale", "75"}, {"page-mirror", "on"}}, {{kPdlPageScaleValue, 75}, {kPdlPageMirrorValue, 1}}},
  };
  const rendering::Page plain = RenderedPage(PrintWith({}, kResidentTextJob));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "--" << c.settings[0].name << " " << c.settings[0].value);
    std::string error;
    const std::vector<uint8_t> job = PrintWithSettings(c.settings, &error);
    ASSERT_FALSE(job.empty()) << error;
    const rendering::Page page = RenderedPage(job);
    const rendering::Page expected = RenderedPage(PrintWith(c.values, kResidentTextJob));
    EXPECT_TRUE(rendering::CompareCells(page, expected, 4, 1.0).same);
    EXPECT_FALSE(rendering::CompareCells(page, plain, 4, 1.0).same) << "the setting changes the page";
  }
  // The values go with the job: the next job on the printer prints the plain page.
  std::string error;
  const std::vector<uint8_t> after = PrintWithSettings({}, &error);
  ASSERT_FALSE(after.empty()) << error;
  EXPECT_TRUE(rendering::CompareCells(RenderedPage(after), plain, 4, 1.0).same);
}

TEST(PageScale, XlprintRefusesAScaleOutsideItsRange) {
  for (const char* value : {"5", "401", "50,transform", "half", ""}) {
    SCOPED_TRACE(value);
    std::string error;
    EXPECT_TRUE(PrintWithSettings({{"page-scale", value}}, &error).empty());
    EXPECT_NE(error.find("--page-scale"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(PrintWithSettings({{"page-mirror", "sideways"}}, &error).empty());
  EXPECT_NE(error.find("--page-mirror"), std::string::npos) << error;
}

// The ink of a page, cut from it: `width` by `height` pixels from its top-left inked pixel.
rendering::Page Ink(const rendering::Page& page, int width, int height) {
  const auto ink = rendering::InkBounds(page);
  rendering::Page out;
  if (!ink.has_value()) return out;
  out.width = width;
  out.height = height;
  out.channels = page.channels;
  out.resolution = page.resolution;
  out.pixels.assign(static_cast<size_t>(width) * height * page.channels, 255);
  for (int y = 0; y < height && ink->top + y < page.height; ++y)
    for (int x = 0; x < width && ink->left + x < page.width; ++x)
      std::copy_n(page.at(ink->left + x, ink->top + y), page.channels,
                  &out.pixels[(static_cast<size_t>(y) * width + x) * page.channels]);
  return out;
}

// Text turns and mirrors with the page, as its graphics do, whether the printer draws it from its
// own font, from a font the driver downloads as glyph bitmaps, or from one it downloads as outlines:
// the ink of the page printed upside down, mirrored, or both, is the plain page's ink turned or
// mirrored (where the printable area sits on the sheet may differ).
TEST(PageTurn, TextTurnsAndMirrorsWithThePage) {
  XL_REQUIRE_RENDERER();
  DEVMODEW outlines{};
  outlines.dmSize = sizeof outlines;
  outlines.dmFields = DM_TTOPTION;
  outlines.dmTTOption = kDownloadOutline;
  const struct {
    const char* what;
    const char* jobText;
    DEVMODEW* devmode;
  } fonts[] = {
      {"a resident font", kResidentLettersJob, nullptr},
      {"a font downloaded as glyph bitmaps", kLettersJob, nullptr},
      {"a font downloaded as outlines", kLettersJob, &outlines},
  };
  for (const auto& font : fonts) {
    SCOPED_TRACE(font.what);
    const rendering::Page plain = RenderedPage(PrintWith({}, font.jobText, font.devmode));
    const auto ink = rendering::InkBounds(plain);
    ASSERT_TRUE(ink.has_value());
    const int w = ink->right - ink->left - 1, h = ink->bottom - ink->top - 1;
    const struct {
      const char* what;
      PrinterValues values;
      rendering::Page expected;
    } cases[] = {
        {"upside down", {{kPdlPageTransformValue, 180}}, rendering::Turned(plain, 2)},
        {"mirrored", {{kPdlPageMirrorValue, 1}}, rendering::Mirrored(plain)},
        {"mirrored upside down",
         {{kPdlPageTransformValue, 180}, {kPdlPageMirrorValue, 1}},
         rendering::Turned(rendering::Mirrored(plain), 2)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const rendering::Page page = RenderedPage(PrintWith(c.values, font.jobText, font.devmode));
      const rendering::CellComparison cells =
          rendering::CompareCells(Ink(page, w, h), Ink(c.expected, w, h), 8, 48.0);
      EXPECT_TRUE(cells.same) << cells.describe();
    }
  }
}

TEST(PageScale, AMirroredPagePrintsItsInkOnTheOtherSide) {
  XL_REQUIRE_RENDERER();
  const rendering::Page plain = RenderedPage(PrintWith({}));
  const rendering::Page mirrored = RenderedPage(PrintWith({{kPdlPageMirrorValue, 1}}));
  const auto plainInk = rendering::InkBounds(plain);
  const auto ink = rendering::InkBounds(mirrored);
  ASSERT_TRUE(plainInk.has_value());
  ASSERT_TRUE(ink.has_value());
  ASSERT_EQ(mirrored.width, plain.width);
  EXPECT_LT(plainInk->right, plain.width / 2) << "the plain page's ink is on its left";
  EXPECT_GT(ink->left, mirrored.width / 2) << "mirrored, it is on the right";
  EXPECT_NEAR(ink->right - ink->left, plainInk->right - plainInk->left, 2.0);
  EXPECT_NEAR(ink->top, plainInk->top, 2.0);
}

}  // namespace
