#include "pdl/overlay/overlay_summary.h"

#include <cstring>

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

void FillOverlaySettings(PDEV* device, OverlaySummary* o, OverlaySummaryEntry* entries) {
  JobFileInterface* object = PDL_State(device)->overlay.object;
  o->entryCount = kOverlayEntries;
  o->entries = entries;
  if (object == nullptr) return;
  const WORD kind = overlay_call::Kind(object);
  o->selection = kind >= 2 && kind <= 256 ? kind : 0;
  o->recording = PDL_State(device)->modes.overlayActive;
  o->singleEntry = overlay_call::SingleEntry(object);
  if (const char* name = overlay_call::Name(object)) std::memcpy(o->recordingName, name, strnlen(name, 259));
  o->overlayCount = overlay_call::SavedKind(object);
  for (DWORD i = 0; i < kOverlayEntries; ++i) {
    if (const char* name = overlay_call::EntryName(object, i + 1)) std::memcpy(entries[i].name, name, strnlen(name, 259));
    entries[i].defined = overlay_call::EntryValue(object, i + 1);
  }
  if (const BYTE* record = overlay_call::WorkArea(object)) std::memcpy(o->record, record, sizeof(o->record));
}

}  // namespace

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
  o->setting110 = Dword(device, 110);
  o->setting301 = Byte(device, 301);
  o->setting302 = Byte(device, 302);
  o->setting303 = Byte(device, 303);
  o->setting304 = Byte(device, 304);
  o->setting125 = d->modes.sourceLockedFlag == 1 ? 100 : Word(device, 125);
  o->setting305 = Byte(device, 305);
  o->setting306 = Byte(device, 306);
  o->setting224 = Word(device, 224);
  o->settingsFlags = PDL_SettingsValue(device, settings_field::SettingsFlags);
  o->settingsWordA = PDL_SettingsValue(device, settings_field::FlagByte);
  o->settingsWordB = (o->settingsFlags & 0x2) != 0 && (PDL_ProfileFlags(d) & 0x20) != 0
                         ? PDL_SettingsValue(device, settings_field::TicketValueA)
                         : 0;
  o->setting190 = Dword(device, 190);
  o->setting315 = Byte(device, 315);
  o->setting316 = Byte(device, 316);
  o->setting317 = Byte(device, 317);
  o->setting197 = Word(device, 197);
  o->setting170 = Dword(device, 170);
  o->setting312 = Byte(device, 312);
  o->setting313 = Byte(device, 313);
  o->setting314 = Byte(device, 314);
  o->setting174 = Word(device, 174);
  PDL_GetSetting(device, 176, o->setting176, sizeof(o->setting176));
  o->setting176[sizeof(o->setting176) - 1] = 0;
  o->setting270 = Word(device, 270);
  o->setting328 = Byte(device, 328);
  o->setting325 = Byte(device, 325);
  auto path = PDL_Svc(device).pfnGetRenderPath;
  o->renderPath = path != nullptr ? path(device) : 0;
  o->jobState = PDL_GetJobStateFlags(device);
  o->colorDevice = PDL_IsColorDevice(device);
  std::memcpy(o->geometry, d->geometry, sizeof(o->geometry));
  FillOverlaySettings(device, o, entries);
  o->version = kOverlaySummaryVersion;
  const DEVMODEW* dm = PDL_GetPublicDevmode(device);
  o->paperValueA = PDL_LookupPaperSizeValue(device, dm != nullptr ? static_cast<WORD>(dm->dmPaperSize) : 0);
  o->paperValueB = PDL_LookupPaperSizeValue(device, static_cast<WORD>(d->pageFields.paperSizeId));
  o->valid = 1;
  return TRUE;
}

BOOL PDL_CopyOverlaySummary(PDEV* pdev, OverlaySummary* o, const OverlaySummary* from) {
  std::memset(o, 0, sizeof(*o));
  if (from == nullptr || from->valid == 0) return FALSE;
  const DWORD count = from->entryCount <= kOverlayEntries ? from->entryCount : kOverlayEntries;
  auto* entries = static_cast<OverlaySummaryEntry*>(PDL_Alloc(PDL_State(pdev), sizeof(OverlaySummaryEntry) * kOverlayEntries));
  if (entries == nullptr) return FALSE;
  std::memset(entries, 0, sizeof(OverlaySummaryEntry) * kOverlayEntries);
  *o = *from;
  if (from->entries != nullptr) std::memcpy(entries, from->entries, sizeof(OverlaySummaryEntry) * count);
  o->entries = entries;
  o->entryCount = count;
  return TRUE;
}

