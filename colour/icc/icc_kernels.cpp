/*
 * Applies a per-colour rule to matched colours, with the rule fixed as a template argument so that
 * the wrappers for one colour, a list and a line share one body. Each wrapper unpacks the three
 * channels in the order the format gives, runs the rule, then stores a gray level or packs the
 * channels back. ICC_ChooseKernels picks the finished function pointers from mode, gray method and
 * output form. The weighted rules read constant tables built once on first use, while the cube
 * rule reads the class part's second table and refills the part's cache, the one piece of state a
 * kernel changes.
 */
#include "colour/icc/icc_kernels.h"

#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour/icc/icc_context.h"

namespace {

// Tuning of the tables: the exponents of the curves and the weight of each channel.
constexpr double kLightExponent = 1.0 / 1.67;
// Nearly undoes the light curve, so set A keeps grays: three channels of 128 give index 406 + 730
// + 162 = 1298, and light[1298] is 128 again. Set B is steeper and darkens the same gray to 103,
// from index 197 + 578 + 124 = 899.
constexpr double kWeightExponentA = 1.667;
// The 2.2 curves are rounded up, from a slightly steeper exponent: that keeps set B's values at
// the middle of the range.
constexpr double kWeightExponentB = 2.202;
constexpr double kMixExponent = 2.202;
// The three weights of a set may sum to 4095 at most, the last index of the light table. Sets A
// and B sum to exactly that, so white gives 255; raising one weight means lowering another.
constexpr WORD kWeightMaxA[3] = {1280, 2303, 512};
constexpr WORD kWeightMaxB[3] = {895, 2635, 565};
// Row k weighs the three inputs for output channel k. The rows sum to 4095, 4094 and 4095, so the
// index stays inside the light table, and white stays white because light[4094] also rounds to
// 255.
constexpr WORD kMixMax[3][3] = {{2750, 1209, 136}, {47, 3945, 102}, {74, 302, 3719}};
// These sum to 255, so the three weighted bytes together still fit a byte.
constexpr BYTE kByteWeightMax[3] = {53, 184, 18};

WORD PowerWeight(WORD max, double exponent, int x) {
  return static_cast<WORD>(std::lround(max * std::pow(x / 255.0, exponent)));
}
// The tiny subtraction keeps a product that rounding error left just above a whole number from
// being raised to the next one.
WORD PowerWeightUp(WORD max, double exponent, int x) {
  return static_cast<WORD>(std::ceil(max * std::pow(x / 255.0, exponent) - 1e-9));
}

IccKernelTables BuildTables() {
  IccKernelTables t{};
  for (int i = 0; i < 4096; ++i)
    t.light[i] = static_cast<BYTE>(std::lround(255.0 * std::pow(i / 4095.0, kLightExponent)));
  for (int k = 0; k < 3; ++k) {
    for (int x = 0; x < 256; ++x) {
      t.a[k][x] = PowerWeight(kWeightMaxA[k], kWeightExponentA, x);
      t.b[k][x] = PowerWeightUp(kWeightMaxB[k], kWeightExponentB, x);
      t.s[k][x] = static_cast<BYTE>(std::lround(kByteWeightMax[k] * x / 255.0));
      for (int j = 0; j < 3; ++j) t.mix[k][j][x] = PowerWeightUp(kMixMax[k][j], kMixExponent, x);
    }
  }
  return t;
}

const IccKernelTables& T() { return ICC_KernelTables(); }

struct Channels {
  BYTE c1, c2, c3;
};

// Byte 0 is the low byte of the colour: 0x112233 gives c1 = 0x33 in format 0, but c1 = 0x11 in the
// formats with byte 2 first.
Channels OfColour(DWORD colour, DWORD format) {
  const BYTE b0 = static_cast<BYTE>(colour), b1 = static_cast<BYTE>(colour >> 8), b2 = static_cast<BYTE>(colour >> 16);
  return ICC_FirstChannelAtByte2(format) ? Channels{b2, b1, b0} : Channels{b0, b1, b2};
}

Channels OfPixel(const BYTE* p, DWORD format) {
  return ICC_FirstChannelAtByte2(format) ? Channels{p[2], p[1], p[0]} : Channels{p[0], p[1], p[2]};
}

// Byte 3 of a four-byte pixel is not written; it keeps what the destination already holds.
void StorePixel(BYTE* p, Channels c, DWORD format) {
  if (ICC_FirstChannelAtByte2(format)) {
    p[2] = c.c1;
    p[1] = c.c2;
    p[0] = c.c3;
  } else {
    p[0] = c.c1;
    p[1] = c.c2;
    p[2] = c.c3;
  }
}

// Starting from the incoming colour's own bytes carries byte 3 through: 0x80112233 turned into
// gray 0x40 comes out as 0x80404040.
DWORD StoreColour(DWORD colour, Channels c, DWORD format) {
  BYTE bytes[4] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16),
                   static_cast<BYTE>(colour >> 24)};
  StorePixel(bytes, c, format);
  // Byte 3 is widened before the shift, since as a signed int a value of 0x80 or more would run
  // into the sign bit.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

