// The two error-diffusion kinds. Every buffer is allocated once at set-up; the kernels allocate
// nothing. Row arrays hold a margin on either side so the neighbourhood of the first and the
// last pixel stays inside them; a run that would reach past the capacity is refused.
#include "colour/halftone/ht_diffusion.h"

#include <cstring>

#include "colour/halftone/ht_diffusion_tables.h"
#include "runtime/driver_state.h"
#include "plat/heap.h"

namespace {

constexpr DWORD kMarginA = 3;
constexpr DWORD kMarginB = 2;
// One entry more at the end: the window of the rows above reads one pixel ahead of the last.
constexpr DWORD kRowA = HT_DIFFUSION_A_MAX_PIXELS + 2 * kMarginA + 1;
// The second kind takes rows as wide as the first: A3 at 1200 dpi is some 14,000 pixels.
constexpr DWORD kCapacityB = HT_DIFFUSION_A_MAX_PIXELS;
constexpr DWORD kRowB = kCapacityB + 2 * kMarginB;
constexpr DWORD kNoiseMask = HT_NOISE_TABLE_ENTRIES - 1;
constexpr DWORD kPlaneTone = 256;
constexpr DWORD kRegisterBits = 25;
constexpr DWORD kRegisterMask = (1u << kRegisterBits) - 1;
constexpr DWORD kSeedStage[HT_MAX_PLANES] = {16, 8, 4, 2};
constexpr int kWeightsB = 48;
constexpr int kThresholdB = 127;

// (current, previous, before previous) among three rows, by row number mod 3.
constexpr DWORD kRowOrder[3][3] = {{2, 1, 0}, {0, 2, 1}, {1, 0, 2}};

DWORD Mod(LONG v, DWORD n) {
  const LONG r = v % static_cast<LONG>(n);
  return static_cast<DWORD>(r < 0 ? r + static_cast<LONG>(n) : r);
}

PVOID Alloc(SIZE_T bytes) { return HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, bytes); }
template <class T>
void Free(T*& p) {
  if (p != nullptr) HeapFree(DDI_DriverHeap(), 0, p);
  p = nullptr;
}

}  // namespace

