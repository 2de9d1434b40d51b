/*
 * Turns page counters and print settings into the codes and totals of a job summary. Each append
 * call works out one fixed-size record (media, paper, layout, copies, images, finishing) and adds
 * it to a list owned by the module state's job block, along with a running image total. Submitting
 * packs a header and that list into one buffer, lends it to the job's consumer and frees both, so
 * records have to be appended first. The small mapping functions supply the codes and fall back to
 * a default for values they do not list.
 */
#include "pdl/pclxl/job/job_counts.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/function_cast.h"
#include "pdl/overlay/overlay.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"

namespace {

constexpr DWORD kRecordCode = 0x00020000;

// Stores the low byte first at any alignment: 0xD3 with width 2 becomes D3 00. The width must not
// exceed 4, since a larger shift of a DWORD is undefined.
void PutLe(BYTE* at, DWORD value, DWORD width) {
  for (DWORD i = 0; i < width; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

bool SpecialSheetMode(PDEV* pdev) {
  return PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319) == 3 &&
         (PDL_GetSettingDword(pdev, DMPROP_SourceFlags_200) & 0x2) != 0;
}

// Saturates instead of wrapping. Without kProfileNoCopyCap, 0xFFFF stands for 65535 or more; with
// it the limit is the full 32 bits. The argument is 64 bits wide so that products reach this test
// before they are cut.
DWORD CapCount(const PdlModuleState* s, unsigned long long count) {
  if ((PDL_ProfileFlags(s) & kProfileNoCopyCap) == 0) return count > 0xFFFE ? 0xFFFF : static_cast<DWORD>(count);
  return count > 0xFFFFFFFFULL ? 0xFFFFFFFF : static_cast<DWORD>(count);
}

BYTE LayoutCode(PDEV* pdev) {
  const BYTE layout = PDL_GetSettingByte(pdev, DMPROP_PageArrangement_304);
  if (layout == 2) return 2;
  if (layout != 3) return 1;
  // Arrangement 3 looks its code up by selector, so selector 2 gives 6; a selector past the table
  // gives 1.
  static const BYTE kByIndex[6] = {2, 4, 6, 8, 9, 16};
  const BYTE index = PDL_GetSettingByte(pdev, DMPROP_NupSelector_305);
  return index < 6 ? kByIndex[index] : 1;
}

// One 4-byte finishing entry from the job's finishing summary.
void FinishingEntry(const PdlFinishingEntry& e, BYTE* out) {
  static const WORD kHoleCodes[4] = {0xD3, 0xD4, 0xD5, 0xD6};
  static const WORD kStapleExtra[4] = {0xCA, 0xCB, 0xCC, 0xCD};
  BYTE cls = 0, position = 0xFF;
  WORD detail = 0;
  switch (e.kind) {
    case 1:
      cls = 0x0C;
      // Only this kind reports a position, and code 0 forces it back to 0xFF whatever position was
      // set.
      position = e.code == 0 ? 0xFF : e.position == 1 ? 0x66 : e.position == 2 ? 0x67 : 0xFF;
      if (e.code >= 1 && e.code <= 4)
        detail = kHoleCodes[e.code - 1];
      else if (e.code >= 5 && e.code <= 8)
        detail = kStapleExtra[e.code - 5];
      else if (e.code != 0)
        detail = 0xFFFF;
      break;
    case 2:
      cls = 0x0E;
      detail = e.code == 0 ? 0 : 0xFFFF;
      break;
    case 3:
      cls = 0x05;
      detail = e.code >= 1 && e.code <= 4 ? kHoleCodes[e.code - 1] : e.code == 0 ? 0 : 0xFFFF;
      break;
    case 4:
      cls = 0x0A;
      // An unlisted code gives 0 here, where the kinds above give 0xFFFF.
      detail = e.code == 11 ? 0xD7 : e.code == 12 ? 0xD8 : e.code == 13 ? 0xD9 : e.code == 14 ? 0xDF : 0;
      break;
    case 5:
      cls = 0x03;
      detail = e.code == 10 ? 0xFFFF : 0;
      break;
    // Returns before anything is written, so the caller's bytes stay as they were.
    default: return;  // counted, but left zero
  }
  out[0] = cls;
  out[1] = position;
  PutLe(out + 2, detail, 2);
}

}  // namespace

BYTE PDL_LayoutCode(PDEV* pdev) { return LayoutCode(pdev); }

// Kind 1, code 2, position 1 packs to 0C 66 D4 00 and comes out as 0x0C, 0x66, 0xD4. An unknown
// kind gives three zeros, because the buffer starts cleared.
void PDL_FinishingCodes(const PdlFinishingEntry& entry, DWORD words[3]) {
  BYTE packed[4] = {};
  FinishingEntry(entry, packed);
  words[0] = packed[0];
  words[1] = packed[1];
  words[2] = static_cast<DWORD>(packed[2] | (packed[3] << 8));
}

// Layout reduces the pages first, then copies, overlay and special sheets multiply the result, and
// the cap comes last. Nine pages at setting 5 with 3 copies give (9 + 3) / 4 = 3, then 9 before
// the later factors.
DWORD PDL_CountPrintedPages(PDEV* pdev, DWORD pages, DWORD copies) {
  const PdlModuleState* s = PDL_State(pdev);
  DWORD divisor = 1;
  switch (PDL_GetSettingByte(pdev, DMPROP_PagesPerSheet_303)) {
    case 4: divisor = 2; break;
    case 5: divisor = 4; break;
    case 6: divisor = 6; break;
    case 7: divisor = 8; break;
    case 8: divisor = 9; break;
    case 9: divisor = 16; break;
    default: break;
  }
  unsigned long long count = pages;
  if (PDL_GetSettingByte(pdev, DMPROP_PageArrangement_304) == 2 &&
      (PDL_GetSettingDword(pdev, DMPROP_PageOptionFlags_110) & 0x8) == 0) {
    // Every four pages count 2 and a remainder counts another 2, so 5 pages give 4; a single page
    // stays 1. The divisor plays no part in this branch.
    if (pages != 1) count = (pages / 4ULL) * 2 + (pages % 4 != 0 ? 2 : 0);
  } else if (divisor > 1) {
    count = (count + divisor - 1) / divisor;
  }
  if (copies != 0) count *= copies;
  // Overlay pages the overlay settings print several times each.
  count *= static_cast<unsigned long long>(PDL_OverlayPageMultiplier(pdev));
  if (SpecialSheetMode(pdev)) count *= 2;
  return CapCount(s, count);
}

DWORD PDL_GetDocCopyCount(PDEV* pdev) {
  if (PDL_State(pdev)->modes.singleCopyMode == 0) return 1;
  const LONG copies = PDL_GetCopyCount(pdev);
  return copies > 0 ? static_cast<DWORD>(copies) : 1;
}

// Only the low 16 bits select the code.
DWORD PDL_GetDestinationCode(PDEV* pdev, DWORD destination) {
  DWORD code;
  switch (destination & 0xFFFF) {
    case 4:
      if (PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1) {
        code = PDL_State(pdev)->job.mailboxDestinationSwitch == 1 ? 4 : 0x100;
      } else {
        code = (PDL_GetSettingDword(pdev, DMPROP_DeviceFlags_100) & 0x80000000) != 0 ? 4 : 0x100;
      }
      break;
    case 0x10: code = 0x40000000; break;
    case 0x100: code = 0x100; break;
    default: code = 1; break;
  }
  // Overrides whatever code the switch chose.
  if (PDL_GetSettingByte(pdev, DMPROP_JobFileMode_312) == 1 &&
      PDL_SettingsValue(pdev, settings_field::DocNameMode) == 1) {
    code = 5;
  }
  return code;
}

BYTE PDL_MapMediaCode(PDEV* pdev, WORD id) {
  if (PDL_GeneralFlags(PDL_State(pdev)) == 0) return 1;
  switch (id) {
    case 2: return 3;
    case 3: return 6;
    case 4: return 5;
    case 5: return 11;
    case 9: return 9;
    case 12: return 8;
    case 15: return 10;
    case 16: return 12;
    case 17: return 7;
    default: return 1;
  }
}

BYTE PDL_MapPaperCode(PDEV*, WORD id) {
  static const WORD kPairs[][2] = {{1, 14},  {3, 13},  {5, 16},  {7, 17},  {8, 5},   {9, 6},   {11, 12},
                                   {12, 7},  {13, 8},  {17, 13}, {20, 25}, {27, 27}, {28, 28}, {37, 26},
                                   {43, 21}, {71, 20}, {82, 22}, {91, 19}, {256, 23}};
  for (const auto& pair : kPairs) {
    if (pair[0] == id) return static_cast<BYTE>(pair[1]);
  }
  return 1;
}

// Returns TRUE without adding a record when the job has no pages or formMode is 2. If memory runs
// out it returns FALSE with the old list and the counters untouched.
BOOL PDL_AppendPageRecord(PDEV* pdev, DWORD specialSheet) {
  PdlModuleState* s = PDL_State(pdev);
  PdlJobControl& job = s->job;
  if (s->counters.pagesInJob == 0 || s->modes.formMode == 2) return TRUE;
  const unsigned long long size = (1ULL + job.pageRecordCount) * kPageRecordBytes;
  BYTE* list = static_cast<BYTE*>(PDL_Alloc(s, static_cast<SIZE_T>(size)));
  if (list == nullptr) return FALSE;
  if (job.pageRecords != nullptr) std::memcpy(list, job.pageRecords, 1ULL * job.pageRecordCount * kPageRecordBytes);
  BYTE* r = list + 1ULL * job.pageRecordCount * kPageRecordBytes;

  const bool special = SpecialSheetMode(pdev);
  WORD media = s->pageFields.mediaId;
  if (specialSheet == 1) {
    media = static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::MediaWords, 0));
  } else if (PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319) == 3) {
    // Media 4 maps to code 5, provided the general flags are not zero.
    media = 4;
  }
  const LONG copyCount = PDL_GetCopyCount(pdev);
  const DWORD copies = copyCount > 0 ? static_cast<DWORD>(copyCount) : 1;
  const bool formFlag = (PDL_SettingsValue(pdev, settings_field::SettingsFlags) & 0x100000) != 0;
  DWORD images;
  // One sheet is left out of the multiplication and added back once: a counter of 5 with 2 copies
  // and no other factor gives 4 x 2 + 1 = 9.
  if (formFlag && s->modes.formMode == 1) {
    const DWORD sheets = job.sheetCounterB > 0 ? job.sheetCounterB - 1 : 0;
    const DWORD counted = PDL_CountPrintedPages(pdev, sheets, copies);
    images = counted == 0xFFFFFFFF ? counted : CapCount(s, 1ULL + counted);
  } else {
    DWORD sheets = job.sheetCounterB;
    // Here the sheet is dropped and not added back.
    if (formFlag && special && sheets > 0) --sheets;
    images = PDL_CountPrintedPages(pdev, sheets, copies);
  }

  r[0] = 0x17;
  r[1] = (PDL_GetSettingDword(pdev, DMPROP_PageOptionFlags_110) & 1) != 0 ? 2 : 1;
  r[2] = PDL_MapMediaCode(pdev, media);
  r[3] = PDL_MapPaperCode(pdev, s->modes.paperSourceB);
  r[4] = PDL_IsColourDevice(pdev) != 0 ? 4 : 3;
  r[5] = LayoutCode(pdev);
  PutLe(r + 8, copies, 4);
  PutLe(r + 12, images, 4);
  PutLe(r + 16, kRecordCode, 4);
  BYTE entries = 0;
  // Stops at the first entry of kind 0, so entries must be filled from the front. kPageRecordBytes
  // has to cover 24 bytes plus 4 for each possible entry.
  for (DWORD i = 0; i < kPdlFinishingEntries && s->output.finishing[i].kind != 0; ++i, ++entries) {
    FinishingEntry(s->output.finishing[i], r + 24 + 4 * i);
  }
  r[21] = entries;

  // In special sheet mode a record with specialSheet other than 1 keeps the counter, so the next
  // record counts the same sheets again.
  if (!(special && specialSheet != 1)) job.sheetCounterB = 0;
  PDL_Free(s, job.pageRecords);
  job.pageRecords = list;
  job.pageImageTotal += images;
  ++job.pageRecordCount;
  return TRUE;
}

