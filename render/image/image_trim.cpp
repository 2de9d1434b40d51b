// Trimming of images to the part that changes the page.
#include "render/image/image_trim.h"

#include <algorithm>

namespace {

bool Upright(const RECTL& r) { return r.left < r.right && r.top < r.bottom; }

// The source rectangle lies inside the bitmap and every row of it can be read.
bool Inside(const SURFOBJ* so, const RECTL& r, DWORD bitsPerPixel) {
  if (so == nullptr || so->pvScan0 == nullptr || !Upright(r)) return false;
  if (r.left < 0 || r.top < 0 || r.right > so->sizlBitmap.cx || r.bottom > so->sizlBitmap.cy) return false;
  const long long need = (static_cast<long long>(so->sizlBitmap.cx) * bitsPerPixel + 7) / 8;
  const long long stride = so->lDelta < 0 ? -static_cast<long long>(so->lDelta) : so->lDelta;
  return stride >= need;
}

const BYTE* Row(const SURFOBJ* so, LONG y) {
  return static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
}

// `noop` is the byte value that leaves the page alone. Columns are trimmed in whole bytes and rows
// singly, so up to seven blank pixels can remain beside the content.
void TrimMono(SURFOBJ* image, RECTL* src, RECTL* dst, BYTE noop) {
  if (image == nullptr || src == nullptr || dst == nullptr || image->iBitmapFormat != BMF_1BPP) return;
  if (!Inside(image, *src, 1) || !Upright(*dst)) return;
  // The destination edges later move by the source amounts, which is only right when both
  // rectangles have the same size.
  if (dst->right - dst->left != src->right - src->left || dst->bottom - dst->top != src->bottom - src->top) return;
  const LONG firstByte = src->left / 8, lastByte = (src->right - 1) / 8;
  // Pixels outside the rectangle in its edge bytes count as no-ops.
  const BYTE leftOutside = static_cast<BYTE>(0xFF00 >> (src->left % 8));
  // With a left edge at bit 3 the left mask is 0xE0; with a right edge of 10 the last pixel is bit
  // 1 and this mask is 0x3F. When one byte holds both edges, the two masks are combined.
  const BYTE rightOutside = static_cast<BYTE>(0xFF >> ((src->right - 1) % 8 + 1));
  LONG top = -1, bottom = -1, left = -1, right = -1;
  for (LONG y = src->top; y < src->bottom; ++y) {
    const BYTE* line = Row(image, y);
    bool any = false;
    for (LONG b = firstByte; b <= lastByte; ++b) {
      BYTE outside = 0;
      if (b == firstByte) outside |= leftOutside;
      if (b == lastByte) outside |= rightOutside;
      // Bits outside take the no-op value, so they never count as content.
      const BYTE v = static_cast<BYTE>((line[b] & ~outside) | (noop & outside));
      if (v == noop) continue;
      any = true;
      if (left < 0 || b < left) left = b;
      if (b > right) right = b;
    }
    if (any) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  }
  if (top < 0) return;  // every byte a no-op: left as it is
  const RECTL old = *src;
  // A byte column can reach past the rectangle, so the edges are clamped to the old ones: a
  // rectangle starting at pixel 3 with content in byte 0 keeps 3 and does not move to 0.
  src->left = std::max(old.left, left * 8);
  src->right = std::min(old.right, (right + 1) * 8);
  src->top = top;
  src->bottom = bottom;
  dst->left += src->left - old.left;
  dst->right -= old.right - src->right;
  dst->top += src->top - old.top;
  dst->bottom -= old.bottom - src->bottom;
}

// The exclusive destination edge past the last destination pixel that still shows a source
// pixel before source edge `r`.
LONG ScaledEnd(long long r, long long sw, long long dw) {
  // For 10 source pixels on 4, edge 3 starts at 1. Destination pixel 1 shows source pixel 2, which
  // is still before the edge, so the end moves to 2.
  long long v = r * dw / sw;
  while (v < dw && v * sw / dw < r) ++v;
  return static_cast<LONG>(v);
}

// First destination pixel that maps to source pixel `l` or later. One step up is enough, since the
// division lost less than one pixel: for 10 on 4 and `l` 3, pixel 1 shows source 2, so the start
// is 2.
LONG ScaledStart(long long l, long long sw, long long dw) {
  long long v = l * dw / sw;
  if (v * sw / dw < l) ++v;
  return static_cast<LONG>(v);
}

}  // namespace

