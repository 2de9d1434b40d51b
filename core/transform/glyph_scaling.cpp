/*
 * Redraws glyphs as 1-bit bitmaps at the size a scaled page needs. GLS_BeginString hangs a record
 * on the page transform and GLS_AppendPositions adds glyph positions to it. GLS_ScaleGlyph then
 * measures the font once per record, draws the glyph through GDI and leaves the result in the font
 * wrapper. GLS_EndFont frees both the record and that result, so a glyph can be scaled only
 * between the begin and end calls.
 */
#include "core/transform/glyph_scaling.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/transform/page_transform.h"
#include "contracts/services/service_objects.h"
#include "core/transform/wrapped_objects.h"
#include "plat/heap.h"
#include "plat/usergdi.h"
#include "core/services/service_providers.h"

namespace {

// Both constants are single-precision values widened to double; they depart from the true numbers
// at the eighth digit.
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kPi = 3.1415927410125732;
constexpr LONG kBoldWeight = 700;
constexpr BYTE kOutPrecision = 7;
// Doubles as the sign that the LOGFONTW is filled in: a zeroed record has quality 0, so
// RenderFromFont builds it on first use.
constexpr BYTE kQualityBuilt = 2;
constexpr USHORT kMarginLarge = 10;
constexpr USHORT kMarginSmall = 6;
constexpr USHORT kMarginUnknown = 1;

// Working state for one string, allocated zeroed. It owns pgp and pjBits; the other pointers are
// borrowed. A null pifi means the font has not been measured yet.
struct GlyphPositionRecord {
  STROBJ* pstro;
  FONTOBJ* pfo;
  FontWrapHeader* pHeader;
  HGLYPH* phg;
  GLYPHPOS* pgp;
  ULONG cgp;
  ULONG cgpRoom;
  GLYPHDATA* pgd;
  IFIMETRICS* pifi;
  XFORMOBJ* pxo;
  XFORML xform;
  LOGFONTW lf;
  BYTE* pjBits;
  // cbCapacity is what pjBits holds, cbSize what the current glyph needs. The buffer is reused and
  // replaced only when a larger glyph comes.
  ULONG cbCapacity;
  ULONG cbSize;
  LONG lRowBytes;
  LONG cx;
  LONG cy;
  RECTL rclClip;
  LONG lFontWidth;
  LONG lFontHeight;
  USHORT wEscapement;
  double angle;
  double scale;
  double fontScale;
  USHORT wMargin;
};

HANDLE Heap() { return QIF_DriverHeap(); }

GlyphPositionRecord* RecordOf(PageTransform* pxf) { return static_cast<GlyphPositionRecord*>(pxf->pGlyphPositions); }

void FreeRecord(PageTransform* pxf) {
  GlyphPositionRecord* r = RecordOf(pxf);
  if (r == nullptr) return;
  if (r->pgp != nullptr) HeapFree(Heap(), 0, r->pgp);
  if (r->pjBits != nullptr) HeapFree(Heap(), 0, r->pjBits);
  HeapFree(Heap(), 0, r);
  pxf->pGlyphPositions = nullptr;
}

// True for an upright, unmirrored font with the same scale on both axes. The comparison is exact,
// so the slightest rotation or shear counts as not uniform.
bool Uniform(const XFORML& m) { return m.eM11 == m.eM22 && m.eM11 > 0 && m.eM12 == 0 && m.eM21 == 0; }

bool Prepare(GlyphPositionRecord* r, const PageTransform* pxf) {
  FONTOBJ* source = static_cast<FONTOBJ*>(XF_SourceOf(r->pfo));
  r->pifi = FONTOBJ_pifi(source);
  if (r->pifi == nullptr) return false;
  r->scale = static_cast<double>(pxf->eScale / 100.0f);
  // eScale is a percentage: 50 gives a scale of 0.5, and a differing resolution doubles that to a
  // font scale of 1.0.
  r->fontScale = pxf->bResolutionDiffers ? 2.0 * r->scale : r->scale;
  r->pxo = FONTOBJ_pxoGetXform(source);
  r->xform = {1, 0, 0, 1, 0, 0};
  if (r->pxo != nullptr) XFORMOBJ_iGetXform(r->pxo, &r->xform);
  const XFORML& m = r->xform;
  // The negated angle is wrapped into one turn before it becomes tenths of a degree. With eM11 = 0
  // and eM12 = 1 it is -pi/2, wraps to 3pi/2 and yields an escapement of 2700. The second test
  // catches a tiny negative angle that rounds up to a full turn.
  double angle = -std::atan2(static_cast<double>(m.eM12), static_cast<double>(m.eM11));
  if (angle < 0) angle += kTwoPi;
  if (angle >= kTwoPi) angle -= kTwoPi;
  r->angle = angle;
  r->wEscapement = static_cast<USHORT>(static_cast<LONG>(angle * 180 * 10 / kPi));
  const double lenX = std::sqrt(static_cast<double>(m.eM11) * m.eM11 + static_cast<double>(m.eM12) * m.eM12);
  const double lenY = std::sqrt(static_cast<double>(m.eM21) * m.eM21 + static_cast<double>(m.eM22) * m.eM22);
  // Rounded at the scaled size: rounding up before scaling would draw every glyph a pixel or
  // more too large.
  r->lFontWidth = static_cast<LONG>(r->pifi->fwdAveCharWidth * lenX * r->fontScale + 0.5);
  r->lFontHeight = static_cast<LONG>(r->pifi->fwdUnitsPerEm * lenY * r->fontScale + 0.5);
  USHORT margin = 0;
  // Only a shrunken, uniform font gets a margin. An em of 300 pixels at 600 dpi is 36 points and
  // gets 6; one of 100 pixels is 12 points and gets 10. At 300 dpi or less it is 10 whatever the
  // size.
  if (r->scale < 1.0 && Uniform(m)) {
    const LONG dpi = source->sizLogResPpi.cx;
    if (dpi > 0) {
      const double points = r->pifi->fwdUnitsPerEm * lenY * 72.0 / dpi;
      margin = points > 24 && dpi > 300 ? kMarginSmall : kMarginLarge;
    } else {
      margin = kMarginUnknown;
    }
  }
  r->wMargin = margin;
  r->pHeader->wCorrection = margin;
  return true;
}

void BuildLogFont(GlyphPositionRecord* r) {
  LOGFONTW& lf = r->lf;
  const IFIMETRICS* m = r->pifi;
  lf = {};
  // A negative height makes GDI match the em height instead of the cell height, in keeping with
  // the units-per-em value it was computed from.
  lf.lfHeight = -r->lFontHeight;
  lf.lfWidth = r->lFontWidth;
  lf.lfEscapement = lf.lfOrientation = r->wEscapement;
  lf.lfWeight = (r->pfo->flFontType & FO_SIM_BOLD) ? kBoldWeight : m->usWinWeight;
  lf.lfItalic = (r->pfo->flFontType & FO_SIM_ITALIC) ? 1 : 0;
  lf.lfUnderline = (m->fsSelection & FM_SEL_UNDERSCORE) ? 1 : 0;
  lf.lfStrikeOut = (m->fsSelection & FM_SEL_STRIKEOUT) ? 1 : 0;
  lf.lfCharSet = m->jWinCharSet;
  lf.lfOutPrecision = kOutPrecision;
  lf.lfClipPrecision = 0;
  lf.lfQuality = kQualityBuilt;
  lf.lfPitchAndFamily = m->jWinPitchAndFamily;
  // The face name lies at a byte offset from the start of the metrics. Copying stops at a null, at
  // the end of the structure or after LF_FACESIZE - 1 characters, and the cleared LOGFONTW
  // supplies the terminator.
  if (m->dpwszFaceName > 0 && static_cast<ULONG>(m->dpwszFaceName) < m->cjThis) {
    const auto* face = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(m) + m->dpwszFaceName);
    const SIZE_T room = (m->cjThis - static_cast<ULONG>(m->dpwszFaceName)) / sizeof(WCHAR);
    for (SIZE_T i = 0; i < LF_FACESIZE - 1 && i < room && face[i] != 0; ++i) lf.lfFaceName[i] = face[i];
  }
}

