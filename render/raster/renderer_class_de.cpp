// Renderer classes D and E: the page-description modules keep the page the engine draws and
// render it band after band when the page is sent. Class E is class D with its module name from
// the request, the extended interface, the colour session's mode code, thin lines widened to the
// request's line scale, very large sources cut into strips and gradient fills by the engine.
#include "render/raster/renderer_class_de.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "contracts/config/devmode_items.h"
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
#include "render/raster/band_setup.h"
#include "render/raster/common_methods.h"
#include "render/raster/renderer_methods.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/module_loader.h"
#include "render/raster/page_module_methods.h"
#include "render/raster/pattern_conversion.h"
#include "render/raster/per_call_colour.h"
#include "render/raster/renderer_request.h"

namespace {

// Fills the method tables of two renderers that share one state block and nearly all their
// methods. InitWith records the class and the colour choices the later methods read, so it has to
// run before EnableSurface. EnableSurface then loads the module, builds the callback set, the band
// buffer and the module surface in that order, and wraps the module surface in an engine device
// surface. StartPage passes the page's rotation on, and NextBand has the module render bands and
// hands them to Rnd_EmitBand. ReleaseSurface undoes the module's side, both after a failed step
// and from DisableSurface.
constexpr DWORD kModeAuto = 0x40;
constexpr DWORD kModeColour = 0x20;
constexpr DWORD kModeGray = 0x10;
constexpr DWORD kRenderValueFlag = 0x100;
// 16 MiB, the size a larger band buffer is cut to when it would not fit the available physical
// memory.
constexpr SIZE_T kBandBufferCap = 0x1000000;
constexpr LONG kDefaultGranularity = 8;
constexpr LONG kBandRowsLimit = 256;
constexpr LONG kLongLimit = 0x1FF00;
// A side over kLongLimit drops to this 65536, not to the limit itself: 0x1FF00 stays whole while
// 0x1FF01 becomes 0x10000.
constexpr LONG kLongSurface = 0x10000;
constexpr LONG kShortLimit = 0x7F00;
constexpr ULONGLONG kAreaLimit = 0xFFFFFF00ULL;
// Line scales come in sixteenths: a request value of 24 gives 24 * 0.0625 = 1.5.
constexpr FLOAT kLineScaleUnit = 0.0625f;
constexpr ULONG kDeviceSurfaceFormat = BMF_24BPP;

// After the entry name come the mode id, the planes and the bits a pixel. The last value carries
// 0x10 in the gray rows and 0x20 in the 24-bit and four-plane rows, the same bits as kModeGray and
// kModeColour. Mode ids 3 to 8 are the rows of 1, 2 and 4 bits; EnableSurface relies on that range
// for the halftone tables.
#define PAGE_RECORDS(module)                                                                                \
  {                                                                                                         \
    {module, "QRD_InitInterface", 1, 1, 8, 1, 0x418}, {module, "QRD_InitInterface", 2, 1, 24, 1, 0x428},    \
        {module, "QRD_InitInterface", 6, 1, 1, 1, 0x411}, {module, "QRD_InitInterface", 3, 4, 1, 1, 0x421}, \
        {module, "QRD_InitInterface", 7, 1, 2, 1, 0x412}, {module, "QRD_InitInterface", 4, 4, 2, 1, 0x422}, \
        {module, "QRD_InitInterface", 8, 1, 4, 1, 0x414}, {module, "QRD_InitInterface", 5, 4, 4, 1, 0x424}, \
  }
const RendererModuleRecord kRecordsD[] = PAGE_RECORDS("KYMB4HRU.DLL");
const RendererModuleRecord kRecordsE[] = PAGE_RECORDS("KYMB4HRW.DLL");
#undef PAGE_RECORDS

// Render option -> class D's mode code.
constexpr DWORD kModeCodesD[] = {0, 6, 4, 0, 0, 2, 1, 5, 3, 7};

// The cast holds because Build sets cbState to the size of RendererStateA for both classes.
RendererStateA* StateOf(PDEV* pdev) { return reinterpret_cast<RendererStateA*>(Rnd_State(pdev)); }

// A missing state, a missing table, an index past the end and an entry the module left empty give
// null, so callers test the pointer and skip what the module does not offer.
template <typename F>
F Module(const RendererStateA* state, DWORD iEntry) {
  if (state == nullptr || state->apfnModule == nullptr || iEntry >= QRD_ENTRY_COUNT) return nullptr;
  return EntryAs<F>(state->apfnModule[iEntry]);
}

bool IsE(const RendererStateA* state) { return state->dwPageClass == RND_CLASS_E; }

// An angle other than the four quarter turns keeps dwPrevious: EnableSurface passes the 270 code
// as that fallback, StartPage the code already in force.
DWORD RotationCode(LONG lDegrees, DWORD dwPrevious) {
  switch (lDegrees) {
    case 0: return QRD_ROTATION_0;
    case 90: return QRD_ROTATION_90;
    case 180: return QRD_ROTATION_180;
    case 270: return QRD_ROTATION_270;
    default: return dwPrevious;
  }
}

// Adds a half turn when asked, so 90 becomes 270 and 270 becomes 90. An angle outside the four
// quarter turns comes back as it was.
LONG Turned(LONG lDegrees, LONG bHalfTurn) {
  if (!bHalfTurn) return lDegrees;
  return lDegrees == 0 ? 180 : lDegrees == 180 ? 0 : lDegrees == 90 ? 270 : lDegrees == 270 ? 90 : lDegrees;
}

// Clears the table pointer so that Module gives null until EnableSurface has allocated a table.
// With the automatic bit, NextBand takes the monochrome decision from the module; without it the
// mode alone decides, and gray wins when the colour bit is absent.
const RendererModuleRecord* InitWith(PDEV* pdev, DWORD flMode, const RendererModuleTable* table, DWORD dwClass) {
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr) return nullptr;
  state->apfnModule = nullptr;
  state->dwPageClass = dwClass;
  state->bColourCallback = (flMode & 0x4000000) != 0 ? 1 : 0;
  state->bEngineCallback = (flMode & 0x1000000) != 0 ? 1 : 0;
  if (flMode & kModeAuto) {
    state->dwColourUseMode = kModeAuto;
    // The automatic bit is taken out before the lookup because no record in the two tables here
    // carries 0x40.
    flMode &= ~kModeAuto;
  } else {
    state->dwColourUseMode = (flMode & kModeColour) ? kModeColour : kModeGray;
  }
  DWORD dwValue = 0;
  // A property that cannot be read leaves the flag 0; EnableSurface can still raise it from the
  // request.
  state->bBlackMarking =
      RndSvc_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::OutputBitsPerPixel), &dwValue, sizeof(dwValue)) &&
      DM_OutputMarksBlack(dwValue);
  return Rnd_FindModuleRecord(table, flMode);
}

