// A photograph printed as one image and as its rows, one image a row, on a colour and a
// monochrome model with the default settings and with ICM on, both pages rendered by the
// independent interpreter: every pixel of the two pages must be the same. The driver converts the
// pixels of a large image through its record of the colours already converted, and those of a
// one-row image pixel by pixel, in the same order and through the same colour engines; so the
// page of rows is what the pixel-by-pixel path makes of the whole photograph.
//
// The photograph repeats its colours from row to row, and holds the colours at which the engines'
// caches start out with entries of their own: black, white, near-black and near-white (which
// the matching may turn into black or white), (0, 1, 0) and (255, 254, 255).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "support/image/png_file.h"
#include "support/rendering/rendered_pages.h"
#include "tools/xlprint/model_catalogue.h"
#include "tools/xlprint/print_job.h"

namespace {

constexpr int kWidth = 256, kHeight = 80;  // 20480 pixels: a large image to the driver
constexpr int kResolution = 300;           // printed and rendered pixel for pixel
constexpr int kJobDots = 600;
constexpr int kDotsPerPixel = kJobDots / kResolution;
constexpr int kLeft = 600, kTop = 600;

std::vector<unsigned char> Photograph() {
  std::vector<unsigned char> p(static_cast<size_t>(kWidth) * kHeight * 3);
  std::uint32_t noise = 2024;
  auto next = [&noise] {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return noise;
  };
  constexpr unsigned char kSpecial[][3] = {{0, 0, 0}, {255, 255, 255}, {0, 1, 0}, {255, 254, 255}, {1, 1, 1},
                                           {3, 2, 4}, {254, 255, 254}, {252, 253, 255}};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      unsigned char* q = &p[(static_cast<size_t>(y) * kWidth + x) * 3];
      if (next() % 7 == 0) {
        const unsigned char* s = kSpecial[next() % std::size(kSpecial)];
        std::copy(s, s + 3, q);
        continue;
      }
      // A slow gradient with a little noise: most colours come back on later rows.
      const int base[3] = {x, 255 - x, (x + 3 * y) % 256};
      for (int c = 0; c < 3; ++c) q[c] = static_cast<unsigned char>(std::clamp(base[c] + static_cast<int>(next() % 5) - 2, 0, 255));
    }
  }
  return p;
}

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "/photograph_rows_" + std::to_string(getpid()) + "_" + name + ".png";
}

using Settings = std::vector<std::pair<std::string, std::string>>;

rendering::RenderedJob PrintAndRender(const PrinterModel& model, const std::string& text, const Settings& settings) {
  JobDescription job;
  std::string error;
  EXPECT_TRUE(ParseJobDescription(text, "photograph", ::testing::TempDir(), &job, &error)) << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"photograph printer";
  request.host.dataFile = XlUtf16FromUtf8(model.dataFile);
  request.settings.emplace_back("resolution", std::to_string(kResolution));
  for (const auto& [name, value] : settings) request.settings.emplace_back(name, value);
  PrintOutcome outcome;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  return rendering::Render(outcome.bytes, {.resolution = kResolution, .colour = true});
}

// A colour model and a monochrome one that print at 300 dpi.
std::vector<PrinterModel> Models() {
  std::vector<PrinterModel> all, picked;
  std::string error;
  EXPECT_TRUE(ListPrinterModels(DefaultDriverDirectory(), &all, &error)) << error;
  for (const char* file : {"KYQ2081.QMD", "KYQ2048.QMD"}) {
    auto m = std::find_if(all.begin(), all.end(), [file](const PrinterModel& p) { return p.dataFile == file; });
    if (m != all.end()) picked.push_back(*m);
  }
  return picked;
}

TEST(PhotographRows, OneImagePrintsEveryPixelAsItsRowsApartDo) {
  XL_REQUIRE_RENDERER();
  const std::vector<unsigned char> photo = Photograph();
  const std::string whole = TempPath("whole");
  ASSERT_TRUE(pngtest::WritePngFile(whole, kWidth, kHeight, PNG_FORMAT_RGB, photo.data()));
  // A mark first, then the image; the same mark, then the image's rows one under the other.
  const std::string mark = "document \"photograph\"\npage\nrect 300,300 400,400 fill=solid:#000000\n";
  std::string oneImage = mark, rows = mark;
  oneImage += "image file=" + whole + " " + std::to_string(kLeft) + "," + std::to_string(kTop) + " size=" +
              std::to_string(kWidth * kDotsPerPixel) + "x" + std::to_string(kHeight * kDotsPerPixel) + "\n";
  std::vector<std::string> rowFiles;
  for (int y = 0; y < kHeight; ++y) {
    rowFiles.push_back(TempPath("row" + std::to_string(y)));
    ASSERT_TRUE(pngtest::WritePngFile(rowFiles.back(), kWidth, 1, PNG_FORMAT_RGB, &photo[static_cast<size_t>(y) * kWidth * 3]));
    rows += "image file=" + rowFiles.back() + " " + std::to_string(kLeft) + "," + std::to_string(kTop + y * kDotsPerPixel) +
            " size=" + std::to_string(kWidth * kDotsPerPixel) + "x" + std::to_string(kDotsPerPixel) + "\n";
  }
  const std::vector<PrinterModel> models = Models();
  ASSERT_EQ(models.size(), 2u) << "a colour and a monochrome sample model";
  for (const PrinterModel& model : models) {
    for (const Settings& settings : {Settings{}, Settings{{"icm", "on"}}}) {
      SCOPED_TRACE(model.dataFile + (settings.empty() ? "" : ", ICM on"));
      const rendering::RenderedJob a = PrintAndRender(model, oneImage, settings);
      const rendering::RenderedJob b = PrintAndRender(model, rows, settings);
      ASSERT_TRUE(a.ok()) << a.error;
      ASSERT_TRUE(b.ok()) << b.error;
      ASSERT_EQ(a.pages.size(), 1u);
      ASSERT_EQ(b.pages.size(), 1u);
      const rendering::Page& pa = a.pages[0];
      const rendering::Page& pb = b.pages[0];
      ASSERT_EQ(pa.width, pb.width);
      ASSERT_EQ(pa.height, pb.height);
      // The image must have printed: ink inside it beyond the mark.
      const rendering::Region image = pa.FromDots({kLeft, kTop, kLeft + kWidth * kDotsPerPixel, kTop + kHeight * kDotsPerPixel}, kJobDots);
      EXPECT_GT(rendering::InkPixels(pa, image), 0u);
      size_t differing = 0;
      int firstX = -1, firstY = -1;
      for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
          if (!std::equal(pa.at(x, y), pa.at(x, y) + pa.channels, pb.at(x, y))) {
            if (differing++ == 0) firstX = x, firstY = y;
          }
      EXPECT_EQ(differing, 0u) << "first at (" << firstX << ", " << firstY << ")";
    }
  }
  std::remove(whole.c_str());
  for (const std::string& f : rowFiles) std::remove(f.c_str());
}

}  // namespace
