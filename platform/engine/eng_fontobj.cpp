// Font object services and the font builders.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/engine/eng_font.h"
#include "platform/engine/eng_registry.h"
#include "plat/engine_builders.h"

using namespace xleng;

namespace {

// The device transform of a font: font units (y down) to pixels, scaled so the em is emPixels
// along the upright axis.
bool FontTransform(const FontFile& f, LONG emPixels, const XFORML* pxform, XFORML& out) {
  // Zero, negative or very large em heights are refused here, so the scale below is positive and
  // bounded.
  if (emPixels <= 0 || emPixels > 100000) return false;
  double upem = FontMetrics(f)->fwdUnitsPerEm;
  // A file that states no usable units per em is treated as having 1000, which keeps the division
  // below defined.
  if (upem <= 0) upem = 1000;
  double s = emPixels / upem;
  XFORML m = pxform ? *pxform : XFORML{1, 0, 0, 1, 0, 0};
  // The second row is where the font's upright axis lands, so its length is the stretch the
  // caller's matrix gives that axis. Dividing it out makes emPixels alone decide the height, while
  // rotation, slant and the width-to-height ratio survive. With 2000 units per em, emPixels 20 and
  // the matrix {2, 0, 0, 1}, s is 0.01 and len is 1, giving 0.02 across and 0.01 down: 20 pixels
  // high, double width. With {3, 0, 0, 3} the 3 cancels and both are 0.01.
  double len = std::hypot(m.eM21, m.eM22);
  // Written as a negation so that a NaN length is refused along with zero.
  if (!(len > 0)) return false;
  double k = s / len;
  // The translation is dropped: a font's transform only shapes glyphs and does not place them.
  out = XFORML{static_cast<FLOATL>(m.eM11 * k), static_cast<FLOATL>(m.eM12 * k), static_cast<FLOATL>(m.eM21 * k),
               static_cast<FLOATL>(m.eM22 * k), 0, 0};
  return true;
}

}  // namespace

// The FONTOBJ returned is a member of the EngFont built here, so it must be released through
// EngBld_DeleteFont and not freed on its own. Null means the file did not load, the size or matrix
// was refused, or no font could be made.
FONTOBJ* EngBld_CreateFontFromFile(const char* pszFile, LONG emPixels, const XFORML* pxform, FLONG flSim, LONG dpi) {
  auto file = LoadFontFile(ResolveFontFile(pszFile));
  if (!file) return nullptr;
  XFORML m;
  if (!FontTransform(*file, emPixels, pxform, m)) return nullptr;
  EngFont* f = NewFont(file, m, flSim, dpi);
  return f ? &f->fo : nullptr;
}

// Bold and italic only steer the choice of file. The simulation flags passed on are 0, so a face
// without such a file is not emboldened or slanted here.
FONTOBJ* EngBld_CreateFontFromFace(LPCWSTR pwszFace, BOOL bBold, BOOL bItalic, LONG emPixels, const XFORML* pxform,
                                   LONG dpi) {
  std::u16string face = pwszFace ? std::u16string(pwszFace) : std::u16string(u"Arial");
  std::string path = FindFontFileForFace(face, bBold != 0, bItalic != 0);
  return EngBld_CreateFontFromFile(path.c_str(), emPixels, pxform, 0, dpi);
}

// The text returned lives in a per-thread string: it holds until the same thread calls again with
// a face name, so a caller that needs it longer must copy it.
const char* EngBld_FindFontFile(LPCWSTR pwszFace, BOOL bBold, BOOL bItalic) {
  static thread_local std::string last;
  if (!pwszFace) return nullptr;
  last = FindFontFileForFace(pwszFace, bBold != 0, bItalic != 0);
  return last.empty() ? nullptr : last.c_str();
}

VOID EngBld_DeleteFont(FONTOBJ* pfo) { FreeFont(FontFromObject(pfo)); }

// Returns 1 or 0 whatever cGlyph asks for, and looks only at phg[0]; a caller with several glyphs
// has to loop. The record handed back belongs to the font's strike and must not be freed.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  EngFont* f = FontFromObject(pfo);
  if (!f || !phg || !ppvGlyph || cGlyph == 0) return 0;
  if (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ) return 0;
  // One glyph a call: the record stays valid until the font is released.
  GlyphEntry* e = f->Glyph(phg[0], iMode == FO_PATHOBJ ? GlyphNeed::Outline : GlyphNeed::Bits);
  if (!e) return 0;
  // A glyph can be realised and still have no outline. Reporting 0 keeps the caller from reading a
  // null path out of gdPath.
  if (iMode == FO_PATHOBJ && !e->path) return 0;
  *ppvGlyph = iMode == FO_PATHOBJ ? &e->gdPath : &e->gd;
  return 1;
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  EngFont* f = FontFromObject(pfo);
  return f ? const_cast<IFIMETRICS*>(MetricsOf(*f)) : nullptr;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  EngFont* f = FontFromObject(pfo);
  return f && f->xo ? &f->xo->xo : nullptr;
}