// The character of the string whose position names the glyph; false when none does.
bool CharacterOf(const GlyphPositionRecord* r, HGLYPH hg, WCHAR* pch) {
  if (r->pstro == nullptr || r->pstro->pwszOrg == nullptr) return false;
  // Position i belongs to character i of the string, so the search must stay within both counts. A
  // repeated glyph yields its first character.
  for (ULONG i = 0; i < r->cgp && i < r->pstro->cGlyphs; ++i) {
    if (r->pgp[i].hg == hg) {
      *pch = r->pstro->pwszOrg[i];
      return true;
    }
  }
  return false;
}

bool RenderFromFont(GlyphPositionRecord* r, HDC hdc, HGLYPH hg) {
  WCHAR ch = 0;
  if (!CharacterOf(r, hg, &ch)) return false;
  if (r->lf.lfQuality != kQualityBuilt) BuildLogFont(r);
  HFONT font = CreateFontIndirectW(&r->lf);
  if (font == nullptr) return false;
  HGDIOBJ old = SelectObject(hdc, font);
  const bool glyphIndex = (r->pstro->flAccel & SO_GLYPHINDEX_TEXT) != 0;
  GLYPHMETRICS gm{};
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  // With no buffer this call only fetches the metrics, whose origin places the ink below. The font
  // must already be selected.
  GetGlyphOutlineW(hdc, ch, glyphIndex ? (GGO_GLYPH_INDEX | GGO_BITMAP) : GGO_BITMAP, &gm, 0, nullptr, &identity);
  TEXTMETRICW tm{};
  bool ok = GetTextMetricsW(hdc, &tm) != FALSE && SetBkMode(hdc, TRANSPARENT) != 0;
  if (ok) {
    // Shifts the text so its ink starts at the bitmap's corner. At angle 0 with ascent 40 and
    // glyph origin (3, 30), x is -3 and y is -10: the baseline falls on row 30 and the ink's top
    // on row 0.
    const INT x = -(static_cast<INT>(std::ceil(std::sin(r->angle) * tm.tmAscent)) + gm.gmptGlyphOrigin.x);
    const INT y = gm.gmptGlyphOrigin.y - static_cast<INT>(std::ceil(std::cos(r->angle) * tm.tmAscent));
    RECT clip = {r->rclClip.left, r->rclClip.top, r->rclClip.right, r->rclClip.bottom};
    ok = ExtTextOutW(hdc, x, y, ETO_CLIPPED | (glyphIndex ? ETO_GLYPH_INDEX : 0), &clip, &ch, 1, nullptr) != FALSE;
  }
  // The font has to leave the device context before it can be deleted.
  SelectObject(hdc, old);
  if (!DeleteObject(font)) ok = false;
  return ok;
}

