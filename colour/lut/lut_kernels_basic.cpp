// Kernels that need no three-dimensional table: gray formulas, gray to black, the complement
// conversion and the mode-0 matrix.
#include <algorithm>

#include "colour/lut/lut_cache.h"
#include "colour/lut/lut_kernels.h"
#include "colour/lut/lut_matrix_tables.h"

namespace {

// A level of 255 becomes 255 * 16 = 4080, the last entry of a density curve, so any index made
// from an 8-bit level stays inside the curve.
constexpr DWORD kDensityStep = 16;  // 8-bit value to 12-bit density index
constexpr DWORD kTwelveBits = 12;
constexpr DWORD kTenBits = 10;

// Red sits in the low byte and blue in the third; the masks drop whatever the top byte holds.
DWORD Red(DWORD c) { return c & 0xFF; }
DWORD Green(DWORD c) { return (c >> 8) & 0xFF; }
DWORD Blue(DWORD c) { return (c >> 16) & 0xFF; }

// The weights of each formula add up to its divisor (100, 100 and 16), so white gives exactly 255
// and no colour exceeds it. Fractions are cut off: pure red gives 7650 / 100 = 76 here, 53 in
// Gray2 and 1275 >> 4 = 79 in Gray3.
DWORD Gray1(DWORD c) { return (30 * Red(c) + 59 * Green(c) + 11 * Blue(c)) / 100; }
DWORD Gray2(DWORD c) { return (21 * Red(c) + 72 * Green(c) + 7 * Blue(c)) / 100; }
DWORD Gray3(DWORD c) { return (5 * Red(c) + 9 * Green(c) + 2 * Blue(c)) >> 4; }

template <DWORD (*Gray)(DWORD)>
void GrayScan(const BYTE* source, BYTE* destination, DWORD count, DWORD format) {
  // 255 - gray equals the low byte of the ~gray that the one-colour forms return, so both forms
  // agree on the stored byte.
  for (DWORD i = 0; i < count; ++i) destination[i] = static_cast<BYTE>(255 - Gray(CmReadPixel(source, i, format)));
}

// The 12-bit indices of the complement conversion, channels Y, M, C, K.
void ComplementIndices(DWORD colour, DWORD idx[CM_CHANNELS]) {
  const DWORD r = Red(colour), g = Green(colour), b = Blue(colour);
  // Black is the distance of the brightest component from 255. The subtractions below therefore
  // cannot wrap, and at least one of Y, M and C is zero. For (200, 100, 50) black is 55, leaving Y
  // 150, M 100 and C 0, with indices 2400, 1600, 0 and 880.
  const DWORD k = 255 - std::max({r, g, b});
  idx[CM_CH_Y] = (255 - b - k) * kDensityStep;
  idx[CM_CH_M] = (255 - g - k) * kDensityStep;
  idx[CM_CH_C] = (255 - r - k) * kDensityStep;
  idx[CM_CH_K] = k * kDensityStep;
}

}  // namespace

// This goes straight to the density curves without touching a cache, so the table modes can also
// use it, inside their own cached conversions, when a type has no table.
DWORD CM_ComplementPacked(const CmContext* ctx, DWORD colour, DWORD slot) {
  DWORD idx[CM_CHANNELS];
  ComplementIndices(colour, idx);
  const auto& d = ctx->DensityLuts[slot];
  return CmPack(d[CM_CH_C][idx[CM_CH_C]], d[CM_CH_M][idx[CM_CH_M]], d[CM_CH_Y][idx[CM_CH_Y]], d[CM_CH_K][idx[CM_CH_K]]);
}

namespace {}  // namespace

void CM_ComplementWide(const CmContext* ctx, DWORD colour, DWORD slot, DWORD out[CM_CHANNELS]) {
  DWORD idx[CM_CHANNELS];
  ComplementIndices(colour, idx);
  for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) {
    const WORD* curve = ctx->WideLuts[slot][ch];
    // Each channel falls back on its own: without a curve the 12-bit index itself is shifted to
    // the output width, so at ten bits 4080 becomes 1020.
    out[ch] = curve != nullptr ? curve[idx[ch]] : CM_ShiftToWidth(idx[ch], kTwelveBits, ctx->OutputBits[slot]);
  }
}

