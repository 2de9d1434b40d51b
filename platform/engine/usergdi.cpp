// User-mode graphics over the engine: memory device contexts drawing into engine bitmaps with
// the engine's font layer.
#include "plat/usergdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "platform/engine/eng_bitmap.h"
#include "platform/engine/eng_color.h"
#include "platform/engine/eng_font.h"
#include "platform/engine/eng_surface.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"

using namespace xleng;

// State behind an HDC; the handle is the pointer to this struct. The context owns only
// stockBitmap. The selected bitmap and font are borrowed, and DeleteDC leaves them to the caller.
struct XlUserDC {
  HBITMAP bitmap = nullptr;
  HBITMAP stockBitmap = nullptr;  // the 1 x 1 bitmap a new context holds
  HFONT font = nullptr;
  UINT align = TA_LEFT | TA_TOP;
  INT bkMode = OPAQUE;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
};

// Behind an HFONT; it owns pfo, which DeleteObject releases together with the struct.
struct XlUserFont {
  LOGFONTW lf{};
  FONTOBJ* pfo = nullptr;
};

namespace {

// Guards the three handle sets and is held only around a lookup, insert or erase. It is not
// recursive, so code holding it must not call IsDC, IsFont, IsBitmap or any function here that
// uses them.
std::mutex g_userLock;
// The live handles of each kind. Since a handle is looked up by value before it is used, a stale
// or foreign pointer is rejected without being dereferenced.
std::set<const void*> g_dcs, g_fonts, g_bitmaps;

bool IsDC(HDC h) {
  std::lock_guard<std::mutex> g(g_userLock);
  return h && g_dcs.count(h);
}
bool IsFont(const void* h) {
  std::lock_guard<std::mutex> g(g_userLock);
  return h && g_fonts.count(h);
}
bool IsBitmap(const void* h) {
  std::lock_guard<std::mutex> g(g_userLock);
  return h && g_bitmaps.count(h);
}

SURFOBJ* BitmapSurface(HBITMAP h) { return EngLockSurface(reinterpret_cast<HSURF>(h)); }

// Rows of device bitmaps are padded to 16 bits.
std::size_t DdbRowBytes(LONG cx, int bpp) { return ((static_cast<std::size_t>(cx) * bpp + 15) / 16) * 2; }

// A COLORREF has red in its low byte, while the engine palettes here have it in the high one, so
// red and blue change places: 0x0000FF becomes 0xFF0000.
ULONG RgbFromColorref(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Checks the font as well as the context, because the selected font may have been deleted since it
// was selected; that case, like a context with no font yet, gives null.
const EngFont* DCFont(HDC hdc) {
  if (!IsDC(hdc) || !IsFont(hdc->font)) return nullptr;
  return FontFromObject(hdc->font->pfo);
}

}  // namespace

// The reference context is ignored. The stock bitmap is made before the lock is taken, since
// CreateBitmap takes the same lock.
HDC CreateCompatibleDC(HDC) {
  auto* dc = new (std::nothrow) XlUserDC();
  if (!dc) return nullptr;
  dc->stockBitmap = CreateBitmap(1, 1, 1, 1, nullptr);
  dc->bitmap = dc->stockBitmap;
  std::lock_guard<std::mutex> g(g_userLock);
  g_dcs.insert(dc);
  return dc;
}

BOOL DeleteDC(HDC hdc) {
  if (!IsDC(hdc)) return FALSE;
  {
    // The handle leaves the set first, so later lookups refuse it, and the lock is dropped before
    // DeleteObject, which takes it again.
    std::lock_guard<std::mutex> g(g_userLock);
    g_dcs.erase(hdc);
  }
  DeleteObject(hdc->stockBitmap);
  delete hdc;
  return TRUE;
}

// The sets decide what kind of object h is. The previous object is returned so that the caller can
// put it back.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  if (!IsDC(hdc) || !h) return nullptr;
  if (IsFont(h)) {
    HGDIOBJ old = hdc->font;
    hdc->font = static_cast<HFONT>(h);
    // A new context has no font, so the first selection returns the new font itself; null is thus
    // left to mean failure.
    return old ? old : h;
  }
  if (IsBitmap(h)) {
    HGDIOBJ old = hdc->bitmap;
    hdc->bitmap = static_cast<HBITMAP>(h);
    return old;
  }
  return nullptr;
}

