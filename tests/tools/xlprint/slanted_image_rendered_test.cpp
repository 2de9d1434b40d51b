// A slanted image prints on the vector path, whose surface does not hook the parallelogram blit,
// as the independent interpreter renders it: ink inside the parallelogram and within the clip,
// paper beside its slanted edges and where the clip cuts it, and the page as the raster path
// prints it (its surface hooks the blit and its renderer draws it on the band).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "support/rendering/rendered_pages.h"
#include "tools/xlprint/print_job.h"

namespace {

constexpr int kDeviceDpi = 600;
// A parallelogram with its top edge from (600, 600) to (1800, 600) and its bottom edge from
// (1100, 1500) to (2300, 1500), a band of rows 1000 to 1150 clipped out of it.
constexpr const char* kJob =
    "page\n"
    "clip rect=0,0,2400,1000 rect=0,1150,2400,3400\n"
    "image file=builtin:gradient 600,600 size=1200x900 skew=500\n";
// A cell of a twelfth of an inch. Both paths hand the printer the engine's pixels of the
// parallelogram and the printer screens them alike: measured, the rendered pages agree exactly on
// these models; the tolerance, in levels of a cell's mean, leaves room for a screen's phase or an
// edge pixel rounded the other way, far below the image's own levels against paper.
constexpr int kCell = 50;
constexpr double kTolerance = 8.0;

struct Printed {
  rendering::RenderedJob pages;
  POINTL corner{0, 0};
  PlayResult played;
};

Printed Print(const char* dataFile, const char* raster) {
  Printed printed;
  JobDescription job;
  std::string error;
  EXPECT_TRUE(ParseJobDescription(kJob, "slanted", "", &job, &error)) << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"slanted image";
  request.host.dataFile = XlUtf16FromUtf8(dataFile);
  request.settings = {{"paper", "A6"}};
  if (raster != nullptr) request.settings.push_back({"raster", raster});
  PrintOutcome outcome;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  printed.played = outcome.played;
  printed.corner = outcome.physicalOffset;
  const std::vector<uint8_t> bytes(outcome.bytes.begin(), outcome.bytes.end());
  printed.pages = rendering::Render(bytes, {.resolution = kDeviceDpi});
  return printed;
}

rendering::Region OnPage(const rendering::Page& page, const Printed& printed, const rendering::Region& dots) {
  return page.FromDots({dots.left + printed.corner.x, dots.top + printed.corner.y, dots.right + printed.corner.x,
                        dots.bottom + printed.corner.y},
                       kDeviceDpi);
}

class SlantedImage : public testing::TestWithParam<const char*> {};

TEST_P(SlantedImage, PrintsInsideTheParallelogramAndTheClipAsTheRasterPathPrintsIt) {
  XL_REQUIRE_RENDERER();
  const Printed vector = Print(GetParam(), nullptr);
  EXPECT_EQ(vector.played.itemsDrawn, 1u);
  ASSERT_TRUE(vector.pages.ok()) << vector.pages.error;
  ASSERT_EQ(vector.pages.pages.size(), 1u);
  const rendering::Page& page = vector.pages.pages[0];
  // Regions in the job's dots, each well away from the edges.
  const struct {
    rendering::Region dots;
    bool inked;
    const char* what;
  } kProbes[] = {
      {{900, 700, 1700, 950}, true, "inside, above the clipped band"},
      {{1400, 1200, 2000, 1450}, true, "inside, below the clipped band"},
      {{1250, 1020, 1750, 1130}, false, "inside, in the clipped band"},
      {{620, 1250, 900, 1480}, false, "left of the slanted left edge"},
      {{1950, 620, 2250, 800}, false, "right of the slanted right edge"},
  };
  for (const auto& p : kProbes) {
    const rendering::Rgb mean = rendering::MeanRgb(page, OnPage(page, vector, p.dots));
    if (p.inked) {
      EXPECT_LT(mean.r, 240.0) << p.what;
    } else {
      EXPECT_TRUE(rendering::IsBlank(page, OnPage(page, vector, p.dots))) << p.what;
    }
  }

  const Printed raster = Print(GetParam(), "256,24");
  ASSERT_TRUE(raster.pages.ok()) << raster.pages.error;
  ASSERT_EQ(raster.pages.pages.size(), 1u);
  const rendering::CellComparison cells = rendering::CompareCells(page, raster.pages.pages[0], kCell, kTolerance);
  EXPECT_TRUE(cells.same) << cells.describe();
}

// The mono and the colour model framed in PJL, and a packet-framed colour model.
INSTANTIATE_TEST_SUITE_P(Models, SlantedImage, testing::Values("KYQ2048.QMD", "KYQ2081.QMD", "KYQ2065.QMD"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(3, 4);
                         });

}  // namespace
