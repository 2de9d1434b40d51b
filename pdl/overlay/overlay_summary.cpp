/*
 * Takes snapshots of a device's print and overlay settings and reports, as a bit mask, what
 * changed between two of them. When one device replaces another, PDL_KeepOverlaySummary stores the
 * old device's snapshot on the new one. PDL_TakeOverlayChanges later builds a fresh snapshot,
 * compares the two and discards both. Each valid snapshot owns a separate entries block from the
 * heap of the device it was made for, so it must be freed through that same device.
 */
#include "pdl/overlay/overlay_summary.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "pdl/overlay/overlay.h"
#include "pdl/overlay/overlay_calls.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/media/media_code_map.h"
#include "plat/spooler.h"

namespace {

WORD Byte(PDEV* d, DWORD n) { return PDL_GetSettingByte(d, n); }
WORD Word(PDEV* d, DWORD n) { return PDL_GetSettingWord(d, n); }
DWORD Dword(PDEV* d, DWORD n) { return PDL_GetSettingDword(d, n); }

// Expects the summary and the entries to be zeroed already. Without an object, only the entry
// count and pointer are set, and the rest stays zero.
void FillOverlaySettings(PDEV* device, OverlaySummary* o, OverlaySummaryEntry* entries) {
  JobFileInterface* object = PDL_State(device)->overlay.object;
  o->entryCount = kOverlayEntries;
  o->entries = entries;
  if (object == nullptr) return;
  const WORD kind = overlay_call::Kind(object);
  // Keeps the raw kind, not a mask: 2 to 256 are real selections, and 0, 1 or anything higher is
  // stored as 0.
  o->selection = kind >= 2 && kind <= 256 ? kind : 0;
  o->recording = PDL_State(device)->modes.overlayActive;
  o->singleEntry = overlay_call::SingleEntry(object);
  // At most 259 bytes are copied, without the terminator; the earlier zeroing supplies it. The
  // same holds for the entry names below.
  if (const char* name = overlay_call::Name(object)) std::memcpy(o->recordingName, name, strnlen(name, 259));
  o->overlayCount = overlay_call::SavedKind(object);
  for (DWORD i = 0; i < kOverlayEntries; ++i) {
    if (const char* name = overlay_call::EntryName(object, i + 1))
      std::memcpy(entries[i].name, name, strnlen(name, 259));
    entries[i].defined = overlay_call::EntryValue(object, i + 1);
  }
  if (const BYTE* record = overlay_call::WorkArea(object)) std::memcpy(o->record, record, sizeof(o->record));
}

}  // namespace

// Memory comes from pdev, while the values are read from device; the two differ when an old device
// is summarised for a new one. On FALSE the summary is all zero and owns nothing.
BOOL PDL_BuildOverlaySummary(PDEV* pdev, PDEV* device, OverlaySummary* o) {
  std::memset(o, 0, sizeof(*o));
  PdlModuleState* s = PDL_State(pdev);
  auto* entries = static_cast<OverlaySummaryEntry*>(PDL_Alloc(s, sizeof(OverlaySummaryEntry) * kOverlayEntries));
  if (entries == nullptr) return FALSE;
  std::memset(entries, 0, sizeof(OverlaySummaryEntry) * kOverlayEntries);
  PdlModuleState* d = PDL_State(device);
  if (const DEVMODEW* dm = PDL_GetPublicDevmode(device)) {
    o->printQuality = static_cast<WORD>(dm->dmPrintQuality);
    o->color = static_cast<WORD>(dm->dmColor);
    o->copies = static_cast<WORD>(dm->dmCopies);
    o->orientation = static_cast<WORD>(dm->dmOrientation);
  }
  o->pageOptionFlags = Dword(device, 110);
  o->bindingEdge = Byte(device, 301);
  o->bindingMargin = Byte(device, 302);
  o->pagesPerSheet = Byte(device, 303);
  o->pageArrangement = Byte(device, 304);
  // With the source locked the stored scale is not used, so 100 stands in and a leftover
  // percentage cannot count as a change.
  o->scalePercent = d->modes.sourceLockedFlag == 1 ? 100 : Word(device, 125);
  o->nupSelector = Byte(device, 305);
  o->nupOrder = Byte(device, 306);
  o->resolution = Word(device, 224);
  o->settingsFlags = PDL_SettingsValue(device, settings_field::SettingsFlags);
  o->settingsWordA = PDL_SettingsValue(device, settings_field::MediaFlags);
  // Needs settingsFlags from the lines above. The media type is recorded only when both flags are
  // set; otherwise 0 keeps an unused value out of the comparison.
  o->settingsWordB = (o->settingsFlags & 0x2) != 0 && (PDL_ProfileFlags(d) & 0x20) != 0
                         ? PDL_SettingsValue(device, settings_field::TicketMediaType)
                         : 0;
  o->finishingFlags = Dword(device, 190);
  o->staplePosition = Byte(device, 315);
  o->bindingCode = Byte(device, 316);
  o->finishingOption6 = Byte(device, 317);
  o->finishingOption8 = Word(device, 197);
  o->jobFileFlags = Dword(device, 170);
  o->jobFileMode = Byte(device, 312);
  o->jobFileNoDefault = Byte(device, 313);
  o->jobFileOption6 = Byte(device, 314);
  o->jobFileOption8 = Word(device, 174);
  PDL_GetSetting(device, DMPROP_JobFileName_176, o->jobFileName, sizeof(o->jobFileName));
  // Closes the name even if the setting fills the whole array.
  o->jobFileName[sizeof(o->jobFileName) - 1] = 0;
  o->traySelection = Word(device, 270);
  o->qualityOption2 = Byte(device, 328);
  o->qualityOption3 = Byte(device, 325);
  auto path = PDL_Svc(device).pfnGetRenderPath;
  o->renderPath = path != nullptr ? path(device) : 0;
  o->jobState = PDL_GetJobStateFlags(device);
  o->colorDevice = PDL_IsColourDevice(device);
  std::memcpy(o->geometry, d->geometry, sizeof(o->geometry));
  FillOverlaySettings(device, o, entries);
  o->version = kOverlaySummaryVersion;
  const DEVMODEW* dm = PDL_GetPublicDevmode(device);
  o->paperValueA = PDL_LookupPaperSizeValue(device, dm != nullptr ? static_cast<WORD>(dm->dmPaperSize) : 0);
  o->paperValueB = PDL_LookupPaperSizeValue(device, static_cast<WORD>(d->pageFields.paperSizeId));
  // Set last, as the copy and compare functions ignore a summary without it.
  o->valid = 1;
  return TRUE;
}

