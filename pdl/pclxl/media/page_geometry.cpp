/*
 * Lays out pages in device pixels and leaves the sizes, margins and printable rectangles in the
 * state's two geometry blocks. PDL_ComputePageGeometry drives it: for each block it reads size and
 * area from the devmode, PDL_ComputePaperGeometry lays the page out upright, and
 * PDL_RotateGeometry turns it for landscape. The layout prefers a form record and falls back to
 * the size with margins; fromDevmode remembers which, and the turn depends on it, so one turn must
 * follow one layout. Record values in dots scale by PDL_GetUnitsPerDot, tenths of a millimetre by
 * the print quality. The byte tables at the end are independent of the geometry.
 */
#include "contracts/config/devmode_items.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/media/page_geometry.h"

#include <cstring>

#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "plat/spooler.h"

namespace {

constexpr WORD kUserPaper = 256;
constexpr DWORD kDescMarginRecord = 2;
constexpr DWORD kConfigResolutions = 3;
constexpr DWORD kResolutionLargest = 2;
constexpr DWORD kConfigFormRecord = 10;
constexpr DWORD kFormNumbersAt = 68;
// Fixed edge of a page laid out in tenths of a millimetre, so 4.2 mm. The two dot values that
// follow serve the pages laid out from records in base-resolution dots.
constexpr LONG kFixedEdgeTenths = 42;
constexpr LONG kEdgeDots = 100;
constexpr LONG kWideEdgeDots = 200;
constexpr DWORD kProfileTurnByArea = 0x0008;
constexpr DWORD kAreaScanLimit = 255;
// A form record whose page differs from the devmode's own size of that paper by more than this
// (tenths of a millimetre) describes another page; the devmode's size is kept then.
constexpr LONG kFormSizeTolerance = 20;

// The value is put together byte by byte, so the record needs no alignment. Each byte is widened
// to DWORD first, because a top byte of 0x80 or more would otherwise be shifted into the sign of
// an int.
LONG Le32(const BYTE* at) {
  return static_cast<LONG>(static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 |
                           static_cast<DWORD>(at[2]) << 16 | static_cast<DWORD>(at[3]) << 24);
}

// The lower bound is -0x7FFFFFFF and not the smallest LONG, so a saturated result can still be
// negated without overflow.
LONG Saturate(long long v) {
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<LONG>(v);
}

// Dots of the configuration's base resolution to device pixels. Sums of values from the
// description are taken in 64 bits, so no record can overflow them.
LONG DotsToPixels(long long dots, LONG unitsPerDot) {
  // Holding the dots to 32 bits first keeps the product with unitsPerDot inside 64 bits. The
  // division truncates: 101 dots at 500 units per dot give 50 pixels.
  if (dots > 0x7FFFFFFFLL) dots = 0x7FFFFFFFLL;
  if (dots < -0x7FFFFFFFLL) dots = -0x7FFFFFFFLL;
  return Saturate(dots * unitsPerDot / 1000);
}

// a + b and a - b of pixel values, held to 32 bits.
LONG Sum(long long a, long long b) { return Saturate(a + b); }
LONG Diff(long long a, long long b) { return Saturate(a - b); }

bool FixedEdges(PDEV* pdev) { return (PDL_SettingsValue(pdev, settings_field::EdgeByte) & 0x04) != 0; }

LONG EdgeDots(PDEV* pdev) {
  return (PDL_PrivateValue(pdev, private_field::EdgeOption) & 0x80) != 0 ? kWideEdgeDots : kEdgeDots;
}

// The description's margin record into `record`; 0 when the description has none, -1 when the
// memory for it cannot be had.
int ReadMarginRecord(PDEV* pdev, BYTE (&record)[kMarginRecordBytes]) {
  auto get = PDL_Svc(pdev).pfnGetDescriptionValue;
  if (get == nullptr) return 0;
  DWORD needed = 0;
  // The first call passes no buffer and only learns the size. Anything under 40 bytes or over 64
  // KB counts as no record, so the copy further down stays inside the block and an absurd size is
  // not allocated.
  if (!get(pdev, kDescMarginRecord, nullptr, 0, &needed) || needed < kMarginRecordBytes || needed > 0x10000) return 0;
  PdlModuleState* s = PDL_State(pdev);
  BYTE* block = static_cast<BYTE*>(PDL_Alloc(s, needed));
  if (block == nullptr) return -1;
  DWORD got = 0;
  const bool read = get(pdev, kDescMarginRecord, block, needed, &got) != FALSE;
  if (read) std::memcpy(record, block, kMarginRecordBytes);
  PDL_Free(s, block);
  return read ? 1 : 0;
}

bool ReadFormRecord(PDEV* pdev, WORD paperId, BYTE (&record)[kFormRecordBytes]) {
  auto query = PDL_Svc(pdev).pfnQueryDescriptionList;
  if (query == nullptr) return false;
  DWORD needed = 0, count = 0;
  return query(pdev, kConfigFormRecord, paperId, record, sizeof(record), &needed, &count) != FALSE &&
         needed <= sizeof(record);
}

const PrintableAreaRecord* FindArea(const PdlModuleState* s, WORD paperId) {
  const PrintableAreaRecord* table = s->profile.printableAreaTable;
  // A null table counts as empty and the division drops an incomplete last entry. If a paper is
  // listed twice, the first entry wins.
  DWORD count = table != nullptr ? s->profile.printableAreaTableSize / sizeof(PrintableAreaRecord) : 0;
  if (count > kAreaScanLimit) count = kAreaScanLimit;
  for (DWORD i = 0; i < count; ++i) {
    if (table[i].PaperId == paperId) return &table[i];
  }
  return nullptr;
}

// The form record's page, in tenths of a millimetre at `dpi`, agrees with the devmode's size.
bool FormAgrees(PDEV* pdev, const BYTE* record, LONG width, LONG height) {
  const long long dpi = PDL_PrintQuality(pdev);
  // Without a usable size or resolution there is nothing to compare with, and the form record is
  // accepted.
  if (width <= 0 || height <= 0 || dpi <= 0) return true;
  const LONG u = PDL_GetUnitsPerDot(pdev);
  const BYTE* n = record + kFormNumbersAt;
  // The page width is the printable width plus the left and right margins. At 600 dpi and 1000
  // units per dot, 4960 dots come to 2099 tenths and agree with a devmode width of 2100; 5100 dots
  // come to 2159 and do not.
  const long long w = DotsToPixels(static_cast<long long>(Le32(n)) + Le32(n + 8) + Le32(n + 16), u);
  const long long h = DotsToPixels(static_cast<long long>(Le32(n + 4)) + Le32(n + 12) + Le32(n + 20), u);
  auto tenths = [dpi](long long pixels) { return pixels * 254 / dpi; };
  auto near = [](long long a, long long b) { return a - b <= kFormSizeTolerance && b - a <= kFormSizeTolerance; };
  return near(tenths(w), width) && near(tenths(h), height);
}

void SetBoth(PdlPageGeometry& g, const RECTL& area) {
  g.printable[0] = area;
  g.printable[1] = area;
}

}  // namespace