const RendererModuleRecord* InitD(PDEV* pdev, DWORD flMode, const RendererModuleTable* table) {
  return InitWith(pdev, flMode, table != nullptr ? table : &kRndDRecords, RND_CLASS_D);
}

const RendererModuleRecord* InitE(PDEV* pdev, DWORD flMode, const RendererModuleTable* table) {
  return InitWith(pdev, flMode, table != nullptr ? table : &kRndERecords, RND_CLASS_E);
}

// A module named in the request: a bare file name that fits its field, loaded from the driver
// directory; a name that does not fit or names a directory is refused, never cut.
HMODULE LoadNamedModule(PDEV* pdev, const WCHAR* pszName) {
  DWORD cch = 0;
  while (cch < RND_REQ_MODULE_NAME_CHARS && pszName[cch] != 0) ++cch;
  // Reaching the field size means no terminator lies inside the field, so the longest name
  // accepted is one character shorter than the field.
  if (cch >= RND_REQ_MODULE_NAME_CHARS) return nullptr;
  for (DWORD i = 0; i < cch; ++i) {
    if (pszName[i] == u'\\' || pszName[i] == u'/' || pszName[i] == u':' || pszName[i] < 0x20) return nullptr;
  }
  WCHAR szName[RND_REQ_MODULE_NAME_CHARS] = {};
  std::memcpy(szName, pszName, cch * sizeof(WCHAR));
  // The two names that stand for a directory hold no separator, so the loop above lets them
  // through.
  if ((cch == 1 && szName[0] == u'.') || (cch == 2 && szName[0] == u'.' && szName[1] == u'.')) return nullptr;
  return RndSvc_LoadDriverModule(pdev, szName);
}

