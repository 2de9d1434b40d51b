#include "pdl/pclxl/session/page_recheck.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "pdl/overlay/overlay.h"
#include "pdl/overlay/overlay_summary.h"
#include "pdl/pclxl/job/job_packets.h"
#include "pdl/pclxl/job/job_sections.h"
#include "encoding/jobattr/jpk_block.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pjl/pjl_job_header.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"

namespace {

constexpr DWORD kFormSeparate = 0x100000;
constexpr DWORD kFormSinglePass = 0x200000;
constexpr DWORD kJobFormsOff = 0x20000;
constexpr DWORD kJobAlwaysSplit = 0x40000;
constexpr BYTE kHeaderStateAgain = 2;
constexpr DWORD kProfileAttributeLists = 0x0001;

bool Bare(const PdlModuleState* s) { return (s->device.headerFlags & kPdlHeaderBareStream) != 0; }
bool AttributeLists(const PdlModuleState* s) { return (PDL_ProfileFlags(s) & kProfileAttributeLists) != 0; }

// The block header of the job goes back to the head of the output buffer so that every framed
// block of the new part of the job carries it, and framing starts again.
void ReopenFraming(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  if (s->output.outBuffer != nullptr) std::memcpy(s->output.outBuffer, s->counters.jobTemplate, kJpkBlockHeaderSize);
  PDL_RunJobSections(pdev, &PDL_StartFraming);
}

// The job's media ticket may have changed with the device reset; the new job takes the new one.
void ReloadTicketValue(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  if ((PDL_SettingsValue(pdev, settings_field::MediaFlags) & 0x02) != 0 ||
      (PDL_GeneralFlags(s) & kGeneralTicketValues) != 0) {
    s->modes.tickets16A = static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::TicketMediaType));
  }
}

void IdentitySection(const JobView& view, JobSink& sink) { PDL_WriteIdentitySection(view, sink, view.packet); }
void IdentityList(const JobView& view, JobSink& sink) { PDL_WriteIdentityList(view, sink, view.packet); }
void PageAndFinishing(const JobView& view, JobSink& sink) {
  PDL_WritePageSection(view, sink, view.packet);
  PDL_WriteFinishingSection(view, sink, view.packet);
}
void PageAndFinishingLists(const JobView& view, JobSink& sink) {
  PDL_WritePageSectionList(view, sink, view.packet);
  PDL_WriteFinishingSectionList(view, sink, view.packet);
}

void WriteJobSectionsAgain(PDEV* pdev, bool withIdentity) {
  if (PDL_JobPacket(pdev) == nullptr) return;
  const bool lists = AttributeLists(PDL_State(pdev));
  if (withIdentity) PDL_RunJobSections(pdev, lists ? &IdentityList : &IdentitySection);
  // The page section's items read the ticket value reloaded here.
  ReloadTicketValue(pdev);
  PDL_RunJobSections(pdev, lists ? &PageAndFinishingLists : &PageAndFinishing);
}

}  // namespace

BOOL PDL_MustSplitJob(PDEV* pdev) {
  const PdlModuleState* s = PDL_State(pdev);
  const DWORD flags = PDL_SettingsValue(pdev, settings_field::SettingsFlags);
  const DWORD jobFlags = PDL_GetSettingDword(pdev, DMPROP_DeviceFlags_100);
  const DWORD pages = s->counters.pagesInJob;
  if ((flags & kFormSeparate) == 0 || (jobFlags & kJobFormsOff) != 0) return (jobFlags & kJobAlwaysSplit) != 0;
  if ((flags & kFormSinglePass) == 0) return s->modes.formMode == 2 && pages < 2;
  return pages >= 2;
}

namespace {

// The running job ends at the page boundary and a new one opens; the sections of a bare stream
// go out between the two sessions, never inside one.
void RestartJob(PDEV* pdev, bool withIdentity) {
  PdlModuleState* s = PDL_State(pdev);
  const bool bare = Bare(s);
  if (bare) ReopenFraming(pdev);
  XL_EndSession(pdev);
  PJL_WriteEndOfJob(pdev);
  XL_FlushOutput(pdev);
  if (bare) {
    PDL_RunJobSections(pdev, &PDL_WriteEndSections);
    WriteJobSectionsAgain(pdev, withIdentity);
  } else {
    ReloadTicketValue(pdev);
  }
  PDL_OpenSession(pdev);
  if (bare) ReopenFraming(pdev);
}

}  // namespace

void PDL_RestartJob(PDEV* pdev) { RestartJob(pdev, true); }

void PDL_RestartJobShort(PDEV* pdev) {
  if (!Bare(PDL_State(pdev))) return;
  RestartJob(pdev, false);
}

BOOL PDL_PageRecheck(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  // The page settings a device reset kept tell what changed with it; a job printing over (not
  // recording) overlays whose settings changed starts again, so the printer gets the overlays of
  // the new settings. Without a job with overlays only a page-header section asks for the check.
  DWORD changes = 0;
  BOOL hadForm = FALSE;
  const bool kept = PDL_TakeOverlayChanges(pdev, &changes, &hadForm) != FALSE;
  const bool form = kept && hadForm != FALSE && s->modes.overlayActive == 0;
  if (!form && s->modes.pageHeaderState != kHeaderStateAgain) return TRUE;
  if (form && (changes & kSummaryClosesForm) != 0) {
    PDL_OverlayJobEnd(pdev);
    PDL_RestartJob(pdev);
    PDL_OverlayDefineStreams(pdev);
    XL_FlushOutput(pdev);
    if (!PDL_StartPageReset(pdev)) return FALSE;
    if (Bare(s)) ReopenFraming(pdev);
    XL_InitISOCommand(pdev, FALSE);
    return TRUE;
  }

  if (PDL_MustSplitJob(pdev)) {
    PDL_RestartJob(pdev);
    XL_FlushOutput(pdev);
    if (!PDL_StartPageReset(pdev)) return FALSE;
    if (Bare(s)) ReopenFraming(pdev);
    XL_InitISOCommand(pdev, FALSE);
    return TRUE;
  }
  s->page.duplexPending = (changes & kSummaryDuplex) != 0 ? 1 : 0;
  const bool headerAgain = s->modes.pageHeaderState == kHeaderStateAgain;
  if (headerAgain) s->modes.pageHeaderState = 0;
  if ((headerAgain || (changes & kSummarySettingsBlock) != 0) && Bare(s)) {
    PDL_RestartJobShort(pdev);
    XL_FlushOutput(pdev);
    ReopenFraming(pdev);
  }
  return TRUE;
}
