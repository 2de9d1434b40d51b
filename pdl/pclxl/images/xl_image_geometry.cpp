// Geometry and scan-line helpers of the image writers.
#include "pdl/pclxl/images/xl_image_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "contracts/bitmap_format.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"

// Settles what an image writer must know before it sends rows, namely the depth, the channel order
// and the part of the source left by a clip, and reshapes rows of packed pixels. The functions
// keep nothing between calls and work on the caller's memory; only the channel order depends on
// device state. Reversed rectangles have to be normalized before they are cut, because the cut
// refuses them. Below 8 bits a pixel, the leftmost pixel stands in the highest bits of its byte
// throughout.
DWORD PDL_GetBitsPerPixel(ULONG iBitmapFormat) { return XF_FormatBits(iBitmapFormat); }

DWORD PDL_GetPaletteType(PDEV* pdev, XLATEOBJ* pxlo, DWORD bitsPerPixel) {
  if (bitsPerPixel == 16) return PAL_RGB;
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return 0;
  if (pxlo == nullptr) return PAL_RGB;
  // The type is compared as a whole value, so one that combines several flags matches no case and
  // is settled by the probes below.
  switch (pxlo->iSrcType) {
    case PAL_INDEXED:
    case PAL_BITFIELDS:
    case PAL_RGB:
    case PAL_BGR: return pxlo->iSrcType;
    default: break;
  }
  // Three pure colours are sent through the translation to see where each channel lands. Unchanged
  // values mean RGB; 0xFF coming back as 0xFF0000, with green in place, means BGR.
  const ULONG red = XLATEOBJ_iXlate(pxlo, 0xFF);
  const ULONG green = XLATEOBJ_iXlate(pxlo, 0xFF00);
  const ULONG blue = XLATEOBJ_iXlate(pxlo, 0xFF0000);
  if (red == 0xFF && green == 0xFF00 && blue == 0xFF0000) return PAL_RGB;
  if (red == 0xFF0000 && green == 0xFF00 && blue == 0xFF) return PAL_BGR;
  // While a blend runs on the vector path a translation that turns red into white is the blend's
  // own, and a one-bit device surface in output mode 1 keeps the bytes as they come: both read the
  // source as RGB.
  const PdlModuleState* s = pdev != nullptr ? PDL_State(pdev) : nullptr;
  // vectorPath implies that pdev is not null, which the later test of its output depth relies on.
  const bool vectorPath = pdev != nullptr && pdev->wRenderPath == 0;
  const bool blending = s != nullptr && s->modes.imageConverted != 0;
  if (vectorPath && blending && red == 0xFFFFFF && green == 0 && blue == 0) return PAL_RGB;
  if (vectorPath && pdev->wOutputBpp == 1 && pdev->dwModeValue == 1) return PAL_RGB;
  return PAL_BITFIELDS;
}

// Equal edges count as ordered and give no flip. A left of 50 and right of 10 become 10 and 50
// with kXlFlipX. The flags overwrite what *flips held, and flips may be null.
void PDL_NormalizeRect(RECTL* rect, DWORD* flips) {
  DWORD f = 0;
  if (rect->left > rect->right) {
    std::swap(rect->left, rect->right);
    f |= kXlFlipX;
  }
  if (rect->top > rect->bottom) {
    std::swap(rect->top, rect->bottom);
    f |= kXlFlipY;
  }
  if (flips != nullptr) *flips = f;
}

namespace {

// One axis of the scaled cut: [d0, d1) cut to [c0, c1), [s0, s1) by the same share.
bool CutAxis(LONG& d0, LONG& d1, LONG c0, LONG c1, LONG& s0, LONG& s1) {
  // The spans are 64-bit so that the products of two spans below do not overflow a LONG.
  const long long oldLeft = d0;
  const long long span = static_cast<long long>(d1) - d0;
  const long long srcSpan = static_cast<long long>(s1) - s0;
  const LONG n0 = std::max(d0, c0);
  const LONG n1 = std::min(d1, c1);
  if (n0 >= n1 || span <= 0) return false;
  // Kept because s0 is overwritten before s1 is worked out from the same origin.
  const long long srcLeft = s0;
  // The start rounds down, and the end is one past the source pixel under the last destination
  // pixel, so partly covered source pixels stay. Destination [0, 100) cut to [25, 75) with source
  // [0, 10) gives 25 * 10 / 100 = 2 and 74 * 10 / 100 + 1 = 8, hence [2, 8).
  s0 = static_cast<LONG>(srcLeft + (n0 - oldLeft) * srcSpan / span);
  s1 = static_cast<LONG>(((n1 - oldLeft) - 1) * srcSpan / span + 1 + srcLeft);
  d0 = n0;
  d1 = n1;
  return s0 < s1;
}

}  // namespace

