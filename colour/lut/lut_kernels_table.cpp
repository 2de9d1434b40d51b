// Table modes: tetrahedral interpolation in a three-dimensional table over the RGB cube, then
// one of the output stages (output curves, density curves, or ink limits with calibration curves
// and the dark-colour boost).
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour/lut/lut_cache.h"
#include "colour/lut/lut_engine.h"
#include "colour/lut/lut_kernels.h"

namespace {

// A run of triples is passed over five pixels (15 of 16 compared bytes) a comparison.
constexpr DWORD kRunPixelsPerCompare = 5;
constexpr int kAllSixteenEqual = 0xFFFF;  // the byte mask of a comparison that found 16 equal

constexpr DWORD kMaxDensity = CM_DENSITY_ENTRIES - 1;  // 4080
constexpr DWORD kBoostStart = 3072;
constexpr DWORD kRemapTop = 248;

struct GridTables {
  std::array<CmGridPoint, 256> grid16{};
  std::array<BYTE, 256> remap32{};
  std::array<CmGridPoint, kRemapTop + 1> grid32{};
};

constexpr GridTables MakeGridTables() {
  GridTables t{};
  for (DWORD x = 0; x < 256; ++x) {
    const DWORD cell = x / CM_STEP16;
    t.grid16[x] = {cell, x % CM_STEP16, std::min<DWORD>(cell + 1, CM_GRID16 - 1)};
    t.remap32[x] = static_cast<BYTE>(x * kRemapTop / 255);
  }
  for (DWORD x = 0; x <= kRemapTop; ++x) {
    const DWORD cell = x / CM_STEP32;
    t.grid32[x] = {cell, x % CM_STEP32, std::min<DWORD>(cell + 1, CM_GRID32 - 1)};
  }
  return t;
}

constexpr GridTables kGrid = MakeGridTables();

// The per-pixel steps are inlined into each kernel so that a scanline runs without calls.
#define CM_INLINE [[gnu::always_inline]] inline

// Axis orders (0 red, 1 green, 2 blue) from the largest fraction down, by the comparisons
// red >= green (bit 0), green >= blue (bit 1), red >= blue (bit 2); ties keep the order red,
// green, blue, and the two contradictory patterns never occur.
constexpr BYTE kAxisOrder[8][3] = {{2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {0, 1, 2},
                                   {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}};

// The four vertices and weights of a colour's tetrahedron, as node indices.
struct Tetrahedron {
  DWORD node[4];
  DWORD weight[4];
};

template <DWORD N>
CM_INLINE Tetrahedron Locate(DWORD colour) {
  const BYTE r = static_cast<BYTE>(colour), g = static_cast<BYTE>(colour >> 8), b = static_cast<BYTE>(colour >> 16);
  const CmGridPoint pr = N == CM_GRID16 ? kGrid.grid16[r] : kGrid.grid32[kGrid.remap32[r]];
  const CmGridPoint pg = N == CM_GRID16 ? kGrid.grid16[g] : kGrid.grid32[kGrid.remap32[g]];
  const CmGridPoint pb = N == CM_GRID16 ? kGrid.grid16[b] : kGrid.grid32[kGrid.remap32[b]];
  const DWORD step = N == CM_GRID16 ? CM_STEP16 : CM_STEP32;
  const DWORD base = (pb.cell * N + pg.cell) * N + pr.cell;
  // Axis moves to the far node, in node units. The axes go from the largest fraction down, ties
  // in the order red, green, blue (a tie leaves a zero weight, so any order gives the same sums).
  const DWORD move[3] = {pr.farCell - pr.cell, (pg.farCell - pg.cell) * N, (pb.farCell - pb.cell) * N * N};
  const DWORD frac[3] = {pr.fraction, pg.fraction, pb.fraction};
  // The order without branches: three comparisons pick one of the six orders.
  const DWORD which = static_cast<DWORD>(frac[0] >= frac[1]) | (static_cast<DWORD>(frac[1] >= frac[2]) << 1) |
                      (static_cast<DWORD>(frac[0] >= frac[2]) << 2);
  const BYTE* order = kAxisOrder[which];
  const DWORD m1 = move[order[0]], m2 = move[order[1]];
  const DWORD f1 = frac[order[0]], f2 = frac[order[1]], f3 = frac[order[2]];
  Tetrahedron t;
  t.node[0] = base;
  t.node[1] = base + m1;
  t.node[2] = t.node[1] + m2;
  t.node[3] = base + move[0] + move[1] + move[2];
  t.weight[0] = step - f1;
  t.weight[1] = f1 - f2;
  t.weight[2] = f2 - f3;
  t.weight[3] = f3;
  return t;
}

// Node sums of the four channels, in the channel order Y, M, C, K.
CM_INLINE void Sums8(const BYTE* table, const Tetrahedron& t, DWORD sums[CM_CHANNELS]) {
  DWORD c = 0, m = 0, y = 0, k = 0;
  for (int v = 0; v < 4; ++v) {
    const BYTE* n = table + 4 * static_cast<SIZE_T>(t.node[v]);
    c += t.weight[v] * n[0];
    m += t.weight[v] * n[1];
    y += t.weight[v] * n[2];
    k += t.weight[v] * n[3];
  }
  sums[CM_CH_C] = c;
  sums[CM_CH_M] = m;
  sums[CM_CH_Y] = y;
  sums[CM_CH_K] = k;
}

CM_INLINE DWORD Rescale12(DWORD sum) { return (sum * 3855 + 2048) >> 12; }

CM_INLINE const BYTE* TableOf(const CmContext* ctx, DWORD variant, DWORD slot) {
  const CmTypeBlock& block = ctx->TypeBlocks[slot];
  return (variant & 1) ? block.TableB : block.TableA;
}

CM_INLINE const BYTE* WideTableOf(const CmContext* ctx, DWORD variant, DWORD slot) {
  const CmWideTypeTables& wide = ctx->WideTypeTables[slot];
  return (variant & 1) ? wide.WideTableB : wide.WideTableA;
}

CM_INLINE DWORD PackCurves(const CmContext* ctx, const BYTE bytes[4]) {
  // bytes: C, M, Y, K
  return CmPack(ctx->OutputCurves[CM_CH_C][bytes[0]], ctx->OutputCurves[CM_CH_M][bytes[1]],
                ctx->OutputCurves[CM_CH_Y][bytes[2]], ctx->OutputCurves[CM_CH_K][bytes[3]]);
}

// ---- modes 1 and 2 ----

CM_INLINE DWORD ConvertMode1(const CmContext* ctx, DWORD colour, DWORD variant, DWORD slot) {
  const BYTE* table = ctx->TypeBlocks[slot].TableA;
  if (table == nullptr) return CM_ComplementPacked(ctx, colour, slot);
  const BYTE r = static_cast<BYTE>(colour), g = static_cast<BYTE>(colour >> 8), b = static_cast<BYTE>(colour >> 16);
  BYTE out[4];
  CM_Interpolate16(table, r, g, b, out);
  const BYTE* grayBlack = ctx->TypeBlocks[slot].TableB;
  if ((variant & 1) && r == g && g == b && grayBlack != nullptr) {
    out[0] = out[1] = out[2] = 0;
    out[3] = grayBlack[255 - r];
  }
  return PackCurves(ctx, out);
}

CM_INLINE DWORD ConvertMode2(const CmContext* ctx, DWORD colour, DWORD variant, DWORD slot) {
  const BYTE* table = TableOf(ctx, variant, slot);
  if (table == nullptr) return CM_ComplementPacked(ctx, colour, slot);
  const Tetrahedron t = Locate<CM_GRID16>(colour);
  BYTE out[4];
  if (ctx->HasMmx == 1) {
    WORD lanes[4];
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (int v = 0; v < 4; ++v) {
      DWORD node;
      std::memcpy(&node, table + 4 * static_cast<SIZE_T>(t.node[v]), sizeof(node));
      const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(node)), zero);
      acc = _mm_add_epi16(acc, _mm_mullo_epi16(bytes, _mm_set1_epi16(static_cast<short>(t.weight[v]))));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(lanes), acc);
#else
    for (int ch = 0; ch < 4; ++ch) {
      DWORD s = 0;
      for (int v = 0; v < 4; ++v) s += t.weight[v] * table[4 * static_cast<SIZE_T>(t.node[v]) + ch];
      lanes[ch] = static_cast<WORD>(s);
    }
#endif
    CM_Divide17Simd(lanes, out);
  } else {
    DWORD sums[CM_CHANNELS];
    Sums8(table, t, sums);
    const WORD lanes[4] = {static_cast<WORD>(sums[CM_CH_C]), static_cast<WORD>(sums[CM_CH_M]),
                           static_cast<WORD>(sums[CM_CH_Y]), static_cast<WORD>(sums[CM_CH_K])};
    CM_Divide17Plain(lanes, out);
  }
  return PackCurves(ctx, out);
}

