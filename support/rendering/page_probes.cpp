// What a test asks of a rendered page: cells compared, ink found, colours measured.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "support/rendering/rendered_pages.h"

namespace rendering {
namespace {

// Cuts the region to the page and never returns a negative size. On a page 100 wide, left 120 and
// right 150 first become 120 and 100, then right is raised to 120: an empty region.
Region Clamped(const Page& page, const Region& r) {
  Region c{std::max(0, r.left), std::max(0, r.top), std::min(page.width, r.right), std::min(page.height, r.bottom)};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// The darkest channel decides, so pure yellow (255, 255, 0) is ink although two channels are at
// full level.
bool Inked(const uint8_t* pixel, int channels) {
  return *std::min_element(pixel, pixel + channels) < kInkLevel;
}

}  // namespace

// Rounds outward so that pixels partly covered are included. At 100 pixels an inch and 600 dots an
// inch, dots 601 to 901 are pixels 100.17 to 150.17, giving left 100 and right 151.
Region Page::FromDots(const Region& dots, int dotsPerInch) const {
  auto scale = [&](int v, bool up) {
    const double p = static_cast<double>(v) * resolution / dotsPerInch;
    return static_cast<int>(up ? std::ceil(p) : std::floor(p));
  };
  return {scale(dots.left, false), scale(dots.top, false), scale(dots.right, true), scale(dots.bottom, true)};
}

std::string CellComparison::describe() const {
  if (!reason.empty()) return reason;
  std::ostringstream text;
  text << "worst cell at pixel (" << cellX << ", " << cellY << ") differs by " << worst << " levels";
  return text.str();
}

// Adds up both pages cell by cell and channel by channel and keeps the largest difference of the
// means. Pages that cannot be compared return early with a reason, and same stays false.
CellComparison CompareCells(const Page& a, const Page& b, int cell, double tolerance) {
  CellComparison result;
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) {
    std::ostringstream text;
    text << "pages differ in size or kind: " << a.width << "x" << a.height << "x" << a.channels << " and " << b.width
         << "x" << b.height << "x" << b.channels;
    result.reason = text.str();
    return result;
  }
  if (cell <= 0) {
    result.reason = "cell size must be positive";
    return result;
  }
  for (int y = 0; y < a.height; y += cell) {
    for (int x = 0; x < a.width; x += cell) {
      // Cells at the right and bottom edges may be smaller, and count holds their real pixels. On
      // a page 100 wide with cells of 8, the last starts at 96 and is 4 wide.
      const int xEnd = std::min(a.width, x + cell), yEnd = std::min(a.height, y + cell);
      const double count = static_cast<double>(xEnd - x) * (yEnd - y);
      for (int c = 0; c < a.channels; ++c) {
        double sumA = 0, sumB = 0;
        for (int yy = y; yy < yEnd; ++yy) {
          for (int xx = x; xx < xEnd; ++xx) {
            sumA += a.at(xx, yy)[c];
            sumB += b.at(xx, yy)[c];
          }
        }
        // Only the sums are compared, so ink that moves within a cell makes no difference. One
        // gray pixel changed from 255 to 0 in an 8 by 8 cell gives 255 / 64, about 3.98.
        const double diff = std::fabs(sumA - sumB) / count;
        // Strictly greater, so the first of several equally bad cells is the one reported.
        if (diff > result.worst) {
          result.worst = diff;
          result.cellX = x;
          result.cellY = y;
        }
      }
    }
  }
  result.same = result.worst <= tolerance;
  return result;
}

Page Cropped(const Page& page, const Region& region) {
  const Region r = Clamped(page, region);
  Page out;
  out.width = r.right - r.left;
  out.height = r.bottom - r.top;
  out.channels = page.channels;
  out.resolution = page.resolution;
  out.pixels.reserve(static_cast<size_t>(out.width) * out.height * out.channels);
  for (int y = r.top; y < r.bottom; ++y) {
    const uint8_t* row = page.at(r.left, y);
    // Pixels of a row lie together, so each row is copied in one piece.
    out.pixels.insert(out.pixels.end(), row, row + static_cast<size_t>(out.width) * out.channels);
  }
  return out;
}

Page Turned(const Page& page, int quarters) {
  // Brings any count into 0 to 3, negative ones too: -1 leaves remainder -1, plus 4 is 3, a
  // clockwise quarter.
  quarters = ((quarters % 4) + 4) % 4;
  // The copy supplies resolution, channels and a buffer of the right size, since turning moves
  // pixels without changing their number.
  Page out = page;
  if (quarters == 0) return out;
  if (quarters != 2) std::swap(out.width, out.height);
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      int nx = x, ny = y;
      switch (quarters) {
        // On a page 3 wide and 2 high, the top right pixel (2, 0) goes to (0, 0), the top left of
        // the turned page.
        case 1: nx = y; ny = page.width - 1 - x; break;   // counter-clockwise
        case 2: nx = page.width - 1 - x; ny = page.height - 1 - y; break;
        case 3: nx = page.height - 1 - y; ny = x; break;  // clockwise
      }
      std::copy_n(page.at(x, y), page.channels,
                  &out.pixels[(static_cast<size_t>(ny) * out.width + nx) * out.channels]);
    }
  }
  return out;
}

// Reads from page and writes to the copy, so no pixel is overwritten before it is read.
Page Mirrored(const Page& page) {
  Page out = page;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      std::copy_n(page.at(page.width - 1 - x, y), page.channels,
                  &out.pixels[(static_cast<size_t>(y) * out.width + x) * out.channels]);
  return out;
}

size_t InkPixels(const Page& page, const Region& region) {
  const Region r = Clamped(page, region);
  size_t count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) count += Inked(page.at(x, y), page.channels) ? 1 : 0;
  return count;
}

std::optional<Region> InkBounds(const Page& page) {
  // Starts inside out, so the first inked pixel sets all four sides. A single one at (5, 7) gives
  // 5, 7, 6, 8, with right and bottom exclusive.
  Region bounds{page.width, page.height, 0, 0};
  bool any = false;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (!Inked(page.at(x, y), page.channels)) continue;
      any = true;
      bounds.left = std::min(bounds.left, x);
      bounds.top = std::min(bounds.top, y);
      bounds.right = std::max(bounds.right, x + 1);
      bounds.bottom = std::max(bounds.bottom, y + 1);
    }
  }
  if (!any) return std::nullopt;
  return bounds;
}

Rgb MeanRgb(const Page& page, const Region& region) {
  const Region r = Clamped(page, region);
  double sum[3] = {0, 0, 0};
  const double count = static_cast<double>(r.right - r.left) * (r.bottom - r.top);
  // An empty region gives zeros, the same as solid black, so a caller who must tell them apart
  // checks the region first.
  if (count == 0) return {};
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const uint8_t* p = page.at(x, y);
      for (int c = 0; c < 3; ++c) sum[c] += p[page.channels == 3 ? c : 0];
    }
  }
  return {sum[0] / count, sum[1] / count, sum[2] / count};
}

}  // namespace rendering
