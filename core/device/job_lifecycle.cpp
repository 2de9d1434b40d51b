// The job and page entry points. They keep the device's job state, call the renderer object,
// the add-ins and the PDL module in a fixed order, and turn a failed output write into a failed
// page and job end: the bytes after the failure were dropped, so the job must not count as
// printed.
#include "core/device/job_lifecycle.h"

#include <cstring>
#include <utility>

#include "contracts/config/driver_config_interface.h"
#include "config/object/enumerators.h"
#include "core/addins/addin_hooks.h"
#include "contracts/services/gdi_services_interface.h"
#include "core/gate/ddi_guard.h"
#include "contracts/function_cast.h"
#include "core/transform/argument_transforms.h"
#include "core/output/held_job.h"
#include "core/transform/page_transform.h"
#include "core/transform/wrapped_objects.h"
#include "contracts/device/pdev.h"
#include "core/services/renderer_entries.h"
#include "core/device/session_neighbours.h"
#include "core/output/spool_output.h"
#include "plat/kernel.h"
#include "plat/spooler.h"
#include "render/fontcache/download_cache_lifecycle.h"
#include "core/device/pdev_lifecycle.h"
#include "core/services/service_functions.h"

namespace {

// Tested in dwJobFlags at the end of StartDoc; the clean-up in EndDoc zeroes the whole word, so a
// cancel does not carry over into the next document.
constexpr DWORD kJobFlagCancelled = 0x1;
// DrvEndDoc flag: the application aborted the document.
constexpr FLONG kEndDocAbort = 0x1;
// Needed in the PDEV_CAPS_FLCAPS word only when wRenderPath is not 0; path 0 gets font
// substitution without it.
constexpr DWORD kFlCapsRasterFontSubst = 0x1000000;
constexpr DWORD kCachedFontSubstTable = 2;
constexpr DWORD kEnumeratorHashedStrings = 3;

// The cast from dhpdev proves nothing about the memory behind it, so the signatures decide whether
// it is a device. JobEntry turns a null result into ERROR_INVALID_PARAMETER.
PDEV* PdevOfSurface(SURFOBJ* pso) {
  if (pso == nullptr) return nullptr;
  auto* pdev = reinterpret_cast<PDEV*>(pso->dhpdev);
  return PDEV_HasSignatures(pdev) ? pdev : nullptr;
}

BOOL RestoreAndFail(PDEV* pdev) {
  SVC_RestoreLastError(pdev);
  return FALSE;
}

// A page or job end after the output was aborted: the PDL module ended it in order, but its bytes
// were dropped.
BOOL FailForAbortedOutput(PDEV* pdev) {
  OUT_ReportAbortError(pdev);
  return FALSE;
}

// A page or job end after output was lost (a band or page the renderer could not produce): the
// job went on in order, but it is not a printed job; the error saved when it failed is reported.
BOOL FailForLostOutput(PDEV* pdev) {
  SVC_RestoreLastError(pdev);
  return FALSE;
}

// Picks the error for a failed module call, the most specific cause first. With both the
// allocation flag and the abort flag set, the caller sees ERROR_NOT_ENOUGH_MEMORY; the abort flag
// stays set, so the next StartPage still fails.
BOOL PdlFailure(PDEV* pdev) {
  if (DDI_TakeAllocFailure(pdev)) return FALSE;
  if (pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) return FailForAbortedOutput(pdev);
  return RestoreAndFail(pdev);
}

bool HasRenderer(const PDEV* pdev) { return pdev->wRenderPath == 1 && pdev->pRenderer != nullptr; }

// An absent entry counts as success, so a renderer need not fill every entry. Fn has to name the
// exact signature of entry iEntry, because the arguments are passed on just as the caller gives
// them.
template <class Fn, class... A>
BOOL CallRenderer(PDEV* pdev, DWORD iEntry, A... args) {
  auto fn = EntryAs<Fn>(RDR_Entry(pdev, iEntry));
  return fn != nullptr ? fn(pdev, args...) : TRUE;
}

// Entry 0 receives the object itself. The caller must clear its own field afterwards, or a second
// release would use a dead pointer.
void ReleaseFirstEntry(PVOID pObject) {
  if (pObject == nullptr) return;
  if (auto release = EntryAs<void (*)(PVOID)>(EntryAt(pObject, 0))) release(pObject);
}

// The spooler's document name wins over the argument. With neither present the function succeeds
// and leaves pszDocName as it was; false means only that the copy could not be allocated.
bool TakeDocumentName(PDEV* pdev, LPCWSTR pszArgument) {
  LPCWSTR pszName = pszArgument;
  if (const auto* job = static_cast<const JOB_INFO_2W*>(SVC_GetJobInfo(pdev, 2))) {
    if (job->pDocument != nullptr) pszName = job->pDocument;
  }
  if (pszName == nullptr) return true;
  // The copy is complete before the field changes, so a failed allocation keeps the earlier name.
  auto copy = DeviceHeapString(pdev->hHeap, pszName);
  if (copy == nullptr) return false;
  pdev->pszDocName = std::move(copy);
  return true;
}

// Each step can refuse the document, and PDEV_STATE_DOC_STARTED is set only once they have all
// accepted it. The renderer comes first, then the module's document hook, the add-ins and the
// module's own start.
BOOL StartDoc(PDEV* pdev, SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  if (!DOC_SetupResources(pdev, FALSE)) return RestoreAndFail(pdev);
  if (HasRenderer(pdev) &&
      !CallRenderer<BOOL (*)(PDEV*, SURFOBJ*, LPWSTR, DWORD)>(pdev, RDR_ENTRY_START_DOC, pso, pwszDocName, dwJobId)) {
    return RestoreAndFail(pdev);
  }
  // A continued document keeps its job id, page count and name. With cPages above 0, StartPage
  // does not set up font substitution again either.
  if ((pdev->dwState & PDEV_STATE_DOC_CONTINUED) == 0) {
    // A job the printer asks to hold goes to the spooler as before when it cannot be held.
    HELD_StartDocument(pdev);
    pdev->dwJobId = dwJobId;
    pdev->cPages = 0;
    // Flags left from an earlier job would change this one: a stale PDEV_STATE_PAGE_STARTED, for
    // example, would make the first StartPage return without calling the module.
    pdev->dwState &= ~(PDEV_STATE_JOB_HEADER_SENT | PDEV_STATE_PAGE_STARTED | PDEV_STATE_SKIP_PAGE_STARTS |
                       PDEV_STATE_OUTPUT_FAILED);
    if (!TakeDocumentName(pdev, pwszDocName)) {
      SVC_SetLastError(pdev, ERROR_NOT_ENOUGH_MEMORY);
      return RestoreAndFail(pdev);
    }
  }
  if (auto docStart = EntryAs<PFN_PdlStartDoc>(pdev->pfnPdlHook.pfnDocStartHook)) {
    if (!docStart(pdev)) return PdlFailure(pdev);
  }
  if (!Addin_StartDoc(&pdev->Addins, pdev->pszDocName, pdev->dwJobId)) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  // The saved error is compared with this value to learn whether the module gave a reason for
  // failing. Saved error 0 before and 0 after is reported as ERROR_PRINT_CANCELLED; 0 before and 8
  // after is reported as 8.
  const DWORD dwBefore = SVC_GetLastError(pdev);
  if (auto startDoc = EntryAs<PFN_PdlStartDoc>(pdev->pfnPdlHook.pfnStartDoc)) {
    if (!startDoc(pdev)) {
      if (DDI_TakeAllocFailure(pdev)) return FALSE;
      if (SVC_GetLastError(pdev) == dwBefore) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return FALSE;
      }
      return RestoreAndFail(pdev);
    }
  }
  pdev->dwState |= PDEV_STATE_DOC_STARTED;
  // The document is already marked started here, so a cancelled job returns FALSE with that flag
  // set. The cancel goes both into the device's saved error and into the thread's last error.
  if (pdev->dwJobFlags & kJobFlagCancelled) {
    SVC_SetLastError(pdev, ERROR_PRINT_CANCELLED);
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  return TRUE;
}

BOOL StartPage(PDEV* pdev, SURFOBJ* pso) {
  if (pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) return FailForAbortedOutput(pdev);
  // A repeated start of the same page succeeds without reaching the module, the add-ins or the
  // page count.
  if (pdev->dwState & (PDEV_STATE_PAGE_STARTED | PDEV_STATE_SKIP_PAGE_STARTS)) return TRUE;
  // The count is still 0 only until the first page is accepted, since it is raised further down.
  if (pdev->cPages == 0) DOC_SetupFontSubst(pdev);
  if (auto startPage = EntryAs<PFN_PdlStartPage>(pdev->pfnPdlHook.pfnStartPage)) {
    if (!startPage(pdev)) return PdlFailure(pdev);
  }
  if (pdev->Caps[PDEV_CAPS_FLCAPS2] & PDEV_FLCAPS2_PAGE_TRANSFORM) XF_ApplyOffset(pdev);
  pdev->dwState |= PDEV_STATE_PAGE_STARTED;
  // Clearing PDEV_STATE_DOC_CONTINUED limits the continuation to the time before this page; a
  // later StartDoc resets the job state unless the flag is set again.
  pdev->dwState &= ~(PDEV_STATE_DRAWING_SUPPRESSED | PDEV_STATE_DOC_CONTINUED);
  Addin_StartPage(&pdev->Addins);
  // Counted after the module accepted the page but before the renderer is asked, so a page the
  // renderer refuses is still in the count.
  ++pdev->cPages;
  if (HasRenderer(pdev) && !CallRenderer<BOOL (*)(PDEV*, SURFOBJ*)>(pdev, RDR_ENTRY_START_PAGE, pso)) {
    return RestoreAndFail(pdev);
  }
  // DOC_SetupResources built the chain at document start; render path 0 sets it up again for each
  // page.
  if (pdev->wRenderPath == 0) ImgFilter_SetupChain(pdev);
  return TRUE;
}

// A renderer failure does not stop the page end. It is noted in the state, the add-ins and the
// module still finish the page in order, and the loss is reported at the end.
BOOL SendPage(PDEV* pdev, SURFOBJ* pso) {
  if (HasRenderer(pdev) && !CallRenderer<BOOL (*)(PDEV*, SURFOBJ*)>(pdev, RDR_ENTRY_SEND_PAGE, pso)) {
    SVC_SetLastError(pdev, ERROR_PRINT_CANCELLED);
    pdev->dwState |= PDEV_STATE_OUTPUT_FAILED;
  }
  Addin_SendPage(&pdev->Addins);
  // A page sent without a start was not counted by StartPage, so it is counted here; a started
  // page is not counted twice.
  if ((pdev->dwState & PDEV_STATE_PAGE_STARTED) == 0) ++pdev->cPages;
  if (auto sendPage = EntryAs<PFN_PdlSendPage>(pdev->pfnPdlHook.pfnSendPage)) {
    // With the page transform on the module sees the surface as the device holds it; a surface
    // that cannot be wrapped ends the page without it.
    auto* surface =
        pso != nullptr ? static_cast<SURFOBJ*>(XF_WrapObject(pdev, pso, XF_WRAP_SURFACE, nullptr)) : nullptr;
    if (pso != nullptr && surface == nullptr) {
      pdev->dwState &= ~PDEV_STATE_PAGE_STARTED;
      return TRUE;
    }
    const BOOL bSent = sendPage(pdev, surface);
    // The wrapper call can hand back pso itself, and then there is nothing to unwrap.
    if (surface != pso) XF_UnwrapObject(pdev, surface);
    if (!bSent) return PdlFailure(pdev);
  }
  // Cleared before the failure checks so that the next page can start. PDEV_STATE_OUTPUT_FAILED
  // stays set, so later pages that get this far also fail until the document ends.
  pdev->dwState &= ~PDEV_STATE_PAGE_STARTED;
  if (pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) return FailForAbortedOutput(pdev);
  if (pdev->dwState & PDEV_STATE_OUTPUT_FAILED) return FailForLostOutput(pdev);
  return TRUE;
}

// The renderer, the module and the add-ins finish before the output file is closed, and the
// per-document state is released last. Failures found along the way in the output or the held job
// are reported only after that clean-up.
BOOL EndDoc(PDEV* pdev, SURFOBJ* pso, FLONG fl) {
  if (HasRenderer(pdev) && !CallRenderer<BOOL (*)(PDEV*, SURFOBJ*, FLONG)>(pdev, RDR_ENTRY_END_DOC, pso, fl)) {
    return RestoreAndFail(pdev);
  }
  if (auto endDoc = EntryAs<PFN_PdlEndDoc>(pdev->pfnPdlHook.pfnEndDoc)) {
    if (!endDoc(pdev, fl)) return PdlFailure(pdev);
  }
  Addin_EndDoc(&pdev->Addins, fl);
  OUT_CloseOutputFile(pdev);
  if (auto docEnd = EntryAs<PFN_PdlStartDoc>(pdev->pfnPdlHook.pfnDocEndHook)) {
    if (!docEnd(pdev)) return PdlFailure(pdev);
  }
  // Only the result is kept here; returning at once would skip the release of the document's
  // resources.
  const BOOL bReleased = HELD_EndDocument(pdev, (fl & kEndDocAbort) != 0);
  OUT_DeleteTemporaryFile(pdev);
  DOC_ReleaseResources(pdev);
  pdev->dwJobFlags = 0;
  // The blocks belong to the device heap. The pointers are cleared so that the next document does
  // not read freed job information.
  for (PVOID& info : pdev->pJobInfo) {
    if (info != nullptr) HeapFree(pdev->hHeap, 0, info);
    info = nullptr;
  }
  pdev->dwState &= ~(PDEV_STATE_DOC_STARTED | PDEV_STATE_JOB_HEADER_SENT | PDEV_STATE_DOC_CONTINUED);
  if (pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) return FailForAbortedOutput(pdev);
  // Clearing the flag makes this the last report of the loss. An aborted output is tested earlier
  // and takes precedence, and a held job that was not released comes last.
  if (pdev->dwState & PDEV_STATE_OUTPUT_FAILED) {
    pdev->dwState &= ~PDEV_STATE_OUTPUT_FAILED;
    return FailForLostOutput(pdev);
  }
  if (!bReleased) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  return TRUE;
}

// Common frame of the four entry points: find the device, drop an allocation failure left by an
// earlier call, then run the body. Without the clearing, PdlFailure could blame this call for old
// memory trouble.
template <class Body>
BOOL JobEntry(LPCWSTR pszName, SURFOBJ* pso, Body body) {
  return DDI_Guarded<BOOL>(pszName, FALSE, [&]() -> BOOL {
    PDEV* pdev = PdevOfSurface(pso);
    if (pdev == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    DDI_ClearAllocFailure(pdev);
    return body(pdev);
  });
}

}  // namespace

BOOL DOC_SetupResources(PDEV* pdev, BOOL bForgetFontCache) {
  if (bForgetFontCache) pdev->pFontCache = nullptr;
  // An existing buffer is kept together with its write position and byte count, so a second call
  // does not discard what it holds.
  if (pdev->pDocBuffer == nullptr) {
    pdev->pDocBuffer = DeviceHeapBlock<BYTE>::Allocate(pdev->hHeap, OUT_DOC_BUFFER_SIZE);
    if (pdev->pDocBuffer == nullptr) {
      SVC_SetLastError(pdev, ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    pdev->pDocWrite = pdev->pDocBuffer;
    pdev->cbDocBuffer = 0;
  }
  return ImgFilter_SetupChain(pdev);
}

// Fields are cleared as their resources go, so a second call finds nothing to release twice.
void DOC_ReleaseResources(PDEV* pdev) {
  if (pdev == nullptr) return;
  Vec_ReleaseDownloadCache(pdev);
  pdev->pDocBuffer.Reset();
  pdev->pDocWrite = nullptr;
  pdev->cbDocBuffer = 0;
  if (pdev->pXlatePalette != nullptr) {
    HeapFree(pdev->hHeap, 0, pdev->pXlatePalette);
    pdev->pXlatePalette = nullptr;
  }
  ReleaseFirstEntry(pdev->pDocObject);
  pdev->pDocObject = nullptr;
  GdiServicesInterface* gdi = pdev->pGdiServices;
  // The GDI services table is preferred when the device has one; the Eng functions are called
  // directly otherwise. The lock goes before the bitmap below is deleted.
  if (pdev->hDocLockedSurface != nullptr) {
    if (gdi != nullptr) {
      gdi->entries.pfnEngUnlockSurface(gdi, pdev->hDocLockedSurface);
    } else {
      EngUnlockSurface(pdev->hDocLockedSurface);
    }
    pdev->hDocLockedSurface = nullptr;
  }
  if (pdev->hDocBitmap != nullptr) {
    HSURF hsurf = reinterpret_cast<HSURF>(pdev->hDocBitmap);
    if (gdi != nullptr) {
      gdi->entries.pfnEngDeleteSurface(gdi, hsurf);
    } else {
      EngDeleteSurface(hsurf);
    }
    pdev->hDocBitmap = nullptr;
  }
  ReleaseFirstEntry(pdev->pFontSubstEnum);
  pdev->pFontSubstEnum = nullptr;
  pdev->pszDocName.Reset();
}

// This function can switch bFontSubst off but does not switch it on. The early return leaves the
// field untouched.
void DOC_SetupFontSubst(PDEV* pdev) {
  if (pdev->wRenderPath != 0 && (pdev->Caps[PDEV_CAPS_FLCAPS] & kFlCapsRasterFontSubst) == 0) return;
  DriverConfigInterface* config = pdev->pConfig;
  if (config != nullptr && config->GetCachedTable != nullptr) {
    pdev->pFontSubstTable = config->GetCachedTable(config, kCachedFontSubstTable, 0, 0);
  }
  // An enumerator from an earlier call is reused. If a new one cannot be created the table is
  // dropped too, which makes the last test turn substitution off.
  if (pdev->pFontSubstEnum == nullptr && pdev->pFontSubstTable != nullptr) {
    void* pEnum = nullptr;
    if (CFG_CreateEnumerator(kEnumeratorHashedStrings, pdev->pFontSubstTable, &pEnum)) {
      pdev->pFontSubstEnum = pEnum;
    } else {
      pdev->pFontSubstTable = nullptr;
    }
  }
  if (pdev->pFontSubstTable == nullptr) pdev->bFontSubst = 0;
}

// The surface serves twice: JobEntry finds the device through it, and the body hands the same
// surface to the renderer.
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  return JobEntry(u"DrvStartDoc", pso, [&](PDEV* pdev) { return StartDoc(pdev, pso, pwszDocName, dwJobId); });
}

BOOL DrvStartPage(SURFOBJ* pso) {
  return JobEntry(u"DrvStartPage", pso, [&](PDEV* pdev) { return StartPage(pdev, pso); });
}

BOOL DrvSendPage(SURFOBJ* pso) {
  return JobEntry(u"DrvSendPage", pso, [&](PDEV* pdev) { return SendPage(pdev, pso); });
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  return JobEntry(u"DrvEndDoc", pso, [&](PDEV* pdev) { return EndDoc(pdev, pso, fl); });
}
