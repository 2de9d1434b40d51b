/*
 * Writes downloaded fonts and their characters into the PCL XL stream, for TrueType outlines and
 * for bitmaps. A font's header goes out first as one BeginFontHeader to EndFontHeader run;
 * characters then follow inside a BeginChar to EndChar definition that stays open between calls,
 * until a new font header, a RemoveFont or an explicit XL_EndChar closes it. Two pieces of shared
 * state steer this: the header key in XlFontDownloadState suppresses a repeated header, and
 * charDefinition in the text state suppresses a repeated BeginChar. The TrueType and bitmap
 * download functions check their input before they write, so a refused font or glyph leaves the
 * stream as it was.
 */
#include "pdl/pclxl/fonts/xl_font_download.h"

#include <cstdio>
#include <cstring>

#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/state/xl_text_state.h"

namespace {

// The one font format of the download: format 0.
constexpr BYTE kFontFormatZero = 0;
// Embedded-data lengths below this go in the one-byte form.
constexpr DWORD kShortDataLengthLimit = 255;

// Both lists stand in ascending tag order, and XL_BuildTrueTypeSegments writes its directory in
// list order, so a table added here must keep that order. A table the font lacks is skipped.
constexpr DWORD kTablesSeven[] = {TtTag('c', 'v', 't', ' '), TtTag('f', 'p', 'g', 'm'), TtTag('h', 'e', 'a', 'd'),
                                  TtTag('h', 'h', 'e', 'a'), TtTag('h', 'm', 't', 'x'), TtTag('m', 'a', 'x', 'p'),
                                  TtTag('p', 'r', 'e', 'p')};
constexpr DWORD kTablesFive[] = {TtTag('c', 'v', 't', ' '), TtTag('f', 'p', 'g', 'm'), TtTag('h', 'e', 'a', 'd'),
                                 TtTag('m', 'a', 'x', 'p'), TtTag('p', 'r', 'e', 'p')};
constexpr DWORD kNullSegmentBytes = 6;
constexpr DWORD kMaxpNumGlyphsAdjust = 0x1C;
constexpr WORD kMaxpPointsLimit = 1024;

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8. A length within three of the DWORD
// maximum would wrap to 0.
DWORD Padded(DWORD length) { return (length + 3) & ~DWORD(3); }

// Font data is big-endian whatever the host's byte order, so the high byte is stored first.
void Put16(BYTE* p, WORD v) {
  p[0] = BYTE(v >> 8);
  p[1] = BYTE(v);
}
void Put32(BYTE* p, DWORD v) {
  Put16(p, WORD(v >> 16));
  Put16(p + 2, WORD(v));
}

// Sends the name as a ubyte array whose one-byte count leaves out the NUL. The operator that uses
// the FontName attribute must be written right after it, as each caller does.
void WriteName(PDEV* pdev, LONG fontId) {
  char name[12];
  XL_DownloadFontName(fontId, name);
  const DWORD n = DWORD(std::strlen(name));
  XlEmitter(pdev).ShortArrayHead(XlTag::ubyte_array, BYTE(n));
  XlEmitter(pdev).Data(name, n);
  XlEmitter(pdev).Attr(XlAttr::FontName);
}

// The embedded-data length: the one-byte form below 255, else the 32-bit form.
void WriteDataLength(PDEV* pdev, DWORD n) {
  if (n < kShortDataLengthLimit)
    XlEmitter(pdev).DataLengthByte(BYTE(n));
  else
    XlEmitter(pdev).DataLength(n);
}

// The copy of 'maxp' as the printer gets it. The glyph count is raised with carry through both
// bytes and held at 0xFFFF, so a count near a byte boundary cannot fall below the real one.
void AdjustMaxp(BYTE* maxp, DWORD length) {
  // The two fields changed here, the glyph count at byte 4 and the word at byte 6, end at byte 8;
  // a shorter table is left alone.
  if (length < 8) return;
  const DWORD glyphs = TT_U16(maxp + 4);
  // Counts below 256 stay as they are. From there 28 is added: 300 becomes 328, while 0xFFF0 would
  // pass 16 bits and is held at 0xFFFF.
  if (glyphs >= 256) {
    const DWORD raised = glyphs + kMaxpNumGlyphsAdjust;
    Put16(maxp + 4, WORD(raised > 0xFFFF ? 0xFFFF : raised));
  }
  if (TT_U16(maxp + 6) >= kMaxpPointsLimit) Put16(maxp + 6, kMaxpPointsLimit);
}

// ReadChar of `size` bytes of character data, with the embedded-data length that leads them.
void WriteReadChar(PDEV* pdev, WORD code, DWORD size) {
  // CharDataSize is cut to 16 bits here, so callers check the size against kXlCharDataLimit first.
  // The caller must then write exactly `size` bytes, or the reader of the stream loses its place.
  XlEmitter(pdev).UInt16(code).Attr(XlAttr::CharCode).UInt16(WORD(size)).Attr(XlAttr::CharDataSize).Op(XlOp::ReadChar);
  WriteDataLength(pdev, size);
}

PdlModuleState* State(PDEV* pdev) { return PDL_State(pdev); }

}  // namespace

