/*
 * Supplies glyph sets, advance widths and kerning pairs for device fonts. A double-byte request
 * first looks in the slot of its character set; on a miss the PDL module's entry or the built-in
 * builder makes the set under a lock, and later requests from other PDEVs share it. The builder
 * converts printer codes to Unicode and keeps the codes themselves as glyph handles, so the width
 * lookup can split a handle into lead and trail byte. Memory failure travels in a PDEV state flag,
 * because a null set can also mean missing ranges.
 */
#include "core/fonts/glyph_sets.h"

#include <cstddef>
#include <cstring>

#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "plat/kernel.h"

// A range stays within one lead byte and skips trail byte 0x7F: {0x8140, 63} ends at 0x817E and
// the next range starts at 0x8180. Order matters, since the builder keeps the first code that
// reaches a character.
const FNT_CodeRange FNT_ShiftJisRanges[] = {
    {0x20, 95},   {0xA1, 63},    {0x8140, 63}, {0x8180, 45},  {0x81B8, 8},  {0x81C8, 7},   {0x81DA, 15}, {0x81F0, 8},
    {0x81FC, 1},  {0x824F, 10},  {0x8260, 26}, {0x8281, 26},  {0x829F, 83}, {0x8340, 63},  {0x8380, 23}, {0x839F, 24},
    {0x83BF, 24}, {0x8440, 33},  {0x8470, 15}, {0x8480, 18},  {0x849F, 32}, {0x8740, 30},  {0x875F, 23}, {0x877E, 1},
    {0x8780, 29}, {0x889F, 94},  {0x8940, 63}, {0x8980, 125}, {0x8A40, 63}, {0x8A80, 125}, {0x8B40, 63}, {0x8B80, 125},
    {0x8C40, 63}, {0x8C80, 125}, {0x8D40, 63}, {0x8D80, 125}, {0x8E40, 63}, {0x8E80, 125}, {0x8F40, 63}, {0x8F80, 125},
    {0x9040, 63}, {0x9080, 125}, {0x9140, 63}, {0x9180, 125}, {0x9240, 63}, {0x9280, 125}, {0x9340, 63}, {0x9380, 125},
    {0x9440, 63}, {0x9480, 125}, {0x9540, 63}, {0x9580, 125}, {0x9640, 63}, {0x9680, 125}, {0x9740, 63}, {0x9780, 125},
    {0x9840, 51}, {0x989F, 94},  {0x9940, 63}, {0x9980, 125}, {0x9A40, 63}, {0x9A80, 125}, {0x9B40, 63}, {0x9B80, 125},
    {0x9C40, 63}, {0x9C80, 125}, {0x9D40, 63}, {0x9D80, 125}, {0x9E40, 63}, {0x9E80, 125}, {0x9F40, 63}, {0x9F80, 125},
    {0xE040, 63}, {0xE080, 125}, {0xE140, 63}, {0xE180, 125}, {0xE240, 63}, {0xE280, 125}, {0xE340, 63}, {0xE380, 125},
    {0xE440, 63}, {0xE480, 125}, {0xE540, 63}, {0xE580, 125}, {0xE640, 63}, {0xE680, 125}, {0xE740, 63}, {0xE780, 125},
    {0xE840, 63}, {0xE880, 125}, {0xE940, 63}, {0xE980, 125}, {0xEA40, 63}, {0xEA80, 37},  {0xED40, 63}, {0xED80, 125},
    {0xEE40, 63}, {0xEE80, 125}, {0xFA40, 63}, {0xFA80, 125}, {0xFB40, 63}, {0xFB80, 125}, {0xFC40, 12}, {0, 0},
};

namespace {

struct CharsetCodePage {
  BYTE charSet;
  UINT codePage;
};
const CharsetCodePage FNT_CharsetCodePageTable[16] = {
    {0, 1252},   {2, 42},     {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950}, {177, 1255},
    {178, 1256}, {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250}, {204, 1251}, {222, 874}, {163, 1258},
};

// One entry for each 16-bit value, so a WCHAR can index the table without a range check.
constexpr DWORD kUnicodeValues = 65536;

// One cached set per double-byte character set; the Shift-JIS set sits in the driver-wide slot
// that the driver's clean-up frees, the others here.
FD_GLYPHSET* g_otherSets[3];

// A double-byte character set added elsewhere needs a case and a slot here too, or its lookup
// returns null.
FD_GLYPHSET** SlotOf(BYTE charSet) {
  switch (charSet) {
    case FNT_SHIFTJIS_CHARSET: return DDI_DoubleByteGlyphSetSlot();
    case FNT_HANGEUL_CHARSET: return &g_otherSets[0];
    case FNT_GB2312_CHARSET: return &g_otherSets[1];
    case FNT_CHINESEBIG5_CHARSET: return &g_otherSets[2];
    default: return nullptr;
  }
}

void MarkOutOfMemory(PDEV* pdev) {
  if (pdev != nullptr) pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
}

using PFN_PdlGetGlyphSet = FD_GLYPHSET* (*)(PDEV*, ULONG, BYTE);

}  // namespace

