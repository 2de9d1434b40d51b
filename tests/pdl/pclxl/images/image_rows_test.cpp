// Whole-row conversion of direct-colour sources against the pixel rules written out here, one
// pixel at a time: every depth and palette form, rows of every length around the widths the
// converter takes in steps, from any first pixel, forwards and mirrored. Source rows are held in
// buffers of exactly their size and the output is followed by guard bytes, so a read or a write
// past either shows (under the sanitizers for reads).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pdl/pclxl/images/xl_image_rows.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum class Rule { FiveBits, Translated, Stored, Swapped };

struct Form {
  const char* name;
  DWORD bpp;
  DWORD paletteType;
  Rule rule;
};

const Form kForms[] = {
    {"16bpp 5-5-5", 16, PAL_RGB, Rule::FiveBits},        {"16bpp fields", 16, PAL_BITFIELDS, Rule::Translated},
    {"24bpp rgb", 24, PAL_RGB, Rule::Stored},            {"24bpp bgr", 24, PAL_BGR, Rule::Swapped},
    {"32bpp rgb", 32, PAL_RGB, Rule::Stored},            {"32bpp bgr", 32, PAL_BGR, Rule::Swapped},
    {"32bpp fields", 32, PAL_BITFIELDS, Rule::Translated},
};

// The translation of bit-field sources, made by the engine from their palettes.
class FieldTranslation {
 public:
  explicit FieldTranslation(DWORD bpp) {
    source_ = bpp == 16 ? EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F)
                        : EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0x3FF00000, 0x000FFC00, 0x000003FF);
    target_ = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    xlate_ = EngBld_CreateXlate(source_, target_);
  }
  ~FieldTranslation() {
    EngBld_DeleteXlate(xlate_);
    EngDeletePalette(source_);
    EngDeletePalette(target_);
  }
  FieldTranslation(const FieldTranslation&) = delete;
  FieldTranslation& operator=(const FieldTranslation&) = delete;
  XLATEOBJ* get() const { return xlate_; }

 private:
  HPALETTE source_ = nullptr, target_ = nullptr;
  XLATEOBJ* xlate_ = nullptr;
};

// Pixel x of a row as red, green and blue, by the rule of its form.
void PixelRgb(const Form& f, XLATEOBJ* xlate, const uint8_t* line, size_t x, uint8_t* rgb) {
  const uint8_t* p = line + x * (f.bpp / 8);
  switch (f.rule) {
    case Rule::FiveBits: {
      const unsigned v = p[0] | (p[1] << 8);
      auto scale = [](unsigned c) { return static_cast<uint8_t>((c * 255 + 15) / 31); };  // rounded
      rgb[0] = scale((v >> 10) & 31);
      rgb[1] = scale((v >> 5) & 31);
      rgb[2] = scale(v & 31);
      return;
    }
    case Rule::Translated: {
      ULONG v = 0;
      for (DWORD k = 0; k < f.bpp / 8; ++k) v |= static_cast<ULONG>(p[k]) << (8 * k);
      const ULONG c = XLATEOBJ_iXlate(xlate, v);
      rgb[0] = static_cast<uint8_t>(c);
      rgb[1] = static_cast<uint8_t>(c >> 8);
      rgb[2] = static_cast<uint8_t>(c >> 16);
      return;
    }
    case Rule::Stored:
      rgb[0] = p[0];
      rgb[1] = p[1];
      rgb[2] = p[2];
      return;
    case Rule::Swapped:
      rgb[0] = p[2];
      rgb[1] = p[1];
      rgb[2] = p[0];
      return;
  }
}

// Rows with runs of one pixel value among changing ones, so that translated runs show too.
Bytes MakeLine(size_t bytes, DWORD pixelBytes, std::mt19937& g) {
  Bytes line(bytes);
  for (size_t i = 0; i < bytes; i += pixelBytes) {
    const bool repeat = i >= pixelBytes && g() % 3 == 0;
    for (size_t k = 0; k < pixelBytes && i + k < bytes; ++k)
      line[i + k] = repeat ? line[i + k - pixelBytes] : static_cast<uint8_t>(g());
  }
  return line;
}

TEST(ImageRows, EveryFormMatchesItsPixelRule) {
  std::mt19937 g(5);
  constexpr size_t kGuard = 8;
  for (const Form& f : kForms) {
    FieldTranslation fields(f.bpp);
    XlImageSource src{};
    src.bpp = f.bpp;
    src.paletteType = f.paletteType;
    src.pxlo = f.rule == Rule::Translated ? fields.get() : nullptr;
    for (DWORD pixels : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 17u, 31u, 64u, 101u}) {
      for (DWORD first : {0u, 1u, 3u}) {
        for (BOOL mirrored : {FALSE, TRUE}) {
          SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(pixels) + " pixels from " + std::to_string(first) +
                       (mirrored ? ", mirrored" : ""));
          const Bytes line = MakeLine(static_cast<size_t>(first + pixels) * (f.bpp / 8), f.bpp / 8, g);
          Bytes out(3 * static_cast<size_t>(pixels) + kGuard, 0xEE);
          PDL_ImageRowRgb(src, line.data(), first, pixels, mirrored, out.data());
          for (DWORD i = 0; i < pixels; ++i) {
            const size_t x = first + (mirrored ? pixels - 1 - i : i);
            uint8_t want[3];
            PixelRgb(f, src.pxlo, line.data(), x, want);
            ASSERT_EQ(Bytes(out.begin() + 3 * i, out.begin() + 3 * i + 3), Bytes(want, want + 3)) << "pixel " << i;
          }
          ASSERT_EQ(Bytes(out.end() - kGuard, out.end()), Bytes(kGuard, 0xEE)) << "written past the row";
        }
      }
    }
  }
}

TEST(ImageRows, GrayLevelsAndInkOfEveryTriple) {
  std::mt19937 g(9);
  Bytes rgb(3 * 300);
  for (auto& b : rgb) b = static_cast<uint8_t>(g());
  // The extremes and the values where the division by 100 turns.
  const uint8_t corners[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 0, 0}, {3, 1, 1}};
  for (size_t k = 0; k < std::size(corners); ++k) std::copy(corners[k], corners[k] + 3, rgb.begin() + 3 * k);
  for (BOOL ink : {FALSE, TRUE}) {
    Bytes out(300 + 4, 0xEE);
    PDL_GrayRowFromRgb(rgb.data(), 300, ink, out.data());
    Bytes inPlace = rgb;
    PDL_GrayRowFromRgb(inPlace.data(), 300, ink, inPlace.data());
    for (size_t i = 0; i < 300; ++i) {
      const unsigned level = (30u * rgb[3 * i] + 59u * rgb[3 * i + 1] + 11u * rgb[3 * i + 2]) / 100;
      const uint8_t want = static_cast<uint8_t>(ink ? 255 - level : level);
      ASSERT_EQ(out[i], want) << i;
      ASSERT_EQ(inPlace[i], want) << i << " in place";
    }
    EXPECT_EQ(Bytes(out.end() - 4, out.end()), Bytes(4, 0xEE));
  }
}

}  // namespace