struct MonoInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[2];
};

MonoInfo MonoHeader(LONG cx, LONG cy) {
  MonoInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = cx;
  // A negative height makes the rows run top-down, the order in which glyph rows are stored.
  info.header.biHeight = -cy;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = info.header.biClrImportant = 2;
  info.colors[0] = {0xFF, 0xFF, 0xFF, 0};
  info.colors[1] = {0, 0, 0, 0};
  return info;
}

bool StretchEngineBitmap(GlyphPositionRecord* r, HDC hdc) {
  const GLYPHBITS* gb = r->pgd->gdf.pgb;
  if (gb == nullptr) return false;
  const LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
  if (cx <= 0 || cy <= 0) return false;
  // Glyph rows are packed to whole bytes, while GDI expects DIB rows in multiples of four: a width
  // of 10 takes 2 bytes in and 4 out.
  const SIZE_T rowIn = static_cast<SIZE_T>((cx + 7) / 8), rowOut = (rowIn + 3) & ~static_cast<SIZE_T>(3);
  auto* rows = static_cast<BYTE*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, rowOut * static_cast<SIZE_T>(cy)));
  if (rows == nullptr) return false;
  for (LONG y = 0; y < cy; ++y) std::memcpy(rows + rowOut * y, gb->aj + rowIn * y, rowIn);
  MonoInfo info = MonoHeader(cx, cy);
  const INT result = StretchDIBits(hdc, 0, 0, r->cx, r->cy, 0, 0, cx, cy, rows,
                                   reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
  HeapFree(Heap(), 0, rows);
  return static_cast<DWORD>(result) != GDI_ERROR;
}