// Works at any stage of EnableSurface, as the pieces not yet made are null. The surface goes
// first, because its delete entry needs the table and the loaded module, and because it was
// created over the buffer and the callback set. The halftone tables and the engine's surface are
// not covered here; callers that have them release them before this call.
void ReleaseSurface(PDEV* pdev, RendererStateA* state) {
  if (state->hModuleSurface != nullptr) {
    if (auto del = Module<PFN_QrdDeleteSurface>(state, QRD_ENTRY_DELETE_SURFACE)) del(state->hModuleSurface);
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

HSURF EnableSurface(PDEV* pdev, SurfaceRequest* request) {
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr || request == nullptr) return nullptr;
  RendererStateHead& head = state->head;
  const RendererModuleRecord& record = head.record;
  // Zeroed so that entries the module does not fill stay null, which is what Module's callers test
  // for.
  state->apfnModule = static_cast<PFN*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, QRD_ENTRY_COUNT * sizeof(PFN)));
  if (state->apfnModule == nullptr) return nullptr;
  const WCHAR* pszNamed = reinterpret_cast<const WCHAR*>(&request->dwTail[RND_REQ_TAIL_FIRST_MODULE]);
  // A request name that is refused does not fall back to Rnd_LoadModule: hModule stays null and
  // the enable fails below.
  state->hModule = IsE(state) && pszNamed[0] != 0 ? LoadNamedModule(pdev, pszNamed) : Rnd_LoadModule(pdev);
  const DWORD dwVersion = IsE(state) ? QRD_VERSION_EXTENDED : QRD_VERSION_PAGE_MODULE;
  // The version goes into the table before the init call, so the module can read which interface
  // is wanted. This slot holds a plain number and must not be called through.
  state->apfnModule[QRD_ENTRY_VERSION] = reinterpret_cast<PFN>(static_cast<ULONG_PTR>(dwVersion));
  auto init = state->hModule != nullptr
                  ? EntryAs<PFN_QrdInitInterface>(reinterpret_cast<PFN>(GetProcAddress(state->hModule, QRD_INIT_ENTRY)))
                  : nullptr;
  if (init == nullptr || !init(state->apfnModule)) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  const DWORD flRequest = request->flRenderMode;
  // The request can only raise these flags; what Init set from the mode or the device settings is
  // not cleared. Black marking needs both request bits.
  if ((flRequest & RND_REQ_FLAG_GRAY) && (flRequest & RND_REQ_FLAG_BLACK_MARKING)) state->bBlackMarking = 1;
  if (flRequest & RND_REQ_FLAG_COLOUR_CALLBACK) state->bColourCallback = 1;
  // Built after the request flags are merged in, and before the mode code, which class E reads
  // from this set.
  state->pCallbacks = Rnd_BuildCallbackSet(pdev, state->bColourCallback, state->bEngineCallback);
  if (state->pCallbacks == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  state->page.dwCleared = 0;
  if (IsE(state)) {
    state->page.dwModeCode = ClrCb_GetModeCode(state->pCallbacks);
  } else {
    const DWORD dwOption = RndSvc_GetRenderOption(pdev);
    // An option past the table's ten entries takes code 0; option 2, for example, takes code 4.
    state->page.dwModeCode = dwOption < sizeof(kModeCodesD) / sizeof(kModeCodesD[0]) ? kModeCodesD[dwOption] : 0;
  }

  const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
  const bool bUpright = lOrientation == 0 || lOrientation == 180;
  const LONG cx = static_cast<LONG>(request->cx), cy = static_cast<LONG>(request->cy);
  // Bands run across the page as it is fed, so a sideways page swaps its sides: 4960 x 7016 at 90
  // degrees gives 7016 across and 4960 along.
  state->cxAcross = bUpright ? cx : cy;
  state->cyAlong = bUpright ? cy : cx;
  state->page.dwRotationCode = RotationCode(lOrientation, QRD_ROTATION_270);
  const RndABandRows rows = RndDE_ComputeBandRows(record.wBitsPerPixel, record.wPlanes, state->cxAcross,
                                                  Rnd_RequestWord(request, RND_REQ_BAND_EXTENT),
                                                  Rnd_RequestWord(request, RND_REQ_ROW_GRANULARITY));
  // No rows means a page without width, or rows so wide that not one granularity step fits under
  // the cap.
  if (rows.cRows <= 0) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  state->pbBandBuffer = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, rows.cbBuffer));
  if (state->pbBandBuffer == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  state->cBandRows = rows.cRows;
  // This may lower cBandRows but never raises it, so the buffer allocated above stays large
  // enough.
  SIZEL sizl = RndDE_SurfaceSize(lOrientation, {cx, cy}, &state->cBandRows, &state->bEngineBanded);
  // The size kept as the band is that of the surface the engine draws on, the whole page unless a
  // limit applied, and not the strip of cBandRows rows.
  head.cxBand = sizl.cx;
  head.cyBand = sizl.cy;

  QrdCreationParameters params{};
  params.dwRotationCode = state->page.dwRotationCode;
  params.dwPageWord = state->page.dwCleared;
  params.dwModeCode = state->page.dwModeCode | ((flRequest & RND_REQ_FLAG_RENDER_VALUE) ? kRenderValueFlag : 0);
  const WORD wRenderValue = static_cast<WORD>(RndSvc_GetRenderValue(pdev));
  for (WORD& w : params.awRenderValue) w = wRenderValue;
  if (IsE(state)) {
    // Value B goes above value A and the pair moves up four bits: A = 1 and B = 2 give 0x20001 <<
    // 4 = 0x200010.
    params.dwColourValues = ((static_cast<DWORD>(ClrCb_GetSpecialValueB(state->pCallbacks)) << 16) |
                             ClrCb_GetSpecialValueA(state->pCallbacks))
                            << 4;
  }
  using PFN_Create = QrdModuleSurface (*)(PVOID, SIZEL*, DWORD, DWORD, PVOID, const QrdCreationParameters*);
  auto create = Module<PFN_Create>(state, QRD_ENTRY_CREATE_SURFACE);
  state->hModuleSurface = create != nullptr ? create(state->pbBandBuffer, &sizl, record.dwModeId, state->cBandRows,
                                                     state->pCallbacks, &params)
                                            : nullptr;
  // A request for an exact band refuses a surface that covers just part of the page, even though
  // the module created it.
  if (state->hModuleSurface == nullptr || ((flRequest & RND_REQ_FLAG_EXACT_BAND) && state->bEngineBanded)) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  state->bColourInfoValid = (flRequest & RND_REQ_FLAG_NO_COLOUR_INFO) == 0 ? 1 : 0;
  state->band.dhsurf = state->hModuleSurface;
  // The 8-bit gray and 24-bit modes, ids 1 and 2, need no tables. A failed build does not fail the
  // enable; the module is simply given no tables.
  if (record.dwModeId >= 3 && record.dwModeId <= 8) {
    const BOOL bBuilt = IsE(state) ? RndA_BuildHalftoneTables(pdev, state) : RndD_BuildHalftoneTables(pdev, state);
    if (bBuilt) {
      if (auto tables = Module<PFN_QrdSetHalftoneTables>(state, QRD_ENTRY_SET_HALFTONE_TABLES)) {
        tables(state->hModuleSurface, state->apHalftone[0], state->apHalftone[1], state->apHalftone[2],
               IsE(state) ? state->pHalftoneExtra : nullptr);
      }
    }
  }
  RendererBandState band{};
  band.cbSize = sizeof(RendererBandState);
  if (state->cBandRows < state->cyAlong) {
    band.bBanded = 1;
    // Rounded up so a short last band counts: 7016 rows in bands of 256 give 7271 / 256 = 28. The
    // 64-bit sum cannot overflow.
    band.cBands = static_cast<LONG>((static_cast<LONGLONG>(state->cyAlong) + state->cBandRows - 1) / state->cBandRows);
    band.ptlStep = {0, state->cBandRows};
  } else {
    band.cBands = 1;
    band.ptlStep = {0, state->cyAlong};
  }
  band.lReserved = 1;
  band.lRotation = lOrientation;
  band.cxPage = state->cxAcross;
  band.cyPage = state->cyAlong;
  Rnd_SetBandState(&head, &band);
  const LONG lDivisor = Rnd_RequestWord(request, RND_REQ_LEVEL_DIVISOR);
  // A divisor of zero gives level 0 and keeps the division from being reached.
  Rnd_SetPatternLevel(
      pdev, lDivisor != 0 ? static_cast<LONG>(RndSvc_GetRenderValue(pdev) / static_cast<DWORD>(lDivisor)) : 0);
  // The module surface becomes the device handle of the engine's surface, so it has to outlive it.
  HSURF hsurf = EngCreateDeviceSurface(state->hModuleSurface, sizl, kDeviceSurfaceFormat);
  if (hsurf == nullptr) {
    RndDE_FreeHalftoneTables(pdev, state);
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  state->hDeviceSurface = hsurf;
  // The caller gets the size of one output band back in place of the page size.
  request->cx = static_cast<DWORD>(state->cxAcross);
  request->cy = static_cast<DWORD>(state->cBandRows);
  if (state->bEngineBanded) EngMarkBandingSurface(hsurf);
  if (IsE(state) && !state->bEngineBanded) {
    // A scale of zero leaves eLineScale as it was.
    if (const DWORD dwScale = Rnd_RequestLineScale(request))
      head.eLineScale = static_cast<FLOAT>(dwScale) * kLineScaleUnit;
  }
  return hsurf;
}

// The engine's surface goes before the module surface it refers to, and the tables go while the
// module is still loaded.
void DisableSurface(PDEV* pdev) {
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr) return;
  Rnd_DeleteDeviceSurface(pdev, &state->hDeviceSurface);
  RndDE_FreeHalftoneTables(pdev, state);
  ReleaseSurface(pdev, state);
  Rnd_FreePatternBuffers(pdev);
}

