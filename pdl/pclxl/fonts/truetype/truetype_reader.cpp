/*
 * Reads TrueType fonts and collections held in memory: it picks a member, checks its table
 * directory, maps character codes to glyphs, and returns glyph data, metrics and the parts of
 * composite glyphs. TT_Open has to succeed first. It checks the directory and the sizes of the
 * loca and hmtx tables once, and the later lookups index those tables on the strength of that. A
 * TtFont holds a pointer to the caller's file bytes, and the table and glyph pointers handed out
 * point into them, so the bytes must outlive both. An unusable cmap does not fail the opening;
 * lookups then give glyph 0.
 */
#include "pdl/pclxl/fonts/truetype/truetype_reader.h"

#include <cstring>

namespace {

constexpr DWORD kTagTtcf = TtTag('t', 't', 'c', 'f');
// A collection whose header claims more members than this is refused whole by TT_MemberCount.
constexpr DWORD kMaxCollectionMembers = 256;

// Whether [offset, offset + length) lies inside the file, in 64-bit arithmetic.
bool InFile(size_t size, ULONGLONG offset, ULONGLONG length) { return offset <= size && length <= size - offset; }

// Unicode values of the Windows-1252 bytes 0x80..0x9F (0 where the byte is unassigned).
constexpr WORD kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Maps a Unicode value back to its Windows-1252 byte, or -1 when the code page has none. ASCII and
// 0xA0..0xFF are the same in both; the rest is searched in the table, so 0x20AC gives 0x80 and
// 0x201C, entry 19, gives 0x93.
LONG TT_Cp1252Byte(DWORD code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return LONG(code);
  // the five bytes the code page leaves unassigned stand for themselves
  if (code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D) return LONG(code);
  for (DWORD i = 0; i < 32; ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == code) return LONG(0x80 + i);
  return -1;
}

namespace {

// Fills the table list from the directory at byte `at`. Table offsets count from the start of the
// file even for a collection member, so they are checked against the whole file and not against
// `at`.
bool ReadDirectory(TtFont* font, DWORD at) {
  const size_t size = font->fileSize;
  if (!InFile(size, at, 12)) return false;
  const BYTE* p = font->file + at;
  font->memberOffset = at;
  font->sfntVersion = TT_U32(p);
  if (font->sfntVersion != 0x00010000 && font->sfntVersion != TtTag('t', 'r', 'u', 'e')) return false;
  const DWORD count = TT_U16(p + 4);
  font->searchRange = TT_U16(p + 6);
  font->entrySelector = TT_U16(p + 8);
  if (count == 0 || count > kTtMaxTables) return false;
  if (!InFile(size, ULONGLONG(at) + 12, ULONGLONG(count) * 16)) return false;
  font->tableCount = count;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* e = p + 12 + 16 * i;
    TtTableEntry& t = font->tables[i];
    t = {TT_U32(e), TT_U32(e + 4), TT_U32(e + 8), TT_U32(e + 12)};
    // One table reaching outside the file rejects the font. That is why the pointers from
    // TT_TableData need only be checked against the table's own length.
    if (!InFile(size, t.offset, t.length)) return false;
  }
  return true;
}

// Chooses the cmap subtable: platform 3 encoding 1, else full-repertoire platform 3 encoding
// 10, else the last platform 3 encoding 0, else the first one; its format must be 0, 4 or 12
// and it must lie inside 'cmap'.
void ChooseCmap(TtFont* font) {
  DWORD length = 0;
  const BYTE* cmap = TT_TableData(font, TtTag('c', 'm', 'a', 'p'), &length);
  // Each early return here leaves cmapOffset at 0, the value TT_LookupGlyph takes to mean that
  // there is no character map.
  if (cmap == nullptr || length < 4) return;
  const DWORD count = TT_U16(cmap + 2);
  if (4 + ULONGLONG(count) * 8 > length) return;
  LONG unicode = -1, full = -1, symbol = -1;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* r = cmap + 4 + 8 * i;
    if (TT_U16(r) != 3) continue;
    const WORD enc = TT_U16(r + 2);
    if (enc == 1 && unicode < 0) unicode = LONG(i);
    if (enc == 10 && full < 0) full = LONG(i);
    if (enc == 0) symbol = LONG(i);
  }
  // Only one record is picked. If its subtable then proves unusable, no other record is tried.
  LONG pick = unicode >= 0 ? unicode : full >= 0 ? full : symbol >= 0 ? symbol : (count > 0 ? 0 : -1);
  if (pick < 0) return;
  const BYTE* r = cmap + 4 + 8 * DWORD(pick);
  const DWORD sub = TT_U32(r + 4);
  if (ULONGLONG(sub) + 8 > length) return;
  const WORD format = TT_U16(cmap + sub);
  ULONGLONG subLength;
  // Format 12 has a 32-bit length at byte 4, while the other accepted formats have a 16-bit one at
  // byte 2. Its group count at byte 12 must also be inside the table, because LookupFormat12 reads
  // it before any check of its own.
  if (format == 12) {
    if (ULONGLONG(sub) + 16 > length) return;
    subLength = TT_U32(cmap + sub + 4);
  } else {
    subLength = TT_U16(cmap + sub + 2);
  }
  if (format != 0 && format != 4 && format != 12) return;
  if (ULONGLONG(sub) + subLength > length) subLength = length - sub;  // tolerate an overlong length
  // A format 0 subtable is a 6-byte header and 256 glyph bytes. Requiring all 262 here lets
  // TT_LookupGlyph index it with no check but code < 256.
  if (format == 0 && subLength < 6 + 256) return;
  if (format == 4 && subLength < 14) return;
  // Stored relative to the file, not to the cmap table, so lookups can add it straight to the file
  // pointer.
  font->cmapOffset = DWORD(TT_FindTable(font, TtTag('c', 'm', 'a', 'p'))->offset + sub);
  font->cmapLength = DWORD(subLength);
  font->cmapFormat = format;
  font->cmapEncoding = TT_U16(r + 2);
  font->unicodeCmap = font->cmapEncoding == 1 || font->cmapEncoding == 10;
}