// Truncates: 2100 tenths at 600 dpi are 4960.6 and give 4960 pixels.
LONG PDL_TenthsToPixels(LONG tenths, LONG dpi) { return Saturate(static_cast<long long>(tenths) * 100 * dpi / 25400); }

LONG PDL_GeometryPixelsToTenths(PDEV* pdev, const PdlPageGeometry& block, LONG pixels) {
  long long q = block.resolution;
  if (q <= 0) {
    q = PDL_PrintQuality(pdev);
    if (q == 2400) q = 600;
  }
  if (q <= 0) q = 600;
  // Adding half of q rounds to the nearest tenth, which undoes the truncation of the way in: 4960
  // pixels at 600 give 2100, where plain division would give 2099.
  return Saturate((static_cast<long long>(pixels) * 254 + q / 2) / q);
}

LONG PDL_GetUnitsPerDot(PDEV* pdev) {
  DWORD resolution = 0;
  auto query = PDL_Svc(pdev).pfnQueryDescriptionList;
  DWORD needed = 0, count = 0;
  if (query != nullptr)
    query(pdev, kConfigResolutions, kResolutionLargest, &resolution, sizeof(resolution), &needed, &count);
  LONG r = static_cast<LONG>(resolution);
  const PdlModuleState* s = PDL_State(pdev);
  if (PDL_BindingRuleByte(s) == 2 && PDL_PjlStyle(s) == 2 && r == 2400) r = 1200;
  const LONG q = PDL_PrintQuality(pdev);
  // Without a resolution of its own the configuration counts in device pixels.
  if (r <= 0) return 1000;
  // A print quality of 600 over a base resolution of 1200 gives 500, so two dots make one pixel.
  return Saturate(static_cast<long long>(q) * 1000 / r);
}