// ---- gray rules on a class part ----
using Rule = BYTE (*)(const IccClassPart*, Channels);
BYTE RuleF1(const IccClassPart*, Channels c) { return ICC_GrayFormula1(c.c1, c.c2, c.c3); }
BYTE RuleF2(const IccClassPart*, Channels c) { return ICC_GrayFormula2(c.c1, c.c2, c.c3); }
BYTE RuleF3(const IccClassPart*, Channels c) { return ICC_GrayFormula3(c.c1, c.c2, c.c3); }
BYTE RuleA(const IccClassPart*, Channels c) { return ICC_GrayA(c.c1, c.c2, c.c3); }
BYTE RuleB(const IccClassPart*, Channels c) { return ICC_GrayB(c.c1, c.c2, c.c3); }
BYTE RuleS(const IccClassPart*, Channels c) { return ICC_GrayS(c.c1, c.c2, c.c3); }
// Here the second table is read as a curve of 256 gray levels, whereas Cube reads the same field
// as a table of nodes. Without a table the gray passes unchanged.
BYTE RuleS2(const IccClassPart* part, Channels c) {
  const BYTE g = ICC_GrayS(c.c1, c.c2, c.c3);
  return part != nullptr && part->secondTable != nullptr ? part->secondTable[g] : g;
}

template <Rule R>
BYTE GrayOne(const IccClassPart* part, DWORD colour, DWORD format) {
  return R(part, OfColour(colour, format));
}

// Writes one byte a pixel with no row padding. Source and destination may be the same buffer, as
// byte i is written after pixel i is read and lies before pixel i + 1.
template <Rule R>
void GrayLine(const IccClassPart* part, const BYTE* source, BYTE* destination, DWORD count, DWORD format) {
  const DWORD step = ICC_PixelBytes(format);
  for (DWORD i = 0; i < count; ++i, source += step) destination[i] = R(part, OfPixel(source, format));
}

// ---- output rules ----
using OutRule = Channels (*)(IccClassPart*, Channels);

template <Rule R>
Channels IntoAll(IccClassPart* part, Channels c) {
  const BYTE g = R(part, c);
  return {g, g, g};
}

// Pure first channel (255, 0, 0) picks indices 2750, 47 and 74, one from each row, and comes out
// as (201, 18, 23).
Channels Mix(IccClassPart*, Channels c) {
  const IccKernelTables& t = T();
  Channels out{};
  BYTE* o[3] = {&out.c1, &out.c2, &out.c3};
  for (int k = 0; k < 3; ++k) *o[k] = t.light[t.mix[k][0][c.c1] + t.mix[k][1][c.c2] + t.mix[k][2][c.c3]];
  return out;
}