// Finds the first segment whose end code is not below the code, which relies on the segments being
// sorted by end code. Gives glyph 0 when the code falls in a gap between segments.
WORD LookupFormat4(const BYTE* sub, DWORD length, DWORD code) {
  if (code > 0xFFFF) return 0;
  // The field holds twice the segment count. Four arrays of two bytes per segment follow the
  // 14-byte header, with a 2-byte pad after the first, so 2 segments need 14 + 16 + 2 = 32 bytes.
  const DWORD segCount = TT_U16(sub + 6) / 2;
  // endCount, reservedPad, startCount, idDelta, idRangeOffset
  if (14 + ULONGLONG(segCount) * 8 + 2 > length) return 0;
  const BYTE* ends = sub + 14;
  const BYTE* starts = ends + segCount * 2 + 2;
  const BYTE* deltas = starts + segCount * 2;
  const BYTE* ranges = deltas + segCount * 2;
  for (DWORD i = 0; i < segCount; ++i) {
    if (TT_U16(ends + 2 * i) < code) continue;
    const DWORD start = TT_U16(starts + 2 * i);
    if (start > code) return 0;
    const WORD delta = TT_U16(deltas + 2 * i);
    const DWORD rangeOffset = TT_U16(ranges + 2 * i);
    // The sum wraps at 16 bits on purpose, which lets a delta act as a negative number: code 0x41
    // with delta 0xFFE3 gives 0x10024, cut to glyph 0x24.
    if (rangeOffset == 0) return WORD(code + delta);
    // The range offset counts from its own word in the array, not from the start of the subtable.
    // With 2 segments the array starts at byte 28; for segment 0, offset 4 and a code 3 above the
    // start, the glyph is at 28 + 4 + 6 = 38.
    const ULONGLONG at = ULONGLONG(ranges - sub) + 2 * i + rangeOffset + 2 * ULONGLONG(code - start);
    if (at + 2 > length) return 0;
    const WORD glyph = TT_U16(sub + at);
    // Glyph 0 means missing and must stay 0; adding the delta would turn it into some unrelated
    // glyph.
    return glyph == 0 ? 0 : WORD(glyph + delta);
  }
  return 0;
}

