#include "tools/xlprint/png_row_filters.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define XL_PNG_ROWS_X86 1
#endif

namespace {

constexpr std::size_t kPixelBytes = 3;

// ---- Plain kernels: one byte at a time. Byte k of an output pixel is byte 2 - k of the file's.

unsigned char PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
  return static_cast<unsigned char>(pb <= pc ? b : c);
}

// Each output byte is the file's byte plus `predict(left, above, above-left)`.
template <typename Predict>
void PlainRow(const unsigned char* filtered, const unsigned char* above, unsigned char* out, std::size_t pixels,
              Predict predict) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::size_t at = i * kPixelBytes;
    for (std::size_t k = 0; k < kPixelBytes; ++k) {
      const int left = i > 0 ? out[at + k - kPixelBytes] : 0;
      const int upLeft = i > 0 ? above[at + k - kPixelBytes] : 0;
      out[at + k] = static_cast<unsigned char>(filtered[at + 2 - k] + predict(left, above[at + k], upLeft));
    }
  }
}

void NonePlain(const unsigned char* f, const unsigned char* above, unsigned char* out, std::size_t pixels) {
  PlainRow(f, above, out, pixels, [](int, int, int) { return 0; });
}
void SubPlain(const unsigned char* f, const unsigned char* above, unsigned char* out, std::size_t pixels) {
  PlainRow(f, above, out, pixels, [](int a, int, int) { return a; });
}
void UpPlain(const unsigned char* f, const unsigned char* above, unsigned char* out, std::size_t pixels) {
  PlainRow(f, above, out, pixels, [](int, int b, int) { return b; });
}
void AveragePlain(const unsigned char* f, const unsigned char* above, unsigned char* out, std::size_t pixels) {
  PlainRow(f, above, out, pixels, [](int a, int b, int) { return (a + b) >> 1; });
}
void PaethPlain(const unsigned char* f, const unsigned char* above, unsigned char* out, std::size_t pixels) {
  PlainRow(f, above, out, pixels, PaethPredictor);
}

const PngRowKernels kPlain{"plain", {NonePlain, SubPlain, UpPlain, AveragePlain, PaethPlain}};

#ifdef XL_PNG_ROWS_X86

// ---- Vector kernels: one pixel at a time in the low lanes of a register. The left neighbour of
// each pixel is the one just made, so the pixels of a row follow one another; what each pixel
// costs is the length of that chain. Every pixel but the last moves as four bytes (the fourth is
// the next pixel's, rewritten when that pixel is made); the last moves as three, so nothing past
// the row is touched.

std::uint32_t Load3(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16;
}
std::uint32_t Load4(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// A file pixel (red, green, blue, next) read as blue, green, red.
std::uint32_t Swapped4(const unsigned char* p) { return __builtin_bswap32(Load4(p)) >> 8; }
std::uint32_t Swapped3(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[2]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[0]) << 16;
}
void Store3(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
}
void Store4(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

// `step(file pixel, left, above, above-left)` gives the pixel; all four are bytes in the low lanes.
// With `kComplemented` the left neighbour is carried complemented, each byte 255 less itself,
// where that makes the chain from one pixel to the next shorter.
template <bool kComplemented = false, typename Step>
[[gnu::always_inline]] inline void VectorRow(const unsigned char* filtered, const unsigned char* above,
                                             unsigned char* out, std::size_t pixels, Step step) {
  if (pixels == 0) return;
  const __m128i flip = kComplemented ? _mm_set1_epi8(-1) : _mm_setzero_si128();
  __m128i left = flip, upLeft = _mm_setzero_si128();
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < pixels; ++i, at += kPixelBytes) {
    const __m128i up = _mm_cvtsi32_si128(static_cast<int>(Load4(above + at)));
    left = step(_mm_cvtsi32_si128(static_cast<int>(Swapped4(filtered + at))), left, up, upLeft);
    upLeft = up;
    Store4(out + at, static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_xor_si128(left, flip))));
  }
  const __m128i up = _mm_cvtsi32_si128(static_cast<int>(Load3(above + at)));
  left = step(_mm_cvtsi32_si128(static_cast<int>(Swapped3(filtered + at))), left, up, upLeft);
  Store3(out + at, static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_xor_si128(left, flip))));
}

void SubVector(const unsigned char* f, const unsigned char* above, unsigned char* out, std::size_t pixels) {
  VectorRow(f, above, out, pixels, [](__m128i x, __m128i a, __m128i, __m128i) { return _mm_add_epi8(x, a); });
}

// The mean rounded down is 255 less the rounded-up mean of the complements, so with the left
// neighbour complemented the next complemented pixel is that mean less the file's byte: two
// steps a pixel, without 9-bit sums.
void AverageVector(const unsigned char* f, const unsigned char* above, unsigned char* out, std::size_t pixels) {
  const __m128i ones = _mm_set1_epi8(-1);
  VectorRow<true>(f, above, out, pixels, [ones](__m128i x, __m128i notA, __m128i b, __m128i) {
    return _mm_sub_epi8(_mm_avg_epu8(notA, _mm_xor_si128(b, ones)), x);
  });
}