// Works for fonts and bitmaps only. The handle is taken out of its set before the object is freed,
// so a second delete finds nothing and returns FALSE.
BOOL DeleteObject(HGDIOBJ ho) {
  if (IsFont(ho)) {
    auto* f = static_cast<XlUserFont*>(ho);
    {
      std::lock_guard<std::mutex> g(g_userLock);
      g_fonts.erase(ho);
    }
    EngBld_DeleteFont(f->pfo);
    delete f;
    return TRUE;
  }
  if (IsBitmap(ho)) {
    {
      std::lock_guard<std::mutex> g(g_userLock);
      g_bitmaps.erase(ho);
    }
    return EngDeleteSurface(reinterpret_cast<HSURF>(ho));
  }
  return FALSE;
}

HBITMAP CreateBitmap(INT nWidth, INT nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits) {
  // Translates the depth to an engine format; 0 marks a depth that is not supported and is refused
  // below.
  ULONG fmt = nBitCount == 1 ? BMF_1BPP : nBitCount == 4 ? BMF_4BPP : nBitCount == 8 ? BMF_8BPP
            : nBitCount == 16 ? BMF_16BPP : nBitCount == 24 ? BMF_24BPP : nBitCount == 32 ? BMF_32BPP : 0;
  if (nPlanes != 1 || fmt == 0 || nWidth <= 0 || nHeight <= 0) return nullptr;
  HBITMAP h = EngCreateBitmap(SIZEL{nWidth, nHeight}, 0, fmt, BMF_TOPDOWN, nullptr);
  if (!h) return nullptr;
  {
    // This block ends before SetBitmapBits runs, which looks the new handle up under the same lock
    // and would otherwise deadlock.
    std::lock_guard<std::mutex> g(g_userLock);
    g_bitmaps.insert(h);
  }
  if (lpBits)
    SetBitmapBits(h, static_cast<DWORD>(DdbRowBytes(nWidth, static_cast<int>(nBitCount)) * nHeight), lpBits);
  return h;
}

// Copies whole rows from the top down and ignores a partial row at the end. The result counts
// source bytes with their padding: a 10-pixel 1-bit row takes 2 bytes, so cb 5 fills two rows and
// returns 4.
LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const VOID* pvBits) {
  if (!IsBitmap(hbm) || !pvBits) return 0;
  View v;
  if (!ViewOf(BitmapSurface(hbm), v)) return 0;
  // Source rows are padded to 16 bits, which need not match the surface's own spacing, so the rows
  // are copied one by one and only their pixel bytes are taken.
  std::size_t rb = DdbRowBytes(v.cx, v.bpp), done = 0;
  const BYTE* p = static_cast<const BYTE*>(pvBits);
  for (LONG y = 0; y < v.cy && done + rb <= cb; ++y, done += rb)
    std::memcpy(v.Row(y), p + done, static_cast<std::size_t>(RowBytes(v.cx, v.bpp)));
  return static_cast<LONG>(done);
}

// The reverse of SetBitmapBits with the same row layout and the same whole-row rule; a buffer
// smaller than one row returns 0.
LONG GetBitmapBits(HBITMAP hbm, LONG cb, LPVOID lpvBits) {
  if (!IsBitmap(hbm) || !lpvBits || cb <= 0) return 0;
  View v;
  if (!ViewOf(BitmapSurface(hbm), v)) return 0;
  std::size_t rb = DdbRowBytes(v.cx, v.bpp), done = 0;
  auto* p = static_cast<BYTE*>(lpvBits);
  for (LONG y = 0; y < v.cy && done + rb <= static_cast<std::size_t>(cb); ++y, done += rb) {
    // Clears the row first so that its padding bytes reach the caller as zeros.
    std::memset(p + done, 0, rb);
    std::memcpy(p + done, v.Row(y), static_cast<std::size_t>(RowBytes(v.cx, v.bpp)));
  }
  return static_cast<LONG>(done);
}

