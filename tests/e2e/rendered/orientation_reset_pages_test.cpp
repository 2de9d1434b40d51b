// Pages after an orientation reset print as the same pages printed alone: the device reset
// before or between pages carries the document over and gives the new page its own geometry.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/rendered/printed_pages.h"

namespace {

// Near the far edges of each orientation (in 600-dot units), and a diagonal across the page.
constexpr char kLandscape[] =
    "rect 5500,300 6200,900 fill=solid:black\n"
    "rect 300,3900 900,4400 fill=solid:black\n"
    "line 300,300 6200,4400 pen=12\n";
constexpr char kPortrait[] =
    "rect 3900,300 4400,900 fill=solid:black\n"
    "rect 300,5600 900,6200 fill=solid:black\n"
    "line 300,300 4400,6200 pen=12\n";
constexpr char kOther[] = "rect 1000,1000 2000,2000 fill=solid:black\n";

constexpr int kCell = 8;            // pixels at 50 dpi: about 4 mm
constexpr double kTolerance = 4.0;  // levels of a cell's mean

std::string Page(const char* orientation, const char* content) {
  return std::string("page") + (orientation[0] != 0 ? std::string(" orientation=") + orientation : "") + "\n" + content;
}

rendering::Page Alone(const printed::Model& model, const char* orientation, const char* content) {
  printed::PrintOptions options;
  options.settings.push_back({"orientation", orientation});
  rendering::RenderedJob job = printed::PrintAndRender(model, Page("", content), options);
  EXPECT_TRUE(job.ok()) << job.error;
  EXPECT_EQ(job.pages.size(), 1u);
  return job.pages.empty() ? rendering::Page{} : job.pages[0];
}

TEST(OrientationResetPages, PagesAfterResetsEqualThePagesPrintedAlone) {
  XL_REQUIRE_RENDERER();
  const struct {
    const char* name;
    std::string job;
    size_t page;              // the page compared
    const char* orientation;  // of the page printed alone
    const char* content;
  } kCases[] = {
      {"a first page in landscape", Page("landscape", kLandscape), 0, "landscape", kLandscape},
      {"landscape after portrait", Page("", kOther) + Page("landscape", kLandscape), 1, "landscape", kLandscape},
      {"portrait after landscape", Page("landscape", kOther) + Page("portrait", kPortrait), 1, "portrait", kPortrait},
      {"portrait after two resets", Page("", kOther) + Page("landscape", kOther) + Page("portrait", kPortrait), 2,
       "portrait", kPortrait},
      {"landscape after two resets", Page("landscape", kOther) + Page("portrait", kOther) + Page("landscape", kLandscape),
       2, "landscape", kLandscape},
  };
  for (const printed::Model& model : printed::kMainModels) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(model.id) + ": " + c.name);
      const rendering::RenderedJob job = printed::PrintAndRender(model, c.job);
      ASSERT_TRUE(job.ok()) << job.error;
      ASSERT_GT(job.pages.size(), c.page);
      const rendering::Page alone = Alone(model, c.orientation, c.content);
      const rendering::CellComparison same = rendering::CompareCells(job.pages[c.page], alone, kCell, kTolerance);
      EXPECT_TRUE(same.same) << same.describe();
      // Both show what was drawn near the far corners, not only the same loss.
      const bool landscape = std::string(c.orientation) == "landscape";
      const rendering::Page view = landscape ? printed::LandscapeView(alone) : alone;
      const int dpi = 600;
      for (const rendering::Region& drawn :
           landscape ? std::vector<rendering::Region>{{5500, 300, 6200, 900}, {300, 3900, 900, 4400}}
                     : std::vector<rendering::Region>{{3900, 300, 4400, 900}, {300, 5600, 900, 6200}}) {
        EXPECT_TRUE(rendering::HasInk(view, view.FromDots(drawn, dpi)))
            << "nothing at " << drawn.left << "," << drawn.top;
      }
    }
  }
}

// A job that starts in landscape and the same job printed with --orientation landscape.
TEST(OrientationResetPages, AJobStartingInLandscapeEqualsTheLandscapeJob) {
  XL_REQUIRE_RENDERER();
  for (const printed::Model& model : printed::kMainModels) {
    SCOPED_TRACE(model.id);
    const rendering::RenderedJob started =
        printed::PrintAndRender(model, Page("landscape", kLandscape) + Page("", kOther));
    printed::PrintOptions landscape;
    landscape.settings.push_back({"orientation", "landscape"});
    const rendering::RenderedJob set = printed::PrintAndRender(model, Page("", kLandscape) + Page("", kOther), landscape);
    ASSERT_TRUE(started.ok()) << started.error;
    ASSERT_TRUE(set.ok()) << set.error;
    ASSERT_EQ(started.pages.size(), 2u);
    ASSERT_EQ(set.pages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const rendering::CellComparison same = rendering::CompareCells(started.pages[i], set.pages[i], kCell, kTolerance);
      EXPECT_TRUE(same.same) << "page " << i + 1 << ": " << same.describe();
    }
  }
}

}  // namespace
