// Images and patterns in the colours of the translation and the screens of their class:
// direct pixels and palettes of every writer go out mapped while the translation is active
// (decoded from the ReadImage data and the palettes), the halftoning object of an image is made
// with the screen of the drawing call's class, and patterns with the screen of class 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pdl/pclxl/colour/xl_device_colour.h"
#include "pdl/pclxl/colour/xl_screens.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/images/xl_image_geometry.h"
#include "pdl/pclxl/images/xl_raster_image.h"
#include "plat/engine.h"
#include "tests/pdl/pclxl/colour/colour_fixture.h"
#include "support/image/colour_translation_double.h"
#include "support/image/halftone_double.h"
#include "support/pdl/table_palette.h"
#include "support/xlstream/xl_attribute_readers.h"

namespace {

using colourtest::ColourDevice;
using imgtest::ColourTranslationDouble;
using imgtest::GrayOf;
using imgtest::ObjectClassOverride;
using imgtest::TranslateOne;
using pdltest::TablePalette;
using xlstream::AttrInt;

constexpr LONG kWidth = 6, kHeight = 3;

// A small source whose every pixel has its own colour: 0x00BBGGRR by position, stored as the
// format stores it (16 bits: 5-5-5 values that scale back exactly).
class Source {
 public:
  explicit Source(ULONG format) {
    hbm_ = EngCreateBitmap(SIZEL{kWidth, kHeight}, 0, format, BMF_TOPDOWN, nullptr);
    so_ = EngLockSurface(reinterpret_cast<HSURF>(hbm_));
    bpp_ = PDL_GetBitsPerPixel(format);
    for (ULONG i = 0; i < 256; ++i) table_[i] = (i * 0x0B0D07u + 0x102030u) & 0xFFFFFF;
    if (bpp_ < 16) {
      xlate_ = XLATEOBJ{55, XO_TABLE, PAL_INDEXED, PAL_RGB, 1u << bpp_, table_};
      colors_.pxlo = &xlate_;
    }
    colors_.flFlags = 1;
    for (LONG y = 0; y < kHeight; ++y) {
      BYTE* line = static_cast<BYTE*>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta;
      for (LONG x = 0; x < kWidth; ++x) {
        const ULONG v = Value(x, y);
        switch (bpp_) {
          case 8: line[x] = static_cast<BYTE>(v); break;
          case 16: {
            const ULONG p = ((v & 0xFF) / 8 << 10) | (((v >> 8) & 0xFF) / 8 << 5) | (((v >> 16) & 0xFF) / 8);
            line[2 * x] = static_cast<BYTE>(p);
            line[2 * x + 1] = static_cast<BYTE>(p >> 8);
            break;
          }
          default:
            for (DWORD k = 0; k < bpp_ / 8; ++k) line[x * (bpp_ / 8) + k] = static_cast<BYTE>(v >> (8 * k));
        }
      }
    }
  }
  ~Source() {
    EngUnlockSurface(so_);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  SURFOBJ* so() { return so_; }
  XlImageColourBlock* colors() { return &colors_; }
  DWORD bpp() const { return bpp_; }
  ULONG Entry(ULONG i) const { return table_[i]; }
  // The colour of a pixel (for an indexed source, its index).
  ULONG Value(LONG x, LONG y) const {
    if (bpp_ == 8) return static_cast<ULONG>(x + kWidth * y) * 11 % 256;
    const ULONG v = (static_cast<ULONG>(x) * 0x2A1F09u + static_cast<ULONG>(y) * 0x0B3A51u + 0x081018u) & 0xFFFFFF;
    if (bpp_ != 16) return v;
    auto five = [](ULONG c) { return (c / 8 * 255 + 15) / 31; };
    return five(v & 0xFF) | (five((v >> 8) & 0xFF) << 8) | (five((v >> 16) & 0xFF) << 16);
  }

 private:
  HBITMAP hbm_ = nullptr;
  SURFOBJ* so_ = nullptr;
  DWORD bpp_ = 0;
  ULONG table_[256] = {};
  XLATEOBJ xlate_{};
  XlImageColourBlock colors_{};
};

std::vector<unsigned> PaletteOf(const xlstream::JobView& view) {
  std::vector<unsigned> out;
  const auto* space = view.first("SetColorSpace");
  if (space == nullptr) return out;
  if (const auto* data = space->find("PaletteData"))
    for (size_t k = 0; k < data->value.size(); ++k) out.push_back(static_cast<unsigned>(data->value.intAt(k)));
  return out;
}

class ImageColour : public ColourDevice {
 protected:
  void SetUp() override {
    ColourDevice::SetUp();
    PDL_Svc(pdev()).pfnGetTranslatePalette = &TablePalette;
  }
  BOOL Draw(Source& source, PVOID icm = nullptr) {
    const RECTL r{0, 0, kWidth, kHeight};
    return PDL_DrawImage(pdev(), source.so(), source.colors(), icm, &r, &r, &r);
  }
  void ColourPage() {
    dev.state()->modes.colorMode = 1;
    dev.state()->modes.isColor = 1;
    const BYTE rgb[] = {0xC0, 0x02, 0xF8, 0x03, 0x6A};  // direct rows decode as RGB
    XL_WriteData(pdev(), rgb, sizeof(rgb));
  }
};

// The device colour's inks come back as the RGB whose complements, less black, are those inks:
// each channel 255 less its ink and black, none below 0. Rows of every length to 70 at 16
// alignments of both sides, between guard bytes, on inks that often add up past 255.
TEST(DeviceColourRows, InksComeBackAsTheLightTheyLeave) {
  constexpr BYTE kGuard = 0x5A;
  std::mt19937 g(41);
  for (DWORD pixels = 0; pixels <= 70; ++pixels) {
    for (size_t align = 0; align < 16; ++align) {
      std::vector<BYTE> kymc(align + 4 * static_cast<size_t>(pixels) + 16);
      for (BYTE& b : kymc) b = static_cast<BYTE>(g() % 3 == 0 ? 255 - g() % 4 : g() % 256);
      std::vector<BYTE> rgb(32 + 3 * static_cast<size_t>(pixels), kGuard);
      PDL_InksToRgbRow(kymc.data() + align, rgb.data() + (15 - align), pixels);
      for (DWORD i = 0; i < pixels; ++i) {
        const BYTE* p = &kymc[align + 4 * static_cast<size_t>(i)];  // K, Y, M, C
        const int k = p[0];
        const int want[3] = {std::max(0, 255 - p[3] - k), std::max(0, 255 - p[2] - k), std::max(0, 255 - p[1] - k)};
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(rgb[15 - align + 3 * static_cast<size_t>(i) + c], want[c])
              << pixels << " pixels at " << align << ", pixel " << i << " channel " << c;
      }
      ASSERT_TRUE(std::all_of(rgb.begin(), rgb.begin() + static_cast<ptrdiff_t>(15 - align),
                              [](BYTE b) { return b == kGuard; }));
      ASSERT_TRUE(std::all_of(rgb.begin() + static_cast<ptrdiff_t>(15 - align + 3 * static_cast<size_t>(pixels)),
                              rgb.end(), [](BYTE b) { return b == kGuard; }));
    }
  }
}

TEST_F(ImageColour, DirectColourRowsGoOutMapped) {
  const ULONG formats[] = {BMF_16BPP, BMF_24BPP, BMF_32BPP};
  for (ULONG format : formats) {
    Source source(format);
    SCOPED_TRACE(std::to_string(source.bpp()) + " bpp");
    for (int active = 0; active < 2; ++active) {
      ColourTranslationDouble xlate(pdev());
      ObjectClassOverride objectClass(pdev(), 1);
      xlate.log.active = active != 0;
      ColourPage();
      ASSERT_TRUE(Draw(source, reinterpret_cast<PVOID>(0x1CC)));
      // The translation was set up for this drawing call with its ICM object.
      ASSERT_FALSE(xlate.log.setups.empty());
      EXPECT_EQ(xlate.log.setups[0].callerObject, reinterpret_cast<PVOID>(0x1CC));
      EXPECT_EQ(xlate.log.setups[0].objectClass, 1u);
      const auto image = Decode().image();
      ASSERT_TRUE(image.ok) << image.error;
      ASSERT_EQ(image.components, 3u);
      for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kWidth; ++x) {
          const ULONG want = active ? TranslateOne(source.Value(x, y)) : source.Value(x, y);
          const auto& row = image.rows[static_cast<size_t>(y)];
          const ULONG got = row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<ULONG>(row[3 * x + 2]) << 16);
          ASSERT_EQ(got, want) << "at " << x << "," << y << (active ? " mapped" : " as given");
        }
    }
  }
}