// Fills in the header and, up to 8 bits, the colour table, then converts the requested lines if
// there is a buffer. The caller's BITMAPINFO must have room for the full table, 256 entries at 8
// bits. The width always comes from the bitmap, and the usage argument is ignored.
INT GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT) {
  if (!IsDC(hdc) || !IsBitmap(hbm) || !lpbmi) return 0;
  SURFOBJ* pso = BitmapSurface(hbm);
  View v;
  if (!ViewOf(pso, v)) return 0;
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  // A zero biBitCount asks for the bitmap's own depth. A 16-bit bitmap must therefore name another
  // depth, as 16 is refused below.
  int bpp = h.biBitCount ? h.biBitCount : v.bpp;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
  LONG width = v.cx;
  // The sign of the caller's height picks the line order and has to be read before biHeight is
  // overwritten.
  bool topDown = h.biHeight < 0;
  // DIB rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, which makes 32 bytes.
  std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  h.biWidth = width;
  h.biHeight = topDown ? -v.cy : v.cy;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bpp);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(stride * v.cy);
  const EngPalette& pal = SurfacePalette(pso);
  EngPalette dibPal;
  if (bpp <= 8) {
    ULONG n = 1u << bpp;
    dibPal.mode = PAL_INDEXED;
    for (ULONG i = 0; i < n; ++i) {
      // Takes the surface's palette entry where there is one; otherwise entry 0 is black and the
      // others are white.
      ULONG rgb = i < pal.colors.size() && pal.mode == PAL_INDEXED ? pal.colors[i] : (i ? 0xFFFFFF : 0);
      // A surface without an indexed palette gets a grey ramp at 8 bits, so entry 128 is 0x808080.
      if (bpp == 8 && pal.mode != PAL_INDEXED) rgb = i * 0x010101u;
      dibPal.colors.push_back(rgb);
      RGBQUAD& q = lpbmi->bmiColors[i];
      q = RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
    }
    h.biClrUsed = n;
  }
  // Without a buffer this is a query: header and table are already filled, and the result is the
  // bitmap's full height whatever start and cLines say.
  if (!lpvBits) return static_cast<INT>(v.cy);
  UINT lines = 0;
  auto* out = static_cast<BYTE*>(lpvBits);
  for (UINT k = start; k < start + cLines && k < static_cast<UINT>(v.cy); ++k, ++lines) {
    // DIB line k counts from the top for top-down DIBs, else from the bottom.
    LONG y = topDown ? static_cast<LONG>(k) : v.cy - 1 - static_cast<LONG>(k);
    BYTE* row = out + (k - start) * stride;
    std::memset(row, 0, stride);
    for (LONG x = 0; x < width; ++x) {
      ULONG rgb = PaletteToRgb(pal, ReadPixel(v, x, y));
      // Each pixel passes through RGB, so source and target may differ in depth and palette; at 8
      // bits or less the colour is then matched against the table just given to the caller.
      ULONG val = bpp <= 8 ? PaletteFromRgb(dibPal, rgb) : rgb;
      PutRowPixel(row, bpp, x, val);
    }
  }
  return static_cast<INT>(lines);
}

// Stores the flags unchecked; ExtTextOutW tests only the TA_BASELINE bits.
UINT SetTextAlign(HDC hdc, UINT align) {
  if (!IsDC(hdc)) return GDI_ERROR;
  UINT old = hdc->align;
  hdc->align = align;
  return old;
}