BOOL PDL_SubmitJobSummary(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  PdlJobControl& job = s->job;
  const unsigned long long size = 1ULL * job.pageRecordCount * kPageRecordBytes + 92;
  // Also ensures that the size fits the 32-bit field at the start of the header.
  if (size > 0x7FFFFFFF) return FALSE;
  BYTE* summary = static_cast<BYTE*>(PDL_Alloc(s, static_cast<SIZE_T>(size)));
  if (summary == nullptr) return FALSE;
  DWORD bytesSent = 0;
  if (auto get = PDL_Svc(pdev).pfnGetBytesWritten) bytesSent = get(pdev);
  PutLe(summary + 0, static_cast<DWORD>(size), 4);
  PutLe(summary + 4, kRecordCode, 4);
  PutLe(summary + 8, bytesSent, 4);
  PutLe(summary + 12, job.jobPagesTotal, 4);
  PutLe(summary + 16, job.pageImageTotal, 4);
  PutLe(summary + 20, job.pageRecordCount, 4);
  if (job.pageRecords != nullptr) {
    std::memcpy(summary + kJobSummaryHeaderBytes, job.pageRecords, 1ULL * job.pageRecordCount * kPageRecordBytes);
  }
  if (job.consumer != nullptr) {
    auto hand = EntryAs<void (*)(PVOID, DWORD, const BYTE*)>(EntryAt(job.consumer, 2));
    // The summary is freed before this function returns, so the consumer must copy what it wants
    // to keep.
    if (hand != nullptr) hand(job.consumer, job.consumerJobHandle, summary);
    auto release = EntryAs<void (*)(PVOID)>(EntryAt(job.consumer, 0));
    if (release != nullptr) release(job.consumer);
    // Cleared after the release so that a later submit does not call a released object.
    job.consumer = nullptr;
  }
  PDL_Free(s, job.pageRecords);
  job.pageRecords = nullptr;
  PDL_Free(s, summary);
  return TRUE;
}

// Drops the list without handing it over; clearing the pointer keeps later calls from reading
// freed memory.
void PDL_FreePageRecords(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  PDL_Free(s, s->job.pageRecords);
  s->job.pageRecords = nullptr;
}