// Rows of one colour in runs, with black among them: every pixel of a run comes out as that
// colour mapped by itself, and black of class 2 takes the array form, at any place in a row.
TEST_F(ImageColour, RunsOfOneColourGoOutMappedPixelByPixel) {
  Source source(BMF_24BPP);
  const ULONG kRed = 0x0000C0, kTeal = 0x808000;
  const ULONG rows[kHeight][kWidth] = {{kRed, kRed, kRed, kRed, kRed, kRed},
                                       {0, 0, kTeal, kTeal, 0, kRed},
                                       {kTeal, 0, kTeal, 0, kTeal, 0}};
  for (LONG y = 0; y < kHeight; ++y) {
    BYTE* line = static_cast<BYTE*>(source.so()->pvScan0) + static_cast<ptrdiff_t>(y) * source.so()->lDelta;
    for (LONG x = 0; x < kWidth; ++x)
      for (int k = 0; k < 3; ++k) line[3 * x + k] = static_cast<BYTE>(rows[y][x] >> (8 * k));
  }
  for (ULONG objectClass : {1u, 2u}) {
    SCOPED_TRACE("class " + std::to_string(objectClass));
    ColourTranslationDouble xlate(pdev());
    ObjectClassOverride callClass(pdev(), objectClass);
    ColourPage();
    ASSERT_TRUE(Draw(source));
    const auto image = Decode().image();
    ASSERT_TRUE(image.ok) << image.error;
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x) {
        const ULONG v = rows[y][x];
        const ULONG want = v == 0 && objectClass == 2 ? imgtest::TranslateArray(v) : TranslateOne(v);
        const auto& row = image.rows[static_cast<size_t>(y)];
        const ULONG got = row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<ULONG>(row[3 * x + 2]) << 16);
        ASSERT_EQ(got, want) << "at " << x << "," << y;
      }
  }
}