// ---- modes 3, 4, 5 ----

using DensityCurves = const BYTE (*)[CM_DENSITY_ENTRIES];

// A colour of a deep table: the tetrahedron's sums of the 16-bit nodes Y, K, C, M, scaled to
// 12 bits, bounded and through the density curves.
template <DWORD N>
CM_INLINE DWORD DeepDensity(const BYTE* table, const Tetrahedron& t, DensityCurves d) {
#if defined(__SSE2__)
  // Four channels at once: the 16 x 16-bit products are exact in 32 bits (high and low halves).
  __m128i acc = _mm_setzero_si128();
  // Unrolled, the vertices and weights stay in registers.
#pragma GCC unroll 4
  for (int v = 0; v < 4; ++v) {
    const __m128i node = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + 8 * static_cast<SIZE_T>(t.node[v])));
    const __m128i w = _mm_set1_epi16(static_cast<short>(t.weight[v]));
    acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(_mm_mullo_epi16(node, w), _mm_mulhi_epu16(node, w)));
  }
  // The scaling and the bound on all four at once. On the 16-point grid a sum is at most
  // 17 x 65535, and sum / 272 = ((sum >> 4) x 61681) >> 20 over that whole range, the product
  // within 32 bits; on the 32-point grid the sum is shifted. The results, at most 4095, are
  // bounded in 16-bit lanes.
  __m128i scaled;
  if (N == CM_GRID16) {
    const __m128i sixteenths = _mm_srli_epi32(acc, 4);
    const __m128i factor = _mm_set1_epi32(61681);
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(sixteenths, factor), 20);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sixteenths, 32), factor), 20);
    scaled = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  } else {
    scaled = _mm_srli_epi32(acc, 7);
  }
  const __m128i bounded =
      _mm_min_epi16(_mm_packs_epi32(scaled, scaled), _mm_set1_epi16(static_cast<short>(kMaxDensity)));
  return CmPack(d[CM_CH_C][_mm_extract_epi16(bounded, 2)], d[CM_CH_M][_mm_extract_epi16(bounded, 3)],
                d[CM_CH_Y][_mm_extract_epi16(bounded, 0)], d[CM_CH_K][_mm_extract_epi16(bounded, 1)]);
