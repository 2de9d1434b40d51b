// Fuzz target: any bytes as a job image through the one-pass reader of 8-bit RGB PNG files.
// Whatever it takes, libpng must take too, with the same pixels; whatever it leaves is libpng's.
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "plat/engine.h"
#include "tools/xlprint/png_rgb_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  SIZEL extent{};
  HBITMAP bitmap = ReadRgbPngFrom(f, 4096, 1u << 22, &extent);
  std::fclose(f);
  if (bitmap == nullptr) return 0;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) std::abort();
  image.format = PNG_FORMAT_BGR;
  std::vector<uint8_t> theirs(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, theirs.data(), 0, nullptr)) std::abort();
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  if (so == nullptr || static_cast<LONG>(image.width) != extent.cx || static_cast<LONG>(image.height) != extent.cy)
    std::abort();
  const size_t rowBytes = 3 * static_cast<size_t>(extent.cx);
  for (LONG y = 0; y < extent.cy; ++y) {
    const auto* ours = static_cast<const uint8_t*>(so->pvScan0) + static_cast<std::ptrdiff_t>(y) * so->lDelta;
    for (size_t k = 0; k < rowBytes; ++k)
      if (ours[k] != theirs[static_cast<size_t>(y) * rowBytes + k]) std::abort();
  }
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  png_image_free(&image);
  return 0;
}
