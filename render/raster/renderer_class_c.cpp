// Renderer class C: the mode-module renderer. The module draws every call into the band buffer
// the renderer owns; at the end of each band the renderer inverts what its mode needs inverted,
// hands the band to the band output and erases it for the next.
#include "render/raster/renderer_class_c.h"

#include "contracts/config/devmode_items.h"
#include "render/raster/band_image_output.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "contracts/device/surface_request.h"
#include "contracts/device/pdev.h"
#include "render/raster/raster_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/driver_services.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "render/raster/band_image_output.h"
#include "render/raster/band_page_methods.h"
#include "render/raster/band_setup.h"
#include "render/raster/common_methods.h"
#include "render/raster/renderer_methods.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/module_loader.h"
#include "render/raster/pattern_conversion.h"
#include "render/raster/per_call_colour.h"
#include "render/raster/renderer_request.h"

namespace {

// Lower limit used by RndC_FitBuffer only when memory is short; a band that fits in available
// memory gets its exact size, even if that is smaller than these 16 MB.
constexpr SIZE_T kBufferFloor = 0x1000000;
constexpr ULONG kWhite = 0xFFFFFF;
// GDI puts this value in iSolidColor when the brush is not a solid colour, so it has to be tested
// before the field is read as a colour.
constexpr ULONG kPatternBrush = 0xFFFFFFFF;
// Hatch indexes 0 to 5 name the standard GDI hatches; RealizeBrush refuses a masked brush whose
// index lies outside that range.
constexpr ULONG kHatchCount = 6;
constexpr BYTE kPerPixelAlpha = 1;

// The two bilevel modes share one init entry and the gray and colour modes share another. The mode
// id handed to the module's memory query and surface creation is therefore what tells the modes of
// a pair apart.
const RendererModuleRecord kRecords[] = {
    {"KYMB4HsZ.dll", "BMODE_InitInterface", MODE_ID_BILEVEL, 1, 1, 1, 0x111},
    {"KYMB4HsZ.dll", "BMODE_InitInterface", MODE_ID_BILEVEL_PLANES, 4, 1, 1, 0x121},
    {"KYMB4HsZ.dll", "FMODE_InitInterface", MODE_ID_GRAY, 1, 8, 1, 0x118},
    {"KYMB4HsZ.dll", "FMODE_InitInterface", MODE_ID_COLOUR, 1, 24, 1, 0x128},
};

// The cast holds only for objects set up by BuildC, which sizes the state block for this type.
// Code that may meet another renderer class has to check first, as RndC_BandBitsMarkWhite does.
RendererStateC* StateOf(PDEV* pdev) { return reinterpret_cast<RendererStateC*>(Rnd_State(pdev)); }

// Returns null for a missing state, a module table that is not there yet, an index out of range or
// an entry the module left empty. A non-null result thus also proves that state is non-null, which
// is why the drawing methods use state after testing only fn.
template <typename F>
F Module(const RendererStateC* state, DWORD iEntry) {
  if (state == nullptr || state->apfnModule == nullptr || iEntry >= MODE_ENTRY_COUNT) return nullptr;
  return EntryAs<F>(state->apfnModule[iEntry]);
}

// Turns a solid, non-white brush black for the module. The change is made in the caller's copy,
// because the brush belongs to the engine and is still needed unchanged for the colour session and
// the recording. The copy must outlive the module call. With marking on, 0x0000FF becomes 0, while
// 0xFFFFFF and pattern brushes come back as they were.
BRUSHOBJ* BlackMarked(const RendererStateC* state, BRUSHOBJ* pbo, BRUSHOBJ* pCopy) {
  if (!state->bBlackMarking || pbo == nullptr || pbo->iSolidColor == kPatternBrush) return pbo;
  // Only the low 24 bits count as colour, so 0x01FFFFFF is white too. White stays white so that
  // light marks on a dark ground do not vanish.
  if ((pbo->iSolidColor & kWhite) == kWhite) return pbo;
  *pCopy = *pbo;
  pCopy->iSolidColor = 0;
  return pCopy;
}

// The source surface is the fallback for calls that read from the device surface into some other
// surface, where the destination leads to no PDEV.
PDEV* PdevOf(SURFOBJ* psoDest, SURFOBJ* psoSrc = nullptr) {
  PDEV* pdev = Rnd_PdevOfSurface(psoDest);
  return pdev != nullptr ? pdev : Rnd_PdevOfSurface(psoSrc);
}

// Wraps one module call in a colour session. The session must be open before fn runs, because the
// module converts colours through the callback set during the call, and it is closed whether or
// not fn succeeds. Only a successful call is recorded. The state must be non-null, which callers
// establish by finding their module entry first.
template <typename Fn, typename Open, typename Record>
BOOL Draw(RendererStateC* state, Fn&& fn, Open&& open, Record&& record) {
  open(state->pCallbacks);
  const BOOL bResult = fn();
  if (bResult) record();
  Rnd_CloseColor(state->pCallbacks);
  return bResult;
}

// Resets the per-device settings and picks the module record for the requested mode, from the
// caller's table if there is one and from the built-in table otherwise. No module is loaded here:
// apfnModule stays null, so Module finds no entries until EnableSurface has run.
const RendererModuleRecord* Init(PDEV* pdev, DWORD flMode, const RendererModuleTable* table) {
  RendererStateC* state = StateOf(pdev);
  if (state == nullptr) return nullptr;
  state->bColourCallback = (flMode & 0x4000000) != 0 ? 1 : 0;
  state->bEngineCallback = (flMode & 0x1000000) != 0 ? 1 : 0;
  state->apfnModule = nullptr;
  DWORD dwValue = 0;
  // A device mode without this property leaves marking off. EnableSurface can still switch it on
  // from the request flags, but does not switch it off.
  state->bBlackMarking =
      RndSvc_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::OutputBitsPerPixel), &dwValue, sizeof(dwValue)) &&
      DM_OutputMarksBlack(dwValue);
  return Rnd_FindModuleRecord(table != nullptr ? table : &kRndCRecords, flMode);
}

// Any value other than 0 and 180 counts as sideways, so 90 and 270 both make BandSize limit the
// width instead of the height.
bool Upright(LONG lOrientation) { return lOrientation == 0 || lOrientation == 180; }

}  // namespace