#else
  DWORD c = 0, m = 0, y = 0, k = 0;
  for (int v = 0; v < 4; ++v) {
    unsigned long long node;
    std::memcpy(&node, table + 8 * static_cast<SIZE_T>(t.node[v]), sizeof(node));
    const DWORD w = t.weight[v];
    y += w * static_cast<DWORD>(node & 0xFFFF);
    k += w * static_cast<DWORD>((node >> 16) & 0xFFFF);
    c += w * static_cast<DWORD>((node >> 32) & 0xFFFF);
    m += w * static_cast<DWORD>(node >> 48);
  }
  if (N == CM_GRID16) {
    c /= 272, m /= 272, y /= 272, k /= 272;
  } else {
    c >>= 7, m >>= 7, y >>= 7, k >>= 7;
  }
  return CmPack(d[CM_CH_C][std::min(c, kMaxDensity)], d[CM_CH_M][std::min(m, kMaxDensity)],
                d[CM_CH_Y][std::min(y, kMaxDensity)], d[CM_CH_K][std::min(k, kMaxDensity)]);
#endif
}

template <DWORD N, bool Deep>
CM_INLINE DWORD ConvertDensity(const CmContext* ctx, DWORD colour, DWORD variant, DWORD slot) {
  const BYTE* table = TableOf(ctx, variant, slot);
  if (table == nullptr) return CM_ComplementPacked(ctx, colour, slot);
  const Tetrahedron t = Locate<N>(colour);
  const auto& d = ctx->DensityLuts[slot];
  if (Deep) return DeepDensity<N>(table, t, d);
  // Channel by channel in registers: the four values never pass through memory.
  DWORD c = 0, m = 0, y = 0, k = 0;
  for (int v = 0; v < 4; ++v) {
    const BYTE* n = table + 4 * static_cast<SIZE_T>(t.node[v]);
    const DWORD w = t.weight[v];
    c += w * n[0];
    m += w * n[1];
    y += w * n[2];
    k += w * n[3];
  }
  c = Rescale12(c), m = Rescale12(m), y = Rescale12(y), k = Rescale12(k);
  return CmPack(d[CM_CH_C][std::min(c, kMaxDensity)], d[CM_CH_M][std::min(m, kMaxDensity)],
                d[CM_CH_Y][std::min(y, kMaxDensity)], d[CM_CH_K][std::min(k, kMaxDensity)]);
}