// Zero is neither of the two accepted modes, so it can report a bad context or mode.
INT SetBkMode(HDC hdc, INT mode) {
  if (!IsDC(hdc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  INT old = hdc->bkMode;
  hdc->bkMode = mode;
  return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  if (!IsDC(hdc)) return 0xFFFFFFFFu;
  COLORREF old = hdc->textColor;
  hdc->textColor = color;
  return old;
}

// Finds a font file for the face, turns the requested height into an em size, and puts width and
// rotation into a matrix for the engine font. Null is returned when no file loads or a step fails.
HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) return nullptr;
  std::u16string face;
  // The length test comes first because a name may fill the whole array without a terminator.
  for (int i = 0; i < LF_FACESIZE && lplf->lfFaceName[i]; ++i) face.push_back(lplf->lfFaceName[i]);
  std::string path = FindFontFileForFace(face, lplf->lfWeight >= 600, lplf->lfItalic != 0);
  auto file = LoadFontFile(path);
  if (!file) return nullptr;
  const IFIMETRICS* m = FontMetrics(*file);
  double upem = m->fwdUnitsPerEm;
  // A negative height is the em, a positive one the cell (ascent and descent).
  double em;
  // For the cell case, height 24 with 1000 units per em, ascender 900 and descender 300 gives an
  // em of 20. The lower limit of 1 keeps the divisor positive. Zero height falls back to 12.
  if (lplf->lfHeight < 0) em = -static_cast<double>(lplf->lfHeight);
  else if (lplf->lfHeight > 0) em = lplf->lfHeight * upem / std::max(1, m->fwdWinAscender + m->fwdWinDescender);
  else em = 12;
  if (em > 20000) return nullptr;
  double sx = 1.0;
  // Horizontal stretch is the requested average width over the natural one: width 10 for a face
  // averaging 500 of 1000 units at em 16 gives 10 / 8 = 1.25.
  if (lplf->lfWidth > 0 && m->fwdAveCharWidth > 0) sx = lplf->lfWidth / (m->fwdAveCharWidth * em / upem);
  // Escapement is in tenths of a degree, so 900 becomes a quarter turn.
  double a = lplf->lfEscapement * M_PI / 1800.0;
  // Device y runs downward, so eM12 is negative for a positive angle: at 900 the baseline points
  // straight up and the text reads from bottom to top.
  XFORML xf{static_cast<FLOATL>(sx * std::cos(a)), static_cast<FLOATL>(-sx * std::sin(a)), static_cast<FLOATL>(std::sin(a)),
            static_cast<FLOATL>(std::cos(a)), 0, 0};
  FONTOBJ* pfo = EngBld_CreateFontFromFile(path.c_str(), std::max(1L, std::lround(em)), &xf,
                                           (lplf->lfWeight >= 600 && !(m->fsSelection & FM_SEL_BOLD)) ? FO_SIM_BOLD : 0, 96);
  if (!pfo) return nullptr;
  // The engine font already exists here, so a failed allocation has to release it before
  // returning.
  auto* f = new (std::nothrow) XlUserFont();
  if (!f) {
    EngBld_DeleteFont(pfo);
    return nullptr;
  }
  f->lf = *lplf;
  f->pfo = pfo;
  std::lock_guard<std::mutex> g(g_userLock);
  g_fonts.insert(f);
  return f;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm) {
  const EngFont* f = DCFont(hdc);
  if (!f || !lptm) return FALSE;
  const IFIMETRICS* m = FontMetrics(*f->file);
  // The lengths of the matrix rows give the scale from font units to pixels independent of
  // rotation, so turned text reports the same metrics as upright text.
  double sy = std::hypot(f->xform.eM21, f->xform.eM22), sx = std::hypot(f->xform.eM11, f->xform.eM12);
  TEXTMETRICW tm{};
  tm.tmAscent = static_cast<LONG>(std::lround(m->fwdWinAscender * sy));
  tm.tmDescent = static_cast<LONG>(std::lround(m->fwdWinDescender * sy));
  // Summed from the rounded parts, so ascent and descent always add up to the height. Internal
  // leading is what exceeds the em: 15 + 5 with an em of 16 leaves 4.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = tm.tmHeight - static_cast<LONG>(std::lround(m->fwdUnitsPerEm * sy));
  tm.tmExternalLeading = static_cast<LONG>(std::lround(std::max<int>(0, m->fwdMacLineGap) * sy));
  tm.tmAveCharWidth = static_cast<LONG>(std::lround(m->fwdAveCharWidth * sx));
  tm.tmMaxCharWidth = static_cast<LONG>(std::lround(m->fwdMaxCharInc * sx));
  tm.tmWeight = (f->sim & FO_SIM_BOLD) ? 700 : m->usWinWeight;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = m->wcFirstChar;
  tm.tmLastChar = m->wcLastChar;
  tm.tmDefaultChar = m->wcDefaultChar;
  tm.tmBreakChar = m->wcBreakChar;
  tm.tmItalic = (m->fsSelection & FM_SEL_ITALIC) ? 1 : 0;
  // The low bit has the opposite sense in the two structures: here it means variable pitch, in the
  // font's metrics fixed pitch. 0x31 therefore becomes 0x36, and 0x22 becomes 0x27.
  tm.tmPitchAndFamily = static_cast<BYTE>((m->jWinPitchAndFamily & 0xF0) | ((m->jWinPitchAndFamily & 1) ? 0 : 1) | 0x06);
  tm.tmCharSet = m->jWinCharSet;
  *lptm = tm;
  return TRUE;
}

