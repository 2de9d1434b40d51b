// Alpha blending and transparent blits.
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

// Weighted mean of a and b, rounded by adding half the divisor: 200 over 100 at 128 of 255 is
// 38427 / 255 = 150. num must not exceed den, or the unsigned difference wraps.
ULONG Blend8(ULONG a, ULONG b, ULONG num, ULONG den) { return (a * num + b * (den - num) + den / 2) / den; }
}  // namespace

// Each destination pixel is mapped back to one source pixel, mixed per channel and stored in the
// destination's format. Only the source-over operation is accepted. Per-pixel alpha needs a 32-bit
// source; at other depths that flag is ignored and the constant alpha alone applies.
BOOL EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj) {
  if (IsDeviceManaged(psoDest) && prclDest)
    return DrawThroughDevice(psoDest, *prclDest, pco, [&](SURFOBJ* t, CLIPOBJ* c) {
      // The callback reruns this function on the surface and clip it is given, with the rectangles
      // unchanged. The translation is passed as null because this function never uses it.
      return EngAlphaBlend(t, psoSrc, c, nullptr, prclDest, prclSrc, pBlendObj);
    });
  View dst, src;
  if (!prclDest || !prclSrc || !pBlendObj || !Drawable(psoDest, dst) || !psoSrc || !ViewOf(psoSrc, src)) return FALSE;
  const BLENDFUNCTION& bf = pBlendObj->BlendFunction;
  if (bf.BlendOp != AC_SRC_OVER) return FALSE;
  bool perPixel = (bf.AlphaFormat & AC_SRC_ALPHA) != 0 && src.bpp == 32;
  AxisMap mx, my;
  RECTL d;
  // An empty mapping counts as success with nothing drawn; other mapping failures refuse the call.
  if (MapResult mr = MakeMaps(*prclDest, *prclSrc, mx, my, d); mr != MapResult::Ok) return mr == MapResult::Empty ? TRUE : FALSE;
  const EngPalette& sp = SurfacePalette(psoSrc);
  const EngPalette& dp = SurfacePalette(psoDest);
  ULONG sca = bf.SourceConstantAlpha;
  std::vector<RECTL> parts;
  // Cutting to the surface first is essential, as the pixel reads and writes below check no
  // bounds.
  ClipArea(pco, RectIntersect(d, RECTL{0, 0, dst.cx, dst.cy}), parts);
  for (const RECTL& r : parts)
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) {
        // Clamping repeats the edge pixel where the mapping lands outside the source.
        ULONG sv = ReadPixel(src, ClampTo(mx.Centre(x), 0, src.cx - 1), ClampTo(my.Centre(y), 0, src.cy - 1));
        ULONG srgb = perPixel ? (sv & 0xFFFFFF) : PaletteToRgb(sp, sv);
        ULONG drgb = PaletteToRgb(dp, ReadPixel(dst, x, y));
        ULONG out = 0;
        for (int c = 0; c < 3; ++c) {
          ULONG s8 = (srgb >> (8 * c)) & 0xFF, d8 = (drgb >> (8 * c)) & 0xFF, v;
          if (perPixel) {
            // Premultiplied source: d = s * sca + d * (1 - alpha * sca).
            ULONG a = ((sv >> 24) * sca + 127) / 255;
            // With source 100, alpha 128, constant alpha 255 and destination 200, a is 128 and the
            // two terms are 100 and 100, giving 200. The colour is not multiplied by its own alpha
            // again because it already carries it.
            v = (s8 * sca + 127) / 255 + (d8 * (255 - a) + 127) / 255;
          } else {
            v = Blend8(s8, d8, sca, 255);
          }
          // A source colour larger than its alpha can push the sum past 255; the cap stops it from
          // spilling into the next channel.
          out |= std::min<ULONG>(v, 255) << (8 * c);
        }
        WritePixel(dst, x, y, HalftonedIndex(dp, out, x, y));
      }
  return TRUE;
}

BOOL EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                       ULONG iTransColor, ULONG) {
  if (IsDeviceManaged(psoDst) && prclDst)
    return DrawThroughDevice(psoDst, *prclDst, pco, [&](SURFOBJ* t, CLIPOBJ* c) {
      return EngTransparentBlt(t, psoSrc, c, pxlo, prclDst, prclSrc, iTransColor, 0);
    });
  View dst, src;
  if (!prclDst || !prclSrc || !Drawable(psoDst, dst) || !psoSrc || !ViewOf(psoSrc, src)) return FALSE;
  AxisMap mx, my;
  RECTL d;
  if (MapResult mr = MakeMaps(*prclDst, *prclSrc, mx, my, d); mr != MapResult::Ok) return mr == MapResult::Empty ? TRUE : FALSE;
  Translator xl(pxlo);
  ULONG m = PixelMask(dst.bpp);
  // Onto two colours the source's colours are screened, as the halftoning blits screen them.
  const EngPalette& sp = SurfacePalette(psoSrc);
  const EngPalette& dp = SurfacePalette(psoDst);
  const bool screened = IsTwoColour(dp) && !IsTwoColour(sp);
  std::vector<RECTL> parts;
  ClipArea(pco, RectIntersect(d, RECTL{0, 0, dst.cx, dst.cy}), parts);
  for (const RECTL& r : parts)
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) {
        // One source pixel is picked without averaging, so the comparison with the transparent
        // colour sees a value that really occurs in the source.
        ULONG sv = ReadPixel(src, ClampTo(mx.Centre(x), 0, src.cx - 1), ClampTo(my.Centre(y), 0, src.cy - 1));
        // The comparison uses the raw source value, before translation; a match leaves the
        // destination pixel untouched.
        if (sv == iTransColor) continue;
        WritePixel(dst, x, y, screened ? HalftonedIndex(dp, PaletteToRgb(sp, sv), x, y) : xl(sv) & m);
      }
  return TRUE;
}

