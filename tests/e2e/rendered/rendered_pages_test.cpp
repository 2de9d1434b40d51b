// The rendered-page library: what it hands the interpreter, what it reads back, and what its
// probes and comparisons say of known pixels.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plat/path_translation.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xlprint/print_job.h"
#include "tools/xlprint/sample_job.h"

namespace {

// gtest's ASSERT macros cannot be used in a function that returns a value, so a failed parse or
// print is only recorded here, and the caller gets whatever bytes the outcome holds, possibly
// none.
std::vector<uint8_t> PrintSample(const char* dataFile) {
  JobDescription job;
  std::string error;
  EXPECT_TRUE(ParseJobDescription(SampleJobText(), "sample", "", &job, &error)) << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"rendered pages";
  request.host.dataFile = XlUtf16FromUtf8(dataFile);
  request.play.skipRefused = true;
  PrintOutcome outcome;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  return std::vector<uint8_t>(outcome.bytes.begin(), outcome.bytes.end());
}

// The operator names of a decoded job, BeginPage's attributes listed with it.
std::vector<std::string> Listing(const xlstream::JobView& view) {
  std::vector<std::string> out;
  for (const xldump::Operator& op : view.operators()) {
    std::string line = op.name() != nullptr ? op.name() : "?";
    for (const xldump::Attribute& a : op.attributes) line += std::string(" ") + (a.name() != nullptr ? a.name() : "?");
    out.push_back(line);
  }
  return out;
}

// 2081 writes a PJL-framed job with BeginPage's ColorSpace; 2065 frames it in block packets.
TEST(PrinterBytes, UnframesAndDropsOnlyBeginPagesColorSpace) {
  for (const char* dataFile : {"KYQ2081.QMD", "KYQ2065.QMD"}) {
    SCOPED_TRACE(dataFile);
    const std::vector<uint8_t> job = PrintSample(dataFile);
    const xlstream::JobView original(job);
    ASSERT_TRUE(original.ok()) << original.errorText();
    std::string error;
    const std::vector<uint8_t> bytes = rendering::PrinterBytes(job, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    const xlstream::JobView printed(bytes);
    EXPECT_TRUE(printed.packets().empty()) << "the interpreter gets no job-attribute packets";
    const size_t pages = original.count("BeginPage");
    ASSERT_EQ(pages, 2u);
    // The block stream is what the packets carry. A job without packets has none, and then the
    // whole job is the base for the size check.
    const std::vector<uint8_t> carried = original.blockStream().empty() ? job : original.blockStream();
    // Each BeginPage loses four bytes: the value's type tag, its one-byte value, the attribute tag
    // and the attribute id. Two pages make the output 8 bytes shorter.
    EXPECT_EQ(bytes.size(), carried.size() - 4 * pages);

    std::vector<std::string> expected = Listing(original);
    // The expected listing is the original's with the 11 characters of " ColorSpace" cut from each
    // BeginPage line. A ColorSpace listed with another operator stays in, so dropping that one too
    // would fail the comparison.
    for (std::string& line : expected) {
      if (line.rfind("BeginPage ", 0) == 0) {
        const size_t at = line.find(" ColorSpace");
        ASSERT_NE(at, std::string::npos) << line;
        line.erase(at, 11);
      }
    }
    EXPECT_EQ(Listing(printed), expected);
  }
}

TEST(PrinterBytes, RefusesAColorSpaceItCannotDropCleanly) {
  std::vector<uint8_t> job = PrintSample("KYQ2081.QMD");
  const xlstream::JobView view(job);
  const xldump::Attribute* colorSpace = view.first("BeginPage")->find("ColorSpace");
  ASSERT_NE(colorSpace, nullptr);
  // The attribute's offset is that of its value's type tag. Changing the tag to uint16 and
  // inserting a zero after the old value turns c0 NN into c1 NN 00, low byte first, so the value
  // is still NN but takes one byte more.
  job[colorSpace->offset] = 0xC1;  // the same value as a uint16: not the four bytes to drop
  job.insert(job.begin() + static_cast<std::ptrdiff_t>(colorSpace->offset) + 2, 0x00);
  std::string error;
  EXPECT_TRUE(rendering::PrinterBytes(job, &error).empty());
  EXPECT_NE(error.find("not c0 NN f8 03"), std::string::npos) << error;
}

TEST(Render, EveryPageOfAMonoAndAPacketFramedColourJob) {
  XL_REQUIRE_RENDERER();
  for (const auto& [dataFile, colour] : {std::pair{"KYQ2048.QMD", false}, std::pair{"KYQ2065.QMD", true}}) {
    SCOPED_TRACE(dataFile);
    const rendering::RenderedJob rendered = rendering::Render(PrintSample(dataFile), {.resolution = 50, .colour = colour});
    ASSERT_TRUE(rendered.ok()) << rendered.error;
    ASSERT_EQ(rendered.pages.size(), 2u);
    for (const rendering::Page& page : rendered.pages) {
      EXPECT_EQ(page.channels, colour ? 3 : 1);
      EXPECT_EQ(page.resolution, 50);
      // A4 or Letter at 50 pixels an inch.
      EXPECT_NEAR(page.width, 420, 10);
      // A4 comes to about 413 by 585 pixels and Letter to 425 by 550; the two tolerances are wide
      // enough for both.
      EXPECT_NEAR(page.height, 570, 20);
      EXPECT_TRUE(rendering::InkBounds(page).has_value());
    }
  }
}

TEST(Render, AnInterpreterErrorIsAFailureWithItsReport) {
  XL_REQUIRE_RENDERER();
  std::vector<uint8_t> job = PrintSample("KYQ2048.QMD");
  const xlstream::JobView view(job);
  const xldump::Operator* end = view.first("EndPage");
  ASSERT_NE(end, nullptr);
  // An operator tag is a single byte, so overwriting it moves nothing that follows; the stream
  // goes wrong in the order of its operators, not in its encoding.
  job[end->offset] = 0x41;  // BeginSession inside the page
  const rendering::RenderedJob rendered = rendering::Render(job);
  EXPECT_FALSE(rendered.ok());
  EXPECT_NE(rendered.error.find("PCL XL error"), std::string::npos) << rendered.error;
  EXPECT_NE(rendered.error.find("Error:"), std::string::npos) << rendered.error;
}

// A fatal failure returns from the function it occurs in. With the macro in a function of its own,
// EXPECT_FATAL_FAILURE can take the call as one statement.
void RequireRenderer() { XL_REQUIRE_RENDERER(); }

// Points XL_RENDERER at a path that does not exist while a test runs, then puts it and CI back.
// The environment belongs to the whole process, so without TearDown later tests would inherit both
// changes. A variable that was not set is kept as an empty optional and unset again, not set to an
// empty string.
class WithoutRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string before setenv runs, since the pointer from getenv may not
    // outlive a change to the environment.
    if (const char* r = std::getenv("XL_RENDERER")) saved_renderer_ = r;
    if (const char* ci = std::getenv("CI")) saved_ci_ = ci;
    setenv("XL_RENDERER", "/nonexistent/interpreter", 1);
  }
  void TearDown() override {
    Restore("XL_RENDERER", saved_renderer_);
    Restore("CI", saved_ci_);
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  std::optional<std::string> saved_renderer_, saved_ci_;
};

TEST_F(WithoutRenderer, ContinuousIntegrationFailsWhereATestWouldSkip) {
  const std::optional<std::string> missing = rendering::RendererMissing();
  ASSERT_TRUE(missing.has_value());
  EXPECT_NE(missing->find("/nonexistent/interpreter"), std::string::npos) << *missing;
  EXPECT_FALSE(rendering::Render(PrintSample("KYQ2048.QMD")).ok());
  // CI is set only for this last step, which needs a failure rather than a skip; TearDown restores
  // it even if an earlier ASSERT ends the test.
  setenv("CI", "true", 1);
  EXPECT_FATAL_FAILURE(RequireRenderer(), "CI=true and the page interpreter is missing");
}

// Pixels made by hand: a white gray page with one dark block.
rendering::Page Blank(int width, int height, int channels = 1) {
  rendering::Page page;
  page.width = width;
  page.height = height;
  page.channels = channels;
  page.resolution = 100;
  page.pixels.assign(static_cast<size_t>(width) * height * channels, 255);
  return page;
}

// The right and bottom edges are exclusive. Nothing is clamped, so the region must lie within the
// page, and `value` needs one byte for each channel: a longer list would spill into the next
// pixel.
void Fill(rendering::Page* page, const rendering::Region& r, std::initializer_list<uint8_t> value) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      std::copy(value.begin(), value.end(), &page->pixels[(static_cast<size_t>(y) * page->width + x) * page->channels]);
}