template <DWORD N, bool Deep, int Primaries>
CM_INLINE DWORD ConvertPrimaries(const CmContext* ctx, DWORD colour, DWORD variant, DWORD slot) {
  const BYTE r = static_cast<BYTE>(colour), g = static_cast<BYTE>(colour >> 8), b = static_cast<BYTE>(colour >> 16);
  if (CM_IsPurePrimary(r, g, b)) {
    return Primaries == 1 ? CM_PrimaryLookupA(r, g, b, ctx->DensityLuts[slot])
                          : CM_PrimaryLookupB(r, g, b, ctx->DensityLuts[slot]);
  }
  return ConvertDensity<N, Deep>(ctx, colour, variant, slot);
}

// ---- limited calibration, modes 6, 7 and ten-bit 8 ----

template <DWORD N>
CM_INLINE void Interpolate12(const BYTE* table, DWORD colour, DWORD v[CM_CHANNELS]) {
  const Tetrahedron t = Locate<N>(colour);
  DWORD sums[CM_CHANNELS];
  Sums8(table, t, sums);
  for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) v[ch] = N == CM_GRID32 ? 2 * sums[ch] : Rescale12(sums[ch]);
}

CM_INLINE BOOL BoostEnabled(const CmContext* ctx, DWORD variant, DWORD slot) {
  if (ctx->BoostTables[0][0] == nullptr) return FALSE;
  return (variant & 1) == 1 || ((ctx->Params.Flags & CM_FLAG_SPECIAL) != 0 && slot == 0) ? TRUE : FALSE;
}

// Ink limits, calibration curves and boost: the calibrated 12-bit values, channels Y, M, C, K.
CM_INLINE void Calibrate(const CmContext* ctx, DWORD variant, DWORD slot, DWORD v[CM_CHANNELS], DWORD w[CM_CHANNELS]) {
  DWORD total = 0;
  for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) {
    v[ch] = std::min<DWORD>({v[ch], ctx->InkLimits[ch], kMaxDensity});
    total += v[ch];
  }
  for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) {
    const WORD* curve = ctx->WideLuts[slot][ch];
    w[ch] = curve != nullptr ? curve[v[ch]] : v[ch];
  }
  const LONG weight = CM_BoostWeight(total);
  const bool dark = v[CM_CH_C] > kBoostStart || v[CM_CH_M] > kBoostStart || v[CM_CH_Y] > kBoostStart;
  if (!BoostEnabled(ctx, variant, slot) || weight < 0 || !dark) {
    for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) w[ch] = std::min(w[ch], kMaxDensity);
    return;
  }
  for (DWORD ch : {CM_CH_Y, CM_CH_M, CM_CH_C}) {
    const WORD* boost = ctx->BoostTables[slot][ch];
    if (boost != nullptr && v[ch] >= kBoostStart)
      w[ch] += (boost[v[ch] - kBoostStart] * static_cast<DWORD>(weight)) >> 8;
  }
  for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) w[ch] = std::min(w[ch], kMaxDensity);
}

template <DWORD N>
CM_INLINE DWORD ConvertLimited(const CmContext* ctx, DWORD colour, DWORD variant, DWORD slot) {
  const BYTE* table = TableOf(ctx, variant, slot);
  if (table == nullptr) return CM_ComplementPacked(ctx, colour, slot);
  DWORD v[CM_CHANNELS], w[CM_CHANNELS];
  Interpolate12<N>(table, colour, v);
  Calibrate(ctx, variant, slot, v, w);
  const BYTE* curves = static_cast<const BYTE*>(ctx->ModuleDensityLuts[slot]);
  auto out = [&](DWORD ch) {
    return curves != nullptr ? static_cast<DWORD>(curves[ch * CM_DENSITY_ENTRIES + w[ch]]) : (w[ch] + 8) >> 4;
  };
  return CmPack(out(CM_CH_C), out(CM_CH_M), out(CM_CH_Y), out(CM_CH_K));
}

template <DWORD N>
CM_INLINE void ConvertLimitedWide(const CmContext* ctx, DWORD colour, DWORD variant, DWORD slot, DWORD o[CM_CHANNELS]) {
  const BYTE* table = WideTableOf(ctx, variant, slot);
  if (table == nullptr) {
    CM_ComplementWide(ctx, colour, slot, o);
    return;
  }
  DWORD v[CM_CHANNELS], w[CM_CHANNELS];
  Interpolate12<N>(table, colour, v);
  Calibrate(ctx, variant, slot, v, w);
  const WORD* curves = static_cast<const WORD*>(ctx->ModuleDensityLuts[slot]);
  for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) {
    o[ch] =
        curves != nullptr ? curves[ch * CM_DENSITY_ENTRIES + w[ch]] : CM_ShiftToWidth(w[ch], 12, ctx->OutputBits[slot]);
  }
}