void PDL_FreeOverlaySummary(PDEV* pdev, OverlaySummary* o) {
  if (o == nullptr) return;
  if (o->entries != nullptr) PDL_Free(PDL_State(pdev), o->entries);
  std::memset(o, 0, sizeof(*o));
}

DWORD PDL_CompareOverlaySummary(const OverlaySummary* a, const OverlaySummary* b) {
  if (a == nullptr || b == nullptr || a->valid == 0 || b->valid == 0) return 0;
  DWORD d = 0;
  if (a->version == 2 && b->version == 3) d |= kSummaryVersionUp;
  if (a->version == 3 && b->version == 2) d |= kSummaryVersionDown;
  if (a->colorDevice != b->colorDevice || a->color != b->color) d |= kSummaryColour;
  if (a->copies != b->copies) d |= kSummaryCopies;
  if (a->orientation != b->orientation) d |= kSummaryOrientation;
  if (a->setting224 != b->setting224) d |= kSummaryResolution;
  if (a->setting325 != b->setting325) d |= kSummarySetting325;
  if (a->setting328 != b->setting328) d |= kSummarySetting328;
  if (a->setting303 != b->setting303 || (a->setting303 == 1 && a->setting125 != b->setting125) ||
      ((a->setting303 == 4 || a->setting303 == 5) && a->setting306 != b->setting306)) {
    d |= kSummaryPagesPerSheet;
  }
  if (((a->setting110 ^ b->setting110) & 1) != 0) d |= kSummaryDuplex;
  if (a->setting302 != b->setting302 || (static_cast<SHORT>(a->setting302) > 0 && a->setting301 != b->setting301)) {
    d |= kSummaryLayout;
  }
  if (a->setting197 != b->setting197 || a->pageWord != b->pageWord) d |= kSummaryPageWord;
  if (a->setting190 != b->setting190 || ((a->setting190 & 0x10) != 0 && a->setting315 != b->setting315) ||
      ((a->setting190 & 0x20) != 0 && a->setting316 != b->setting316) ||
      ((a->setting190 & 0x40) != 0 && a->setting317 != b->setting317)) {
    d |= kSummaryFinishing;
  }
  if (a->settingsWordA != b->settingsWordA || a->settingsWordB != b->settingsWordB ||
      ((a->settingsFlags ^ b->settingsFlags) & 0x2) != 0) {
    d |= kSummarySettingsBlock;
  }
  if (a->setting170 != b->setting170 || a->setting312 != b->setting312 ||
      ((a->setting312 == 1 || a->setting312 == 2) && a->setting313 == 1 && a->setting174 != b->setting174)) {
    d |= kSummaryForm;
  }
  if (a->paperValueA != b->paperValueA) d |= kSummaryPaperA;
  if (a->paperValueB != b->paperValueB) d |= kSummaryPaperB;
  return d;
}

BOOL PDL_KeepOverlaySummary(PDEV* newPdev, PDEV* oldPdev) {
  PdlModuleState* from = PDL_State(oldPdev);
  PdlModuleState* to = PDL_State(newPdev);
  if (to->overlay.kept != nullptr) return TRUE;
  auto* kept = static_cast<OverlaySummary*>(PDL_Alloc(to, sizeof(OverlaySummary)));
  if (kept == nullptr) return FALSE;
  const BOOL made = from->overlay.kept != nullptr ? PDL_CopyOverlaySummary(newPdev, kept, from->overlay.kept)
                                                  : PDL_BuildOverlaySummary(newPdev, oldPdev, kept);
  if (!made) {
    PDL_Free(to, kept);
    return FALSE;
  }
  to->overlay.kept = kept;
  return TRUE;
}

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
    PDL_FreeOverlaySummary(pdev, &now);
    result = TRUE;
  }
  PDL_FreeOverlaySummary(pdev, kept);
  PDL_Free(s, kept);
  return result;
}
