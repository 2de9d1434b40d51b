// String objects: glyph runs placed along a font's baseline and their enumeration.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/engine/eng_font.h"
#include "platform/engine/eng_strobj.h"
#include "platform/engine/eng_registry.h"
#include "plat/engine_builders.h"

using namespace xleng;

namespace {

// Upper bound on the positions one enumeration call hands out. A string of 300 glyphs comes back
// as 128, 128 and 44, with results TRUE, TRUE and FALSE.
constexpr ULONG kGlyphBatch = 128;

LONG ClampLong(std::int64_t v) { return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// The object behind a STROBJ. so has to stay the first member: the registry is given the address
// of the EngString while callers hold the address of so, and the lookup relies on the two being
// equal. The vectors are sized once at creation, because so.pgp and the pgdf pointers point into
// them and a later resize would leave those dangling.
struct EngString {
  STROBJ so{};
  EngFont* font = nullptr;
  std::vector<GLYPHPOS> pos;
  std::vector<GLYPHDEF> defs;
  std::vector<POINTQF> advances;
  std::u16string text;
  std::size_t next = 0;
};

EngString* StringFromObject(STROBJ* pstro) { return RegGet<EngString>(pstro, Kind::String); }

// Shared body of both enumerations, which therefore move the same cursor. The outputs are cleared
// first, so a failed call leaves a zero count and a null pointer.
BOOL Enumerate(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos, bool withGlyphs) {
  if (pc) *pc = 0;
  if (ppgpos) *ppgpos = nullptr;
  EngString* s = StringFromObject(pstro);
  if (!s || !pc || !ppgpos) return FALSE;
  // The inner min keeps the unsigned subtraction from wrapping should the cursor lie past the end.
  std::size_t n = std::min<std::size_t>(kGlyphBatch, s->pos.size() - std::min(s->next, s->pos.size()));
  for (std::size_t i = s->next; i < s->next + n; ++i) {
    // Reset on every pass, so a positions-only pass does not show glyph pointers left by an
    // earlier full one. A glyph the font cannot supply also stays null, and the caller has to test
    // for that.
    s->pos[i].pgdf = nullptr;
    if (withGlyphs) {
      if (GlyphEntry* e = s->font->Glyph(s->pos[i].hg, GlyphNeed::Bits)) {
        s->defs[i].pgb = e->gd.gdf.pgb;
        s->pos[i].pgdf = &s->defs[i];
      }
    }
  }
  *pc = static_cast<ULONG>(n);
  *ppgpos = n ? &s->pos[s->next] : nullptr;
  s->next += n;
  // FALSE arrives together with the last batch, so a caller must use the returned glyphs before
  // testing the result.
  return s->next < s->pos.size() ? TRUE : FALSE;
}

}  // namespace

STROBJ* EngBld_CreateString(FONTOBJ* pfo, LPCWSTR pwsz, ULONG cch, POINTL ptlOrigin, const LONG* pdx,
                            BOOL bGlyphIndices) {
  EngFont* f = FontFromObject(pfo);
  if (!f || (cch && !pwsz) || cch > (1u << 20)) return nullptr;
  auto* s = new (std::nothrow) EngString();
  if (!s) return nullptr;
  s->font = f;
  s->text.assign(pwsz ? pwsz : u"", cch);
  s->pos.resize(cch);
  s->defs.resize(cch);
  s->advances.resize(cch);
  const XFORML& m = f->xform;
  // Unit vector of the baseline on the device. A transform without horizontal extent leaves it at
  // zero, and explicit advances then collapse to zero too.
  double bx = m.eM11, by = m.eM12, bl = std::hypot(bx, by);
  if (bl > 0) {
    bx /= bl;
    by /= bl;
  }
  // The pen runs in sixteenths of a pixel and in 64 bits. Rounding happens on the stored copy
  // alone, so errors do not build up along the string.
  std::int64_t fx = static_cast<std::int64_t>(ptlOrigin.x) * 16, fy = static_cast<std::int64_t>(ptlOrigin.y) * 16;
  for (ULONG i = 0; i < cch; ++i) {
    // A device font's glyphs are its characters, advancing by its average width.
    HGLYPH hg = (bGlyphIndices || !f->file) ? s->text[i] : FontGlyphIndex(*f->file, s->text[i]);
    GlyphEntry* e = f->Glyph(hg, GlyphNeed::Metrics);
    LONG ax = e ? e->gd.ptqD.x.u.HighPart : 0, ay = e ? e->gd.ptqD.y.u.HighPart : 0;
    if (!f->file) {
      double w = MetricsOf(*f)->fwdAveCharWidth;
      ax = static_cast<LONG>(std::lround(w * m.eM11 * 16));
      ay = static_cast<LONG>(std::lround(w * m.eM12 * 16));
    }
    // Caller's widths replace the font's advances and are laid along the baseline: a width of 10
    // on a horizontal line gives ax = 160 and ay = 0.
    if (pdx) {
      ax = static_cast<LONG>(std::lround(pdx[i] * 16 * bx));
      ay = static_cast<LONG>(std::lround(pdx[i] * 16 * by));
    }
    s->pos[i].hg = hg;
    // Adding 8 before the shift rounds to the nearest pixel: 168 (10.5) becomes 11, 167 becomes
    // 10.
    s->pos[i].ptl = POINTL{ClampLong((fx + 8) >> 4), ClampLong((fy + 8) >> 4)};
    s->advances[i].x.u.HighPart = ax;
    s->advances[i].y.u.HighPart = ay;
    fx += ax;
    fy += ay;
  }
  // The background box: the text cell from the origin to the end point, ascent to descent.
  const IFIMETRICS* ifi = MetricsOf(*f);
  double sy = std::hypot(m.eM21, m.eM22);
  double asc = ifi->fwdWinAscender * sy, desc = ifi->fwdWinDescender * sy;
  double ux = -by, uy = bx;  // the upright direction, y down: baseline turned by -90 degrees
  double ox = ptlOrigin.x, oy = ptlOrigin.y, ex = fx / 16.0, ey = fy / 16.0;
  double xs[4] = {ox - ux * asc, ox + ux * desc, ex - ux * asc, ex + ux * desc};
  double ys[4] = {oy - uy * asc, oy + uy * desc, ey - uy * asc, ey + uy * desc};
  // The clamp comes before the cast because converting a double outside the 64-bit range is
  // undefined; ClampLong then narrows the result to a LONG.
  auto toLong = [](double v) { return ClampLong(static_cast<std::int64_t>(std::clamp(v, -4e9, 4e9))); };
  s->so.rclBkGround = RECTL{toLong(std::floor(*std::min_element(xs, xs + 4))), toLong(std::floor(*std::min_element(ys, ys + 4))),
                            toLong(std::ceil(*std::max_element(xs, xs + 4))), toLong(std::ceil(*std::max_element(ys, ys + 4)))};
  s->so.cGlyphs = cch;
  s->so.flAccel = (pdx ? 0 : SO_FLAG_DEFAULT_PLACEMENT) | (by == 0 && bx > 0 ? SO_HORIZONTAL : 0) |
                  (bGlyphIndices ? SO_GLYPHINDEX_TEXTOUT : 0);
  s->so.ulCharInc = 0;
  s->so.pgp = s->pos.empty() ? nullptr : s->pos.data();
  s->so.pwszOrg = s->text.empty() ? nullptr : s->text.data();
  RegAdd(s, Kind::String);
  return &s->so;
}

VOID EngBld_DeleteString(STROBJ* pstro) {
  EngString* s = StringFromObject(pstro);
  if (!s) return;
  // Unregistered before it is freed, so the registry does not keep a dead address. The font is
  // borrowed and stays alive.
  RegRemove(s);
  delete s;
}

VOID STROBJ_vEnumStart(STROBJ* pstro) {
  if (EngString* s = StringFromObject(pstro)) s->next = 0;
}

BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) { return Enumerate(pstro, pc, ppgpos, true); }

BOOL STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  return Enumerate(pstro, pc, ppgpos, false);
}

DWORD STROBJ_dwGetCodePage(STROBJ* pstro) {
  EngString* s = StringFromObject(pstro);
  if (!s) return 0;
  return MetricsOf(*s->font)->jWinCharSet == 2 ? 42 : 1252;
}

BOOL STROBJ_bGetAdvanceWidths(STROBJ* pstro, ULONG iFirst, ULONG c, POINTQF* pptqD) {
  EngString* s = StringFromObject(pstro);
  // Written as a subtraction so that iFirst + c cannot wrap around.
  if (!s || !pptqD || iFirst > s->advances.size() || c > s->advances.size() - iFirst) return FALSE;
  std::copy_n(s->advances.begin() + iFirst, c, pptqD);
  return TRUE;
}

namespace xleng {
bool IsEngineString(STROBJ* pstro) { return StringFromObject(pstro) != nullptr; }
}  // namespace xleng