DWORD PDL_GetFontCaps(DWORD query, DWORD value) {
  switch (query) {
    case 1: return 0x200000;
    case 2: return 32;
    // The clamp comes before the rounding because adding 3 to a value above 0xFFFFFFFC would wrap
    // to 0. In the normal range 5 gives 8.
    case 5: return value > 0xFFFFFFFCu ? 0xFFFFFFFCu : (value + 3) & ~DWORD(3);
    case 7: return 48;
    default: return 0;
  }
}

DWORD PDL_GlyphModeFlagsOf(DWORD downloadMode) { return downloadMode == 1 ? 0x8840 : 0x11FC; }

void XL_DownloadFontName(LONG fontId, char name[12]) {
  // The id is widened before it is negated, since the lowest LONG has no positive counterpart in
  // 32 bits. Its name is 2147499648, ten digits, which still fits the buffer. Ids n and -n share
  // one name.
  const ULONGLONG magnitude = fontId < 0 ? ULONGLONG(-static_cast<LONGLONG>(fontId)) : ULONGLONG(fontId);
  std::snprintf(name, 12, "%llu", static_cast<unsigned long long>(magnitude + kXlFontNameBase));
}

BOOL XL_BeginFontHeader(PDEV* pdev, XlFontDownloadState* state, LONG fontId) {
  // Key 0 means that no header is current, so font id 0 never counts as already sent and gets its
  // header on each call.
  if (state->headerKey == fontId && fontId != 0) return FALSE;
  // A character definition of another font cannot stay open around a font header.
  XL_EndChar(pdev);
  WriteName(pdev, fontId);
  XlEmitter(pdev).UByte(kFontFormatZero).Attr(XlAttr::FontFormat).Op(XlOp::BeginFontHeader);
  state->headerKey = fontId;
  return TRUE;
}

void XL_ReadFontHeader(PDEV* pdev, const BYTE* data, DWORD length) {
  // The length attribute holds 16 bits, so a longer block has to be split by the caller, as
  // XL_DownloadTrueTypeHeader does.
  XlEmitter(pdev).UInt16(WORD(length)).Attr(XlAttr::FontHeaderLength).Op(XlOp::ReadFontHeader);
  WriteDataLength(pdev, length);
  XlEmitter(pdev).Data(data, length);
}

void XL_EndFontHeader(PDEV* pdev) {
  XlEmitter(pdev).Op(XlOp::EndFontHeader);
  if (PdlModuleState* s = State(pdev)) {
    s->gfx.fontName[0] = 0;
    s->gfx.fontSymbolSet = 0xFFFF;
    s->gfx.fontCharSize = -1.0f;
  }
  PDL_InvalidateTextCaches(pdev);
}