// Folds the half turn into the page's orientation and tells the module before any output of the
// page, then resets the page state.
BOOL StartPage(PDEV* pdev, SURFOBJ*) {
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr) return FALSE;
  const LONG lRotation = Turned(state->head.lSurfaceOrientation, state->head.bHalfTurn);
  state->head.band.lRotation = lRotation;
  state->page.dwRotationCode = RotationCode(lRotation, state->page.dwRotationCode);
  if (auto rotate = Module<PFN_QrdSetRotation>(state, QRD_ENTRY_SET_ROTATION)) {
    rotate(state->hModuleSurface, state->page.dwRotationCode);
  }
  return Rnd_ResetPage(pdev);
}

// The module first closes its page information, then renders n bands, each emitted at once because
// the next render reuses the band state. The result is TRUE only when every step worked, but the
// position and the caller's origin move on after a failure too.
BOOL NextBand(PDEV* pdev, SURFOBJ*, POINTL* pptlOrigin) {
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr || pptlOrigin == nullptr || state->cBandRows <= 0) return FALSE;
  RendererBandState& band = state->head.band;
  const DWORD dwCode = state->page.dwRotationCode;  // the rotation the band was set up with
  const RndANextBand next = RndA_NextBandStep(state);
  const LONG n = next.cRows;
  const POINTL ptlNext = next.ptlOrigin;
  const LONG p = next.lAlong;
  BOOL bResult = FALSE;
  DWORD dwLocal = 0;
  auto begin = Module<PFN_QrdBeginPageOutput>(state, QRD_ENTRY_BEGIN_PAGE_OUTPUT);
  auto accept = Module<PFN_QrdAcceptPageInformation>(state, QRD_ENTRY_ACCEPT_PAGE_INFORMATION);
  auto render = Module<PFN_QrdRenderNextBand>(state, QRD_ENTRY_RENDER_NEXT_BAND);
  const LONG iBefore = band.iBand;
  if (begin != nullptr && begin(state->hModuleSurface, &state->page, &dwLocal)) {
    // In automatic mode the module's own finding is moved to the state and cleared before the page
    // information goes back to it. Otherwise the fixed mode decides and the finding is left alone.
    if (state->dwColourUseMode == kModeAuto) {
      state->bPageMonochrome = state->page.dwMonochrome != 0 ? 1 : 0;
      state->page.dwMonochrome = 0;
    } else {
      state->bPageMonochrome = state->dwColourUseMode == kModeGray ? 1 : 0;
    }
    if (accept != nullptr && render != nullptr && accept(state->hModuleSurface, &state->page)) {
      bResult = TRUE;
      for (LONG i = 0; i < n; ++i) {
        if (!render(state->hModuleSurface, &state->band, &state->bandColour, &state->flBandColour)) {
          bResult = FALSE;
          break;
        }
        const RECTL rclBand = {0, 0, state->cxAcross, state->cBandRows};
        // The module gives no bounds of what it drew, so the full band is marked before each emit.
        Rnd_SetDrawnBounds(&state->head, &rclBand);
        POINTL ptlBand = {0, 0};
        if (!Rnd_EmitBand(pdev, &state->band, &ptlBand)) {
          bResult = FALSE;
          break;
        }
      }
    }
  }
  band.ptlCurrent = {0, p};
  // Counted from the index saved before the loop, so it ends n further on wherever the loop
  // stopped.
  band.iBand = iBefore + n;
  *pptlOrigin = ptlNext;
  // An origin of (-1, -1) ends the page. Otherwise the module hears where the next band starts and
  // gets the entry rotation again.
  if (ptlNext.x != -1 || ptlNext.y != -1) {
    if (auto notify = Module<PFN_QrdBandNotify>(state, QRD_ENTRY_BAND_NOTIFY))
      notify(state->hModuleSurface, &band.ptlCurrent);
    if (auto rotate = Module<PFN_QrdSetRotation>(state, QRD_ENTRY_SET_ROTATION)) rotate(state->hModuleSurface, dwCode);
  }
  return bResult;
}