// Also returns FALSE when the memory for the record cannot be had. Width and height are left
// untouched then, so the caller must set them beforehand.
BOOL PDL_GetMaxPaperSize(PDEV* pdev, LONG dpi, LONG* width, LONG* height) {
  BYTE record[kMarginRecordBytes] = {};
  if (ReadMarginRecord(pdev, record) != 1) return FALSE;
  // At the real resolution: 400 dots per inch must not be taken as 300.
  *width = Saturate(static_cast<long long>(Le32(record + 32)) * dpi / 254);
  *height = Saturate(static_cast<long long>(Le32(record + 36)) * dpi / 254);
  return TRUE;
}

// The record holds six 32-bit numbers from offset 68: printable width and height, then the left,
// top, right and bottom margins, all in dots. The block is written only after the checks have
// passed.
BOOL PDL_FormGeometry(PDEV* pdev, DWORD block, const BYTE* record, DWORD size) {
  if (record == nullptr || size < kFormNumbersAt + 24 || block > 1) return FALSE;
  const BYTE* n = record + kFormNumbersAt;
  long long printableW = Le32(n), printableH = Le32(n + 4);
  long long left = Le32(n + 8), top = Le32(n + 12), right = Le32(n + 16), bottom = Le32(n + 20);
  if (FixedEdges(pdev)) {
    // The page keeps its size; the printable part grows or shrinks with the margins.
    const LONG m = EdgeDots(pdev);
    // With a printable width of 4760 and margins of 120 each, an edge of 100 gives 4760 + 240 -
    // 200 = 4800, and the page stays 5000 wide.
    printableW += left + right - 2 * m;
    printableH += top + bottom - 2 * m;
    left = top = right = bottom = m;
  }
  const LONG u = PDL_GetUnitsPerDot(pdev);
  PdlPageGeometry& g = PDL_State(pdev)->geometry[block];
  const LONG l = DotsToPixels(left, u), t = DotsToPixels(top, u);
  const LONG w = DotsToPixels(printableW, u), h = DotsToPixels(printableH, u);
  // The whole sum is scaled at once, so truncation costs less than one pixel. Adding up the parts
  // scaled one by one could lose more.
  g.physicalWidth = DotsToPixels(printableW + left + right, u);
  g.physicalHeight = DotsToPixels(printableH + top + bottom, u);
  g.unturnedWidth = g.physicalWidth;
  g.unturnedHeight = g.physicalHeight;
  g.marginLeft = l;
  g.marginTop = t;
  g.marginRight = DotsToPixels(right, u);
  g.marginBottom = DotsToPixels(bottom, u);
  SetBoth(g, RECTL{l, t, Sum(l, w), Sum(t, h)});
  g.resolution = PDL_PrintQuality(pdev);
  g.fromDevmode = 0;
  return TRUE;
}