CM_INLINE void ConvertTenBit(const CmContext* ctx, DWORD colour, DWORD variant, DWORD slot, DWORD o[CM_CHANNELS]) {
  const BYTE* table = WideTableOf(ctx, variant, slot);
  if (table == nullptr) {
    CM_ComplementWide(ctx, colour, slot, o);
    return;
  }
  const Tetrahedron t = Locate<CM_GRID16>(colour);
  DWORD sums[CM_CHANNELS];
  Sums8(table, t, sums);
  for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) {
    const DWORD v = std::min<DWORD>((sums[ch] * 3855 + 2048) >> 14, ctx->InkLimits[ch] >> 2);
    const WORD* curve = ctx->WideLuts[slot][ch];
    o[ch] = curve != nullptr ? curve[v] : CM_ShiftToWidth(v, 10, ctx->OutputBits[slot]);
  }
}

// ---- kernel shapes ----

template <DWORD (*Convert)(const CmContext*, DWORD, DWORD, DWORD)>
DWORD Colour(CmContext* ctx, DWORD colour, DWORD variant, DWORD slot) {
  return CmCached(ctx, colour, variant, slot, [&](DWORD c) { return Convert(ctx, c, variant, slot); });
}

// Pixels a scan takes at once: their colours, conversions and marks stay on the stack.
constexpr DWORD kScanPiece = 256;
constexpr DWORD kNoColour = 0xFFFFFFFF;  // colours are 24-bit
constexpr DWORD kSiftShare = 8;

// Converts colours, one after another, into their packed values.
template <DWORD (*Convert)(const CmContext*, DWORD, DWORD, DWORD)>
struct EachColour {
  static void Run(const CmContext* ctx, const DWORD* colours, DWORD count, DWORD* values, DWORD variant, DWORD slot) {
    for (DWORD j = 0; j < count; ++j) values[j] = Convert(ctx, colours[j], variant, slot);
  }
};

// Splits n pixels of a scanline into runs of one colour: each run's colour and first pixel, and
// the end of the last at starts[runs]. Returns the number of runs.
CM_INLINE DWORD SplitRuns(const BYTE* s, DWORD n, DWORD format, DWORD* colours, WORD* starts) {
  const SIZE_T step = CmPixelBytes(format);
  DWORD runs = 0, last = kNoColour;
  for (DWORD i = 0; i < n; ++i) {
    // Four bytes at once but for the piece's last triple, which may end the row.
    const BYTE* p = s + step * i;
    DWORD bytes;
    if (step == 4 || i + 1 < n) {
      std::memcpy(&bytes, p, sizeof(bytes));
    } else {
      bytes = p[0] | (p[1] << 8) | (static_cast<DWORD>(p[2]) << 16);
    }
    const DWORD colour = format == CM_FORMAT_RGB ? bytes & CM_WHITE : __builtin_bswap32(bytes) >> 8;
    if (colour == last) {
#if defined(__SSE2__)
      // Within a run of triples, 16 bytes from the pixel before that equal the 16 bytes a pixel
      // on hold five more pixels of the run.
      DWORD past = i;
      while (step == 3 && past + kRunPixelsPerCompare + 1 <= n &&
             _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * (past - 1))),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * past)))) ==
                 kAllSixteenEqual)
        past += kRunPixelsPerCompare;
      if (past > i) i = past - 1;
#endif
      continue;
    }
    last = colour;
    colours[runs] = colour;
    starts[runs] = static_cast<WORD>(i);
    ++runs;
  }
  starts[runs] = static_cast<WORD>(n);
  return runs;
}

// Writes a packed colour as count pixels of a scanline.
CM_INLINE void FillPacked(BYTE* d, DWORD count, DWORD packed) {
  const DWORD kymc = __builtin_bswap32(packed);
  if (count == 1) {
    std::memcpy(d, &kymc, sizeof(kymc));
    return;
  }
#if defined(__SSE2__)
  for (; count >= 4; count -= 4, d += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_set1_epi32(static_cast<int>(kymc)));
#endif
  for (; count > 0; --count, d += 4) std::memcpy(d, &kymc, sizeof(kymc));
}