// Loads either the module named in the request or the one in the record, then lets its init entry
// fill apfnTable. The table needs MODE_ENTRY_COUNT slots. On success the caller owns the module
// handle and must free it after the last call through the table; on failure the library is already
// unloaded and the table contents must not be used.
HMODULE RndC_LoadModule(PDEV* pdev, const SurfaceRequest* request, const RendererModuleRecord* record, PFN* apfnTable) {
  const WCHAR* pszNamed = reinterpret_cast<const WCHAR*>(&request->dwTail[RND_REQ_TAIL_SECOND_MODULE]);
  HMODULE hModule = nullptr;
  if (pszNamed[0] == 0) {
    WCHAR szPath[RND_MODULE_PATH_CHARS + 1];
    if (Rnd_BuildModulePath(pdev, record, szPath)) hModule = LoadLibraryW(szPath);
  } else {
    // The name sits in a fixed-size field and may fill it without a terminator, so the scan is
    // bounded. A count equal to the field size means no terminator was found, and the name is
    // refused.
    DWORD cch = 0;
    while (cch < RND_REQ_MODULE_NAME_CHARS && pszNamed[cch] != 0) ++cch;
    bool bBare = cch < RND_REQ_MODULE_NAME_CHARS;
    // Only a plain file name is accepted: "a.dll" passes, "x\a.dll" and "c:a.dll" do not. A
    // refused name does not fall back to the record's module; hModule stays null and the load
    // fails.
    for (DWORD i = 0; bBare && i < cch; ++i) {
      bBare = pszNamed[i] != u'\\' && pszNamed[i] != u'/' && pszNamed[i] != u':' && pszNamed[i] >= 0x20;
    }
    // "." and ".." contain no forbidden character, so they pass the loop and need their own test.
    // An empty name cannot reach this point, because it takes the record branch above.
    if (bBare && !(cch == 1 && pszNamed[0] == u'.') && !(cch == 2 && pszNamed[0] == u'.' && pszNamed[1] == u'.')) {
      // The array is zeroed and cch is below its size, so the copied name is terminated.
      WCHAR szName[RND_REQ_MODULE_NAME_CHARS] = {};
      std::memcpy(szName, pszNamed, cch * sizeof(WCHAR));
      hModule = RndSvc_LoadDriverModule(pdev, szName);
    }
  }
  if (hModule == nullptr) return nullptr;
  // On entry to init this slot carries the interface version as a plain number dressed as a
  // pointer. It has to be written before init is called, since the table is the only argument
  // through which the module can see it.
  apfnTable[MODE_ENTRY_VERSION] = reinterpret_cast<PFN>(static_cast<ULONG_PTR>(MODE_INTERFACE_VERSION));
  auto init = EntryAs<PFN_ModeInitInterface>(reinterpret_cast<PFN>(Rnd_ModuleEntry(hModule, record)));
  if (init == nullptr || !init(apfnTable)) {
    FreeLibrary(hModule);
    return nullptr;
  }
  return hModule;
}

