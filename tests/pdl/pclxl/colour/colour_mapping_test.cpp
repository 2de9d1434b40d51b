// Colours through the colour-translation object: left alone while it is not active, the single
// colour form for every colour but the black of class 2, which takes the array form; the set-up
// for the drawing call before each mapping; and the pens, brushes and pattern palettes that go
// out in the mapped colours.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pdl/pclxl/images/xl_image_rows.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "tests/pdl/pclxl/colour/colour_fixture.h"
#include "support/image/colour_translation_double.h"
#include "support/xlstream/xl_attribute_readers.h"

namespace {

using colourtest::ColourDevice;
using imgtest::ColourTranslationDouble;
using imgtest::ObjectClassOverride;
using imgtest::TranslateArray;
using imgtest::TranslateOne;
using xlstream::AttrInt;
using xlstream::AttrNumbers;
using Bytes = std::vector<BYTE>;

ULONG Pack(WORD r, WORD g, WORD b) { return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16); }

std::vector<double> Rgb(ULONG c) {
  return {static_cast<double>(c & 0xFF), static_cast<double>((c >> 8) & 0xFF), static_cast<double>((c >> 16) & 0xFF)};
}

struct MappingCase {
  const char* name;
  bool active;
  bool arrayFails;
  ULONG objectClass;
  ULONG color;
  ULONG expected;
  int oneCalls, arrayCalls;
};

const MappingCase kMappings[] = {
    {"inactive", false, false, 1, 0x123456, 0x123456, 0, 0},
    {"inactive black of class 2", false, false, 2, 0, 0, 0, 0},
    {"active", true, false, 1, 0x123456, TranslateOne(0x123456), 1, 0},
    {"active white of class 2", true, false, 2, 0xFFFFFF, TranslateOne(0xFFFFFF), 1, 0},
    {"active black of class 1", true, false, 1, 0, TranslateOne(0), 1, 0},
    {"active black of class 0", true, false, 0, 0, TranslateOne(0), 1, 0},
    {"active black of class 2", true, false, 2, 0, TranslateArray(0), 0, 1},
    {"active near-black of class 2", true, false, 2, 0x010000, TranslateOne(0x010000), 1, 0},
    {"refused array form", true, true, 2, 0, 0, 0, 1},
};

TEST_F(ColourDevice, MapColourBytesByActivityColourAndClass) {
  for (const MappingCase& c : kMappings) {
    SCOPED_TRACE(c.name);
    ColourTranslationDouble xlate(pdev());
    ObjectClassOverride objectClass(pdev(), c.objectClass);
    xlate.log.active = c.active;
    xlate.log.arrayFails = c.arrayFails;
    WORD r = c.color & 0xFF, g = (c.color >> 8) & 0xFF, b = (c.color >> 16) & 0xFF;
    PDL_MapColorBytes(pdev(), &r, &g, &b, xlate.object());
    EXPECT_EQ(Pack(r, g, b), c.expected);
    EXPECT_EQ(xlate.log.oneCalls, c.oneCalls);
    EXPECT_EQ(xlate.log.arrayCalls, c.arrayCalls);
    EXPECT_TRUE(xlate.log.setups.empty()) << "the bytes form maps with the object as it was set up";
    // The colour-value form sets the object up for the drawing call first, then maps the same way.
    BYTE r8 = 0, g8 = 0, b8 = 0;
    PDL_MapColor(pdev(), c.color, reinterpret_cast<PVOID>(0x5150), &r8, &g8, &b8);
    EXPECT_EQ(Pack(r8, g8, b8), c.expected);
    ASSERT_EQ(xlate.log.setups.size(), 1u);
    const imgtest::TranslationSetup& setup = xlate.log.setups[0];
    EXPECT_EQ(setup.matching, dev.state()->colors.colorMatching);
    EXPECT_EQ(setup.callerObject, reinterpret_cast<PVOID>(0x5150));
    EXPECT_EQ(setup.objectClass, c.objectClass);
    EXPECT_EQ(setup.mode, -1);
  }
}

TEST_F(ColourDevice, WithoutATranslationObjectColoursStay) {
  PVOID kept = dev.state()->colors.colorTranslation;
  dev.state()->colors.colorTranslation = nullptr;
  BYTE r = 0, g = 0, b = 0;
  PDL_MapColor(pdev(), 0x010203, nullptr, &r, &g, &b);
  EXPECT_EQ(Pack(r, g, b), 0x010203u);
  WORD rw = 7, gw = 8, bw = 9;
  PDL_MapColorBytes(pdev(), &rw, &gw, &bw, nullptr);
  EXPECT_EQ(Pack(rw, gw, bw), 0x090807u);
  dev.state()->colors.colorTranslation = kept;
  // The device's own placeholder is not active: the colour goes out as given.
  dev.state()->modes.colorMode = 1;
  PDL_SetBrushColor(pdev(), 0x332211, nullptr);
  EXPECT_EQ(AttrNumbers(*Decode().first("SetBrushSource"), "RGBColor"), Rgb(0x332211));
}

