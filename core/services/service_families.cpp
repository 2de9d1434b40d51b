/*
 * Answers the services that need more than a field of the PDEV: the bounds of the current drawing
 * call, spooler information, user name, brushes, printer description, fonts and driver libraries.
 * Bounds are worked out from the arguments kept in the call record and then cut to the call's
 * clip. Spooler answers are fetched once per level and kept in the PDEV, and the user name builds
 * on the cached job information. The remaining services check their arguments and hand over to the
 * object or library that holds the data.
 */
#include "core/services/service_families.h"

#include <algorithm>
#include <cstring>

#include "contracts/config/driver_config_interface.h"
#include "config/object/enumerators.h"
#include "config/qmd/qmd_names.h"
#include "config/qmd/qmd_query.h"
#include "contracts/services/gdi_services_interface.h"
#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "core/services/renderer_entries.h"
#include "contracts/device/transform_block.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "plat/module.h"
#include "plat/spooler.h"
#include "render/fontcache/cache_values.h"
#include "render/image/translate_palette.h"
#include "core/services/service_functions.h"

namespace {

// ---- Bounds of the current drawing call

template <class T>
T* RecordArg(const DdiCallRecord& record, DWORD i) {
  // The cast is unchecked: index and type must match the DDI function that callIndex names,
  // counted from 0 at its first parameter.
  return reinterpret_cast<T*>(record.args[i]);
}

// A missing or trivial clip leaves the rectangle alone and counts as visible. Otherwise the
// rectangle is cut in place, and FALSE means nothing is left: 0..50 against a clip of 50..80 gives
// left 50 and right 50, which is empty.
bool IntersectWithClip(const CLIPOBJ* pco, RECTL* prcl) {
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return true;
  prcl->left = std::max(prcl->left, pco->rclBounds.left);
  prcl->top = std::max(prcl->top, pco->rclBounds.top);
  prcl->right = std::min(prcl->right, pco->rclBounds.right);
  prcl->bottom = std::min(prcl->bottom, pco->rclBounds.bottom);
  return prcl->left < prcl->right && prcl->top < prcl->bottom;
}

// The result is also written when the clip leaves nothing, so the rectangle means something only
// after TRUE.
BOOL ClippedRect(const RECTL* prclCall, const CLIPOBJ* pco, RECTL* prcl) {
  if (prclCall == nullptr) return FALSE;
  *prcl = *prclCall;
  return IntersectWithClip(pco, prcl) ? TRUE : FALSE;
}

BOOL PathBounds(PDEV* pdev, PATHOBJ* ppo, const LINEATTRS* pla, const CLIPOBJ* pco, RECTL* prcl) {
  // The bounds of a path cover its points, not the width of a geometric pen, so such a stroke is
  // reported as having no known bounds.
  if (ppo == nullptr || (pla != nullptr && (pla->fl & LA_GEOMETRIC))) return FALSE;
  RECTFX rcfx{};
  // A GDI-services object, when the device has one, takes the place of the direct engine call.
  if (GdiServicesInterface* gdi = pdev->pGdiServices) {
    gdi->entries.pfnPATHOBJ_vGetBounds(gdi, ppo, &rcfx);
  } else {
    PATHOBJ_vGetBounds(ppo, &rcfx);
  }
  // Path coordinates are 28.4 fixed point. Left and top round down, right and bottom round up, so
  // partly covered pixels stay inside: 24 to 40, that is 1.5 to 2.5, becomes 1 to 3.
  RECTL rcl = {rcfx.xLeft >> 4, rcfx.yTop >> 4, (rcfx.xRight + 15) >> 4, (rcfx.yBottom + 15) >> 4};
  // A page scaled down could lose a line of zero width or height altogether.
  const TransformBlock* xf = pdev->pXform;
  if (xf != nullptr && xf->xf.bActive && xf->xf.eScale < 100.0f) {
    // A vertical line at 32 gives left 2 and right 47 >> 4 = 2, an empty rectangle that the clip
    // test would drop; one more pixel makes it 2 to 3.
    if (rcfx.xLeft == rcfx.xRight) rcl.right += 1;
    if (rcfx.yTop == rcfx.yBottom) rcl.bottom += 1;
  }
  return ClippedRect(&rcl, pco, prcl);
}

// Goes by callIndex and knows where each DDI function keeps its rectangle, path and clip. FALSE
// covers both a call without known bounds and one that is clipped away entirely. bOpaque matters
// for text only.
BOOL CallBounds(PDEV* pdev, RECTL* prcl, bool bOpaque) {
  if (pdev == nullptr || prcl == nullptr) return FALSE;
  const DdiCallRecord& record = pdev->CallRecord;
  switch (record.callIndex) {
    case INDEX_DrvTextOut: {
      auto* pstro = RecordArg<STROBJ>(record, 1);
      if (pstro == nullptr) return FALSE;
      // The opaque rectangle is optional in DrvTextOut; without one the string's background
      // rectangle serves both services.
      RECTL* prclOpaque = RecordArg<RECTL>(record, 5);
      return ClippedRect(bOpaque && prclOpaque != nullptr ? prclOpaque : &pstro->rclBkGround,
                         RecordArg<CLIPOBJ>(record, 3), prcl);
    }
    case INDEX_DrvStrokePath:
      return PathBounds(pdev, RecordArg<PATHOBJ>(record, 1), RecordArg<LINEATTRS>(record, 6),
                        RecordArg<CLIPOBJ>(record, 2), prcl);
    case INDEX_DrvFillPath:
      return PathBounds(pdev, RecordArg<PATHOBJ>(record, 1), nullptr, RecordArg<CLIPOBJ>(record, 2), prcl);
    case INDEX_DrvStrokeAndFillPath:
      return PathBounds(pdev, RecordArg<PATHOBJ>(record, 1), RecordArg<LINEATTRS>(record, 5),
                        RecordArg<CLIPOBJ>(record, 2), prcl);
    // DrvPaint fills its clip and has no rectangle of its own, so without a real clip there is
    // nothing to report.
    case INDEX_DrvPaint: {
      const auto* pco = RecordArg<CLIPOBJ>(record, 1);
      if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return FALSE;
      *prcl = pco->rclBounds;
      return TRUE;
    }
    case INDEX_DrvBitBlt: return ClippedRect(RecordArg<RECTL>(record, 5), RecordArg<CLIPOBJ>(record, 3), prcl);
    case INDEX_DrvCopyBits: return ClippedRect(RecordArg<RECTL>(record, 4), RecordArg<CLIPOBJ>(record, 2), prcl);
    case INDEX_DrvStretchBlt:
    case INDEX_DrvStretchBltROP: {
      const RECTL* prclDest = RecordArg<RECTL>(record, 7);
      if (prclDest == nullptr) return FALSE;
      // A mirrored stretch has its destination edges swapped. Ordering them keeps the clip test
      // from taking it for empty: left 100 and right 40 become 40 and 100.
      RECTL rcl = {std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
                   std::max(prclDest->left, prclDest->right), std::max(prclDest->top, prclDest->bottom)};
      return ClippedRect(&rcl, RecordArg<CLIPOBJ>(record, 3), prcl);
    }
    case INDEX_DrvGradientFill: return ClippedRect(RecordArg<RECTL>(record, 7), RecordArg<CLIPOBJ>(record, 1), prcl);
    case INDEX_DrvPlgBlt: {
      const POINTFIX* pptfx = RecordArg<POINTFIX>(record, 7);
      if (pptfx == nullptr) return FALSE;
      // The call gives three corners of the parallelogram; the fourth is the second plus the third
      // minus the first. With x values 0, 160 and 48 it lies at 208, which is pixel 13. Each
      // corner can be the outermost one, so all four enter the minimum and maximum.
      const LONG xs[4] = {pptfx[0].x, pptfx[1].x, pptfx[2].x, pptfx[1].x + pptfx[2].x - pptfx[0].x};
      const LONG ys[4] = {pptfx[0].y, pptfx[1].y, pptfx[2].y, pptfx[1].y + pptfx[2].y - pptfx[0].y};
      RECTL rcl = {xs[0] >> 4, ys[0] >> 4, xs[0] >> 4, ys[0] >> 4};
      for (int i = 1; i < 4; ++i) {
        rcl.left = std::min(rcl.left, xs[i] >> 4);
        rcl.right = std::max(rcl.right, xs[i] >> 4);
        rcl.top = std::min(rcl.top, ys[i] >> 4);
        rcl.bottom = std::max(rcl.bottom, ys[i] >> 4);
      }
      return ClippedRect(&rcl, RecordArg<CLIPOBJ>(record, 3), prcl);
    }
    case INDEX_DrvAlphaBlend:
    case INDEX_DrvTransparentBlt: return ClippedRect(RecordArg<RECTL>(record, 4), RecordArg<CLIPOBJ>(record, 2), prcl);
    default: return FALSE;
  }
}

// ---- Spooler information cached per device

constexpr WORD kFirstUsableYear = 1900;

// Rejects a job only when both signs agree: a submission year before 1900 and the user name
// UNKNOWN. A year of 0 with another name, or with no name, still passes. Level 3 carries neither
// field and is accepted as it is.
bool JobInfoUsable(DWORD dwLevel, const BYTE* pInfo) {
  if (dwLevel == 3) return true;
  const SYSTEMTIME* submitted;
  LPCWSTR pszUser;
  if (dwLevel == 1) {
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(pInfo);
    submitted = &info->Submitted;
    pszUser = info->pUserName;
  } else {
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(pInfo);
    submitted = &info->Submitted;
    pszUser = info->pUserName;
  }
  return submitted->wYear >= kFirstUsableYear || pszUser == nullptr || lstrcmpW(pszUser, u"UNKNOWN") != 0;
}

// The query runs twice, first for the size and then for the data. The entry is filled only after
// success, so a failed query is tried again next time, while a filled entry is returned without
// asking the spooler again. The block comes from the PDEV's heap and belongs to the PDEV, so
// callers must not free it.
template <class Query>
PVOID CachedInfo(PDEV* pdev, PVOID* pEntry, Query query) {
  if (*pEntry != nullptr) return *pEntry;
  DWORD cbNeeded = 0;
  // This call is expected to fail for lack of a buffer; only the size it reports counts.
  query(nullptr, 0, &cbNeeded);
  if (cbNeeded == 0) return nullptr;
  PVOID buffer = HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, cbNeeded);
  if (buffer == nullptr) return nullptr;
  if (!query(static_cast<LPBYTE>(buffer), cbNeeded, &cbNeeded)) {
    HeapFree(pdev->hHeap, 0, buffer);
    return nullptr;
  }
  *pEntry = buffer;
  return buffer;
}

}  // namespace