// Binary search over 12-byte groups of first code, last code and first glyph, which must be sorted
// and must not overlap. A group starting at 0x1F600 with glyph 500 maps 0x1F603 to 503.
WORD LookupFormat12(const BYTE* sub, DWORD length, DWORD code) {
  const DWORD groups = TT_U32(sub + 12);
  if (16 + ULONGLONG(groups) * 12 > length) return 0;
  DWORD lo = 0, hi = groups;
  while (lo < hi) {
    const DWORD mid = lo + (hi - lo) / 2;
    const BYTE* g = sub + 16 + 12 * mid;
    if (TT_U32(g + 4) < code)
      lo = mid + 1;
    else if (TT_U32(g) > code)
      hi = mid;
    else
      return WORD(TT_U32(g + 8) + (code - TT_U32(g)));
  }
  return 0;
}

// Gives the high byte of the first segment's end code, in place as the upper half of a word: an
// end code of 0xF0FF yields 0xF000. TT_LookupGlyph uses it to move byte codes into the range where
// a symbol font keeps its characters.
WORD FirstEndCodeHighByte(const TtFont* font) {
  if (font->cmapFormat != 4) return 0;
  const BYTE* sub = font->file + font->cmapOffset;
  if (TT_U16(sub + 6) < 2) return 0;
  return WORD(sub[14] << 8);
}

// Walks a composite glyph's records from byte 10.
LONG Components(const BYTE* data, DWORD length, WORD* out, DWORD capacity) {
  // A negative contour count marks a composite. Simple glyphs, and empty ones with null data and
  // length 0, have no components and return before anything past the header is read.
  if (length < 10 || SHORT(TT_U16(data)) >= 0) return 0;
  DWORD at = 10;
  DWORD count = 0;
  for (;;) {
    if (ULONGLONG(at) + 4 > length) return -1;
    const WORD flags = TT_U16(data + at);
    const WORD glyph = TT_U16(data + at + 2);
    // A record's size depends on its flags: 4 bytes of flags and glyph, 2 or 4 of arguments, then
    // 0, 2, 4 or 8 of transform. Flags 0x0029 give 4 + 4 + 2 = 10 bytes and announce another
    // record.
    at += 4 + ((flags & 0x0001) ? 4 : 2);  // ARG_1_AND_2_ARE_WORDS
    if (flags & 0x0008)
      at += 2;  // WE_HAVE_A_SCALE
    else if (flags & 0x0040)
      at += 4;  // WE_HAVE_AN_X_AND_Y_SCALE
    else if (flags & 0x0080)
      at += 8;  // WE_HAVE_A_TWO_BY_TWO
    // The check at the top of the loop covers only the first 4 bytes of a record; this one catches
    // a last record whose arguments or transform are cut off.
    if (at > length) return -1;
    if (count >= capacity || count >= kTtMaxComponents) return -1;
    out[count++] = glyph;
    if (!(flags & 0x0020)) break;  // MORE_COMPONENTS
  }
  return LONG(count);
}

// Appends the glyph, then its components depth first, sharing `used` across the recursion. Repeats
// are kept: if 5 is made of 7 and 9, and 9 uses 7, the list is 5, 7, 9, 7. On -1 the array may be
// partly filled.
LONG Closure(const TtFont* font, WORD glyph, WORD* glyphs, DWORD capacity, DWORD* used, DWORD depth) {
  // A glyph that contains itself, directly or through others, would recurse without end; the depth
  // limit turns that into a failure.
  if (depth > kTtMaxCompositeDepth) return -1;
  const BYTE* data = nullptr;
  DWORD length = 0;
  if (!TT_GlyphData(font, glyph, &data, &length)) return -1;
  if (*used >= capacity) return -1;
  glyphs[(*used)++] = glyph;
  WORD components[kTtMaxComponents];
  const LONG n = Components(data, length, components, kTtMaxComponents);
  if (n < 0) return -1;
  for (LONG i = 0; i < n; ++i)
    if (Closure(font, components[i], glyphs, capacity, used, depth + 1) < 0) return -1;
  return LONG(*used);
}

}  // namespace

// A plain font counts as one member, and 0 means the data is not usable. For a collection, the
// whole array of member offsets is known to be in the file once this returns nonzero, and TT_Open
// relies on it.
DWORD TT_MemberCount(const BYTE* file, size_t size) {
  if (file == nullptr || size < 12) return 0;
  const DWORD tag = TT_U32(file);
  if (tag == 0x00010000 || tag == TtTag('t', 'r', 'u', 'e')) return 1;
  if (tag != kTagTtcf) return 0;
  const DWORD count = TT_U32(file + 8);
  if (count == 0 || count > kMaxCollectionMembers || !InFile(size, 12, ULONGLONG(count) * 4)) return 0;
  return count;
}

