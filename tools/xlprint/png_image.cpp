#include "tools/xlprint/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/xlprint/png_rgb_reader.h"

namespace {

// Images larger than this are refused rather than read: a job image is a picture, not a poster.
constexpr png_uint_32 kMaxImageSide = 20000;
constexpr unsigned long long kMaxImagePixels = 64ull * 1024 * 1024;

HBITMAP BitmapFromRgb(const std::vector<unsigned char>& rgb, LONG width, LONG height) {
  SIZEL size{width, height};
  HBITMAP bitmap = EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  if (bitmap == nullptr) return nullptr;
  SURFOBJ* pso = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  if (pso == nullptr) {
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    return nullptr;
  }
  for (LONG y = 0; y < height; ++y) {
    auto* row = static_cast<unsigned char*>(pso->pvScan0) + static_cast<std::ptrdiff_t>(y) * pso->lDelta;
    for (LONG x = 0; x < width; ++x) {
      const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      row[x * 3 + 0] = p[2];  // a 24-bit pixel is stored blue, green, red
      row[x * 3 + 1] = p[1];
      row[x * 3 + 2] = p[0];
    }
  }
  EngUnlockSurface(pso);
  return bitmap;
}

HBITMAP Gradient(SIZEL* size) {
  const LONG w = 96, h = 64;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = static_cast<unsigned char>(x * 255 / (w - 1));
      p[1] = static_cast<unsigned char>(y * 255 / (h - 1));
      p[2] = static_cast<unsigned char>(255 - x * 255 / (w - 1));
    }
  }
  *size = SIZEL{w, h};
  return BitmapFromRgb(rgb, w, h);
}

}  // namespace

HBITMAP LoadJobImage(const std::string& file, SIZEL* size, std::string* error) {
  if (file == "builtin:gradient") {
    HBITMAP bitmap = Gradient(size);
    if (bitmap == nullptr) *error = "out of memory for the built-in image";
    return bitmap;
  }
  // Most job images are 8-bit RGB files that the one-pass reader takes whole; every other file,
  // and every file it does not take, is read and judged here.
  if (HBITMAP fast = ReadRgbPng(file, kMaxImageSide, kMaxImagePixels, size)) return fast;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    *error = "cannot read the image " + file + ": " + image.message;
    return nullptr;
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
      static_cast<unsigned long long>(image.width) * image.height > kMaxImagePixels) {
    png_image_free(&image);
    *error = "the image " + file + " is too large (at most " + std::to_string(kMaxImageSide) + " pixels a side)";
    return nullptr;
  }
  // Decoded straight into the engine's bitmap in its own byte order (blue, green, red): the
  // image is held once, and libpng's decoder state is gone before the page is drawn.
  const LONG width = static_cast<LONG>(image.width), height = static_cast<LONG>(image.height);
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, 0, BMF_24BPP, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr);
  SURFOBJ* pso = bitmap != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(bitmap)) : nullptr;
  if (pso == nullptr) {
    if (bitmap != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    png_image_free(&image);
    *error = "out of memory for the image " + file;
    return nullptr;
  }
  image.format = PNG_FORMAT_BGR;
  // A transparent image is composed over white paper.
  png_color white{255, 255, 255};
  // The row stride counts components, which are bytes here.
  const bool decoded = png_image_finish_read(&image, &white, pso->pvScan0, pso->lDelta, nullptr) != 0;
  if (decoded) {
    // The bytes that pad a row to the bitmap's stride are the bitmap's, not the image's: zero.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    if (static_cast<std::size_t>(pso->lDelta) > rowBytes) {
      for (LONG y = 0; y < height; ++y) {
        auto* row = static_cast<unsigned char*>(pso->pvScan0) + static_cast<std::ptrdiff_t>(y) * pso->lDelta;
        std::memset(row + rowBytes, 0, static_cast<std::size_t>(pso->lDelta) - rowBytes);
      }
    }
  }
  EngUnlockSurface(pso);
  if (!decoded) {
    *error = "cannot decode the image " + file + ": " + image.message;
    png_image_free(&image);
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    return nullptr;
  }
  png_image_free(&image);
  *size = SIZEL{width, height};
  return bitmap;
}
