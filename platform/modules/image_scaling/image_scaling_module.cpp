// The image-scaling module: scales an image of 1 to 4 bytes a pixel line by line, by nearest
// neighbour or by linear interpolation between pixel centres. The caller feeds source lines one
// at a time as the steps ask for them; the module keeps the two lines it interpolates between.
#include <cstring>
#include <new>

#include "contracts/modules/image_scaling_module.h"

namespace {

// Widths and heights beyond this are refused: a line stays far below 4 GB and positions in
// 1/256 of a pixel stay within 64 bits.
constexpr LONG kMaxExtent = 1 << 20;
constexpr LONG kFraction = 256;

struct Scaler {
  LONG pageWidth;
  LONG pageHeight;
  bool running;
  LONG srcWidth, srcHeight, dstWidth, dstHeight;
  ULONG bytesPerPixel;
  ULONG filter;
  LONG linesIn;    // source lines received
  LONG linesOut;   // destination lines written
  BYTE* lines[2];  // source lines linesIn - 2 and linesIn - 1, the newer in lines[1]
  size_t lineBytes;
};

// Position of destination index i in the source, in 1/256 of a source pixel, for pixel centres
// on both sides; clamped to the source.
LONG CentrePosition(LONG i, LONG src, LONG dst) {
  long long p = ((2LL * i + 1) * src * kFraction) / (2LL * dst) - kFraction / 2;
  if (p < 0) p = 0;
  const long long last = static_cast<long long>(src - 1) * kFraction;
  if (p > last) p = last;
  return static_cast<LONG>(p);
}

LONG NearestIndex(LONG i, LONG src, LONG dst) {
  long long n = ((2LL * i + 1) * src) / (2LL * dst);
  return static_cast<LONG>(n < src ? n : src - 1);
}

// The last source line destination line j needs.
LONG LineNeeded(const Scaler& s, LONG j) {
  if (s.filter == VARIT_FILTER_NEAREST) return NearestIndex(j, s.srcHeight, s.dstHeight);
  LONG p = CentrePosition(j, s.srcHeight, s.dstHeight);
  LONG y0 = p / kFraction;
  return (p % kFraction) != 0 && y0 + 1 < s.srcHeight ? y0 + 1 : y0;
}

void FreeLines(Scaler& s) {
  delete[] s.lines[0];
  delete[] s.lines[1];
  s.lines[0] = s.lines[1] = nullptr;
  s.running = false;
}

const BYTE* LineAt(const Scaler& s, LONG y) { return y == s.linesIn - 1 ? s.lines[1] : s.lines[0]; }

void WriteNearest(const Scaler& s, LONG j, BYTE* dst) {
  const BYTE* src = LineAt(s, NearestIndex(j, s.srcHeight, s.dstHeight));
  for (LONG x = 0; x < s.dstWidth; ++x) {
    std::memcpy(dst + static_cast<size_t>(x) * s.bytesPerPixel,
                src + static_cast<size_t>(NearestIndex(x, s.srcWidth, s.dstWidth)) * s.bytesPerPixel, s.bytesPerPixel);
  }
}

void WriteLinear(const Scaler& s, LONG j, BYTE* dst) {
  const LONG py = CentrePosition(j, s.srcHeight, s.dstHeight);
  const LONG y0 = py / kFraction;
  const LONG fy = py % kFraction;
  const LONG y1 = fy != 0 && y0 + 1 < s.srcHeight ? y0 + 1 : y0;
  const BYTE* top = LineAt(s, y0);
  const BYTE* bottom = LineAt(s, y1);
  const size_t bpp = s.bytesPerPixel;
  for (LONG x = 0; x < s.dstWidth; ++x) {
    const LONG px = CentrePosition(x, s.srcWidth, s.dstWidth);
    const LONG x0 = px / kFraction;
    const LONG fx = px % kFraction;
    const LONG x1 = fx != 0 && x0 + 1 < s.srcWidth ? x0 + 1 : x0;
    for (size_t c = 0; c < bpp; ++c) {
      const long t = top[x0 * bpp + c] * (kFraction - fx) + top[x1 * bpp + c] * fx;
      const long b = bottom[x0 * bpp + c] * (kFraction - fx) + bottom[x1 * bpp + c] * fx;
      const long v = (t * (kFraction - fy) + b * fy + kFraction * kFraction / 2) / (kFraction * kFraction);
      dst[x * bpp + c] = static_cast<BYTE>(v > 255 ? 255 : v);
    }
  }
}

LONG Create(VaritHandle* phScaler, LONG lPageWidth, LONG lPageHeight, ULONG) {
  if (phScaler == nullptr) return -1;
  *phScaler = nullptr;
  if (lPageWidth <= 0 || lPageHeight <= 0) return -1;
  auto* s = new (std::nothrow) Scaler{};
  if (s == nullptr) return -1;
  s->pageWidth = lPageWidth;
  s->pageHeight = lPageHeight;
  *phScaler = s;
  return 0;
}

void Destroy(VaritHandle hScaler) {
  auto* s = static_cast<Scaler*>(hScaler);
  if (s == nullptr) return;
  FreeLines(*s);
  delete s;
}

LONG Begin(VaritHandle hScaler, LONG sw, LONG sh, LONG dw, LONG dh, ULONG bytesPerPixel, ULONG bitsPerPixel, ULONG,
           ULONG filter) {
  auto* s = static_cast<Scaler*>(hScaler);
  if (s == nullptr || s->running) return -1;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || sw > kMaxExtent || sh > kMaxExtent || dw > kMaxExtent ||
      dh > kMaxExtent) {
    return -1;
  }
  if (bytesPerPixel < 1 || bytesPerPixel > 4 || bitsPerPixel != bytesPerPixel * 8) return -1;
  if (filter != VARIT_FILTER_NEAREST && filter != VARIT_FILTER_LINEAR) return -1;
  s->lineBytes = static_cast<size_t>(sw) * bytesPerPixel;
  s->lines[0] = new (std::nothrow) BYTE[s->lineBytes]();
  s->lines[1] = new (std::nothrow) BYTE[s->lineBytes]();
  if (s->lines[0] == nullptr || s->lines[1] == nullptr) {
    FreeLines(*s);
    return -1;
  }
  s->srcWidth = sw;
  s->srcHeight = sh;
  s->dstWidth = dw;
  s->dstHeight = dh;
  s->bytesPerPixel = bytesPerPixel;
  s->filter = filter;
  s->linesIn = 0;
  s->linesOut = 0;
  s->running = true;
  return 0;
}

