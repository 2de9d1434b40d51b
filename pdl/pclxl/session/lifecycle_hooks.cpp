/*
 * Drives a print job from document start to document end. PDL_StartDoc only checks and prepares;
 * the first PDL_StartPage opens the job and sets kJobOpened, PDL_SendPage ends the sheet, and
 * PDL_EndDoc closes the job, reports it and clears that flag. The flag decides whether there is a
 * job to close, and modes.overlayActive holds back the sheet end and the job trailer. Page
 * records, document name and counters live in the module state's job block, which is reset at
 * document end, released with the device, or moved to a new device by PDL_MoveJobControl.
 */
#include "pdl/pclxl/session/lifecycle_hooks.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/function_cast.h"
#include "contracts/model/model_ops_table.h"
#include "pdl/pclxl/job/job_counts.h"
#include "pdl/pclxl/job/job_identity.h"
#include "pdl/pclxl/job/job_packets.h"
#include "pdl/pclxl/job/job_text.h"
#include "pdl/pclxl/session/page_recheck.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pjl/pjl_job_header.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "pdl/pclxl/stream/xl_writer.h"
#include "pdl/overlay/overlay.h"
#include "plat/userui.h"

namespace {

constexpr DWORD kDialogCount = 4;
constexpr DWORD kProfileIdentityRequired = 0x1000;
constexpr UINT kStringNoIdentity = 10738;
constexpr UINT kStringNoIdentityTitle = 10739;

bool BareStream(const PdlModuleState* s) { return (s->device.headerFlags & kPdlHeaderBareStream) != 0; }

// documentNameCopy is a second pointer to the same allocation, not a copy of its own, so both are
// cleared together and only documentNameA is freed.
bool StoreDocumentName(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  PDL_Free(s, s->job.documentNameA);
  s->job.documentNameA = nullptr;
  s->names.documentNameCopy = nullptr;
  auto get = PDL_Svc(pdev).pfnGetDocumentName;
  const WCHAR* name = get != nullptr ? get(pdev) : nullptr;
  char ansi[kJobLongNameBytes];
  PDL_WideToAnsi(name, ansi, sizeof(ansi));
  const size_t n = std::strlen(ansi) + 1;
  CHAR* copy = static_cast<CHAR*>(PDL_Alloc(s, n));
  if (copy == nullptr) return false;
  std::memcpy(copy, ansi, n);
  s->job.documentNameA = copy;
  // With no name from the core, documentNameA still holds an allocated text while this pointer
  // stays null, which keeps the two cases apart.
  s->names.documentNameCopy = name != nullptr ? copy : nullptr;
  return true;
}

void WarnNoIdentity(PDEV* pdev) {
  WCHAR text[256] = {};
  WCHAR title[64] = {};
  if (auto load = PDL_Svc(pdev).pfnLoadResourceString) {
    load(pdev, kStringNoIdentity, text, 256);
    load(pdev, kStringNoIdentityTitle, title, 64);
  }
  // The last character is forced to 0 so that the message box gets a terminated text however the
  // loader filled the buffer.
  text[255] = 0;
  title[63] = 0;
  MessageBoxW(GetActiveWindow(), text, title, MB_ICONWARNING);
}

BOOL Cancel(PDEV* pdev) {
  PDL_SetLastError(pdev, kPdlErrorPrintCancelled);
  return FALSE;
}

// The consumer and the secrets are left alone: PDL_EndDoc still has to wipe the secrets itself,
// and PDL_ReleaseJobControl lets go of the consumer.
void ResetJobControl(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  PdlJobControl& job = s->job;
  PDL_FreePageRecords(pdev);
  PDL_Free(s, job.documentNameA);
  job.documentNameA = nullptr;
  s->names.documentNameCopy = nullptr;
  job.sheetCounterA = job.sheetCounterB = 0;
  job.jobPagesTotal = job.pageImageTotal = job.pageRecordCount = 0;
}

}  // namespace