BOOL SVC_GetCallBounds(PDEV* pdev, RECTL* prcl) { return CallBounds(pdev, prcl, false); }
BOOL SVC_GetCallOpaqueBounds(PDEV* pdev, RECTL* prcl) { return CallBounds(pdev, prcl, true); }

PVOID SVC_GetJobInfo(PDEV* pdev, DWORD dwLevel) {
  // Levels start at 1 and the array at 0, so level 2 uses element 1. The check keeps level 0 from
  // wrapping round to a huge index.
  if (pdev == nullptr || dwLevel < 1 || dwLevel > PDEV_JOB_INFO_LEVELS) return nullptr;
  auto* info = static_cast<BYTE*>(CachedInfo(pdev, &pdev->pJobInfo[dwLevel - 1], [&](LPBYTE pb, DWORD cb, DWORD* pcb) {
    return GetJobW(pdev->hPrinter, pdev->dwJobId, dwLevel, pb, cb, pcb);
  }));
  // The test runs on each call, also for a block that was already cached.
  return info != nullptr && JobInfoUsable(dwLevel, info) ? info : nullptr;
}

PVOID SVC_GetPrinterInfo(PDEV* pdev, DWORD dwLevel) {
  if (pdev == nullptr || dwLevel < 1 || dwLevel > PDEV_PRINTER_INFO_LEVELS) return nullptr;
  return CachedInfo(pdev, &pdev->pPrinterInfo[dwLevel - 1],
                    [&](LPBYTE pb, DWORD cb, DWORD* pcb) { return GetPrinterW(pdev->hPrinter, dwLevel, pb, cb, pcb); });
}