namespace {

DWORD MatrixConvert(DWORD colour, DWORD variant) {
  const int r = static_cast<int>(Red(colour)), g = static_cast<int>(Green(colour)), b = static_cast<int>(Blue(colour));
  // In variant 1 a neutral colour prints with black alone, taken from its own table by the
  // inverted level; tone curve, matrix and correction are skipped.
  if (variant == 1 && r == g && g == b) return CmPack(0, 0, 0, static_cast<DWORD>(kCmGrayToBlack[255 - r]));
  const int toned[3] = {kCmToneCurve[r], kCmToneCurve[g], kCmToneCurve[b]};
  // The smallest toned component picks the correction entry that is added to every output below.
  const int k = std::min({toned[0], toned[1], toned[2]});
  DWORD out[4];
  for (int o = 0; o < 4; ++o) {
    int s = 0;
    for (int i = 0; i < 3; ++i) s += CmFloorProduct(kCmMatrix[o][i], toned[i]);
    // Adding 16 before the shift rounds the division by 32 to nearest: 47 gives 1 and 48 gives 2.
    // The correction comes after the scaling, so it counts in whole output steps.
    const int v = ((s + 16) >> 5) + kCmCorrection[o][k];
    // The clamp comes last because the correction can carry a value out of the byte range that
    // packing needs.
    out[o] = static_cast<DWORD>(std::clamp(v, 0, 255));
  }
  return CmPack(out[0], out[1], out[2], out[3]);
}

DWORD PrimaryLookup(const BYTE (*table)[4], BYTE r, BYTE g, BYTE b, const BYTE (*curves)[CM_DENSITY_ENTRIES]) {
  // One different bit is kept from each component, which numbers the corners 0 to 7: (255, 0, 255)
  // gives 1 | 0 | 4 = 5. This holds only for components of 0 or 255, so callers check
  // CM_IsPurePrimary first.
  const BYTE* corner = table[(r & 1) | (g & 2) | (b & 4)];
  return CmPack(curves[CM_CH_C][corner[0] * kDensityStep], curves[CM_CH_M][corner[1] * kDensityStep],
                curves[CM_CH_Y][corner[2] * kDensityStep], curves[CM_CH_K][corner[3] * kDensityStep]);
}

template <class Index>
BOOL BlackScan8(const BYTE* source, void* destination, DWORD lead, DWORD count, DWORD trail, Index index) {
  BYTE* out = static_cast<BYTE*>(destination);
  std::fill(out, out + lead, BYTE{0});
  // The source is read from its lead-th byte on, in step with the output, so it must hold lead +
  // count levels; the destination needs lead + count + trail entries.
  for (DWORD i = 0; i < count; ++i) out[lead + i] = static_cast<BYTE>(index(source[lead + i]));
  std::fill(out + lead + count, out + lead + count + trail, BYTE{0});
  return TRUE;
}

template <class Value>
BOOL BlackScanWide(const BYTE* source, void* destination, DWORD lead, DWORD count, DWORD trail, Value value) {
  // Here lead, count and trail are numbers of 16-bit entries, not bytes, and the destination must
  // be aligned for them.
  WORD* out = static_cast<WORD*>(destination);
  std::fill(out, out + lead, WORD{0});
  for (DWORD i = 0; i < count; ++i) out[lead + i] = static_cast<WORD>(value(source[lead + i]));
  std::fill(out + lead + count, out + lead + count + trail, WORD{0});
  return TRUE;
}

DWORD GrayIndex(const CmContext* ctx, DWORD gray, DWORD slot) {
  const WORD* table = ctx->GrayIndexTables[slot].Table;
  const DWORD g = std::min<DWORD>(gray, 255);
  // Without an index table the level counts as its own density.
  const DWORD index = table != nullptr ? table[g] : (255 - g) * kDensityStep;
  // Table entries are 16-bit and may lie beyond the curve, so the bound is applied after the
  // lookup. Without a table, gray 100 gives 155 * 16 = 2480.
  return std::min<DWORD>(index, CM_DENSITY_ENTRIES - 1);
}

// The curve is read at the index as given; valueBits matters only without a curve, where it tells
// the shift how wide the index is.
DWORD WideK(const CmContext* ctx, DWORD index, DWORD valueBits, DWORD slot) {
  const WORD* curve = ctx->WideLuts[slot][CM_CH_K];
  return curve != nullptr ? curve[index] : CM_ShiftToWidth(index, valueBits, ctx->OutputBits[slot]);
}

}  // namespace