TEST_F(ImageColour, IndexedPalettesGoOutMappedOnColourAndGrayPages) {
  Source source(BMF_8BPP);
  for (int colorPage = 0; colorPage < 2; ++colorPage) {
    SCOPED_TRACE(colorPage ? "colour page" : "gray page");
    ColourTranslationDouble xlate(pdev());
    ObjectClassOverride objectClass(pdev(), 1);
    dev.state()->modes.colorMode = static_cast<DWORD>(colorPage);
    dev.state()->modes.isColor = static_cast<DWORD>(colorPage);
    ASSERT_TRUE(Draw(source));
    const auto view = Decode();
    const std::vector<unsigned> palette = PaletteOf(view);
    ASSERT_EQ(palette.size(), colorPage ? 3u * 256 : 256u);
    for (ULONG i = 0; i < 256; ++i) {
      const ULONG c = TranslateOne(source.Entry(i));
      if (colorPage) {
        ASSERT_EQ(palette[3 * i] | (palette[3 * i + 1] << 8) | (palette[3 * i + 2] << 16), c) << i;
      } else {
        ASSERT_EQ(palette[i], (5 * (c & 0xFF) + 9 * ((c >> 8) & 0xFF) + 2 * ((c >> 16) & 0xFF)) >> 4) << i;
      }
    }
    // The indexes themselves are the source's.
    const auto image = view.image();
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.rows[1][2], source.Value(2, 1));
    // The source's own palette is left as it was.
    EXPECT_EQ(source.Entry(7), (7 * 0x0B0D07u + 0x102030u) & 0xFFFFFF);
  }
}