// Copies at most cjSize bytes, so a caller with a shorter structure gets its leading fields only,
// while cjThis still states the full size.
VOID FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi) {
  EngFont* f = FontFromObject(pfo);
  if (!f || !pfi || cjSize == 0) return;
  FONTINFO fi{};
  fi.cjThis = sizeof(FONTINFO);
  fi.flCaps = f->file ? FO_OUTLINE_CAPABLE : FO_DEVICE_FONT;
  fi.cGlyphsSupported = f->file ? FontGlyphSet(*f->file)->cGlyphsSupported : 0;
  const IFIMETRICS* m = MetricsOf(*f);
  // Pixels per font unit along each font axis, taken as row lengths so that a rotated transform
  // measures the same as an upright one.
  double sx = std::hypot(f->xform.eM11, f->xform.eM12), sy = std::hypot(f->xform.eM21, f->xform.eM22);
  double w = (m->rclFontBox.right - m->rclFontBox.left) * sx + 2, h = (m->rclFontBox.top - m->rclFontBox.bottom) * sy + 2;
  double area = std::max(w, h) * std::max(w, h);  // any rotation fits
  // Bytes a row times rows, plus the GLYPHBITS header, for a square of the larger side. A side of
  // 40 pixels gives ceil(40 / 8 + 1) = 6 bytes by 40 rows, 240 bytes before the header.
  fi.cjMaxGlyph1 = static_cast<ULONG>(std::ceil(std::sqrt(area) / 8 + 1) * std::ceil(std::sqrt(area)) + sizeof(GLYPHBITS));
  // The deeper formats scale the one-bit figure, header included, so they come out slightly above
  // the plain product.
  fi.cjMaxGlyph4 = fi.cjMaxGlyph1 * 4;
  fi.cjMaxGlyph8 = fi.cjMaxGlyph1 * 8;
  fi.cjMaxGlyph32 = fi.cjMaxGlyph1 * 32;
  std::memcpy(pfi, &fi, std::min<ULONG>(cjSize, sizeof(fi)));
}

PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  EngFont* f = FontFromObject(pfo);
  // Cleared before any check, so each failure leaves a length of 0 beside the null pointer.
  if (pcjFile) *pcjFile = 0;
  // Only TrueType outlines are handed out: the callers read 'glyf' data from the file.
  if (!f || !f->file || FontIsCff(*f->file)) return nullptr;
  const std::vector<BYTE>& b = FontBytes(*f->file);
  if (pcjFile) *pcjFile = static_cast<ULONG>(b.size());
  // Points into the loaded file's own bytes, not a copy: the caller must neither write to them nor
  // free them.
  return const_cast<BYTE*>(b.data());
}

// Meant to be called twice: with a null phg for the count, then with an array that has room for
// every glyph of every run. Handles come out in run order.
ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  EngFont* f = FontFromObject(pfo);
  if (!f || !f->file) return 0;
  const FD_GLYPHSET* gs = FontGlyphSet(*f->file);
  if (phg) {
    ULONG k = 0;
    for (ULONG r = 0; r < gs->cRuns; ++r)
      for (ULONG i = 0; i < gs->awcrun[r].cGlyphs; ++i) phg[k++] = gs->awcrun[r].phg[i];
  }
  return gs->cGlyphsSupported;
}

FD_GLYPHATTR* FONTOBJ_pQueryGlyphAttrs(FONTOBJ* pfo, ULONG iMode) {
  EngFont* f = FontFromObject(pfo);
  if (!f || !f->file || !f->strike || iMode != FO_ATTR_MODE_ROTATE) return nullptr;
  // Fonts realised the same way can share a strike, so two threads could otherwise build this
  // table at once.
  std::lock_guard<std::mutex> g(FontLock());
  std::vector<BYTE>& attrs = f->strike->glyphAttrs;
  if (attrs.empty()) {
    ULONG n = FontGlyphCount(*f->file);
    // One bit a glyph, rounded up to whole bytes, plus one spare: 10 glyphs take 2 + 1 bytes after
    // the header.
    std::size_t size = offsetof(FD_GLYPHATTR, aGlyphAttr) + (n + 7) / 8 + 1;
    attrs.assign(size, 0);  // no glyph of a horizontal face is turned
    auto* a = reinterpret_cast<FD_GLYPHATTR*>(attrs.data());
    a->cjThis = static_cast<ULONG>(size);
    a->cGlyphs = n;
    a->iMode = FO_ATTR_MODE_ROTATE;
  }
  return reinterpret_cast<FD_GLYPHATTR*>(attrs.data());
}

FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* pfo) {
  EngFont* f = FontFromObject(pfo);
  return f && f->file ? const_cast<FD_GLYPHSET*>(FontGlyphSet(*f->file)) : nullptr;
}

FONTOBJ* EngBld_CreateDeviceFont(ULONG iFace, const IFIMETRICS* pifi, LONG emPixels, const XFORML* pxform, LONG dpi) {
  // The size the metrics claim for themselves is bounded on both sides because NewDeviceFont
  // copies them. Face number 0 is refused.
  if (!pifi || iFace == 0 || pifi->cjThis < sizeof(IFIMETRICS) || pifi->cjThis > (1u << 20)) return nullptr;
  if (pifi->fwdUnitsPerEm <= 0 || emPixels <= 0 || emPixels > 100000) return nullptr;
  // The same scaling as FontTransform, but from the driver's metrics and with no fallback for
  // missing units per em, which were refused above.
  double s = static_cast<double>(emPixels) / pifi->fwdUnitsPerEm;
  XFORML m = pxform ? *pxform : XFORML{1, 0, 0, 1, 0, 0};
  double len = std::hypot(m.eM21, m.eM22);
  if (!(len > 0)) return nullptr;
  double k = s / len;
  XFORML x{static_cast<FLOATL>(m.eM11 * k), static_cast<FLOATL>(m.eM12 * k), static_cast<FLOATL>(m.eM21 * k),
           static_cast<FLOATL>(m.eM22 * k), 0, 0};
  EngFont* f = NewDeviceFont(pifi, x, dpi);
  if (!f) return nullptr;
  f->fo.iFace = iFace;
  return &f->fo;
}
