// Image reduction: planning, the three fill methods and the chain stage.
#include "render/image/image_reduction.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "contracts/device/pdev.h"
#include "plat/spooler.h"
#include "render/image/image_formats.h"

namespace {

constexpr DWORD kDdiBitBlt = 18;
constexpr DWORD kDdiStretchBltROP = 69;

struct Sizes {
  long long sw, sh;  // source
  long long cw, ch;  // destination at the target resolution
};

// Destination sizes are scaled from device to target resolution, so 600 pixels at 600 with a
// target of 300 count as 300. A mirrored source gives its absolute size, but the destination must
// come in normalised: a negative or empty one, or one that rounds down to nothing, returns false.
bool ConvertedSizes(const VecImageReduction* r, Sizes& s) {
  s.sw = static_cast<long long>(r->rclSrc.right) - r->rclSrc.left;
  s.sh = static_cast<long long>(r->rclSrc.bottom) - r->rclSrc.top;
  if (s.sw < 0) s.sw = -s.sw;
  if (s.sh < 0) s.sh = -s.sh;
  const long long dw = static_cast<long long>(r->rclDest.right) - r->rclDest.left;
  const long long dh = static_cast<long long>(r->rclDest.bottom) - r->rclDest.top;
  if (r->lDeviceRes <= 0) return false;
  s.cw = dw * r->lTargetRes / r->lDeviceRes;
  s.ch = dh * r->lTargetRes / r->lDeviceRes;
  return s.cw > 0 && s.ch > 0 && s.sw > 0 && s.sh > 0;
}

// With no usable print quality the device resolution is taken as 600. With no work resolution the
// target equals the device, and ConvertedSizes then leaves the destination size as it is.
void Resolutions(PDEV* pdev, LONG* device, LONG* target) {
  const auto* dm = pdev != nullptr ? static_cast<const DEVMODEW*>(pdev->pDevmode) : nullptr;
  *device = dm != nullptr && dm->dmPrintQuality > 0 ? dm->dmPrintQuality : 600;
  *target = pdev != nullptr && pdev->Drawing.dwWorkResolution != 0 ? static_cast<LONG>(pdev->Drawing.dwWorkResolution)
                                                                   : *device;
}

RECTL Normalized(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// One axis of an area walk: reduced pixel k covers [k*big, (k+1)*big) in units where a source
// pixel is `small` long; the shares of the source pixels it covers.
struct Share {
  DWORD index;
  ULONG amount;
};
// At a ratio of 2/3 (small 2, big 3) reduced pixel 0 covers [0, 3) and gets 2 units of source
// pixel 0 and 1 of pixel 1; reduced pixel 1 gets 1 unit of pixel 1 and 2 of pixel 2. The amounts
// of one reduced pixel add up to `big` as long as the source does not end first, and the fill
// methods divide by that sum.
std::vector<std::vector<Share>> AxisShares(long long reduced, long long source, ULONG small, ULONG big) {
  std::vector<std::vector<Share>> out(static_cast<size_t>(reduced));
  for (long long k = 0; k < reduced; ++k) {
    const long long a = k * big, b = (k + 1) * big;
    for (long long i = a / small; i < source && i * small < b; ++i) {
      const long long lo = std::max(a, i * small), hi = std::min(b, (i + 1) * small);
      if (hi > lo) out[static_cast<size_t>(k)].push_back({static_cast<DWORD>(i), static_cast<ULONG>(hi - lo)});
    }
  }
  return out;
}

// The row offset is signed and widened before the multiplication, so a bitmap with a negative
// lDelta is addressed correctly too.
BYTE* Row(SURFOBJ* so, LONG y) { return static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta; }

// Both axes use the smaller factor, so neither falls below its destination size. A source of 1000
// x 600 drawn at 200 x 200 has factors 5 and 3 and is reduced by 3 to 333 x 200.
BOOL PlanPointSample(VecImageReduction* r, const Sizes& s) {
  const long long fx = s.sw / s.cw, fy = s.sh / s.ch;
  if (fx < 2 && fy < 2) return FALSE;
  const long long f = std::min(fx, fy);
  if (f < 1) return FALSE;
  r->ulNum = 1;
  r->ulDen = static_cast<ULONG>(f);
  // Two 4-bit pixels share a byte, so the reduced rectangle starts at pixel 1 when the source
  // starts at an odd pixel. Its right edge moves along, and since the bitmap is created as wide as
  // that edge, the extra column fits.
  const LONG left = r->psoSrc->iBitmapFormat == BMF_4BPP ? Normalized(r->rclSrc).left % 2 : 0;
  r->rclReduced = RECTL{left, 0, static_cast<LONG>(s.sw / f) + left, static_cast<LONG>(s.sh / f)};
  return TRUE;
}

// Takes the top-left pixel of each f x f block unchanged. Values are copied and never mixed,
// because the mean of two palette indices would be an unrelated colour.
void FillPointSample(VecImageReduction* r) {
  const RECTL src = Normalized(r->rclSrc);
  const LONG f = static_cast<LONG>(r->ulDen);
  const ULONG format = r->psoSrc->iBitmapFormat;
  const LONG rows = r->rclReduced.bottom, first = r->rclReduced.left, pixels = r->rclReduced.right - first;
  for (LONG y = 0; y < rows; ++y) {
    const BYTE* s = Row(r->psoSrc, src.top + y * f);
    BYTE* d = Row(r->psoReduced, y);
    for (LONG x = 0; x < pixels; ++x) {
      const LONG sx = src.left + x * f, dx = first + x;
      switch (format) {
        case BMF_4BPP: {
          const BYTE v = (s[sx / 2] >> (sx % 2 ? 0 : 4)) & 0x0F;
          // The even pixel sits in the high four bits. The other half of the byte is kept, since
          // it belongs to the neighbouring pixel.
          d[dx / 2] = static_cast<BYTE>(dx % 2 ? (d[dx / 2] & 0xF0) | v : (d[dx / 2] & 0x0F) | (v << 4));
          break;
        }
        case BMF_8BPP: d[dx] = s[sx]; break;
        default: std::memcpy(d + 2 * dx, s + 2 * sx, 2); break;
      }
    }
  }
}

// The larger of the two scales picks one ratio for both axes, so the axis that needs more pixels
// decides. Scales are in ten-thousandths: 450 target pixels for 1000 source pixels give 4500.
BOOL PlanRatio(VecImageReduction* r, const Sizes& s) {
  if (s.sw / s.cw < 1 && s.sh / s.ch < 1) return FALSE;
  const long long rx = s.cw * 10000 / s.sw, ry = s.ch * 10000 / s.sh;
  return Vec_PickReductionRatio(static_cast<ULONG>(std::min<long long>(std::max(rx, ry), 0xFFFFFFFF)), &r->ulNum,
                                &r->ulDen);
}

BOOL PlanBoxAverage(VecImageReduction* r, const Sizes& s) {
  if (!PlanRatio(r, s)) return FALSE;
  // Rounding down keeps each reduced pixel fully covered by source pixels: 100 pixels at 2/3
  // become 66, which span 198 of the 200 units. Rounding up would leave the last pixel short of
  // shares and so too dark.
  r->rclReduced =
      RECTL{0, 0, static_cast<LONG>(s.sw * r->ulNum / r->ulDen), static_cast<LONG>(s.sh * r->ulNum / r->ulDen)};
  // A very thin source can round to zero, such as 1 pixel at 1/2, and is then not reduced.
  return r->rclReduced.right > 0 && r->rclReduced.bottom > 0;
}

// Each reduced pixel is the mean of the source pixels under it, weighted by the area covered. The
// weight is the product of the two axis shares, so the shares are worked out once per axis and not
// per pixel.
void FillBoxAverage(VecImageReduction* r) {
  const RECTL src = Normalized(r->rclSrc);
  const DWORD step = r->psoSrc->iBitmapFormat == BMF_32BPP ? 4 : 3;
  const auto xs = AxisShares(r->rclReduced.right, src.right - src.left, r->ulNum, r->ulDen);
  const auto ys = AxisShares(r->rclReduced.bottom, src.bottom - src.top, r->ulNum, r->ulDen);
  // The weights of one reduced pixel add up to this. At 2/3 it is 9, made of 4, 2, 2 and 1. The
  // table's largest denominator is 40, so a sum stays within 255 * 1600 and fits a ULONG.
  const ULONG area = r->ulDen * r->ulDen;
  for (LONG y = 0; y < r->rclReduced.bottom; ++y) {
    BYTE* d = Row(r->psoReduced, y);
    for (LONG x = 0; x < r->rclReduced.right; ++x) {
      ULONG sum[3] = {0, 0, 0};
      for (const Share& sy : ys[y]) {
        const BYTE* s = Row(r->psoSrc, src.top + static_cast<LONG>(sy.index));
        for (const Share& sx : xs[x]) {
          const BYTE* p = s + static_cast<size_t>(src.left + sx.index) * step;
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * sx.amount * sy.amount;
        }
      }
      // Adding half the area rounds to the nearest value: a sum of 360 over 9 gives 364 / 9 = 40.
      for (int c = 0; c < 3; ++c)
        d[static_cast<size_t>(x) * step + c] = static_cast<BYTE>(std::min<ULONG>((sum[c] + area / 2) / area, 255));
    }
  }
}

// PlanRatio only decides here whether reducing is worthwhile; the size comes from a percentage per
// axis. That is rounded up so the result is not smaller than the destination: 1000 pixels for 333
// give 34 percent and 340 pixels.
BOOL PlanMono(VecImageReduction* r, const Sizes& s) {
  if (!PlanRatio(r, s)) return FALSE;
  r->ulScaleX = static_cast<ULONG>((100 * s.cw + s.sw - 1) / s.sw);
  r->ulScaleY = static_cast<ULONG>((100 * s.ch + s.sh - 1) / s.sh);
  r->ulDivX = r->ulDivY = 100;
  r->rclReduced = RECTL{0, 0, static_cast<LONG>(r->ulScaleX * s.sw / 100), static_cast<LONG>(r->ulScaleY * s.sh / 100)};
  return r->rclReduced.right > 0 && r->rclReduced.bottom > 0;
}

// Works in groups of eight rows: the group is first averaged to gray in `strip`, then cut into
// cells that Vec_RebinarizeCell turns back into bits. It needs the scales that PlanMono left in
// the record.
BOOL FillMono(VecImageReduction* r) {
  const RECTL src = Normalized(r->rclSrc);
  const LONG w = r->rclReduced.right, h = r->rclReduced.bottom;
  // A source pixel is as long as the percentage and a reduced pixel is 100. At 34 percent the
  // first reduced pixel takes shares of 34, 34 and 32.
  const auto xs = AxisShares(w, src.right - src.left, r->ulScaleX, 100);
  const auto ys = AxisShares(h, src.bottom - src.top, r->ulScaleY, 100);
  std::vector<BYTE> strip;
  try {
    strip.resize(static_cast<size_t>(w) * 8);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  // Runs on over the whole image, while `column` starts again with each group. Vec_RebinarizeCell
  // uses the parity of both to vary its priorities.
  DWORD cellNumber = 0;
  for (LONG group = 0; group < h; group += 8) {
    const LONG rows = std::min<LONG>(8, h - group);
    for (LONG k = 0; k < rows; ++k) {
      const LONG y = group + k;
      for (LONG x = 0; x < w; ++x) {
        ULONG sum = 0;
        for (const Share& sy : ys[y]) {
          const BYTE* s = Row(r->psoSrc, src.top + static_cast<LONG>(sy.index));
          for (const Share& sx : xs[x]) {
            const LONG px = src.left + static_cast<LONG>(sx.index);
            // The leftmost pixel is the top bit of its byte. A set bit counts as white, and a
            // clear one adds nothing.
            if ((s[px / 8] >> (7 - px % 8)) & 1) sum += 255 * sx.amount * sy.amount;
          }
        }
        // Both axes have 100 units per reduced pixel, so 10000 is the full area and an all-white
        // area gives 255.
        strip[static_cast<size_t>(k) * w + x] = static_cast<BYTE>(std::min<ULONG>(sum / 10000, 255));
      }
    }
    for (LONG cx = 0, column = 0; cx < w; cx += 8, ++column, ++cellNumber) {
      const DWORD cw = static_cast<DWORD>(std::min<LONG>(8, w - cx));
      BYTE cell[64];
      // Cells at the right edge can be narrower than 8, and the rows are packed without gaps
      // because Vec_RebinarizeCell steps by the cell's own width.
      for (LONG k = 0; k < rows; ++k) std::memcpy(cell + k * cw, strip.data() + static_cast<size_t>(k) * w + cx, cw);
      BYTE out[8];
      Vec_RebinarizeCell(cell, cw, static_cast<DWORD>(rows), cellNumber, static_cast<DWORD>(column), out);
      // `cx` is a multiple of 8, so each cell row fills exactly one byte of the reduced bitmap.
      for (LONG k = 0; k < rows; ++k) Row(r->psoReduced, group + k)[cx / 8] = out[k];
    }
  }
  return TRUE;
}

}  // namespace

// Thresholds must fall from row to row, because the search stops at the first one below the scale.
// The zero row ends the table.
const VecReductionRatio VecReductionRatioTable[] = {
    {9000, 9, 10}, {8888, 8, 9},  {8750, 7, 8}, {8571, 6, 7}, {8333, 5, 6}, {8000, 4, 5},  {7778, 7, 9},  {7500, 3, 4},
    {7143, 5, 7},  {7000, 7, 10}, {6667, 2, 3}, {6250, 5, 8}, {6000, 3, 5}, {5714, 4, 7},  {5556, 5, 9},  {5000, 1, 2},
    {4444, 4, 9},  {4286, 3, 7},  {4000, 2, 5}, {3750, 3, 8}, {3333, 1, 3}, {3000, 3, 10}, {2857, 2, 7},  {2500, 1, 4},
    {2222, 2, 9},  {2000, 1, 5},  {1667, 1, 6}, {1429, 1, 7}, {1250, 1, 8}, {1111, 1, 9},  {1000, 1, 10}, {833, 1, 12},
    {714, 1, 14},  {625, 1, 16},  {500, 1, 20}, {250, 1, 40}, {0, 0, 0},
};

// Keeps overwriting the result until a threshold drops below `r`, so the last row that still fits
// wins: 4500 passes 5000 but not 4444 and gives 1/2. Scales under 250 end at 1/40. When FALSE is
// returned, the outputs are untouched.
BOOL Vec_PickReductionRatio(ULONG r, ULONG* num, ULONG* den) {
  BOOL found = FALSE;
  for (const VecReductionRatio* row = VecReductionRatioTable; row->threshold != 0 && r <= row->threshold; ++row) {
    *num = row->num;
    *den = row->den;
    found = TRUE;
  }
  return found;
}

BOOL Vec_ImageNeedsReduction(PDEV* pdev, SURFOBJ* psoSrc, const RECTL* prclDst, const RECTL* prclSrc) {
  VecImageReduction r{};
  r.rclDest = Normalized(*prclDst);
  r.rclSrc = *prclSrc;
  Resolutions(pdev, &r.lDeviceRes, &r.lTargetRes);
  const RECTL s = Normalized(*prclSrc);
  // Compared in device pixels, before any conversion, so an image drawn one to one is left alone
  // even when the target resolution is lower.
  if (s.right - s.left == r.rclDest.right - r.rclDest.left && s.bottom - s.top == r.rclDest.bottom - r.rclDest.top)
    return FALSE;
  Sizes z;
  if (!ConvertedSizes(&r, z)) return FALSE;
  // The smaller quotient counts, so both axes must shrink. 1000 x 1000 drawn at 400 x 600 gives 2
  // and 1, hence 1, which is too little for an 8-bit image.
  const long long q = std::min(z.sw / z.cw, z.sh / z.ch);
  switch (psoSrc->iBitmapFormat) {
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP: return q >= 2;
    case BMF_16BPP:
    case BMF_24BPP:
    // A quotient of 1 only admits the image. The planning step can still refuse it, for instance
    // when the scale is above 9000 ten-thousandths.
    case BMF_32BPP: return q >= 1;
    default: return FALSE;
  }
}

BOOL Vec_ReduceImage(PDEV* /*pdev*/, VecImageReduction* r) {
  Sizes s;
  // The missing bitmap marks the planning call, which sets rclReduced. The caller creates a bitmap
  // of that size and calls again to fill it.
  if (r->psoReduced == nullptr) {
    if (!ConvertedSizes(r, s)) return FALSE;
    switch (r->psoSrc->iBitmapFormat) {
      case BMF_1BPP: return PlanMono(r, s);
      case BMF_4BPP:
      case BMF_8BPP:
      case BMF_16BPP: return PlanPointSample(r, s);
      case BMF_24BPP:
      case BMF_32BPP: return PlanBoxAverage(r, s);
      default: return FALSE;
    }
  }
  switch (r->psoSrc->iBitmapFormat) {
    case BMF_1BPP: return FillMono(r);
    case BMF_4BPP:
    case BMF_8BPP:
    case BMF_16BPP: FillPointSample(r); return TRUE;
    case BMF_24BPP:
    case BMF_32BPP: FillBoxAverage(r); return TRUE;
    default: return FALSE;
  }
}

VecImageReduction* Vec_CreateImageReduction(PDEV* pdev, SURFOBJ* psoSrc, const RECTL* prclDst, const RECTL* prclSrc,
                                            const VecImageParams* params) {
  if (psoSrc == nullptr || prclDst == nullptr || prclSrc == nullptr || psoSrc->pvScan0 == nullptr) return nullptr;
  if (params != nullptr) {
    if (params->ddiIndex == kDdiBitBlt) return nullptr;
    // The two low bytes are the raster operations for set and clear mask pixels. When they differ,
    // as in 0xAACC, the mask matters and the image is not reduced; 0xCCCC passes.
    if (params->ddiIndex == kDdiStretchBltROP && (params->rop4 & 0xFF) != ((params->rop4 >> 8) & 0xFF)) return nullptr;
  }
  // The source rectangle must lie inside the bitmap for any method to read it.
  const RECTL s = Normalized(*prclSrc);
  if (s.left < 0 || s.top < 0 || s.right > psoSrc->sizlBitmap.cx || s.bottom > psoSrc->sizlBitmap.cy) return nullptr;
  if (!Vec_ImageNeedsReduction(pdev, psoSrc, prclDst, prclSrc)) return nullptr;
  auto* r = new (std::nothrow) VecImageReduction{};
  if (r == nullptr) return nullptr;
  r->rclDest = Normalized(*prclDst);
  r->rclSrc = *prclSrc;
  r->psoSrc = psoSrc;
  // Neutral ratios for the methods that do not set them; point sampling, for example, leaves the
  // scale fields at 1.
  r->ulNum = r->ulDen = r->ulScaleX = r->ulDivX = r->ulScaleY = r->ulDivY = 1;
  Resolutions(pdev, &r->lDeviceRes, &r->lTargetRes);
  // The order is fixed: plan the size, create the bitmap, fill it. A failure at any step frees the
  // record and returns null, which makes the stage pass on the original image.
  if (!Vec_ReduceImage(pdev, r) ||
      !Vec_CreateTempBitmap(pdev, &r->hsurfReduced, &r->psoReduced, r->rclReduced.right, r->rclReduced.bottom,
                            psoSrc->iBitmapFormat) ||
      !Vec_ReduceImage(pdev, r)) {
    Vec_FreeImageReduction(pdev, r);
    return nullptr;
  }
  return r;
}

void Vec_FreeImageReduction(PDEV* pdev, VecImageReduction* r) {
  if (r == nullptr) return;
  Vec_DeleteTempBitmap(pdev, &r->hsurfReduced, &r->psoReduced);
  delete r;
}

BOOL Vec_ReduceImageStage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, PVOID colors,
                          RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                          VecImageParams* params, PFN_VecImageCall next) {
  if (next == nullptr) return FALSE;
  VecImageReduction* r = Vec_CreateImageReduction(pdev, psoSrc, prclDst, prclSrc, params);
  if (r == nullptr)
    return next(pdev, psoDst, psoSrc, psoMask, pco, colors, prclDst, prclSrc, pptlMask, pbo, pptlBrush, params);
  // The next stage takes a writable rectangle, so it gets a copy. The destination and mask
  // arguments go on unchanged, as only the source has shrunk.
  RECTL reduced = r->rclReduced;
  const BOOL result =
      next(pdev, psoDst, r->psoReduced, psoMask, pco, colors, prclDst, &reduced, pptlMask, pbo, pptlBrush, params);
  // The reduced bitmap belongs to the record and must live until the next stage has returned.
  Vec_FreeImageReduction(pdev, r);
  return result;
}

// Works out how many black pixels the cell needs, shares them among its four quadrants by
// darkness, then blackens the darkest pixels of each quadrant. Detail stays roughly in place while
// the overall tone is kept.
void Vec_RebinarizeCell(const BYTE* values, DWORD w, DWORD h, DWORD cellNumber, DWORD column, BYTE* rows) {
  // The left and top halves take the odd pixel, so a width of 5 splits into 3 and 2. In a cell of
  // at most 8 x 8 no quadrant exceeds 16 pixels, the room `sorted` has.
  const DWORD leftW = (w + 1) / 2, topH = (h + 1) / 2;
  auto quadrantOf = [&](DWORD x, DWORD y) { return (y < topH ? 0 : 2) + (x < leftW ? 0 : 1); };
  unsigned long long darkSum[4] = {0, 0, 0, 0}, cellSum = 0;
  DWORD pixels[4] = {0, 0, 0, 0};
  BYTE sorted[4][16];
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) {
      const BYTE v = values[y * w + x];
      const int q = quadrantOf(x, y);
      darkSum[q] += 255u - v;
      cellSum += 255u - v;
      sorted[q][pixels[q]++] = v;
    }
  const DWORD area = w * h;
  if (area == 0) return;
  // Darkness in thousandths. An 8 x 8 cell of gray 200 gives 215, and the target below becomes 13
  // pixels.
  const ULONG cellDark = static_cast<ULONG>(cellSum * 1000 / (area * 255ull));
  ULONG target = cellDark * area / 1000;
  auto distance = [&](ULONG count) {
    const long long d = static_cast<long long>(count) * 1000 / area - cellDark;
    return d < 0 ? -d : d;
  };
  // The target was rounded down, so one more pixel is tried: 14 of 64 is 218, nearer to 215 than
  // the 203 of 13, and 14 is taken.
  if (target < area && distance(target + 1) < distance(target)) ++target;
  static const ULONG kPriorities[2][2][4] = {{{4, 3, 1, 2}, {1, 4, 2, 3}}, {{2, 1, 3, 4}, {3, 2, 4, 1}}};
  const ULONG* priority = kPriorities[cellNumber & 1][column & 1];
  unsigned long long weight[4];
  ULONG count[4];
  for (int q = 0; q < 4; ++q) {
    const ULONG dark = pixels[q] ? static_cast<ULONG>(darkSum[q] * 1000 / (pixels[q] * 255ull)) : 0;
    // Ten-thousandths of a black pixel. The priority is too small to outweigh real differences and
    // mainly settles ties. With darkness 215 and 16 pixels, priority 4 gives 34464: 3 whole pixels
    // and a remainder of 4464.
    weight[q] = (static_cast<unsigned long long>(dark) * 10 + priority[q]) * pixels[q];
    // A quadrant never holds more black pixels than it has pixels.
    count[q] = static_cast<ULONG>(std::min<unsigned long long>(weight[q] / 10000, pixels[q]));
  }
  // Hands out the pixels still missing, one at a time, to the largest remainder. In the gray 200
  // cell each quadrant starts with 3, and the two with priorities 4 and 3 get one more to reach
  // 14.
  for (;;) {
    ULONG sum = count[0] + count[1] + count[2] + count[3];
    if (sum >= target) break;
    int best = -1;
    for (int q = 0; q < 4; ++q) {
      if (count[q] >= pixels[q]) continue;
      const unsigned long long rem = weight[q] % 10000;
      if (best < 0 || rem > weight[best] % 10000 || (rem == weight[best] % 10000 && priority[q] > priority[best]))
        best = q;
    }
    if (best < 0) break;
    // Raising the weight to the next whole pixel clears the remainder, so this quadrant goes
    // behind those still waiting.
    weight[best] += 10000 - weight[best] % 10000;
    count[best] = static_cast<ULONG>(std::min<unsigned long long>(weight[best] / 10000, pixels[best]));
  }
  BYTE threshold[4] = {0, 0, 0, 0};
  DWORD equal[4] = {0, 0, 0, 0};
  for (int q = 0; q < 4; ++q) {
    std::sort(sorted[q], sorted[q] + pixels[q]);
    if (count[q] == 0) continue;
    // Gray value of the lightest pixel that turns black. For 10, 20, 20, 20 and a count of 3 it is
    // 20, and `equal` becomes 2: only two of the three 20s may be taken.
    threshold[q] = sorted[q][count[q] - 1];
    for (DWORD i = 0; i < count[q]; ++i) equal[q] += sorted[q][i] == threshold[q];
  }
  DWORD taken[4] = {0, 0, 0, 0}, takenEqual[4] = {0, 0, 0, 0};
  for (DWORD y = 0; y < h; ++y) {
    BYTE black = 0;
    for (DWORD x = 0; x < w; ++x) {
      const int q = quadrantOf(x, y);
      const BYTE v = values[y * w + x];
      if (taken[q] >= count[q]) continue;
      if (v < threshold[q] || (v == threshold[q] && takenEqual[q] < equal[q])) {
        if (v == threshold[q]) ++takenEqual[q];
        ++taken[q];
        black |= static_cast<BYTE>(0x80 >> x);
      }
    }
    // Black was collected as 1 bits and is inverted here, which also leaves the bits past the
    // width at 1.
    rows[y] = static_cast<BYTE>(~black);
  }
}
