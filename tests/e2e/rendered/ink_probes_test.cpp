// Ink where something was drawn and nothing where nothing was, at the places the job gave: the
// corners of the printable area on each paper and orientation, a line across the page from
// points off it, text in a device font and in a TrueType font, an image through a clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "plat/spooler.h"
#include "tests/e2e/rendered/printed_pages.h"
#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/job_description.h"
#include "tools/xlprint/job_player.h"

namespace {

constexpr int kDpi = 600;         // the job's units
constexpr int kResolution = 100;  // of the rendered pages
constexpr int kCorner = 300;      // dots: the side of a corner rectangle inside the page

struct Sheet {
  const char* paper;
  const char* orientation;
};
constexpr Sheet kSheets[] = {{"A4", "portrait"}, {"A4", "landscape"}, {"Letter", "portrait"}, {"Letter", "landscape"}};

// The page as drawn: a landscape page turned back so that job coordinates read along it.
rendering::Page AsDrawn(const rendering::Page& page, const Sheet& sheet) {
  return std::string(sheet.orientation) == "landscape" ? printed::LandscapeView(page) : page;
}

rendering::Page PrintOne(const printed::Model& model, const Sheet& sheet, const std::string& items) {
  printed::PrintOptions options;
  options.settings = {{"paper", sheet.paper}, {"orientation", sheet.orientation}};
  const rendering::RenderedJob job = printed::PrintAndRender(model, "page\n" + items, options, kResolution);
  EXPECT_TRUE(job.ok()) << job.error;
  EXPECT_EQ(job.pages.size(), 1u);
  return job.pages.empty() ? rendering::Page{} : AsDrawn(job.pages[0], sheet);
}

// A pixel square of `r` around a point.
rendering::Region Around(int x, int y, int r = 2) { return {x - r, y - r, x + r + 1, y + r + 1}; }

// The printable area as it prints: a fill of far more than the page, clipped to it. Its size in
// dots gives the device page the job draws on.
struct Printable {
  rendering::Region pixels;
  int widthDots = 0, heightDots = 0;
};
Printable FindPrintable(const printed::Model& model, const Sheet& sheet) {
  const rendering::Page page = PrintOne(model, sheet, "rect -20000,-20000 40000,40000 fill=solid:black\n");
  Printable p;
  const auto ink = rendering::InkBounds(page);
  EXPECT_TRUE(ink.has_value());
  if (!ink) return p;
  p.pixels = *ink;
  p.widthDots = (ink->right - ink->left) * kDpi / kResolution;
  p.heightDots = (ink->bottom - ink->top) * kDpi / kResolution;
  return p;
}

TEST(InkProbes, RectanglesReachEveryCornerOfThePrintableArea) {
  XL_REQUIRE_RENDERER();
  for (const printed::Model& model : printed::kMainModels) {
    for (const Sheet& sheet : kSheets) {
      SCOPED_TRACE(std::string(model.id) + " " + sheet.paper + " " + sheet.orientation);
      const Printable p = FindPrintable(model, sheet);
      // The printable area is the sheet less margins of a fraction of an inch, in the sheet's own
      // orientation: never the area of the other orientation or of another paper.
      const rendering::Page sheetPage = PrintOne(model, sheet, "");
      EXPECT_LE(sheetPage.width - (p.pixels.right - p.pixels.left), kResolution / 2);
      EXPECT_LE(sheetPage.height - (p.pixels.bottom - p.pixels.top), kResolution / 2);
      ASSERT_GT(p.widthDots, 3000);
      ASSERT_GT(p.heightDots, 3000);
      // Each rectangle runs from inside the page over its edges: only the clip at the page's
      // edge ends it.
      const int right = p.widthDots - kCorner, bottom = p.heightDots - kCorner, far = 20000;
      const std::string items = "rect -600,-600 " + std::to_string(kCorner) + "," + std::to_string(kCorner) +
                                " fill=solid:black\n" + "rect " + std::to_string(right) + ",-600 " + std::to_string(far) +
                                "," + std::to_string(kCorner) + " fill=solid:black\n" + "rect -600," +
                                std::to_string(bottom) + " " + std::to_string(kCorner) + "," + std::to_string(far) +
                                " fill=solid:black\n" + "rect " + std::to_string(right) + "," + std::to_string(bottom) +
                                " " + std::to_string(far) + "," + std::to_string(far) + " fill=solid:black\n";
      const rendering::Page page = PrintOne(model, sheet, items);
      const rendering::Region& a = p.pixels;
      const int inset = 3;  // pixels inside each corner
      for (const auto& [x, y] : {std::pair{a.left + inset, a.top + inset}, std::pair{a.right - 1 - inset, a.top + inset},
                                 std::pair{a.left + inset, a.bottom - 1 - inset},
                                 std::pair{a.right - 1 - inset, a.bottom - 1 - inset}}) {
        EXPECT_TRUE(rendering::HasInk(page, Around(x, y))) << "no ink at the corner pixel " << x << "," << y;
      }
      // Nothing between them, and nothing outside the printable area.
      const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
      EXPECT_TRUE(rendering::IsBlank(page, {cx - 100, cy - 100, cx + 100, cy + 100}));
      EXPECT_TRUE(rendering::IsBlank(page, {a.right, 0, page.width, page.height}));
      EXPECT_TRUE(rendering::IsBlank(page, {0, a.bottom, page.width, page.height}));
    }
  }
}

TEST(InkProbes, ALineFromPointsOffThePageCrossesIt) {
  XL_REQUIRE_RENDERER();
  for (const printed::Model& model : printed::kMainModels) {
    for (const Sheet& sheet : {kSheets[0], kSheets[1]}) {
      SCOPED_TRACE(std::string(model.id) + " " + sheet.orientation);
      const rendering::Page page = PrintOne(model, sheet, "line -6000,-6000 20000,20000 pen=24\n");
      // Along the diagonal x = y, wherever it lies on the page; off it nothing.
      for (const int d : {2000, 3000, 4000}) {
        const int at = d * kResolution / kDpi;
        EXPECT_TRUE(rendering::HasInk(page, Around(at, at))) << "no line at " << d;
        EXPECT_TRUE(rendering::IsBlank(page, Around(at + 60, at))) << "ink beside the line at " << d;
      }
    }
  }
}

// GDI is told where on the sheet the device page lies (the physical offset of its corner); the
// device's (0, 0) prints there, on either orientation, and not at the sheet's corner.
TEST(InkProbes, TheDevicesCornerPrintsAtTheOffsetGdiIsTold) {
  XL_REQUIRE_RENDERER();
  for (const printed::Model& model : printed::kMainModels) {
    for (const bool landscape : {false, true}) {
      SCOPED_TRACE(std::string(model.id) + (landscape ? " landscape" : " portrait"));
      DriverHostSetup setup;
      setup.driverDir = DefaultDriverDirectory();
      setup.printerName = u"device corner";
      setup.dataFile = XlUtf16FromUtf8(model.dataFile);
      DEVMODEW devmode{};
      devmode.dmSize = sizeof devmode;
      devmode.dmFields = DM_ORIENTATION;
      devmode.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      DriverHost host;
      std::string error;
      ASSERT_TRUE(host.Open(setup, &error)) << error;
      ASSERT_TRUE(host.EnableDevice(&devmode, &error)) << error;
      const POINTL offset = host.gdiInfo().ptlPhysOffset;
      ASSERT_GT(offset.x, 0) << "the model has a margin";
      ASSERT_GT(offset.y, 0) << "the model has a margin";
      JobDescription job;
      ASSERT_TRUE(ParseJobDescription(std::string("page") + (landscape ? " orientation=landscape" : "") +
                                          "\nrect 0,0 600,600 fill=solid:black\n",
                                      "device corner", "", &job, &error))
          << error;
      PlayResult played;
      ASSERT_TRUE(PlayJob(host, job, PlayOptions{}, &played, &error)) << error;
      const std::vector<BYTE> bytes = host.JobBytes();
      const rendering::RenderedJob rendered = rendering::Render(bytes, {.resolution = kResolution});
      ASSERT_TRUE(rendered.ok()) << rendered.error;
      ASSERT_EQ(rendered.pages.size(), 1u);
      const rendering::Page page = landscape ? printed::LandscapeView(rendered.pages[0]) : rendered.pages[0];
      const auto ink = rendering::InkBounds(page);
      ASSERT_TRUE(ink.has_value());
      EXPECT_NEAR(ink->left, offset.x * kResolution / double(kDpi), 1.0);
      EXPECT_NEAR(ink->top, offset.y * kResolution / double(kDpi), 1.0);
      EXPECT_NEAR(ink->right - ink->left, 600 * kResolution / kDpi, 1.0);
    }
  }
}

TEST(InkProbes, TextAndAClippedImageLandWhereTheyWereDrawn) {
  XL_REQUIRE_RENDERER();
  const Sheet portrait = kSheets[0];
  const std::string items =
      "text 600,1000 font=device:Courier size=24 \"DEVICE\"\n"
      "text 600,2000 font=\"Liberation Sans\" size=24 \"TRUETYPE\"\n"
      "clip rect=2400,3000,3000,3600\n"
      "image file=builtin:gradient 1800,2600 size=1800x1400\n"
      "clip none\n";
  for (const printed::Model& model : printed::kMainModels) {
    SCOPED_TRACE(model.id);
    const rendering::Page page = PrintOne(model, portrait, items);
    // The job's dots from the device page's corner, where the printable area prints.
    const rendering::Region corner = FindPrintable(model, portrait).pixels;
    auto dots = [&](const rendering::Region& r) {
      return rendering::Region{corner.left + r.left * kResolution / kDpi, corner.top + r.top * kResolution / kDpi,
                               corner.left + r.right * kResolution / kDpi, corner.top + r.bottom * kResolution / kDpi};
    };
    // Each text on its baseline: ink in the band above it, none below its descenders or past
    // its end (six characters of 24 points are under 1400 dots).
    for (const int baseline : {1000, 2000}) {
      EXPECT_GT(rendering::InkPixels(page, dots({600, baseline - 200, 1800, baseline})), 100u) << baseline;
      EXPECT_TRUE(rendering::IsBlank(page, dots({600, baseline + 120, 2400, baseline + 400}))) << baseline;
      EXPECT_TRUE(rendering::IsBlank(page, dots({2400, baseline - 200, 4000, baseline}))) << baseline;
    }
    // The image only inside its clip.
    EXPECT_GT(rendering::InkPixels(page, dots({2420, 3020, 2980, 3580})), 100u);
    EXPECT_TRUE(rendering::IsBlank(page, dots({1800, 2600, 2380, 4000})));
    EXPECT_TRUE(rendering::IsBlank(page, dots({3020, 2600, 3600, 4000})));
    EXPECT_TRUE(rendering::IsBlank(page, dots({2400, 3620, 3000, 4000})));
  }
}

// TrueType text too large for a downloaded font goes out glyph by glyph as images: an L keeps
// its stem on the left, its foot along the bottom and nothing at its top right, as drawn; a
// glyph image read from the wrong place, shifted, flipped or turned, puts ink elsewhere.
TEST(InkProbes, LargeTrueTypeGlyphsPrintAsDrawn) {
  XL_REQUIRE_RENDERER();
  const Sheet portrait = kSheets[0];
  for (const printed::Model& model : printed::kMainModels) {
    SCOPED_TRACE(model.id);
    const rendering::Page page = PrintOne(model, portrait, "text 600,2400 font=\"Liberation Sans\" size=150 \"L\"\n");
    const auto ink = rendering::InkBounds(page);
    ASSERT_TRUE(ink.has_value());
    const int w = ink->right - ink->left, h = ink->bottom - ink->top;
    // About 900 by 550 dots: the L's cap height and width at 150 points.
    EXPECT_NEAR(h, 860 * kResolution / kDpi, 15);
    EXPECT_NEAR(w, 550 * kResolution / kDpi, 15);
    auto part = [&](double left, double top, double right, double bottom) {
      return rendering::Region{ink->left + int(left * w), ink->top + int(top * h), ink->left + int(right * w),
                               ink->top + int(bottom * h)};
    };
    EXPECT_TRUE(rendering::HasInk(page, part(0.0, 0.1, 0.1, 0.3))) << "no stem at the top left";
    EXPECT_TRUE(rendering::HasInk(page, part(0.0, 0.5, 0.1, 0.7))) << "no stem at the left";
    EXPECT_TRUE(rendering::HasInk(page, part(0.8, 0.92, 1.0, 1.0))) << "no foot at the bottom right";
    EXPECT_TRUE(rendering::IsBlank(page, part(0.4, 0.0, 1.0, 0.8))) << "ink at the top right";
  }
}

}  // namespace
