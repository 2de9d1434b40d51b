// Job images read from PNG files into the engine's 24-bit bitmaps: pixels stored blue, green,
// red whatever the file's colour type, transparent pixels on white paper, the bytes that pad a
// row to the bitmap's stride zero, and damaged files refused by name.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plat/engine.h"
#include "support/image/png_file.h"
#include "tests/tools/xlprint/png_from_rows.h"
#include "tools/xlprint/png_image.h"
#include "tools/xlprint/png_rgb_reader.h"

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// The process id keeps two runs at once (two build trees) off each other's files.
std::string TempFile(const std::string& name) {
  return ::testing::TempDir() + "/png_image_test_" + std::to_string(getpid()) + "_" + name;
}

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
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
  const Loaded got = Load(path);
  std::remove(path.c_str());
  EXPECT_FALSE(got.ok);
  EXPECT_NE(got.error.find("cannot decode the image " + path), std::string::npos) << got.error;
}

// ---- The one-pass reader of 8-bit RGB files, against libpng's own reading of each file ----

// What libpng's simplified reader makes of a file: its pixels as red, green, blue, or a refusal.
Loaded ReadWithLibpng(const std::string& path) {
  Loaded out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return out;
  }
  out.ok = true;
  out.size = SIZEL{static_cast<LONG>(image.width), static_cast<LONG>(image.height)};
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) out.pixels.push_back(Rgb{rgb[i], rgb[i + 1], rgb[i + 2]});
  png_image_free(&image);
  return out;
}

struct FileForm {
  const char* name;
  int filters;       // PNG_FILTER_* of the rows
  int level;         // zlib level: 0 stores the data
  size_t idatBytes;  // the largest image data chunk
  bool text, gamma;  // a text chunk after the data; a gamma chunk, which changes the pixels
  bool interlaced;
};

// An 8-bit RGB file written with libpng's full writer, so that filters and chunks can be chosen.
bool WriteRgbFile(const std::string& path, const FileForm& form, png_uint_32 w, png_uint_32 h,
                  const std::vector<uint8_t>& rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, form.filters);
  png_set_compression_level(png, form.level);
  png_set_compression_buffer_size(png, form.idatBytes);
  if (form.gamma) {
    png_set_gAMA(png, info, 1.0);
  } else {
    png_set_sRGB(png, info, 0);
  }
  png_write_info(png, info);
  std::vector<png_bytep> rows(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * w * 3]);
  png_write_image(png, rows.data());
  if (form.text) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = const_cast<char*>("Title");
    t.text = const_cast<char*>("a job image");
    png_set_text(png, info, &t, 1);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

std::vector<uint8_t> Picture(png_uint_32 w, png_uint_32 h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (png_uint_32 y = 0; y < h; ++y)
    for (png_uint_32 x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(x * 37 + y * 11);
      p[1] = static_cast<uint8_t>((x / 3) * 90 + y);
      p[2] = static_cast<uint8_t>((x * y) ^ (y << 3));
    }
  return rgb;
}

void ExpectSameAsLibpng(const std::string& path, const std::string& what) {
  const Loaded ours = Load(path), theirs = ReadWithLibpng(path);
  ASSERT_EQ(ours.ok, theirs.ok) << what << (ours.ok ? ": taken, libpng refuses it" : ": refused: " + ours.error);
  if (!ours.ok) return;
  ASSERT_EQ(ours.size.cx, theirs.size.cx) << what;
  ASSERT_EQ(ours.size.cy, theirs.size.cy) << what;
  EXPECT_TRUE(ours.padsZero) << what;
  ASSERT_EQ(ours.pixels.size(), theirs.pixels.size()) << what;
  for (size_t i = 0; i < ours.pixels.size(); ++i) {
    ASSERT_EQ(ours.pixels[i].r, theirs.pixels[i].r) << what << ", pixel " << i;
    ASSERT_EQ(ours.pixels[i].g, theirs.pixels[i].g) << what << ", pixel " << i;
    ASSERT_EQ(ours.pixels[i].b, theirs.pixels[i].b) << what << ", pixel " << i;
  }
}

