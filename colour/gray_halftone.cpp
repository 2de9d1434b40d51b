#include "colour/gray_halftone.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "colour/gray_tables.h"
#include "colour/halftone/ht_threshold_bits.h"

namespace {

// n modulo m in 0 .. m - 1, also for negative n.
DWORD Mod(LONG n, DWORD m) {
  const LONG r = n % static_cast<LONG>(m);
  return static_cast<DWORD>(r < 0 ? r + static_cast<LONG>(m) : r);
}

LONG RowBytes(LONG width) { return (width + 7) / 8; }

// Packs one bit a pixel, most significant first; ink(i) decides pixel i, called in pixel order.
template <class Ink>
void PackRow(BYTE* out, LONG width, Ink ink) {
  BYTE acc = 0;
  LONG i = 0;
  for (; i < width; ++i) {
    acc = static_cast<BYTE>((acc << 1) | (ink(i) ? 1 : 0));
    if ((i & 7) == 7) {
      out[i >> 3] = acc;
      acc = 0;
    }
  }
  if ((i & 7) != 0) out[i >> 3] = static_cast<BYTE>(acc << (8 - (i & 7)));
}

// Pixels a screening step takes at once: a multiple of 8, so that each step ends on a byte.
constexpr LONG kScreenChunk = 512;

void ThresholdRow(const BYTE* gray, BYTE* out, LONG width) {
  BYTE level[kScreenChunk];
  std::memset(level, 128, sizeof level);
  for (LONG at = 0; at < width; at += kScreenChunk)
    HT_PackAbove(gray + at, level, out + at / 8, std::min<LONG>(kScreenChunk, width - at));
}

// The matrix row laid along the pixels from `column`: one period copied in, then the laid part
// doubled until the chunk is full. Where a chunk is a whole number of periods, every chunk starts
// at the same column and takes the same laid row.
void DitherRow(const GrayRowContext* c, const BYTE* gray, BYTE* out, LONG x, LONG y) {
  const DWORD n = c->matrixSize;
  const BYTE* thresholds = c->ditherMatrix + static_cast<SIZE_T>(Mod(y, n)) * n;
  DWORD column = Mod(x, n);
  const LONG width = c->outputWidth;
  BYTE laid[kScreenChunk];
  LONG laidCount = 0;  // pixels of `laid` that hold the row from `column`
  for (LONG at = 0; at < width; at += kScreenChunk) {
    const LONG count = std::min<LONG>(kScreenChunk, width - at);
    if (laidCount < count) {
      const LONG period = static_cast<LONG>(n);
      const LONG head = std::min<LONG>(period - static_cast<LONG>(column), count);
      std::memcpy(laid, thresholds + column, static_cast<SIZE_T>(head));
      laidCount = head;
      if (laidCount < count) {
        const LONG tail = std::min<LONG>(static_cast<LONG>(column), count - laidCount);
        std::memcpy(laid + laidCount, thresholds, static_cast<SIZE_T>(tail));
        laidCount += tail;
      }
      // laidCount is now a whole period (or the whole chunk), so each copy keeps the phase.
      while (laidCount < count) {
        const LONG take = std::min<LONG>(laidCount, count - laidCount);
        std::memcpy(laid + laidCount, laid, static_cast<SIZE_T>(take));
        laidCount += take;
      }
    }
    HT_PackAbove(gray + at, laid, out + at / 8, count);
    column = static_cast<DWORD>((column + static_cast<DWORD>(count)) % n);
    // The next chunk reuses `laid` only when it starts at the same column.
    if (kScreenChunk % static_cast<LONG>(n) != 0) laidCount = 0;
  }
}

// Errors go 3/16 below-left, 5/16 below, 1/16 below-right and the table's weight to the right;
// a blank row (no gray or no output) moves the errors on as if every gray were 0.
void DiffuseRow(GrayRowContext* c, const BYTE* gray, BYTE* out, LONG x, LONG y) {
  const LONG width = c->outputWidth;
  SHORT* error = c->errorBuffer;
  const BYTE* weights = kGrayDiffusionWeights[Mod(y, GRY_DIFFUSION_PERIOD)];
  const bool blank = gray == nullptr || out == nullptr;
  DWORD column = Mod(x, GRY_DIFFUSION_PERIOD);
  int right = 0;
  int previous = 0;
  auto pixel = [&](LONG i) {
    const int g = blank ? 0 : gray[i];
    const int carried = i == 0 ? error[0] : static_cast<SHORT>(error[i] + right);
    const int v = static_cast<SHORT>((carried >> 4) + g);
    const bool ink = v >= 128;
    const int e = ink ? v - 255 : v;
    if (i == 0) {
      error[0] = static_cast<SHORT>(5 * e);
    } else if (i < width - 1) {
      error[i - 1] = static_cast<SHORT>(error[i - 1] + 3 * e);
      error[i] = static_cast<SHORT>(5 * e + previous);
    } else {
      error[i - 1] = static_cast<SHORT>(error[i - 1] + 3 * e);
    }
    if (i < width - 1) {
      int weight = blank ? 7 : weights[column];
      if (weight == 4 && (std::rand() & 0x60) != 0) weight = 5;
      right = weight * e;
    }
    previous = e;
    column = (column + 1) & (GRY_DIFFUSION_PERIOD - 1);
    return ink;
  };
  if (blank) {
    for (LONG i = 0; i < width; ++i) pixel(i);
  } else {
    PackRow(out, width, pixel);
  }
}

void PaperRow(BYTE* out, LONG width) {
  for (LONG i = 0; i < RowBytes(width); ++i) out[i] = 0;
}

// Turns ink bits into paper bits. The bits past the row's end stay 0, except that ordered dither
// with a matrix of another size than 8 or 16 inverts the last byte whole.
void InvertRow(const GrayRowContext* c, BYTE* out, LONG width) {
  const LONG bytes = RowBytes(width);
  for (LONG i = 0; i < bytes; ++i) out[i] = static_cast<BYTE>(~out[i]);
  const bool wholeLastByte = c->kind == GRY_KIND_DITHER && c->matrixSize != 8 && c->matrixSize != 16;
  if ((width & 7) != 0 && !wholeLastByte) out[bytes - 1] &= static_cast<BYTE>(0xFF << (8 - (width & 7)));
}

LONG HalftoneRow(GrayRowContext* c, const BYTE* gray, BYTE* out, LONG x, LONG y, bool paperBits) {
  if (c == nullptr || c->outputWidth <= 0) return 0;
  const LONG width = c->outputWidth;
  bool written = false;
  switch (c->kind) {
    case GRY_KIND_THRESHOLD:
      if (out != nullptr && gray != nullptr) ThresholdRow(gray, out, width);
      written = out != nullptr;
      if (out != nullptr && gray == nullptr) PaperRow(out, width);
      break;
    case GRY_KIND_DITHER:
      written = out != nullptr;
      if (out == nullptr) break;
      if (gray != nullptr && c->ditherMatrix != nullptr && c->matrixSize != 0) {
        DitherRow(c, gray, out, x, y);
      } else {
        PaperRow(out, width);
      }
      break;
    case GRY_KIND_DIFFUSION:
      written = out != nullptr;
      if (c->errorBuffer == nullptr || c->errorEntries < static_cast<DWORD>(width)) {
        if (out != nullptr) PaperRow(out, width);
        break;
      }
      DiffuseRow(c, gray, out, x, y);
      if (out != nullptr && gray == nullptr) PaperRow(out, width);
      break;
    default: break;
  }
  if (written && paperBits) InvertRow(c, out, width);
  return RowBytes(width);
}

}  // namespace

LONG GRY_HalftoneRowA(GrayRowContext* context, const BYTE* grayRow, BYTE* outputBits, LONG x, LONG y) {
  return HalftoneRow(context, grayRow, outputBits, x, y, false);
}

LONG GRY_HalftoneRowB(GrayRowContext* context, const BYTE* grayRow, BYTE* outputBits, LONG x, LONG y) {
  return HalftoneRow(context, grayRow, outputBits, x, y, true);
}
