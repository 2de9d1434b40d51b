// Glyph sets of the device fonts: the character-set tables, the Shift-JIS code ranges, the
// double-byte glyph set builder and its per-character-set cache, advance widths of device
// font glyphs.
#pragma once

#include "plat/engine.h"

struct PDEV;
struct DeviceFontRecord;

inline constexpr BYTE FNT_SHIFTJIS_CHARSET = 128;
inline constexpr BYTE FNT_HANGEUL_CHARSET = 129;
inline constexpr BYTE FNT_GB2312_CHARSET = 134;
inline constexpr BYTE FNT_CHINESEBIG5_CHARSET = 136;

// One range of printer codes: first code and count; a list ends with {0, 0}.
struct FNT_CodeRange {
  DWORD first;
  DWORD count;
};
extern const FNT_CodeRange FNT_ShiftJisRanges[];

inline bool FNT_IsDoubleByteCharset(BYTE cs) {
  return cs == FNT_SHIFTJIS_CHARSET || cs == FNT_HANGEUL_CHARSET || cs == FNT_GB2312_CHARSET ||
         cs == FNT_CHINESEBIG5_CHARSET;
}

UINT FNT_CharsetToCodePage(BYTE charSet);
const FNT_CodeRange* FNT_GetCharRanges(BYTE charSet);
// Bytes of the range list's multibyte string including its terminator.
DWORD FNT_RangeByteCount(const FNT_CodeRange* ranges);
// Writes the codes as a multibyte string (lead byte first) and a final 0; out holds
// FNT_RangeByteCount bytes.
void FNT_WriteRangeCodes(const FNT_CodeRange* ranges, BYTE* out);
// The glyph set of a double-byte character set from the driver heap; null without ranges for the
// set or without memory (then the PDEV's memory flag is set when a PDEV is given).
FD_GLYPHSET* FNT_BuildDbcsGlyphSet(PDEV* pdev, ULONG iFace, BYTE charSet);

// The cached glyph set of a double-byte character set, built on first use under the glyph-set
// lock (the PDL module's entry 23 builds it when present). Null when no set could be built.
FD_GLYPHSET* FNT_DbcsGlyphSet(PDEV* pdev, ULONG iFace, BYTE charSet);
// Frees the cached sets (driver-wide clean-up).
void FNT_ReleaseGlyphSets();

// Advance width in font units of a glyph handle of a device font.
LONG FNT_GetAdvanceWidth(PDEV* pdev, const DeviceFontRecord* record, HGLYPH hg);
// The device's kerning pairs of face iFace (1-based), null without any.
FD_KERNINGPAIR* FNT_GetKerningPairs(PDEV* pdev, ULONG iFace);