BOOL PDL_StartDoc(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  if (!PDL_StartDocReset(pdev)) return Cancel(pdev);
  s->job.jobFailed = 0;
  PDL_LoadJobSecrets(pdev);
  if (BareStream(s)) PDL_PrepareJobPacketTemplate(pdev);
  // The overlay check is made only while neither flag is set, so a call within a started document
  // or an open job does not repeat it.
  if ((PDL_GetJobStateFlags(pdev) & (kJobDocStarted | kJobOpened)) == 0 && !PDL_OverlayDocumentCheck(pdev)) {
    return Cancel(pdev);
  }
  if (!StoreDocumentName(pdev)) return Cancel(pdev);
  for (DWORD i = 0; i < kDialogCount; ++i) {
    if (s->identity.dialogCancelled[i] != 0) return Cancel(pdev);
  }
  // A model that requires an identity no dialog supplied cannot print the document; the user
  // is told why.
  if (PDL_PrivateValue(pdev, private_field::IdentityRequest) == 1 &&
      (PDL_ProfileFlags(s) & kProfileIdentityRequired) != 0) {
    WarnNoIdentity(pdev);
    return Cancel(pdev);
  }
  return TRUE;
}

BOOL PDL_StartPage(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  // 1: caches of the page.
  s->gfx.fontName[0] = 0;
  s->gfx.fontSymbolSet = 0xFFFF;
  s->gfx.fontCharSize = -1.0f;
  s->gfx.nullBrushSent = 0;
  s->gfx.clipMode = 3;
  PDL_ResetTextPageState(pdev);
  PDL_InvalidateTextCaches(pdev);

  // 2: the page-header state.
  if (const ModelOpsTable* ops = PDL_Ops(s)) {
    if (auto headerMode = MOP_Get<MOPE_MOP_HasSpineImage>(ops)) s->modes.pageHeaderMode = headerMode(pdev);
  }
  // The count is raised near the end of this function, so here it is the number of pages before
  // this one: 0 on the first page, 1 on the second.
  const DWORD pages = s->counters.pagesInJob;
  const DWORD word = PDL_SettingsValue(pdev, settings_field::PageHeaderWord);
  if (s->modes.pageHeaderMode == 0) {
    s->modes.pageHeaderState = 0;
  } else if (pages == 0) {
    s->modes.pageHeaderState = 1;
  } else if (((word == 1 || word == 2) && pages == 1) || (word == 3 && pages == 2)) {
    // State 2 asks for the recheck in step 4. Word 1 or 2 brings it on the second page, word 3 on
    // the third; a page matching no branch keeps the state it had. With word 3, page one sets 1,
    // page two leaves it and page three sets 2.
    s->modes.pageHeaderState = 2;
  }

  // 3: the first page opens the job.
  if ((PDL_GetJobStateFlags(pdev) & kJobOpened) == 0) {
    // The identity is set and submitted before PDL_OpenJob writes the header. The flag comes last;
    // later pages then skip this block, and PDL_CloseJob knows there is a job to end.
    PDL_SetJobIdentity(pdev);
    PDL_SubmitJobIdentity(pdev);
    PDL_OpenJob(pdev);
    PDL_SetJobStateFlags(pdev, kJobOpened);
  }
  // 4: a device reset or a page-header section may end the running job here.
  if (((PDL_GetJobStateFlags(pdev) & kJobDeviceReset) != 0 || s->modes.pageHeaderState == 2) &&
      !PDL_PageRecheck(pdev)) {
    // The page has not been counted yet, so a failed recheck leaves pageIndex and the counters
    // below unchanged.
    return FALSE;
  }

  // 5-8: the page, over the overlays it carries.
  PDL_OverlayBeforePage(pdev);
  ++s->page.pageIndex;
  // The page number is kept to 16 bits: a page count of 65535 gives 0.
  const DWORD page = (PDL_GetPageCount(pdev) + 1) & 0xFFFF;
  XL_StartPageGraphics(pdev);
  PDL_OverlayPageStart(pdev, page);
  ++s->counters.pagesInJob;
  ++s->job.sheetCounterA;
  ++s->job.sheetCounterB;
  return TRUE;
}

void PDL_OpenJob(PDEV* pdev) {
  // A recording job writes its job file's header in place of the job's header and session.
  if (!PDL_OverlayOpenRecording(pdev)) PDL_WriteJobStart(pdev);
  // The session's set-up, with the streams of the overlays the job prints with.
  XL_InitISOCommand(pdev, FALSE);
  auto clear = PDL_Svc(pdev).pfnClearStateFlags;
  // The new header already reflects the reset. StartPage reads the flags again after this call, so
  // with the flag cleared a job just opened is not rechecked for that same reset.
  if (clear != nullptr) clear(pdev, kJobDeviceReset);
  XL_FlushOutput(pdev);
}