namespace {

int Stage(DWORD reg, DWORD stage) { return static_cast<int>((reg >> (stage - 1)) & 1); }

void FillTone(HtScreen* s, BYTE* table) {
  const HtToneCurve* curve = &kHtToneColour;
  if ((s->Params.Flags & HT_FLAG_COLOUR) == 0) {
    const WORD selector = s->Params.ScreenSelector;
    curve = (selector & 0x4) != 0 ? &kHtToneGrayBit2 : (selector & 0x2) != 0 ? &kHtToneGrayBit1 : &kHtToneGrayPlain;
  }
  for (DWORD p = 0; p < HT_MAX_PLANES; ++p) std::memcpy(table + p * kPlaneTone, curve->data(), kPlaneTone);
}

DWORD PlaneOf(const HtScreen* s, DWORD plane) { return HT_PlaneCount(s) == 4 ? (plane & 3) : 0; }

// Places a run's bits: byte and bit both from the run's start, the first pixel under mask
// 0x80 >> (Start mod 8).
struct BitWriter {
  BYTE* out;
  DWORD position;
  DWORD acc = 0;
  BitWriter(BYTE* dst, DWORD start) : out(dst), position(start % 8) {
    if (dst != nullptr) {
      std::memset(dst, 0, start / 8);
      out = dst + start / 8;
    }
  }
  void Put(DWORD dot) {
    acc |= dot << (7 - position);
    if (++position == 8) {
      if (out != nullptr) *out++ = static_cast<BYTE>(acc);
      acc = 0;
      position = 0;
    }
  }
  void Finish() {
    if (position != 0 && out != nullptr) *out = static_cast<BYTE>(acc);
  }
};

// The row's state passes from pixel to pixel in locals (the forward error and the two dots to the
// left); the arrays are read for the first pixel and written for every pixel.
void RowA(HtScreen* s, HtPlaneA& pl, const BYTE* tone, const BYTE* src, BYTE* dst, LONG y, LONG c) {
  const DWORD parity = Mod(y, 2);
  SHORT* forward = pl.ErrorRows + kMarginA;
  const SHORT* down = pl.ErrorRows + (2 - parity) * kRowA + kMarginA;
  SHORT* downOut = pl.ErrorRows + (1 + parity) * kRowA + kMarginA;
  const DWORD* order = kRowOrder[Mod(c, 3)];
  BYTE* cur = pl.DotRows + order[0] * kRowA + kMarginA;
  const BYTE* prev = pl.DotRows + order[1] * kRowA + kMarginA;
  const BYTE* before = pl.DotRows + order[2] * kRowA + kMarginA;
  SHORT* memoryA = pl.NoiseMemoryA + kMarginA;
  SHORT* memoryB = pl.NoiseMemoryB + kMarginA;
  const SHORT* tableA = pl.NoiseTableA;
  const SHORT* tableB = pl.NoiseTableB;
  DWORD k = (s->Phase + pl.NoiseIndex) & kNoiseMask;
  const DWORD step = HT_PlaneCount(s) == 4 ? 4 : 1;
  BitWriter bits(dst, s->Start);
  const LONG x0 = static_cast<LONG>(s->Phase);
  int forwardLeft = forward[x0 - 1];
  int dotLeft = cur[x0 - 1], dotLeft2 = cur[x0 - 2];
  // The four noise cases of a pixel, moved by one on odd rows: a fresh value of table A, of table
  // B, then the opposites of the two remembered two pixels back (a fresh one when 0).
  DWORD m = (static_cast<DWORD>(x0) + 4 - parity) % 4;
  const int evenBase = static_cast<int>((c + x0) & 1);
  int pw[5], bw[7];
  for (int j = 0; j < 5; ++j) pw[j] = prev[x0 - 2 + j];
  for (int j = 0; j < 7; ++j) bw[j] = before[x0 - 3 + j];
  for (DWORD i = 0; i < s->Count; ++i) {
    const LONG x = x0 + static_cast<LONG>(i);
    const int sv = src != nullptr ? tone[src[static_cast<SIZE_T>(i) * step]] : 0;
    int n;
    if (m == 0) {
      n = tableA[k];
      memoryA[x] = static_cast<SHORT>(n);
    } else if (m == 1) {
      n = tableB[k];
      memoryB[x] = static_cast<SHORT>(n);
    } else {
      const SHORT held = m == 2 ? memoryA[x - 2] : memoryB[x - 2];
      if (held != 0) {
        n = -held;
      } else {
        k = (k + 1) & kNoiseMask;
        n = m == 2 ? tableA[k] : tableB[k];
      }
    }
    m = (m + 1) & 3;
    const int v = sv + n + 8;  // never negative: tones from 0, noise from -8
    const int e = static_cast<SHORT>(2 * (v / 17) + down[x] + forwardLeft);
    // The rows above, a window of them that moves one pixel a step.
    const int pm2 = pw[0], pm1 = pw[1], p0 = pw[2], p1 = pw[3], p2 = pw[4];
    const int bm3 = bw[0], bm2 = bw[1], bm1 = bw[2], b0 = bw[3], b1 = bw[4], b2 = bw[5], b3 = bw[6];
    const int w = 6 * dotLeft + 4 * dotLeft2 + pm2 + 3 * pm1 + 6 * p0 + 3 * p1 + p2 + bm1 + 4 * b0 + b1;
    // Bitwise rather than short-circuit: the dots are data, and branches on them mispredict.
    const int isolated = (p0 == 0) & (((bm3 == 0) & (bm2 == 1) & (bm1 == 0) & (pm2 == 0) & (pm1 == 1)) |
                                      ((b1 == 0) & (b2 == 1) & (b3 == 0) & (p1 == 1) & (p2 == 0)));
    pw[0] = pw[1];
    pw[1] = pw[2];
    pw[2] = pw[3];
    pw[3] = pw[4];
    pw[4] = prev[x + 3];
    bw[0] = bw[1];
    bw[1] = bw[2];
    bw[2] = bw[3];
    bw[3] = bw[4];
    bw[4] = bw[5];
    bw[5] = bw[6];
    bw[6] = before[x + 4];
    const int t = isolated ? 30 : w;
    const int dot = (sv != 0) & ((sv == 255) | (e > t));
    cur[x] = static_cast<BYTE>(dot);
    const int err = e - w;
    int f, d;
    if (err >= 12) {
      f = d = 6;
    } else if (err <= -12) {
      f = d = -6;
    } else {
      const int h = err >> 1;  // floor, also for negative errors
      const int r = err - h;
      const bool even = ((evenBase + static_cast<int>(i)) & 1) == 0;
      f = even ? r : h;
      d = even ? h : r;
    }
    forward[x] = static_cast<SHORT>(f);
    downOut[x] = static_cast<SHORT>(d);
    forwardLeft = static_cast<SHORT>(f);
    dotLeft2 = dotLeft;
    dotLeft = dot;
    bits.Put(static_cast<DWORD>(dot));
    k = (k + 1) & kNoiseMask;
  }
  bits.Finish();
  pl.NoiseIndex = k;
}

// s / 48 rounded to the nearest, halves away from zero; without a branch on the sign.
int RoundedDiv48(int s) {
  const int sign = s >> 31;
  const int magnitude = (s ^ sign) - sign;
  const int q = (magnitude + kWeightsB / 2) / kWeightsB;
  return (q ^ sign) - sign;
}

// One row of the second kind in one direction; the two finished pixels of the current row are on
// the side the row comes from and pass from pixel to pixel in locals.
template <bool LeftToRight>
void RowB(const HtScreen* s, const BYTE* samples, DWORD step, const BYTE* tone, SHORT* cur, const SHORT* prev,
          const SHORT* before, const signed char* noise, BYTE* dst) {
  constexpr int side = LeftToRight ? -1 : 1;
  const DWORD count = s->Count;
  const LONG first = static_cast<LONG>(s->Phase + (LeftToRight ? 0 : count - 1));
  int near1 = cur[first + side], near2 = cur[first + 2 * side];
  const ULONGLONG start = s->Start;
  // The dots of one output byte gather in `dots` and go out together when the row leaves the
  // byte, in either direction; they join what the byte already holds.
  constexpr ULONGLONG kNoByte = ~0ull;
  ULONGLONG byteAt = kNoByte;
  DWORD dots = 0;
  for (DWORD j = 0; j < count; ++j) {
    const DWORD i = LeftToRight ? j : count - 1 - j;
    const LONG x = static_cast<LONG>(s->Phase + i);
    const int sum = 7 * near1 + 5 * near2 + 3 * prev[x - 2] + 5 * prev[x - 1] + 7 * prev[x] + 5 * prev[x + 1] +
                    3 * prev[x + 2] + before[x - 2] + 3 * before[x - 1] + 5 * before[x] + 3 * before[x + 1] +
                    before[x + 2];
    const int sample = samples != nullptr ? samples[static_cast<SIZE_T>(i) * step] : 0;
    int v = tone[sample] + RoundedDiv48(sum);
    const DWORD column = (LeftToRight ? i : i + 1) & (HT_NOISE_SIDE - 1);
    const int t = kThresholdB + noise[column];
    const int dot = t < v ? 1 : 0;
    v -= 255 & -dot;
    cur[x] = static_cast<SHORT>(v);
    near2 = near1;
    near1 = static_cast<SHORT>(v);
    if (dst != nullptr) {
      const ULONGLONG bit = start + i;
      if (bit / 8 != byteAt) {
        if (byteAt != kNoByte) dst[byteAt] = static_cast<BYTE>(dst[byteAt] | dots);
        byteAt = bit / 8;
        dots = 0;
      }
      dots |= static_cast<DWORD>(dot) << (7 - bit % 8);
    }
  }
  if (byteAt != kNoByte) dst[byteAt] = static_cast<BYTE>(dst[byteAt] | dots);
}

}  // namespace