namespace {

// Frees whatever EnableSurface managed to build, so it serves both its failure paths and
// DisableSurface. The module surface goes before the callbacks, band buffer and library it was
// created with, and the entry table goes last because the delete entry is read from it. Fields are
// nulled on the way, so a later run does not free them twice.
void Release(PDEV* pdev, RendererStateC* state) {
  RndC_FreeHalftoneTables(pdev, state);
  if (state->hModuleSurface != nullptr) {
    if (auto del = Module<PFN_ModeDeleteSurface>(state, MODE_ENTRY_DELETE_SURFACE)) del(state->hModuleSurface);
  }
  state->hModuleSurface = nullptr;
  Rnd_FreeCallbackSet(pdev, state->pCallbacks);
  state->pCallbacks = nullptr;
  if (state->pbBandBuffer != nullptr) HeapFree(pdev->hHeap, 0, state->pbBandBuffer);
  state->pbBandBuffer = nullptr;
  if (state->hModule != nullptr) FreeLibrary(state->hModule);
  state->hModule = nullptr;
  if (state->apfnModule != nullptr) HeapFree(pdev->hHeap, 0, state->apfnModule);
  state->apfnModule = nullptr;
}

// Starts from the whole page and shortens the direction in which bands advance. With a 4800 by
// 6800 page and an extent of 512, upright orientations give 4800 by 512 and sideways ones 512 by
// 6800. An extent of zero or less keeps the full page.
SIZEL BandSize(const SurfaceRequest* request) {
  SIZEL sizl = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  if (const LONG lExtent = Rnd_RequestWord(request, RND_REQ_BAND_EXTENT); lExtent > 0) {
    (Upright(Rnd_RequestWord(request, RND_REQ_ORIENTATION)) ? sizl.cy : sizl.cx) = lExtent;
  }
  return sizl;
}

// Builds everything a page needs: module, band buffer, callback set, module surface, halftone
// tables and finally the GDI surface. Each step uses results of the ones before it, and a failure
// that returns null first releases what was built. On success request->cx and cy hold the size
// actually in use, which may be smaller than the page.
HSURF EnableSurface(PDEV* pdev, SurfaceRequest* request) {
  RendererStateC* state = StateOf(pdev);
  if (state == nullptr || request == nullptr) return nullptr;
  const RendererModuleRecord& record = state->head.record;
  // Zeroed memory matters here: an entry the module does not fill stays null, and Module then
  // reports it as absent.
  state->apfnModule = static_cast<PFN*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, MODE_ENTRY_COUNT * sizeof(PFN)));
  if (state->apfnModule == nullptr) return nullptr;
  state->hModule = RndC_LoadModule(pdev, request, &record, state->apfnModule);
  if (state->hModule == nullptr) {
    Release(pdev, state);
    return nullptr;
  }
  const SIZEL sizlPage = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  SIZEL sizl = BandSize(request);
  auto query = Module<PFN_ModeQueryMemory>(state, MODE_ENTRY_QUERY_MEMORY);
  // The size goes to the module by pointer, here and again in the create call. The row size below
  // is computed from what this call leaves in sizl, so the order of the two lines must stay.
  const SIZE_T cbNeed = query != nullptr ? query(&sizl, record.dwModeId) : 0;
  const SIZE_T cbRows = RndC_BandRowBytes(record.wBitsPerPixel, record.wPlanes, sizl);
  const SIZE_T cbSize = RndC_FitBuffer(cbRows, cbNeed);
  SIZE_T cbAlloc = cbSize;
  // The size from RndC_FitBuffer is an estimate, so a refused allocation is retried at half the
  // size. The loop stops once no room for rows would remain beside the module's need: with 40 MB
  // wanted and 10 MB needed it tries 40 and 20, then gives up at 10.
  while ((state->pbBandBuffer = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, cbAlloc))) == nullptr) {
    cbAlloc /= 2;
    if (cbAlloc <= cbNeed) {
      Release(pdev, state);
      return nullptr;
    }
  }
  const DWORD flRequest = request->flRenderMode;
  if ((flRequest & RND_REQ_FLAG_GRAY) && (flRequest & RND_REQ_FLAG_BLACK_MARKING)) state->bBlackMarking = 1;
  if (flRequest & RND_REQ_FLAG_COLOUR_CALLBACK) state->bColourCallback = 1;
  // Bands that go out as images are matched to the printer by the vector path's image path:
  // matched here too, their colours would be matched twice. The module still converts through
  // the session for gray and ink, which the image path leaves alone.
  if (Rnd_BandsGoOutAsImages(pdev)) state->bColourCallback = 1;
  if (flRequest & RND_REQ_FLAG_ALWAYS_EMIT) state->head.bAlwaysEmit = 1;
  const DWORD dwRenderValue = (flRequest & RND_REQ_FLAG_RENDER_VALUE) ? RndSvc_GetRenderValue(pdev) : 0;
  // The callback set is built from these two flags, so every adjustment to bColourCallback has to
  // come before this call.
  state->pCallbacks = Rnd_BuildCallbackSet(pdev, state->bColourCallback, state->bEngineCallback);
  if (state->pCallbacks == nullptr) {
    Release(pdev, state);
    return nullptr;
  }
  const POINTL granularity = {Rnd_RequestWord(request, RND_REQ_COLUMN_GRANULARITY),
                              Rnd_RequestWord(request, RND_REQ_ROW_GRANULARITY)};
  const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
  auto create = Module<PFN_ModeCreateSurface>(state, MODE_ENTRY_CREATE_SURFACE);
  auto info = Module<PFN_ModeGetSurfaceInfo>(state, MODE_ENTRY_GET_SURFACE_INFO);
  // The module is told cbAlloc, not cbSize, because the retry loop may have settled for a smaller
  // buffer.
  state->hModuleSurface = create != nullptr ? create(state->pbBandBuffer, &sizl, cbAlloc, record.dwModeId, &granularity,
                                                     lOrientation, dwRenderValue, state->pCallbacks)
                                            : nullptr;
  // The comparison is with the whole page. A request carrying the exact-band flag therefore
  // accepts only a surface that covers the page in one piece; 4800 by 512 for a 4800 by 6800 page
  // is turned down.
  const bool bExact = sizl.cx == sizlPage.cx && sizl.cy == sizlPage.cy;
  // The tests run left to right, so info is called only with a valid module surface. If creation
  // worked and a later test fails, Release deletes that surface.
  if (state->hModuleSurface == nullptr || ((flRequest & RND_REQ_FLAG_EXACT_BAND) && !bExact) || info == nullptr ||
      !info(state->hModuleSurface, &state->info)) {
    Release(pdev, state);
    return nullptr;
  }
  Rnd_SetupBands(&state->head, sizlPage, sizl, lOrientation, 0);
  // Only the bilevel modes take halftone tables. A failed build is not an error for the surface:
  // the module is simply not given tables, and enabling goes on.
  if (record.dwModeId == MODE_ID_BILEVEL || record.dwModeId == MODE_ID_BILEVEL_PLANES) {
    if (RndC_BuildHalftoneTables(pdev, state)) {
      if (auto tables = Module<PFN_ModeSetHalftoneTables>(state, MODE_ENTRY_SET_HALFTONE_TABLES)) {
        tables(state->hModuleSurface, state->apHalftone[0], state->apHalftone[1], state->apHalftone[2]);
      }
    }
  }
  // The caller learns the band size from these fields; the page size it passed in is overwritten.
  request->cx = static_cast<DWORD>(sizl.cx);
  request->cy = static_cast<DWORD>(sizl.cy);
  const LONG lDivisor = Rnd_RequestWord(request, RND_REQ_LEVEL_DIVISOR);
  // A zero divisor gives level 0 instead of a division fault. Otherwise the quotient is cut to a
  // whole number: a render value of 600 with a divisor of 250 gives 2.
  Rnd_SetPatternLevel(
      pdev, lDivisor != 0 ? static_cast<LONG>(RndSvc_GetRenderValue(pdev) / static_cast<DWORD>(lDivisor)) : 0);
  // The module's surface handle becomes dhsurf of the GDI surface, which is how the module
  // recognises its surface in later calls. The 24-bit format is the compatible format told to GDI
  // and is the same for all modes, whatever the band buffer holds.
  HSURF hsurf = EngCreateDeviceSurface(state->hModuleSurface, sizl, BMF_24BPP);
  if (hsurf == nullptr) {
    Release(pdev, state);
    return nullptr;
  }
  state->hDeviceSurface = hsurf;
  // The mark makes GDI play the page back band by band through StartBanding and NextBand, so it is
  // set only when the page does not fit in one band.
  if (state->head.band.bBanded) EngMarkBandingSurface(hsurf);
  return hsurf;
}

// The GDI surface is deleted first because its dhsurf refers to the module surface that Release
// destroys.
void DisableSurface(PDEV* pdev) {
  RendererStateC* state = StateOf(pdev);
  if (state == nullptr) return;
  Rnd_DeleteDeviceSurface(pdev, &state->hDeviceSurface);
  Release(pdev, state);
  Rnd_FreePatternBuffers(pdev);
}

// Needs a surface that carries the module's handle and returns FALSE otherwise. StartDoc and
// NextBand pass a null rectangle, which reaches the module unchanged.
BOOL EraseSurface(PDEV* pdev, SURFOBJ* pso, const RECTL* prcl) {
  RendererStateC* state = StateOf(pdev);
  auto erase = Module<PFN_ModeEraseSurface>(state, MODE_ENTRY_ERASE_SURFACE);
  if (erase == nullptr || pso == nullptr || pso->dhsurf == nullptr) return FALSE;
  return erase(pso, prcl);
}

