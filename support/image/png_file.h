// PNG files written for the tests whose jobs or readers take an image file, through libpng's
// simplified interface: 8 bits a channel, rows packed, top row first.
#pragma once

#include <png.h>

#include <string>

namespace pngtest {

// Writes width x height pixels of the given format (PNG_FORMAT_GRAY, PNG_FORMAT_RGB, ...) to
// path. False when libpng refuses, with its reason in message when one is asked for.
inline bool WritePngFile(const std::string& path, png_uint_32 width, png_uint_32 height, png_uint_32 format,
                         const void* pixels, std::string* message = nullptr) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
  if (message != nullptr) *message = image.message;
  return written;
}

}  // namespace pngtest