// Tries the form record first, then builds the block from the size and the margins. The result is
// upright in both cases; turning is left to PDL_RotateGeometry.
void PDL_ComputePaperGeometry(PDEV* pdev, DWORD block, WORD paperId, LONG width, LONG height,
                              const RECTL* devmodeArea) {
  if (block > 1) return;
  bool namedPaper = false;
  if (paperId != kUserPaper) {
    BYTE form[kFormRecordBytes] = {};
    // This stays true when the record is read but disagrees with the devmode's size, and it then
    // exempts the paper from the largest-paper limit.
    namedPaper = ReadFormRecord(pdev, paperId, form);
    if (namedPaper && FormAgrees(pdev, form, width, height) && PDL_FormGeometry(pdev, block, form, sizeof(form))) {
      return;
    }
  }
  BYTE record[kMarginRecordBytes] = {};
  const int margins = ReadMarginRecord(pdev, record);
  if (margins < 0) {
    // The block keeps its former contents here; only the state flag reports the failure.
    PDL_SetJobStateFlags(pdev, PDEV_STATE_ALLOC_FAILED);
    return;
  }
  // A description without a margin record leaves the margins to the devmode's printable area.
  RECTL m{0, 0, 0, 0};
  if (margins == 1) {
    m = RECTL{Le32(record + 8), Le32(record + 12), Le32(record + 16), Le32(record + 20)};
  } else if (devmodeArea != nullptr) {
    // The area's right and bottom are positions, not margins, hence the subtraction: a width of
    // 2100 and a right edge of 2058 leave a margin of 42.
    m = RECTL{devmodeArea->left, devmodeArea->top, Diff(width, devmodeArea->right), Diff(height, devmodeArea->bottom)};
  }
  if (FixedEdges(pdev)) m = RECTL{kFixedEdgeTenths, kFixedEdgeTenths, kFixedEdgeTenths, kFixedEdgeTenths};

  const LONG q = PDL_PrintQuality(pdev);
  PdlPageGeometry& g = PDL_State(pdev)->geometry[block];
  g.physicalWidth = PDL_TenthsToPixels(width, q);
  g.physicalHeight = PDL_TenthsToPixels(height, q);
  LONG maxW = 0, maxH = 0;
  // The largest paper bounds the sizes the user makes up, not a paper the printer names.
  if (margins == 1 && !namedPaper && PDL_GetMaxPaperSize(pdev, q, &maxW, &maxH)) {
    if (maxW > 0 && g.physicalWidth > maxW) g.physicalWidth = maxW;
    if (maxH > 0 && g.physicalHeight > maxH) g.physicalHeight = maxH;
  }
  g.unturnedWidth = g.physicalWidth;
  g.unturnedHeight = g.physicalHeight;
  g.fromDevmode = 1;
  // The extra pixel makes up for the truncation, so the margin is not narrower than asked: 42
  // tenths at 600 dpi truncate to 99 and become 100.
  g.marginLeft = Sum(PDL_TenthsToPixels(m.left, q), 1);
  g.marginTop = Sum(PDL_TenthsToPixels(m.top, q), 1);
  g.marginRight = Sum(PDL_TenthsToPixels(m.right, q), 1);
  g.marginBottom = Sum(PDL_TenthsToPixels(m.bottom, q), 1);
  SetBoth(g, RECTL{g.marginLeft, g.marginTop, Diff(g.physicalWidth, g.marginRight),
                   Diff(g.physicalHeight, g.marginBottom)});
  g.resolution = q;
  if ((PDL_GetSettingDword(pdev, DM_Id(DevmodeItem::JobFileFlags)) & 1) != 0) {
    // The shift is 72 base dots, 36 pixels at 500 units per dot. Top and bottom move together, so
    // the height stays; printable[1] keeps the unshifted rectangle.
    const LONG raise = Saturate(static_cast<long long>(PDL_GetUnitsPerDot(pdev)) * 72 / 1000);
    g.printable[0].top = Diff(g.printable[0].top, raise);
    g.printable[0].bottom = Diff(g.printable[0].bottom, raise);
  }
}

// Turns a block that is still upright, in one of three ways: from the area table for a form-record
// page, by a plain quarter turn, or from the area table's margins. The unturned size and the
// margin fields keep their upright values.
void PDL_RotateGeometry(PDEV* pdev, DWORD block, WORD paperId) {
  if (block > 1) return;
  PdlModuleState* s = PDL_State(pdev);
  PdlPageGeometry& g = s->geometry[block];
  const PrintableAreaRecord* area = FindArea(s, paperId);
  const LONG u = PDL_GetUnitsPerDot(pdev);
  const bool edges = FixedEdges(pdev);
  // Both are taken before anything is written, since each branch overwrites physicalWidth and
  // physicalHeight.
  const LONG w = g.physicalHeight, h = g.physicalWidth;  // the turned page
  // The entry holds the turned page: its first margin is the landscape left, its second the top.
  if (g.fromDevmode == 0 && area != nullptr) {
    LONG left = DotsToPixels(area->TopMargin, u), top = DotsToPixels(area->LeftMargin, u);
    LONG width = DotsToPixels(area->PrintableLength, u), height = DotsToPixels(area->PrintableWidth, u);
    if (edges) {
      left = top = DotsToPixels(EdgeDots(pdev), u);
      width = Diff(w, 2LL * left);
      height = Diff(h, 2LL * top);
    }
    g.physicalWidth = w;
    g.physicalHeight = h;
    SetBoth(g, RECTL{left, top, Sum(left, width), Sum(top, height)});
    return;
  }
  if ((PDL_ProfileFlags(s) & kProfileTurnByArea) == 0) {
    // A quarter turn: (l, t, r, b) becomes (W - b, l, W - t, r) with W the new width.
    g.physicalWidth = w;
    g.physicalHeight = h;
    // On a 4960 by 7016 page, (100, 50, 4860, 6916) becomes (100, 100, 6966, 4860): the old bottom
    // margin is now on the left and the old top margin on the right.
    for (RECTL& r : g.printable) r = RECTL{Diff(w, r.bottom), r.left, Diff(w, r.top), r.right};
    return;
  }
  if (area == nullptr) return;
  const LONG left = edges ? DotsToPixels(EdgeDots(pdev), u) : DotsToPixels(area->TopMargin, u);
  const LONG top = edges ? DotsToPixels(EdgeDots(pdev), u) : DotsToPixels(area->LeftMargin, u);
  g.physicalWidth = w;
  g.physicalHeight = h;
  // The right and bottom margins mirror the left and top ones; the entry's printable size is not
  // used here.
  SetBoth(g, RECTL{left, top, Diff(w, left), Diff(h, top)});
}