// The erase result is dropped on purpose of the return value: a document starts even when the
// module has no erase entry.
BOOL StartDoc(PDEV* pdev, SURFOBJ* pso, LPWSTR, DWORD) {
  EraseSurface(pdev, pso, nullptr);
  return TRUE;
}

// Puts banding back to its first band. The rotation is stored before Rnd_ComputeBandStep works on
// the same header, and only then is the first origin taken as the current one. The module is
// notified last, with the origin the caller is about to use.
BOOL StartBanding(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin) {
  RendererStateC* state = StateOf(pdev);
  if (state == nullptr || pptlOrigin == nullptr) return FALSE;
  if (auto start = EntryAs<PFN_RndBandStart>(pdev->pfnPdlHook.pfnBandStart)) start(pdev);
  state->head.band.lRotation = Rnd_TurnedRotation(state->head.lSurfaceOrientation, state->head.bHalfTurn);
  Rnd_ComputeBandStep(&state->head);
  state->head.band.iBand = 0;
  state->head.band.ptlCurrent = state->head.band.ptlFirst;
  *pptlOrigin = state->head.band.ptlCurrent;
  if (auto notify = Module<PFN_ModeBandNotify>(state, MODE_ENTRY_BAND_NOTIFY)) notify(pso, pptlOrigin);
  return TRUE;
}

// Finishes one band and prepares the next. Inversion must come before the output reads the buffer,
// and erasing must come after it. The module is then notified with the origin as Rnd_EmitBand left
// it, and the emit result is returned.
BOOL NextBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin) {
  RendererStateC* state = StateOf(pdev);
  if (state == nullptr || pptlOrigin == nullptr) return FALSE;
  RndC_InvertBand(&state->info, state->head.record.dwModeId, state->head.bInvert);
  const BOOL bResult = Rnd_EmitBand(pdev, pso, pptlOrigin);
  // The next band starts blank whatever became of this one.
  EraseSurface(pdev, pso, nullptr);
  if (auto notify = Module<PFN_ModeBandNotify>(state, MODE_ENTRY_BAND_NOTIFY)) notify(pso, pptlOrigin);
  return bResult;
}

// Returns the description fetched once by EnableSurface. It is a shallow copy, so its pvScan0
// still points at the live band bits and is of no use after the surface is disabled.
BOOL GetSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) {
  RendererStateC* state = StateOf(pdev);
  if (state == nullptr || pOut == nullptr) return FALSE;
  *pOut = state->info;
  return TRUE;
}

// Narrows the drawn area inside prcl to where ink really lies. When Rnd_ClipToDrawnBounds fails,
// prclOut is left untouched.
BOOL GetInkBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl) {
  RendererStateC* state = StateOf(pdev);
  if (state == nullptr || prclOut == nullptr) return FALSE;
  RECTL cut{};
  if (!Rnd_ClipToDrawnBounds(pdev, pso, &cut, prcl)) return FALSE;
  const DWORD dwMode = state->head.record.dwModeId;
  // These are exactly the modes RndC_InvertBand flips. The byte scan takes non-zero as ink, which
  // fits the band as it stands after the flip; change one condition and the other must follow.
  if ((dwMode == MODE_ID_BILEVEL && state->head.bInvert) || dwMode == MODE_ID_BILEVEL_PLANES) {
    return RndC_ScanBytes(&state->info, state->head.record.wPlanes, cut, prclOut);
  }
  // Without a refine entry or a device surface, the clipped bounds are returned as they are, which
  // may be larger than the ink but is still a usable answer.
  auto refine = Module<PFN_ModeRefineInkBounds>(state, MODE_ENTRY_REFINE_INK_BOUNDS);
  if (pso != nullptr && pso->dhsurf != nullptr && refine != nullptr) return refine(pso, &cut, prclOut);
  *prclOut = cut;
  return TRUE;
}

// The answer is the reverse of the flag: TRUE means the colour callback is off. A missing state
// also yields TRUE.
BOOL ColourCallbackQuery(PDEV* pdev) {
  RendererStateC* state = StateOf(pdev);
  return state != nullptr && state->bColourCallback == 1 ? FALSE : TRUE;
}

// Reports the module's need plus the band rows. It also works before a surface exists, by loading
// the module into a table on the stack just for this question; a module that is already loaded is
// used as it is.
ULONG QueryMemory(PDEV* pdev, SurfaceRequest* request) {
  RendererStateC* state = StateOf(pdev);
  if (state == nullptr || request == nullptr) return 0;
  const RendererModuleRecord& record = state->head.record;
  PFN table[MODE_ENTRY_COUNT] = {};
  PFN* apfn = state->apfnModule;
  HMODULE hLoaded = nullptr;
  if (state->hModule == nullptr) {
    hLoaded = RndC_LoadModule(pdev, request, &record, table);
    if (hLoaded == nullptr) return 0;
    apfn = table;
  }
  SIZEL sizl = BandSize(request);
  auto query = EntryAs<PFN_ModeQueryMemory>(apfn[MODE_ENTRY_QUERY_MEMORY]);
  // The sum is made in 64 bits and capped on return, so a total of 0x120000000 is reported as
  // 0xFFFFFFFF and does not wrap to 0x20000000.
  const ULONGLONG cb = (query != nullptr ? query(&sizl, record.dwModeId) : 0) +
                       static_cast<ULONGLONG>(RndC_BandRowBytes(record.wBitsPerPixel, record.wPlanes, sizl));
  // Only the module loaded by this call is unloaded, and only after the query, because the entries
  // in the table point into it.
  if (hLoaded != nullptr) FreeLibrary(hLoaded);
  return cb > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<ULONG>(cb);
}

// ---- drawing ----

BOOL CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  RendererStateC* state = StateOf(PdevOf(psoDest, psoSrc));
  auto fn = Module<decltype(&CopyBits)>(state, MODE_ENTRY_COPY_BITS);
  if (fn == nullptr) return FALSE;
  return Draw(
      state, [&] { return fn(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] { Rnd_RecordCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc); });
}

