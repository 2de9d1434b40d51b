// A photograph stretched to twice its height on the monochrome sample printer, beside the same
// photograph with every row stored twice and printed at its own size, both rendered by the
// independent interpreter with the default settings and with ICM on: every pixel of the two
// pages must be the same. The stretched image shows each source row on two destination rows;
// the doubled one hands the driver a row of its own for each, converted afresh.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/image/png_file.h"
#include "support/rendering/rendered_pages.h"
#include "tests/e2e/rendered/printed_pages.h"

namespace {

constexpr int kWidth = 256, kHeight = 72;  // large enough for the record of converted colours
constexpr int kResolution = 300;
constexpr int kJobDots = 600;
constexpr int kDotsPerPixel = kJobDots / kResolution;
constexpr int kLeft = 600, kTop = 600;

// A slow gradient with noise, and black, white and near-white pixels scattered over it.
std::vector<unsigned char> Photograph() {
  std::vector<unsigned char> p(static_cast<size_t>(kWidth) * kHeight * 3);
  std::mt19937 random(4048);
  std::uniform_int_distribution<int> noise(-4, 4), special(0, 35);
  constexpr unsigned char kSpecial[][3] = {{0, 0, 0}, {255, 255, 255}, {254, 255, 254}, {1, 1, 1}};
  for (size_t i = 0; i < p.size() / 3; ++i) {
    const int x = static_cast<int>(i % kWidth), y = static_cast<int>(i / kWidth);
    const int pick = special(random);
    const int base[3] = {x, (2 * y + x / 4) % 256, 255 - x};
    for (int c = 0; c < 3; ++c)
      p[3 * i + c] =
          pick < 4 ? kSpecial[pick][c] : static_cast<unsigned char>(std::clamp(base[c] + noise(random), 0, 255));
  }
  return p;
}

std::vector<unsigned char> RowsTwice(const std::vector<unsigned char>& photo) {
  const size_t rowBytes = static_cast<size_t>(kWidth) * 3;
  std::vector<unsigned char> doubled;
  for (int y = 0; y < kHeight; ++y)
    for (int k = 0; k < 2; ++k) doubled.insert(doubled.end(), &photo[y * rowBytes], &photo[(y + 1) * rowBytes]);
  return doubled;
}

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "/stretched_rows_" + std::to_string(getpid()) + "_" + name + ".png";
}

rendering::RenderedJob PrintAndRender(const std::string& jobText, std::vector<PrintSetting> settings) {
  settings.push_back({"resolution", std::to_string(kResolution)});
  const printed::Model& mono2048 = printed::kMainModels[0];
  printed::PrintOptions options;
  options.settings = std::move(settings);
  return printed::PrintAndRender(mono2048, jobText, options, kResolution);
}

std::string ImageJob(const std::string& file) {
  return "document \"stretched\"\npage\nimage file=" + file + " " + std::to_string(kLeft) + "," + std::to_string(kTop) +
         " size=" + std::to_string(kWidth * kDotsPerPixel) + "x" + std::to_string(2 * kHeight * kDotsPerPixel) + "\n";
}

TEST(StretchedRows, AnImageStretchedDownwardsPrintsAsItsRowsStoredTwice) {
  XL_REQUIRE_RENDERER();
  const std::vector<unsigned char> photo = Photograph();
  const std::vector<unsigned char> doubled = RowsTwice(photo);
  const std::string stretchedFile = TempPath("stretched"), doubledFile = TempPath("doubled");
  ASSERT_TRUE(pngtest::WritePngFile(stretchedFile, kWidth, kHeight, PNG_FORMAT_RGB, photo.data()));
  ASSERT_TRUE(pngtest::WritePngFile(doubledFile, kWidth, 2 * kHeight, PNG_FORMAT_RGB, doubled.data()));
  for (const std::vector<PrintSetting>& settings :
       {std::vector<PrintSetting>{}, std::vector<PrintSetting>{{"icm", "on"}}}) {
    SCOPED_TRACE(settings.empty() ? "default settings" : "ICM on");
    const rendering::RenderedJob a = PrintAndRender(ImageJob(stretchedFile), settings);
    const rendering::RenderedJob b = PrintAndRender(ImageJob(doubledFile), settings);
    ASSERT_TRUE(a.ok()) << a.error;
    ASSERT_TRUE(b.ok()) << b.error;
    ASSERT_EQ(a.pages.size(), 1u);
    ASSERT_EQ(b.pages.size(), 1u);
    const rendering::Region image = a.pages[0].FromDots(
        {kLeft, kTop, kLeft + kWidth * kDotsPerPixel, kTop + 2 * kHeight * kDotsPerPixel}, kJobDots);
    EXPECT_GT(rendering::InkPixels(a.pages[0], image), static_cast<size_t>(kWidth) * kHeight / 4)
        << "the image printed";
    // Pixel for pixel: cells of one pixel, no difference allowed.
    const rendering::CellComparison same = rendering::CompareCells(a.pages[0], b.pages[0], 1, 0.0);
    EXPECT_TRUE(same.same) << same.describe();
  }
  std::remove(stretchedFile.c_str());
  std::remove(doubledFile.c_str());
}

}  // namespace
