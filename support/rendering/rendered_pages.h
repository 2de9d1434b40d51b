// Rendered pages for tests: a job file printed by the independent PCL XL interpreter (gpcl6, the
// test oracle) into pixels, one page at a time, and what a test asks of those pixels.
//
//   TEST(Pages, Something) {
//     XL_REQUIRE_RENDERER();  // skipped without the interpreter; a failure when CI=true
//     const rendering::RenderedJob job = rendering::Render(bytes, {.resolution = 100});
//     ASSERT_TRUE(job.ok()) << job.error;   // an interpreter error is a failure with its message
//     const rendering::Page& page = job.pages[0];
//     EXPECT_TRUE(rendering::HasInk(page, page.FromDots({600, 600, 900, 900}, 600)));
//     EXPECT_TRUE(rendering::IsBlank(page, {0, 0, 50, 50}));
//     EXPECT_TRUE(rendering::CompareCells(page, other, 8, 6.0).same) << ...describe();
//   }
//
// What the interpreter is handed (PrinterBytes): the job as the printer would take it. A
// packet-framed job is unframed first (the PCL XL bytes its block packets carry, joined, read by
// the stream decoder); BeginPage's ColorSpace attribute, the colour models' deliberate departure
// from the published attribute lists, which the interpreter refuses, is dropped (its four bytes
// `c0 NN f8 03` inside BeginPage's attributes) and nothing else is touched.
//
// Pixels: gray (8-bit, 0 black .. 255 white) or RGB (8 bits a channel). Regions are in pixels of
// the rendered page, right and bottom exclusive, clamped to the page. A pixel holds ink when its
// darkest channel is below `kInkLevel`.
//
// The interpreter is found at the path the build gives (XL_RENDERER_PATH: the shared tools folder
// beside the repository, or beside the main checkout for a git worktree); the environment variable
// XL_RENDERER overrides it (an empty value: no interpreter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rendering {

inline constexpr int kInkLevel = 200;

struct Region {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct Rgb {
  double r = 0, g = 0, b = 0;
};

struct Page {
  int width = 0, height = 0;
  int channels = 1;   // 1 gray, 3 RGB
  int resolution = 0; // pixels an inch
  std::vector<uint8_t> pixels;  // rows top to bottom, `channels` bytes a pixel

  const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * channels]; }
  // A region given in dots of `dotsPerInch` (e.g. the job's device units), in this page's pixels.
  Region FromDots(const Region& dots, int dotsPerInch) const;
};

struct RenderOptions {
  int resolution = 100;
  bool colour = false;  // RGB pixels (ppmraw) instead of gray (pgmraw)
};

struct RenderedJob {
  std::string error;  // empty when every page rendered; the interpreter's report otherwise
  std::vector<Page> pages;
  bool ok() const { return error.empty(); }
};

// The reason the interpreter cannot be run (its path and what is wrong); nullopt when it can.
std::optional<std::string> RendererMissing();
// True when the environment says this is a continuous-integration run (CI=true): a test that
// needs the interpreter then fails without it instead of skipping.
bool InContinuousIntegration();

// The bytes handed to the interpreter (see above); `error` says why the job could not be
// unframed or decoded.
std::vector<uint8_t> PrinterBytes(std::span<const uint8_t> job, std::string* error);

// Renders every page of a job file's bytes.
RenderedJob Render(std::span<const uint8_t> job, const RenderOptions& options = {});
RenderedJob RenderFile(const std::string& path, const RenderOptions& options = {});

// For the end-to-end tests that print jobs: every page of `job` renders without an interpreter
// error, at least one page and no fewer than the stream's BeginPage operators. A void check:
// without the interpreter it marks the test skipped (a failure under CI=true) and the caller's
// other checks still run.
void ExpectRendersCleanly(std::span<const uint8_t> job, const std::string& what = "");

// Pages compared by cells: the mean of each `cell` x `cell` block of pixels (each channel) agrees
// within `tolerance` levels. Pages of different sizes or kinds never agree.
struct CellComparison {
  bool same = false;
  double worst = 0;           // largest difference of cell means found
  int cellX = 0, cellY = 0;   // top-left pixel of the worst cell
  std::string reason;         // why the pages could not be compared cell by cell
  std::string describe() const;
};
CellComparison CompareCells(const Page& a, const Page& b, int cell, double tolerance);

// The pixels of a region (clamped to the page), as a page of their own.
Page Cropped(const Page& page, const Region& region);

// The page turned a quarter counter-clockwise (`quarters` 1) or clockwise (3), or upside down (2).
Page Turned(const Page& page, int quarters);
// The page mirrored left to right.
Page Mirrored(const Page& page);

size_t InkPixels(const Page& page, const Region& region);
inline bool HasInk(const Page& page, const Region& region) { return InkPixels(page, region) > 0; }
inline bool IsBlank(const Page& page, const Region& region) { return InkPixels(page, region) == 0; }
// The smallest region holding every inked pixel; nullopt on a blank page.
std::optional<Region> InkBounds(const Page& page);
// Mean of a region per channel (a gray page gives the same value in all three).
Rgb MeanRgb(const Page& page, const Region& region);

}  // namespace rendering

// Skips the test, with the reason, when the interpreter cannot be run; under CI=true the test fails
// instead, so a continuous-integration run never passes pages nobody rendered.
#define XL_REQUIRE_RENDERER()                                                                   \
  do {                                                                                         \
    if (const std::optional<std::string> xl_renderer_missing_ = ::rendering::RendererMissing()) { \
      if (::rendering::InContinuousIntegration()) {                                            \
        FAIL() << "CI=true and the page interpreter is missing: " << *xl_renderer_missing_;     \
      }                                                                                        \
      GTEST_SKIP() << "the page interpreter is missing: " << *xl_renderer_missing_;             \
    }                                                                                          \
  } while (0)