void XL_BeginChar(PDEV* pdev, LONG fontId) {
  PdlTextState* text = PDL_TextState(pdev);
  // Only the open state is tested, not which font it belongs to. A caller that turns to another
  // font must call XL_EndChar first, or its characters join the definition already open.
  if (text != nullptr && text->charDefinition == kCharDefinitionOpen) return;
  WriteName(pdev, fontId);
  XlEmitter(pdev).Op(XlOp::BeginChar);
  if (text != nullptr) text->charDefinition = kCharDefinitionOpen;
}

BOOL XL_ReadChar(PDEV* pdev, WORD code, const BYTE* header, DWORD headerLength, const BYTE* data, DWORD length) {
  // The sum is taken in 64 bits so that two large lengths cannot wrap and slip under the limit.
  const ULONGLONG n = ULONGLONG(headerLength) + length;
  if (n > kXlCharDataLimit) return FALSE;
  WriteReadChar(pdev, code, DWORD(n));
  XlEmitter(pdev).Data(header, headerLength);
  // The pieces split only the writes; the stream holds one ReadChar with one length. 40000 bytes
  // go as 32767 and then 7233. Zero length skips the loop and leaves the header alone.
  for (DWORD at = 0; at < length;) {
    const DWORD piece = length - at < kXlCharDataPiece ? length - at : kXlCharDataPiece;
    XlEmitter(pdev).Data(data + at, piece);
    at += piece;
  }
  return TRUE;
}

void XL_EndChar(PDEV* pdev) {
  PdlTextState* text = PDL_TextState(pdev);
  if (text == nullptr || text->charDefinition != kCharDefinitionOpen) return;
  XlEmitter(pdev).Op(XlOp::EndChar);
  text->charDefinition = kCharDefinitionClosed;
}

void XL_RemoveFont(PDEV* pdev, XlFontDownloadState* state, LONG fontId) {
  // The open definition has to end before RemoveFont can be written, since an operator of its own
  // may not fall inside it.
  XL_EndChar(pdev);
  WriteName(pdev, fontId);
  XlEmitter(pdev).Op(XlOp::RemoveFont);
  if (PdlTextState* text = PDL_TextState(pdev)) text->fontRemoved = 1;
  // The key is cleared whichever font is removed, so the next download sends its header again, at
  // worst once more than needed.
  state->headerKey = 0;
}

void XL_FontHeaderFixedPart(BOOL trueType, BYTE out[kXlFontHeaderFixedBytes]) {
  const BYTE fixed[kXlFontHeaderFixedBytes] = {0, 0, 0x02, 0x75, BYTE(trueType ? 1 : 254), 0, 0x04, 0x00};
  std::memcpy(out, fixed, sizeof fixed);
}

// The resolution goes in twice, high byte first: 600 is written as 02 58 02 58.
void XL_BitmapSegments(WORD resolution, BYTE out[kXlBitmapSegmentBytes]) {
  const BYTE segments[kXlBitmapSegmentBytes] = {
      0x42, 0x52, 0, 0, 0, 4, BYTE(resolution >> 8), BYTE(resolution), BYTE(resolution >> 8), BYTE(resolution),
      0xFF, 0xFF, 0, 0, 0, 0};
  std::memcpy(out, segments, sizeof segments);
}