// The slack is on the right and bottom only: with a clip ending at 100, a destination ending at
// 101 is left uncut, while one ending at 102 is cut to 100. The rectangles count only on TRUE, as
// the horizontal cut is already stored when the vertical one fails.
BOOL PDL_CutScaledRects(RECTL* dst, const RECTL* clip, RECTL* src) {
  if (dst->left >= dst->right || dst->top >= dst->bottom) return FALSE;
  // A destination that passes the clip by at most one pixel is taken as inside it.
  if (dst->left >= clip->left && dst->top >= clip->top && dst->right <= static_cast<long long>(clip->right) + 1 &&
      dst->bottom <= static_cast<long long>(clip->bottom) + 1)
    return TRUE;
  if (!CutAxis(dst->left, dst->right, clip->left, clip->right, src->left, src->right)) return FALSE;
  if (!CutAxis(dst->top, dst->bottom, clip->top, clip->bottom, src->top, src->bottom)) return FALSE;
  return TRUE;
}

// Each output byte joins the low bits of one source byte to the high bits of the next. Seven
// one-bit pixels from pixel 3 give a shift of 3 and need two source bytes; five pixels end inside
// the first, and the second is not read.
void PDL_CopyPixelsAt(const BYTE* line, DWORD first, DWORD pixels, DWORD bitsPerPixel, BYTE* out) {
  const size_t bits = static_cast<size_t>(pixels) * bitsPerPixel;
  const size_t bytes = (bits + 7) / 8;
  const size_t startBit = static_cast<size_t>(first) * bitsPerPixel;
  const BYTE* from = line + startBit / 8;
  const unsigned shift = static_cast<unsigned>(startBit % 8);
  if (shift == 0) {
    std::memcpy(out, from, bytes);
  } else {
    // The last output byte may take bits of a byte past the pixels; read it only when it holds pixels.
    const size_t sourceBytes = (shift + bits + 7) / 8;
    for (size_t i = 0; i < bytes; ++i) {
      const unsigned hi = static_cast<unsigned>(from[i]) << shift;
      const unsigned lo = i + 1 < sourceBytes ? from[i + 1] >> (8 - shift) : 0;
      out[i] = static_cast<BYTE>(hi | lo);
    }
  }
  // Clears the bits past the last pixel: with 3 bits used the mask is 0xE0. With no pixels the
  // test fails, so nothing before out is touched.
  if (bits % 8) out[bytes - 1] &= static_cast<BYTE>(0xFF00 >> (bits % 8));
}

void PDL_CopyBitsInverted(const BYTE* line, DWORD first, DWORD pixels, BYTE* out) {
  const size_t bytes = (static_cast<size_t>(pixels) + 7) / 8;
  const BYTE* from = line + first / 8;
  const unsigned shift = first % 8;
  if (shift == 0) {
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<BYTE>(~from[i]);
  } else {
    const size_t sourceBytes = (shift + static_cast<size_t>(pixels) + 7) / 8;
    for (size_t i = 0; i < bytes; ++i) {
      const unsigned hi = static_cast<unsigned>(from[i]) << shift;
      const unsigned lo = i + 1 < sourceBytes ? from[i + 1] >> (8 - shift) : 0;
      out[i] = static_cast<BYTE>(~(hi | lo));
    }
  }
  // The unused bits become ones, so the result is the exact complement of what PDL_CopyPixelsAt
  // gives for the same one-bit pixels. With 3 pixels in the last byte, 0x1F is set.
  if (pixels % 8) out[bytes - 1] |= static_cast<BYTE>(0xFF >> (pixels % 8));
}

