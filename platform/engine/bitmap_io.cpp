// Engine bitmaps written as PNG (libpng) or PNM images.
#include "plat/bitmap_io.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/engine/eng_bitmap.h"
#include "platform/engine/eng_color.h"

using namespace xleng;

namespace {

// Closes the file on every return path, including the early failures. A failed write still leaves
// the partial file on disk.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// True only for entry 0 black and entry 1 white, with the top byte of each colour ignored. A
// one-bit image with the two swapped, or with other colours, is written as RGB so that its colours
// survive.
bool IsBlackAndWhite(SURFOBJ* pso, const View& v) {
  if (v.bpp != 1) return false;
  const EngPalette& p = SurfacePalette(pso);
  return p.mode == PAL_INDEXED && p.colors.size() >= 2 && (p.colors[0] & 0xFFFFFF) == 0 &&
         (p.colors[1] & 0xFFFFFF) == 0xFFFFFF;
}

void RgbRow(SURFOBJ* pso, const View& v, LONG y, std::vector<BYTE>& out) {
  const EngPalette& p = SurfacePalette(pso);
  out.resize(static_cast<std::size_t>(v.cx) * 3);
  for (LONG x = 0; x < v.cx; ++x) {
    // Red sits in bits 16 to 23, so 0x112233 is stored as the bytes 11, 22, 33.
    ULONG rgb = PaletteToRgb(p, ReadPixel(v, x, y));
    out[3 * x] = static_cast<BYTE>(rgb >> 16);
    out[3 * x + 1] = static_cast<BYTE>(rgb >> 8);
    out[3 * x + 2] = static_cast<BYTE>(rgb);
  }
}

}  // namespace

BOOL EngIO_WritePnm(SURFOBJ* pso, const char* pszPath) {
  View v;
  if (!pszPath || !ViewOf(pso, v)) return FALSE;
  File f(std::fopen(pszPath, "wb"));
  if (!f) return FALSE;
  bool bw = IsBlackAndWhite(pso, v);
  std::fprintf(f.get(), bw ? "P4\n%d %d\n" : "P6\n%d %d\n255\n", static_cast<int>(v.cx), static_cast<int>(v.cy));
  std::vector<BYTE> row;
  for (LONG y = 0; y < v.cy; ++y) {
    if (bw) {
      // In the image format 1 is black.
      row.assign(v.Row(y), v.Row(y) + RowBytes(v.cx, 1));
      for (BYTE& b : row) b = static_cast<BYTE>(~b);
      // Inverting also set the unused bits of the last byte, so they are cleared again. At 10
      // pixels the row has 2 bytes and the last is masked with 0xC0, which keeps its top two bits.
      if (v.cx % 8) row.back() &= static_cast<BYTE>(0xFF << (8 - v.cx % 8));
    } else {
      RgbRow(pso, v, y, row);
    }
    if (std::fwrite(row.data(), 1, row.size(), f.get()) != row.size()) return FALSE;
  }
  // Flushing here reports a failure of buffered data that the earlier writes could not yet see.
  return std::fflush(f.get()) == 0 ? TRUE : FALSE;
}

BOOL EngIO_WritePng(SURFOBJ* pso, const char* pszPath) {
  View v;
  if (!pszPath || !ViewOf(pso, v)) return FALSE;
  File f(std::fopen(pszPath, "wb"));
  if (!f) return FALSE;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return FALSE;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return FALSE;
  }
  bool bw = IsBlackAndWhite(pso, v);
  std::vector<BYTE> row;
  // libpng reports errors by jumping back to this point. The row buffer is declared before it so
  // that the jump does not bypass its destructor; both PNG structures are freed here and the file
  // closes by itself.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return FALSE;
  }
  png_init_io(png, f.get());
  // The header must be set and written before the first row, and its depth must agree with the
  // rows built below: packed one-bit grey or three bytes per pixel.
  png_set_IHDR(png, info, static_cast<png_uint_32>(v.cx), static_cast<png_uint_32>(v.cy), bw ? 1 : 8,
               bw ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (LONG y = 0; y < v.cy; ++y) {
    if (bw) row.assign(v.Row(y), v.Row(y) + RowBytes(v.cx, 1));  // 1 is white in both
    else RgbRow(pso, v, y, row);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return TRUE;
}