UINT FNT_CharsetToCodePage(BYTE charSet) {
  for (const CharsetCodePage& e : FNT_CharsetCodePageTable)
    if (e.charSet == charSet) return e.codePage;
  // Unlisted character sets are treated as Western: 77, for example, gives 1252.
  return 1252;
}

const FNT_CodeRange* FNT_GetCharRanges(BYTE charSet) {
  return charSet == FNT_SHIFTJIS_CHARSET ? FNT_ShiftJisRanges : nullptr;
}

// Codes above 0xFF take two bytes: {0x20, 95} and {0x8140, 63} need 95 + 126 + 1 = 222.
// FNT_WriteRangeCodes must split at the same limit, or it would overrun a buffer sized here.
DWORD FNT_RangeByteCount(const FNT_CodeRange* ranges) {
  DWORD n = 0;
  for (const FNT_CodeRange* r = ranges; r->count != 0; ++r) n += r->count * (r->first > 0xFF ? 2 : 1);
  return n + 1;
}

void FNT_WriteRangeCodes(const FNT_CodeRange* ranges, BYTE* out) {
  for (const FNT_CodeRange* r = ranges; r->count != 0; ++r) {
    for (DWORD k = 0; k < r->count; ++k) {
      const DWORD code = r->first + k;
      if (code > 0xFF) *out++ = static_cast<BYTE>(code >> 8);
      *out++ = static_cast<BYTE>(code);
    }
  }
  *out = 0;
}

// Each code is converted on its own, so a code the code page does not assign is left out
// without moving the characters of the codes after it.
FD_GLYPHSET* FNT_BuildDbcsGlyphSet(PDEV* pdev, ULONG /*iFace*/, BYTE charSet) {
  const FNT_CodeRange* ranges = FNT_GetCharRanges(charSet);
  if (ranges == nullptr) return nullptr;
  const UINT codePage = FNT_CharsetToCodePage(charSet);
  HANDLE heap = DDI_DriverHeap();
  // Indexed by Unicode value and holding the printer code. Zero marks an unused entry, so the
  // memory must start cleared.
  WORD* table = static_cast<WORD*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, kUnicodeValues * sizeof(WORD)));
  if (table == nullptr) {
    MarkOutOfMemory(pdev);
    return nullptr;
  }
  for (const FNT_CodeRange* r = ranges; r->count != 0; ++r) {
    for (DWORD k = 0; k < r->count; ++k) {
      const DWORD code = r->first + k;
      CHAR bytes[2];
      int n = 0;
      if (code > 0xFF) bytes[n++] = static_cast<CHAR>(code >> 8);
      bytes[n++] = static_cast<CHAR>(code);
      WCHAR wc[2];
      // Anything but exactly one UTF-16 unit is skipped, which covers failed conversions as well.
      if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, n, wc, 2) != 1) continue;
      // Code page 932 maps some characters from several codes, such as the 0xED40 and 0xFA40
      // areas; the earlier range wins.
      if (table[wc[0]] == 0) table[wc[0]] = static_cast<WORD>(code);
    }
  }
  DWORD glyphs = 0, runs = 0;
  for (DWORD u = 0; u < kUnicodeValues; ++u) {
    if (table[u] == 0) continue;
    ++glyphs;
    // A run starts where the entry before is empty. Characters 0x20 to 0x7E plus 0xA5 make 96
    // glyphs in 2 runs.
    if (u == 0 || table[u - 1] == 0) ++runs;
  }
  // Header, runs and handles share one block, so a single HeapFree releases the set. The offset of
  // awcrun is used because the structure already contains its first run.
  const SIZE_T runsAt = offsetof(FD_GLYPHSET, awcrun);
  const SIZE_T handlesAt = runsAt + static_cast<SIZE_T>(runs) * sizeof(WCRUN);
  const SIZE_T total = handlesAt + static_cast<SIZE_T>(glyphs) * sizeof(HGLYPH);
  BYTE* block =
      static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, total < sizeof(FD_GLYPHSET) ? sizeof(FD_GLYPHSET) : total));
  if (block == nullptr) {
    HeapFree(heap, 0, table);
    MarkOutOfMemory(pdev);
    return nullptr;
  }
  FD_GLYPHSET* set = reinterpret_cast<FD_GLYPHSET*>(block);
  set->cjThis = static_cast<ULONG>(total);
  set->flAccel = 0;
  set->cGlyphsSupported = glyphs;
  set->cRuns = runs;
  WCRUN* run = reinterpret_cast<WCRUN*>(block + runsAt);
  HGLYPH* handle = reinterpret_cast<HGLYPH*>(block + handlesAt);
  LONG r = -1;
  // Must find runs by the same test as the counting pass, which sized the block. Handles are
  // written in Unicode order, so those of one run lie side by side from its phg.
  for (DWORD u = 0; u < kUnicodeValues; ++u) {
    if (table[u] == 0) continue;
    if (u == 0 || table[u - 1] == 0) {
      ++r;
      run[r].wcLow = static_cast<WCHAR>(u);
      run[r].cGlyphs = 0;
      run[r].phg = handle;
    }
    ++run[r].cGlyphs;
    *handle++ = table[u];
  }
  HeapFree(heap, 0, table);
  return set;
}