PVOID SVC_GetDriverInfo(PDEV* pdev, DWORD dwLevel) {
  if (pdev == nullptr || dwLevel < 1 || dwLevel > PDEV_DRIVER_INFO_LEVELS) return nullptr;
  return CachedInfo(pdev, &pdev->pDriverInfo[dwLevel - 1], [&](LPBYTE pb, DWORD cb, DWORD* pcb) {
    return GetPrinterDriverW(pdev->hPrinter, nullptr, dwLevel, pb, cb, pcb);
  });
}

// Prefers a name already in szEscapeText, then the job's user, then the account of the calling
// thread. The result is written to szEscapeText, so the first name found stays in use for later
// calls. The pointer leads into the PDEV and is valid as long as that is.
LPCWSTR SVC_GetUserName(PDEV* pdev) {
  if (pdev == nullptr) return nullptr;
  WCHAR* pszName = pdev->szEscapeText;
  if (pszName[0] != 0) return pszName;
  const auto* job = static_cast<const JOB_INFO_2W*>(SVC_GetJobInfo(pdev, 2));
  if (job != nullptr && job->pUserName != nullptr && job->pUserName[0] != 0) {
    lstrcpynW(pszName, job->pUserName, PDEV_ESCAPE_TEXT_CHARS);
    return pszName;
  }
  DWORD cch = PDEV_ESCAPE_TEXT_CHARS;
  if (!GetUserNameW(pszName, &cch)) {
    // Emptied again so that the next call does not take a leftover for a name.
    pszName[0] = 0;
    return nullptr;
  }
  pszName[PDEV_ESCAPE_TEXT_CHARS - 1] = 0;
  return pszName;
}