bool Render(GlyphPositionRecord* r, HGLYPH hg) {
  // The width is padded to a multiple of 32 pixels, so the bitmap's rows have the same length as
  // those in pjBits.
  HBITMAP bitmap = CreateBitmap(r->lRowBytes * 8, r->cy, 1, 1, nullptr);
  if (bitmap == nullptr) return false;
  HDC hdc = CreateCompatibleDC(nullptr);
  if (hdc == nullptr) {
    DeleteObject(bitmap);
    return false;
  }
  HGDIOBJ old = SelectObject(hdc, bitmap);
  const UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
  std::memset(r->pjBits, 0xFF, r->cbCapacity);
  SetBitmapBits(bitmap, r->cbSize, r->pjBits);
  // Redrawing from the font gives true outlines at the new size, but handles only uniform
  // transforms; otherwise the engine's own bitmap is stretched.
  bool ok = Uniform(r->xform) ? RenderFromFont(r, hdc, hg) : StretchEngineBitmap(r, hdc);
  if (ok) {
    MonoInfo info = MonoHeader(r->cx, r->cy);
    ok = GetDIBits(hdc, bitmap, 0, static_cast<UINT>(r->cy), r->pjBits, reinterpret_cast<BITMAPINFO*>(&info),
                   DIB_RGB_COLORS) != 0;
    if (ok) {
      // Ink is drawn black on a white fill, and the complement turns it into set bits. Bytes
      // beyond the current glyph go from 0xFF to zero.
      for (ULONG i = 0; i < r->cbCapacity; ++i) r->pjBits[i] = static_cast<BYTE>(~r->pjBits[i]);
    }
  }
  if (SetTextAlign(hdc, align) == GDI_ERROR) ok = false;
  SelectObject(hdc, old);
  DeleteObject(bitmap);
  DeleteDC(hdc);
  return ok;
}

// The bits freed here are the wrapper's own: GLS_ScaleGlyph replaces the pointer copied from GDI's
// glyph data before storing the structure.
void FreeScaled(FontWrapHeader* pHeader) {
  if (pHeader->pgdScaled == nullptr) return;
  if (pHeader->pgdScaled->gdf.pgb != nullptr) HeapFree(Heap(), 0, pHeader->pgdScaled->gdf.pgb);
  HeapFree(Heap(), 0, pHeader->pgdScaled);
  pHeader->pgdScaled = nullptr;
}

}  // namespace

bool GLS_InForce(const PageTransform* pxf) {
  return pxf != nullptr && (XF_IsScaled(pxf->eScale) || pxf->bResolutionDiffers);
}

BOOL GLS_BeginString(PageTransform* pxf, STROBJ* pstro) {
  if (!GLS_InForce(pxf)) return TRUE;
  if (pstro == nullptr) return FALSE;
  FreeRecord(pxf);
  auto* r = static_cast<GlyphPositionRecord*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, sizeof(GlyphPositionRecord)));
  if (r == nullptr) return FALSE;
  // Attached before the positions are allocated, so that FreeRecord can undo everything if that
  // fails.
  pxf->pGlyphPositions = r;
  r->pstro = pstro;
  r->cgpRoom = pstro->cGlyphs;
  if (pstro->cGlyphs != 0) {
    r->pgp = static_cast<GLYPHPOS*>(
        HeapAlloc(Heap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(pstro->cGlyphs) * sizeof(GLYPHPOS)));
    if (r->pgp == nullptr) {
      FreeRecord(pxf);
      return FALSE;
    }
    // Positions the string already carries are taken at once and fill the record; otherwise it
    // starts empty for GLS_AppendPositions.
    if (pstro->pgp != nullptr) {
      std::memcpy(r->pgp, pstro->pgp, static_cast<SIZE_T>(pstro->cGlyphs) * sizeof(GLYPHPOS));
      r->cgp = pstro->cGlyphs;
    }
  }
  return TRUE;
}

void GLS_AppendPositions(PageTransform* pxf, const GLYPHPOS* pgp, ULONG c) {
  GlyphPositionRecord* r = pxf != nullptr ? RecordOf(pxf) : nullptr;
  if (r == nullptr || pgp == nullptr || r->pgp == nullptr) return;
  // The record holds the string's glyph count; a string that enumerates more keeps the first.
  const ULONG take = c < r->cgpRoom - r->cgp ? c : r->cgpRoom - r->cgp;
  std::memcpy(r->pgp + r->cgp, pgp, static_cast<SIZE_T>(take) * sizeof(GLYPHPOS));
  r->cgp += take;
}