TEST(PageProbes, InkBoundsAndRegions) {
  rendering::Page page = Blank(100, 80);
  EXPECT_FALSE(rendering::InkBounds(page).has_value());
  Fill(&page, {10, 20, 30, 25}, {0});
  // A single pixel one level below the threshold still counts as ink, and it alone moves the right
  // and bottom bounds to 51.
  Fill(&page, {50, 50, 51, 51}, {rendering::kInkLevel - 1});
  const auto bounds = rendering::InkBounds(page);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->left, 10);
  EXPECT_EQ(bounds->top, 20);
  EXPECT_EQ(bounds->right, 51);
  EXPECT_EQ(bounds->bottom, 51);
  EXPECT_EQ(rendering::InkPixels(page, {0, 0, 100, 80}), 20u * 5 + 1);
  // Columns 30 to 49 lie exactly between the two marks, so this holds only if the left edge is
  // inclusive and the right edge exclusive.
  EXPECT_TRUE(rendering::IsBlank(page, {30, 0, 50, 80}));
  EXPECT_TRUE(rendering::HasInk(page, {-50, -50, 11, 21})) << "a region is clamped to the page";
  // 600-dot units onto 100 pixels an inch: 60..185 dots is pixels 10..31 (rounded outwards).
  const rendering::Region r = page.FromDots({60, 120, 185, 150}, 600);
  // At 100 pixels to 600 dots, 60 dots is pixel 10 and 185 dots is 30.83, taken up to 31; 120 and
  // 150 dots fall exactly on 20 and 25.
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 31);
  EXPECT_EQ(r.bottom, 25);
}

