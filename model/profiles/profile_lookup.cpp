// Table readers over the device's own copy of the profile.
#include "model/profiles/profile_lookup.h"

namespace {

// Table sizes are held in bytes. The division drops an incomplete last entry, and a null table
// counts as empty whatever its size says.
template <typename T>
DWORD EntryCount(const T* table, DWORD bytes) {
  if (!table) return 0;
  DWORD n = bytes / static_cast<DWORD>(sizeof(T));
  return n > kMaxTableEntries ? kMaxTableEntries : n;
}

// Scans in table order, so the first of several entries with the same key wins. The result points
// into the table itself and lives only as long as the profile's data.
template <typename T, typename Key>
const T* FindFirst(const T* table, DWORD bytes, Key key) {
  const DWORD n = EntryCount(table, bytes);
  for (DWORD i = 0; i < n; ++i) {
    if (key(table[i])) return &table[i];
  }
  return nullptr;
}

// The subtraction is done in 64 bits because b is unsigned: 2095 against 2100 gives -5 and
// matches, where 32-bit unsigned arithmetic would wrap to 4294967291.
bool Within10(LONG a, DWORD b) {
  const LONGLONG d = static_cast<LONGLONG>(a) - static_cast<LONGLONG>(b);
  return d >= -10 && d <= 10;
}

}  // namespace

const PaperSizeEntry* PRF_FindPaperSize(const ModelProfile* p, SHORT paperId) {
  if (!p) return nullptr;
  // The widening keeps the sign, so id -1 becomes 0xFFFFFFFF and matches only an entry that stores
  // it in that form.
  const DWORD id = static_cast<DWORD>(static_cast<LONG>(paperId));
  return FindFirst(p->paperSizeMap, p->paperSizeMapSize, [id](const PaperSizeEntry& e) { return e.PaperId == id; });
}

const PaperSourceEntry* PRF_FindPaperSource(const ModelProfile* p, SHORT binId) {
  if (!p) return nullptr;
  const DWORD id = static_cast<DWORD>(static_cast<LONG>(binId));
  return FindFirst(p->paperSourceMap, p->paperSourceMapSize, [id](const PaperSourceEntry& e) { return e.BinId == id; });
}

const PrintableAreaRecord* PRF_FindPrintableArea(const ModelProfile* p, SHORT paperId) {
  if (!p) return nullptr;
  const DWORD id = static_cast<DWORD>(static_cast<LONG>(paperId));
  return FindFirst(p->printableAreaTable, p->printableAreaTableSize,
                   [id](const PrintableAreaRecord& e) { return e.PaperId == id; });
}

const MediaTypeEntry* PRF_FindMediaType(const ModelProfile* p, WORD mediaTypeId) {
  if (!p) return nullptr;
  return FindFirst(p->mediaTypeMap, p->mediaTypeMapSize,
                   [mediaTypeId](const MediaTypeEntry& e) { return e.MediaTypeId == mediaTypeId; });
}

WORD PRF_MediaSizeCode(const ModelProfile* p, SHORT paperId) {
  const PaperSizeEntry* e = PRF_FindPaperSize(p, paperId);
  // Only the low 16 bits of the stored code are returned.
  return e ? static_cast<WORD>(e->MediaSizeCode) : kNoMediaSizeCode;
}

WORD PRF_MediaSourceCode(const ModelProfile* p, SHORT binId) {
  const PaperSourceEntry* e = PRF_FindPaperSource(p, binId);
  return e ? static_cast<WORD>(e->MediaSourceCode) : kNoMediaSourceCode;
}

BYTE PRF_BinCode(const ModelProfile* p, SHORT binId) {
  const PaperSourceEntry* e = PRF_FindPaperSource(p, binId);
  return e ? e->TrayCode : kNoBinCode;
}

// Reads the same TrayCode field as PRF_BinCode; the two differ only in their answer for a bin the
// table lacks, so a caller must pick the one whose default it expects.
BYTE PRF_TrayCode(const ModelProfile* p, SHORT binId) {
  const PaperSourceEntry* e = PRF_FindPaperSource(p, binId);
  return e ? e->TrayCode : kNoTrayCode;
}

WORD PRF_DevicePaperCode(const ModelProfile* p, SHORT paperId) {
  const PaperSizeEntry* e = PRF_FindPaperSize(p, paperId);
  return e ? e->DevicePaperCode : kNoDevicePaperCode;
}

WORD PRF_MediumCode(const ModelProfile* p, WORD mediaTypeId) {
  const MediaTypeEntry* e = PRF_FindMediaType(p, mediaTypeId);
  return e ? e->MediumCode : kNoMediumCode;
}

BOOL PRF_GetPrintableArea(const ModelProfile* p, SHORT paperId, PrintableAreaRecord* area) {
  const PrintableAreaRecord* r = PRF_FindPrintableArea(p, paperId);
  // On FALSE the caller's record is left untouched, so it must not be read unless it was filled
  // beforehand.
  if (!r || !area) return FALSE;
  *area = *r;
  return TRUE;
}

PrintableAreaRecord PRF_EnlargedPrintableArea(const PrintableAreaRecord& area, LONG margin, LONG paperLength,
                                              LONG paperWidth) {
  // Starting from a copy carries over the record's remaining fields, such as its PaperId. With a
  // margin of 100, a paper length of 7000 gives a printable length of 6800.
  PrintableAreaRecord enlarged = area;
  enlarged.TopMargin = margin;
  enlarged.LeftMargin = margin;
  enlarged.PrintableLength = paperLength - 2 * margin;
  enlarged.PrintableWidth = paperWidth - 2 * margin;
  return enlarged;
}

const FormEntry* PRF_MatchFormMediaSize(const ModelProfile* p, LONG width, LONG length, BOOL eitherOrientation) {
  const DWORD n = p ? EntryCount(p->formTable, p->formTableSize) : 0;
  for (DWORD i = 0; i < n; ++i) {
    const FormEntry& f = p->formTable[i];
    // A zero code ends the table even when its byte size covers more entries, so nothing behind it
    // is reached.
    if (f.MediaSizeCode == 0) break;
    if (Within10(width, f.Width) && Within10(length, f.Length)) return &f;
    // The turned test runs per entry, so an earlier form that fits turned wins over a later one
    // that fits upright. A size 2970 wide and 2100 long matches a form of 2100 by 2970 only here.
    if (eitherOrientation && Within10(length, f.Width) && Within10(width, f.Length)) return &f;
  }
  return nullptr;
}

const FormEntry* PRF_MatchFormPaperCode(const ModelProfile* p, LONG width, LONG length) {
  const DWORD n = p ? EntryCount(p->formTable, p->formTableSize) : 0;
  for (DWORD i = 0; i < n; ++i) {
    const FormEntry& f = p->formTable[i];
    // The end mark here is DevicePaperCode, so the two form searches can stop at different entries
    // of the same table.
    if (f.DevicePaperCode == 0) break;
    // Forms whose tolerances overlap are settled by table order, not by the closest fit.
    if (Within10(width, f.Width) && Within10(length, f.Length)) return &f;
  }
  return nullptr;
}