// Makes a deep copy. The target is cleared before the source is looked at, so the two must be
// different objects, and the target must not still own entries, which would be lost.
BOOL PDL_CopyOverlaySummary(PDEV* pdev, OverlaySummary* o, const OverlaySummary* from) {
  std::memset(o, 0, sizeof(*o));
  if (from == nullptr || from->valid == 0) return FALSE;
  // Limits the copy to the size of the new block, whatever count the source claims.
  const DWORD count = from->entryCount <= kOverlayEntries ? from->entryCount : kOverlayEntries;
  auto* entries =
      static_cast<OverlaySummaryEntry*>(PDL_Alloc(PDL_State(pdev), sizeof(OverlaySummaryEntry) * kOverlayEntries));
  if (entries == nullptr) return FALSE;
  std::memset(entries, 0, sizeof(OverlaySummaryEntry) * kOverlayEntries);
  *o = *from;
  if (from->entries != nullptr) std::memcpy(entries, from->entries, sizeof(OverlaySummaryEntry) * count);
  // The structure assignment also copied the source's pointer. Without this line both summaries
  // would free the same block.
  o->entries = entries;
  o->entryCount = count;
  return TRUE;
}

// Frees the entries but not the summary itself, which may be on the stack. Clearing it makes a
// second call harmless.
void PDL_FreeOverlaySummary(PDEV* pdev, OverlaySummary* o) {
  if (o == nullptr) return;
  if (o->entries != nullptr) PDL_Free(PDL_State(pdev), o->entries);
  std::memset(o, 0, sizeof(*o));
}