// The return value is a mask in a BOOL, so test it against zero, not TRUE. Flags 0x5 give
// 0x80000000 + 0xFF00 + 0xFF0000 = 0x80FFFF00. Class E adds its two extra bits only when flag 0x8
// is set as well.
BOOL GetAuxSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) {
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr || pOut == nullptr || !state->bColourInfoValid) return 0;
  *pOut = state->bandColour;
  const DWORD fl = state->flBandColour;
  DWORD flMask = 0x80000000;
  if (fl & 0x4) flMask += 0xFF00;
  if (fl & 0x1) flMask += 0xFF0000;
  if (fl & 0x2) flMask += 0xFF;
  if (IsE(state) && (fl & 0x8)) {
    if (fl & 0x20) flMask += 0x1000000;
    if (fl & 0x40) flMask += 0x2000000;
  }
  return static_cast<BOOL>(flMask);
}

// Refuses a destination without a device handle, then leaves the whole fill to the engine.
BOOL GradientFillE(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                   ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  if (psoDest == nullptr || psoDest->dhpdev == nullptr) return FALSE;
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

// Slots not assigned here keep the entries of Rnd_DefaultMethods.
void Build(RendererObject* object, bool bE) {
  RendererMethods methods = Rnd_DefaultMethods();
  methods.init = bE ? AsEntry(InitE) : AsEntry(InitD);
  methods.enableSurface = AsEntry(EnableSurface);
  methods.disableSurface = AsEntry(DisableSurface);
  methods.startPage = AsEntry(StartPage);
  methods.sendPage = AsEntry(RndD_SendPage);
  methods.startBanding = AsEntry(RndA_StartBanding);
  methods.nextBand = AsEntry(NextBand);
  methods.copyBits = bE ? AsEntry(RndE_CopyBits) : AsEntry(RndA_CopyBits);
  methods.bitBlt = bE ? AsEntry(RndE_BitBlt) : AsEntry(RndA_BitBlt);
  methods.paint = AsEntry(RndA_Paint);
  methods.strokePath = bE ? AsEntry(RndE_StrokePath) : AsEntry(RndD_StrokePath);
  methods.fillPath = AsEntry(RndD_FillPath);
  methods.strokeAndFillPath = AsEntry(RndD_StrokeAndFillPath);
  methods.textOut = AsEntry(RndA_TextOut);
  methods.stretchBlt = bE ? AsEntry(RndE_StretchBlt) : AsEntry(RndD_StretchBlt);
  methods.realizeBrush = AsEntry(RndA_RealizeBrush);
  methods.stretchBltRop = bE ? AsEntry(RndE_StretchBltROP) : AsEntry(RndD_StretchBltROP);
  methods.alphaBlend = AsEntry(RndD_AlphaBlend);
  methods.transparentBlt = AsEntry(RndD_TransparentBlt);
  methods.plgBlt = AsEntry(RndA_PlgBlt);
  methods.gradientFill = bE ? AsEntry(GradientFillE) : AsEntry(RndA_GradientFill);
  methods.getInkBounds = AsEntry(RndE_GetInkBounds);
  methods.getSurfaceInfo = AsEntry(RndA_GetSurfaceInfo);
  methods.colourCallbackQuery = AsEntry(RndA_ColorCallbackQuery);
  methods.getAuxSurfaceInfo = AsEntry(GetAuxSurfaceInfo);
  methods.getTileSize = AsEntry(RndE_GetTileSize);
  methods.colourOutputQuery = AsEntry(RndE_QueryColourOutput);
  Rnd_InstallMethods(object, methods);
  object->cbState = sizeof(RendererStateA);
}

void BuildD(RendererObject* object) { Build(object, false); }
void BuildE(RendererObject* object) { Build(object, true); }

const RendererClass kClassD = {BuildD, nullptr};
const RendererClass kClassE = {BuildE, nullptr};

}  // namespace