// Supports metrics and 1-bit bitmaps; the matrix argument is ignored. Metrics are filled in for
// both formats, and GDI_ERROR reports failure because 0 is the normal result of a metrics request.
DWORD GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, GLYPHMETRICS* lpgm, DWORD cjBuffer, LPVOID pvBuffer,
                       const MAT2*) {
  if (!lpgm) return GDI_ERROR;
  const EngFont* cf = DCFont(hdc);
  if (!cf) return GDI_ERROR;
  auto* f = const_cast<EngFont*>(cf);
  // These two flags only modify a request, so they are removed before the format is compared.
  UINT format = fuFormat & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
  if (format != GGO_METRICS && format != GGO_BITMAP) return GDI_ERROR;
  HGLYPH hg = (fuFormat & GGO_GLYPH_INDEX) ? uChar : FontGlyphIndex(*f->file, uChar);
  GlyphEntry* e = f->Glyph(hg, GlyphNeed::Bits);
  if (!e) return GDI_ERROR;
  const GLYPHBITS* gb = e->gd.gdf.pgb;
  lpgm->gmBlackBoxX = static_cast<UINT>(gb->sizlBitmap.cx);
  lpgm->gmBlackBoxY = static_cast<UINT>(gb->sizlBitmap.cy);
  lpgm->gmptGlyphOrigin = POINT{gb->ptlOrigin.x, -gb->ptlOrigin.y};  // y up from the baseline
  // The high part of the advance is 28.4 fixed point; adding 8 rounds to the nearest pixel, so 100
  // (6.25) gives 6 and 104 (6.5) gives 7.
  lpgm->gmCellIncX = static_cast<SHORT>((e->gd.ptqD.x.u.HighPart + 8) >> 4);
  lpgm->gmCellIncY = static_cast<SHORT>(-((e->gd.ptqD.y.u.HighPart + 8) >> 4));
  if (format == GGO_METRICS) return 0;
  // Output rows are padded to 32 bits while the glyph's own rows end at a byte: 10 pixels take 4
  // bytes here and 2 in the source.
  std::size_t stride = ((static_cast<std::size_t>(gb->sizlBitmap.cx) + 31) / 32) * 4;
  std::size_t need = stride * gb->sizlBitmap.cy;
  // A call without a buffer returns the size to allocate.
  if (!pvBuffer || cjBuffer == 0) return static_cast<DWORD>(need);
  if (cjBuffer < need) return GDI_ERROR;
  auto* out = static_cast<BYTE*>(pvBuffer);
  std::size_t rb = (static_cast<std::size_t>(gb->sizlBitmap.cx) + 7) / 8;
  for (LONG y = 0; y < gb->sizlBitmap.cy; ++y) {
    std::memset(out + y * stride, 0, stride);
    std::memcpy(out + y * stride, gb->aj + y * rb, rb);
  }
  return static_cast<DWORD>(need);
}

