// Text drawn into engine bitmaps: glyph bitmaps painted with the fore brush, the opaque box and
// the extra rectangles.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/eng_font.h"
#include "platform/engine/eng_managed_surface.h"
#include "platform/engine/eng_region.h"
#include "platform/engine/eng_scan.h"
#include "platform/engine/eng_strobj.h"

using namespace xleng;

namespace {

// A printer's resident font has no glyphs in the engine. Drawn into a bitmap (a raster driver's
// band), its text takes the glyphs of the engine's face of that name at the device font's size,
// placed where the string's positions (the driver's advance widths) put them.
struct ResidentFace {
  EngFont* font = nullptr;
  ResidentFace(const ResidentFace&) = delete;
  ResidentFace& operator=(const ResidentFace&) = delete;
  explicit ResidentFace(const EngFont* device) {
    const IFIMETRICS* ifi = device != nullptr && !device->file ? MetricsOf(*device) : nullptr;
    if (ifi == nullptr || ifi->fwdUnitsPerEm <= 0) return;
    const auto name = [ifi](PTRDIFF at) {
      std::u16string text;
      if (at <= 0 || static_cast<ULONG>(at) >= ifi->cjThis) return text;
      const auto* p = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + at);
      const std::size_t most = (ifi->cjThis - static_cast<ULONG>(at)) / sizeof(char16_t);
      for (std::size_t i = 0; i < most && p[i] != 0; ++i) text.push_back(p[i]);
      return text;
    };
    // By weight: a medium face that calls itself bold prints medium.
    constexpr USHORT kSemiBold = 600;
    const bool bold = ifi->usWinWeight >= kSemiBold, italic = (ifi->fsSelection & FM_SEL_ITALIC) != 0;
    std::string path = FindFontFileForFace(name(ifi->dpwszFamilyName), bold, italic);
    if (path.empty()) path = FindFontFileForFace(name(ifi->dpwszFaceName), bold, italic);
    std::shared_ptr<FontFile> file = LoadFontFile(path);
    const IFIMETRICS* own = file ? FontMetrics(*file) : nullptr;
    if (own == nullptr || own->fwdUnitsPerEm <= 0) return;
    // The device font's transform maps its own em; the face's em is scaled onto it.
    const double k = static_cast<double>(ifi->fwdUnitsPerEm) / own->fwdUnitsPerEm;
    const XFORML& m = device->xform;
    const XFORML x{static_cast<FLOATL>(m.eM11 * k), static_cast<FLOATL>(m.eM12 * k), static_cast<FLOATL>(m.eM21 * k),
                   static_cast<FLOATL>(m.eM22 * k), 0, 0};
    font = NewFont(file, x, 0, device->fo.sizLogResPpi.cx);
  }
  ~ResidentFace() { FreeFont(font); }
  // The glyph of the string's character at a position.
  GLYPHBITS* Bits(ULONG ch) {
    if (font == nullptr) return nullptr;
    GlyphEntry* e = font->Glyph(FontGlyphIndex(*font->file, ch), GlyphNeed::Bits);
    return e != nullptr ? e->gd.gdf.pgb : nullptr;
  }
};

}  // namespace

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
  EngFont* font = FontFromObject(pfo);
  std::unique_ptr<ResidentFace> resident;
  if (font != nullptr && !font->file) resident = std::make_unique<ResidentFace>(font);
  ULONG index = 0;  // of the glyph in the string, for its character
  STROBJ_vEnumStart(pstro);
  ULONG c = 0;
  GLYPHPOS* gp = nullptr;
  BOOL more;
  do {
    more = STROBJ_bEnum(pstro, &c, &gp);
    for (ULONG i = 0; i < c && gp; ++i, ++index) {
      GLYPHBITS* gb = gp[i].pgdf ? gp[i].pgdf->pgb : nullptr;
      if (!gb && resident) {
        // A resident font's glyph handles are the string's characters.
        const bool known = pstro->pwszOrg != nullptr && index < pstro->cGlyphs;
        gb = resident->Bits(known ? pstro->pwszOrg[index] : static_cast<ULONG>(gp[i].hg));
      } else if (!gb && !engineString) {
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