// The low byte of rop4 and the byte above it are the operations for the two sides of the mask.
// 0xCCCC has equal halves and needs no mask, whereas 0xAACC with no mask and a solid brush returns
// FALSE before a colour session opens.
BOOL BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
            POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  RendererStateC* state = StateOf(PdevOf(psoTrg, psoSrc));
  auto fn = Module<decltype(&BitBlt)>(state, MODE_ENTRY_BIT_BLT);
  if (fn == nullptr) return FALSE;
  // Two different halves without a mask need a brush of its own to choose between them.
  if ((rop4 & 0xFF) != ((rop4 >> 8) & 0xFF) && psoMask == nullptr &&
      (pbo == nullptr || pbo->iSolidColor != kPatternBrush)) {
    return FALSE;
  }
  // A local origin means the module gets a valid pointer even when the caller passed none. The
  // other methods with a brush origin do the same.
  POINTL origin = pptlBrush != nullptr ? *pptlBrush : POINTL{0, 0};
  return Draw(
      state, [&] { return fn(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, &origin, rop4); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] { Rnd_RecordBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, &origin, rop4); });
}

// There is no source image to translate, so the session is opened from the brush and not from an
// XLATEOBJ.
BOOL Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  RendererStateC* state = StateOf(PdevOf(pso));
  auto fn = Module<decltype(&Paint)>(state, MODE_ENTRY_PAINT);
  if (fn == nullptr) return FALSE;
  POINTL origin = pptlBrushOrg != nullptr ? *pptlBrushOrg : POINTL{0, 0};
  return Draw(
      state, [&] { return fn(pso, pco, pbo, &origin, mix); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pbo); },
      [&] { Rnd_RecordPaint(pso, pco, pbo, &origin, mix); });
}

BOOL StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                LINEATTRS* pla, MIX mix) {
  RendererStateC* state = StateOf(PdevOf(pso));
  auto fn = Module<decltype(&StrokePath)>(state, MODE_ENTRY_STROKE_PATH);
  if (fn == nullptr) return FALSE;
  BRUSHOBJ copy{};
  // Only cosmetic lines are blackened. Geometric lines, and calls without line attributes, keep
  // their brush. The session and the recording below still use the original pbo; the changed copy
  // goes to the module alone.
  BRUSHOBJ* pboDrawn = pla != nullptr && (pla->fl & LA_GEOMETRIC) == 0 ? BlackMarked(state, pbo, &copy) : pbo;
  POINTL origin = pptlBrushOrg != nullptr ? *pptlBrushOrg : POINTL{0, 0};
  return Draw(
      state, [&] { return fn(pso, ppo, pco, pxo, pboDrawn, &origin, pla, mix); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pbo); },
      [&] { Rnd_RecordStrokePath(pso, ppo, pco, pxo, pbo, &origin, pla, mix); });
}

// Fills keep their own colour even with black marking on, unlike text and cosmetic lines.
BOOL FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG fl) {
  RendererStateC* state = StateOf(PdevOf(pso));
  auto fn = Module<decltype(&FillPath)>(state, MODE_ENTRY_FILL_PATH);
  if (fn == nullptr) return FALSE;
  POINTL origin = pptlBrushOrg != nullptr ? *pptlBrushOrg : POINTL{0, 0};
  return Draw(
      state, [&] { return fn(pso, ppo, pco, pbo, &origin, mix, fl); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pbo); },
      [&] { Rnd_RecordFillPath(pso, ppo, pco, pbo, &origin, mix, fl); });
}

// One session serves the whole call, and it is opened with the fill brush; the stroke brush
// reaches the module only as an argument.
BOOL StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* pla,
                       BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG fl) {
  RendererStateC* state = StateOf(PdevOf(pso));
  auto fn = Module<decltype(&StrokeAndFillPath)>(state, MODE_ENTRY_STROKE_AND_FILL_PATH);
  if (fn == nullptr) return FALSE;
  POINTL origin = pptlBrushOrg != nullptr ? *pptlBrushOrg : POINTL{0, 0};
  return Draw(
      state, [&] { return fn(pso, ppo, pco, pxo, pboStroke, pla, pboFill, &origin, mixFill, fl); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pboFill); },
      [&] { Rnd_RecordStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, pla, pboFill, &origin, mixFill, fl); });
}

BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
             BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  RendererStateC* state = StateOf(PdevOf(pso));
  auto fn = Module<decltype(&TextOut)>(state, MODE_ENTRY_TEXT_OUT);
  if (fn == nullptr) return FALSE;
  BRUSHOBJ copy{};
  // Only the text itself is blackened; the brush for the opaque rectangle goes through unchanged.
  // White text stays white, so it remains readable on a dark background.
  BRUSHOBJ* pboDrawn = BlackMarked(state, pboFore, &copy);
  POINTL origin = pptlOrg != nullptr ? *pptlOrg : POINTL{0, 0};
  return Draw(
      state, [&] { return fn(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboDrawn, pboOpaque, &origin, mix); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pboFore); },
      [&] { Rnd_RecordTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, &origin, mix); });
}

BOOL StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  RendererStateC* state = StateOf(PdevOf(psoDest, psoSrc));
  auto fn = Module<decltype(&StretchBlt)>(state, MODE_ENTRY_STRETCH_BLT);
  if (fn == nullptr) return FALSE;
  return Draw(
      state,
      [&] { return fn(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] {
        Rnd_RecordStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
      });
}

// This entry is optional for the module. When it is missing the engine does the work, whereas
// StretchBlt returns FALSE in that case.
BOOL StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  RendererStateC* state = StateOf(PdevOf(psoDest, psoSrc));
  auto fn = Module<decltype(&StretchBltROP)>(state, MODE_ENTRY_STRETCH_BLT_ROP);
  if (fn == nullptr) {
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                            pbo, rop4);
  }
  return Draw(
      state,
      [&] {
        return fn(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
      },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] {
        Rnd_RecordStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                                pbo, rop4);
      });
}

BOOL AlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                BLENDOBJ* pBlendObj) {
  RendererStateC* state = StateOf(PdevOf(psoDest, psoSrc));
  auto fn = Module<decltype(&AlphaBlend)>(state, MODE_ENTRY_ALPHA_BLEND);
  // A source with its own alpha per pixel goes to the engine even if the module can blend. The
  // module handles blends with one constant alpha, and calls without a blend object.
  if (fn == nullptr || (pBlendObj != nullptr && pBlendObj->BlendFunction.AlphaFormat == kPerPixelAlpha)) {
    return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
  }
  return Draw(
      state, [&] { return fn(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); }, [] {});
}

// The module is not asked for transparent, parallelogram or gradient drawing; the engine's own
// routines handle all three.
BOOL TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                    ULONG iTransColor, ULONG ulReserved) {
  return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
            POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  POINTL origin = pptlBrushOrg != nullptr ? *pptlBrushOrg : POINTL{0, 0};
  return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, &origin, pptfx, prcl, pptl, iMode);
}