void Img_TrimMonoZeros(SURFOBJ* image, RECTL* src, RECTL* dst) { TrimMono(image, src, dst, 0x00); }
void Img_TrimMonoOnes(SURFOBJ* image, RECTL* src, RECTL* dst) { TrimMono(image, src, dst, 0xFF); }

void Img_ScaleDestRect(RECTL* dst, const RECTL* newSrc, const RECTL* oldSrc) {
  const long long sw = static_cast<long long>(oldSrc->right) - oldSrc->left;
  const long long sh = static_cast<long long>(oldSrc->bottom) - oldSrc->top;
  const long long dw = static_cast<long long>(dst->right) - dst->left;
  const long long dh = static_cast<long long>(dst->bottom) - dst->top;
  // With an empty or inverted rectangle there is no scale to apply, and the destination stays as
  // it is.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const long long l = newSrc->left - oldSrc->left, r = newSrc->right - oldSrc->left;
  const long long t = newSrc->top - oldSrc->top, b = newSrc->bottom - oldSrc->top;
  // All four edges are measured from the old origin, so it is saved before the first edge is
  // overwritten.
  const RECTL old = *dst;
  dst->left = old.left + ScaledStart(l, sw, dw);
  dst->top = old.top + ScaledStart(t, sh, dh);
  dst->right = old.left + ScaledEnd(r, sw, dw);
  dst->bottom = old.top + ScaledEnd(b, sh, dh);
}

LONG Img_FindContentBounds(SURFOBJ* image, XLATEOBJ* /*pxlo*/, RECTL* dst, BOOL stretch, DWORD background, RECTL* src) {
  if (image == nullptr || dst == nullptr || src == nullptr) return kImgContentUnknown;
  const DWORD bytes = image->iBitmapFormat == BMF_24BPP ? 3 : image->iBitmapFormat == BMF_32BPP ? 4 : 0;
  // This check must precede the corner read and the scan below, as both index the bitmap without
  // further tests.
  if (bytes == 0 || !Inside(image, *src, bytes * 8) || !Upright(*dst)) return kImgContentUnknown;
  BYTE bg[3];
  switch (background) {
    case kImgBackgroundWhite: bg[0] = bg[1] = bg[2] = 0xFF; break;
    case kImgBackgroundBlack: bg[0] = bg[1] = bg[2] = 0x00; break;
    case kImgBackgroundCorner: {
      const BYTE* p = Row(image, src->top) + static_cast<size_t>(src->left) * bytes;
      bg[0] = p[0];
      bg[1] = p[1];
      bg[2] = p[2];
      break;
    }
    default: return kImgContentUnknown;
  }
  // The box starts inverted, so the first row with content sets both sides through min and max.
  // `top` at -1 means no content so far.
  LONG top = -1, bottom = -1, left = src->right, right = src->left;
  for (LONG y = src->top; y < src->bottom; ++y) {
    const BYTE* line = Row(image, y);
    LONG first = -1, last = -1;
    // The whole row is read even after the first difference, because `last` has to find the
    // rightmost one.
    for (LONG x = src->left; x < src->right; ++x) {
      const BYTE* p = line + static_cast<size_t>(x) * bytes;
      if (p[0] == bg[0] && p[1] == bg[1] && p[2] == bg[2]) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) continue;
    if (top < 0) top = y;
    bottom = y + 1;
    left = std::min(left, first);
    right = std::max(right, last + 1);
  }
  // Both rectangles are still unchanged here, as they are for the whole and unknown results.
  if (top < 0) return kImgContentNone;
  const RECTL box{left, top, right, bottom};
  if (box.left == src->left && box.top == src->top && box.right == src->right && box.bottom == src->bottom)
    return kImgContentWhole;
  // Scaling needs the source rectangle from before the cut as well as the new one.
  const RECTL old = *src;
  *src = box;
  if (stretch) {
    Img_ScaleDestRect(dst, src, &old);
  } else {
    const RECTL d = *dst;
    dst->left = d.left + (box.left - old.left);
    dst->top = d.top + (box.top - old.top);
    // The old destination edge stays the limit. With a source 100 wide, a destination 50 wide and
    // a box from 10 to 90, the left edge moves by 10 and the right edge stays at 50, not 90.
    dst->right = std::min(d.right, dst->left + (box.right - box.left));
    dst->bottom = std::min(d.bottom, dst->top + (box.bottom - box.top));
  }
  return kImgContentTrimmed;
}
