/*
 * Paints one A4 page into an RGB buffer by arithmetic alone, with no image read from disk.
 * MakePageRgb allocates the buffer at full size, hands it to one of two drawing routines and
 * returns it. The vector-art routine whitens the page and then layers shapes through Canvas, where
 * a later shape covers an earlier one, so its call order is part of the picture. The photograph
 * routine writes every byte in row order, because its noise state carries over from one component
 * to the next.
 */
#include "bench/tools/xlprint/image_pages/a4_pages.h"

#include <algorithm>
#include <cstdint>

namespace imagebench {

namespace {

struct Rgb {
  unsigned char r, g, b;
};

// Keeps only a reference, so the buffer must outlive the canvas; it must also hold a full page,
// since Put checks coordinates against the page and not the buffer's size.
class Canvas {
 public:
  explicit Canvas(std::vector<unsigned char>& pixels) : p_(pixels) {}
  // right and bottom are exclusive. After clamping, a rectangle wholly off the page leaves an
  // empty loop.
  void Fill(long left, long top, long right, long bottom, Rgb c) {
    left = std::max(left, 0L);
    top = std::max(top, 0L);
    right = std::min(right, kPageWidth);
    bottom = std::min(bottom, kPageHeight);
    for (long y = top; y < bottom; ++y)
      for (long x = left; x < right; ++x) Put(x, y, c);
  }
  // Scans the bounding square and relies on Put to drop what lies off the page. The rim is
  // included: at radius 5, offset (3, 4) gives 25 and is painted, while (4, 4) gives 32 and is
  // not.
  void Disk(long cx, long cy, long radius, Rgb c) {
    for (long y = cy - radius; y <= cy + radius; ++y)
      for (long x = cx - radius; x <= cx + radius; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) Put(x, y, c);
  }
  void Put(long x, long y, Rgb c) {
    if (x < 0 || y < 0 || x >= kPageWidth || y >= kPageHeight) return;
    unsigned char* q = &p_[(static_cast<std::size_t>(y) * kPageWidth + static_cast<std::size_t>(x)) * 3];
    q[0] = c.r;
    q[1] = c.g;
    q[2] = c.b;
  }

 private:
  std::vector<unsigned char>& p_;
};

void DrawVectorArt(std::vector<unsigned char>& pixels) {
  std::fill(pixels.begin(), pixels.end(), 0xFF);
  Canvas page(pixels);
  page.Fill(150, 150, 2330, 520, Rgb{0, 64, 160});         // title panel
  page.Fill(150, 560, 2330, 575, Rgb{200, 30, 30});        // rule
  for (int i = 0; i < 10; ++i) {                           // bar chart
    const long h = 200 + (i * 137) % 900;
    // The red cast wraps from the sixth bar on: i = 5 gives 265 - 256 = 9.
    page.Fill(250 + i * 200, 1800 - h, 250 + i * 200 + 150, 1800,
              Rgb{static_cast<unsigned char>(i * 53), static_cast<unsigned char>(90 + i * 15), static_cast<unsigned char>(200 - i * 20)});
  }
  page.Fill(200, 1800, 2300, 1808, Rgb{0, 0, 0});          // axis
  page.Disk(800, 2500, 420, Rgb{230, 120, 0});              // pie
  page.Disk(800, 2500, 200, Rgb{255, 255, 255});
  for (int line = 0; line < 50; ++line) {                   // text: words of bars
    const long y = 2100 + line * 28;
    long x = 1400;
    for (int word = 0; word < 8; ++word) {
      const long w = 40 + ((line * 7 + word * 13) % 9) * 12;
      page.Fill(x, y, std::min(x + w, 2330L), y + 14, Rgb{20, 20, 20});
      x += w + 24;
    }
  }
}

void DrawPhotograph(std::vector<unsigned char>& pixels) {
  std::uint32_t noise = 12345;  // xorshift: the same noise on every run
  for (long y = 0; y < kPageHeight; ++y) {
    for (long x = 0; x < kPageWidth; ++x) {
      const int base[3] = {static_cast<int>(x * 255 / kPageWidth), static_cast<int>(y * 255 / kPageHeight),
                           static_cast<int>(255 - (x + y) * 255 / (kPageWidth + kPageHeight))};
      unsigned char* q = &pixels[(static_cast<std::size_t>(y) * kPageWidth + static_cast<std::size_t>(x)) * 3];
      for (int c = 0; c < 3; ++c) {
        // The state must never be zero, since these shifts and xors would keep it there.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Adds -12 to 12. The remainder becomes an int before 12 is taken off, as an unsigned
        // difference would wrap.
        q[c] = static_cast<unsigned char>(std::clamp(base[c] + static_cast<int>(noise % 25) - 12, 0, 255));
      }
    }
  }
}

}  // namespace

const char* PageName(PageKind kind) { return kind == PageKind::VectorArt ? "vector_art" : "photograph"; }

std::vector<unsigned char> MakePageRgb(PageKind kind) {
  std::vector<unsigned char> pixels(kPagePixels * 3);
  if (kind == PageKind::VectorArt) {
    DrawVectorArt(pixels);
  } else {
    DrawPhotograph(pixels);
  }
  return pixels;
}

}  // namespace imagebench