DWORD CM_ShiftToWidth(DWORD value, DWORD valueBits, DWORD width) {
  // Widening fills the low bits with zeros and narrowing drops them: 4080 from 12 to 8 bits is
  // 255, and 1020 from 10 to 12 bits is 4080. Equal widths shift by zero.
  return width > valueBits ? value << (width - valueBits) : value >> (valueBits - width);
}

// The complement also sets the upper 24 bits, so a caller must take only the low byte: gray 76
// returns 0xFFFFFFB3, whose low byte is 179.
DWORD CM_GrayMethod1(DWORD colour) { return ~Gray1(colour); }
DWORD CM_GrayMethod2(DWORD colour) { return ~Gray2(colour); }
DWORD CM_GrayMethod3(DWORD colour) { return ~Gray3(colour); }
void CM_GrayMethod1Scan(CmContext*, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD) {
  GrayScan<Gray1>(s, d, count, format);
}
void CM_GrayMethod2Scan(CmContext*, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD) {
  GrayScan<Gray2>(s, d, count, format);
}
void CM_GrayMethod3Scan(CmContext*, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD) {
  GrayScan<Gray3>(s, d, count, format);
}

DWORD CM_BlackInverted(CmContext* ctx, DWORD gray, DWORD slot) {
  // Without the bound a gray above 255 would wrap the unsigned subtraction and index far outside
  // the curve.
  const DWORD black = 255 - std::min<DWORD>(gray, 255);
  const BYTE* curve = ctx->GrayLuts[slot];
  return curve != nullptr ? curve[black] : black;
}

DWORD CM_BlackIndexed(CmContext* ctx, DWORD gray, DWORD slot) {
  // Gray objects share the black density curve of the colour conversions; GrayIndex keeps the
  // index within it.
  return ctx->DensityLuts[slot][CM_CH_K][GrayIndex(ctx, gray, slot)];
}

DWORD CM_BlackInvertedWide(CmContext* ctx, DWORD gray, DWORD slot) {
  // The gray index table plays no part here: gray 55 becomes black 200 and index 3200 directly.
  return WideK(ctx, (255 - std::min<DWORD>(gray, 255)) * kDensityStep, kTwelveBits, slot);
}

DWORD CM_BlackIndexedWide(CmContext* ctx, DWORD gray, DWORD slot) {
  return WideK(ctx, GrayIndex(ctx, gray, slot), kTwelveBits, slot);
}

DWORD CM_BlackIndexedNarrow(CmContext* ctx, DWORD gray, DWORD slot) {
  // The index is cut to ten bits before WideK, so at most 1020 reaches the curve or the shift.
  return WideK(ctx, GrayIndex(ctx, gray, slot) >> 2, kTenBits, slot);
}

BOOL CM_BlackInvertedScan(CmContext* ctx, const BYTE* s, void* d, DWORD lead, DWORD count, DWORD trail, DWORD slot) {
  // Each pixel passes through the one-colour kernel, so a scanline and single calls give the same
  // black.
  return BlackScan8(s, d, lead, count, trail, [&](BYTE g) { return CM_BlackInverted(ctx, g, slot); });
}
BOOL CM_BlackIndexedScan(CmContext* ctx, const BYTE* s, void* d, DWORD lead, DWORD count, DWORD trail, DWORD slot) {
  return BlackScan8(s, d, lead, count, trail, [&](BYTE g) { return CM_BlackIndexed(ctx, g, slot); });
}
BOOL CM_BlackInvertedWideScan(CmContext* ctx, const BYTE* s, void* d, DWORD lead, DWORD count, DWORD trail,
                              DWORD slot) {
  return BlackScanWide(s, d, lead, count, trail, [&](BYTE g) { return CM_BlackInvertedWide(ctx, g, slot); });
}
BOOL CM_BlackIndexedWideScan(CmContext* ctx, const BYTE* s, void* d, DWORD lead, DWORD count, DWORD trail, DWORD slot) {
  return BlackScanWide(s, d, lead, count, trail, [&](BYTE g) { return CM_BlackIndexedWide(ctx, g, slot); });
}
// The scanline form reads the curve at the full index and narrows the result.
BOOL CM_BlackIndexedNarrowScan(CmContext* ctx, const BYTE* s, void* d, DWORD lead, DWORD count, DWORD trail,
                               DWORD slot) {
  return BlackScanWide(s, d, lead, count, trail, [&](BYTE g) {
    const DWORD index = GrayIndex(ctx, g, slot);
    const WORD* curve = ctx->WideLuts[slot][CM_CH_K];
    return curve != nullptr ? static_cast<DWORD>(curve[index] >> 2)
                            : CM_ShiftToWidth(index, kTwelveBits, ctx->OutputBits[slot]);
  });
}

