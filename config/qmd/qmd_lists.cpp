// List queries: records written little-endian into the caller's buffer after the size query.
#include "config/qmd/qmd_query.h"

#include <cstring>

namespace {

// Writes the low byte first whatever the host's byte order, and one byte at a time, so p needs no
// alignment: 0x1234 is stored as 34 12.
void Put16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD v) {
  // The shift grows by 8 per byte, so 0x11223344 is stored as 44 33 22 11.
  for (int b = 0; b < 4; ++b) p[b] = static_cast<BYTE>(v >> (8 * b));
}
// A name cut to 32 characters and always terminated.
void PutName32(BYTE* p, const WCHAR* name) {
  int i = 0;
  // Stopping at 31 characters keeps bytes 62 and 63 free for the terminator, so a name never runs
  // past its 64-byte field. Bytes after an earlier terminator are left as the caller had them.
  for (; i < 31 && name[i] != u'\0'; ++i) Put16(p + 2 * i, name[i]);
  Put16(p + 2 * i, 0);
}

// Stores the needed size and count, then tells whether the records may be written.
BOOL Sizes(DWORD recordSize, DWORD records, void* buffer, DWORD size, DWORD* needed, DWORD* count) {
  // Both results are stored before the buffer is judged, so a call with a null buffer serves as
  // the size query although it returns FALSE. An empty list needs 0 bytes, and then a non-null
  // buffer of whatever size gives TRUE.
  const DWORD total = recordSize * records;
  if (needed != nullptr) *needed = total;
  if (count != nullptr) *count = records;
  return buffer != nullptr && size >= total;
}

// Answers a selector or kind that a query does not offer. The zero size sets it apart from a
// buffer that is too small, for which a size above zero is reported.
BOOL Unsupported(DWORD* needed, DWORD* count) {
  if (needed != nullptr) *needed = 0;
  if (count != nullptr) *count = 0;
  return FALSE;
}

// Lays out one paper record: the paper value at byte 0, the name field at 2 to 65, and sixteen
// 32-bit numbers from byte 68. Bytes 66 and 67 are skipped, which puts the numbers on a multiple
// of four.
void PutPaper(BYTE* p, const PaperEntry& e) {
  Put16(p, e.paper);
  PutName32(p + 2, e.name);
  const PaperGeometry& g = e.geometry;
  // The order of this array is the record layout: entry i lands at byte 68 + 4 * i, so reordering
  // it changes what callers read. The left margin, entry 2, is at byte 76 and the last entry ends
  // at byte 132.
  const DWORD numbers[16] = {g.size.a,
                             g.size.b,
                             g.margins.left,
                             g.margins.top,
                             g.margins.right,
                             g.margins.bottom,
                             g.pair2.a,
                             g.pair2.b,
                             g.pair3.a,
                             g.pair3.b,
                             g.printableSize.a,
                             g.printableSize.b,
                             g.printableMargins.left,
                             g.printableMargins.top,
                             g.printableMargins.right,
                             g.printableMargins.bottom};
  for (int i = 0; i < 16; ++i) Put32(p + 68 + 4 * i, numbers[i]);
}

// Unlike PutName32, this holds up to 63 characters and clears the whole rest of its 128-byte name
// field. The three 16-bit values follow at 128, 130 and 132, so 134 bytes are written.
void PutFont(BYTE* p, const FontEntry& e) {
  int i = 0;
  for (; i < 63 && e.name[i] != u'\0'; ++i) Put16(p + 2 * i, e.name[i]);
  // Continues from the i where the copy stopped. Since that is at most 63, at least one zero is
  // written and the name is always terminated.
  for (; i < 64; ++i) Put16(p + 2 * i, 0);
  Put16(p + 128, e.encoding);
  Put16(p + 130, e.charsetVersion);
  Put16(p + 132, e.fontId);
}

