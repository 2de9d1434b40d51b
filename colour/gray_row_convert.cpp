// One source row through the three steps: grays, scaling (and mirroring), halftoning.

#include "colour/gray_formula_rows.h"
#include "colour/gray_halftone.h"
#include "colour/gray_pixel.h"
#include "colour/gray_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr BYTE kCacheFilled = 1;

// The gray of a palette index. An index past the table's entries takes its last entry; without
// a table (or entries) the index is a lightness of its depth (1-bit 0 black, 1 white).
BYTE IndexGray(GrayRowContext* c, DWORD index, DWORD depth) {
  const GrayColourTable* table = c->colourTable;
  if (table == nullptr || table->palette == nullptr || table->paletteCount == 0) {
    const DWORD top = (1u << depth) - 1;
    return static_cast<BYTE>(255 - index * 255 / top);
  }
  if (index >= table->paletteCount) index = table->paletteCount - 1;
  BYTE* cached = c->paletteCache != nullptr && 2 * index + 1 < c->cacheBytes ? c->paletteCache + 2 * index : nullptr;
  if (cached != nullptr && cached[0] == kCacheFilled) return cached[1];
  const BYTE* entry = table->palette + 4 * static_cast<SIZE_T>(index);
  const BYTE gray = GRY_PixelGray(c, entry[0], entry[1], entry[2]);
  if (cached != nullptr) {
    cached[0] = kCacheFilled;
    cached[1] = gray;
  }
  return gray;
}

BYTE Expand5(DWORD v) {
  const DWORD wide = 8 * v + (v + 1) / 4;
  return static_cast<BYTE>(wide > 255 ? 255 : wide);
}

void GraysOfIndexed(GrayRowContext* c, const BYTE* src, BYTE* gray, LONG width) {
  const DWORD depth = c->sourceDepth;
  if (depth == 1) {
    const BYTE zero = IndexGray(c, 0, 1), one = IndexGray(c, 1, 1);
    for (LONG i = 0; i < width; ++i) gray[i] = (src[i >> 3] & (0x80 >> (i & 7))) != 0 ? one : zero;
  } else if (depth == 4) {
    for (LONG i = 0; i < width; ++i) {
      const BYTE pair = src[i >> 1];
      gray[i] = IndexGray(c, (i & 1) == 0 ? pair >> 4 : pair & 0x0F, 4);
    }
  } else {
    for (LONG i = 0; i < width; ++i) gray[i] = IndexGray(c, src[i], 8);
  }
}

void GraysOf16(const GrayRowContext* c, const BYTE* src, BYTE* gray, LONG width) {
  for (LONG i = 0; i < width; ++i) {
    const DWORD word = src[2 * i] | (src[2 * i + 1] << 8);
    gray[i] = GRY_PixelGray(c, Expand5((word >> 10) & 0x1F), Expand5((word >> 5) & 0x1F), Expand5(word & 0x1F));
  }
}

void GraysOfDirect(const GrayRowContext* c, const BYTE* src, BYTE* gray, LONG width) {
  if (c->formatCode != 4 && c->formatCode != 8) return;
  const DWORD step = c->sourceDepth / 8;
  if (c->toneFlag != 0 || step == 4) {
    for (LONG i = 0; i < width; ++i, src += step) gray[i] = GRY_PixelGray(c, src[0], src[1], src[2]);
    return;
  }
  if (width > 0) GRY_FormulaGrayRow(c->grayFormula, src, gray, static_cast<DWORD>(width));
}

// A set mask bit keeps its pixel; a clear one makes it paper. (Writing the bits themselves as
// grays, 1 and 0, would print nothing: both are paper on the ink scale.)
void ApplyMask(const BYTE* mask, BYTE* gray, LONG width) {
  for (LONG i = 0; i < width; ++i) {
    if ((mask[i >> 3] & (0x80 >> (i & 7))) == 0) gray[i] = 0;
  }
}

