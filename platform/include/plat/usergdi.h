// User-mode graphics calls the driver makes to re-rasterise glyphs: memory device contexts,
// monochrome bitmaps, fonts, glyph outlines, text and DIB stretching. Drawn by the same font
// layer and renderer as the engine.
#pragma once

#include "plat/engine_info.h"

using HDC = struct XlUserDC*;
using HGDIOBJ = void*;
using HFONT = struct XlUserFont*;
using FXPT2DOT30 = LONG;

// A 16.16 fixed-point number equal to value + fract / 65536. The fraction is unsigned, so negative
// numbers round down in value: -0.5 is value = -1 with fract = 0x8000. With fract first, the pair
// has the same bytes as a little-endian 32-bit 16.16 integer.
struct FIXED {
  WORD fract;
  SHORT value;
};

// A 2x2 transform for glyph outlines. The identity has value = 1 in eM11 and eM22 and zero
// elsewhere; a fully zeroed matrix collapses the glyph to a point.
struct MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
};

// The black box is the smallest rectangle around the glyph's ink, and gmptGlyphOrigin places its
// upper left corner relative to the pen position. The cell increments move the pen and may differ
// from the box width.
struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;
  SHORT gmCellIncX;
  SHORT gmCellIncY;
};

struct POINTFX {
  FIXED x;
  FIXED y;
};

// Starts one contour in a GGO_NATIVE or GGO_BEZIER buffer. cb covers this header and the curve
// records after it, so adding cb to the header's address reaches the next contour.
struct TTPOLYGONHEADER {
  DWORD cb;
  DWORD dwType;
  POINTFX pfxStart;
};

// A variable-length record: apfx really holds cpfx points. Step by 4 + cpfx * 8 bytes and not by
// sizeof; three points take 28 bytes, while sizeof gives 12.
struct TTPOLYCURVE {
  WORD wType;
  WORD cpfx;
  POINTFX apfx[1];
};

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// Blue comes first in memory, whereas a COLORREF keeps red in its low byte, so the two cannot be
// copied onto each other.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// A positive biHeight means the rows run bottom-up, a negative one top-down. Rows are padded to 4
// bytes: a monochrome row 33 pixels wide takes 8 bytes.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// The colour table extends past its declared single entry. A monochrome bitmap needs two colours,
// so its block takes 40 + 2 * 4 = 48 bytes, more than sizeof gives.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

inline constexpr UINT GGO_METRICS = 0;
inline constexpr UINT GGO_BITMAP = 1;
inline constexpr UINT GGO_NATIVE = 2;
inline constexpr UINT GGO_BEZIER = 3;
inline constexpr UINT GGO_GRAY2_BITMAP = 4;
inline constexpr UINT GGO_GRAY4_BITMAP = 5;
inline constexpr UINT GGO_GRAY8_BITMAP = 6;
// This and GGO_UNHINTED are flags to be combined with one of the formats above, which are plain
// numbers and not bits.
inline constexpr UINT GGO_GLYPH_INDEX = 0x0080;
inline constexpr UINT GGO_UNHINTED = 0x0100;
inline constexpr DWORD TT_POLYGON_TYPE = 24;
inline constexpr WORD TT_PRIM_LINE = 1;
inline constexpr WORD TT_PRIM_QSPLINE = 2;
inline constexpr WORD TT_PRIM_CSPLINE = 3;
// Compare outline results with this value and not with 0, because a blank glyph such as a space
// can have a size of zero.
inline constexpr DWORD GDI_ERROR = 0xFFFFFFFF;
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
inline constexpr UINT ETO_GLYPH_INDEX = 0x0010;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_RIGHT = 2;
// Alignments are fields, not single bits: 6 contains TA_RIGHT's 2, and TA_BASELINE's 24 contains
// TA_BOTTOM's 8. Compare the whole field, as in (align & 6) == TA_RIGHT.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE HANGUL_CHARSET = 129;
inline constexpr BYTE GB2312_CHARSET = 134;
inline constexpr BYTE CHINESEBIG5_CHARSET = 136;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;

// Device contexts and objects. A memory device context draws into the bitmap selected in it;
// SelectObject returns the previously selected object of that kind.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
BOOL DeleteObject(HGDIOBJ ho);
HBITMAP CreateBitmap(INT nWidth, INT nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits);
LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const VOID* pvBits);
LONG GetBitmapBits(HBITMAP hbm, LONG cb, LPVOID lpvBits);
INT GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi,
              UINT usage);
UINT SetTextAlign(HDC hdc, UINT align);
INT SetBkMode(HDC hdc, INT mode);
COLORREF SetTextColor(HDC hdc, COLORREF color);

// Fonts and text.
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);
DWORD GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, GLYPHMETRICS* lpgm, DWORD cjBuffer,
                       LPVOID pvBuffer, const MAT2* lpmat2);
BOOL ExtTextOutW(HDC hdc, INT x, INT y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* lpDx);

// Images.
INT StretchDIBits(HDC hdc, INT xDest, INT yDest, INT DestWidth, INT DestHeight, INT xSrc, INT ySrc,
                  INT SrcWidth, INT SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi,
                  UINT iUsage, DWORD rop);