DWORD CM_ComplementColour(CmContext* ctx, DWORD colour, DWORD variant, DWORD slot) {
  // The variant goes only to the cache call; the conversion itself takes none and is the same for
  // each variant.
  return CmCached(ctx, colour, variant, slot, [&](DWORD c) { return CM_ComplementPacked(ctx, c, slot); });
}

void CM_ComplementScan(CmContext* ctx, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD variant, DWORD slot) {
  for (DWORD i = 0; i < count; ++i)
    CmWritePacked(d, i, CM_ComplementColour(ctx, CmReadPixel(s, i, format), variant, slot));
}

BOOL CM_ComplementSeparate(CmContext* ctx, BYTE r, BYTE g, BYTE b, DWORD* k, DWORD* y, DWORD* m, DWORD* c,
                           DWORD variant, DWORD slot) {
  DWORD out[CM_CHANNELS];
  // The components are joined with red lowest, the same layout CmReadPixel's colours have in the
  // ten-bit scan, so both use one form of cache key. All four output pointers are written without
  // a check and must be valid.
  CmCachedWide(ctx, r | (g << 8) | (static_cast<DWORD>(b) << 16), variant, slot, out,
               [&](DWORD colour, DWORD* o) { CM_ComplementWide(ctx, colour, slot, o); });
  *k = out[CM_CH_K];
  *y = out[CM_CH_Y];
  *m = out[CM_CH_M];
  *c = out[CM_CH_C];
  return TRUE;
}

void CM_ComplementTenScan(CmContext* ctx, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD variant,
                          DWORD slot) {
  for (DWORD i = 0; i < count; ++i) {
    DWORD out[CM_CHANNELS];
    CmCachedWide(ctx, CmReadPixel(s, i, format), variant, slot, out,
                 [&](DWORD colour, DWORD* o) { CM_ComplementWide(ctx, colour, slot, o); });
    CmWriteWidePixel(d, i, out);
  }
}

DWORD CM_MatrixColour(CmContext* ctx, DWORD colour, DWORD variant, DWORD slot) {
  // The memo compares whole keys, so stray bits above the 24 colour bits would make equal colours
  // miss.
  colour &= CM_WHITE;
  CmMatrixMemo& memo = ctx->MatrixMemo[slot];
  // The two variants keep separate entries because MatrixConvert treats neutral colours
  // differently in variant 1; one shared entry would return the other variant's result.
  DWORD& key = (variant & 1) ? memo.Key1 : memo.Key0;
  DWORD& value = (variant & 1) ? memo.Value1 : memo.Value0;
  // A memo that has not converted anything yet must hold a key no 24-bit colour equals, or a value
  // that fits its key, since a match returns the value unchecked.
  if (key == colour) return value;
  value = MatrixConvert(colour, variant & 1);
  key = colour;
  return value;
}

void CM_MatrixScan(CmContext* ctx, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD variant, DWORD slot) {
  // The memo's own check skips the arithmetic while pixels repeat.
  for (DWORD i = 0; i < count; ++i) CmWritePacked(d, i, CM_MatrixColour(ctx, CmReadPixel(s, i, format), variant, slot));
}

BOOL CM_IsPurePrimary(BYTE r, BYTE g, BYTE b) {
  // Only the two ends of the range count, so 254 already sends a colour to interpolation instead
  // of the corner tables.
  auto pure = [](BYTE v) { return v == 0 || v == 255; };
  return pure(r) && pure(g) && pure(b) ? TRUE : FALSE;
}

// The A and B forms differ only in their corner table; both still pass the corner's inks through
// the density curves given.
DWORD CM_PrimaryLookupA(BYTE r, BYTE g, BYTE b, const BYTE (*curves)[CM_DENSITY_ENTRIES]) {
  return PrimaryLookup(kCmPrimariesA, r, g, b, curves);
}

DWORD CM_PrimaryLookupB(BYTE r, BYTE g, BYTE b, const BYTE (*curves)[CM_DENSITY_ENTRIES]) {
  return PrimaryLookup(kCmPrimariesB, r, g, b, curves);
}