const FileForm kForms[] = {
    {"no filter, stored", PNG_FILTER_NONE, 0, 8192, false, false, false},
    {"sub", PNG_FILTER_SUB, 6, 8192, false, false, false},
    {"up", PNG_FILTER_UP, 6, 8192, false, false, false},
    {"average", PNG_FILTER_AVG, 9, 8192, false, false, false},
    {"paeth", PNG_FILTER_PAETH, 1, 8192, false, false, false},
    {"adaptive, small data chunks, text after", PNG_ALL_FILTERS, 6, 64, true, false, false},
    {"gamma chunk", PNG_ALL_FILTERS, 6, 8192, false, true, false},
    {"interlaced", PNG_ALL_FILTERS, 6, 8192, false, false, true},
};

// Files of every filter, data chunk size and width the one-pass reader takes give libpng's
// pixels; the files it leaves (gamma, interlace) still read as libpng reads them.
TEST(PngImage, OnePassReaderGivesLibpngsPixels) {
  for (const FileForm& form : kForms) {
    for (png_uint_32 w : {1u, 2u, 3u, 5u, 17u, 64u, 333u}) {
      const png_uint_32 h = 1 + w % 7 + 9;
      const std::string path = TempFile("form.png");
      ASSERT_TRUE(WriteRgbFile(path, form, w, h, Picture(w, h))) << form.name;
      const std::string what = std::string(form.name) + ", " + std::to_string(w) + " x " + std::to_string(h);
      ExpectSameAsLibpng(path, what);
      SIZEL size{};
      HBITMAP fast = ReadRgbPng(path, 20000, 1ull << 26, &size);
      const bool takes = !form.gamma && !form.interlaced;
      EXPECT_EQ(fast != nullptr, takes) << what;
      if (fast != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(fast));
      std::remove(path.c_str());
    }
  }
}

