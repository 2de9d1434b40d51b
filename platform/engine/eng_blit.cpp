/*
 * Combines source, pattern and mask rows with a destination bitmap, byte by byte, under ROP3
 * codes. The entry points validate their surfaces, cut the area to the surface and clip, and pass
 * plain rectangles to a row loop that does no bounds checks of its own, so the cutting must come
 * first. Copies go through the general blit, paints mostly through a shared rectangle filler, and
 * erasing writes pixels directly. Scratch rows are kept per thread and reused between calls.
 */
#include "platform/engine/eng_managed_surface.h"
#include "platform/engine/eng_blit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/engine/eng_region.h"
#include "platform/engine/eng_rop.h"
#include "platform/engine/eng_scan.h"
#include "platform/engine/eng_surface.h"

namespace xleng {
namespace {

// The buffers grow together and never shrink, so the size of src speaks for all five. The zero row
// stands in for an absent source or pattern and must never be written to.
struct RowBuffers {
  std::vector<BYTE> src, zero, fg, bg, mask;
  void Ensure(std::size_t n) {
    n += 16;
    if (src.size() < n) {
      src.resize(n);
      zero.assign(n, 0);
      fg.resize(n);
      bg.resize(n);
      mask.resize(n);
    }
  }
};

thread_local RowBuffers t_rows;

// Copies n bits (most significant bit first) from s at bit sbit to d at bit dbit. Only whole
// destination bytes are written; s is read only inside [0, sBytes).
void CopyBitRun(const BYTE* s, std::size_t sBytes, std::size_t sbit, BYTE* d, std::size_t dbit, std::size_t n) {
  // With equal bit alignment whole bytes are copied, so bits beside the run come along too. The
  // caller must mask the edges when it uses the result.
  if (((sbit ^ dbit) & 7) == 0) {
    std::size_t sb = sbit >> 3, db = dbit >> 3;
    std::size_t bytes = ((dbit & 7) + n + 7) >> 3;
    bytes = std::min(bytes, sBytes - sb);
    std::memcpy(d + db, s + sb, bytes);
    return;
  }
  // n must be at least 1, or the last byte index would wrap; BlitRect ensures this by rejecting
  // empty rectangles.
  std::size_t dFirst = dbit >> 3, dLast = (dbit + n - 1) >> 3;
  auto at = [&](std::ptrdiff_t i) -> unsigned {
    return (i >= 0 && static_cast<std::size_t>(i) < sBytes) ? s[i] : 0u;
  };
  for (std::size_t j = dFirst; j <= dLast; ++j) {
    // q is the source bit that lands on the first bit of destination byte j, and it can be
    // negative. For source bit 3, destination bit 5 and j 0, q is -2, so qb is -1 and off is 6:
    // two zero bits are followed by the top six bits of s[0], which puts source bit 3 at bit 5.
    std::ptrdiff_t q = static_cast<std::ptrdiff_t>(sbit) + static_cast<std::ptrdiff_t>(j * 8) - static_cast<std::ptrdiff_t>(dbit);
    // Rounds down for negative q, where plain division would round towards zero and pick the wrong
    // byte.
    std::ptrdiff_t qb = q >= 0 ? q / 8 : (q - 7) / 8;
    int off = static_cast<int>(q - qb * 8);
    unsigned w = (at(qb) << 8) | at(qb + 1);
    d[j] = static_cast<BYTE>((w >> (8 - off)) & 0xFF);
  }
}

}  // namespace

// Takes the cheapest of three routes: a raw copy when depth and values stay the same, repacking
// when only the depth changes, and a translated loop otherwise. The caller must keep the requested
// pixels inside the source.
void FetchSourceRow(const View& src, LONG sx, LONG sy, LONG count, const Translator* xl, int dstBpp, BYTE* out,
                    int pixelOffset) {
  const BYTE* row = src.Row(sy);
  bool identity = !xl || xl->Identity();
  if (identity && src.bpp == dstBpp) {
    // pixelOffset plays no part here: pixels of 8 bits or more start on a byte boundary, so
    // BlitRect passes 0.
    if (dstBpp >= 8) {
      std::memcpy(out, row + static_cast<std::size_t>(sx) * (dstBpp / 8), static_cast<std::size_t>(count) * (dstBpp / 8));
    } else {
      CopyBitRun(row, static_cast<std::size_t>(RowBytes(src.cx, src.bpp)), static_cast<std::size_t>(sx) * dstBpp, out,
                 static_cast<std::size_t>(pixelOffset) * dstBpp, static_cast<std::size_t>(count) * dstBpp);
    }
    return;
  }
  ULONG m = PixelMask(dstBpp);
  if (identity) {
    for (LONG i = 0; i < count; ++i) PutRowPixel(out, dstBpp, pixelOffset + i, ReadPixel(src, sx + i, sy) & m);
    return;
  }
  // Runs of equal source values translate once.
  ULONG lastIn = 0, lastOut = 0;
  // Needed because the first source value may equal the initial lastIn of 0 without having been
  // translated.
  bool have = false;
  for (LONG i = 0; i < count; ++i) {
    ULONG v = ReadPixel(src, sx + i, sy);
    if (!have || v != lastIn) {
      lastIn = v;
      lastOut = (*xl)(v) & m;
      have = true;
    }
    PutRowPixel(out, dstBpp, pixelOffset + i, lastOut);
  }
}

// The copied rows are renumbered from 0 and y0 records where they came from, so a caller must
// subtract it from its row offset. The view points into out.bits and is valid only while that
// buffer lives unchanged.
void CopyViewRows(const View& v, LONG y0, LONG y1, ViewCopy& out) {
  std::size_t rb = static_cast<std::size_t>(RowBytes(v.cx, v.bpp));
  out.bits.resize(rb * static_cast<std::size_t>(std::max<LONG>(y1 - y0, 1)));
  for (LONG y = y0; y < y1; ++y) std::memcpy(out.bits.data() + static_cast<std::size_t>(y - y0) * rb, v.Row(y), rb);
  out.view = v;
  out.view.scan0 = out.bits.data();
  out.view.delta = static_cast<std::ptrdiff_t>(rb);
  out.view.cy = y1 - y0;
  out.y0 = y0;
}

// Works on the bytes the rectangle touches, with m0 and m1 protecting neighbouring pixels in the
// first and last byte. At 1 bit per pixel, columns 5 to 18 give b0 0, n 3, m0 0x07, m1 0xC0 and
// pixOff 5. Scratch rows start at byte b0 too, so all operands line up.
void BlitRect(const BlitSpec& b, const RECTL& r) {
  if (RectEmpty(r)) return;
  const int bpp = b.dst.bpp;
  const std::size_t bit0 = static_cast<std::size_t>(r.left) * bpp;
  const std::size_t bit1 = static_cast<std::size_t>(r.right) * bpp;
  const std::size_t b0 = bit0 >> 3;
  const std::size_t n = ((bit1 + 7) >> 3) - b0;
  const BYTE m0 = static_cast<BYTE>(0xFFu >> (bit0 & 7));
  const BYTE m1 = (bit1 & 7) ? static_cast<BYTE>(0xFFu << (8 - (bit1 & 7))) : BYTE{0xFF};
  const int pixOff = static_cast<int>((bit0 & 7) / static_cast<std::size_t>(bpp));
  const LONG w = r.right - r.left;
  RowBuffers& t = t_rows;
  t.Ensure(n);
  // Equal codes give the same result on both sides of the mask, so the mask is then not read at
  // all.
  const bool masked = b.mask && b.fg != b.bg;
  const bool needSrc = b.src && (RopUsesSource(b.fg) || (masked && RopUsesSource(b.bg)));
  RopRowFn fgFn = RopRowFunction(b.fg);
  RopRowFn bgFn = RopRowFunction(b.bg);
  for (LONG y = r.top; y < r.bottom; ++y) {
    BYTE* d = b.dst.Row(y) + b0;
    const BYTE* s = t.zero.data();
    if (needSrc) {
      FetchSourceRow(*b.src, r.left + b.sdx, y + b.sdy, w, b.xl, bpp, t.src.data(), pixOff);
      s = t.src.data();
    }
    // The pattern row is indexed by destination byte, so it must be laid out across the
    // destination's width and not from the rectangle's edge.
    const BYTE* p = b.pat ? b.pat->Row(y) + b0 : t.zero.data();
    if (!masked) {
      fgFn(d, s, p, n, m0, m1);
      continue;
    }
    // Both codes must see the original destination, so each works on its own copy; running one in
    // place would spoil the input of the other.
    std::memcpy(t.fg.data(), d, n);
    std::memcpy(t.bg.data(), d, n);
    fgFn(t.fg.data(), s, p, n, 0xFF, 0xFF);
    bgFn(t.bg.data(), s, p, n, 0xFF, 0xFF);
    BYTE* mk = t.mask.data();
    std::memset(mk, 0, n);
    ULONG ones = PixelMask(bpp);
    // Each set mask bit becomes a whole pixel of ones at the destination depth, so the results can
    // be chosen by plain byte operations.
    for (LONG i = 0; i < w; ++i)
      if (ReadPixel(*b.mask, r.left + i + b.mdx, y + b.mdy)) PutRowPixel(mk, bpp, pixOff + i, ones);
    for (std::size_t i = 0; i < n; ++i) {
      // A rectangle within a single byte needs both edge masks: columns 2 to 5 at 1 bit per pixel
      // give 0x3F and 0xF8, which leaves 0x38.
      BYTE keep = i == 0 ? m0 : BYTE{0xFF};
      if (i == n - 1) keep &= m1;
      BYTE res = static_cast<BYTE>((t.fg[i] & mk[i]) | (t.bg[i] & ~mk[i]));
      d[i] = static_cast<BYTE>((d[i] & ~keep) | (res & keep));
    }
  }
}

// The rectangles must already be cut to the clip, as only the surface bounds are applied here. The
// brush is realised only for a code that reads a pattern, so other codes never look at pbo.
BOOL PaintRects(SURFOBJ* pso, const std::vector<RECTL>& rects, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, BYTE rop3) {
  View dst;
  if (!ViewOf(pso, dst) || pso->iBitmapFormat > BMF_32BPP) return FALSE;
  DevPattern pat;
  bool needPat = RopUsesPattern(rop3);
  if (needPat && !MakeDevPattern(pbo, pptlBrushOrg, dst.bpp, dst.cx, pat)) return FALSE;
  BlitSpec b;
  b.dst = dst;
  b.pat = needPat ? &pat : nullptr;
  b.fg = b.bg = rop3;
  RECTL bounds{0, 0, dst.cx, dst.cy};
  for (const RECTL& r : rects) BlitRect(b, RectIntersect(r, bounds));
  return TRUE;
}

}  // namespace xleng