TEST(PageProbes, MeanRgbOfGrayAndColourPages) {
  rendering::Page colour = Blank(10, 10, 3);
  Fill(&colour, {0, 0, 5, 10}, {255, 0, 0});
  const rendering::Rgb mean = rendering::MeanRgb(colour, {0, 0, 10, 10});
  EXPECT_DOUBLE_EQ(mean.r, 255);
  // Half the pixels are pure red and half white, so green and blue average (0 + 255) / 2. The gray
  // page below gives (55 + 255) / 2 = 155 in the channels checked.
  EXPECT_DOUBLE_EQ(mean.g, 127.5);
  EXPECT_DOUBLE_EQ(mean.b, 127.5);
  rendering::Page gray = Blank(4, 4);
  Fill(&gray, {0, 0, 4, 2}, {55});
  const rendering::Rgb g = rendering::MeanRgb(gray, {0, 0, 4, 4});
  EXPECT_DOUBLE_EQ(g.r, 155);
  EXPECT_DOUBLE_EQ(g.b, 155);
}

TEST(PageProbes, CellsNameTheWorstCell) {
  rendering::Page a = Blank(64, 48), b = Blank(64, 48);
  Fill(&b, {40, 16, 41, 17}, {255 - 64});  // one pixel of a cell of 8x8: 1 level off
  Fill(&b, {17, 33, 21, 37}, {0});        // 16 black pixels: 63.75 levels off
  rendering::CellComparison c = rendering::CompareCells(a, b, 8, 2.0);
  EXPECT_FALSE(c.same);
  // The worst cell is named by its top-left pixel, not by its index: the block at 17,33 lies
  // wholly in the cell that starts at 16,32.
  EXPECT_EQ(c.cellX, 16);
  EXPECT_EQ(c.cellY, 32);
  EXPECT_DOUBLE_EQ(c.worst, 63.75);
  EXPECT_NE(c.describe().find("(16, 32)"), std::string::npos) << c.describe();
  // One 48-pixel cell now holds both marks: (64 + 16 * 255) / 2304 is about 1.8 levels, under the
  // limit of 6.
  EXPECT_TRUE(rendering::CompareCells(a, b, 48, 6.0).same) << "larger cells average the block away";
  // No pixel difference can exceed 255, so only the differing page sizes can make this comparison
  // fail.
  EXPECT_FALSE(rendering::CompareCells(a, Blank(48, 64), 8, 255).same);
  EXPECT_TRUE(rendering::CompareCells(a, b, 8, 255).reason.empty());
}

TEST(PageProbes, TurnedPages) {
  rendering::Page page = Blank(30, 20);
  Fill(&page, {25, 0, 30, 5}, {0});  // top right
  const rendering::Page left = rendering::Turned(page, 1);
  EXPECT_EQ(left.width, 20);
  EXPECT_EQ(left.height, 30);
  EXPECT_TRUE(rendering::HasInk(left, {0, 0, 5, 5})) << "counter-clockwise: the top right goes to the top left";
  const rendering::Page right = rendering::Turned(page, 3);
  EXPECT_TRUE(rendering::HasInk(right, {15, 25, 20, 30})) << "clockwise: the top right goes to the bottom right";
  const rendering::Page down = rendering::Turned(page, 2);
  EXPECT_TRUE(rendering::HasInk(down, {0, 15, 5, 20}));
  // One turn and three more make a full circle; cells of one pixel with no tolerance demand the
  // exact page back.
  EXPECT_TRUE(rendering::CompareCells(rendering::Turned(left, 3), page, 1, 0).same);
  // The crop is cut to the page, leaving columns 20 to 29 and rows 0 to 9, so the 5 by 5 block
  // survives whole.
  const rendering::Page corner = rendering::Cropped(page, {20, -5, 40, 10});
  EXPECT_EQ(corner.width, 10);
  EXPECT_EQ(corner.height, 10);
  EXPECT_EQ(rendering::InkPixels(corner, {0, 0, 20, 10}), 25u);
}

}  // namespace