#if defined(__x86_64__)
bool HasByteShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}

// A stretched row in place, sixteen pixels a step from the end. A stretch maps sixteen
// neighbours into the sixteen source pixels from the first one's, and each pixel to a source
// pixel at or before itself, so a step reads only pixels not yet written. Returns how many
// pixels at the row's start are left to do.
[[gnu::target("ssse3")]] LONG StretchBySixteen(BYTE* row, const WORD* map, LONG width) {
  LONG left = width;
  for (; left >= 16; left -= 16) {
    const LONG at = left - 16;
    const WORD first = map[at];
    const __m128i base = _mm_set1_epi16(static_cast<short>(first));
    const __m128i low = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + at)), base);
    const __m128i high = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + at + 8)), base);
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + at), _mm_shuffle_epi8(source, _mm_packus_epi16(low, high)));
  }
  return left;
}
#endif

// The scaled row: in place when not mirrored (growing rows from the end, shrinking ones from the
// start, so no source pixel is overwritten before it is read), into the second buffer otherwise.
const BYTE* ScaleRow(GrayRowContext* c) {
  BYTE* row = c->rowBuffer;
  const LONG w = c->outputWidth, s = c->sourceWidth;
  const WORD* map = c->scaleMap;
  if (c->mirror == 0) {
    if (w > s) {
      LONG left = w;
#if defined(__x86_64__)
      if (HasByteShuffle()) left = StretchBySixteen(row, map, w);
#endif
      for (LONG i = left - 1; i >= 0; --i) row[i] = row[map[i]];
    } else if (w < s) {
      for (LONG i = 0; i < w; ++i) row[i] = row[map[i]];
    }
    return row;
  }
  BYTE* out = c->mirrorBuffer;
  if (w == s) {
    for (LONG i = 0; i < w; ++i) out[w - 1 - i] = row[i];
  } else {
    for (LONG i = 0; i < w; ++i) out[w - 1 - i] = row[map[i]];
  }
  return out;
}

LONG ConvertRow(GrayRowContext* c, const BYTE* src, const BYTE* mask, BYTE* out, LONG x, LONG y, bool masked,
                bool paperBits) {
  if (c == nullptr || c->rowBuffer == nullptr || c->scaleMap == nullptr) return 0;
  const BYTE* gray = nullptr;
  if (src != nullptr) {
    const LONG width = c->sourceWidth;
    if (c->sourceDepth <= 8) {
      GraysOfIndexed(c, src, c->rowBuffer, width);
    } else if (c->sourceDepth == 16) {
      GraysOf16(c, src, c->rowBuffer, width);
    } else {
      GraysOfDirect(c, src, c->rowBuffer, width);
    }
    if (masked && mask != nullptr && c->mirror == 0) ApplyMask(mask, c->rowBuffer, width);
    gray = ScaleRow(c);
  }
  return paperBits ? GRY_HalftoneRowB(c, gray, out, x, y) : GRY_HalftoneRowA(c, gray, out, x, y);
}

}  // namespace

LONG GRY_ConvertRowA(GrayRowContext* c, const BYTE* src, const BYTE*, BYTE* out, LONG x, LONG y) {
  return ConvertRow(c, src, nullptr, out, x, y, false, false);
}

LONG GRY_ConvertRowB(GrayRowContext* c, const BYTE* src, const BYTE*, BYTE* out, LONG x, LONG y) {
  return ConvertRow(c, src, nullptr, out, x, y, false, true);
}

LONG GRY_ConvertRowMaskA(GrayRowContext* c, const BYTE* src, const BYTE* mask, BYTE* out, LONG x, LONG y) {
  return ConvertRow(c, src, mask, out, x, y, true, false);
}

LONG GRY_ConvertRowMaskB(GrayRowContext* c, const BYTE* src, const BYTE* mask, BYTE* out, LONG x, LONG y) {
  return ConvertRow(c, src, mask, out, x, y, true, true);
}
