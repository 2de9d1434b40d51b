// A photograph stretched to twice its height on the monochrome sample printer, beside the same
// photograph with every row stored twice and printed at its own size, both rendered by the
// independent interpreter with the default settings and with ICM on: every pixel of the two
// pages must be the same. The stretched image shows each source row on two destination rows;
// the doubled one hands the driver a row of its own for each, converted afresh.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "support/image/png_file.h"
#include "support/rendering/rendered_pages.h"
#include "tools/xlprint/model_catalogue.h"
#include "tools/xlprint/print_job.h"

namespace {

constexpr int kWidth = 256, kHeight = 72;  // large enough for the record of converted colours
constexpr int kResolution = 300;
constexpr int kJobDots = 600;
constexpr int kDotsPerPixel = kJobDots / kResolution;
constexpr int kLeft = 600, kTop = 600;

// A slow gradient with noise, black, white and near-white pixels among it.
std::vector<unsigned char> Photograph() {
  std::vector<unsigned char> p(static_cast<size_t>(kWidth) * kHeight * 3);
  std::uint32_t noise = 4048;
  auto next = [&noise] {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return noise;
  };
  constexpr unsigned char kSpecial[][3] = {{0, 0, 0}, {255, 255, 255}, {254, 255, 254}, {1, 1, 1}};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      unsigned char* q = &p[(static_cast<size_t>(y) * kWidth + x) * 3];
      if (next() % 9 == 0) {
        const unsigned char* s = kSpecial[next() % std::size(kSpecial)];
        std::copy(s, s + 3, q);
        continue;
      }
      const int base[3] = {x, (2 * y + x / 4) % 256, 255 - x};
      for (int c = 0; c < 3; ++c)
        q[c] = static_cast<unsigned char>(std::clamp(base[c] + static_cast<int>(next() % 9) - 4, 0, 255));
    }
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

using Settings = std::vector<std::pair<std::string, std::string>>;

rendering::RenderedJob PrintAndRender(const std::string& text, const Settings& settings) {
  JobDescription job;
  std::string error;
  EXPECT_TRUE(ParseJobDescription(text, "stretched", ::testing::TempDir(), &job, &error)) << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"stretched rows printer";
  request.host.dataFile = u"KYQ2048.QMD";
  request.settings.emplace_back("resolution", std::to_string(kResolution));
  for (const auto& [name, value] : settings) request.settings.emplace_back(name, value);
  PrintOutcome outcome;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  return rendering::Render(outcome.bytes, {.resolution = kResolution});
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
  for (const Settings& settings : {Settings{}, Settings{{"icm", "on"}}}) {
    SCOPED_TRACE(settings.empty() ? "default settings" : "ICM on");
    const rendering::RenderedJob a = PrintAndRender(ImageJob(stretchedFile), settings);
    const rendering::RenderedJob b = PrintAndRender(ImageJob(doubledFile), settings);
    ASSERT_TRUE(a.ok()) << a.error;
    ASSERT_TRUE(b.ok()) << b.error;
    ASSERT_EQ(a.pages.size(), 1u);
    ASSERT_EQ(b.pages.size(), 1u);
    const rendering::Page& pa = a.pages[0];
    const rendering::Page& pb = b.pages[0];
    ASSERT_EQ(pa.width, pb.width);
    ASSERT_EQ(pa.height, pb.height);
    const rendering::Region image =
        pa.FromDots({kLeft, kTop, kLeft + kWidth * kDotsPerPixel, kTop + 2 * kHeight * kDotsPerPixel}, kJobDots);
    EXPECT_GT(rendering::InkPixels(pa, image), static_cast<size_t>(kWidth) * kHeight / 4) << "the image printed";
    size_t differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < pa.height; ++y)
      for (int x = 0; x < pa.width; ++x)
        if (!std::equal(pa.at(x, y), pa.at(x, y) + pa.channels, pb.at(x, y))) {
          if (differing++ == 0) firstX = x, firstY = y;
        }
    EXPECT_EQ(differing, 0u) << "first at (" << firstX << ", " << firstY << ")";
  }
  std::remove(stretchedFile.c_str());
  std::remove(doubledFile.c_str());
}

}  // namespace
