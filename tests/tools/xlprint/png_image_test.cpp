// Job images read from PNG files into the engine's 24-bit bitmaps: pixels stored blue, green,
// red whatever the file's colour type, transparent pixels on white paper, the bytes that pad a
// row to the bitmap's stride zero, and damaged files refused by name.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plat/engine.h"
#include "tests/support/image/png_file.h"
#include "tools/xlprint/png_image.h"

namespace {

struct Rgb {
  uint8_t r, g, b;
};

std::string TempFile(const std::string& name) { return ::testing::TempDir() + "/png_image_test_" + name; }

// The bitmap's pixels as red, green, blue, and whether every byte past a row's pixels is zero.
struct Loaded {
  bool ok = false;
  std::string error;
  SIZEL size{};
  std::vector<Rgb> pixels;
  bool padsZero = true;
  LONG stride = 0;
};

Loaded Load(const std::string& path) {
  Loaded out;
  HBITMAP bitmap = LoadJobImage(path, &out.size, &out.error);
  if (bitmap == nullptr) return out;
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  out.ok = so != nullptr && so->iBitmapFormat == BMF_24BPP && (so->fjBitmap & BMF_TOPDOWN) != 0;
  if (out.ok) {
    out.stride = so->lDelta;
    for (LONG y = 0; y < out.size.cy; ++y) {
      const auto* row = static_cast<const uint8_t*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
      for (LONG x = 0; x < out.size.cx; ++x) out.pixels.push_back(Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]});
      for (LONG k = 3 * out.size.cx; k < so->lDelta; ++k) out.padsZero = out.padsZero && row[k] == 0;
    }
  }
  if (so != nullptr) EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  return out;
}

void ExpectPixels(const Loaded& got, const std::vector<Rgb>& want) {
  ASSERT_EQ(got.pixels.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got.pixels[i].r, want[i].r) << "pixel " << i;
    EXPECT_EQ(got.pixels[i].g, want[i].g) << "pixel " << i;
    EXPECT_EQ(got.pixels[i].b, want[i].b) << "pixel " << i;
  }
}

// Every colour type the files of a job come in, at a width whose rows the bitmap pads.
TEST(PngImage, PixelsOfEveryColourTypeAreStoredBlueGreenRed) {
  constexpr png_uint_32 kWidth = 5, kHeight = 3;
  std::vector<Rgb> want;
  std::vector<uint8_t> rgb, rgba, gray;
  std::vector<Rgb> wantRgba, wantGray;
  for (png_uint_32 i = 0; i < kWidth * kHeight; ++i) {
    const Rgb c{static_cast<uint8_t>(17 * i), static_cast<uint8_t>(200 - 9 * i), static_cast<uint8_t>(i * i)};
    want.push_back(c);
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
    // Fully transparent pixels show the paper; opaque ones their colour.
    const bool clear = i % 3 == 1;
    rgba.insert(rgba.end(), {c.r, c.g, c.b, static_cast<uint8_t>(clear ? 0 : 255)});
    wantRgba.push_back(clear ? Rgb{255, 255, 255} : c);
    gray.push_back(c.r);
    wantGray.push_back(Rgb{c.r, c.r, c.r});
  }
  struct Case {
    const char* name;
    png_uint_32 format;
    const std::vector<uint8_t>& pixels;
    const std::vector<Rgb>& expected;
  };
  const Case cases[] = {{"rgb", PNG_FORMAT_RGB, rgb, want},
                        {"rgba", PNG_FORMAT_RGBA, rgba, wantRgba},
                        {"gray", PNG_FORMAT_GRAY, gray, wantGray}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempFile(std::string(c.name) + ".png");
    ASSERT_TRUE(pngtest::WritePngFile(path, kWidth, kHeight, c.format, c.pixels.data()));
    const Loaded got = Load(path);
    std::remove(path.c_str());
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.size.cx, static_cast<LONG>(kWidth));
    EXPECT_EQ(got.size.cy, static_cast<LONG>(kHeight));
    EXPECT_GT(got.stride, static_cast<LONG>(3 * kWidth)) << "the rows of this width are padded";
    EXPECT_TRUE(got.padsZero);
    ExpectPixels(got, c.expected);
  }
}

TEST(PngImage, DamagedFilesAreRefusedByName) {
  const std::string path = TempFile("cut.png");
  std::vector<uint8_t> rgb(64 * 64 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 192);
  ASSERT_TRUE(pngtest::WritePngFile(path, 64, 64, PNG_FORMAT_RGB, rgb.data()));
  // The header and the start of the pixel data, without their end.
  std::ifstream in(path, std::ios::binary);
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  ASSERT_GT(whole.size(), 200u);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
  const Loaded got = Load(path);
  std::remove(path.c_str());
  EXPECT_FALSE(got.ok);
  EXPECT_NE(got.error.find("cannot decode the image " + path), std::string::npos) << got.error;
}

}  // namespace