BOOL GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                  ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  POINTL origin = pptlDitherOrg != nullptr ? *pptlDitherOrg : POINTL{0, 0};
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, &origin, ulMode);
}

// Prepares a pattern brush through the module, inside a colour session opened from the brush. It
// does not go through Draw because realizing a brush draws nothing that would need recording.
BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                  ULONG iHatch) {
  // A mask is accepted only together with one of the standard hatch indexes; for an unmasked
  // pattern the index is not checked.
  if (psoMask != nullptr && iHatch >= kHatchCount) return FALSE;
  PDEV* pdev = PdevOf(psoTarget);
  RendererStateC* state = StateOf(pdev);
  auto fn = Module<decltype(&RealizeBrush)>(state, MODE_ENTRY_REALIZE_BRUSH);
  // Here a missing module entry counts as success, unlike in the drawing methods.
  if (fn == nullptr) return TRUE;
  Rnd_OpenBrushColor(state->pCallbacks, pbo);
  SURFOBJ* pattern = psoPattern;
  SURFOBJ* mask = psoMask;
  // Conversion is optional at each step: if it returns null, the engine's own pattern is passed
  // on. A converted hatch serves as both pattern and mask, while a converted plain pattern leaves
  // the mask null.
  if (Rnd_UsesPatternConversion(pdev, psoPattern, psoMask)) {
    if (psoMask != nullptr) {
      if (SURFOBJ* hatch = Rnd_ConvertHatch(pdev, psoMask, iHatch)) pattern = mask = hatch;
    } else if (SURFOBJ* converted = Rnd_ConvertPattern(pdev, psoPattern)) {
      pattern = converted;
    }
  }
  const BOOL bResult = fn(pbo, psoTarget, pattern, mask, pxlo, iHatch);
  Rnd_CloseColor(state->pCallbacks);
  return bResult;
}

// Starts from the default methods and replaces those this class handles, so a slot not set here
// keeps its default behaviour.
void BuildC(RendererObject* object) {
  RendererMethods methods = Rnd_DefaultMethods();
  // Init in this slot also identifies the class: RndC_BandBitsMarkWhite compares against it before
  // it reads the state.
  methods.init = AsEntry(Init);
  methods.enableSurface = AsEntry(EnableSurface);
  methods.disableSurface = AsEntry(DisableSurface);
  methods.startDoc = AsEntry(StartDoc);
  methods.startPage = AsEntry(RndC_StartPage);
  methods.sendPage = AsEntry(RndC_SendPage);
  methods.startBanding = AsEntry(StartBanding);
  methods.nextBand = AsEntry(NextBand);
  methods.copyBits = AsEntry(CopyBits);
  methods.bitBlt = AsEntry(BitBlt);
  methods.paint = AsEntry(Paint);
  methods.strokePath = AsEntry(StrokePath);
  methods.fillPath = AsEntry(FillPath);
  methods.strokeAndFillPath = AsEntry(StrokeAndFillPath);
  methods.textOut = AsEntry(TextOut);
  methods.stretchBlt = AsEntry(StretchBlt);
  methods.realizeBrush = AsEntry(RealizeBrush);
  methods.stretchBltRop = AsEntry(StretchBltROP);
  methods.alphaBlend = AsEntry(AlphaBlend);
  methods.transparentBlt = AsEntry(TransparentBlt);
  methods.plgBlt = AsEntry(PlgBlt);
  methods.gradientFill = AsEntry(GradientFill);
  methods.getInkBounds = AsEntry(GetInkBounds);
  methods.getSurfaceInfo = AsEntry(GetSurfaceInfo);
  methods.eraseSurface = AsEntry(EraseSurface);
  methods.colourCallbackQuery = AsEntry(ColourCallbackQuery);
  methods.queryMemory = AsEntry(QueryMemory);
  Rnd_InstallMethods(object, methods);
  // The state block has to be large enough for the cast in StateOf.
  object->cbState = sizeof(RendererStateC);
}

const RendererClass kClassC = {BuildC, nullptr};

}  // namespace

const RendererModuleTable kRndCRecords = {sizeof(kRecords) / sizeof(kRecords[0]), kRecords};
const RendererClass* RndC_Class() { return &kClassC; }

// Tells whether a set bit means white in the finished band. The class is checked first because
// another class's state must not be read as RendererStateC. Bilevel without inversion gives TRUE;
// bilevel with inversion and the plane mode are flipped by RndC_InvertBand, so they give FALSE.
BOOL RndC_BandBitsMarkWhite(PDEV* pdev) {
  if (Rnd_Method(Rnd_Object(pdev), RND_SLOT_INIT) != AsEntry(Init)) return FALSE;
  const RendererStateC* state = StateOf(pdev);
  return state->head.record.dwModeId == MODE_ID_BILEVEL && !state->head.bInvert;
}

// Each plane's row is padded to a multiple of 32 bits. For 1 bit and a width of 4961, (4961 + 31)
// / 32 * 4 is 624 bytes; four planes and 512 rows make 1277952. The bit count is widened before
// multiplying so that wide rows do not overflow 32 bits. An empty size gives 0.
SIZE_T RndC_BandRowBytes(DWORD cBits, DWORD cPlanes, SIZEL sizl) {
  if (sizl.cx <= 0 || sizl.cy <= 0) return 0;
  return static_cast<SIZE_T>((static_cast<ULONGLONG>(cBits) * sizl.cx + 31) / 32 * 4) * cPlanes *
         static_cast<SIZE_T>(sizl.cy);
}

// Cuts the row part, never the module's need, until both fit in available physical memory. With
// 100 MB free, 200 MB of rows and a need of 20 MB, the totals are 220, 120 and then 70, which is
// returned. The result is a target, not a promise, so EnableSurface still handles a failed
// allocation.
SIZE_T RndC_FitBuffer(SIZE_T cbRows, SIZE_T cbNeed) {
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  SIZE_T cb = cbRows;
  while (cb + cbNeed > status.dwAvailPhys) {
    if (cb + cbNeed <= kBufferFloor) return kBufferFloor;
    // The module's own need alone is more than the machine has: no row part fits beside it.
    // The buffer is then what the machine has (never below the floor), and the module draws
    // the band in the rows that buffer holds.
    if (cb <= 1) return std::max<SIZE_T>(kBufferFloor, status.dwAvailPhys);
    // Rounding up means cb never drops below 1 from a positive start, so the test for cb <= 1
    // above is what ends the loop when the need alone is too large.
    cb = (cb + 1) / 2;
  }
  return cb + cbNeed;
}