// Returns 1 with the scaled glyph in *ppgdOut, or 0 with that pointer untouched. The glyph belongs
// to the wrapper and lasts until the next successful scaling or GLS_EndFont, so callers must not
// keep or free it.
ULONG GLS_ScaleGlyph(FontWrapHeader* pHeader, HGLYPH* phg, GLYPHDATA* pgdGdi, GLYPHDATA** ppgdOut) {
  if (pHeader == nullptr || pHeader->head.pContext == nullptr || pgdGdi == nullptr || ppgdOut == nullptr) return 0;
  PageTransform* pxf = &pHeader->head.pContext->xf;
  GlyphPositionRecord* r = RecordOf(pxf);
  if (r == nullptr) return 0;
  r->pfo = static_cast<FONTOBJ*>(pHeader->pfoCopy);
  r->pHeader = pHeader;
  r->phg = phg;
  r->pgd = pgdGdi;
  if (r->pifi == nullptr && !Prepare(r, pxf)) return 0;

  const RECTL& ink = pgdGdi->rclInk;
  // The edges are counted inclusively: ink from 0 to 9 is 10 pixels, which at font scale 0.5 gives
  // 5, plus a margin of 10 makes 15.
  r->cx = static_cast<LONG>(std::ceil((static_cast<double>(ink.right) - ink.left + 1) * r->fontScale)) + r->wMargin;
  r->cy = static_cast<LONG>(std::ceil((static_cast<double>(ink.bottom) - ink.top + 1) * r->fontScale)) + r->wMargin;
  // The limit of 16384 per side keeps the buffer at 32 MB or less, well within the ULONG size.
  if (r->cx <= 0 || r->cy <= 0 || r->cx > 0x4000 || r->cy > 0x4000) return 0;
  r->lRowBytes = ((r->cx + 31) & ~31) / 8;
  r->cbSize = static_cast<ULONG>(r->lRowBytes) * static_cast<ULONG>(r->cy);
  if (r->cbSize > r->cbCapacity) {
    if (r->pjBits != nullptr) HeapFree(Heap(), 0, r->pjBits);
    r->pjBits = static_cast<BYTE*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, r->cbSize));
    r->cbCapacity = r->pjBits != nullptr ? r->cbSize : 0;
    if (r->pjBits == nullptr) return 0;
  }
  r->rclClip = {0, 0, r->cx, r->cy};
  if (!Render(r, phg != nullptr ? *phg : pgdGdi->hg)) return 0;

  // The previous glyph is dropped only once the new one has been drawn, so a failed drawing leaves
  // it intact.
  FreeScaled(pHeader);
  auto* gd = static_cast<GLYPHDATA*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, sizeof(GLYPHDATA)));
  const SIZE_T rowOut = static_cast<SIZE_T>((r->cx + 7) / 8);
  auto* gb = static_cast<GLYPHBITS*>(
      HeapAlloc(Heap(), HEAP_ZERO_MEMORY, offsetof(GLYPHBITS, aj) + rowOut * static_cast<SIZE_T>(r->cy) + 4));
  if (gd == nullptr || gb == nullptr) {
    if (gd != nullptr) HeapFree(Heap(), 0, gd);
    if (gb != nullptr) HeapFree(Heap(), 0, gb);
    return 0;
  }
  *gd = *pgdGdi;
  gb->ptlOrigin = {ink.left, ink.top};
  gb->sizlBitmap = {r->cx, r->cy};
  // Strips the row padding: a width of 15 occupies 4 bytes per row in pjBits but 2 in the glyph.
  for (LONG y = 0; y < r->cy; ++y)
    std::memcpy(gb->aj + rowOut * y, r->pjBits + static_cast<SIZE_T>(r->lRowBytes) * y, rowOut);
  gd->gdf.pgb = gb;
  pHeader->pgdScaled = gd;
  *ppgdOut = gd;
  return 1;
}

void GLS_EndFont(FontWrapHeader* pHeader) {
  if (pHeader == nullptr || pHeader->head.pContext == nullptr) return;
  PageTransform* pxf = &pHeader->head.pContext->xf;
  if (!GLS_InForce(pxf)) return;
  FreeScaled(pHeader);
  FreeRecord(pxf);
}
