/*
 * Rebuilds a printed page from a job's operator list in two passes. The first decodes each image
 * ahead of the first EndPage, pairs it with the latest cursor before it and stretches the page to
 * the furthest edge reached. The second paints the kept images in stream order, so a later one
 * covers an earlier one. An image that does not decode, or is neither gray nor RGB in a supported
 * depth, fails the running test and is left out.
 */
#include "tests/render/raster/band_page.h"

#include <algorithm>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace rastertest {

BandPage ComposeFirstPage(const xlstream::JobView& view) {
  BandPage page;
  std::vector<std::pair<xlstream::XY, xlstream::DecodedRaster>> images;
  // Without an EndPage the whole list counts as the first page.
  const auto end = view.indexOf("EndPage").value_or(view.operators().size());
  for (size_t i = 0; i < end; ++i) {
    // A null name becomes an empty string, as std::string must not be built from null.
    if (std::string(view.operators()[i].name() ? view.operators()[i].name() : "") != "BeginImage") continue;
    const xldump::Operator* cursor = view.lastBefore("SetCursor", i);
    xlstream::DecodedRaster raster = xlstream::DecodeImage(view.decoding(), i);
    EXPECT_TRUE(raster.ok) << raster.error;
    const bool bRgb = raster.components == 3 && raster.bitsPerComponent == 8;
    const bool bGray = raster.components == 1 && (raster.bitsPerComponent == 8 || raster.bitsPerComponent == 1);
    EXPECT_TRUE(bRgb || bGray) << raster.components << " components of " << raster.bitsPerComponent << " bits";
    if (cursor == nullptr || !raster.ok || (!bRgb && !bGray)) continue;
    const xlstream::XY at = xlstream::AttrXY(*cursor, "Point").value_or(xlstream::XY{});
    page.width = std::max(page.width, static_cast<size_t>(at.x) + raster.width);
    page.height = std::max(page.height, static_cast<size_t>(at.y) + raster.height);
    page.imageRows.push_back(raster.height);
    images.emplace_back(at, std::move(raster));
  }
  // Only now is the size final, so pixel indexes computed from the width hold for every image.
  page.pixels.assign(page.width * page.height, kWhitePixel);
  for (const auto& [at, raster] : images) {
    for (size_t y = 0; y < raster.height; ++y) {
      const std::vector<uint8_t>& row = raster.rows[y];
      for (size_t x = 0; x < raster.width; ++x) {
        Rgb pixel;
        if (raster.bitsPerComponent == 1) {
          const int v = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
          pixel = {v, v, v};
        } else if (raster.components == 3) {
          pixel = {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
        } else {
          pixel = {row[x], row[x], row[x]};
        }
        page.pixels[(static_cast<size_t>(at.y) + y) * page.width + static_cast<size_t>(at.x) + x] = pixel;
      }
    }
  }
  return page;
}

}  // namespace rastertest