TEST_F(ImageColour, GrayRowsAreTheGrayOfTheMappedColour) {
  Source source(BMF_24BPP);
  ColourTranslationDouble xlate(pdev());
  ObjectClassOverride objectClass(pdev(), 1);
  dev.state()->modes.colorMode = 0;
  dev.state()->modes.isColor = 0;
  ASSERT_TRUE(Draw(source));
  const auto image = Decode().image();
  ASSERT_TRUE(image.ok) << image.error;
  for (LONG y = 0; y < kHeight; ++y)
    for (LONG x = 0; x < kWidth; ++x)
      ASSERT_EQ(image.rows[static_cast<size_t>(y)][static_cast<size_t>(x)], GrayOf(TranslateOne(source.Value(x, y))));
}

// The gray-palette writer on a device that halftones its images: the option word of the
// settings, the grays of the mapped palette and of the mapped direct pixels.
TEST_F(ImageColour, GrayPaletteWriterTakesTheOptionWordAndTheMappedColours) {
  dev.state()->modes.colorMode = 0;
  dev.state()->modes.isColor = 0;
  dev.state()->raster.deviceHalftoning = 1;
  SetStreamStyle(0);
  SetProfileFlags(0x0200);
  SetImageOption(0);
  EXPECT_FALSE(PDL_GrayPaletteOption(pdev()));
  SetImageOption(0x0800);
  EXPECT_TRUE(PDL_GrayPaletteOption(pdev()));
  SetProfileFlags(0);
  EXPECT_FALSE(PDL_GrayPaletteOption(pdev()));
  // A bare stream needs the per-class screens as well.
  SetStreamStyle(2);
  SetProfileFlags(0x0200);
  EXPECT_FALSE(PDL_GrayPaletteOption(pdev()));
  SetProfileFlags(0x0300);
  EXPECT_TRUE(PDL_GrayPaletteOption(pdev()));
  SetStreamStyle(0);
  SetProfileFlags(0x0200);

  ColourTranslationDouble xlate(pdev());
  ObjectClassOverride objectClass(pdev(), 1);
  imgtest::HalftoneDouble ht(pdev());
  Source indexed(BMF_8BPP);
  ASSERT_TRUE(Draw(indexed));
  auto view = Decode();
  const std::vector<unsigned> palette = PaletteOf(view);
  ASSERT_EQ(palette.size(), 256u);
  for (ULONG i = 0; i < 256; ++i) ASSERT_EQ(palette[i], GrayOf(TranslateOne(indexed.Entry(i)))) << i;
  Source direct(BMF_32BPP);
  ASSERT_TRUE(Draw(direct));
  const auto image = Decode().image();
  ASSERT_TRUE(image.ok) << image.error;
  for (LONG y = 0; y < kHeight; ++y)
    for (LONG x = 0; x < kWidth; ++x)
      ASSERT_EQ(image.rows[static_cast<size_t>(y)][static_cast<size_t>(x)], GrayOf(TranslateOne(direct.Value(x, y))));
  EXPECT_EQ(ht.log.objects, 0) << "gray-palette images are not halftoned";
}

