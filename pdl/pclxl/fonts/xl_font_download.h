// Downloaded fonts in PCL XL: the font header (BeginFontHeader, ReadFontHeader, EndFontHeader)
// of a TrueType or bitmap font, its characters (BeginChar, ReadChar, EndChar) and RemoveFont.
// A downloaded font is named by the decimal text of |font id| + 16000.
#pragma once

#include "pdl/pclxl/fonts/truetype/truetype_reader.h"
#include "pdl/pclxl/state/font_state.h"
#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD kXlFontNameBase = 16000;
inline constexpr DWORD kXlFontHeaderFixedBytes = 8;
inline constexpr DWORD kXlBitmapSegmentBytes = 16;
inline constexpr DWORD kXlFontHeaderPiece = 1500;
inline constexpr DWORD kXlCharDataPiece = 32767;
inline constexpr DWORD kXlCharDataLimit = 0xFFFF;  // CharDataSize is 16-bit
inline constexpr DWORD kXlTrueTypeCharHeader = 6;
inline constexpr DWORD kXlTrueTypeCharHeaderMetrics = 10;
inline constexpr DWORD kXlBitmapCharHeader = 10;
inline constexpr WORD kXlComponentCharCode = 0xFFFF;
inline constexpr DWORD kXlMaxGlyphsPerChar = 64;  // a glyph and all its components

// Limits the download-font cache asks for: 1 printer memory (0x200000), 2 font slots (32),
// 5 a character size rounded up to the printer's 4-byte granule, 7 the shared buffer (48).
DWORD PDL_GetFontCaps(DWORD query, DWORD value);
// The font header estimate by download mode: 0x8840 for outlines (mode 1), else 0x11FC.
DWORD PDL_GlyphModeFlagsOf(DWORD downloadMode);

// "16001" for font id 1 and -1; at most 10 characters and a NUL.
void XL_DownloadFontName(LONG fontId, char name[12]);

// BeginFontHeader for the font unless it is the current header key; TRUE when it was sent.
BOOL XL_BeginFontHeader(PDEV* pdev, XlFontDownloadState* state, LONG fontId);
// One ReadFontHeader with its data.
void XL_ReadFontHeader(PDEV* pdev, const BYTE* data, DWORD length);
// EndFontHeader; the SetFont cache forgets its font, as the printer's font list changed.
void XL_EndFontHeader(PDEV* pdev);
// BeginChar unless a character definition is open.
void XL_BeginChar(PDEV* pdev, LONG fontId);
// ReadChar with the character header and data in pieces of at most 32767 bytes. FALSE (nothing
// written) when header + data do not fit CharDataSize.
BOOL XL_ReadChar(PDEV* pdev, WORD code, const BYTE* header, DWORD headerLength, const BYTE* data, DWORD length);
// EndChar when a character definition is open.
void XL_EndChar(PDEV* pdev);
// RemoveFont; the current header key is cleared and the text state learns the font is gone.
void XL_RemoveFont(PDEV* pdev, XlFontDownloadState* state, LONG fontId);

// The fixed 8 header bytes: 1 for TrueType (scaling technology 1), 0 for bitmap (254).
void XL_FontHeaderFixedPart(BOOL trueType, BYTE out[kXlFontHeaderFixedBytes]);
// The TrueType segments (PA when the font has 'OS/2', GT, the null segment). `fiveTables` leaves
// out 'hhea' and 'hmtx' (the printer takes the metrics from each character). Without `out` the
// size is answered; 0 when the font cannot be sent (no 'OS/2' and no glyph for the space).
DWORD XL_BuildTrueTypeSegments(const TtFont* font, BOOL fiveTables, BYTE* out, DWORD size);
// The 16 bitmap segment bytes at a resolution.
void XL_BitmapSegments(WORD resolution, BYTE out[kXlBitmapSegmentBytes]);

// The whole TrueType header of a font when its header is not the current one. FALSE for a font
// that cannot be sent or out of memory; nothing is written then.
BOOL XL_DownloadTrueTypeHeader(PDEV* pdev, XlFontDownloadState* state, LONG fontId, const TtFont* font,
                               BOOL fiveTables);
BOOL XL_DownloadBitmapHeader(PDEV* pdev, XlFontDownloadState* state, LONG fontId, WORD resolution);

// Bytes a TrueType glyph takes in the printer (its character header and data, with every
// component glyph); 0 when it cannot be sent: out of range, damaged, nested too deep, or a
// character beyond CharDataSize.
DWORD XL_TrueTypeGlyphSize(const TtFont* font, WORD glyph, BOOL withMetrics);
// The glyph under `code`, then each component glyph under code 0xFFFF. Everything is checked
// before the first byte goes out, so a failure writes nothing. An empty glyph goes as its header
// alone; empty components are left out.
BOOL XL_DownloadTrueTypeGlyph(PDEV* pdev, LONG fontId, const TtFont* font, WORD code, WORD glyph, BOOL withMetrics);
// A bitmap character: rows of (width + 7) / 8 bytes, top row first, `stride` bytes apart.
BOOL XL_DownloadBitmapChar(PDEV* pdev, LONG fontId, WORD code, SHORT left, SHORT top, WORD width, WORD height,
                           const BYTE* rows, DWORD stride);
