// Gradient fills of rectangles and triangles.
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

// Fills rectangles or triangles with colours interpolated between vertices. A device-managed
// surface is handled by calling this function again on a temporary bitmap in device coordinates,
// so the vertices need no shifting. Otherwise each mesh element is cut to the clip row by row, a
// colour is computed for each pixel, and put writes it through the palette, screening it on
// two-colour surfaces. Mesh indexes are checked in full before the first pixel is written.
BOOL EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ*, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL*, POINTL* pptlDitherOrg, ULONG ulMode) {
  if (IsDeviceManaged(psoDest) && pVertex && nVertex) {
    RECTL box{pVertex[0].x, pVertex[0].y, pVertex[0].x, pVertex[0].y};
    for (ULONG i = 1; i < nVertex; ++i) {
      box.left = std::min(box.left, pVertex[i].x);
      box.top = std::min(box.top, pVertex[i].y);
      box.right = std::max(box.right, pVertex[i].x);
      box.bottom = std::max(box.bottom, pVertex[i].y);
    }
    // The box was inclusive of the outermost vertices and a RECTL excludes its right and bottom
    // edges, hence the extra one, withheld where it would overflow.
    box.right = box.right < INT32_MAX ? box.right + 1 : box.right;
    box.bottom = box.bottom < INT32_MAX ? box.bottom + 1 : box.bottom;
    return DrawThroughDevice(psoDest, box, pco, [&](SURFOBJ* t, CLIPOBJ* c) {
      return EngGradientFill(t, c, nullptr, pVertex, nVertex, pMesh, nMesh, nullptr, pptlDitherOrg, ulMode);
    });
  }
  View dst;
  if (!Drawable(psoDest, dst) || !pVertex || !pMesh || nVertex == 0 || nMesh == 0) return FALSE;
  if (ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V && ulMode != GRADIENT_FILL_TRIANGLE) return FALSE;
  const EngPalette& dp = SurfacePalette(psoDest);
  RowClipper clip(pco, RECTL{0, 0, dst.cx, dst.cy});
  // Nothing visible counts as success, and the mesh is not examined in that case.
  if (clip.Empty()) return TRUE;
  auto rgbOf = [](double r, double g, double b) {
    // Rounding can reach 256, as a channel of 0xFFFF divided by 256 does, so the value is clamped
    // to a byte.
    auto c = [](double v) { return static_cast<ULONG>(std::clamp(std::lround(v), 0l, 255l)); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
  };
  // On two colours the shades between them are screened, as the halftoning blits screen them.
  const POINTL ditherOrigin = pptlDitherOrg != nullptr ? *pptlDitherOrg : POINTL{0, 0};
  auto put = [&](LONG x, LONG y, ULONG rgb) {
    // Subtracting the origin anchors the 8 x 8 screen to it: with an origin at x = 3, pixel 3 uses
    // column 0.
    WritePixel(dst, x, y, HalftonedIndex(dp, rgb, x - ditherOrigin.x, y - ditherOrigin.y));
  };
  if (ulMode == GRADIENT_FILL_TRIANGLE) {
    const auto* tri = static_cast<const GRADIENT_TRIANGLE*>(pMesh);
    for (ULONG i = 0; i < nMesh; ++i)
      if (tri[i].Vertex1 >= nVertex || tri[i].Vertex2 >= nVertex || tri[i].Vertex3 >= nVertex) return FALSE;
    for (ULONG i = 0; i < nMesh; ++i) {
      const TRIVERTEX& a = pVertex[tri[i].Vertex1];
      const TRIVERTEX& b = pVertex[tri[i].Vertex2];
      const TRIVERTEX& c = pVertex[tri[i].Vertex3];
      const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y;
      // Twice the signed area, in doubles because products of 32-bit differences would overflow a
      // LONG. Zero means the corners lie on one line, and such a triangle draws nothing.
      double det = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
      if (det == 0) continue;
      // Converts to 28.4 fixed point. The clamp keeps the product by 16 within 32 bits.
      auto F = [](LONG v) { return static_cast<FIX>(std::clamp<LONG>(v, -0x07FFFFFF, 0x07FFFFFF) * 16); };
      Polyline t;
      t.closed = true;
      t.pts = {POINTFIX{F(a.x), F(a.y)}, POINTFIX{F(b.x), F(b.y)}, POINTFIX{F(c.x), F(c.y)}};
      ScanPolylines({t}, false, clip.Bounds().top, clip.Bounds().bottom, [&](LONG y, LONG x0, LONG x1) {
        clip.ForSpan(y, x0, x1, [&](LONG s, LONG e) {
          for (LONG x = s; x < e; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // The weights of corners b and c at the pixel's centre; a takes the remainder.
            // Dividing by the signed det gives the same weights for either winding. For corners
            // (0,0), (4,0), (0,4), det is 16 and pixel (0,0) gets wb = wc = 0.125 and wa = 0.75.
            double wb = ((px - ax) * (cy - ay) - (cx - ax) * (py - ay)) / det;
            double wc = ((bx - ax) * (py - ay) - (px - ax) * (by - ay)) / det;
            double wa = 1 - wb - wc;
            auto ch = [&](COLOR16 ca, COLOR16 cb, COLOR16 cc) { return (wa * ca + wb * cb + wc * cc) / 256.0; };
            ULONG rgb = rgbOf(ch(a.Red, b.Red, c.Red), ch(a.Green, b.Green, c.Green), ch(a.Blue, b.Blue, c.Blue));
            put(x, y, rgb);
          }
        });
      });
    }
    return TRUE;
  }
  const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
  for (ULONG i = 0; i < nMesh; ++i)
    if (rects[i].UpperLeft >= nVertex || rects[i].LowerRight >= nVertex) return FALSE;
  for (ULONG i = 0; i < nMesh; ++i) {
    const TRIVERTEX* v0 = &pVertex[rects[i].UpperLeft];
    const TRIVERTEX* v1 = &pVertex[rects[i].LowerRight];
    RECTL r{v0->x, v0->y, v1->x, v1->y};
    bool horiz = ulMode == GRADIENT_FILL_RECT_H;
    // Colours run from the vertex at the smaller coordinate to the one at the larger.
    if ((horiz && r.left > r.right) || (!horiz && r.top > r.bottom)) std::swap(v0, v1);
    r = RectOrdered(r);
    if (RectEmpty(r)) continue;
    // Returns in the middle of the mesh, so rectangles before the oversized one are already drawn
    // on a directly drawable surface.
    if (Extent(r.left, r.right) > kMaxExtent || Extent(r.top, r.bottom) > kMaxExtent) return FALSE;
    LONG len = horiz ? r.right - r.left : r.bottom - r.top;
    for (LONG y = std::max(r.top, clip.Bounds().top); y < std::min(r.bottom, clip.Bounds().bottom); ++y)
      clip.ForSpan(y, r.left, r.right, [&](LONG s, LONG e) {
        for (LONG x = s; x < e; ++x) {
          // The right or bottom edge is excluded, so t stays below 1 and the end colour is
          // approached but not reached. Over 4 pixels t is 0, 0.25, 0.5, 0.75, and a channel from
          // 0 to 0xFF00 gives 0, 64, 128, 191.
          double t = static_cast<double>(horiz ? x - r.left : y - r.top) / len;
          auto ch = [&](COLOR16 c0, COLOR16 c1) { return (c0 + (static_cast<double>(c1) - c0) * t) / 256.0; };
          ULONG rgb = rgbOf(ch(v0->Red, v1->Red), ch(v0->Green, v1->Green), ch(v0->Blue, v1->Blue));
          put(x, y, rgb);
        }
      });
  }
  return TRUE;
}