const RendererModuleTable kRndDRecords = {sizeof(kRecordsD) / sizeof(kRecordsD[0]), kRecordsD};
const RendererModuleTable kRndERecords = {sizeof(kRecordsE) / sizeof(kRecordsE[0]), kRecordsE};

const RendererClass* RndD_Class() { return &kClassD; }
const RendererClass* RndE_Class() { return &kClassE; }

// A row is the planes' rows, each padded to four bytes, plus one padded row of 4 bits a pixel. For
// 1000 pixels of 24 bits in one plane that is 3000 + 500 = 3500 bytes. A width of zero or less
// gives an all-zero result.
RndABandRows RndDE_ComputeBandRows(DWORD cBits, DWORD cPlanes, LONG cxAcross, LONG lBandExtent, LONG lGranularity) {
  RndABandRows rows{};
  if (cxAcross <= 0) return rows;
  const ULONGLONG w = static_cast<ULONGLONG>(cxAcross);
  rows.cbRow = static_cast<SIZE_T>(((cBits * w + 31) / 32) * 4 * cPlanes + ((4 * w + 31) / 32) * 4);
  const LONG g = lGranularity > 0 ? lGranularity : kDefaultGranularity;
  // A given extent is used as it stands. Otherwise the count is the largest multiple of the
  // granularity within 256, so 100 gives 200, while a granularity of 300 gives 300.
  rows.cRows = lBandExtent > 0 ? lBandExtent : (g > kBandRowsLimit ? g : (kBandRowsLimit / g) * g);
  rows.cbBuffer = rows.cbRow * static_cast<SIZE_T>(rows.cRows);
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  // Both conditions must hold, so a buffer up to the cap is kept even when memory is short. With
  // rows of 100000 bytes and a granularity of 8, the cap holds 167 rows, cut to 160.
  if (rows.cbBuffer >= status.dwAvailPhys && rows.cbBuffer > kBandBufferCap) {
    rows.cRows = static_cast<LONG>((kBandBufferCap / rows.cbRow) / static_cast<SIZE_T>(g)) * g;
    rows.cbBuffer = rows.cbRow * static_cast<SIZE_T>(rows.cRows);
  }
  return rows;
}

