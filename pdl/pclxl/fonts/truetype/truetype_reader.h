// A reader of TrueType font files and collections as the font download needs them: the table
// directory, 'head', 'maxp', 'cmap' (formats 4, 0 and 12), 'loca', 'glyf' composite records,
// 'hhea'/'hmtx', 'vhea'/'vmtx', 'OS/2' and 'name'. Font files come from outside: every read is
// bounded by the file's size, and a damaged file is refused when it is opened or answers FALSE
// where the damage lies, never reading past the image.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

inline constexpr DWORD kTtMaxTables = 64;         // more than any font carries
inline constexpr DWORD kTtMaxCompositeDepth = 8;  // nesting of composite glyphs
inline constexpr DWORD kTtMaxComponents = 256;    // component records of one composite

constexpr DWORD TtTag(char a, char b, char c, char d) {
  return (DWORD(BYTE(a)) << 24) | (DWORD(BYTE(b)) << 16) | (DWORD(BYTE(c)) << 8) | DWORD(BYTE(d));
}

struct TtTableEntry {
  DWORD tag;
  DWORD checksum;
  DWORD offset;  // from the start of the file
  DWORD length;
};

// One opened font (a plain file or one member of a collection). Holds no copy of the file.
struct TtFont {
  const BYTE* file;
  size_t fileSize;
  DWORD memberOffset;  // offset table of the font within the file (0 for a plain file)
  DWORD sfntVersion;
  WORD searchRange, entrySelector;
  DWORD tableCount;
  TtTableEntry tables[kTtMaxTables];
  WORD glyphCount;  // numGlyphs of 'maxp'
  WORD unitsPerEm;
  SHORT indexToLocFormat;  // 0 short offsets, 1 long
  WORD hMetricCount;       // numberOfHMetrics of 'hhea' (0 without 'hhea'/'hmtx')
  WORD vMetricCount;       // numOfLongVerMetrics of 'vhea' (0 without 'vhea'/'vmtx')
  BOOL unicodeCmap;        // the platform 3 encoding 1 (or 10) subtable was chosen
  DWORD cmapOffset;        // chosen subtable, from the start of the file; 0 when none usable
  DWORD cmapLength;
  WORD cmapFormat;
  WORD cmapEncoding;
};

// Number of fonts in the file: 1 for a plain font, the member count of a collection, 0 when
// the file is neither.
DWORD TT_MemberCount(const BYTE* file, size_t size);
// Opens member `member` (0 for a plain font). FALSE for a damaged or unusable font: a table
// outside the file, no 'head', 'maxp', 'loca' or 'glyf', a 'loca' shorter than the glyph count
// needs, a bad 'hhea'/'hmtx' pairing.
BOOL TT_Open(TtFont* font, const BYTE* file, size_t size, DWORD member);
// The member whose full name (name id 4, platform 3) equals `face` ignoring case; a leading '@'
// of the face is skipped and reported in *vertical. -1 when no member matches; 0 for a plain file.
LONG TT_FindMemberByName(const BYTE* file, size_t size, const char16_t* face, BOOL* vertical);

const TtTableEntry* TT_FindTable(const TtFont* font, DWORD tag);
// A table's bytes; null when the font lacks it.
const BYTE* TT_TableData(const TtFont* font, DWORD tag, DWORD* length);

// Character code to glyph index through the chosen cmap subtable; 0 when unmapped. For a font
// without a Unicode subtable a Windows-1252 character is looked up by its byte, raised by the
// high byte of the subtable's first end code (symbol fonts at 0xF020..0xF0FF).
WORD TT_LookupGlyph(const TtFont* font, DWORD code);

// The glyph's 'glyf' data: FALSE when the index or its 'loca' entries are out of range or the
// data leave the table; TRUE with length 0 for an empty glyph.
BOOL TT_GlyphData(const TtFont* font, WORD glyph, const BYTE** data, DWORD* length);
// Horizontal metrics as stored in 'hmtx'; FALSE without them.
BOOL TT_HMetrics(const TtFont* font, WORD glyph, SHORT* leftSideBearing, WORD* advanceWidth);
BOOL TT_VMetrics(const TtFont* font, WORD glyph, SHORT* topSideBearing, WORD* advanceHeight);
// The 10 PANOSE bytes of 'OS/2'; FALSE without a long enough 'OS/2'.
BOOL TT_Panose(const TtFont* font, BYTE panose[10]);

// Glyph indices of a composite glyph's components, in record order. Answers the count (0 for a
// simple or empty glyph), or -1 for a damaged record list or more than `capacity` components.
LONG TT_CompositeComponents(const TtFont* font, WORD glyph, WORD* components, DWORD capacity);
// Every glyph a glyph needs, itself first then each component depth-first, at most `capacity`;
// -1 when a component is damaged, nests deeper than kTtMaxCompositeDepth or overflows.
LONG TT_GlyphClosure(const TtFont* font, WORD glyph, WORD* glyphs, DWORD capacity);

// The Windows-1252 byte of a character, or -1 when the code page lacks it.
LONG TT_Cp1252Byte(DWORD code);

// The table checksum: sum of big-endian 32-bit words, the last one zero-padded.
DWORD TT_Checksum(const BYTE* data, DWORD length);

inline WORD TT_U16(const BYTE* p) { return WORD((p[0] << 8) | p[1]); }
inline DWORD TT_U32(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}