// 1-bit images: the halftoning object is made for the image with the screen of its class, and
// screens the mapped colours.
TEST_F(ImageColour, HalftonedImagesTakeTheScreenOfTheirClassAndTheMappedColours) {
  dev.state()->modes.colorMode = 0;
  dev.state()->modes.isColor = 0;
  dev.state()->raster.deviceHalftoning = 1;
  dev.state()->modes.resolutionValue = 4242;
  SetScreenSelector(11);
  Source source(BMF_24BPP);
  ColourTranslationDouble xlate(pdev());
  ObjectClassOverride objectClass(pdev(), 0);
  struct Case {
    DWORD flags;
    ULONG objectClass;
    DWORD screen;
  };
  const Case cases[] = {{0, 0, 4242}, {0, 2, 4242}, {kProfileScreenPerClass, 0, 10011},
                        {kProfileScreenPerClass, 1, 10002}, {kProfileScreenPerClass, 2, 10012},
                        {kProfileScreenPerClass, 0, 10011}};
  for (const Case& c : cases) {
    SCOPED_TRACE("class " + std::to_string(c.objectClass) + " flags " + std::to_string(c.flags));
    SetProfileFlags(c.flags);
    objectClass.Set(c.objectClass);
    imgtest::HalftoneDouble ht(pdev());
    ASSERT_TRUE(Draw(source));
    EXPECT_EQ(ht.log.screen, c.screen);
    EXPECT_EQ(ht.log.objects, 1);
    EXPECT_EQ(ht.log.released, 1) << "the object of one class is not kept for the next image";
    const auto image = Decode().image();
    ASSERT_TRUE(image.ok) << image.error;
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x) {
        const bool ink = imgtest::HalftoneInk(GrayOf(TranslateOne(source.Value(x, y))), x, y);
        const bool paper = (image.rows[static_cast<size_t>(y)][0] >> (7 - x)) & 1;
        ASSERT_EQ(paper, !ink) << "at " << x << "," << y;
      }
  }
}

// An indexed source is halftoned from its mapped palette, which carries no identity the object
// could keep its grays under; without mapping the source's palette keeps its identity.
TEST_F(ImageColour, HalftonedIndexedImagesScreenTheMappedPalette) {
  dev.state()->modes.colorMode = 0;
  dev.state()->modes.isColor = 0;
  dev.state()->raster.deviceHalftoning = 1;
  Source source(BMF_8BPP);
  for (int active = 0; active < 2; ++active) {
    SCOPED_TRACE(active ? "mapped" : "as given");
    ColourTranslationDouble xlate(pdev());
    ObjectClassOverride objectClass(pdev(), 1);
    xlate.log.active = active != 0;
    imgtest::HalftoneDouble ht(pdev());
    ASSERT_TRUE(Draw(source));
    EXPECT_EQ(ht.log.identity, active ? 0u : 55u);
    const auto image = Decode().image();
    ASSERT_TRUE(image.ok) << image.error;
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x) {
        const ULONG entry = source.Entry(source.Value(x, y));
        const bool ink = imgtest::HalftoneInk(GrayOf(active ? TranslateOne(entry) : entry), x, y);
        const bool paper = (image.rows[static_cast<size_t>(y)][0] >> (7 - x)) & 1;
        ASSERT_EQ(paper, !ink) << "at " << x << "," << y;
      }
  }
}

// Pattern bitmaps are halftoned with the default screen, or the screen of class 1 on models that
// screen each class apart, whatever the class of the drawing call.
TEST_F(ImageColour, PatternsTakeTheScreenOfClassOne) {
  dev.state()->modes.colorMode = 0;
  dev.state()->modes.resolutionValue = 4242;
  SetScreenSelector(12);
  ObjectClassOverride objectClass(pdev(), 2);
  for (DWORD flags : {0u, kProfileScreenPerClass}) {
    SetProfileFlags(flags);
    imgtest::HalftoneDouble ht(pdev());
    PCLCMD_SetupSolidColor(pdev(), 100, 100, 100);
    EXPECT_EQ(ht.log.screen, flags ? 10012u : 4242u);
    EXPECT_GE(ht.log.objects, 1);
    EXPECT_EQ(ht.log.objects, ht.log.released);
    const auto view = Decode();
    EXPECT_EQ(view.count("BeginRastPattern"), 1u);
  }
}

}  // namespace