// Only the side the bands advance along is shortened. Orientations 0 and 270 allow a far longer
// side than the others: at 180 degrees a page of 40000 rows is cut to 32512.
SIZEL RndDE_SurfaceSize(LONG lOrientation, SIZEL sizlPage, LONG* pcBandRows, LONG* pbEngineBanded) {
  SIZEL sizl = sizlPage;
  const bool bUpright = lOrientation == 0 || lOrientation == 180;
  LONG& limited = bUpright ? sizl.cy : sizl.cx;
  switch (lOrientation) {
    case 0:
    case 270:
      if (limited > kLongLimit) limited = kLongSurface;
      break;
    default:
      if (limited > kShortLimit) limited = kShortLimit;
      break;
  }
  const ULONGLONG area =
      static_cast<ULONGLONG>(std::max<LONG>(sizl.cx, 0)) * static_cast<ULONGLONG>(std::max<LONG>(sizl.cy, 0));
  // Both sides can be within their limits while the product still is not, so the area is tested on
  // its own.
  if (area > kAreaLimit) limited /= 2;
  *pcBandRows = std::min(*pcBandRows, limited);
  const LONG page = bUpright ? sizlPage.cy : sizlPage.cx;
  *pbEngineBanded = 0;
  if (limited != page && *pcBandRows > 0) {
    // Whole bands only, so that the engine's next pass starts on a band edge: 32512 with bands of
    // 300 becomes 108 * 300 = 32400.
    limited = limited / *pcBandRows * *pcBandRows;
    *pbEngineBanded = 1;
  }
  return sizl;
}

// FALSE for class E as well, since its init slot holds InitE.
BOOL RndD_BandBitsMarkWhite(PDEV* pdev) {
  // Only class D's renderer has class D's Init: its state block is the page modules' then.
  if (Rnd_Method(Rnd_Object(pdev), RND_SLOT_INIT) != AsEntry(InitD)) return FALSE;
  return RndDE_GrayBitsMarkWhite(StateOf(pdev));
}