using namespace xleng;

namespace {
// Limits drawing to the plain formats. A run-length surface also yields a view, but of a decoded
// image and not of its own bits.
bool IsPlainBitmap(SURFOBJ* pso) { return pso && pso->iBitmapFormat >= BMF_1BPP && pso->iBitmapFormat <= BMF_32BPP; }
}  // namespace

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (IsDeviceManaged(psoTrg) && prclTrg)
    return DrawThroughDevice(psoTrg, *prclTrg, pco, [&](SURFOBJ* t, CLIPOBJ* c) {
      return EngBitBlt(t, psoSrc, psoMask, c, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    });
  View dst;
  if (!prclTrg || !IsPlainBitmap(psoTrg) || !ViewOf(psoTrg, dst)) return FALSE;
  // The low byte applies where the mask is 1 and the next byte where it is 0. For example, 0xAACC
  // copies the source under set bits and keeps the destination elsewhere, while 0xCCCC needs no
  // mask.
  BYTE fg = static_cast<BYTE>(rop4 & 0xFF), bg = static_cast<BYTE>((rop4 >> 8) & 0xFF);
  bool masked = fg != bg;
  bool needSrc = RopUsesSource(fg) || (masked && RopUsesSource(bg));
  bool needPat = RopUsesPattern(fg) || (masked && RopUsesPattern(bg));
  View src, mask;
  if (needSrc && (!psoSrc || !ViewOf(psoSrc, src))) return FALSE;
  if (masked && (!psoMask || !ViewOf(psoMask, mask) || mask.bpp != 1)) return FALSE;
  RECTL trg = *prclTrg;
  if (RectEmpty(trg)) return TRUE;
  // A missing source or mask point defaults to the target corner, which makes the offset zero.
  POINTL ps = pptlSrc ? *pptlSrc : POINTL{trg.left, trg.top};
  POINTL pm = pptlMask ? *pptlMask : POINTL{trg.left, trg.top};
  // Offsets beyond any surface are refused rather than wrapped.
  auto far = [](LONG a, LONG b) { return std::llabs(static_cast<long long>(a) - b) > (1ll << 30); };
  if (far(ps.x, trg.left) || far(ps.y, trg.top) || far(pm.x, trg.left) || far(pm.y, trg.top)) return FALSE;
  BlitSpec b;
  b.dst = dst;
  b.fg = fg;
  b.bg = bg;
  b.sdx = ps.x - trg.left;
  b.sdy = ps.y - trg.top;
  b.mdx = pm.x - trg.left;
  b.mdy = pm.y - trg.top;
  RECTL area = RectIntersect(trg, RECTL{0, 0, dst.cx, dst.cy});
  // The source bounds are shifted into destination coordinates: with sdx -10 and a source 100
  // wide, columns 10 to 110 remain. Pixels without a source are left unpainted.
  if (needSrc) area = RectIntersect(area, RECTL{-b.sdx, -b.sdy, src.cx - b.sdx, src.cy - b.sdy});
  if (masked) area = RectIntersect(area, RECTL{-b.mdx, -b.mdy, mask.cx - b.mdx, mask.cy - b.mdy});
  if (RectEmpty(area)) return TRUE;
  Translator xl(pxlo);
  ViewCopy srcCopy;
  if (needSrc) {
    if (src.scan0 == dst.scan0) {  // the same bits: read from a copy of the source rows
      // Rows written early could otherwise be read again as source. With area.top 20 and sdy -5
      // the copy starts at row 15 and sdy becomes -20, so destination row 20 reads row 0 of the
      // copy.
      CopyViewRows(src, area.top + b.sdy, area.bottom + b.sdy, srcCopy);
      src = srcCopy.view;
      b.sdy -= srcCopy.y0;
    }
    b.src = &src;
    b.xl = &xl;
  }
  DevPattern pat;
  if (needPat) {
    // This is the last check that can fail, so a refusal on this direct path leaves the
    // destination unchanged.
    if (!MakeDevPattern(pbo, pptlBrush, dst.bpp, dst.cx, pat)) return FALSE;
    b.pat = &pat;
  }
  if (masked) b.mask = &mask;
  std::vector<RECTL> parts;
  ClipArea(pco, area, parts);
  for (const RECTL& r : parts) BlitRect(b, r);
  return TRUE;
}

BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  View dst;
  if (!prcl || !IsPlainBitmap(pso) || !ViewOf(pso, dst)) return FALSE;
  // Swapped corners are put in order first, so such a rectangle is filled and not taken for empty.
  RECTL r = RectIntersect(RectOrdered(*prcl), RECTL{0, 0, dst.cx, dst.cy});
  if (RectEmpty(r)) return TRUE;
  ULONG v = iColor & PixelMask(dst.bpp);
  for (LONG y = r.top; y < r.bottom; ++y) FillRowPixels(dst.Row(y), dst.bpp, r.left, r.right, v);
  return TRUE;
}

BOOL EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  if (IsDeviceManaged(pso))
    return DrawThroughDevice(pso, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy}, pco,
                             [&](SURFOBJ* t, CLIPOBJ* c) { return EngPaint(t, c, pbo, pptlBrushOrg, mix); });
  View dst;
  if (!IsPlainBitmap(pso) || !ViewOf(pso, dst)) return FALSE;
  RECTL area{0, 0, dst.cx, dst.cy};
  if (pco && pco->iDComplexity != DC_TRIVIAL) area = RectIntersect(area, pco->rclBounds);
  ULONG bg2 = (mix >> 8) & 0xFF;
  EngBrush* b = BrushFromObject(pbo);
  // The rectangle filler applies one code to every pixel, so a hatch whose second mix is valid (1
  // to 16) and differs from the first takes the span route. Equal mixes need no distinction and
  // use the faster path below.
  if (b && b->type == EngBrush::Type::Hatch && bg2 >= 1 && bg2 <= 16 && bg2 != (mix & 0xFF)) {
    // A hatch with its own background mix: span by span.
    SpanPainter painter;
    if (!painter.Init(pso, pco, pbo, pptlBrushOrg, mix)) return FALSE;
    const RECTL& r = painter.Bounds();
    for (LONG y = r.top; y < r.bottom; ++y) painter.Span(y, r.left, r.right);
    return TRUE;
  }
  std::vector<RECTL> parts;
  ClipArea(pco, area, parts);
  return PaintRects(pso, parts, pbo, pptlBrushOrg, Rop3FromRop2(mix & 0xFF));
}
