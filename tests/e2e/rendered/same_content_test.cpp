// The same content printed two ways gives the same page: held or not, through the DDI filter
// and the add-ins or not, and through the page transform turned or plain.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/rendered/printed_pages.h"
#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/model_catalogue.h"
#include "tools/xlprint/sample_job.h"

namespace {

// Solid shapes, both kinds of text, an image and a stroke-and-fill through a complex clip: what
// every variant must print in the same place.
constexpr char kJob[] = R"(document "same content"
page
rect 600,600 1800,1200 fill=solid:black
line 600,1500 4000,2100 pen=16
text 600,2600 font=device:Courier size=18 "Device font text"
text 600,3000 font="Liberation Sans" size=18 "TrueType font text"
image file=builtin:gradient 2400,3400 size=1200x800
clip rect=600,4500,1800,5400 rect=2400,4500,3600,5400
polygon 500,4400 3700,4400 3700,5500 500,5500 pen=12 fill=solid:#808080
clip none
page orientation=landscape
rect 600,600 2400,1200 fill=solid:black
text 600,2000 font="Liberation Serif" size=24 "Second page, landscape"
)";

TEST(SameContent, HeldAndUnheldJobsPrintTheSamePages) {
  XL_REQUIRE_RENDERER();
  for (const printed::Model& model : printed::kMainModels) {
    printed::PrintOptions held, unheld;
    held.settings.push_back({"hold", "on"});
    unheld.settings.push_back({"hold", "off"});
    printed::ExpectSamePages(printed::PrintAndRender(model, kJob, held), printed::PrintAndRender(model, kJob, unheld),
                             std::string(model.id) + " held");
  }
}

TEST(SameContent, TheDdiFilterAndTheAddinsChangeNoPage) {
  XL_REQUIRE_RENDERER();
  for (const printed::Model& model : printed::kMainModels) {
    printed::PrintOptions plain, filtered, addins;
    plain.settings.push_back({"ddi-filter", "off"});
    filtered.settings.push_back({"ddi-filter", "on"});
    addins.settings.push_back({"ddi-filter", "off"});
    addins.addins = {u"PGOBSERV.ZPI", u"PJLCMNT.ZPI"};
    const rendering::RenderedJob reference = printed::PrintAndRender(model, kJob, plain);
    printed::ExpectSamePages(printed::PrintAndRender(model, kJob, filtered), reference, std::string(model.id) + " filter");
    printed::ExpectSamePages(printed::PrintAndRender(model, kJob, addins), reference, std::string(model.id) + " add-ins");
  }
}

// Turned through the page transform the page prints as the plain page, turned: the driver turns
// the page a quarter and the printer, told it is landscape, turns it another quarter, so the
// sheet shows the plain page upside down. The transform turns the page GDI is shown (the
// printable area), so the two are compared by what they print, not by where on the sheet.
// Rendered fine enough that a screened image keeps its tone, in cells of a sixth of an inch: an
// edge a pixel off, or a halftone screen that runs the other way, stays within the tolerance; a
// lost or misplaced item does not.
constexpr int kTurnedResolution = 300;
constexpr int kTurnedCell = 50;
constexpr double kTurnedTolerance = 24.0;

TEST(SameContent, TheTurnedPageIsThePlainPageTurned) {
  XL_REQUIRE_RENDERER();
  const std::string page = std::string(kJob).substr(0, std::string(kJob).find("page orientation"));
  for (const printed::Model& model : printed::kMainModels) {
    SCOPED_TRACE(model.id);
    // The filter module takes the device's GDI information over and leaves the page untransformed.
    printed::PrintOptions plain, turned;
    plain.settings.push_back({"ddi-filter", "off"});
    turned.settings.push_back({"ddi-filter", "off"});
    turned.pageTransform = 90;
    const rendering::RenderedJob a = printed::PrintAndRender(model, page, plain, kTurnedResolution);
    const rendering::RenderedJob b = printed::PrintAndRender(model, page, turned, kTurnedResolution);
    ASSERT_TRUE(a.ok()) << a.error;
    ASSERT_TRUE(b.ok()) << b.error;
    ASSERT_EQ(a.pages.size(), 1u);
    ASSERT_EQ(b.pages.size(), 1u);
    const rendering::Page upsideDown = rendering::Turned(a.pages[0], 2);
    const auto inkA = rendering::InkBounds(upsideDown), inkB = rendering::InkBounds(b.pages[0]);
    ASSERT_TRUE(inkA && inkB);
    EXPECT_NEAR(inkA->right - inkA->left, inkB->right - inkB->left, 3);
    EXPECT_NEAR(inkA->bottom - inkA->top, inkB->bottom - inkB->top, 3);
    // Whole cells only: in a sliver of a cell at the crop's edge an edge a pixel off weighs as
    // much as a lost item.
    const int w = std::min(inkA->right - inkA->left, inkB->right - inkB->left) / kTurnedCell * kTurnedCell;
    const int h = std::min(inkA->bottom - inkA->top, inkB->bottom - inkB->top) / kTurnedCell * kTurnedCell;
    const rendering::CellComparison same = rendering::CompareCells(
        rendering::Cropped(upsideDown, {inkA->left, inkA->top, inkA->left + w, inkA->top + h}),
        rendering::Cropped(b.pages[0], {inkB->left, inkB->top, inkB->left + w, inkB->top + h}), kTurnedCell, kTurnedTolerance);
    EXPECT_TRUE(same.same) << same.describe();
  }
}

// The sample job on every sample model the driver directory describes: each page renders.
TEST(SameContent, TheSampleJobRendersOnEverySampleModel) {
  XL_REQUIRE_RENDERER();
  std::vector<PrinterModel> models;
  std::string error;
  ASSERT_TRUE(ListPrinterModels(DefaultDriverDirectory(), &models, &error)) << error;
  ASSERT_GE(models.size(), 20u);
  for (const PrinterModel& m : models) {
    SCOPED_TRACE(m.id);
    const printed::Model model{m.dataFile.c_str(), m.dataFile.c_str(), m.colour};
    printed::PrintOptions options;
    options.skipRefused = true;
    const rendering::RenderedJob job = printed::PrintAndRender(model, SampleJobText(), options, 30);
    ASSERT_TRUE(job.ok()) << job.error;
    ASSERT_EQ(job.pages.size(), 2u);
    // The first page's text and lines, the second page's images.
    for (const rendering::Page& page : job.pages) EXPECT_GT(rendering::InkPixels(page, {0, 0, page.width, page.height}), 500u);
  }
}

}  // namespace