// Returns 0 for a missing or invalid summary as well as for equal ones. Many options count only
// while the setting that uses them is on.
DWORD PDL_CompareOverlaySummary(const OverlaySummary* a, const OverlaySummary* b) {
  if (a == nullptr || b == nullptr || a->valid == 0 || b->valid == 0) return 0;
  DWORD d = 0;
  if (a->version == 2 && b->version == 3) d |= kSummaryVersionUp;
  if (a->version == 3 && b->version == 2) d |= kSummaryVersionDown;
  if (a->colorDevice != b->colorDevice || a->color != b->color) d |= kSummaryColour;
  if (a->copies != b->copies) d |= kSummaryCopies;
  if (a->orientation != b->orientation) d |= kSummaryOrientation;
  if (a->resolution != b->resolution) d |= kSummaryResolution;
  if (a->qualityOption3 != b->qualityOption3) d |= kSummaryQualityOption3;
  if (a->qualityOption2 != b->qualityOption2) d |= kSummaryQualityOption2;
  // The later tests are reached only when pages per sheet agree, so looking at a alone is enough.
  // At 1 page per sheet a scale going from 100 to 80 counts; at 2 it does not. The order matters
  // only for the values 4 and 5.
  if (a->pagesPerSheet != b->pagesPerSheet || (a->pagesPerSheet == 1 && a->scalePercent != b->scalePercent) ||
      ((a->pagesPerSheet == 4 || a->pagesPerSheet == 5) && a->nupOrder != b->nupOrder)) {
    d |= kSummaryPagesPerSheet;
  }
  // Only bit 0 counts: 5 against 4 is a change, 4 against 2 is not.
  if (((a->pageOptionFlags ^ b->pageOptionFlags) & 1) != 0) d |= kSummaryDuplex;
  if (a->bindingMargin != b->bindingMargin ||
      (static_cast<SHORT>(a->bindingMargin) > 0 && a->bindingEdge != b->bindingEdge)) {
    d |= kSummaryLayout;
  }
  if (a->finishingOption8 != b->finishingOption8 || a->pageWord != b->pageWord) d |= kSummaryPageWord;
  // Each detail counts only while its flag is set. With flags 0x20 on both sides, a different
  // binding code is a change, but a different staple position is not.
  if (a->finishingFlags != b->finishingFlags ||
      ((a->finishingFlags & 0x10) != 0 && a->staplePosition != b->staplePosition) ||
      ((a->finishingFlags & 0x20) != 0 && a->bindingCode != b->bindingCode) ||
      ((a->finishingFlags & 0x40) != 0 && a->finishingOption6 != b->finishingOption6)) {
    d |= kSummaryFinishing;
  }
  if (a->settingsWordA != b->settingsWordA || a->settingsWordB != b->settingsWordB ||
      ((a->settingsFlags ^ b->settingsFlags) & 0x2) != 0) {
    d |= kSummarySettingsBlock;
  }
  // The last option counts only in job file mode 1 or 2 with jobFileNoDefault at 1.
  if (a->jobFileFlags != b->jobFileFlags || a->jobFileMode != b->jobFileMode ||
      ((a->jobFileMode == 1 || a->jobFileMode == 2) && a->jobFileNoDefault == 1 &&
       a->jobFileOption8 != b->jobFileOption8)) {
    d |= kSummaryForm;
  }
  if (a->paperValueA != b->paperValueA) d |= kSummaryPaperA;
  if (a->paperValueB != b->paperValueB) d |= kSummaryPaperB;
  return d;
}

// Both devices must have module state, since neither is tested. On FALSE the new device keeps
// nothing.
BOOL PDL_KeepOverlaySummary(PDEV* newPdev, PDEV* oldPdev) {
  PdlModuleState* from = PDL_State(oldPdev);
  PdlModuleState* to = PDL_State(newPdev);
  if (to->overlay.kept != nullptr) return TRUE;
  auto* kept = static_cast<OverlaySummary*>(PDL_Alloc(to, sizeof(OverlaySummary)));
  if (kept == nullptr) return FALSE;
  // A summary still waiting on the old device is passed on instead of being rebuilt, so after
  // several device changes in a row the comparison still starts from the first settings.
  const BOOL made = from->overlay.kept != nullptr ? PDL_CopyOverlaySummary(newPdev, kept, from->overlay.kept)
                                                  : PDL_BuildOverlaySummary(newPdev, oldPdev, kept);
  if (!made) {
    // Both makers leave no entries behind when they fail, so only the outer block has to go.
    PDL_Free(to, kept);
    return FALSE;
  }
  to->overlay.kept = kept;
  return TRUE;
}

// Works once for each kept summary: whatever the outcome, the summary is detached and freed. FALSE
// means that none was kept or that the current settings could not be gathered, and then both
// outputs stay at 0 and FALSE.
BOOL PDL_TakeOverlayChanges(PDEV* pdev, DWORD* changes, BOOL* hadForm) {
  PdlModuleState* s = PDL_State(pdev);
  *changes = 0;
  *hadForm = FALSE;
  OverlaySummary* kept = s->overlay.kept;
  if (kept == nullptr) return FALSE;
  s->overlay.kept = nullptr;
  OverlaySummary now;
  BOOL result = FALSE;
  if (PDL_BuildOverlaySummary(pdev, pdev, &now)) {
    *changes = PDL_CompareOverlaySummary(kept, &now);
    *hadForm = kept->selection != 0 || kept->recording != 0 ? TRUE : FALSE;
    // The current summary is on the stack, so only its entries are freed; the kept one also needs
    // its own block freed at the end.
    PDL_FreeOverlaySummary(pdev, &now);
    result = TRUE;
  }
  PDL_FreeOverlaySummary(pdev, kept);
  PDL_Free(s, kept);
  return result;
}