// Every byte of a file changed, and the file cut at every length: whatever libpng makes of each
// damaged file, pixels or refusal, the job's reader makes of it too (checksums of the chunks and
// of the compressed data included).
TEST(PngImage, DamagedFilesReadAsLibpngReadsThem) {
  const FileForm form{"adaptive", PNG_ALL_FILTERS, 6, 40, true, false, false};
  const std::string path = TempFile("whole.png"), damaged = TempFile("damaged.png");
  ASSERT_TRUE(WriteRgbFile(path, form, 9, 6, Picture(9, 6)));
  std::ifstream in(path, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  ASSERT_GT(whole.size(), 100u);
  auto write = [&](const std::string& bytes) {
    std::ofstream(damaged, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  for (size_t at = 0; at < whole.size(); ++at) {
    for (unsigned char flip : {0x01, 0x80}) {
      std::string bytes = whole;
      bytes[at] = static_cast<char>(bytes[at] ^ flip);
      write(bytes);
      ExpectSameAsLibpng(damaged, "byte " + std::to_string(at) + " ^ " + std::to_string(flip));
    }
  }
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    write(whole.substr(0, cut));
    ExpectSameAsLibpng(damaged, "cut at " + std::to_string(cut));
  }
  std::remove(path.c_str());
  std::remove(damaged.c_str());
}

// Files made row by row, every filter after every other and more rows than the reader inflates
// at once, with data chunks from one byte to the whole stream: libpng's pixels.
TEST(PngImage, OnePassReaderGivesLibpngsPixelsForRowsOfEveryFilter) {
  const std::vector<uint8_t> order = {0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 2, 4, 1, 3};
  struct Shape {
    png_uint_32 width, height;
    size_t chunkBytes;
  };
  for (const Shape& shape : {Shape{1000, 120, 8192}, Shape{7, 30, 1}, Shape{2480, 40, size_t{1} << 30}}) {
    std::vector<uint8_t> rows = pngrows::MadeUpRows(shape.width, shape.height, 99);
    pngrows::SetFilters(rows, shape.width, order);
    const std::string path = TempFile("rows.png");
    const std::string file = pngrows::RgbPngFile(shape.width, shape.height, pngrows::ZlibOf(rows, 1), shape.chunkBytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(file.data(), static_cast<std::streamsize>(file.size()));
    const std::string what = std::to_string(shape.width) + " x " + std::to_string(shape.height);
    ExpectSameAsLibpng(path, what);
    SIZEL size{};
    HBITMAP fast = ReadRgbPng(path, 20000, 1ull << 26, &size);
    EXPECT_NE(fast, nullptr) << what << ": the one-pass reader takes it";
    if (fast != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(fast));
    std::remove(path.c_str());
  }
}

// Files whose every checksum is right but whose contents are not, and files whose one checksum
// is wrong: the one-pass reader leaves each, and the job refuses each as libpng does.
TEST(PngImage, DamagedContentsAreRefused) {
  constexpr png_uint_32 kWidth = 13, kHeight = 6;
  const size_t stride = 3 * kWidth + 1;
  const std::vector<uint8_t> good = pngrows::MadeUpRows(kWidth, kHeight, 7);
  struct Case {
    const char* name;
    std::string file;
  };
  std::vector<Case> cases;
  for (uint8_t filter : {uint8_t{5}, uint8_t{255}}) {
    std::vector<uint8_t> rows = good;
    pngrows::SetFilters(rows, kWidth, {1, 2, 3, 4});
    rows[3 * stride] = filter;
    cases.push_back({"a filter byte no filter has", pngrows::RgbPngFile(kWidth, kHeight, pngrows::ZlibOf(rows))});
  }
  std::vector<uint8_t> rows = good;
  pngrows::SetFilters(rows, kWidth, {4});
  std::vector<uint8_t> badAdler = pngrows::ZlibOf(rows);
  badAdler.back() ^= 0x10;
  cases.push_back({"a wrong Adler-32", pngrows::RgbPngFile(kWidth, kHeight, badAdler)});
  std::string badCrc = pngrows::RgbPngFile(kWidth, kHeight, pngrows::ZlibOf(rows), 16);
  badCrc[33 + 8 + 16] ^= 0x01;  // the first data chunk's CRC, after the signature and the header
  cases.push_back({"a wrong data chunk CRC", badCrc});
  const std::vector<uint8_t> fewer(rows.begin(), rows.end() - stride);
  cases.push_back({"a row fewer than the header says", pngrows::RgbPngFile(kWidth, kHeight, pngrows::ZlibOf(fewer))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempFile("contents.png");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(c.file.data(), static_cast<std::streamsize>(c.file.size()));
    SIZEL size{};
    EXPECT_EQ(ReadRgbPng(path, 20000, 1ull << 26, &size), nullptr);
    const Loaded got = Load(path);
    EXPECT_FALSE(got.ok);
    EXPECT_NE(got.error.find(path), std::string::npos) << got.error;
    ExpectSameAsLibpng(path, c.name);
    std::remove(path.c_str());
  }
}

// Headers past the job's limits are refused before any pixel is read, whatever the data.
TEST(PngImage, OversizedImagesAreRefused) {
  struct Case {
    png_uint_32 width, height;
  };
  for (const Case& c : {Case{20001, 1}, Case{1, 20001}, Case{10000, 6711}}) {
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
    const std::string path = TempFile("large.png");
    const std::string file = pngrows::RgbPngFile(c.width, c.height, pngrows::ZlibOf(pngrows::MadeUpRows(1, 1, 3)));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(file.data(), static_cast<std::streamsize>(file.size()));
    SIZEL size{};
    EXPECT_EQ(ReadRgbPng(path, 20000, 1ull << 26, &size), nullptr) << what;
    const Loaded got = Load(path);
    EXPECT_FALSE(got.ok) << what;
    EXPECT_NE(got.error.find("too large"), std::string::npos) << what << ": " << got.error;
    std::remove(path.c_str());
  }
}

}  // namespace
