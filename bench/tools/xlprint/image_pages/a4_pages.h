// The two A4 pages at 300 dpi the image benchmarks print, made here pixel by pixel (the same
// pixels on every run): a flat vector-art page (white paper, filled panels, a bar chart, a disk,
// lines of text-like bars) and a photograph (smooth colour gradients with noise on every
// component).
#pragma once

#include <cstddef>
#include <vector>

namespace imagebench {

constexpr long kPageWidth = 2480, kPageHeight = 3508;  // A4 at 300 dpi
constexpr std::size_t kPagePixels = static_cast<std::size_t>(kPageWidth) * kPageHeight;

enum class PageKind { VectorArt, Photograph };

const char* PageName(PageKind kind);
// Rows top-down, three bytes a pixel (red, green, blue), no padding.
std::vector<unsigned char> MakePageRgb(PageKind kind);

}  // namespace imagebench