// Flips the band in place, so a second call on the same band would undo the first; NextBand makes
// one call per band. Gray and colour bands are left alone, plain bilevel is flipped only on
// request, and the plane mode is flipped regardless of bInvert. In plane mode a row of 626 bytes
// has four planes of 156, so 624 bytes are flipped and the last two are not.
void RndC_InvertBand(const SURFOBJ* info, DWORD dwModeId, LONG bInvert) {
  if (info == nullptr || info->pvScan0 == nullptr) return;
  const LONG cbRow = info->lDelta < 0 ? -info->lDelta : info->lDelta;
  const bool bPlanes = dwModeId == MODE_ID_BILEVEL_PLANES;
  if (!(dwModeId == MODE_ID_BILEVEL && bInvert) && !bPlanes) return;
  // Four planes are inverted a quarter row at a time; a row that holds no whole plane is left.
  const LONG cbInverted = bPlanes ? (info->lDelta / 4 > 0 ? (info->lDelta / 4) * 4 : 0) : cbRow;
  for (LONG y = 0; y < info->sizlBitmap.cy; ++y) {
    // The signed lDelta steps correctly through bitmaps stored bottom-up as well, where pvScan0 is
    // the top row and later rows lie at lower addresses.
    BYTE* row = static_cast<BYTE*>(info->pvScan0) + static_cast<LONG_PTR>(y) * info->lDelta;
    for (LONG i = 0; i < cbInverted; ++i) row[i] = static_cast<BYTE>(~row[i]);
  }
}

// Finds the box around all non-zero bytes within cut. Rows are exact, but columns are known only
// to the byte, that is to eight pixels. Planes lie one after another within a row and describe the
// same pixels, so their extents are merged. With no ink the result is an empty rectangle and
// FALSE.
BOOL RndC_ScanBytes(const SURFOBJ* info, DWORD cPlanes, const RECTL& cut, RECTL* prclOut) {
  const LONG cbRow = info->lDelta < 0 ? -info->lDelta : info->lDelta;
  const LONG cbPlane = cPlanes > 1 ? info->lDelta / static_cast<LONG>(cPlanes) : cbRow;
  // The left and right edges start at opposite extremes, so the first row with ink replaces both.
  RECTL ink = {0x7FFFFFFF, 0, static_cast<LONG>(0x80000000), 0};
  bool bAny = false;
  // Testing cbPlane in the condition skips the scan when a row holds no whole plane.
  for (LONG y = std::max<LONG>(cut.top, 0); y < std::min(cut.bottom, info->sizlBitmap.cy) && cbPlane > 0; ++y) {
    const BYTE* row = static_cast<const BYTE*>(info->pvScan0) + static_cast<LONG_PTR>(y) * info->lDelta;
    LONG first = 0, end = 0;
    bool bRow = false;
    for (DWORD plane = 0; plane < cPlanes; ++plane) {
      const BYTE* seg = row + plane * cbPlane;
      // The right edge is exclusive, hence the minus one: with right at 16 the last byte looked at
      // is byte 1, which holds pixels 8 to 15.
      for (LONG b = std::max<LONG>(cut.left, 0) / 8; b <= (cut.right - 1) / 8 && b < cbPlane; ++b) {
        if (seg[b] == 0) continue;
        first = bRow ? std::min(first, 8 * b) : 8 * b;
        end = std::max(end, 8 * b + 8);
        bRow = true;
      }
    }
    if (!bRow) continue;
    if (!bAny) ink.top = y;
    ink.bottom = y + 1;
    // Clipping takes back what byte rounding added. With cut running from 10 to 30 and ink only in
    // byte 1, the raw extent 8 to 16 becomes 10 to 16.
    ink.left = std::min(ink.left, std::max(first, cut.left));
    ink.right = std::max(ink.right, std::min(end, cut.right));
    bAny = true;
  }
  if (!bAny) {
    *prclOut = {0, 0, 0, 0};
    return FALSE;
  }
  *prclOut = ink;
  return TRUE;
}

namespace {

constexpr DWORD kTableFirstTile = sizeof(ModeHalftoneTableHeader);
// Sizes in bytes: three words open the list, and seven words open each item. The item's pixels
// follow its header directly.
constexpr LONG kListHeader = 12;
constexpr LONG kItemHeader = 28;

// Assembles the value byte by byte, lowest first. Items can have any length and so start at any
// address, which makes a direct 32-bit read unsuitable.
DWORD ReadWord(const BYTE* pb) {
  return static_cast<DWORD>(pb[0]) | static_cast<DWORD>(pb[1]) << 8 | static_cast<DWORD>(pb[2]) << 16 |
         static_cast<DWORD>(pb[3]) << 24;
}

}  // namespace

