#include "colour/gray_formula_rows.h"

#include "colour/gray_pixel.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

template <BYTE (*Formula)(BYTE, BYTE, BYTE)>
void ByPixel(const BYTE* rgb, BYTE* gray, DWORD width) {
  for (DWORD i = 0; i < width; ++i, rgb += 3) gray[i] = Formula(rgb[0], rgb[1], rgb[2]);
}

#if defined(__x86_64__)
// The weights of a formula and how its sum becomes a level: divided by 100, or shifted right 4.
struct FormulaWeights {
  BYTE red, green, blue;
  bool byHundred;
};

constexpr FormulaWeights kWeights1{30, 59, 11, true};
constexpr FormulaWeights kWeights2{21, 72, 7, true};
constexpr FormulaWeights kWeights3{5, 9, 2, false};

// Sums of the formulas stay at or below 100 x 255, where (sum x 5243) >> 19 is sum / 100.
constexpr short kHundredReciprocal = 5243;
constexpr int kHundredShift = 19 - 16;  // after the multiply's high half
constexpr int kSixteenthShift = 4;
constexpr short kFullInk = 255;

// The ink of eight pixels from their (red, green) byte pairs and their blues widened to 16 bits:
// the weighted sum in 16-bit lanes (no sum exceeds 25500), then the level taken from full ink.
[[gnu::target("ssse3")]] __m128i InkOfEight(const FormulaWeights& w, __m128i redGreen, __m128i blue) {
  const __m128i weightsRedGreen = _mm_set1_epi16(static_cast<short>(w.red | (w.green << 8)));
  const __m128i weightBlue = _mm_set1_epi16(static_cast<short>(w.blue));
  const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(redGreen, weightsRedGreen), _mm_maddubs_epi16(blue, weightBlue));
  const __m128i level = w.byHundred
                            ? _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(kHundredReciprocal)), kHundredShift)
                            : _mm_srli_epi16(sum, kSixteenthShift);
  return _mm_sub_epi16(_mm_set1_epi16(kFullInk), level);
}

// Sixteen pixels a step: the 48 bytes are sorted into a vector of each component. Every step
// reads its own 48 bytes only. Returns the pixels done; the caller does the rest.
[[gnu::target("ssse3")]] DWORD ShuffledGrays(const FormulaWeights& w, const BYTE* rgb, BYTE* gray, DWORD width) {
  const __m128i redA = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i redB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i redC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  const __m128i greenA = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i greenB = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
  const __m128i greenC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
  const __m128i blueA = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i blueB = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
  const __m128i blueC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
  const __m128i zero = _mm_setzero_si128();
  DWORD i = 0;
  for (; i + 16 <= width; i += 16) {
    const BYTE* p = rgb + 3 * static_cast<SIZE_T>(i);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i red =
        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, redA), _mm_shuffle_epi8(b, redB)), _mm_shuffle_epi8(c, redC));
    const __m128i green = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, greenA), _mm_shuffle_epi8(b, greenB)),
                                       _mm_shuffle_epi8(c, greenC));
    const __m128i blue =
        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, blueA), _mm_shuffle_epi8(b, blueB)), _mm_shuffle_epi8(c, blueC));
    const __m128i low = InkOfEight(w, _mm_unpacklo_epi8(red, green), _mm_unpacklo_epi8(blue, zero));
    const __m128i high = InkOfEight(w, _mm_unpackhi_epi8(red, green), _mm_unpackhi_epi8(blue, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(gray + i), _mm_packus_epi16(low, high));
  }
  return i;
}

bool HasByteShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}

const FormulaWeights& WeightsOf(DWORD grayFormula) {
  switch (grayFormula) {
    case 3: return kWeights3;
    case 2: return kWeights2;
    default: return kWeights1;
  }
}
#endif

}  // namespace

void GRY_FormulaGrayRowByPixel(DWORD grayFormula, const BYTE* rgb, BYTE* gray, DWORD width) {
  switch (grayFormula) {
    case 3: ByPixel<GRY_Formula3>(rgb, gray, width); break;
    case 2: ByPixel<GRY_Formula2>(rgb, gray, width); break;
    default: ByPixel<GRY_Formula1>(rgb, gray, width); break;
  }
}

void GRY_FormulaGrayRow(DWORD grayFormula, const BYTE* rgb, BYTE* gray, DWORD width) {
  DWORD done = 0;
#if defined(__x86_64__)
  if (HasByteShuffle()) done = ShuffledGrays(WeightsOf(grayFormula), rgb, gray, width);
#endif
  GRY_FormulaGrayRowByPixel(grayFormula, rgb + 3 * static_cast<SIZE_T>(done), gray + done, width - done);
}