// A scan answers each pixel as a look-up of that pixel in the type's cache would, and leaves the
// cache as those look-ups in pixel order leave it: a colour found answers its cached value (the
// primed white among them), any other takes its conversion and its place. A run of one colour is
// looked up once: its first pixel leaves the colour in the cache, where the rest of the run would
// find it. A conversion depends on the colour alone, so the runs of a piece are converted first,
// together, with no unforeseeable branch between them, and the cache is then walked in order.
// Where the cache answered many runs of the piece before, the runs it holds at the start of the
// piece are left out of that conversion, and one whose place an earlier run of the piece took is
// converted on the walk.
template <DWORD (*Convert)(const CmContext*, DWORD, DWORD, DWORD), class Misses = EachColour<Convert>>
void Scan(CmContext* ctx, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD variant, DWORD slot) {
  CmCacheEntry* plane = ctx->TypeBlocks[slot].Cache[variant & 1];
  const SIZE_T step = CmPixelBytes(format);
  DWORD colours[kScanPiece], missColours[kScanPiece];
  // A run left out reads a value it then masks away: one past the last converted is there.
  DWORD values[kScanPiece + 1] = {};
  WORD starts[kScanPiece + 1], missOf[kScanPiece];
  BYTE converted[kScanPiece];
  BYTE* out = d;
  bool sift = true;
  // The cache walked for the runs of a piece, Sifted when only the runs that missed at its start
  // were converted; counts the runs found.
  auto walk = [&]<bool Sifted>(std::bool_constant<Sifted>, DWORD runs) {
    DWORD found = 0;
    for (DWORD r = 0; r < runs; ++r) {
      const DWORD colour = colours[r];
      CmCacheEntry& e = plane[CmCacheIndex(colour)];
      // Hits and misses come in no order: the choice is masked, not branched.
      const DWORD hit = 0u - static_cast<DWORD>(e.Key == colour);
      DWORD fresh = values[Sifted ? missOf[r] : r];
      if (Sifted && (hit | converted[r]) == 0) [[unlikely]]
        fresh = Convert(ctx, colour, variant, slot);
      const DWORD value = (e.Value & hit) | (fresh & ~hit);
      e.Key = colour;
      e.Value = value;
      found += hit & 1;
      FillPacked(out + 4 * static_cast<SIZE_T>(starts[r]), starts[r + 1] - starts[r], value);
    }
    return found;
  };
  for (DWORD done = 0; done < count;) {
    const DWORD n = std::min(kScanPiece, count - done);
    const DWORD runs = SplitRuns(s, n, format, colours, starts);
    DWORD found;
    if (sift) {
      DWORD missing = 0;
      for (DWORD r = 0; r < runs; ++r) {
        const bool miss = plane[CmCacheIndex(colours[r])].Key != colours[r];
        converted[r] = static_cast<BYTE>(miss);
        missOf[r] = static_cast<WORD>(missing);
        missColours[missing] = colours[r];
        missing += miss ? 1 : 0;
      }
      Misses::Run(ctx, missColours, missing, values, variant, slot);
      found = walk(std::true_type{}, runs);
    } else {
      Misses::Run(ctx, colours, runs, values, variant, slot);
      found = walk(std::false_type{}, runs);
    }
    // Sifting pays where the cache answers more than a run in eight.
    sift = found * kSiftShare > runs;
    s += step * n;
    out += 4 * static_cast<SIZE_T>(n);
    done += n;
  }
}

// A 16-point table's misses, many colours at once.
template <DWORD (*Convert)(const CmContext*, DWORD, DWORD, DWORD),
          void (*Batch)(const BYTE*, const BYTE (*)[CM_DENSITY_ENTRIES], const DWORD*, DWORD, DWORD*)>
struct TableMisses16 {
  static void Run(const CmContext* ctx, const DWORD* colours, DWORD count, DWORD* values, DWORD variant, DWORD slot) {
#if defined(__SSE2__)
    if (const BYTE* table = TableOf(ctx, variant, slot)) {
      Batch(table, ctx->DensityLuts[slot], colours, count, values);
      return;
    }
#endif
    EachColour<Convert>::Run(ctx, colours, count, values, variant, slot);
  }
};
using DeepMisses16 = TableMisses16<ConvertDensity<CM_GRID16, true>, CM_Lut16DeepColours>;
using DenseMisses16 = TableMisses16<ConvertDensity<CM_GRID16, false>, CM_Lut16DenseColours>;