// Channel orders by falling fraction, from the comparisons f0 >= f1 (bit 0), f1 >= f2 (bit 1) and
// f0 >= f2 (bit 2); the first of equal fractions steps first, and the two contradictory patterns
// never occur.
constexpr BYTE kChannelOrder[8][3] = {{2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {0, 1, 2},
                                      {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}};

// Where a level falls on the cube's channel axis: the node below, the fraction past it, and
// whether a node follows (the last node steps onto itself).
struct AxisPlace {
  BYTE node, fraction, step;
};
// Level 100 lies at node 5 with fraction 15, since 5 * 17 = 85. Level 255 is node 15 exactly, with
// fraction 0 and step 0, so no node past the end of the table is read.
constexpr auto kAxisPlaces = [] {
  std::array<AxisPlace, 256> places{};
  for (DWORD v = 0; v < 256; ++v) {
    const DWORD node = v / ICC_CUBE_STEP;
    places[v] = {static_cast<BYTE>(node), static_cast<BYTE>(v % ICC_CUBE_STEP),
                 static_cast<BYTE>(node + 1 < ICC_CUBE_NODES_PER_CHANNEL ? 1 : 0)};
  }
  return places;
}();

#if defined(__SSE2__)
// x / 17 = (x * 61681) >> 20 for every weighed sum of four nodes (at most 17 x 255).
constexpr short kSeventeenthFactor = static_cast<short>(61681);
// The unsigned high multiply has already dropped 16 of the 20 bits.
constexpr int kSeventeenthShift = 4;
#endif

// Inlined into the cube kernels, which run it for every colour their cache does not hold.
[[gnu::always_inline]] inline void CubeInterpolate(const BYTE* cube, const BYTE in[3], BYTE out[3]) {
  if (cube == nullptr) {
    std::memcpy(out, in, 3);
    return;
  }
  constexpr DWORD kStride[3] = {1, ICC_CUBE_NODES_PER_CHANNEL, ICC_CUBE_NODES_PER_CHANNEL * ICC_CUBE_NODES_PER_CHANNEL};
  DWORD f[3], move[3], near = 0;
  for (int k = 0; k < 3; ++k) {
    const AxisPlace& place = kAxisPlaces[in[k]];
    f[k] = place.fraction;
    move[k] = place.step * kStride[k];
    near += place.node * kStride[k];
  }
  // The order is picked without branches: a photograph's fractions fall in any order.
  const DWORD which = static_cast<DWORD>(f[0] >= f[1]) | (static_cast<DWORD>(f[1] >= f[2]) << 1) |
                      (static_cast<DWORD>(f[0] >= f[2]) << 2);
  const BYTE* order = kChannelOrder[which];
  // Walks from the near node to the far corner, one channel at a time, largest fraction first.
  // Input (100, 40, 200) has nodes 5, 2, 11 and fractions 15, 6, 13, so the order is 0, 2, 1 and
  // the nodes are 2853, 2854, 3110 and 3126.
  const DWORD i1 = near + move[order[0]], i2 = i1 + move[order[1]], i3 = i2 + move[order[2]];
  const BYTE *n0 = cube + 4 * near, *n1 = cube + 4 * i1, *n2 = cube + 4 * i2, *n3 = cube + 4 * i3;
  const DWORD fa = f[order[0]], fb = f[order[1]], fc = f[order[2]];
  // The falling order keeps these unsigned differences from wrapping, and they sum to 17.
  // Fractions 15, 13, 6 give weights 2, 2, 7 and 6.
  const DWORD w0 = ICC_CUBE_STEP - fa, w1 = fa - fb, w2 = fb - fc, w3 = fc;
#if defined(__SSE2__)
  // The three channels at once: nodes 0 and 1, then 2 and 3, interleaved in 16-bit lanes, each
  // pair weighed by one multiply-add.
  DWORD v0, v1, v2, v3;
  // Whole nodes are copied, so a table needs four bytes a node even though the fourth is dropped
  // at the end.
  std::memcpy(&v0, n0, 4);
  std::memcpy(&v1, n1, 4);
  std::memcpy(&v2, n2, 4);
  std::memcpy(&v3, n3, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i nodes01 = _mm_unpacklo_epi8(
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v0)), _mm_cvtsi32_si128(static_cast<int>(v1))), zero);
  const __m128i nodes23 = _mm_unpacklo_epi8(
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v2)), _mm_cvtsi32_si128(static_cast<int>(v3))), zero);
  // Each 32-bit lane gets one channel's w0 * n0 + w1 * n1, with the lower weight meeting the first
  // node of the pair.
  const __m128i sums = _mm_add_epi32(_mm_madd_epi16(nodes01, _mm_set1_epi32(static_cast<int>(w0 | w1 << 16))),
                                     _mm_madd_epi16(nodes23, _mm_set1_epi32(static_cast<int>(w2 | w3 << 16))));
  // No sum passes 17 * 255 = 4335, so the signed narrowing does not saturate.
  const __m128i sums16 = _mm_packs_epi32(sums, sums);
  const __m128i levels = _mm_srli_epi16(_mm_mulhi_epu16(sums16, _mm_set1_epi16(kSeventeenthFactor)), kSeventeenthShift);
  const DWORD packed = static_cast<DWORD>(_mm_cvtsi128_si32(_mm_packus_epi16(levels, levels)));
  std::memcpy(out, &packed, 3);