void HT_GenerateDiffusionNoise(DWORD plane, SHORT* tableA, SHORT* tableB) {
  DWORD reg = 1u << (kSeedStage[plane & 3] - 1);
  for (DWORD i = 0; i < HT_NOISE_TABLE_ENTRIES; ++i) {
    const int b = Stage(reg, 22) ^ Stage(reg, 23) ^ Stage(reg, 24) ^ Stage(reg, 25);
    reg = ((reg << 1) & kRegisterMask) | static_cast<DWORD>(b);
    int mA = 0, mB = 0;
    for (DWORD st = 12; st <= 21; ++st) mA = mA * 2 + Stage(reg, st);
    for (DWORD st = 2; st <= 11; ++st) mB = mB * 2 + Stage(reg, st);
    tableA[i] = static_cast<SHORT>((1 - 2 * Stage(reg, 22)) * ((9 * mA) / 1024));
    tableB[i] = static_cast<SHORT>((1 - 2 * Stage(reg, 2)) * ((9 * mB) / 1024));
  }
}

BOOL HT_SetupDiffusionA(HtScreen* s) {
  if (s == nullptr) return FALSE;
  HT_FreeDiffusionA(s);
  auto* d = static_cast<HtDiffusionA*>(Alloc(sizeof(HtDiffusionA)));
  if (d == nullptr) return FALSE;
  s->DiffusionA = d;
  for (DWORD p = 0; p < HT_MAX_PLANES; ++p) {
    HtPlaneA& pl = d->Planes[p];
    pl.ErrorRows = static_cast<SHORT*>(Alloc(sizeof(SHORT) * 3 * kRowA));
    pl.DotRows = static_cast<BYTE*>(Alloc(3 * kRowA));
    pl.NoiseMemoryA = static_cast<SHORT*>(Alloc(sizeof(SHORT) * kRowA));
    pl.NoiseMemoryB = static_cast<SHORT*>(Alloc(sizeof(SHORT) * kRowA));
    pl.NoiseTableA = static_cast<SHORT*>(Alloc(sizeof(SHORT) * HT_NOISE_TABLE_ENTRIES));
    pl.NoiseTableB = static_cast<SHORT*>(Alloc(sizeof(SHORT) * HT_NOISE_TABLE_ENTRIES));
    if (pl.ErrorRows == nullptr || pl.DotRows == nullptr || pl.NoiseMemoryA == nullptr || pl.NoiseMemoryB == nullptr ||
        pl.NoiseTableA == nullptr || pl.NoiseTableB == nullptr) {
      HT_FreeDiffusionA(s);
      return FALSE;
    }
    HT_GenerateDiffusionNoise(p, pl.NoiseTableA, pl.NoiseTableB);
  }
  FillTone(s, d->ToneTable);
  return TRUE;
}