template <void (*Convert)(const CmContext*, DWORD, DWORD, DWORD, DWORD*)>
BOOL Separate(CmContext* ctx, BYTE r, BYTE g, BYTE b, DWORD* k, DWORD* y, DWORD* m, DWORD* c, DWORD variant,
              DWORD slot) {
  DWORD o[CM_CHANNELS];
  CmCachedWide(ctx, r | (g << 8) | (static_cast<DWORD>(b) << 16), variant, slot, o,
               [&](DWORD colour, DWORD* out) { Convert(ctx, colour, variant, slot, out); });
  *k = o[CM_CH_K];
  *y = o[CM_CH_Y];
  *m = o[CM_CH_M];
  *c = o[CM_CH_C];
  return TRUE;
}

template <void (*Convert)(const CmContext*, DWORD, DWORD, DWORD, DWORD*)>
void TenScan(CmContext* ctx, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD variant, DWORD slot) {
  for (DWORD i = 0; i < count; ++i) {
    DWORD o[CM_CHANNELS];
    CmCachedWide(ctx, CmReadPixel(s, i, format), variant, slot, o,
                 [&](DWORD colour, DWORD* out) { Convert(ctx, colour, variant, slot, out); });
    CmWriteWidePixel(d, i, o);
  }
}

#undef CM_INLINE

}  // namespace

CmGridPoint CM_GridPoint16(BYTE x) { return kGrid.grid16[x]; }
CmGridPoint CM_GridPoint32(BYTE x) { return kGrid.grid32[kGrid.remap32[x]]; }

void CM_Interpolate16(const BYTE* table, BYTE r, BYTE g, BYTE b, BYTE out[4]) {
  const Tetrahedron t = Locate<CM_GRID16>(r | (g << 8) | (static_cast<DWORD>(b) << 16));
  DWORD sums[CM_CHANNELS];
  Sums8(table, t, sums);
  out[0] = static_cast<BYTE>(sums[CM_CH_C] / CM_STEP16);
  out[1] = static_cast<BYTE>(sums[CM_CH_M] / CM_STEP16);
  out[2] = static_cast<BYTE>(sums[CM_CH_Y] / CM_STEP16);
  out[3] = static_cast<BYTE>(sums[CM_CH_K] / CM_STEP16);
}

void CM_Divide17Plain(const WORD sums[4], BYTE out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(std::min<DWORD>(sums[i] / CM_STEP16, 255));
}

// (15 s + (s >> 4) - (s >> 12)) >> 8 in 16-bit lanes equals s / 17 for every s up to 17 x 255.
void CM_Divide17Simd(const WORD sums[4], BYTE out[4]) {
#if defined(__SSE2__)
  const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums));
  __m128i q = _mm_mullo_epi16(s, _mm_set1_epi16(15));
  q = _mm_add_epi16(q, _mm_srli_epi16(s, 4));
  q = _mm_sub_epi16(q, _mm_srli_epi16(s, 12));
  q = _mm_srli_epi16(q, 8);
  const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(q, q));
  std::memcpy(out, &packed, 4);
#else
  for (int i = 0; i < 4; ++i) {
    const DWORD s = sums[i];
    const DWORD q = (((15 * s) & 0xFFFF) + (s >> 4) - (s >> 12)) & 0xFFFF;
    out[i] = static_cast<BYTE>(std::min<DWORD>(q >> 8, 255));
  }
#endif
}

LONG CM_BoostWeight(DWORD total) {
  if (total <= 4080) return 256;
  if (total <= 4506) return 0;
  if (total <= 5477) return 1;
  if (total <= 6127) return 2;
  return -1;
}