// Draws a string into the selected bitmap with the context's font and colours. The engine objects
// it needs are built for this one call and deleted before it returns.
BOOL ExtTextOutW(HDC hdc, INT x, INT y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx) {
  if (!IsDC(hdc) || (c && !lpString)) return FALSE;
  SURFOBJ* pso = BitmapSurface(hdc->bitmap);
  const EngFont* f = DCFont(hdc);
  if (!pso || !f) return FALSE;
  const EngPalette& pal = SurfacePalette(pso);
  CLIPOBJ* pco = nullptr;
  if (lprect && (options & ETO_CLIPPED)) pco = EngBld_ClipFromRects(lprect, 1);
  BRUSHOBJ* opaque = nullptr;
  RECTL opaqueRect{};
  // The background is painted only when the caller passes both a rectangle and ETO_OPAQUE.
  if (lprect && (options & ETO_OPAQUE)) {
    opaque = EngBld_SolidBrush(PaletteFromRgb(pal, RgbFromColorref(hdc->bkColor)));
    opaqueRect = *lprect;
  }
  // The reference point: the text's top (TA_TOP) or its baseline.
  const IFIMETRICS* m = FontMetrics(*f->file);
  double sy = std::hypot(f->xform.eM21, f->xform.eM22);
  LONG ascent = static_cast<LONG>(std::lround(m->fwdWinAscender * sy));
  double bx = f->xform.eM11, by = f->xform.eM12, bl = std::hypot(bx, by);
  POINTL origin{x, y};
  // TA_BASELINE spans two bits, one of which is TA_BOTTOM, so the whole mask is compared rather
  // than tested for non-zero.
  if ((hdc->align & TA_BASELINE) != TA_BASELINE) {
    // Moves from the top to the baseline at right angles to the writing direction. Upright text
    // moves down by the ascent; text turned by 900 has bx 0 and by negative and moves right
    // instead.
    origin.x += static_cast<LONG>(std::lround(-by / bl * ascent));
    origin.y += static_cast<LONG>(std::lround(bx / bl * ascent));
  }
  std::vector<LONG> dx;
  if (lpDx) dx.assign(lpDx, lpDx + c);
  STROBJ* pstro = EngBld_CreateString(const_cast<FONTOBJ*>(&f->fo), lpString, c, origin, lpDx ? dx.data() : nullptr,
                                      (options & ETO_GLYPH_INDEX) != 0);
  BRUSHOBJ* fore = EngBld_SolidBrush(PaletteFromRgb(pal, RgbFromColorref(hdc->textColor)));
  BOOL ok = pstro && fore &&
            EngTextOut(pso, pstro, const_cast<FONTOBJ*>(&f->fo), pco, nullptr, opaque ? &opaqueRect : nullptr, fore,
                       opaque, nullptr, R2_COPYPEN | (R2_COPYPEN << 8));
  // Reached after a failed build or draw too, so the objects that were made are released on every
  // path from here.
  EngBld_DeleteString(pstro);
  EngBld_DeleteBrush(fore);
  EngBld_DeleteBrush(opaque);
  EngDeleteClip(pco);
  return ok;
}

