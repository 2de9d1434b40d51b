// The overlay steps of a job: the checks at the start of a document, the job file of a
// recording job, the streams of a printing job and their execution on each page.
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "pdl/overlay/job_file_record.h"
#include "pdl/overlay/overlay.h"
#include "pdl/overlay/overlay_calls.h"
#include "pdl/overlay/overlay_messages.h"
#include "pdl/overlay/overlay_streams.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/spooler.h"

namespace {

constexpr DWORD kConfigTrayMode = 0x207;
constexpr ULONG kJobAborted = kJobOutputFailed;
constexpr WORD kUserDefinedPaper = 256;
constexpr WORD kFirstCustomPaper = 300;
constexpr WORD kLastCustomPaper = 3999;
constexpr LONG kEdgeTolerance = 12;  // tenths of a millimetre

// Statuses of the overlay file checks, as the messages know them.
constexpr DWORD kStatusNone = 0;
constexpr DWORD kStatusNotJobFile = 1;
constexpr DWORD kStatusWrongMarker = 2;
constexpr DWORD kStatusResolution = 4;
constexpr DWORD kStatusColour = 5;
constexpr DWORD kStatusCannotOpen = 7;
constexpr DWORD kStatusPaper = 0x10000;

JobFileInterface* Object(PDEV* pdev) { return PDL_State(pdev)->overlay.object; }

bool CustomPaper(WORD id) { return id == kUserDefinedPaper || (id >= kFirstCustomPaper && id <= kLastCustomPaper); }

LONG Distance(WORD a, WORD b) { return a > b ? a - b : b - a; }

// The values a job's own job-file header would carry, to hold an overlay file against.
void JobHeader(PDEV* pdev, jobfile::Header* h) {
  overlay_call::BuildHeader(Object(pdev), h);
  PDL_FillJobHeaderFields(pdev, h);
}

DWORD CompareWithJob(PDEV* pdev, const jobfile::Header& file, bool single) {
  jobfile::Header job;
  JobHeader(pdev, &job);
  if (file.marker != jobfile::kMarker) return kStatusWrongMarker;
  if (file.resolution2 != job.resolution2) return kStatusResolution;
  if (file.colorJob != job.colorJob) return kStatusColour;
  if (!single) return kStatusNone;
  bool match;
  if (job.paperId == kUserDefinedPaper && CustomPaper(file.paperId)) {
    match = Distance(file.imageLeft, job.imageLeft) <= kEdgeTolerance &&
            Distance(file.imageTop, job.imageTop) <= kEdgeTolerance &&
            Distance(file.imageRight, job.imageRight) <= kEdgeTolerance &&
            Distance(file.imageBottom, job.imageBottom) <= kEdgeTolerance;
  } else {
    match = file.paperId == job.paperId && file.landscape == job.landscape;
  }
  return match ? kStatusNone : kStatusPaper;
}

DWORD CheckEntry(PDEV* pdev, DWORD entry, bool single) {
  JobFileInterface* o = Object(pdev);
  const char* name = overlay_call::EntryName(o, entry);
  if (name == nullptr || name[0] == 0) return kStatusNone;
  if (PDL_GetSettingByte(pdev, DMPROP_JobFileNoDefault_313) == 0) {
    const DWORD check = overlay_call::CheckFile(o, entry);
    if (check == kJobFileCannotOpen) return kStatusCannotOpen;
    if (check == kJobFileTooShort || check == kJobFileNotJobFile) return kStatusNotJobFile;
  }
  jobfile::Header header;
  const DWORD read = overlay_call::ReadEntryHeader(o, entry, &header);
  if (read == kJobFileCannotOpen) return kStatusCannotOpen;
  if (read != kJobFileOk) return kStatusNotJobFile;
  return CompareWithJob(pdev, header, single);
}

// A job of special-pages mode 3 without special second sides (DMPROP_SourceFlags_200 bit 1) and without
// the paired trays of configuration value 0x207 carries its overlays on the odd pages only; a
// page of form mode 1 carries none.
bool OverlayRunsOnPage(PDEV* pdev, DWORD page) {
  const PdlModuleState* s = PDL_State(pdev);
  if (s->modes.formMode == 1) return false;
  const bool frontsOnly = PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319) == 3 &&
                          (PDL_GetSettingDword(pdev, DMPROP_SourceFlags_200) & 0x2) == 0 &&
                          PDL_GetConfigValue(pdev, kConfigTrayMode) != 2;
  return !frontsOnly || (page & 1) != 0;
}

void AbortJob(PDEV* pdev) {
  PDL_SetJobStateFlags(pdev, kJobAborted);
  overlay_call::SetOutputFailed(Object(pdev), 1);
}