BOOL PDL_ComputePageGeometry(PDEV* pdev) {
  const LONG dpi = PDL_PrintQuality(pdev);
  if (dpi <= 0) return FALSE;
  struct Items {
    DWORD paperId, size, printable, paperSetting;
  };
  static const Items kItems[2] = {{DM_Id(DevmodeItem::DocumentPaperKind), DM_Id(DevmodeItem::DocumentPaperSize),
                                   DM_Id(DevmodeItem::DocumentPrintableArea), DMPROP_DocumentPaperKind_111},
                                  {DM_Id(DevmodeItem::OutputPaperKind), DM_Id(DevmodeItem::OutputPaperSize),
                                   DM_Id(DevmodeItem::OutputPrintableArea), DMPROP_OutputPaperKind_116}};
  const DEVMODEW* dm = PDL_GetPublicDevmode(pdev);
  const bool landscape = dm != nullptr && (dm->dmFields & DM_ORIENTATION) != 0 && dm->dmOrientation == 2;
  for (DWORD block = 0; block < 2; ++block) {
    const Items& it = kItems[block];
    LONG size[2] = {0, 0};
    // A block without a size setting is neither laid out nor turned, so an earlier result is not
    // turned twice.
    if (!PDL_GetSetting(pdev, it.size, size, sizeof(size))) continue;
    // Without a printable area of its own, the whole page counts as printable, which makes the
    // devmode margins 0.
    RECTL area{0, 0, size[0], size[1]};
    LONG v[4] = {0, 0, 0, 0};
    if (PDL_GetSetting(pdev, it.printable, v, sizeof(v))) area = RECTL{v[0], v[1], v[2], v[3]};
    PDL_ComputePaperGeometry(pdev, block, PDL_GetSettingWord(pdev, it.paperId), size[0], size[1], &area);
    if (landscape) PDL_RotateGeometry(pdev, block, PDL_GetSettingWord(pdev, it.paperSetting));
  }
  PdlModuleState* s = PDL_State(pdev);
  s->page.nupLayoutWord = 0;
  s->pageFields.nupLayout = 0;
  return TRUE;
}

namespace {

struct ByteTable {
  BYTE bytes[256];
};

constexpr ByteTable MakeIdentity() {
  ByteTable t{};
  for (int i = 0; i < 256; ++i) t.bytes[i] = static_cast<BYTE>(i);
  return t;
}

// Built at compile time, so the table needs no set-up call before its first use.
constexpr ByteTable kIdentity = MakeIdentity();

const BYTE* IdentityTable() { return kIdentity.bytes; }

}  // namespace

// The top byte passes through unchanged; the three lower bytes each go through the table.
DWORD PDL_LutPixel(DWORD color) {
  const BYTE* t = IdentityTable();
  return (color & 0xFF000000u) | static_cast<DWORD>(t[(color >> 16) & 0xFF]) << 16 |
         static_cast<DWORD>(t[(color >> 8) & 0xFF]) << 8 | t[color & 0xFF];
}

// The count is in triples, so the buffer must hold three times as many bytes; PDL_LutBytes counts
// single bytes.
void PDL_LutTriples(BYTE* buffer, DWORD count) {
  if (buffer == nullptr) return;
  const BYTE* t = IdentityTable();
  for (DWORD i = 0; i < count; ++i, buffer += 3) {
    buffer[0] = t[buffer[0]];
    buffer[1] = t[buffer[1]];
    buffer[2] = t[buffer[2]];
  }
}

void PDL_LutBytes(BYTE* buffer, DWORD count) {
  if (buffer == nullptr) return;
  const BYTE* t = IdentityTable();
  for (DWORD i = 0; i < count; ++i) buffer[i] = t[buffer[i]];
}

// The state gets a pointer to a constant static table, which nobody has to free.
void PDL_InstallLutTransforms(PdlModuleState* state) {
  state->lut = PdlLutTransforms{&PDL_LutPixel, &PDL_LutTriples, &PDL_LutBytes, IdentityTable()};
}