BOOL TT_Open(TtFont* font, const BYTE* file, size_t size, DWORD member) {
  if (font == nullptr) return FALSE;
  std::memset(font, 0, sizeof(*font));
  const DWORD members = TT_MemberCount(file, size);
  // Also covers null, short or unrecognised data, for which the member count is 0.
  if (member >= members) return FALSE;
  font->file = file;
  font->fileSize = size;
  const DWORD at = TT_U32(file) == kTagTtcf ? TT_U32(file + 12 + 4 * member) : 0;
  if (!ReadDirectory(font, at)) return FALSE;

  DWORD length = 0;
  const BYTE* head = TT_TableData(font, TtTag('h', 'e', 'a', 'd'), &length);
  if (head == nullptr || length < 54) return FALSE;
  font->unitsPerEm = TT_U16(head + 18);
  font->indexToLocFormat = SHORT(TT_U16(head + 50));
  const BYTE* maxp = TT_TableData(font, TtTag('m', 'a', 'x', 'p'), &length);
  if (maxp == nullptr || length < 6) return FALSE;
  font->glyphCount = TT_U16(maxp + 4);
  if (font->glyphCount == 0) return FALSE;
  const BYTE* loca = TT_TableData(font, TtTag('l', 'o', 'c', 'a'), &length);
  if (loca == nullptr || TT_FindTable(font, TtTag('g', 'l', 'y', 'f')) == nullptr) return FALSE;
  // loca has one entry more than there are glyphs, since a glyph ends where the next one starts.
  // Checking for glyphCount + 1 entries lets TT_GlyphData read both ends unchecked.
  const ULONGLONG entry = font->indexToLocFormat == 0 ? 2 : 4;
  if ((ULONGLONG(font->glyphCount) + 1) * entry > length) return FALSE;

  DWORD hheaLength = 0, hmtxLength = 0;
  const BYTE* hhea = TT_TableData(font, TtTag('h', 'h', 'e', 'a'), &hheaLength);
  const BYTE* hmtx = TT_TableData(font, TtTag('h', 'm', 't', 'x'), &hmtxLength);
  // A font without these tables still opens, and TT_HMetrics then returns FALSE. If they are
  // present but too short, the opening fails. With 10 glyphs and 8 pairs, hmtx needs 32 + 4 = 36
  // bytes.
  if (hhea != nullptr && hmtx != nullptr && hheaLength >= 36) {
    const DWORD n = TT_U16(hhea + 34);
    // n pairs and the side bearings of the glyphs after them
    const ULONGLONG need = ULONGLONG(n) * 4 + (font->glyphCount > n ? ULONGLONG(font->glyphCount - n) * 2 : 0);
    if (n == 0 || need > hmtxLength) return FALSE;
    font->hMetricCount = WORD(n);
  }
  DWORD vheaLength = 0, vmtxLength = 0;
  const BYTE* vhea = TT_TableData(font, TtTag('v', 'h', 'e', 'a'), &vheaLength);
  const BYTE* vmtx = TT_TableData(font, TtTag('v', 'm', 't', 'x'), &vmtxLength);
  if (vhea != nullptr && vmtx != nullptr && vheaLength >= 36) {
    const DWORD n = TT_U16(vhea + 34);
    const ULONGLONG need = ULONGLONG(n) * 4 + (font->glyphCount > n ? ULONGLONG(font->glyphCount - n) * 2 : 0);
    // Unlike the horizontal case, bad vertical metrics are only ignored: the count stays 0 and
    // TT_VMetrics returns FALSE.
    if (n != 0 && need <= vmtxLength) font->vMetricCount = WORD(n);
  }
  ChooseCmap(font);
  return TRUE;
}

const TtTableEntry* TT_FindTable(const TtFont* font, DWORD tag) {
  for (DWORD i = 0; i < font->tableCount; ++i)
    if (font->tables[i].tag == tag) return &font->tables[i];
  return nullptr;
}

