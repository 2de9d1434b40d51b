// The row kernel of the gray formulas against the formulas pixel by pixel: every one of the
// 2^24 colours through each formula, and rows of every length up to a few steps of the kernel at
// every alignment, with guard bytes on both sides of the output and the input ending where the
// row does.
#include "colour/gray_formula_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "colour/gray_pixel.h"

namespace {

using Bytes = std::vector<BYTE>;

BYTE FormulaGray(DWORD formula, BYTE r, BYTE g, BYTE b) {
  switch (formula) {
    case 3: return GRY_Formula3(r, g, b);
    case 2: return GRY_Formula2(r, g, b);
    default: return GRY_Formula1(r, g, b);
  }
}

TEST(GrayFormulaRows, EveryColourGivesItsFormulasGray) {
  Bytes row(3 * 65536), gray(65536);
  for (DWORD formula : {1u, 2u, 3u}) {
    SCOPED_TRACE("formula " + std::to_string(formula));
    for (DWORD r = 0; r < 256; ++r) {
      for (DWORD gb = 0; gb < 65536; ++gb) {
        row[3 * gb] = static_cast<BYTE>(r);
        row[3 * gb + 1] = static_cast<BYTE>(gb >> 8);
        row[3 * gb + 2] = static_cast<BYTE>(gb);
      }
      GRY_FormulaGrayRow(formula, row.data(), gray.data(), 65536);
      for (DWORD gb = 0; gb < 65536; ++gb) {
        const BYTE want = FormulaGray(formula, static_cast<BYTE>(r), static_cast<BYTE>(gb >> 8), static_cast<BYTE>(gb));
        ASSERT_EQ(gray[gb], want) << "colour " << r << ", " << (gb >> 8) << ", " << (gb & 0xFF);
      }
    }
  }
}

TEST(GrayFormulaRows, RowsOfEveryLengthAndAlignmentStayInsideTheRow) {
  constexpr size_t kGuard = 32;
  std::mt19937 random(49);
  for (DWORD formula : {0u, 1u, 2u, 3u}) {
    for (DWORD width = 0; width <= 70; ++width) {
      for (size_t shift = 0; shift < 16; ++shift) {
        SCOPED_TRACE("formula " + std::to_string(formula) + ", " + std::to_string(width) + " pixels at +" +
                     std::to_string(shift));
        // The input ends where the row ends: a read past it would leave the vector's bytes.
        Bytes input(shift + 3 * static_cast<size_t>(width));
        for (BYTE& v : input) v = static_cast<BYTE>(random());
        const BYTE* rgb = input.data() + shift;
        Bytes got(kGuard + shift + width + kGuard, 0xEE), want = got;
        GRY_FormulaGrayRow(formula, rgb, got.data() + kGuard + shift, width);
        for (DWORD i = 0; i < width; ++i)
          want[kGuard + shift + i] = FormulaGray(formula, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        ASSERT_EQ(got, want);
      }
    }
  }
}

}  // namespace