// Meant to be called twice: with a null `out` to learn the size, then with a buffer of at least
// that size. Both calls walk the same table list, so they agree on the total. The table bytes are
// copied straight from the font file, which must therefore stay in memory and have passed TT_Open.
DWORD XL_BuildTrueTypeSegments(const TtFont* font, BOOL fiveTables, BYTE* out, DWORD size) {
  const DWORD* list = fiveTables ? kTablesFive : kTablesSeven;
  const DWORD listCount = fiveTables ? 5 : 7;
  // The header carries GT and the null segment only: the public segment list has no PANOSE
  // segment, and an interpreter that follows it rejects the font (and the job) over one.
  // PANOSE is only a substitution hint, so nothing of the page is lost without it.
  BYTE panose[10];
  const BOOL hasOs2 = TT_Panose(font, panose);
  // Without 'OS/2' the font is accepted only if it maps the space character to a glyph other than
  // 0.
  if (!hasOs2 && TT_LookupGlyph(font, 0x20) == 0) return 0;
  DWORD present = 0;
  ULONGLONG tableBytes = 0;
  for (DWORD i = 0; i < listCount; ++i) {
    const TtTableEntry* t = TT_FindTable(font, list[i]);
    if (t == nullptr) continue;
    ++present;
    tableBytes += Padded(t->length);
  }
  // The extra directory entry is for 'gdir'. With five tables present the directory takes 12 + 16
  // * 6 = 108 bytes, and the first table starts there. The sum is 64-bit so that the limit check
  // sees the true size.
  const ULONGLONG gtSize = 12 + 16ULL * (present + 1) + tableBytes;
  const ULONGLONG total = 6 + gtSize + kNullSegmentBytes;
  if (total > 0x7FFFFFFF) return 0;
  if (out == nullptr) return DWORD(total);
  if (size < total) return 0;
  // The later steps rely on these zeros: the padding after each table, the checksum, offset and
  // length of the 'gdir' entry, and the length of the null segment are not written again.
  std::memset(out, 0, DWORD(total));
  BYTE* p = out;
  p[0] = 0x47;
  p[1] = 0x54;
  // The segment length leaves out the six bytes of identifier and length in front of it.
  Put32(p + 2, DWORD(gtSize));
  BYTE* table = p + 6;  // offsets count from here
  Put32(table, font->sfntVersion);
  Put16(table + 4, WORD(present + 1));
  Put16(table + 6, font->searchRange);
  Put16(table + 8, font->entrySelector);
  Put16(table + 10, 0);
  BYTE* entry = table + 12;
  Put32(entry, TtTag('g', 'd', 'i', 'r'));
  entry += 16;
  DWORD offset = 12 + 16 * (present + 1);
  for (DWORD i = 0; i < listCount; ++i) {
    const TtTableEntry* t = TT_FindTable(font, list[i]);
    if (t == nullptr) continue;
    BYTE* data = table + offset;
    std::memcpy(data, font->file + t->offset, t->length);
    // The copy is adjusted before its checksum is taken, so the checksum matches the bytes sent
    // and not those in the font file.
    if (t->tag == TtTag('m', 'a', 'x', 'p')) AdjustMaxp(data, t->length);
    Put32(entry, t->tag);
    Put32(entry + 4, TT_Checksum(data, Padded(t->length)));
    Put32(entry + 8, offset);
    Put32(entry + 12, t->length);
    entry += 16;
    offset += Padded(t->length);
  }
  BYTE* null = table + offset;
  null[0] = 0xFF;
  null[1] = 0xFF;
  return DWORD(total);
}

BOOL XL_DownloadTrueTypeHeader(PDEV* pdev, XlFontDownloadState* state, LONG fontId, const TtFont* font,
                               BOOL fiveTables) {
  // The same test as in XL_BeginFontHeader, made early to spare building the segments. Once it has
  // passed, the later XL_BeginFontHeader is sure to write, so its answer is not needed.
  if (state->headerKey == fontId && fontId != 0) return TRUE;
  const DWORD size = XL_BuildTrueTypeSegments(font, fiveTables, nullptr, 0);
  if (size == 0) return FALSE;
  PdlModuleState* s = State(pdev);
  if (s == nullptr) return FALSE;
  BYTE* segments = static_cast<BYTE*>(PDL_Alloc(s, size));
  if (segments == nullptr) return FALSE;
  // The segments are complete before the first operator goes out; a failure up to here only has to
  // free the buffer.
  if (XL_BuildTrueTypeSegments(font, fiveTables, segments, size) != size) {
    PDL_Free(s, segments);
    return FALSE;
  }
  XL_BeginFontHeader(pdev, state, fontId);
  BYTE fixed[kXlFontHeaderFixedBytes];
  XL_FontHeaderFixedPart(TRUE, fixed);
  XL_ReadFontHeader(pdev, fixed, sizeof fixed);
  // The identifier and length of the GT segment travel in a block of their own, and the rest
  // follows in pieces of at most 1500 bytes. A size of 3200 gives blocks of 6, 1500, 1500 and 194
  // bytes.
  XL_ReadFontHeader(pdev, segments, 6);
  for (DWORD at = 6; at < size;) {
    const DWORD piece = size - at < kXlFontHeaderPiece ? size - at : kXlFontHeaderPiece;
    XL_ReadFontHeader(pdev, segments + at, piece);
    at += piece;
  }
  XL_EndFontHeader(pdev);
  PDL_Free(s, segments);
  return TRUE;
}