// Ten 32-bit words without gaps, 40 bytes in all, in the order base, minimum margins, minimum
// size, maximum size.
void PutBox(BYTE* p, const PaperSizeBox& b) {
  const DWORD words[10] = {
      b.base.a,    b.base.b,    b.minMargins.left, b.minMargins.top, b.minMargins.right, b.minMargins.bottom,
      b.minSize.a, b.minSize.b, b.maxSize.a,       b.maxSize.b};
  for (int i = 0; i < 10; ++i) Put32(p + 4 * i, words[i]);
}

// Selector 0 lists every entry; selector 1 answers the default entry, the first `isDefault` takes.
template <class Entry, class Put, class IsDefault>
BOOL ListOrDefault(const QmdList<Entry>& list, DWORD recordSize, DWORD selector, void* buffer, DWORD size,
                   DWORD* needed, DWORD* count, Put put, IsDefault isDefault) {
  BYTE* out = static_cast<BYTE*>(buffer);
  if (selector == 0) {
    // Must come before the first write: it stores the size and count for the caller and stops here
    // when the buffer is null or too small, so a list is never written in part.
    if (!Sizes(recordSize, list.count, buffer, size, needed, count)) return FALSE;
    for (WORD i = 0; i < list.count; ++i) put(out + recordSize * i, list.items[i]);
    return TRUE;
  }
  if (selector != 1) return Unsupported(needed, count);
  // The size of one record is reported before the search. A list without a matching default
  // therefore also returns FALSE, with a count of 1, and the return value alone does not tell that
  // from a short buffer.
  if (!Sizes(recordSize, 1, buffer, size, needed, count)) return FALSE;
  for (WORD i = 0; i < list.count; ++i) {
    if (isDefault(list.items[i])) {
      put(out, list.items[i]);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

BOOL QMD_GetPaperSizes(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                       DWORD* count) {
  if (d == nullptr) return FALSE;
  // The default is found by comparing each entry with the device's default paper value, so
  // selector 1 returns FALSE if the list does not hold that paper.
  return ListOrDefault(d->device.papers, QMD_PAPER_RECORD_SIZE, selector, buffer, size, needed, count, PutPaper,
                       [d](const PaperEntry& e) { return e.paper == d->device.defaultPaper; });
}

BOOL QMD_GetPaperById(const PrinterDescription* d, DWORD paperId, void* buffer, DWORD size, DWORD* needed,
                      DWORD* count) {
  if (d == nullptr) return FALSE;
  const QmdList<PaperEntry>& papers = d->device.papers;
  // Size and count are stored before the lookup, so a size query works for an unknown id too; the
  // call then fails only once a buffer is given.
  if (!Sizes(QMD_PAPER_RECORD_SIZE, 1, buffer, size, needed, count)) return FALSE;
  for (WORD i = 0; i < papers.count; ++i) {
    if (papers.items[i].paper == paperId) {
      PutPaper(static_cast<BYTE*>(buffer), papers.items[i]);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL QMD_GetOutputBins(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                       DWORD* count) {
  if (d == nullptr) return FALSE;
  // The name field fills bytes 0 to 63 and the destination follows at 64, so 66 bytes of each bin
  // record are written.
  auto put = [](BYTE* p, const BinEntry& e) {
    PutName32(p, e.name);
    Put16(p + 64, e.destination);
  };
  return ListOrDefault(d->device.bins, QMD_BIN_RECORD_SIZE, selector, buffer, size, needed, count, put,
                       [d](const BinEntry& e) { return e.destination == d->device.defaultBin; });
}

// Selector 0 lists all resolutions, 1 gives the default, 2 the largest and 3 the smallest. With
// 600, 1200 and 300 in the list, selector 2 answers 1200 and selector 3 answers 300.
BOOL QMD_GetResolutions(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                        DWORD* count) {
  if (d == nullptr) return FALSE;
  const QmdList<ResolutionEntry>& list = d->device.resolutions;
  BYTE* out = static_cast<BYTE*>(buffer);
  // Sign-extends the 16-bit value to 32 bits: 600 stays 600, while 0xFFFF becomes 0xFFFFFFFF
  // rather than 65535.
  auto value = [](WORD w) { return static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(w))); };
  if (selector == 0) {
    if (!Sizes(4, list.count, buffer, size, needed, count)) return FALSE;
    for (WORD i = 0; i < list.count; ++i) Put32(out + 4 * i, value(list.items[i].dotsPerInch));
    return TRUE;
  }
  if (selector > 3) return Unsupported(needed, count);
  if (!Sizes(4, 1, buffer, size, needed, count)) return FALSE;
  if (selector == 1) {
    // The default comes from the base resolution record, not from the list, so it is answered even
    // when the list is empty.
    Put32(out, value(d->device.baseResolution.defaultResolution));
    return TRUE;
  }
  // An empty list has no largest or smallest value, and the code below reads item 0 without a
  // further test.
  if (list.count == 0) return FALSE;
  LONG best = static_cast<SHORT>(list.items[0].dotsPerInch);
  for (WORD i = 1; i < list.count; ++i) {
    // Compared as signed values, in line with the sign extension used for the other selectors.
    const LONG v = static_cast<SHORT>(list.items[i].dotsPerInch);
    if (selector == 2 ? v > best : v < best) best = v;
  }
  Put32(out, static_cast<DWORD>(best));
  return TRUE;
}

BOOL QMD_GetFontIds(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                    DWORD* count) {
  if (d == nullptr) return FALSE;
  const QmdList<FontEntry>& fonts = d->device.fonts;
  BYTE* out = static_cast<BYTE*>(buffer);
  if (selector == 0) {
    if (!Sizes(4, fonts.count, buffer, size, needed, count)) return FALSE;
    for (WORD i = 0; i < fonts.count; ++i) Put32(out + 4 * i, fonts.items[i].fontId);
    return TRUE;
  }
  if (selector != 1) return Unsupported(needed, count);
  if (!Sizes(4, 1, buffer, size, needed, count)) return FALSE;
  // Taken straight from the default font record without a search, so this succeeds even if no
  // listed font has that id; QMD_GetFontRecords needs a match in the list.
  Put32(out, d->device.defaultFont.fontId);
  return TRUE;
}

BOOL QMD_GetFontRecords(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                        DWORD* count) {
  if (d == nullptr) return FALSE;
  return ListOrDefault(d->device.fonts, QMD_FONT_RECORD_SIZE, selector, buffer, size, needed, count, PutFont,
                       [d](const FontEntry& e) { return e.fontId == d->device.defaultFont.fontId; });
}

// One summary record per font unit: name at 0, unit id at 64, number of fonts at 66. The fonts
// themselves are only returned by QMD_GetFontUnits.
BOOL QMD_GetRecords68(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                      DWORD* count) {
  if (d == nullptr) return FALSE;
  if (selector != 0) return Unsupported(needed, count);
  const QmdList<FontUnit>& units = d->device.units.fontUnits;
  if (!Sizes(QMD_FONT_UNIT_RECORD_SIZE, units.count, buffer, size, needed, count)) return FALSE;
  BYTE* out = static_cast<BYTE*>(buffer);
  for (WORD i = 0; i < units.count; ++i) {
    BYTE* p = out + QMD_FONT_UNIT_RECORD_SIZE * i;
    PutName32(p, units.items[i].name);
    Put16(p + 64, units.items[i].unitId);
    Put16(p + 66, units.items[i].fonts.count);
  }
  return TRUE;
}

// Fills the buffer with all unit headers first and then the font records of all units in one run.
// Units with 3 and 1 fonts give two headers and four records, the second header pointing at the
// fourth record.
BOOL QMD_GetFontUnits(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                      DWORD* count) {
  if (d == nullptr) return FALSE;
  if (selector != 0) return Unsupported(needed, count);
  const QmdList<FontUnit>& units = d->device.units.fontUnits;
  DWORD fonts = 0;
  for (WORD i = 0; i < units.count; ++i) fonts += units.items[i].fonts.count;
  // Computed here because Sizes handles only records of one length. The count reported is that of
  // the units, not of the fonts.
  const DWORD total = static_cast<DWORD>(sizeof(QmdFontUnitHeader)) * units.count + QMD_FONT_RECORD_SIZE * fonts;
  if (needed != nullptr) *needed = total;
  if (count != nullptr) *count = units.count;
  if (buffer == nullptr || size < total) return FALSE;
  BYTE* out = static_cast<BYTE*>(buffer);
  BYTE* font = out + sizeof(QmdFontUnitHeader) * units.count;
  for (WORD i = 0; i < units.count; ++i) {
    const FontUnit& unit = units.items[i];
    QmdFontUnitHeader header = {};
    for (int c = 0; c < 31 && unit.name[c] != u'\0'; ++c) header.name[c] = unit.name[c];
    header.unitId = unit.unitId;
    header.fontCount = unit.fonts.count;
    // An absolute address inside the caller's buffer, so the headers are valid only while the
    // buffer stays where it is. A unit without fonts gets the address where the next unit's fonts
    // begin.
    header.firstFont = font;
    // Built in a local and copied, because the caller's buffer need not be aligned for the
    // structure.
    std::memcpy(out + sizeof(QmdFontUnitHeader) * i, &header, sizeof(header));
    for (WORD f = 0; f < unit.fonts.count; ++f) {
      PutFont(font, unit.fonts.items[f]);
      font += QMD_FONT_RECORD_SIZE;
    }
  }
  return TRUE;
}

BOOL QMD_GetU16List(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                    DWORD* count) {
  if (d == nullptr) return FALSE;
  if (selector != 0) return Unsupported(needed, count);
  const QmdList<FoldEntry>& folds = d->device.finishing.folds;
  if (!Sizes(4, folds.count, buffer, size, needed, count)) return FALSE;
  // Each fold value is widened to 32 bits, so the records are 4 bytes long.
  for (WORD i = 0; i < folds.count; ++i) Put32(static_cast<BYTE*>(buffer) + 4 * i, folds.items[i].fold);
  return TRUE;
}

BOOL QMD_GetRecords40(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                      DWORD* count) {
  if (d == nullptr) return FALSE;
  if (selector != 0) return Unsupported(needed, count);
  const QmdList<PaperSizeBox>& boxes = d->device.customSizes;
  if (!Sizes(QMD_CUSTOM_SIZE_RECORD_SIZE, boxes.count, buffer, size, needed, count)) return FALSE;
  for (WORD i = 0; i < boxes.count; ++i)
    PutBox(static_cast<BYTE*>(buffer) + QMD_CUSTOM_SIZE_RECORD_SIZE * i, boxes.items[i]);
  return TRUE;
}

// Picks the query by number and passes its result through. A null description returns FALSE and
// leaves the size and count untouched, while an unknown kind, 6 among them, sets both to 0.
BOOL QMD_GetList(const PrinterDescription* d, DWORD kind, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                 DWORD* count) {
  if (d == nullptr) return FALSE;
  switch (kind) {
    case 1: return QMD_GetPaperSizes(d, selector, buffer, size, needed, count);
    case 2: return QMD_GetOutputBins(d, selector, buffer, size, needed, count);
    case 3: return QMD_GetResolutions(d, selector, buffer, size, needed, count);
    case 4: return QMD_GetFontIds(d, selector, buffer, size, needed, count);
    case 5: return QMD_GetFontRecords(d, selector, buffer, size, needed, count);
    case 7: return QMD_GetRecords68(d, selector, buffer, size, needed, count);
    case 8: return QMD_GetFontUnits(d, selector, buffer, size, needed, count);
    case 9: return QMD_GetU16List(d, selector, buffer, size, needed, count);
    // For this kind the selector is not a mode but the paper id to look up.
    case 10: return QMD_GetPaperById(d, selector, buffer, size, needed, count);
    case 11: return QMD_GetRecords40(d, selector, buffer, size, needed, count);
    default: return Unsupported(needed, count);
  }
}