void PDL_MirrorRow(BYTE* row, DWORD bitsPerPixel, DWORD pixels) {
  // Also keeps pixels - 1 from wrapping when there are none.
  if (pixels < 2) return;
  if (bitsPerPixel >= 8) {
    const DWORD size = bitsPerPixel / 8;
    // Byte k changes places with byte k of the other pixel, so the channel order inside a pixel
    // stays.
    for (DWORD a = 0, b = pixels - 1; a < b; ++a, --b)
      for (DWORD k = 0; k < size; ++k)
        std::swap(row[static_cast<size_t>(a) * size + k], row[static_cast<size_t>(b) * size + k]);
    return;
  }
  // The depth must divide 8, so that no pixel crosses a byte. At 4 bits, pixel 0 is shifted down
  // by 4 and pixel 1 by 0. Padding bits after the last pixel are not moved.
  auto get = [&](DWORD i) -> unsigned {
    const size_t bit = static_cast<size_t>(i) * bitsPerPixel;
    return (row[bit / 8] >> (8 - bitsPerPixel - bit % 8)) & ((1u << bitsPerPixel) - 1);
  };
  auto put = [&](DWORD i, unsigned v) {
    const size_t bit = static_cast<size_t>(i) * bitsPerPixel;
    const unsigned at = static_cast<unsigned>(8 - bitsPerPixel - bit % 8);
    const unsigned mask = ((1u << bitsPerPixel) - 1) << at;
    row[bit / 8] = static_cast<BYTE>((row[bit / 8] & ~mask) | (v << at));
  };
  for (DWORD a = 0, b = pixels - 1; a < b; ++a, --b) {
    const unsigned va = get(a);
    put(a, get(b));
    put(b, va);
  }
}

BOOL PDL_BuildTransparencyMask(SURFOBJ* mask, SURFOBJ* source, ULONG transparent) {
  if (mask == nullptr || source == nullptr || mask->pvScan0 == nullptr || source->pvScan0 == nullptr) return FALSE;
  const DWORD bpp = PDL_GetBitsPerPixel(source->iBitmapFormat);
  if (bpp == 0 || mask->iBitmapFormat != BMF_1BPP) return FALSE;
  const LONG w = source->sizlBitmap.cx, h = source->sizlBitmap.cy;
  if (w < 0 || h < 0 || mask->sizlBitmap.cx < w || mask->sizlBitmap.cy < h) return FALSE;
  const size_t maskRow = (static_cast<size_t>(w) + 7) / 8;
  // A negative lDelta means rows stored upwards: its size is checked here, while the signed value
  // steps from pvScan0.
  if (static_cast<size_t>(std::abs(static_cast<long long>(mask->lDelta))) < maskRow ||
      static_cast<size_t>(std::abs(static_cast<long long>(source->lDelta))) < (static_cast<size_t>(w) * bpp + 7) / 8)
    return FALSE;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* s = static_cast<const BYTE*>(source->pvScan0) + static_cast<ptrdiff_t>(y) * source->lDelta;
    BYTE* m = static_cast<BYTE*>(mask->pvScan0) + static_cast<ptrdiff_t>(y) * mask->lDelta;
    // Needed because matching pixels are only ORed in. Mask bytes beyond the source's width keep
    // their contents.
    std::memset(m, 0, maskRow);
    if (bpp == 1) {
      // Any nonzero transparent index stands for 1 and copies the row; 0 inverts it.
      for (size_t i = 0; i < maskRow; ++i) m[i] = transparent ? s[i] : static_cast<BYTE>(~s[i]);
      // Inverted padding would otherwise mark pixels beyond the image: for a width of 10, the
      // second byte keeps 0xC0.
      if (w % 8) m[maskRow - 1] &= static_cast<BYTE>(0xFF00 >> (w % 8));
      continue;
    }
    for (LONG x = 0; x < w; ++x) {
      ULONG v;
      switch (bpp) {
        case 4: v = (s[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F; break;
        case 8: v = s[x]; break;
        case 16: v = s[2 * x] | (s[2 * x + 1] << 8); break;
        case 24: v = s[3 * x] | (s[3 * x + 1] << 8) | (static_cast<ULONG>(s[3 * x + 2]) << 16); break;
        default:
          v = s[4 * x] | (s[4 * x + 1] << 8) | (s[4 * x + 2] << 16) | (static_cast<ULONG>(s[4 * x + 3]) << 24);
          break;
      }
      // Raw pixel values are compared, without colour translation. At 32 bits the fourth byte must
      // match too; at 4 and 8 bits the index is not reduced, so one too large for the depth
      // matches nothing.
      const ULONG want = bpp == 24 ? (transparent & 0xFFFFFF) : bpp == 16 ? (transparent & 0xFFFF) : transparent;
      if (v == want) m[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  return TRUE;
}