BOOL XL_DownloadBitmapHeader(PDEV* pdev, XlFontDownloadState* state, LONG fontId, WORD resolution) {
  // FALSE from XL_BeginFontHeader means the header is already current, which counts as success
  // here.
  if (!XL_BeginFontHeader(pdev, state, fontId)) return TRUE;
  BYTE fixed[kXlFontHeaderFixedBytes];
  BYTE segments[kXlBitmapSegmentBytes];
  XL_FontHeaderFixedPart(FALSE, fixed);
  XL_BitmapSegments(resolution, segments);
  XL_ReadFontHeader(pdev, fixed, sizeof fixed);
  XL_ReadFontHeader(pdev, segments, sizeof segments);
  XL_EndFontHeader(pdev);
  return TRUE;
}

namespace {

// The glyph and its components without repeats, each checked for CharDataSize.
LONG GlyphsOfChar(const TtFont* font, WORD glyph, BOOL withMetrics, WORD* glyphs) {
  WORD all[kXlMaxGlyphsPerChar];
  const LONG n = TT_GlyphClosure(font, glyph, all, kXlMaxGlyphsPerChar);
  if (n < 1) return -1;
  const DWORD header = withMetrics ? kXlTrueTypeCharHeaderMetrics : kXlTrueTypeCharHeader;
  LONG unique = 0;
  for (LONG i = 0; i < n; ++i) {
    bool seen = false;
    // Keeps the first occurrence of each glyph, so the requested glyph stays at index 0 and a
    // shared component is sent once: 5, 7, 9, 7 becomes 5, 7, 9. `glyphs` must hold
    // kXlMaxGlyphsPerChar entries.
    for (LONG k = 0; k < unique && !seen; ++k) seen = glyphs[k] == all[i];
    if (seen) continue;
    const BYTE* data = nullptr;
    DWORD length = 0;
    if (!TT_GlyphData(font, all[i], &data, &length)) return -1;
    // This limit also keeps the 16-bit size field in the character header from overflowing when
    // XL_DownloadTrueTypeGlyph fills it.
    if (ULONGLONG(length) + header > kXlCharDataLimit) return -1;
    if (withMetrics) {
      SHORT lsb;
      WORD advance;
      if (!TT_HMetrics(font, all[i], &lsb, &advance)) return -1;
    }
    glyphs[unique++] = all[i];
  }
  return unique;
}

}  // namespace

DWORD XL_TrueTypeGlyphSize(const TtFont* font, WORD glyph, BOOL withMetrics) {
  WORD glyphs[kXlMaxGlyphsPerChar];
  const LONG n = GlyphsOfChar(font, glyph, withMetrics, glyphs);
  if (n < 1) return 0;
  const DWORD header = withMetrics ? kXlTrueTypeCharHeaderMetrics : kXlTrueTypeCharHeader;
  ULONGLONG total = 0;
  for (LONG i = 0; i < n; ++i) {
    const BYTE* data = nullptr;
    DWORD length = 0;
    TT_GlyphData(font, glyphs[i], &data, &length);
    total += header + length;
  }
  return total > 0xFFFFFFFFull ? 0 : DWORD(total);
}