// Converts an exported screen list into the single block the module takes: one header followed by
// tiles of equal size. Any inconsistency in the list gives null. The block comes from hHeap and
// belongs to the caller, which frees it through RndC_FreeHalftoneTables.
PVOID RndC_TableFromList(HANDLE hHeap, const BYTE* pbList, LONG cbList, bool bTranspose, bool bThirdTileOnly) {
  if (pbList == nullptr || cbList < kListHeader) return nullptr;
  const DWORD cTiles = ReadWord(pbList + 8);
  // Every item takes at least 28 bytes, so a count above the list's byte size cannot be right and
  // is refused before the loop. Taking the third tile needs at least three items.
  if (cTiles == 0 || cTiles > static_cast<DWORD>(cbList) || (bThirdTileOnly && cTiles < 3)) return nullptr;
  // The items in list order, each checked against the list's size.
  std::vector<const BYTE*> items;
  // The list says where its items start (its second word), after a header of at least three.
  const DWORD dwFirst = ReadWord(pbList + 4);
  // A start offset outside the list, or inside its header, is replaced by 12: a value of 16 is
  // used, a value of 8 is not.
  LONG at = dwFirst >= static_cast<DWORD>(kListHeader) && dwFirst <= static_cast<DWORD>(cbList)
                ? static_cast<LONG>(dwFirst)
                : kListHeader;
  for (DWORD i = 0; i < cTiles; ++i) {
    // The item header must fit before its size word is read. The size must then cover at least
    // that header, which also guarantees that the loop moves forward, and the sum is made in 64
    // bits so a huge size cannot wrap past the test.
    if (at + kItemHeader > cbList) return nullptr;
    const DWORD cbItem = ReadWord(pbList + at);
    if (cbItem < static_cast<DWORD>(kItemHeader) || at + static_cast<LONGLONG>(cbItem) > cbList) return nullptr;
    items.push_back(pbList + at);
    at += static_cast<LONG>(cbItem);
  }
  const auto dims = [](const BYTE* item, DWORD* w, DWORD* h, DWORD* cell) {
    *cell = ReadWord(item + 16);
    *w = ReadWord(item + 20);
    *h = ReadWord(item + 24);
  };
  DWORD w0, h0, cell0;
  dims(items[0], &w0, &h0, &cell0);
  const ULONGLONG cbTile = static_cast<ULONGLONG>(w0) * h0 * cell0;
  if (cbTile == 0 || cbTile > 0x1000000) return nullptr;
  // The block header has room for one width, height and tile size, so all tiles must agree. Each
  // item must also hold its full tile: 16 by 16 one-byte cells need 256 + 28 = 284 bytes.
  for (const BYTE* item : items) {
    DWORD w, h, cell;
    dims(item, &w, &h, &cell);
    if (w != w0 || h != h0 || cell != cell0 || kItemHeader + cbTile > ReadWord(item)) return nullptr;
  }
  const SIZE_T cb = kTableFirstTile + static_cast<SIZE_T>(cbTile) * cTiles;
  auto* table = static_cast<BYTE*>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, cb));
  if (table == nullptr) return nullptr;
  auto* header = reinterpret_cast<ModeHalftoneTableHeader*>(table);
  header->cTiles = cTiles;
  header->dwVersion = MODE_HALFTONE_TABLE_VERSION;
  header->cxTile = bTranspose ? h0 : w0;
  header->cyTile = bTranspose ? w0 : h0;
  header->dwFirstTile = kTableFirstTile;
  header->cbTile = static_cast<DWORD>(cbTile);
  header->dwReserved = 0;
  for (DWORD i = 0; i < cTiles; ++i) {
    // Tiles are stored in reverse list order: with four tiles, slots 0 to 3 take items 3, 2, 1 and
    // 0. With bThirdTileOnly each slot gets a copy of item 2, so the tile count stays as it was.
    const BYTE* item = items[bThirdTileOnly ? 2 : cTiles - 1 - i] + kItemHeader;
    BYTE* tile = table + kTableFirstTile + static_cast<SIZE_T>(cbTile) * i;
    if (!bTranspose || cell0 != 1) {
      std::memcpy(tile, item, static_cast<SIZE_T>(cbTile));
      continue;
    }
    // Row k of the stored tile is column (width - 1 - k) of the list's tile, top to bottom.
    for (DWORD k = 0; k < w0; ++k) {
      // This is a quarter turn anticlockwise. A tile three wide and two high with rows "abc" and
      // "def" becomes three rows of two: "cf", "be" and "ad".
      for (DWORD y = 0; y < h0; ++y) tile[k * h0 + y] = item[y * w0 + (w0 - 1 - k)];
    }
  }
  return table;
}

// Builds the tables for depths 1, 2 and 4, or none at all: if one fails, those already built are
// freed and FALSE is returned. It needs the callback set, so EnableSurface calls it after that has
// been created.
BOOL RndC_BuildHalftoneTables(PDEV* pdev, RendererStateC* state) {
  if (pdev == nullptr || state == nullptr) return FALSE;
  // The slots are cleared without being freed, so no table may be owned when this is called.
  // Clearing them lets the failure path free just the tables made here.
  for (PVOID& table : state->apHalftone) table = nullptr;
  const DWORD dwColourForm = RndSvc_IsColourDevice(pdev) == 1 ? 1 : 0;
  constexpr DWORD kDepths[3] = {1, 2, 4};
  LONG acb[3];
  LONG cbLargest = 0;
  for (DWORD i = 0; i < 3; ++i) {
    // All sizes are asked for first, so one buffer of the largest size serves the three exports
    // and a missing size ends the work before anything is allocated.
    acb[i] = ClrCb_GetScreenExportSize(state->pCallbacks, kDepths[i], dwColourForm);
    if (acb[i] <= 0) return FALSE;
    cbLargest = std::max(cbLargest, acb[i]);
  }
  const LONG lOrientation = state->head.lSurfaceOrientation;
  // Tiles are turned only for sideways pages, and then only if the callback set reports all its
  // pattern flags.
  const bool bTranspose = (lOrientation == 90 || lOrientation == 270) && ClrCb_HasAllPatternFlags(state->pCallbacks);
  std::vector<BYTE> buffer(static_cast<SIZE_T>(cbLargest));
  for (DWORD i = 0; i < 3; ++i) {
    const LONG cb = ClrCb_GetScreenExport(state->pCallbacks, buffer.data(), kDepths[i], dwColourForm);
    // The returned length is checked against the buffer because RndC_TableFromList trusts it as
    // the limit for its reads. In the colour form, depths 2 and 4 use only the third tile, while
    // depth 1 keeps all of them.
    state->apHalftone[i] = cb > 0 && cb <= cbLargest
                               ? RndC_TableFromList(pdev->hHeap, buffer.data(), cb, bTranspose, dwColourForm && i > 0)
                               : nullptr;
    if (state->apHalftone[i] == nullptr) {
      RndC_FreeHalftoneTables(pdev, state);
      return FALSE;
    }
  }
  return TRUE;
}

// Slots are nulled once freed, so Release can call this again after a failed build has already
// cleaned up.
void RndC_FreeHalftoneTables(PDEV* pdev, RendererStateC* state) {
  if (pdev == nullptr || state == nullptr) return;
  for (DWORD i = 0; i < 3; ++i) {
    PVOID table = state->apHalftone[i];
    if (table == nullptr) continue;
    // A table shared by two slots is freed once.
    for (DWORD j = i + 1; j < 3; ++j) {
      if (state->apHalftone[j] == table) state->apHalftone[j] = nullptr;
    }
    HeapFree(pdev->hHeap, 0, table);
    state->apHalftone[i] = nullptr;
  }
}