PVOID SVC_GetRealizedBrush(PDEV* pdev, BRUSHOBJ* pbo) {
  if (pdev == nullptr || pbo == nullptr) return nullptr;
  pdev->bDitherRequest = 0;
  constexpr DWORD kPathWord = 2;
  // The third DWORD of a realized brush holds the render path it was made for. A brush made for
  // another path is not reused here; GDI is asked instead, which can call the driver's
  // DrvRealizeBrush. A new brush layout must keep that word in place.
  if (pbo->pvRbrush != nullptr && static_cast<const DWORD*>(pbo->pvRbrush)[kPathWord] == pdev->wRenderPath) {
    pdev->bBrushRealised = 1;
    return pbo->pvRbrush;
  }
  PVOID pvRbrush = BRUSHOBJ_pvGetRbrush(pbo);
  pdev->bBrushRealised = pvRbrush != nullptr ? 1 : 0;
  return pvRbrush;
}

// Size and count go through locals, so the caller's optional outputs are written on failure too,
// as zeros when the device has no description.
BOOL SVC_QueryDescriptionList(PDEV* pdev, DWORD dwKind, DWORD dwSelector, PVOID pvBuffer, DWORD cbBuffer,
                              DWORD* pcbNeeded, DWORD* pcItems) {
  DWORD cbNeeded = 0, cItems = 0;
  const auto* description = pdev != nullptr ? static_cast<const PrinterDescription*>(pdev->pDescription) : nullptr;
  BOOL bResult =
      description != nullptr && QMD_GetList(description, dwKind, dwSelector, pvBuffer, cbBuffer, &cbNeeded, &cItems);
  if (pcbNeeded != nullptr) *pcbNeeded = cbNeeded;
  if (pcItems != nullptr) *pcItems = cItems;
  return bResult;
}

// The PDL module's view of the download-font cache: a slot it holds, the document's download
// descriptor and a slot's descriptor, each read by the cache's own keys.
BOOL SVC_GetFontSlotValue(PDEV*, DWORD dwId, PVOID pSlot, ULONG_PTR* pValue) {
  return DLC_GetSlotField(static_cast<const FontSlot*>(pSlot), dwId, pValue);
}

BOOL SVC_GetFontCacheValue(PDEV* pdev, DWORD dwId, ULONG_PTR* pValue) {
  if (pdev == nullptr) return FALSE;
  return DLC_GetDescriptorValue(pdev->pFontCache, dwId, pValue);
}

BOOL SVC_GetFontValue(PDEV*, DWORD dwId, PVOID pFont, ULONG_PTR* pValue) {
  return DLC_GetSlotDescriptorValue(static_cast<const FontSlot*>(pFont), dwId, pValue);
}

BOOL SVC_SetFontValue(PDEV*, DWORD dwId, PVOID pFont, ULONG_PTR value) {
  return DLC_SetSlotDescriptorValue(static_cast<FontSlot*>(pFont), dwId, value);
}

// The caller owns the returned module and releases it with FreeLibrary, as SVC_OpenUiFocalDot
// does.
HMODULE SVC_LoadDriverLibrary(PDEV* pdev, LPCWSTR pszFileName) {
  if (pdev == nullptr || pszFileName == nullptr || pszFileName[0] == 0) return nullptr;
  // By its full path in the driver directory: the process's current directory stays as it is,
  // which other threads of the host rely on.
  return DDI_LoadDriverDirLibrary(pszFileName);
}