#else
  for (int k = 0; k < 3; ++k)
    out[k] = static_cast<BYTE>((w0 * n0[k] + w1 * n1[k] + w2 * n2[k] + w3 * n3[k]) / ICC_CUBE_STEP);
#endif
}

[[gnu::always_inline]] inline Channels Cube(IccClassPart* part, Channels c) {
  if (part == nullptr || part->secondTable == nullptr) return c;
  const BYTE in[3] = {c.c1, c.c2, c.c3};
  BYTE out[3];
  if (part->cache == nullptr) {
    CubeInterpolate(part->secondTable, in, out);
    return {out[0], out[1], out[2]};
  }
  const DWORD key = c.c1 | c.c2 << 8 | static_cast<DWORD>(c.c3) << 16;
  // The largest index is 127 + 255 + 510 = 892, the last entry. Different colours share entries,
  // such as (100, 40, 200) and (100, 41, 200) at 520, so the full key decides whether the entry
  // holds this colour, and a miss replaces it.
  IccCubeCacheEntry& e = part->cache[(c.c2 >> 1) + c.c1 + 2u * c.c3];
  if (e.key != key) {
    CubeInterpolate(part->secondTable, in, e.out);
    e.key = key;
  }
  return {e.out[0], e.out[1], e.out[2]};
}

template <OutRule R>
DWORD OutputOne(IccClassPart* part, DWORD colour, DWORD format) {
  return StoreColour(colour, R(part, OfColour(colour, format)), format);
}

template <OutRule R>
void OutputLine(IccClassPart* part, const BYTE* source, BYTE* destination, DWORD count, DWORD format) {
  const DWORD step = ICC_PixelBytes(format);
  for (DWORD i = 0; i < count; ++i, source += step, destination += step)
    StorePixel(destination, R(part, OfPixel(source, format)), format);
}

// The gray level replaces the whole word, so the upper three bytes become zero.
template <Rule R>
void GrayColours(IccClassPart* part, DWORD* colours, DWORD count, DWORD format) {
  for (DWORD i = 0; i < count; ++i) colours[i] = R(part, OfColour(colours[i], format));
}

template <OutRule R>
void OutputColours(IccClassPart* part, DWORD* colours, DWORD count, DWORD format) {
  for (DWORD i = 0; i < count; ++i) colours[i] = StoreColour(colours[i], R(part, OfColour(colours[i], format)), format);
}

// Mixing first copies the source pixels, then rewrites the copy.
void MixLine(IccClassPart* part, const BYTE* source, BYTE* destination, DWORD count, DWORD format) {
  // Widened before multiplying, so that a large count does not overflow 32 bits where SIZE_T is
  // wider. The copy also brings byte 3 along, which OutputLine would not write.
  const SIZE_T bytes = static_cast<SIZE_T>(count) * ICC_PixelBytes(format);
  if (source != destination) std::memmove(destination, source, bytes);
  OutputLine<Mix>(part, destination, destination, count, format);
}

template <Rule R>
IccClassKernels GrayPair() {
  // The values follow the member order of IccClassKernels; the nulls are the three output kernels,
  // which SetOutputs may fill later.
  return {GrayOne<R>, GrayLine<R>, nullptr, nullptr, GrayColours<R>, nullptr};
}

}  // namespace