BOOL HT_SetupDiffusionB(HtScreen* s) {
  if (s == nullptr) return FALSE;
  HT_FreeDiffusionB(s);
  auto* d = static_cast<HtDiffusionB*>(Alloc(sizeof(HtDiffusionB)));
  if (d == nullptr) return FALSE;
  s->DiffusionB = d;
  for (DWORD p = 0; p < HT_MAX_PLANES; ++p) {
    d->ErrorRows[p] = static_cast<SHORT*>(Alloc(sizeof(SHORT) * 3 * kRowB));
    if (d->ErrorRows[p] == nullptr) {
      HT_FreeDiffusionB(s);
      return FALSE;
    }
  }
  for (DWORD r = 0; r < HT_NOISE_SIDE; ++r)
    for (DWORD c = 0; c < HT_NOISE_SIDE; ++c) d->NoiseThresholds[r][c] = kHtSerpentineNoise[r][c];
  for (DWORD p = 0; p < HT_MAX_PLANES; ++p)
    std::memcpy(d->ToneTable + p * kPlaneTone, kHtToneSerpentine.data(), kPlaneTone);
  return TRUE;
}

void HT_FreeDiffusionA(HtScreen* s) {
  if (s == nullptr || s->DiffusionA == nullptr) return;
  for (HtPlaneA& pl : s->DiffusionA->Planes) {
    Free(pl.ErrorRows);
    Free(pl.DotRows);
    Free(pl.NoiseMemoryA);
    Free(pl.NoiseMemoryB);
    Free(pl.NoiseTableA);
    Free(pl.NoiseTableB);
  }
  Free(s->DiffusionA);
}