HMODULE SVC_LoadDriverLibraryEx(PDEV* pdev, LPCWSTR pszName, DWORD dwMode) {
  if (pdev == nullptr || pszName == nullptr) return nullptr;
  if (dwMode == 0) return SVC_LoadDriverLibrary(pdev, pszName);
  // Only the plain and the per-printer name are known; any other mode names no module.
  if (dwMode != 1) return nullptr;
  WCHAR szName[MAX_PATH] = {};
  // The file name is derived from the device name, and a failure to build it loads nothing.
  if (!CFG_MakePrinterFileName(pdev->pszDeviceName, pszName, szName, MAX_PATH)) return nullptr;
  return SVC_LoadDriverLibrary(pdev, szName);
}

// Exports the devmode, loads the configuration library and passes both the device's data and the
// caller's to its entry point. The result is that function's value, or 0 when any step before it
// fails. More than two words are refused because the record has room for two, and a null array is
// accepted only with a count of 0.
ULONG_PTR SVC_OpenUiFocalDot(PDEV* pdev, ULONG_PTR a, ULONG_PTR b, PVOID pItems, DWORD cItems, const DWORD* pWords,
                             DWORD cWords, ULONG_PTR c) {
  if (pdev == nullptr || cWords > 2 || (pItems == nullptr && cItems != 0) || (pWords == nullptr && cWords != 0))
    return 0;
  DriverConfigInterface* config = pdev->pConfig;
  if (config == nullptr || config->GetExportDevmodeSize == nullptr || config->ExportDevmode == nullptr) return 0;
  const DWORD cb = config->GetExportDevmodeSize(config);
  if (cb == 0) return 0;
  PVOID exported = HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, cb);
  if (exported == nullptr) return 0;
  ULONG_PTR result = 0;
  if (config->ExportDevmode(config, static_cast<DEVMODEW*>(pdev->pDevmode), exported)) {
    if (HMODULE hUi = SVC_LoadDriverLibrary(pdev, pdev->szConfigFile)) {
      // Field order and types are the layout the library's function reads, so they change only
      // together with that library.
      struct FocalDotRecord {
        DWORD dwReserved;
        HANDLE hPrinter;
        LPCWSTR pszPrinterName;
        PVOID pExportedDevmode;
        ULONG_PTR a;
        ULONG_PTR b;
        PVOID pItems;
        DWORD cItems;
        DWORD adwWords[2];
        ULONG_PTR c;
      } record = {0, pdev->hPrinter, pdev->pszPrinterName, exported, a, b, pItems, cItems, {0, 0}, c};
      // Words the caller does not supply stay 0: one word w gives {w, 0}.
      for (DWORD i = 0; i < cWords; ++i) record.adwWords[i] = pWords[i];
      using PFN_Open = ULONG_PTR (*)(FocalDotRecord*);
      if (auto open =
              reinterpret_cast<PFN_Open>(reinterpret_cast<void (*)()>(GetProcAddress(hUi, "NTFocalDotUIOpen")))) {
        result = open(&record);
      }
      // Unloaded only after the call has returned, since its code runs until then.
      FreeLibrary(hUi);
    }
  }
  // Reached whether or not the export or the library load worked, so the buffer is released on
  // each path after its allocation.
  HeapFree(DDI_DriverHeap(), 0, exported);
  return result;
}

BOOL SVC_GetFontSubstitute(PDEV* pdev, LPCWSTR pszFace, LPWSTR pszBuffer, DWORD cchBuffer) {
  if (pdev == nullptr || pszFace == nullptr || pszBuffer == nullptr || cchBuffer == 0) return FALSE;
  auto* enumerator = static_cast<StringTableEnumerator*>(pdev->pFontSubstEnum);
  // The lookup has to succeed before Get is asked for the substitute belonging to that face.
  if (enumerator == nullptr || !enumerator->Lookup(enumerator, pszFace, 1)) return FALSE;
  LPCWSTR pszSubstitute = enumerator->Get(enumerator, 2);
  if (pszSubstitute == nullptr) return FALSE;
  // A substitute that is too long is cut, not refused: a buffer of 8 keeps 7 characters and the
  // terminator, and the result is still TRUE.
  lstrcpynW(pszBuffer, pszSubstitute, static_cast<int>(cchBuffer));
  pszBuffer[cchBuffer - 1] = 0;
  return TRUE;
}