BOOL CheckOverlayFiles(PDEV* pdev) {
  JobFileInterface* o = Object(pdev);
  const bool single = overlay_call::SingleEntry(o) != 0;
  const DWORD count = single ? 1 : kOverlayEntries;
  DWORD status[kOverlayEntries] = {};
  for (DWORD i = 0; i < count; ++i) status[i] = CheckEntry(pdev, i + 1, single);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD low = status[i] & 0xFFFF;
    if (low == 0) continue;
    PDL_ReportOverlayFile(pdev, low, overlay_call::EntryName(o, i + 1));
    AbortJob(pdev);
    return FALSE;
  }
  for (DWORD i = 0; i < count; ++i) {
    if ((status[i] & kStatusPaper) == 0) continue;
    if (!PDL_AskOverlayPaper(pdev, overlay_call::EntryName(o, i + 1))) return FALSE;
  }
  return TRUE;
}

// The selection as a mask of overlays 1..8 (bit i: overlay i + 1); 0 when none is selected.
DWORD SelectionMask(JobFileInterface* o) {
  const WORD kind = overlay_call::Kind(o);
  if (kind < 2 || kind > 256) return 0;
  return static_cast<DWORD>(kind - 1) & 0xFF;
}

}  // namespace

BOOL PDL_OverlayDocumentCheck(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  JobFileInterface* o = Object(pdev);
  s->modes.overlayActive = o != nullptr && overlay_call::Registering(o) != 0 ? 1 : 0;
  if (o == nullptr) return TRUE;
  if (s->modes.overlayActive != 0) {
    // Text of an overlay is drawn without soft fonts: the fonts would not outlive the job.
    if (s->modes.ttDownloadMode < 3) s->modes.ttDownloadMode = 2;
    return PDL_ReportCreation(pdev, overlay_call::CheckSpace(o), overlay_call::Name(o));
  }
  if (SelectionMask(o) == 0) return TRUE;
  return CheckOverlayFiles(pdev);
}

BOOL PDL_OverlayOpenRecording(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  JobFileInterface* o = Object(pdev);
  if (o == nullptr || s->modes.overlayActive == 0) return FALSE;
  if (!overlay_call::CreateFile(o)) {
    PDL_ReportCreation(pdev, kJobSpaceBadPath, overlay_call::Name(o));
    AbortJob(pdev);
    return TRUE;
  }
  PDL_WriteJobFileHeader(pdev);
  return TRUE;
}

BOOL PDL_OverlayDefineStreams(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  JobFileInterface* o = Object(pdev);
  s->overlay.selectionChanged = 0;
  if (o == nullptr || s->modes.overlayActive != 0 || s->modes.overlayEnabled == 0) return TRUE;
  if (overlay_call::SavedKind(o) == 0 && overlay_call::Kind(o) == 0) return TRUE;
  const DWORD mask = SelectionMask(o);
  for (DWORD i = 0; i < kOverlayEntries; ++i) {
    if ((mask & (1u << i)) == 0 || overlay_call::EntryValue(o, i + 1) != 0) continue;
    if (!PDL_DefineOverlayStream(pdev, o, i + 1)) {
      AbortJob(pdev);
      return FALSE;
    }
    overlay_call::SetEntryValue(o, i + 1, 1);
  }
  return TRUE;
}

void PDL_OverlayBeforePage(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  if (s->overlay.object == nullptr || s->overlay.selectionChanged == 0) return;
  if ((PDL_GetJobStateFlags(pdev) & kJobOpened) == 0) return;
  PDL_OverlayDefineStreams(pdev);
}

void PDL_OverlayPageStart(PDEV* pdev, DWORD page) {
  PdlModuleState* s = PDL_State(pdev);
  JobFileInterface* o = s->overlay.object;
  if (o == nullptr || s->modes.overlayActive != 0) return;
  // Without a single overlay for the job, the pages from the second on take the overlays every
  // other page: the page after one that started them starts without.
  if (overlay_call::SingleEntry(o) == 0 && page > 1 && s->modes.overlayPageFlag == 0) {
    s->modes.overlayPageFlag = 1;
    return;
  }
  s->modes.overlayPageFlag = 0;
  if (s->modes.overlayEnabled == 0 || !OverlayRunsOnPage(pdev, page)) return;
  const DWORD mask = SelectionMask(o);
  for (DWORD i = 0; i < kOverlayEntries; ++i) {
    if ((mask & (1u << i)) != 0 && overlay_call::EntryValue(o, i + 1) != 0) PDL_ExecOverlayStream(pdev, i + 1);
  }
}

// The printer forgets the streams with the session, so every mark goes, whatever the selection
// has become since the streams were sent: a mark kept would have the next job execute a stream
// its session never received.
void PDL_OverlayJobEnd(PDEV* pdev) {
  JobFileInterface* o = PDL_State(pdev)->overlay.object;
  if (o == nullptr || PDL_State(pdev)->modes.overlayActive != 0) return;
  for (DWORD i = 1; i <= kOverlayEntries; ++i) overlay_call::SetEntryValue(o, i, 0);
}

BOOL PDL_OverlayDocumentEnd(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  JobFileInterface* o = s->overlay.object;
  if (o == nullptr || s->modes.overlayActive == 0) return TRUE;
  XL_FlushOutput(pdev);
  if (overlay_call::FinishHeader(o) == 0) return TRUE;
  PDL_ReportRecordingLost(pdev, overlay_call::Name(o));
  return FALSE;
}