// Wraps the caller's DIB in a temporary engine bitmap and lets the engine stretch it onto the
// selected bitmap. Success returns the requested SrcHeight, not a count of lines drawn.
INT StretchDIBits(HDC hdc, INT xDest, INT yDest, INT DestWidth, INT DestHeight, INT xSrc, INT ySrc, INT SrcWidth,
                  INT SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  const INT kError = static_cast<INT>(GDI_ERROR);
  if (!IsDC(hdc) || !lpBits || !lpbmi || iUsage != DIB_RGB_COLORS) return kError;
  // Coordinates beyond any bitmap are refused before their sums could overflow.
  for (INT v : {xDest, yDest, DestWidth, DestHeight, xSrc, ySrc, SrcWidth, SrcHeight})
    if (v > (1 << 28) || v < -(1 << 28)) return kError;
  const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (h.biCompression != BI_RGB || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0) return kError;
  ULONG fmt = h.biBitCount == 1 ? BMF_1BPP : h.biBitCount == 4 ? BMF_4BPP : h.biBitCount == 8 ? BMF_8BPP
            : h.biBitCount == 24 ? BMF_24BPP : h.biBitCount == 32 ? BMF_32BPP : 0;
  if (!fmt || h.biHeight < -(1 << 28) || h.biHeight > (1 << 28) || h.biWidth > (1 << 28)) return kError;
  // The range check above has already excluded the lowest LONG, which could not be negated.
  LONG cy = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  std::size_t stride = ((static_cast<std::size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  if (stride > 0x7FFFFFFF) return kError;
  // The caller's bits as an engine bitmap (rows from the bottom unless the height is negative).
  HBITMAP hs = EngCreateBitmap(SIZEL{h.biWidth, cy}, static_cast<LONG>(stride), fmt, h.biHeight < 0 ? BMF_TOPDOWN : 0,
                               const_cast<VOID*>(lpBits));
  if (!hs) return kError;
  SURFOBJ* src = BitmapSurface(hs);
  if (h.biBitCount <= 8) {
    // Zero biClrUsed means a full table, 16 entries at 4 bits; larger counts are cut to what the
    // depth can index, so 300 at 8 bits becomes 256.
    ULONG n = h.biClrUsed ? std::min<ULONG>(h.biClrUsed, 1u << h.biBitCount) : (1u << h.biBitCount);
    std::vector<ULONG> colors(n);
    for (ULONG i = 0; i < n; ++i) {
      const RGBQUAD& q = lpbmi->bmiColors[i];
      colors[i] = (static_cast<ULONG>(q.rgbRed) << 16) | (static_cast<ULONG>(q.rgbGreen) << 8) | q.rgbBlue;
    }
    HPALETTE hp = EngCreatePalette(PAL_INDEXED, n, colors.data(), 0, 0, 0);
    EngCtl_SetSurfacePalette(src->hsurf, hp);
    EngDeletePalette(hp);
  }
  SURFOBJ* dst = BitmapSurface(hdc->bitmap);
  XLATEOBJ* xlo = EngBld_XlateForSurfaces(src, dst);
  // The source rectangle counts its lines from the bottom of a bottom-up image.
  LONG sy0 = h.biHeight < 0 ? ySrc : cy - ySrc - SrcHeight;
  // In a bottom-up image of 100 lines, ySrc 10 and SrcHeight 20 give a top of 70, so rows 70 to 89
  // are read.
  RECTL rs{xSrc, sy0, xSrc + SrcWidth, sy0 + SrcHeight};
  RECTL rd{xDest, yDest, xDest + DestWidth, yDest + DestHeight};
  // The raster operation sits in bits 16 to 23. Multiplying it by 0x101 below puts it in both
  // bytes of the engine's code: SRCCOPY's 0xCC becomes 0xCCCC.
  BYTE rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
  BOOL ok = dst && EngStretchBltROP(dst, src, nullptr, nullptr, xlo, nullptr, nullptr, &rd, &rs, nullptr, COLORONCOLOR,
                                    nullptr, static_cast<DWORD>(rop3) * 0x101);
  EngBld_DeleteXlate(xlo);
  EngDeleteSurface(reinterpret_cast<HSURF>(hs));
  return ok ? SrcHeight : kError;
}