// Pens, brushes, text-style solid colours and the palettes of patterns go out mapped.
TEST_F(ColourDevice, PensBrushesAndPatternPalettesGoOutMapped) {
  ColourTranslationDouble xlate(pdev());
  ObjectClassOverride objectClass(pdev(), 1);
  dev.state()->modes.colorMode = 1;
  PDL_SetBrushColor(pdev(), 0x332211, nullptr);
  PDL_SetPenColor(pdev(), 0x665544, nullptr);
  auto v = Decode();
  EXPECT_EQ(AttrNumbers(*v.first("SetBrushSource"), "RGBColor"), Rgb(TranslateOne(0x332211)));
  EXPECT_EQ(AttrNumbers(*v.first("SetPenSource"), "RGBColor"), Rgb(TranslateOne(0x665544)));

  // A colour hatch: the palette holds the mapped background and foreground.
  ASSERT_TRUE(PDL_SetBrushHatch(pdev(), 0, 0x0000FF, 0xFFFFFF, nullptr));
  v = Decode();
  const auto* space = v.first("SetColorSpace");
  ASSERT_NE(space, nullptr);
  std::vector<double> palette = Rgb(TranslateOne(0xFFFFFF));
  const std::vector<double> fg = Rgb(TranslateOne(0x0000FF));
  palette.insert(palette.end(), fg.begin(), fg.end());
  EXPECT_EQ(AttrNumbers(*space, "PaletteData"), palette);

  // A two-colour bitmap brush: both palette entries mapped.
  const BYTE entries[8] = {0x10, 0x20, 0x30, 0, 0xF0, 0xE0, 0xD0, 0};
  const BYTE bits[8 * 4] = {0xAA, 0, 0, 0, 0x55, 0, 0, 0, 0xAA, 0, 0, 0, 0x55, 0, 0, 0,
                            0xAA, 0, 0, 0, 0x55, 0, 0, 0, 0xAA, 0, 0, 0, 0x55, 0, 0, 0};
  const PatternBitmapRecord record{8, 8, 1, kPatternTopDown, 2, entries, bits};
  ASSERT_TRUE(PDL_SetBrushBitmapPattern(pdev(), &record, nullptr));
  v = Decode();
  space = v.first("SetColorSpace");
  ASSERT_NE(space, nullptr);
  palette = Rgb(TranslateOne(0x302010));
  const std::vector<double> second = Rgb(TranslateOne(0xD0E0F0));
  palette.insert(palette.end(), second.begin(), second.end());
  EXPECT_EQ(AttrNumbers(*space, "PaletteData"), palette);

  // Monochrome: the gray level of the mapped colour.
  dev.state()->modes.colorMode = 0;
  PDL_SetBrushColor(pdev(), 0x000000, nullptr);  // maps to green 255
  const ULONG mapped = TranslateOne(0);
  EXPECT_EQ(AttrInt(*Decode().first("SetBrushSource"), "GrayLevel"),
            PDL_GrayFromRGB(static_cast<BYTE>(mapped), static_cast<BYTE>(mapped >> 8), static_cast<BYTE>(mapped >> 16)));
}

// Every row length to 70, and longer rows about the group sizes of the row conversion.
std::vector<DWORD> RowLengths() {
  std::vector<DWORD> lengths;
  for (DWORD n = 0; n <= 70; ++n) lengths.push_back(n);
  for (DWORD n : {127u, 128u, 129u, 255u, 256u, 257u, 300u, 600u, 2480u}) lengths.push_back(n);
  return lengths;
}