[[gnu::always_inline]] inline __m128i Abs16(__m128i v) {
  return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// The Paeth predictor in 16-bit lanes, where a + b - c cannot overflow.
[[gnu::always_inline]] inline __m128i PaethStep(__m128i x, __m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a16 = _mm_unpacklo_epi8(a, zero), b16 = _mm_unpacklo_epi8(b, zero), c16 = _mm_unpacklo_epi8(c, zero);
  // p - a = b - c, p - b = a - c, p - c = their sum.
  const __m128i toA = _mm_sub_epi16(b16, c16), toB = _mm_sub_epi16(a16, c16);
  const __m128i pa = Abs16(toA), pb = Abs16(toB), pc = Abs16(_mm_add_epi16(toA, toB));
  // b unless c is nearer; a unless the nearer of those is nearer than a (ties go to a, then b).
  const __m128i cNearer = _mm_cmpgt_epi16(pb, pc), notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
  const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(cNearer, b16), _mm_and_si128(cNearer, c16));
  const __m128i nearest = _mm_or_si128(_mm_andnot_si128(notA, a16), _mm_and_si128(notA, bOrC));
  return _mm_add_epi8(x, _mm_packus_epi16(nearest, zero));
}

void PaethVector(const unsigned char* f, const unsigned char* above, unsigned char* out, std::size_t pixels) {
  VectorRow(f, above, out, pixels, [](__m128i x, __m128i a, __m128i b, __m128i c) { return PaethStep(x, a, b, c); });
}

const PngRowKernels kVector{"sse2", {NonePlain, SubVector, UpPlain, AverageVector, PaethVector}};

// ---- With byte shuffles: five pixels at a time for the rows whose pixels do not depend on their
// left neighbour.

constexpr std::size_t kShuffledBytes = 15;  // five pixels of a 16-byte register

[[gnu::target("ssse3")]] __m128i SwapFive(const unsigned char* p) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order);
}

// Whole registers while sixteen bytes remain in the row, then the plain kernel for the rest.
template <bool kAddAbove>
[[gnu::target("ssse3")]] void ShuffledRow(const unsigned char* f, const unsigned char* above, unsigned char* out,
                                          std::size_t pixels) {
  const std::size_t bytes = pixels * kPixelBytes;
  std::size_t at = 0;
  for (; at + 16 <= bytes; at += kShuffledBytes) {
    __m128i v = SwapFive(f + at);
    if (kAddAbove) v = _mm_add_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + at)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), v);
  }
  (kAddAbove ? UpPlain : NonePlain)(f + at, above + at, out + at, pixels - at / kPixelBytes);
}

[[gnu::target("ssse3")]] void NoneShuffled(const unsigned char* f, const unsigned char* above, unsigned char* out,
                                           std::size_t pixels) {
  ShuffledRow<false>(f, above, out, pixels);
}
[[gnu::target("ssse3")]] void UpShuffled(const unsigned char* f, const unsigned char* above, unsigned char* out,
                                         std::size_t pixels) {
  ShuffledRow<true>(f, above, out, pixels);
}
const PngRowKernels kShuffled{"ssse3", {NoneShuffled, SubVector, UpShuffled, AverageVector, PaethVector}};

// ---- With blends as well: Paeth with the pixel carried in 16-bit lanes, a one-step absolute
// value and one-step choices, about half the chain of the plain vector kernel.

[[gnu::target("sse4.1"), gnu::always_inline]] inline __m128i PaethBlendStep(__m128i x16, __m128i a16, __m128i b16,
                                                                            __m128i c16) {
  const __m128i toA = _mm_sub_epi16(b16, c16), toB = _mm_sub_epi16(a16, c16);
  const __m128i pa = _mm_abs_epi16(toA), pb = _mm_abs_epi16(toB), pc = _mm_abs_epi16(_mm_add_epi16(toA, toB));
  const __m128i bOrC = _mm_blendv_epi8(b16, c16, _mm_cmpgt_epi16(pb, pc));
  const __m128i nearest = _mm_blendv_epi8(a16, bOrC, _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc)));
  return _mm_and_si128(_mm_add_epi16(x16, nearest), _mm_set1_epi16(0xFF));
}

[[gnu::target("sse4.1")]] void PaethBlended(const unsigned char* f, const unsigned char* above, unsigned char* out,
                                            std::size_t pixels) {
  if (pixels == 0) return;
  const __m128i zero = _mm_setzero_si128();
  auto widened = [zero](std::uint32_t v) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), zero); };
  __m128i left = zero, upLeft = zero;
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < pixels; ++i, at += kPixelBytes) {
    const __m128i up = widened(Load4(above + at));
    left = PaethBlendStep(widened(Swapped4(f + at)), left, up, upLeft);
    upLeft = up;
    Store4(out + at, static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(left, zero))));
  }
  left = PaethBlendStep(widened(Swapped3(f + at)), left, widened(Load3(above + at)), upLeft);
  Store3(out + at, static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(left, zero))));
}

const PngRowKernels kBlended{"sse4.1", {NoneShuffled, SubVector, UpShuffled, AverageVector, PaethBlended}};
#endif

std::vector<const PngRowKernels*> FindKernels() {
  std::vector<const PngRowKernels*> sets{&kPlain};
#ifdef XL_PNG_ROWS_X86
  sets.push_back(&kVector);
  if (__builtin_cpu_supports("ssse3")) sets.push_back(&kShuffled);
  if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1")) sets.push_back(&kBlended);
#endif
  return sets;
}

}  // namespace

const std::vector<const PngRowKernels*>& AvailablePngRowKernels() {
  static const std::vector<const PngRowKernels*> sets = FindKernels();
  return sets;
}

const PngRowKernels& BestPngRowKernels() {
  static const PngRowKernels& best = *AvailablePngRowKernels().back();
  return best;
}
