// The row kernels of the one-pass PNG reader, every set this processor runs, against libpng's
// decoding of the same rows: each filter type after each other, rows of every length a vector
// kernel cuts differently, and not a byte touched outside the row.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/tools/xlprint/png_from_rows.h"
#include "tools/xlprint/png_row_filters.h"

namespace {

// libpng's pixels of a file, red, green, blue, or empty when it refuses it.
std::vector<uint8_t> LibpngRgb(const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
  png_image_free(&image);
  return rgb;
}

constexpr size_t kGuard = 16;
constexpr uint8_t kGuardByte = 0xA5;

TEST(PngRowFilters, EveryKernelSetGivesLibpngsPixels) {
  // Each filter follows each other one, so every kernel meets every kind of row above.
  const std::vector<uint8_t> order = {0, 1, 2, 3, 4, 0, 2, 4, 1, 3, 0, 3, 1, 4, 2, 0, 4, 3, 2, 1, 0};
  const auto& sets = AvailablePngRowKernels();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(&BestPngRowKernels(), sets.back());
  for (uint32_t width : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 10u, 11u, 16u, 17u, 31u, 32u, 33u, 100u, 333u}) {
    const uint32_t height = static_cast<uint32_t>(order.size());
    std::vector<uint8_t> rows = pngrows::MadeUpRows(width, height, width);
    pngrows::SetFilters(rows, width, order);
    const std::vector<uint8_t> want = LibpngRgb(pngrows::RgbPngFile(width, height, pngrows::ZlibOf(rows)));
    const size_t rowBytes = 3 * static_cast<size_t>(width);
    ASSERT_EQ(want.size(), rowBytes * height) << "libpng reads the rows, width " << width;
    for (const PngRowKernels* set : sets) {
      SCOPED_TRACE(std::string(set->name) + ", width " + std::to_string(width));
      std::vector<uint8_t> above(rowBytes, 0);
      for (uint32_t y = 0; y < height; ++y) {
        // Exactly the row's bytes, so a sanitizer sees any read past them.
        const uint8_t* filed = &rows[y * (rowBytes + 1)];
        const std::vector<uint8_t> filtered(filed + 1, filed + 1 + rowBytes);
        std::vector<uint8_t> out(rowBytes + 2 * kGuard, kGuardByte);
        set->unfilter[filed[0]](filtered.data(), above.data(), out.data() + kGuard, width);
        for (size_t k = 0; k < kGuard; ++k) {
          ASSERT_EQ(out[k], kGuardByte) << "written before row " << y;
          ASSERT_EQ(out[kGuard + rowBytes + k], kGuardByte) << "written past row " << y;
        }
        for (size_t x = 0; x < width; ++x)
          for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(out[kGuard + 3 * x + c], want[y * rowBytes + 3 * x + 2 - c])
                << "row " << y << " (filter " << int{filed[0]} << "), pixel " << x << ", byte " << c;
        above.assign(out.begin() + kGuard, out.end() - kGuard);
      }
    }
  }
}

}  // namespace
