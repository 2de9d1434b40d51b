// Text on the vector path: the text entry, device-font text (printer-resident fonts, directly
// or through the font substitution table), glyph records and glyphs sent as images.
#pragma once

#include "pdl/pclxl/text/xl_text.h"
#include "render/fontcache/download_cache_lifecycle.h"
#include "plat/engine.h"

struct PDEV;
struct DownloadPrepValues;

// Text flags (PDEV dwFontFlags): bit 0 halves of DBCS fixed-pitch widths as (em + 1) / 2,
// bit 16 a complex clip the PDL clip cannot express.
inline constexpr DWORD VEC_TEXT_HALF_WIDTH_ROUNDED = 0x1;
inline constexpr DWORD VEC_TEXT_COMPLEX_CLIP = 0x10000;

// Glyph matrix flags.
inline constexpr DWORD VEC_MATRIX_HORIZONTAL = 1;
inline constexpr DWORD VEC_MATRIX_VERTICAL = 2;
inline constexpr DWORD VEC_MATRIX_ITALIC = 0x100;

bool Vec_IsDbcsFont(const IFIMETRICS* ifi, const FONTOBJ* pfo);

BOOL Vec_TextOut(PDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                 RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
UINT Vec_CharSetToCodePage(PDEV* pdev, STROBJ* pstro, BYTE charSet);
BOOL Vec_DeviceFontTextOut(PDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pboFore,
                           DWORD deviceFont);
DWORD Vec_GetCharByteCount(PDEV* pdev, WCHAR wc, const BYTE* mb, const IFIMETRICS* ifi);
DWORD Vec_IsNotPrivateUseChar(PDEV* pdev, WCHAR wc, const BYTE* mb, const DeviceTextFont* font);
BOOL Vec_GetGlyphMatrix(PDEV* pdev, const XFORML* xform, DWORD flags, const IFIMETRICS* ifi, FLOAT out[6]);
BOOL Vec_FindSubstituteDeviceFont(PDEV* pdev, FONTOBJ* pfo, DWORD* index);
void Vec_SelectTextColor(PDEV* pdev, BRUSHOBJ* pboFore);
BOOL Vec_DeviceTextBeginHook(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pboFore,
                             const DeviceTextFont* font);

// Rectangle tests of the device text on normalised copies.
BOOL Vec_RectsDisjoint(const RECTL* a, const RECTL* b);
BOOL Vec_RectContains(const RECTL* a, const RECTL* b);

// ---- glyph records and glyph images ----
struct GlyphRecord {
  GLYPHPOS* pgp;
  LONG x;
  LONG y;
  DWORD byteCount;
  LONG mode;  // 1 download, 0 image, -1 skip
  DWORD crossesClip;
  LONG orientation;
  WORD code;
};

LONG Vec_BuildGlyphRecords(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, XFORMOBJ* pxo, const BYTE* codes,
                           BOOL download, GlyphRecord* records, GLYPHPOS* positions, const IFIMETRICS* ifi);
BOOL Vec_BitmapTextOut(PDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pboFore);
BOOL Vec_DrawGlyphBitmap(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, HGLYPH hg, const POINTL* origin);
BOOL Vec_CanDownloadText(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro);
LONG Vec_GetTextOrientation(PDEV* pdev, XFORMOBJ* pxo);
BOOL Vec_BltGlyphClipped(PDEV* pdev, GLYPHBITS* bits, const RECTL* box);
BOOL Vec_RectOutside(const RECTL* a, const RECTL* b);
BOOL Vec_RectStrictlyInside(const RECTL* a, const RECTL* b);
// The box lies inside the clip region: every point of it is covered by the region's rectangles.
BOOL Vec_RectInClipRegion(PDEV* pdev, const RECTL* box, CLIPOBJ* pco);

// ---- downloaded-font text and the document's download-font cache ----
BOOL Vec_DownloadFontTextOut(PDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pboFore);
// Creates the cache on first use; answers the descriptor's shared buffer, download mode and glyph format.
BOOL Vec_OpenDownloadCache(PDEV* pdev, DownloadPrepValues* out);
BOOL Vec_HasDownloadCache(PDEV* pdev);