LONG End(VaritHandle hScaler) {
  auto* s = static_cast<Scaler*>(hScaler);
  if (s == nullptr || !s->running) return -1;
  FreeLines(*s);
  return 0;
}

LONG Query(VaritHandle hScaler, LONG x1, LONG y1, LONG x2, LONG y2, LONG* px3, LONG* py3, LONG* px4, LONG* py4) {
  auto* s = static_cast<Scaler*>(hScaler);
  if (s == nullptr || !s->running || px3 == nullptr || py3 == nullptr || px4 == nullptr || py4 == nullptr) return -1;
  auto map = [](LONG v, LONG src, LONG dst) { return static_cast<LONG>(static_cast<long long>(v) * dst / src); };
  *px3 = map(x1, s->srcWidth, s->dstWidth);
  *py3 = map(y1, s->srcHeight, s->dstHeight);
  *px4 = map(x2, s->srcWidth, s->dstWidth);
  *py4 = map(y2, s->srcHeight, s->dstHeight);
  return 0;
}

ULONG Step(VaritHandle hScaler, const BYTE* pSrcLine, BYTE* pDstLine) {
  auto* s = static_cast<Scaler*>(hScaler);
  if (s == nullptr || !s->running || s->linesOut >= s->dstHeight) return VARIT_STEP_FINISHED;
  if (pSrcLine != nullptr && s->linesIn < s->srcHeight) {
    BYTE* oldest = s->lines[0];
    s->lines[0] = s->lines[1];
    s->lines[1] = oldest;
    std::memcpy(s->lines[1], pSrcLine, s->lineBytes);
    ++s->linesIn;
  }
  ULONG flags = 0;
  if (s->linesIn > 0 && s->linesIn - 1 >= LineNeeded(*s, s->linesOut)) {
    if (pDstLine == nullptr) return VARIT_STEP_FINISHED;
    if (s->filter == VARIT_FILTER_NEAREST) {
      WriteNearest(*s, s->linesOut, pDstLine);
    } else {
      WriteLinear(*s, s->linesOut, pDstLine);
    }
    ++s->linesOut;
    flags |= VARIT_STEP_WRITTEN;
  }
  // Ask for the next source line when the next destination line needs one not seen yet.
  if (s->linesOut < s->dstHeight && s->linesIn < s->srcHeight && s->linesIn - 1 < LineNeeded(*s, s->linesOut)) {
    flags |= VARIT_STEP_CONSUMED;
  }
  return flags;
}

const VaritFunctionTable kTable = {Create, Destroy, Begin, End, Query, Step};

}  // namespace

XL_EXPORT const VaritFunctionTable* VARITGetEntryPoint(ULONG ulSelector) {
  return ulSelector == VARIT_TABLE_SELECTOR ? &kTable : nullptr;
}