// Returns a pointer into the file, not a copy. `length` may be null when the caller relies on the
// checks made in TT_Open.
const BYTE* TT_TableData(const TtFont* font, DWORD tag, DWORD* length) {
  const TtTableEntry* t = TT_FindTable(font, tag);
  if (t == nullptr) {
    if (length != nullptr) *length = 0;
    return nullptr;
  }
  if (length != nullptr) *length = t->length;
  return font->file + t->offset;
}

// Returns the index of the collection member with this full name, or -1. A file holding a single
// font gives 0 whatever the name. A leading '@' is not compared but reported through `vertical`,
// which stays TRUE even if no member matches.
LONG TT_FindMemberByName(const BYTE* file, size_t size, const char16_t* face, BOOL* vertical) {
  if (vertical != nullptr) *vertical = FALSE;
  if (file == nullptr || size < 12 || TT_U32(file) != kTagTtcf) return TT_MemberCount(file, size) == 1 ? 0 : -1;
  if (face == nullptr) return -1;
  if (face[0] == u'@') {
    ++face;
    if (vertical != nullptr) *vertical = TRUE;
  }
  DWORD faceLength = 0;
  while (face[faceLength] != 0 && faceLength < 256) ++faceLength;
  const DWORD members = TT_MemberCount(file, size);
  auto lower = [](DWORD c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (DWORD m = 0; m < members; ++m) {
    TtFont font;
    // A member that cannot be opened is skipped, so it does not hide the ones after it.
    if (!TT_Open(&font, file, size, m)) continue;
    DWORD length = 0;
    const BYTE* name = TT_TableData(&font, TtTag('n', 'a', 'm', 'e'), &length);
    if (name == nullptr || length < 6) continue;
    const DWORD count = TT_U16(name + 2);
    const DWORD strings = TT_U16(name + 4);
    if (6 + ULONGLONG(count) * 12 > length) continue;
    for (DWORD i = 0; i < count; ++i) {
      const BYTE* r = name + 6 + 12 * i;
      const WORD platform = TT_U16(r), encoding = TT_U16(r + 2), id = TT_U16(r + 6);
      const DWORD bytes = TT_U16(r + 8), offset = TT_U16(r + 10);
      // The record's length is in bytes and the name is in 16-bit units, hence the doubling.
      // Comparing lengths first means a name that merely starts with the wanted one does not
      // match.
      if (platform != 3 || (encoding != 1 && encoding != 2) || id != 4 || bytes != faceLength * 2) continue;
      if (ULONGLONG(strings) + offset + bytes > length) continue;
      const BYTE* s = name + strings + offset;
      bool same = true;
      // Case is ignored for A to Z only; other letters must match exactly.
      for (DWORD k = 0; k < faceLength && same; ++k) same = lower(TT_U16(s + 2 * k)) == lower(DWORD(face[k]));
      if (same) return LONG(m);
    }
  }
  return -1;
}

WORD TT_LookupGlyph(const TtFont* font, DWORD code) {
  if (font->cmapOffset == 0) return 0;
  const BYTE* sub = font->file + font->cmapOffset;
  const DWORD length = font->cmapLength;
  // For a non-Unicode map, codes up to 0x2122, the largest value in the Windows-1252 table, are
  // turned into a byte first. With a first end code of 0xF0FF, 0x41 is looked up as 0xF041. Larger
  // codes, such as 0xF041 itself, are looked up as they are.
  if (!font->unicodeCmap && code < 0x2123) {
    const LONG byte = TT_Cp1252Byte(code);
    if (byte < 0) return 0;
    code = DWORD(byte) | FirstEndCodeHighByte(font);
  }
  switch (font->cmapFormat) {
    case 0: return code < 256 ? sub[6 + code] : 0;
    case 4: return LookupFormat4(sub, length, code);
    case 12: return LookupFormat12(sub, length, code);
    default: return 0;
  }
}

BOOL TT_GlyphData(const TtFont* font, WORD glyph, const BYTE** data, DWORD* length) {
  *data = nullptr;
  *length = 0;
  if (glyph >= font->glyphCount) return FALSE;
  const BYTE* loca = TT_TableData(font, TtTag('l', 'o', 'c', 'a'), nullptr);
  DWORD glyfLength = 0;
  const BYTE* glyf = TT_TableData(font, TtTag('g', 'l', 'y', 'f'), &glyfLength);
  ULONGLONG start, end;
  // The short format stores offsets halved, so an entry of 100 means byte 200.
  if (font->indexToLocFormat == 0) {
    start = ULONGLONG(TT_U16(loca + 2 * glyph)) * 2;
    end = ULONGLONG(TT_U16(loca + 2 * glyph + 2)) * 2;
  } else {
    start = TT_U32(loca + 4 * ULONGLONG(glyph));
    end = TT_U32(loca + 4 * ULONGLONG(glyph) + 4);
  }
  if (end < start || end > glyfLength) return FALSE;
  *length = DWORD(end - start);
  // An empty glyph, such as a space, is a success with null data; callers must test the length
  // before reading.
  if (*length == 0) return TRUE;
  if (*length < 10) return FALSE;  // shorter than a glyph header
  *data = glyf + start;
  return TRUE;
}

// Glyphs past the last pair share its advance width and have only a side bearing, stored after the
// pairs. With 8 pairs, glyph 9 takes its advance from pair 7 and its bearing from byte 32 + 2 =
// 34.
BOOL TT_HMetrics(const TtFont* font, WORD glyph, SHORT* leftSideBearing, WORD* advanceWidth) {
  const DWORD n = font->hMetricCount;
  if (n == 0 || glyph >= font->glyphCount) return FALSE;
  const BYTE* hmtx = TT_TableData(font, TtTag('h', 'm', 't', 'x'), nullptr);
  if (glyph < n) {
    *advanceWidth = TT_U16(hmtx + 4 * glyph);
    *leftSideBearing = SHORT(TT_U16(hmtx + 4 * glyph + 2));
  } else {
    *advanceWidth = TT_U16(hmtx + 4 * (n - 1));
    *leftSideBearing = SHORT(TT_U16(hmtx + 4 * n + 2 * (glyph - n)));
  }
  return TRUE;
}

BOOL TT_VMetrics(const TtFont* font, WORD glyph, SHORT* topSideBearing, WORD* advanceHeight) {
  const DWORD n = font->vMetricCount;
  if (n == 0 || glyph >= font->glyphCount) return FALSE;
  const BYTE* vmtx = TT_TableData(font, TtTag('v', 'm', 't', 'x'), nullptr);
  if (glyph < n) {
    *advanceHeight = TT_U16(vmtx + 4 * glyph);
    *topSideBearing = SHORT(TT_U16(vmtx + 4 * glyph + 2));
  } else {
    *advanceHeight = TT_U16(vmtx + 4 * (n - 1));
    *topSideBearing = SHORT(TT_U16(vmtx + 4 * n + 2 * (glyph - n)));
  }
  return TRUE;
}

BOOL TT_Panose(const TtFont* font, BYTE panose[10]) {
  DWORD length = 0;
  const BYTE* os2 = TT_TableData(font, TtTag('O', 'S', '/', '2'), &length);
  // The ten PANOSE bytes sit at 32..41, so the table must have at least 42.
  if (os2 == nullptr || length < 42) return FALSE;
  std::memcpy(panose, os2 + 32, 10);
  return TRUE;
}

LONG TT_CompositeComponents(const TtFont* font, WORD glyph, WORD* components, DWORD capacity) {
  const BYTE* data = nullptr;
  DWORD length = 0;
  if (!TT_GlyphData(font, glyph, &data, &length)) return -1;
  return Components(data, length, components, capacity);
}

LONG TT_GlyphClosure(const TtFont* font, WORD glyph, WORD* glyphs, DWORD capacity) {
  DWORD used = 0;
  return Closure(font, glyph, glyphs, capacity, &used, 0);
}

DWORD TT_Checksum(const BYTE* data, DWORD length) {
  DWORD sum = 0;
  DWORD i = 0;
  for (; i + 4 <= length; i += 4) sum += TT_U32(data + i);
  // A tail of 1 to 3 bytes is padded with zeros at the end, so a tail of 01 02 adds 0x01020000.
  // The sum wraps at 32 bits.
  if (i < length) {
    BYTE last[4] = {0, 0, 0, 0};
    std::memcpy(last, data + i, length - i);
    sum += TT_U32(last);
  }
  return sum;
}