// Image rows are mapped a row at a time, a run of equal pixels once, and laid out as runs of
// their colours first: every pixel must still come out as PDL_MapColorBytes maps it alone, for
// every object class (black of class 2 takes the array form, which may refuse), rows of every
// length, with and without the room for the runs; nothing is written past the row or the room.
TEST_F(ColourDevice, ImageRowsMapEveryPixelAsTheSingleColourPathDoes) {
  std::mt19937 g(21);
  constexpr size_t kGuard = 8;
  for (ULONG objectClass : {0u, 1u, 2u}) {
    for (bool arrayFails : {false, true}) {
      for (bool flat : {false, true}) {
        for (DWORD pixels : RowLengths()) {
          SCOPED_TRACE("class " + std::to_string(objectClass) + (arrayFails ? ", array refused" : "") +
                       (flat ? ", long runs" : ", short runs") + ", " + std::to_string(pixels) + " pixels");
          // Runs of black, of a few colours that come back, and of colours seen once.
          const BYTE palette[4][3] = {{0, 0, 0}, {255, 255, 255}, {12, 200, 7}, {0, 0, 1}};
          Bytes row(3 * static_cast<size_t>(pixels) + kGuard, 0xEE);
          for (DWORD i = 0; i < pixels;) {
            const DWORD run = flat ? 1 + g() % 40 : 1 + g() % 3;
            BYTE c[3];
            if (g() % 3 == 0) {
              for (BYTE& v : c) v = static_cast<BYTE>(g());
            } else {
              std::memcpy(c, palette[g() % 4], 3);
            }
            for (DWORD k = 0; k < run && i < pixels; ++k, ++i) std::memcpy(&row[3 * static_cast<size_t>(i)], c, 3);
          }
          ColourTranslationDouble xlate(pdev());
          ObjectClassOverride callClass(pdev(), objectClass);
          xlate.log.arrayFails = arrayFails;
          Bytes want = row;
          for (DWORD i = 0; i < pixels; ++i) {
            BYTE* p = &want[3 * static_cast<size_t>(i)];
            WORD r = p[0], gg = p[1], b = p[2];
            PDL_MapColorBytes(pdev(), &r, &gg, &b, xlate.object());
            p[0] = static_cast<BYTE>(r);
            p[1] = static_cast<BYTE>(gg);
            p[2] = static_cast<BYTE>(b);
          }
          Bytes plain = row;
          PDL_MapImageRow(pdev(), plain.data(), pixels);
          ASSERT_EQ(plain, want) << "a row at a time";
          Bytes work(kXlRunWorkBytesPerPixel * static_cast<size_t>(pixels) + kGuard, 0xEE);
          for (BYTE* room : {work.data(), static_cast<BYTE*>(nullptr)}) {
            Bytes byRuns = row;
            PDL_ConvertRowByRuns(byRuns.data(), pixels, room,
                                 [this](BYTE* rgb, DWORD n) { PDL_MapImageRow(pdev(), rgb, n); });
            ASSERT_EQ(byRuns, want) << (room != nullptr ? "by runs" : "without the room for runs");
          }
          ASSERT_EQ(Bytes(work.end() - kGuard, work.end()), Bytes(kGuard, 0xEE)) << "written past the room for runs";
        }
      }
    }
  }
}

// The translation's many-colour form is handed the row's colours in groups: it must be asked for
// exactly the colours, in exactly the order, that the single-colour form is asked for colour by
// colour (the matching's caches depend on that order), black of class 2 still through the array
// form at its place; and the pixels come out the same, on rows of every length and alignment,
// nothing written around them.
TEST_F(ColourDevice, ImageRowsAskTheSameColoursInTheSameOrderWithTheManyColourForm) {
  std::mt19937 g(49);
  constexpr size_t kGuard = 8;
  for (ULONG objectClass : {1u, 2u}) {
    ObjectClassOverride callClass(pdev(), objectClass);
    for (DWORD pixels : RowLengths()) {
      for (size_t offset = 0; offset < 16; ++offset) {
        SCOPED_TRACE("class " + std::to_string(objectClass) + ", " + std::to_string(pixels) + " pixels at " +
                     std::to_string(offset));
        Bytes buffer(kGuard + offset + 3 * static_cast<size_t>(pixels) + kGuard, 0xEE);
        BYTE* row = buffer.data() + kGuard + offset;
        for (DWORD i = 0; i < pixels; ++i) {
          // Mostly new colours, with runs, black and colours that come back.
          const DWORD pick = g() % 8;
          const ULONG c = pick == 0            ? 0
                          : pick == 1          ? 0xFFFFFF
                          : pick == 2 && i > 0 ? Pack(row[3 * i - 3], row[3 * i - 2], row[3 * i - 1])
                          : pick == 3          ? 0x102030
                                               : g() & 0xFFFFFF;
          row[3 * i] = static_cast<BYTE>(c);
          row[3 * i + 1] = static_cast<BYTE>(c >> 8);
          row[3 * i + 2] = static_cast<BYTE>(c >> 16);
        }
        Bytes single = buffer, many = buffer;
        std::vector<ULONG> askedSingly;
        {
          ColourTranslationDouble xlate(pdev());
          xlate.DropColoursEntry();
          PDL_MapImageRow(pdev(), single.data() + kGuard + offset, pixels);
          askedSingly = xlate.log.asked;
        }
        ColourTranslationDouble xlate(pdev());
        PDL_MapImageRow(pdev(), many.data() + kGuard + offset, pixels);
        ASSERT_EQ(many, single);
        ASSERT_EQ(xlate.log.asked, askedSingly);
      }
    }
  }
}

// A row of one colour asks the translation once.
TEST_F(ColourDevice, ARunOfOneColourIsTranslatedOnce) {
  ColourTranslationDouble xlate(pdev());
  ObjectClassOverride callClass(pdev(), 1);
  Bytes row(3 * 500);
  for (size_t i = 0; i < row.size(); i += 3) {
    row[i] = 10;
    row[i + 1] = 20;
    row[i + 2] = 30;
  }
  PDL_MapImageRow(pdev(), row.data(), 500);
  EXPECT_EQ(xlate.log.oneCalls, 1);
  EXPECT_EQ(Pack(row[1497], row[1498], row[1499]), TranslateOne(0x1E140A));
}

}  // namespace
