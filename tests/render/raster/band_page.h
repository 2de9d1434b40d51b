// The first page of a raster-path job as the printer puts it together: every image decoded from
// the stream and placed at its cursor on a white page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/xlstream/xl_job_view.h"

namespace rastertest {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kWhitePixel{255, 255, 255};

struct BandPage {
  size_t width = 0, height = 0;
  std::vector<Rgb> pixels;
  std::vector<size_t> imageRows;  // the rows of each image, in stream order
  Rgb at(size_t x, size_t y) const { return pixels[y * width + x]; }
};

// One-bit gray images carry white in their set bits; 8-bit images are gray or RGB.
BandPage ComposeFirstPage(const xlstream::JobView& view);

}  // namespace rastertest
