// Text drawn into engine bitmaps: glyph bitmaps painted with the fore brush, the opaque box and
// the extra rectangles.
#include <algorithm>
#include <cstdint>

#include "platform/engine/eng_font.h"
#include "platform/engine/eng_managed_surface.h"
#include "platform/engine/eng_region.h"
#include "platform/engine/eng_scan.h"
#include "platform/engine/eng_strobj.h"

using namespace xleng;

BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX mix) {
  if (!pso || !pstro || !pfo) return FALSE;
  if (IsDeviceManaged(pso)) {
    RECTL area = pstro->rclBkGround;
    // Glyph ink may reach past the text cell (italics, accents).
    LONG m = static_cast<LONG>(std::min<ULONG>(pfo->cxMax, 100000));
    area = RECTL{area.left - m, area.top - m, area.right + m, area.bottom + m};
    if (prclOpaque) {
      RECTL o = RectOrdered(*prclOpaque);
      area = RECTL{std::min(area.left, o.left), std::min(area.top, o.top), std::max(area.right, o.right),
                   std::max(area.bottom, o.bottom)};
    }
    return DrawThroughDevice(pso, area, pco, [&](SURFOBJ* t, CLIPOBJ* c) {
      return EngTextOut(t, pstro, pfo, c, prclExtra, prclOpaque, pboFore, pboOpaque, nullptr, mix);
    });
  }
  if (prclOpaque && pboOpaque) {
    SpanPainter op;
    if (!op.Init(pso, pco, pboOpaque, nullptr, R2_COPYPEN | (R2_COPYPEN << 8))) return FALSE;
    RECTL r = RectOrdered(*prclOpaque);
    r = RectIntersect(r, op.Bounds());
    for (LONG y = r.top; y < r.bottom; ++y) op.Span(y, r.left, r.right);
  }
  SpanPainter fore;
  if (!fore.Init(pso, pco, pboFore, nullptr, mix ? mix : (R2_COPYPEN | (R2_COPYPEN << 8)))) return FALSE;
  const RECTL bounds = fore.Bounds();
  bool engineString = IsEngineString(pstro);
  STROBJ_vEnumStart(pstro);
  ULONG c = 0;
  GLYPHPOS* gp = nullptr;
  BOOL more;
  do {
    more = STROBJ_bEnum(pstro, &c, &gp);
    for (ULONG i = 0; i < c && gp; ++i) {
      GLYPHBITS* gb = gp[i].pgdf ? gp[i].pgdf->pgb : nullptr;
      if (!gb && !engineString) {
        HGLYPH hg = gp[i].hg;
        GLYPHDATA* gd = nullptr;
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) == 1) gb = gd->gdf.pgb;
      }
      if (!gb) continue;
      std::int64_t gx = static_cast<std::int64_t>(gp[i].ptl.x) + gb->ptlOrigin.x;
      std::int64_t gy = static_cast<std::int64_t>(gp[i].ptl.y) + gb->ptlOrigin.y;
      LONG w = gb->sizlBitmap.cx, h = gb->sizlBitmap.cy;
      if (w <= 0 || h <= 0 || gx + w <= bounds.left || gx >= bounds.right || gy + h <= bounds.top || gy >= bounds.bottom)
        continue;  // wholly outside what can be drawn
      LONG x0 = static_cast<LONG>(gx), y0 = static_cast<LONG>(gy);
      std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
      for (LONG y = 0; y < h; ++y) {
        LONG dy = y0 + y;
        if (dy < bounds.top || dy >= bounds.bottom) continue;
        const BYTE* row = gb->aj + rowBytes * y;
        for (LONG x = 0; x < w;) {
          if (!(row[x >> 3] & (0x80 >> (x & 7)))) {
            ++x;
            continue;
          }
          LONG start = x;
          while (x < w && (row[x >> 3] & (0x80 >> (x & 7)))) ++x;
          fore.Span(dy, x0 + start, x0 + x);
        }
      }
    }
  } while (more);
  if (prclExtra) {
    // Underlines and strike-outs: a list ended by an all-zero rectangle.
    for (int i = 0; i < 16; ++i) {
      RECTL r = prclExtra[i];
      if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) break;
      r = RectIntersect(RectOrdered(r), bounds);
      for (LONG y = r.top; y < r.bottom; ++y) fore.Span(y, r.left, r.right);
    }
  }
  return TRUE;
}