const IccKernelTables& ICC_KernelTables() {
  // Built on the first call, once even if several threads arrive together.
  static const IccKernelTables tables = BuildTables();
  return tables;
}

// The weights sum to the divisor, here and in the next two (16 for the shift), so equal channels
// keep their level. The division truncates: (255, 0, 0) gives 7650 / 100 = 76.
BYTE ICC_GrayFormula1(BYTE c1, BYTE c2, BYTE c3) { return static_cast<BYTE>((30 * c1 + 59 * c2 + 11 * c3) / 100); }
BYTE ICC_GrayFormula2(BYTE c1, BYTE c2, BYTE c3) { return static_cast<BYTE>((21 * c1 + 72 * c2 + 7 * c3) / 100); }
BYTE ICC_GrayFormula3(BYTE c1, BYTE c2, BYTE c3) { return static_cast<BYTE>((5 * c1 + 9 * c2 + 2 * c3) >> 4); }
BYTE ICC_GrayA(BYTE c1, BYTE c2, BYTE c3) {
  const IccKernelTables& t = T();
  return t.light[t.a[0][c1] + t.a[1][c2] + t.a[2][c3]];
}
BYTE ICC_GrayB(BYTE c1, BYTE c2, BYTE c3) {
  const IccKernelTables& t = T();
  return t.light[t.b[0][c1] + t.b[1][c2] + t.b[2][c3]];
}
BYTE ICC_GrayS(BYTE c1, BYTE c2, BYTE c3) {
  const IccKernelTables& t = T();
  return static_cast<BYTE>((t.s[0][c1] + t.s[1][c2] + t.s[2][c3]) & 0xFF);
}

void ICC_CubeInterpolate(const BYTE* cube, const BYTE in[3], BYTE out[3]) { CubeInterpolate(cube, in, out); }

namespace {

IccClassKernels GrayKernels(bool profileMode, DWORD grayMethod) {
  switch (grayMethod) {
    case ICC_GRAY_METHOD_A_B: return profileMode ? GrayPair<RuleA>() : GrayPair<RuleB>();
    case ICC_GRAY_METHOD_SHIFT: return GrayPair<RuleF3>();
    case ICC_GRAY_METHOD_VIDEO: return GrayPair<RuleF1>();
    case ICC_GRAY_METHOD_BYTES: return profileMode ? GrayPair<RuleS>() : GrayPair<RuleS2>();
    // Takes the plain method and every value not listed above.
    default: return GrayPair<RuleF2>();
  }
}

// The output kernels of one rule, for a colour, a list of colours and a line.
template <OutRule R>
void SetOutputs(IccClassKernels* k, decltype(IccClassKernels::outputLine) line = OutputLine<R>) {
  k->outputOne = OutputOne<R>;
  k->outputColours = OutputColours<R>;
  k->outputLine = line;
}

}  // namespace

// Gray kernels are set in every case. Output kernels stay null for a form other than curves or
// tables, and for profile mode unless the output is monochrome; any other output mode counts as
// colour.
IccClassKernels ICC_ChooseKernels(bool profileMode, DWORD grayMethod, WORD outputMode, DWORD outputForm) {
  IccClassKernels k = GrayKernels(profileMode, grayMethod);
  const bool curves = outputForm == ICC_OUTPUT_FORM_CURVES, tables = outputForm == ICC_OUTPUT_FORM_TABLES;
  if (outputMode == ICC_OUTPUT_MODE_MONO) {
    if (curves && profileMode) SetOutputs<IntoAll<RuleA>>(&k);
    if (curves && !profileMode) SetOutputs<IntoAll<RuleB>>(&k);
    if (tables && profileMode) SetOutputs<IntoAll<RuleS>>(&k);
    if (tables && !profileMode) SetOutputs<IntoAll<RuleS2>>(&k);
  } else if (!profileMode) {
    // Mix needs its own line kernel, because the default one does not copy the source first.
    if (curves) SetOutputs<Mix>(&k, MixLine);
    if (tables) SetOutputs<Cube>(&k);
  }
  return k;
}