BOOL XL_DownloadTrueTypeGlyph(PDEV* pdev, LONG fontId, const TtFont* font, WORD code, WORD glyph, BOOL withMetrics) {
  WORD glyphs[kXlMaxGlyphsPerChar];
  const LONG n = GlyphsOfChar(font, glyph, withMetrics, glyphs);
  if (n < 1) return FALSE;
  for (LONG i = 0; i < n; ++i) {
    const BYTE* data = nullptr;
    DWORD length = 0;
    // The result needs no test, because GlyphsOfChar made the same call for this glyph and it
    // succeeded; the same holds for TT_HMetrics below.
    TT_GlyphData(font, glyphs[i], &data, &length);
    // An empty component adds nothing; an empty glyph of its own (a space) is still defined,
    // so that the text's code names a character the font holds.
    if (length == 0 && i > 0) continue;
    BYTE header[kXlTrueTypeCharHeaderMetrics];
    DWORD headerLength;
    header[0] = 1;
    if (withMetrics) {
      SHORT lsb = 0;
      WORD advance = 0;
      TT_HMetrics(font, glyphs[i], &lsb, &advance);
      header[1] = 1;
      // The size field counts itself and all that follows, but not the two bytes before it: 100
      // bytes of glyph data give 108 here, and 104 in the shorter header without metrics.
      Put16(header + 2, WORD(length + 8));
      Put16(header + 4, WORD(lsb));
      Put16(header + 6, advance);
      Put16(header + 8, glyphs[i]);
      headerLength = kXlTrueTypeCharHeaderMetrics;
    } else {
      header[1] = 0;
      Put16(header + 2, WORD(length + 4));
      Put16(header + 4, glyphs[i]);
      headerLength = kXlTrueTypeCharHeader;
    }
    // The first pass opens the definition and later passes find it open. It stays open on return,
    // so further glyphs of the font can join it.
    XL_BeginChar(pdev, fontId);
    XL_ReadChar(pdev, i == 0 ? code : kXlComponentCharCode, header, headerLength, data, length);
  }
  return TRUE;
}

BOOL XL_DownloadBitmapChar(PDEV* pdev, LONG fontId, WORD code, SHORT left, SHORT top, WORD width, WORD height,
                           const BYTE* rows, DWORD stride) {
  // One bit per pixel, rounded up to whole bytes: a width of 9 takes 2 bytes.
  const DWORD rowBytes = (DWORD(width) + 7) / 8;
  const ULONGLONG dataBytes = ULONGLONG(rowBytes) * height;
  if (dataBytes + kXlBitmapCharHeader > kXlCharDataLimit) return FALSE;
  // A null `rows` is accepted only for an empty bitmap; a stride shorter than a row would make
  // rows overlap.
  if (dataBytes != 0 && (rows == nullptr || stride < rowBytes)) return FALSE;
  BYTE header[kXlBitmapCharHeader] = {0, 0};
  // If either dimension is 0, position and both dimensions are written as 0 and the character is
  // its header alone.
  const bool empty = dataBytes == 0;
  Put16(header + 2, WORD(empty ? 0 : left));
  Put16(header + 4, WORD(empty ? 0 : top));
  Put16(header + 6, empty ? 0 : width);
  Put16(header + 8, empty ? 0 : height);
  XL_BeginChar(pdev, fontId);
  const DWORD n = DWORD(dataBytes) + kXlBitmapCharHeader;
  WriteReadChar(pdev, code, n);
  XlEmitter(pdev).Data(header, sizeof header);
  // Rows go out one at a time so that the padding between rowBytes and stride stays out of the
  // stream and the byte count matches the announced size.
  for (DWORD y = 0; y < height && !empty; ++y) XlEmitter(pdev).Data(rows + ULONGLONG(y) * stride, rowBytes);
  return TRUE;
}