DWORD CM_Lut16GrayColour(CmContext* c, DWORD colour, DWORD v, DWORD s) { return Colour<ConvertMode1>(c, colour, v, s); }
DWORD CM_Lut16CurveColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertMode2>(c, colour, v, s);
}
DWORD CM_Lut16DeepColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertDensity<CM_GRID16, true>>(c, colour, v, s);
}
DWORD CM_Lut32DeepColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertDensity<CM_GRID32, true>>(c, colour, v, s);
}
DWORD CM_Lut16DenseColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertDensity<CM_GRID16, false>>(c, colour, v, s);
}
DWORD CM_Lut32LimitColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertLimited<CM_GRID32>>(c, colour, v, s);
}
DWORD CM_Lut16LimitColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertLimited<CM_GRID16>>(c, colour, v, s);
}
DWORD CM_Lut16DeepPrimAColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertPrimaries<CM_GRID16, true, 1>>(c, colour, v, s);
}
DWORD CM_Lut32DeepPrimAColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertPrimaries<CM_GRID32, true, 1>>(c, colour, v, s);
}
DWORD CM_Lut16DensePrimAColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertPrimaries<CM_GRID16, false, 1>>(c, colour, v, s);
}
DWORD CM_Lut16DeepPrimBColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertPrimaries<CM_GRID16, true, 2>>(c, colour, v, s);
}
DWORD CM_Lut32DeepPrimBColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertPrimaries<CM_GRID32, true, 2>>(c, colour, v, s);
}
DWORD CM_Lut16DensePrimBColour(CmContext* c, DWORD colour, DWORD v, DWORD s) {
  return Colour<ConvertPrimaries<CM_GRID16, false, 2>>(c, colour, v, s);
}

#define CM_DEFINE_SCAN(name, ...)                                                                   \
  void name(CmContext* c, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD v, DWORD slot) { \
    Scan<__VA_ARGS__>(c, s, d, count, format, v, slot);                                             \
  }
CM_DEFINE_SCAN(CM_Lut16GrayScan, ConvertMode1)
CM_DEFINE_SCAN(CM_Lut16CurveScan, ConvertMode2)
CM_DEFINE_SCAN(CM_Lut16DeepScan, ConvertDensity<CM_GRID16, true>, DeepMisses16)
CM_DEFINE_SCAN(CM_Lut32DeepScan, (ConvertDensity<CM_GRID32, true>))
CM_DEFINE_SCAN(CM_Lut16DenseScan, ConvertDensity<CM_GRID16, false>, DenseMisses16)
CM_DEFINE_SCAN(CM_Lut32LimitScan, ConvertLimited<CM_GRID32>)
CM_DEFINE_SCAN(CM_Lut16LimitScan, ConvertLimited<CM_GRID16>)
CM_DEFINE_SCAN(CM_Lut16DeepPrimAScan, (ConvertPrimaries<CM_GRID16, true, 1>))
CM_DEFINE_SCAN(CM_Lut32DeepPrimAScan, (ConvertPrimaries<CM_GRID32, true, 1>))
CM_DEFINE_SCAN(CM_Lut16DensePrimAScan, (ConvertPrimaries<CM_GRID16, false, 1>))
CM_DEFINE_SCAN(CM_Lut16DeepPrimBScan, (ConvertPrimaries<CM_GRID16, true, 2>))
CM_DEFINE_SCAN(CM_Lut32DeepPrimBScan, (ConvertPrimaries<CM_GRID32, true, 2>))
CM_DEFINE_SCAN(CM_Lut16DensePrimBScan, (ConvertPrimaries<CM_GRID16, false, 2>))
#undef CM_DEFINE_SCAN

void CM_Lut32LimitTenScan(CmContext* c, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD v, DWORD slot) {
  TenScan<ConvertLimitedWide<CM_GRID32>>(c, s, d, count, format, v, slot);
}
void CM_Lut16LimitTenScan(CmContext* c, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD v, DWORD slot) {
  TenScan<ConvertLimitedWide<CM_GRID16>>(c, s, d, count, format, v, slot);
}
void CM_Lut16TenScan(CmContext* c, const BYTE* s, BYTE* d, DWORD count, DWORD format, DWORD v, DWORD slot) {
  TenScan<ConvertTenBit>(c, s, d, count, format, v, slot);
}
BOOL CM_Lut32LimitSeparate(CmContext* c, BYTE r, BYTE g, BYTE b, DWORD* k, DWORD* y, DWORD* m, DWORD* cy, DWORD v,
                           DWORD s) {
  return Separate<ConvertLimitedWide<CM_GRID32>>(c, r, g, b, k, y, m, cy, v, s);
}
BOOL CM_Lut16LimitSeparate(CmContext* c, BYTE r, BYTE g, BYTE b, DWORD* k, DWORD* y, DWORD* m, DWORD* cy, DWORD v,
                           DWORD s) {
  return Separate<ConvertLimitedWide<CM_GRID16>>(c, r, g, b, k, y, m, cy, v, s);
}
BOOL CM_Lut16Separate(CmContext* c, BYTE r, BYTE g, BYTE b, DWORD* k, DWORD* y, DWORD* m, DWORD* cy, DWORD v, DWORD s) {
  return Separate<ConvertTenBit>(c, r, g, b, k, y, m, cy, v, s);
}