void PDL_WriteJobStart(PDEV* pdev) {
  if (!BareStream(PDL_State(pdev))) {
    PDL_OpenSession(pdev);
    return;
  }
  // On a bare stream the opening sections go ahead of the PJL header. PDL_EndJob writes the
  // matching closing sections after the PJL end of job.
  PDL_WriteOpeningSections(pdev);
  PJL_WriteJobHeader(pdev);
  XL_BeginSession(pdev);
}

// Also used when a running job is restarted between pages, so it writes only header and session,
// without the opening sections.
BOOL PDL_OpenSession(PDEV* pdev) {
  PJL_WriteJobHeader(pdev);
  XL_BeginSession(pdev);
  return TRUE;
}

BOOL PDL_SendPage(PDEV* pdev, SURFOBJ*) {
  PdlModuleState* s = PDL_State(pdev);
  if (PDL_SettingsValue(pdev, settings_field::Billing) != 0) {
    static const char kBilling[] = "KYRELSTRING BILLINGCOUNTER=UNCOUNT";
    XL_Comment(pdev, kBilling, sizeof(kBilling) - 1);
  }
  // While an overlay is being recorded the sheet is not ended here.
  if (s->modes.overlayActive == 0) PDL_EndSheetIfDone(pdev);
  const BYTE special = PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319);
  if ((PDL_GetSettingDword(pdev, DMPROP_FinishingFlags_190) & 0x4) != 0 || (special >= 1 && special <= 3)) {
    XL_FlushOutput(pdev);
    PDL_EndPageReset(pdev);
  }
  return TRUE;
}

// Makes no test of its own; PDL_SendPage decides whether to call it. The cached state is reset
// first, then the page is ended.
BOOL PDL_EndSheetIfDone(PDEV* pdev) {
  PDL_EndPageReset(pdev);
  PDL_EndSheet(pdev);
  return TRUE;
}

BOOL PDL_EndPageReset(PDEV* pdev) {
  PDL_ResetGraphicsState(pdev);
  PDL_ResetPageState(pdev);
  PDL_ResetTextPageState(pdev);
  PDL_InvalidateTextCaches(pdev);
  return TRUE;
}

void PDL_EndSheet(PDEV* pdev) {
  PDL_State(pdev)->page.pageIndex = 0;
  XL_EndPage(pdev);
}

BOOL PDL_EndDoc(PDEV* pdev, FLONG) {
  PdlModuleState* s = PDL_State(pdev);
  const DWORD special200 = PDL_GetSettingDword(pdev, DMPROP_SourceFlags_200);
  const BYTE special319 = PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319);
  // Closing comes first because it writes the last bytes and flushes them; the failure test
  // further down can then see output errors from the trailer as well.
  PDL_CloseJob(pdev);
  const bool recordingLost = !PDL_OverlayDocumentEnd(pdev);
  s->job.jobPagesTotal += PDL_GetDocCopyCount(pdev);
  PDL_AppendPageRecord(pdev, (special319 == 3 && (special200 & 0x2) != 0) ? 1 : 0);
  // The summary has to go out after the total and the last page record are in, and before
  // ResetJobControl frees the records and the name.
  PDL_SubmitJobSummary(pdev);

  // A job whose bytes did not all leave is a failed job, whatever the stream absorbed.
  const bool failed = recordingLost || XL_OutputFailed(pdev) || (PDL_GetJobStateFlags(pdev) & kJobOutputFailed) != 0;
  s->job.jobFailed = failed ? 1 : 0;
  ResetJobControl(pdev);
  PDL_WipeJobSecrets(pdev);
  PDL_ReleaseJobPacket(pdev);
  PDL_EndDocReset(pdev);
  if (auto clear = PDL_Svc(pdev).pfnClearStateFlags) clear(pdev, kJobOpened);
  // The local result is used because the resets above run between the verdict and this return.
  if (failed) return Cancel(pdev);
  return TRUE;
}

void PDL_CloseJob(PDEV* pdev) {
  if ((PDL_GetJobStateFlags(pdev) & kJobOpened) == 0) return;
  // A recording job has no session or PJL trailer to write here, so only its pending output is
  // flushed. Otherwise the session is ended before the PJL job that encloses it.
  if (PDL_State(pdev)->modes.overlayActive == 0) {
    PDL_OverlayJobEnd(pdev);
    XL_EndSession(pdev);
    PDL_EndJob(pdev);
  }
  XL_FlushOutput(pdev);
}

