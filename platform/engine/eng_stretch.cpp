// Stretching blits (with ROPs and masks) and parallelogram blits.
#include <algorithm>
#include <cmath>

#include "platform/engine/eng_blit.h"
#include "platform/engine/eng_halftone.h"
#include "platform/engine/eng_managed_surface.h"
#include "platform/engine/eng_region.h"
#include "platform/engine/eng_resample.h"
#include "platform/engine/eng_rop.h"
#include "platform/engine/eng_scan.h"
#include "platform/engine/eng_surface.h"

using namespace xleng;

namespace {


// Source value for a destination pixel under a stretch mode: the pixel under the centre, or
// for shrinking with BLACKONWHITE / WHITEONBLACK the AND / OR of every pixel that falls in.
ULONG SampleStretch(const View& src, const Translator& xl, int dstBpp, const AxisMap& mx, const AxisMap& my, LONG dx,
                    LONG dy, ULONG iMode) {
  ULONG m = PixelMask(dstBpp);
  // Shrinking along one axis is enough to combine pixels; with no shrinking, these modes read the
  // centre pixel like the others.
  if ((iMode == BLACKONWHITE || iMode == WHITEONBLACK) && (mx.sn > mx.dn || my.sn > my.dn)) {
    LONG x0, x1, y0, y1;
    mx.Range(dx, x0, x1);
    my.Range(dy, y0, y1);
    // Only pixels of the bitmap take part; a range wholly outside it reads the nearest edge.
    auto cut = [](LONG& a, LONG& b, LONG n) {
      // A range of -3 to -1 in a bitmap 10 wide becomes 0 to 1, so at least one pixel is read.
      a = ClampTo(a, 0, n - 1);
      b = std::max(a + 1, std::min(b, n));
    };
    cut(x0, x1, src.cx);
    cut(y0, y1, src.cy);
    // Starts from the value that changes nothing: all ones for AND, zero for OR. The pixels are
    // combined after translation, so it is the destination's values that are ANDed or ORed.
    ULONG acc = iMode == BLACKONWHITE ? m : 0;
    for (LONG y = y0; y < y1; ++y)
      for (LONG x = x0; x < x1; ++x) {
        ULONG v = xl(ReadPixel(src, x, y)) & m;
        acc = iMode == BLACKONWHITE ? (acc & v) : (acc | v);
      }
    return acc;
  }
  return xl(ReadPixel(src, ClampTo(mx.Centre(dx), 0, src.cx - 1), ClampTo(my.Centre(dy), 0, src.cy - 1))) & m;
}

// HALFTONE: the colour of the source pixels that fall into a destination pixel (an average of
// up to 8 x 8 of them), ordered-dithered for two-colour destinations and matched to the nearest
// colour otherwise.
ULONG SampleHalftone(const View& src, const EngPalette& sp, const EngPalette& dp, const AxisMap& mx, const AxisMap& my,
                     LONG dx, LONG dy) {
  LONG x0, x1, y0, y1;
  mx.Range(dx, x0, x1);
  my.Range(dy, y0, y1);
  // The step rounds up so that no more than 8 samples are taken per axis: 20 source pixels give a
  // step of 3 and 7 samples.
  LONG sx = std::max<LONG>(1, (x1 - x0 + 7) / 8), sy = std::max<LONG>(1, (y1 - y0 + 7) / 8);
  ULONG r = 0, g = 0, b = 0, n = 0;
  for (LONG y = y0; y < y1; y += sy)
    for (LONG x = x0; x < x1; x += sx) {
      ULONG rgb = PaletteToRgb(sp, ReadPixel(src, ClampTo(x, 0, src.cx - 1), ClampTo(y, 0, src.cy - 1)));
      r += (rgb >> 16) & 0xFF;
      g += (rgb >> 8) & 0xFF;
      b += rgb & 0xFF;
      ++n;
    }
  // The count can't be zero, because Range yields at least one pixel per axis.
  r /= n;
  g /= n;
  b /= n;
  return HalftonedIndex(dp, (r << 16) | (g << 8) | b, dx, dy);
}

}  // namespace

BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                      BRUSHOBJ* pbo, DWORD rop4) {
  // For a device-managed destination the same call is made again on the surface and clip that the
  // callback receives, with both rectangles unchanged. This comes before any view is taken of
  // psoDest.
  if (IsDeviceManaged(psoDest) && prclDest)
    return DrawThroughDevice(psoDest, *prclDest, pco, [&](SURFOBJ* t, CLIPOBJ* c) {
      return EngStretchBltROP(t, psoSrc, psoMask, c, pxlo, nullptr, nullptr, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
    });
  View dst, src, mask;
  if (!prclDest || !prclSrc || !Drawable(psoDest, dst)) return FALSE;
  BYTE fg = static_cast<BYTE>(rop4 & 0xFF), bg = static_cast<BYTE>((rop4 >> 8) & 0xFF);
  // The low byte of rop4 applies where the mask is 1 and the next byte where it is 0. When they
  // are equal the mask can't matter, so it is neither required nor looked at.
  bool masked = fg != bg;
  // Source and pattern are demanded only if an operation in use depends on them, so a caller may
  // pass null for what the ROP ignores.
  bool needSrc = RopUsesSource(fg) || (masked && RopUsesSource(bg));
  bool needPat = RopUsesPattern(fg) || (masked && RopUsesPattern(bg));
  if (needSrc && (!psoSrc || !ViewOf(psoSrc, src))) return FALSE;
  if (masked && (!psoMask || !ViewOf(psoMask, mask) || mask.bpp != 1)) return FALSE;
  if (iMode < BLACKONWHITE || iMode > HALFTONE) iMode = COLORONCOLOR;
  AxisMap mx, my;
  RECTL d;
  // An empty rectangle is a success with nothing drawn, while one that is too large is a failure.
  if (MapResult mr = MakeMaps(*prclDest, *prclSrc, mx, my, d); mr != MapResult::Ok) return mr == MapResult::Empty ? TRUE : FALSE;
  RECTL area = RectIntersect(d, RECTL{0, 0, dst.cx, dst.cy});
  if (RectEmpty(area)) return TRUE;
  DevPattern pat;
  if (needPat && !MakeDevPattern(pbo, nullptr, dst.bpp, dst.cx, pat)) return FALSE;
  Translator xl(pxlo);
  const EngPalette& srcPal = SurfacePalette(psoSrc);
  const EngPalette& dstPal = SurfacePalette(psoDest);
  ViewCopy srcCopy;
  // When both views start at the same bits, rows written early could be read again as source for
  // later ones, so the source is copied first.
  if (needSrc && src.scan0 == dst.scan0) {
    CopyViewRows(src, 0, src.cy, srcCopy);
    src = srcCopy.view;
  }
  // The stretched source (and mask) of each row becomes a one-row bitmap in the destination's
  // format, then the ordinary row engine applies the ROP.
  std::vector<BYTE> rowBits(static_cast<std::size_t>(StrideBytes(dst.cx, dst.bpp)) + 8);
  std::vector<BYTE> maskBits(static_cast<std::size_t>(StrideBytes(dst.cx, 1)) + 8);
  View rowView = dst;
  rowView.scan0 = rowBits.data();
  // One buffer row serves all destination rows: it is refilled for each y, and pixels sit in it at
  // their destination x.
  rowView.delta = 0;
  rowView.cy = 1;
  View maskView{maskBits.data(), 0, BMF_1BPP, 1, dst.cx, 1};
  POINTL pm = pptlMask ? *pptlMask : POINTL{RectOrdered(*prclSrc).left, RectOrdered(*prclSrc).top};
  // Centre returns a source coordinate, and these offsets carry it over to the mask. With the
  // source's left at 10 and the mask origin at 3, mdx is -7, so source column 12 reads mask column
  // 5. They are 64 bits wide because the origin may be any LONG.
  std::int64_t mdx = static_cast<std::int64_t>(pm.x) - mx.s0, mdy = static_cast<std::int64_t>(pm.y) - my.s0;
  std::vector<RECTL> parts;
  ClipArea(pco, area, parts);
  for (const RECTL& r : parts) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      // Halftoning goes through the two palettes and leaves the translator unused; the other modes
      // translate pixel values through xl.
      if (needSrc && iMode == HALFTONE)
        for (LONG x = r.left; x < r.right; ++x)
          PutRowPixel(rowBits.data(), dst.bpp, x, SampleHalftone(src, srcPal, dstPal, mx, my, x, y));
      else if (needSrc)
        for (LONG x = r.left; x < r.right; ++x)
          PutRowPixel(rowBits.data(), dst.bpp, x, SampleStretch(src, xl, dst.bpp, mx, my, x, y, iMode));
      if (masked)
        for (LONG x = r.left; x < r.right; ++x) {
          std::int64_t sx = mx.Centre(x) + mdx, sy = my.Centre(y) + mdy;
          // Positions outside the mask bitmap count as 0 and so take the background operation.
          ULONG bit = (sx >= 0 && sy >= 0 && sx < mask.cx && sy < mask.cy)
                          ? ReadPixel(mask, static_cast<LONG>(sx), static_cast<LONG>(sy))
                          : 0;
          PutRowPixel(maskBits.data(), 1, x, bit);
        }
      BlitSpec b;
      b.dst = dst;
      b.src = needSrc ? &rowView : nullptr;
      // Cancels the row number, so destination row y reads row 0 of the one-row bitmap; mdy does
      // the same for the mask.
      b.sdy = -y;
      b.pat = needPat ? &pat : nullptr;
      b.mask = masked ? &maskView : nullptr;
      b.mdy = -y;
      b.fg = fg;
      b.bg = bg;
      BlitRect(b, RECTL{r.left, y, r.right, y + 1});
    }
  }
  return TRUE;
}

BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  // With a mask, the source goes where the mask is 1 and the destination stays elsewhere.
  DWORD rop4 = psoMask ? 0xAACC : 0xCCCC;
  // The brush can be null because neither 0xCC nor 0xAA depends on the pattern.
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                          nullptr, rop4);
}

// Draws the source rectangle into a parallelogram given by three corners. The outline is scanned
// as a polygon, and each pixel found inside is mapped back to the source, so the target gets no
// holes however much the image is enlarged or turned.
BOOL EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT*,
               POINTL*, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  // Corners beyond any surface are refused before their sums could overflow.
  if (pptfx)
    for (int i = 0; i < 3; ++i)
      if (std::abs(pptfx[i].x) > (1 << 28) || std::abs(pptfx[i].y) > (1 << 28)) return FALSE;
  if (prcl && (Extent(std::min(prcl->left, prcl->right), std::max(prcl->left, prcl->right)) > kMaxExtent ||
               Extent(std::min(prcl->top, prcl->bottom), std::max(prcl->top, prcl->bottom)) > kMaxExtent))
    return FALSE;
  if (IsDeviceManaged(psoTrg) && pptfx) {
    // The fourth corner is B + C - A. With coordinates held to 2^28 by the check above, it stays
    // within 3 * 2^28 and fits in a FIX.
    FIX x0 = std::min({pptfx[0].x, pptfx[1].x, pptfx[2].x, pptfx[1].x + pptfx[2].x - pptfx[0].x});
    FIX x1 = std::max({pptfx[0].x, pptfx[1].x, pptfx[2].x, pptfx[1].x + pptfx[2].x - pptfx[0].x});
    FIX y0 = std::min({pptfx[0].y, pptfx[1].y, pptfx[2].y, pptfx[1].y + pptfx[2].y - pptfx[0].y});
    FIX y1 = std::max({pptfx[0].y, pptfx[1].y, pptfx[2].y, pptfx[1].y + pptfx[2].y - pptfx[0].y});
    // The shift rounds down to whole pixels, and the margin covers partly touched ones: a box from
    // 0 to 192 in 28.4 spans pixels 0 to 12 and is passed as -1 to 14.
    return DrawThroughDevice(psoTrg, RECTL{(x0 >> 4) - 1, (y0 >> 4) - 1, (x1 >> 4) + 2, (y1 >> 4) + 2}, pco,
                             [&](SURFOBJ* t, CLIPOBJ* c) {
                               return EngPlgBlt(t, psoSrc, psoMsk, c, pxlo, nullptr, nullptr, pptfx, prcl, pptl, iMode);
                             });
  }
  View dst, src, mask;
  if (!pptfx || !prcl || !Drawable(psoTrg, dst) || !psoSrc || !ViewOf(psoSrc, src)) return FALSE;
  // A mask that can't be viewed or isn't 1 bit deep is ignored here and the blit goes on without
  // it, whereas EngStretchBltROP fails when it needs such a mask.
  bool masked = psoMsk && ViewOf(psoMsk, mask) && mask.bpp == 1;
  RECTL s = RectOrdered(*prcl);
  if (RectEmpty(s)) return TRUE;
  // Points in 28.4: A upper left, B upper right, C lower left of the source's image.
  double ax = pptfx[0].x / 16.0, ay = pptfx[0].y / 16.0;
  double ux = pptfx[1].x / 16.0 - ax, uy = pptfx[1].y / 16.0 - ay;
  double vx = pptfx[2].x / 16.0 - ax, vy = pptfx[2].y / 16.0 - ay;
  // The signed area of the parallelogram. Near zero the sides are parallel, so there is nothing to
  // fill, and the mapping below couldn't divide by it.
  double det = ux * vy - uy * vx;
  if (std::fabs(det) < 1e-9) return TRUE;
  Polyline quad;
  quad.closed = true;
  // The corners go round the outline as A, B, fourth, C; listing C before the fourth would make
  // the sides cross.
  quad.pts = {pptfx[0], pptfx[1], POINTFIX{pptfx[1].x + pptfx[2].x - pptfx[0].x, pptfx[1].y + pptfx[2].y - pptfx[0].y},
              pptfx[2]};
  Translator xl(pxlo);
  const EngPalette& sp = SurfacePalette(psoSrc);
  const EngPalette& dp = SurfacePalette(psoTrg);
  // Dithering is kept for a two-colour target with a richer source. Each target pixel reads one
  // source pixel, even under HALFTONE, with no averaging.
  const bool screened = iMode == HALFTONE && IsTwoColour(dp) && !IsTwoColour(sp);
  RowClipper clip(pco, RECTL{0, 0, dst.cx, dst.cy});
  if (clip.Empty()) return TRUE;
  LONG sw = s.right - s.left, sh = s.bottom - s.top;
  POINTL pm = pptl ? *pptl : POINTL{s.left, s.top};
  ULONG m = PixelMask(dst.bpp);
  // The winding rule fills the quad whichever way round its corners run, so mirrored images need
  // no special case.
  ScanPolylines({quad}, true, clip.Bounds().top, clip.Bounds().bottom, [&](LONG y, LONG x0, LONG x1) {
    clip.ForSpan(y, x0, x1, [&](LONG a, LONG b) {
      for (LONG x = a; x < b; ++x) {
        double px = x + 0.5 - ax, py = y + 0.5 - ay;
        // Solves p = u * U + v * V for the pixel's centre, where U and V are the sides from A.
        // With U = (10, 0), V = (0, 20) and A at the origin, pixel (4, 5) gives u = 0.45 and v =
        // 0.275; a source of 20 by 40 is then read at column 9, row 11.
        double u = (px * vy - py * vx) / det, v = (ux * py - uy * px) / det;
        // Rounding may put u just below 0 or at 1, so the result is held to the source rectangle
        // before the cast.
        LONG sx = static_cast<LONG>(std::clamp(std::floor(u * sw), 0.0, static_cast<double>(sw - 1)));
        LONG sy = static_cast<LONG>(std::clamp(std::floor(v * sh), 0.0, static_cast<double>(sh - 1)));
        if (masked) {
          // The mask is addressed by the offset within the source rectangle, added to its own
          // origin. A 0 bit, or a place outside the mask, leaves the target pixel alone.
          std::int64_t mx = static_cast<std::int64_t>(pm.x) + sx, my = static_cast<std::int64_t>(pm.y) + sy;
          if (mx < 0 || my < 0 || mx >= mask.cx || my >= mask.cy ||
              !ReadPixel(mask, static_cast<LONG>(mx), static_cast<LONG>(my)))
            continue;
        }
        std::int64_t gx = static_cast<std::int64_t>(s.left) + sx, gy = static_cast<std::int64_t>(s.top) + sy;
        // Parts of the source rectangle beyond the bitmap leave the target untouched, while the
        // stretching blits repeat the nearest edge pixel there.
        if (gx < 0 || gy < 0 || gx >= src.cx || gy >= src.cy) continue;
        const ULONG sv = ReadPixel(src, static_cast<LONG>(gx), static_cast<LONG>(gy));
        WritePixel(dst, x, y, screened ? HalftonedIndex(dp, PaletteToRgb(sp, sv), x, y) : xl(sv) & m);
      }
    });
  });
  return TRUE;
}