void HT_FreeDiffusionB(HtScreen* s) {
  if (s == nullptr || s->DiffusionB == nullptr) return;
  for (SHORT*& rows : s->DiffusionB->ErrorRows) Free(rows);
  Free(s->DiffusionB);
}

BYTE* HT_DiffusionToneTable(HtScreen* s) {
  return s != nullptr && s->DiffusionA != nullptr ? s->DiffusionA->ToneTable : nullptr;
}

void HT_RefillDiffusionToneTable(HtScreen* s) {
  if (BYTE* table = HT_DiffusionToneTable(s)) FillTone(s, table);
}

LONG HT_KernelDiffusionA(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG y) {
  if (s == nullptr || s->DiffusionA == nullptr) return 0;
  if (static_cast<ULONGLONG>(s->Phase) + s->Count > HT_DIFFUSION_A_MAX_PIXELS) return 0;
  const DWORD p = PlaneOf(s, plane);
  HtPlaneA& pl = s->DiffusionA->Planes[p];
  const BYTE* tone = s->DiffusionA->ToneTable + p * kPlaneTone;
  const BYTE* samples = static_cast<const BYTE*>(src);
  if (samples == nullptr) {
    RowA(s, pl, tone, nullptr, nullptr, y, y);
    return TRUE;
  }
  if (HT_PlaneCount(s) == 4) samples += plane & 3;
  // Skipped rows let the errors decay through one or two blank rows.
  const LONG d = y - pl.LastRow;
  if (d < 0) pl.RowCounter = 0;
  const int blanks = d >= 3 ? 2 : d == 2 ? 1 : 0;
  for (int b = 0; b < blanks; ++b) {
    RowA(s, pl, tone, nullptr, nullptr, pl.RowCounter, pl.RowCounter);
    ++pl.RowCounter;
  }
  pl.LastRow = y;
  const LONG c = pl.RowCounter++;
  RowA(s, pl, tone, samples, dst, y, c);
  return TRUE;
}

LONG HT_KernelDiffusionB(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG y) {
  if (s == nullptr || s->DiffusionB == nullptr) return 0;
  if (static_cast<ULONGLONG>(s->Phase) + s->Count > kCapacityB) return 0;
  HtDiffusionB& d = *s->DiffusionB;
  const DWORD p = PlaneOf(s, plane);
  const BYTE* tone = d.ToneTable + p * kPlaneTone;
  const DWORD step = HT_PlaneCount(s) == 4 ? 4 : 1;
  const BYTE* samples = static_cast<const BYTE*>(src);
  if (samples != nullptr && step == 4) samples += plane & 3;
  const DWORD* order = kRowOrder[Mod(y, 3)];
  SHORT* cur = d.ErrorRows[p] + order[0] * kRowB + kMarginB;
  const SHORT* prev = d.ErrorRows[p] + order[1] * kRowB + kMarginB;
  const SHORT* before = d.ErrorRows[p] + order[2] * kRowB + kMarginB;
  const signed char* noise = d.NoiseThresholds[Mod(y, HT_NOISE_SIDE)];
  const bool leftToRight = Mod(y, 2) == 0;
  // The run's bytes are cleared first and the dots put in, so the bits outside the run in the
  // partial bytes at both ends are 0.
  if (dst != nullptr) {
    const ULONGLONG endByte = s->Count != 0 ? (static_cast<ULONGLONG>(s->Start) + s->Count - 1) / 8 + 1 : s->Start / 8;
    std::memset(dst, 0, static_cast<SIZE_T>(endByte));
  }
  if (s->Count == 0) return TRUE;
  if (leftToRight) {
    RowB<true>(s, samples, step, tone, cur, prev, before, noise, dst);
  } else {
    RowB<false>(s, samples, step, tone, cur, prev, before, noise, dst);
  }
  return TRUE;
}