FD_GLYPHSET* FNT_DbcsGlyphSet(PDEV* pdev, ULONG iFace, BYTE charSet) {
  FD_GLYPHSET** slot = SlotOf(charSet);
  if (slot == nullptr) return nullptr;
  // Fast path without the lock; the acquire load pairs with the release store below, so a set seen
  // here is completely filled in.
  if (FD_GLYPHSET* cached = __atomic_load_n(slot, __ATOMIC_ACQUIRE)) return cached;
  EnterCriticalSection(DDI_GlyphSetLock());
  // Read again under the lock, as another thread may have built the set in the meantime.
  FD_GLYPHSET* set = *slot;
  if (set == nullptr) {
    auto entry = pdev ? EntryAs<PFN_PdlGetGlyphSet>(pdev->pfnPdlHook.pfnGetGlyphSet) : nullptr;
    // The cache ignores the face, so the first caller's set serves the whole character set.
    // FNT_ReleaseGlyphSets frees from the driver heap, so the module's entry must allocate there.
    // A null result leaves the slot empty and the next call tries again.
    set = entry ? entry(pdev, iFace, charSet) : FNT_BuildDbcsGlyphSet(pdev, iFace, charSet);
    __atomic_store_n(slot, set, __ATOMIC_RELEASE);
  }
  LeaveCriticalSection(DDI_GlyphSetLock());
  return set;
}

// Takes no lock, so no query may be running or still using a set. Clearing the slots makes a
// second call harmless.
void FNT_ReleaseGlyphSets() {
  for (FD_GLYPHSET*& set : g_otherSets) {
    if (set != nullptr) HeapFree(DDI_DriverHeap(), 0, set);
    set = nullptr;
  }
}

LONG FNT_GetAdvanceWidth(PDEV* pdev, const DeviceFontRecord* record, HGLYPH hg) {
  const IFIMETRICS* ifi = DeviceFontMetrics(record);
  const bool fixedPitch = (ifi->jWinPitchAndFamily & 1) != 0;
  const bool dbcs = FNT_IsDoubleByteCharset(ifi->jWinCharSet);
  if (dbcs && hg > 0xFF) {
    if (fixedPitch) return ifi->fwdMaxCharInc;
    if (ifi->jWinCharSet != FNT_SHIFTJIS_CHARSET || record->dpShiftJisWidths == 0) return ifi->fwdAveCharWidth;
    // The words begin with a row number per lead byte, and rows are counted from the same start.
    // Handle 0x8945 reads words[8]; if that is 3, its width is at 3 * kShiftJisRowWords + 5. Row 0
    // would overlap the index, so it can mean that no row exists.
    const WORD* words = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(record) + record->dpShiftJisWidths);
    const DWORD lead = (hg >> 8) & 0xFF, trail = hg & 0xFF;
    if (lead < 0x81 || lead - 0x81 >= kShiftJisLeadBytes || trail < 0x40 || trail - 0x40 >= kShiftJisRowWords)
      return 1000;
    const DWORD row = words[lead - 0x81];
    if (row == 0) return 1000;
    const DWORD at = row * kShiftJisRowWords + (trail - 0x40);
    // The row number comes from the record's data, so the final index is checked against the table
    // length.
    if (at >= record->cShiftJisWidthWords) return 1000;
    return words[at];
  }
  if (!fixedPitch) return record->widths[hg & 0xFF];
  // Returns the full cell, which the callers in font_ddi.cpp halve under the same flag.
  if (dbcs && pdev != nullptr && (pdev->dwFontFlags & 1)) return ifi->fwdMaxCharInc;
  return ifi->fwdAveCharWidth;
}

FD_KERNINGPAIR* FNT_GetKerningPairs(PDEV* pdev, ULONG iFace) {
  DeviceFontRecord* r = PDL_DeviceFontRecord(pdev, iFace);
  if (r == nullptr || r->cKernPairs == 0 || r->dpKernPairs == 0) return nullptr;
  // The offset counts bytes from the start of the record, so the pairs live inside it and are not
  // the caller's to free.
  return reinterpret_cast<FD_KERNINGPAIR*>(reinterpret_cast<BYTE*>(r) + r->dpKernPairs);
}