void PDL_EndJob(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  LONG copyCount = s->modes.singleCopyMode != 0 ? 1 : PDL_GetCopyCount(pdev);
  // A copy count of zero or less is taken as one.
  if (copyCount < 1) copyCount = 1;
  const DWORD c = static_cast<DWORD>(copyCount);
  const DWORD pages = s->counters.pagesInJob;
  unsigned long long sent = s->counters.copiesSent;
  if ((PDL_SettingsValue(pdev, settings_field::SettingsFlags) & 0x100000) == 0 ||
      (PDL_GetSettingDword(pdev, DMPROP_DeviceFlags_100) & 0x20000) != 0) {
    sent += PDL_CountPrintedPages(pdev, pages, c);
  } else {
    // In this form mode one page is left out of the per-copy count and added once: with 5 pages,
    // the count is taken for 4 and then raised by 1. The test on pages keeps 0 from wrapping.
    sent += PDL_CountPrintedPages(pdev, pages > 0 ? pages - 1 : 0, c) + 1ULL;
  }
  // The sum is 64-bit so that the cap sees the true total: 70000 becomes 65535 unless the profile
  // lifts the cap, and then only the DWORD limit holds.
  if ((PDL_ProfileFlags(s) & kProfileNoCopyCap) == 0 && sent > 65535) sent = 65535;
  s->counters.copiesSent = sent > 0xFFFFFFFFULL ? 0xFFFFFFFF : static_cast<DWORD>(sent);
  PJL_WriteEndOfJob(pdev);
  if (BareStream(s)) PDL_WriteClosingSections(pdev);
}

void PDL_ReleaseJobControl(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  ResetJobControl(pdev);
  if (s->job.consumer != nullptr) {
    // The consumer's entry 0 is its release function and takes the consumer itself. The pointer is
    // cleared afterwards so that a second call does not release it again.
    auto release = EntryAs<void (*)(PVOID)>(EntryAt(s->job.consumer, 0));
    if (release != nullptr) release(s->job.consumer);
    s->job.consumer = nullptr;
  }
  PDL_WipeJobSecrets(pdev);
  PDL_ReleaseJobPacket(pdev);
}

BOOL PDL_MoveJobControl(PDEV* oldPdev, PDEV* newPdev) {
  PdlModuleState* from = PDL_State(oldPdev);
  PdlModuleState* to = PDL_State(newPdev);
  // A section ends with the device only once the job has printed on it; a job recording an
  // overlay counts no pages.
  const bool printed = (PDL_GetJobStateFlags(oldPdev) & kJobOpened) != 0 && from->modes.overlayActive == 0;
  // The record is appended before the sizes are taken below, so the copy includes it.
  if (printed && !PDL_AppendPageRecord(oldPdev, 0)) return FALSE;
  PdlJobControl moved = from->job;
  // The struct copy would share the old heap's blocks. Both pointers are cleared and replaced by
  // duplicates from the new device's heap, so each device frees its own.
  moved.pageRecords = nullptr;
  moved.documentNameA = nullptr;
  void* records = nullptr;
  void* name = nullptr;
  const DWORD recordBytes = from->job.pageRecordCount * kPageRecordBytes;
  const DWORD nameBytes =
      from->job.documentNameA != nullptr ? static_cast<DWORD>(std::strlen(from->job.documentNameA) + 1) : 0;
  // Both duplicates are made before anything of the new device is freed. If either fails, its job
  // block is still whole and the old device keeps the consumer.
  if (!PDL_DupBlock(to, &records, from->job.pageRecords, nullptr, from->job.pageRecords != nullptr ? recordBytes : 0) ||
      !PDL_DupBlock(to, &name, from->job.documentNameA, nullptr, nameBytes)) {
    PDL_Free(to, records);
    return FALSE;
  }
  moved.pageRecords = static_cast<BYTE*>(records);
  moved.documentNameA = static_cast<CHAR*>(name);
  PDL_Free(to, to->job.pageRecords);
  PDL_Free(to, to->job.documentNameA);
  to->job = moved;
  // The second name pointer must follow the new allocation, and stays null if it was null before.
  to->names.documentNameCopy = from->names.documentNameCopy != nullptr ? moved.documentNameA : nullptr;
  // The consumer now belongs to the new device; the old one must not release it.
  from->job.consumer = nullptr;
  return TRUE;
}
