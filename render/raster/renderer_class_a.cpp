// Renderer class A: digital registration through the registration module.
#include "render/raster/renderer_class_a.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "render/raster/raster_services.h"
#include "plat/engine_services.h"
#include "plat/heap.h"
#include "plat/userui.h"
#include "render/raster/band_setup.h"
#include "render/raster/common_methods.h"
#include "render/raster/renderer_methods.h"
#include "render/raster/digital_registration.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/module_callback_tables.h"
#include "render/raster/module_loader.h"
#include "render/raster/page_module_methods.h"
#include "render/raster/pattern_conversion.h"
#include "render/raster/renderer_request.h"

namespace {

// Drives a registration DLL that renders a page into a band buffer, plane by plane, with shift
// points applied. Init picks the module record, and EnableSurface then loads the DLL, lets it fill
// a function table, creates the module surface and puts an engine surface over it. StartPage sends
// rotation and shift points, NextBand has the module render bands and emits them, and
// DisableSurface undoes the set-up. All methods share the RendererStateA block behind the PDEV,
// and module functions are looked up in its table through ModuleEntry, which yields null for an
// entry that is absent.
constexpr DWORD kModeAuto = 0x40;
constexpr DWORD kModeColour = 0x20;
constexpr DWORD kModeGray = 0x10;
constexpr DWORD kColourRenderValueFlag = 0x100;
constexpr ULONG kDeviceSurfaceFormat = BMF_24BPP;
// 16 MiB, the size a band buffer is cut down to when physical memory is short.
constexpr SIZE_T kBandBufferCap = 0x1000000;
constexpr LONG kDefaultGranularity = 8;
constexpr LONG kBandRowsLimit = 256;
constexpr FLOAT kLineScaleUnit = 0.0625f;
constexpr UINT kMessageType = MB_ICONINFORMATION;

// The last value of each record carries the kModeGray bit (0x411, 0x412, 0x414) or the kModeColour
// bit (0x421, 0x422, 0x424).
const RendererModuleRecord kRecords[] = {
    {"Vorlmask.DLL", "QRD_InitInterface", 6, 1, 1, 1, 0x411}, {"Vorlmask.DLL", "QRD_InitInterface", 3, 4, 1, 1, 0x421},
    {"Vorlmask.DLL", "QRD_InitInterface", 7, 1, 2, 1, 0x412}, {"Vorlmask.DLL", "QRD_InitInterface", 4, 4, 2, 1, 0x422},
    {"Vorlmask.DLL", "QRD_InitInterface", 8, 1, 4, 1, 0x414}, {"Vorlmask.DLL", "QRD_InitInterface", 5, 4, 4, 1, 0x424},
};

struct Message {
  LPCWSTR pszTitle;
  LPCWSTR pszText;
};
// Indexed by message code minus one, so the order has to follow RndAMessage.
const Message kMessages[] = {
    {u"レジストリエラー", u"レジストリ値が不足しています。"},
    {u"初期設定エラー", u"不正な初期設定をしています。"},
    {u"メモリエラー", u"メモリ確保に失敗しました"},
    {u"レンダラエラー", u"デジレジレンダラの初期化等が失敗しました。"},
    {u"位相ずらしエラー", u"Shiftポイントが無いか、間違っています。"},
    {u"カラー設定エラー", u"プロト版ではカラーモードのみ対応しています。"},
    {u"レンダラ設定エラー", u"プロト版では2Bits、4Bitsのみ対応しています。"},
    {u"想定外エラー", u"Shiftポイントで想定外エラーが発生しました。"},
};

RendererStateA* StateA(PDEV* pdev) { return reinterpret_cast<RendererStateA*>(Rnd_State(pdev)); }

// Callers test the result before calling: the table is null before EnableSurface and after
// ReleaseSurface, and a module may leave entries empty.
template <typename F>
F ModuleEntry(const RendererStateA* state, DWORD iEntry) {
  if (state == nullptr || state->apfnModule == nullptr || iEntry >= QRD_REGISTRATION_ENTRY_COUNT) return nullptr;
  return EntryAs<F>(state->apfnModule[iEntry]);
}

void* HeapZeroed(PDEV* pdev, SIZE_T cb) { return HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, cb); }

void HeapRelease(PDEV* pdev, void* p) {
  if (p != nullptr) HeapFree(pdev->hHeap, 0, p);
}

// Takes the pointer by reference and clears it, so a release path can run over a half-built or
// already released state without freeing twice.
template <typename T>
void HeapReleaseAndClear(PDEV* pdev, T*& p) {
  HeapRelease(pdev, p);
  p = nullptr;
}

// An angle outside the four quarter turns keeps the code the caller already had.
DWORD RotationCode(LONG lDegrees, DWORD dwPrevious) {
  switch (lDegrees) {
    case 0: return QRD_ROTATION_0;
    case 90: return QRD_ROTATION_90;
    case 180: return QRD_ROTATION_180;
    case 270: return QRD_ROTATION_270;
    default: return dwPrevious;
  }
}

LONG HalfTurned(LONG lDegrees) {
  switch (lDegrees) {
    case 0: return 180;
    case 180: return 0;
    case 90: return 270;
    case 270: return 90;
    default: return lDegrees;
  }
}

// Worked out from the surface orientation on each call and never stored back there, so the half
// turn does not add up from page to page: 90 with bHalfTurn gives 270 every time.
LONG PageRotation(const RendererStateA* state) {
  const LONG lOrientation = state->head.lSurfaceOrientation;
  return state->head.bHalfTurn ? HalfTurned(lOrientation) : lOrientation;
}

bool BlackMarkingProperty(PDEV* pdev) {
  DWORD dwValue = 0;
  return RndSvc_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::OutputBitsPerPixel), &dwValue, sizeof(dwValue)) &&
         DM_OutputMarksBlack(dwValue);
}

// EnableSurface sets dwWidth to cxAcross, so a job that never supplies shift points passes this
// test.
bool ShiftPointsFit(const RendererStateA* state) { return static_cast<LONG>(state->shift.dwWidth) == state->cxAcross; }

// Only shift points that do not fit the page fail it. What the module makes of them is its own:
// a module that refuses them, or has no entry for them, prints the planes unshifted.
BOOL SendShiftPoints(RendererStateA* state) {
  if (!ShiftPointsFit(state)) {
    RndA_ShowMessage(RNDA_MSG_SHIFT_POINTS);
    return FALSE;
  }
  if (auto set = ModuleEntry<PFN_QrdSetShiftPoints>(state, QRD_ENTRY_SET_SHIFT_POINTS)) {
    set(state->hModuleSurface, state->page.dwRotationCode, &state->shift);
  }
  return TRUE;
}

// Setting cbPlane to 0 makes the next RndA_SetShiftPoints with plane data allocate again instead
// of copying into freed planes.
void FreeShiftPoints(PDEV* pdev, RendererStateA* state) {
  for (BYTE*& plane : state->shift.apbPlane) HeapReleaseAndClear(pdev, plane);
  state->shift.cbPlane = 0;
}

void UnloadModule(RendererStateA* state) {
  if (state->hModule != nullptr) FreeLibrary(state->hModule);
  state->hModule = nullptr;
}

// Everything EnableSurface made, in reverse order.
void ReleaseSurface(PDEV* pdev, RendererStateA* state) {
  // The module surface goes first: its delete function lives in the DLL and is found through
  // apfnModule, and the surface was created over the callbacks and band buffer released below.
  if (state->hModuleSurface != nullptr) {
    if (auto del = ModuleEntry<PFN_QrdDeleteSurface>(state, QRD_ENTRY_DELETE_SURFACE)) del(state->hModuleSurface);
  }
  state->hModuleSurface = nullptr;
  Rnd_FreeCallbackSet(pdev, state->pCallbacks);
  state->pCallbacks = nullptr;
  FreeShiftPoints(pdev, state);
  HeapReleaseAndClear(pdev, state->pbBandBuffer);
  // The DLL may be unloaded only once nothing more is called in it; the function table that points
  // into it is dropped in the same pass.
  UnloadModule(state);
  HeapReleaseAndClear(pdev, state->pbCompactSet);
  HeapReleaseAndClear(pdev, state->pbParameters);
  HeapReleaseAndClear(pdev, state->apfnModule);
}

// Picks the module record for the mode but loads nothing. The messages for an unsupported colour
// mode or depth do not stop it; only a missing state block or an unmatched mode yields no record.
const RendererModuleRecord* RndA_Init(PDEV* pdev, DWORD flMode, const RendererModuleTable* table) {
  RendererStateA* state = StateA(pdev);
  if (state == nullptr) return nullptr;
  state->apfnModule = nullptr;
  state->dwPageClass = RND_CLASS_A;
  state->bEngineCallback = (flMode & 0x1000000) != 0 ? 1 : 0;
  // The automatic bit is remembered in the state and taken out of flMode, so the record lookup
  // does not see it.
  if (flMode & kModeAuto) {
    state->dwColourUseMode = kModeAuto;
    flMode &= ~kModeAuto;
  } else {
    state->dwColourUseMode = (flMode & kModeColour) ? kModeColour : kModeGray;
  }
  if (state->dwColourUseMode != kModeColour) RndA_ShowMessage(RNDA_MSG_COLOUR_ONLY);
  state->bBlackMarking = BlackMarkingProperty(pdev) ? 1 : 0;
  // A table passed by the caller replaces the built-in records.
  const RendererModuleRecord* record = Rnd_FindModuleRecord(table != nullptr ? table : &kRndARecords, flMode);
  if (record != nullptr && record->dwModeId != 4 && record->dwModeId != 5) RndA_ShowMessage(RNDA_MSG_DEPTH);
  return record;
}

// Builds everything in dependency order and returns null on failure. After the function table
// exists, each failing step goes through ReleaseSurface, which copes with the parts not yet made
// because the pointers it frees are cleared or tested.
HSURF RndA_EnableSurface(PDEV* pdev, SurfaceRequest* request) {
  RendererStateA* state = StateA(pdev);
  if (state == nullptr || request == nullptr) return nullptr;
  RendererStateHead& head = state->head;
  const RendererModuleRecord& record = head.record;

  // Zeroed, so that entries the module does not fill read as null in ModuleEntry.
  state->apfnModule = static_cast<PFN*>(HeapZeroed(pdev, QRD_REGISTRATION_ENTRY_COUNT * sizeof(PFN)));
  if (state->apfnModule == nullptr) return nullptr;
  state->pbCompactSet = static_cast<BYTE*>(HeapZeroed(pdev, DIGI_COMPACT_BYTES));
  state->pbParameters = static_cast<BYTE*>(HeapZeroed(pdev, DIGI_BLOCK_ALLOCATED));
  if (state->pbCompactSet == nullptr || state->pbParameters == nullptr) {
    RndA_ShowMessage(RNDA_MSG_MEMORY);
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  // A parameter set carried by the request takes precedence over the registry. If the registry
  // read fails, a message is shown and set-up continues with the parameter block as it stands.
  if (const BYTE* compact = Rnd_RequestParameterSet(request)) {
    std::memcpy(state->pbCompactSet, compact, DIGI_COMPACT_BYTES);
    RndA_ExpandDigiParameters(state->pbCompactSet, state->pbParameters);
  } else if (!RndA_ReadDigiParameters(pdev, state->pbParameters)) {
    RndA_ShowMessage(RNDA_MSG_REGISTRY);
  }

  state->hModule = Rnd_LoadModule(pdev);
  if (state->hModule == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  // This slot carries a version number to the module, not a function address, so it has to be
  // written before the init call reads the table.
  state->apfnModule[QRD_ENTRY_VERSION] = reinterpret_cast<PFN>(static_cast<ULONG_PTR>(QRD_VERSION_EXTENDED));
  auto init = EntryAs<PFN_QrdInitInterface>(reinterpret_cast<PFN>(Rnd_ModuleEntry(state->hModule, &record)));
  if (init == nullptr || !init(state->apfnModule)) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }

  const DWORD flRequest = request->flRenderMode;
  // Both flags are needed, and the request can only switch black marking on; a value Init took
  // from the devmode stays set.
  if ((flRequest & RND_REQ_FLAG_GRAY) && (flRequest & RND_REQ_FLAG_BLACK_MARKING)) state->bBlackMarking = 1;
  if (flRequest & RND_REQ_FLAG_COLOUR_CALLBACK) state->bColourCallback = 1;
  // Has to follow the flag test above, since bColourCallback shapes the set, and precede the
  // ClrCb_ calls below, which read from it.
  state->pCallbacks = Rnd_BuildCallbackSet(pdev, state->bColourCallback, state->bEngineCallback);
  if (state->pCallbacks == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }

  state->page.dwCleared = 0;
  state->page.dwModeCode = ClrCb_GetModeCode(state->pCallbacks);
  const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
  const LONG cx = static_cast<LONG>(request->cx), cy = static_cast<LONG>(request->cy);
  LONG lGranularity;
  // cxAcross runs along a band's rows and cyAlong in the direction the bands advance. A quarter
  // turn swaps them: a request of 4800 by 7000 at 90 degrees gives cxAcross 7000 and cyAlong 4800,
  // and the column granularity replaces the row one.
  if (lOrientation == 0 || lOrientation == 180) {
    state->cxAcross = cx;
    state->cyAlong = cy;
    state->page.dwRotationCode = lOrientation == 0 ? QRD_ROTATION_0 : QRD_ROTATION_180;
    lGranularity = Rnd_RequestWord(request, RND_REQ_ROW_GRANULARITY);
  } else {
    state->cxAcross = cy;
    state->cyAlong = cx;
    state->page.dwRotationCode = lOrientation == 90 ? QRD_ROTATION_90 : QRD_ROTATION_270;
    lGranularity = Rnd_RequestWord(request, RND_REQ_COLUMN_GRANULARITY);
  }

  const RndABandRows rows = RndA_ComputeBandRows(record.wBitsPerPixel, record.wPlanes, state->cxAcross,
                                                 Rnd_RequestWord(request, RND_REQ_BAND_EXTENT), lGranularity);
  // Zero rows come from an extent of zero or less, or from a memory cut that leaves no room for
  // one granule.
  if (rows.cRows <= 0) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  state->pbBandBuffer = static_cast<BYTE*>(HeapZeroed(pdev, rows.cbBuffer));
  if (state->pbBandBuffer == nullptr) {
    RndA_ShowMessage(RNDA_MSG_MEMORY);
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  // A page shorter than a band limits the rows: 256 computed rows on a page 200 long become 200.
  // The buffer keeps the larger size.
  state->cBandRows = std::min(rows.cRows, (lOrientation == 0 || lOrientation == 180) ? cy : cx);
  head.cxBand = cx;
  head.cyBand = cy;

  QrdCreationParameters params{};
  params.dwRotationCode = state->page.dwRotationCode;
  params.dwPageWord = state->page.dwCleared;
  params.dwModeCode = state->page.dwModeCode | ((flRequest & RND_REQ_FLAG_RENDER_VALUE) ? kColourRenderValueFlag : 0);
  const WORD wRenderValue = static_cast<WORD>(RndSvc_GetRenderValue(pdev));
  for (WORD& w : params.awRenderValue) w = wRenderValue;
  // Value B sits above value A, and the pair is then moved up four bits: A = 1 and B = 2 give
  // 0x20001, then 0x200010.
  params.dwColourValues = ((static_cast<DWORD>(ClrCb_GetSpecialValueB(state->pCallbacks)) << 16) |
                           ClrCb_GetSpecialValueA(state->pCallbacks))
                          << 4;

  auto create = ModuleEntry<PFN_QrdCreateSurfaceEx>(state, QRD_ENTRY_CREATE_SURFACE_EX);
  if (create == nullptr) RndA_ShowMessage(RNDA_MSG_RENDERER);
  // The size stays in the request's orientation; the module learns of the turn from
  // params.dwRotationCode.
  SIZEL sizl = {cx, cy};
  state->hModuleSurface = create != nullptr ? create(state->pbBandBuffer, &sizl, record.dwModeId, state->cBandRows,
                                                     state->pCallbacks, &params, state->pbParameters)
                                            : nullptr;
  if (state->hModuleSurface == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  state->band.dhsurf = state->hModuleSurface;
  // Until shift points are set, the planes print unshifted: shift points of the page's width
  // with no plane data, so that a job without them prints rather than failing every page.
  state->shift.dwWidth = static_cast<DWORD>(state->cxAcross);
  state->bColourInfoValid = (flRequest & RND_REQ_FLAG_NO_COLOUR_INFO) == 0 ? 1 : 0;

  if (record.dwModeId >= 3 && record.dwModeId <= 8) {
    // Optional: without the tables, or without the entry that takes them, set-up carries on.
    if (RndA_BuildHalftoneTables(pdev, state)) {
      if (auto tables = ModuleEntry<PFN_QrdSetHalftoneTables>(state, QRD_ENTRY_SET_HALFTONE_TABLES)) {
        tables(state->hModuleSurface, state->apHalftone[0], state->apHalftone[1], state->apHalftone[2],
               state->pHalftoneExtra);
      }
    }
  }

  RendererBandState band{};
  band.cbSize = sizeof(RendererBandState);
  // The band count is rounded up so a partial last band is counted: 7000 rows in bands of 256 make
  // (7000 + 255) / 256 = 28 bands.
  if (state->cBandRows < state->cyAlong) {
    band.bBanded = 1;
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

  // A zero divisor gives level 0 instead of a division by zero; a render value of 600 with divisor
  // 150 gives level 4.
  const LONG lDivisor = Rnd_RequestWord(request, RND_REQ_LEVEL_DIVISOR);
  Rnd_SetPatternLevel(
      pdev, lDivisor != 0 ? static_cast<LONG>(RndSvc_GetRenderValue(pdev) / static_cast<DWORD>(lDivisor)) : 0);

  // Made last, over the finished module surface, so a failure here has only the renderer's own
  // parts to undo.
  HSURF hsurf = EngCreateDeviceSurface(state->hModuleSurface, sizl, kDeviceSurfaceFormat);
  if (hsurf == nullptr) {
    RndA_FreeHalftoneTables(pdev, state);
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  state->hDeviceSurface = hsurf;
  // The caller gets back the size of one band, not of the page, so code after this point has to
  // use cx and cy for the requested size.
  request->cx = static_cast<DWORD>(state->cxAcross);
  request->cy = static_cast<DWORD>(state->cBandRows);
  // The scale counts sixteenths: 16 gives 1.0 and 24 gives 1.5. Zero leaves eLineScale as it was.
  if (const DWORD dwScale = Rnd_RequestLineScale(request))
    head.eLineScale = static_cast<FLOAT>(dwScale) * kLineScaleUnit;
  return hsurf;
}

void RndA_DisableSurface(PDEV* pdev) {
  RendererStateA* state = StateA(pdev);
  if (state == nullptr) return;
  // The engine surface has to go before the module surface, whose handle it was created with.
  Rnd_DeleteDeviceSurface(pdev, &state->hDeviceSurface);
  RndA_FreeHalftoneTables(pdev, state);
  ReleaseSurface(pdev, state);
  Rnd_FreePatternBuffers(pdev);
}

BOOL RndA_StartPage(PDEV* pdev, SURFOBJ*) {
  RendererStateA* state = StateA(pdev);
  if (state == nullptr) return FALSE;
  const LONG lRotation = PageRotation(state);
  // Any other angle leaves the band rotation and the module's rotation code from the page before.
  if (lRotation == 0 || lRotation == 90 || lRotation == 180 || lRotation == 270) {
    state->head.band.lRotation = lRotation;
    state->page.dwRotationCode = RotationCode(lRotation, state->page.dwRotationCode);
  }
  // Shift points are sent after the rotation code is updated, because the code is passed along
  // with them.
  if (!SendShiftPoints(state)) return FALSE;
  return Rnd_ResetPage(pdev);
}

// Renders the module bands that make up one engine band, emits each, then moves the position on
// and reports the next origin. A result of FALSE does not hold the position back: ptlCurrent,
// iBand and the origin are updated either way.
BOOL RndA_NextBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin) {
  RendererStateA* state = StateA(pdev);
  if (state == nullptr || pptlOrigin == nullptr || state->cBandRows <= 0) return FALSE;
  RendererBandState& band = state->head.band;
  // Taken before the position changes, since the step is computed from the current ptlCurrent and
  // iBand.
  const RndANextBand next = RndA_NextBandStep(state);
  const LONG n = next.cRows;
  const POINTL ptlNext = next.ptlOrigin;
  const LONG p = next.lAlong;

  BOOL bResult = FALSE;
  DWORD dwLocal = 0;
  auto begin = ModuleEntry<PFN_QrdBeginPageOutput>(state, QRD_ENTRY_BEGIN_PAGE_OUTPUT);
  auto accept = ModuleEntry<PFN_QrdAcceptPageInformation>(state, QRD_ENTRY_ACCEPT_PAGE_INFORMATION);
  auto render = ModuleEntry<PFN_QrdRenderNextBand>(state, QRD_ENTRY_RENDER_NEXT_BAND);
  const LONG iBandBefore = band.iBand;
  if (begin != nullptr && begin(state->hModuleSurface, &state->page, &dwLocal)) {
    // In automatic mode the module's monochrome word is copied to the state and then cleared
    // before the page is accepted. Colour mode forces both to 0, and gray mode marks the page
    // monochrome without touching the module's word.
    switch (state->dwColourUseMode) {
      case kModeAuto:
        state->bPageMonochrome = state->page.dwMonochrome != 0 ? 1 : 0;
        state->page.dwMonochrome = 0;
        break;
      case kModeColour:
        state->bPageMonochrome = 0;
        state->page.dwMonochrome = 0;
        break;
      default: state->bPageMonochrome = 1; break;
    }
    if (accept != nullptr && render != nullptr && accept(state->hModuleSurface, &state->page)) {
      bResult = TRUE;
      // Stops at the first band that fails to render or to be emitted.
      for (LONG i = 0; i < n && bResult; ++i) {
        if (!render(state->hModuleSurface, &state->band, &state->bandColour, &state->flBandColour)) {
          bResult = FALSE;
          break;
        }
        // The whole band counts as drawn, whatever the module put in it.
        const RECTL rclBand = {0, 0, state->cxAcross, state->cBandRows};
        Rnd_SetDrawnBounds(&state->head, &rclBand);
        POINTL ptlBand = {0, 0};
        if (!Rnd_EmitBand(pdev, &state->band, &ptlBand)) bResult = FALSE;
      }
    }
  }
  (void)pso;
  band.ptlCurrent = {0, p};
  band.iBand = iBandBefore + n;
  *pptlOrigin = ptlNext;
  // {-1, -1} marks the end of the page. Before that, the module is told where the next band starts
  // and gets the shift points again; a width mismatch there turns the result to FALSE even if this
  // band printed.
  if (ptlNext.x != -1 || ptlNext.y != -1) {
    if (auto notify = ModuleEntry<PFN_QrdBandNotify>(state, QRD_ENTRY_BAND_NOTIFY)) {
      notify(state->hModuleSurface, &band.ptlCurrent);
    }
    if (!SendShiftPoints(state)) bResult = FALSE;
  }
  return bResult;
}

// Copies the caller's planes into buffers the state owns. The width is only stored here; it is
// compared with the page when the points are sent.
BOOL RndA_SetShiftPoints(PDEV* pdev, const QrdShiftPoints* points) {
  RendererStateA* state = StateA(pdev);
  if (state == nullptr) return FALSE;
  if (points == nullptr) {
    RndA_ShowMessage(RNDA_MSG_SHIFT_POINTS);
    return FALSE;
  }
  // Planes are reused while the new size fits the recorded one. As cbPlane then shrinks with the
  // data, sizes of 100, 50 and 80 allocate for 100, reuse for 50 and allocate again for 80.
  if (points->cbPlane > state->shift.cbPlane) {
    FreeShiftPoints(pdev, state);
    for (BYTE*& plane : state->shift.apbPlane) {
      plane = static_cast<BYTE*>(HeapZeroed(pdev, points->cbPlane));
      if (plane == nullptr) {
        FreeShiftPoints(pdev, state);
        RndA_ShowMessage(RNDA_MSG_SHIFT_UNEXPECTED);
        return FALSE;
      }
    }
  }
  state->shift.dwWidth = points->dwWidth;
  state->shift.dwSecond = points->dwSecond;
  // The module reads as many bytes a plane as the record holds now, not the largest ever held.
  state->shift.cbPlane = points->cbPlane;
  for (DWORD i = 0; i < QRD_SHIFT_PLANES; ++i) {
    // A record without plane data is valid and sets only the width and the second word.
    if (points->cbPlane == 0) continue;
    if (points->apbPlane[i] == nullptr) {
      RndA_ShowMessage(RNDA_MSG_SHIFT_UNEXPECTED);
      return FALSE;
    }
    std::memcpy(state->shift.apbPlane[i], points->apbPlane[i], points->cbPlane);
  }
  return TRUE;
}

// The return value is a mask carried in a BOOL, not a plain success flag; 0 means failure, and
// success always has 0x20000000 set.
BOOL RndA_GetAuxSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) {
  RendererStateA* state = StateA(pdev);
  if (state == nullptr || pOut == nullptr) return 0;
  *pOut = state->bandColour;
  DWORD flMask = 0x20000000;
  const DWORD fl = state->flBandColour;
  // Assigns instead of adding, so it has to come before the additions below. Flags 0x5 give
  // 0x2000FF00 + 0xFF0000 = 0x20FFFF00.
  if (fl & 0x4) flMask = 0x2000FF00;
  if (fl & 0x1) flMask += 0xFF0000;
  if (fl & 0x2) flMask += 0xFF;
  // Bits 0x20 and 0x40 count only together with 0x8: flags 0x48 give 0x22000000, while 0x40 alone
  // leaves 0x20000000.
  if (fl & 0x8) {
    if (fl & 0x20) flMask += 0x1000000;
    if (fl & 0x40) flMask += 0x2000000;
  }
  return static_cast<BOOL>(flMask);
}

// Starts from the default methods and replaces those listed, so a method not named here keeps its
// default. Several entries are the RndD_ and RndE_ functions, shared with those renderers.
void BuildA(RendererObject* object) {
  RendererMethods methods = Rnd_DefaultMethods();
  methods.init = AsEntry(RndA_Init);
  methods.enableSurface = AsEntry(RndA_EnableSurface);
  methods.disableSurface = AsEntry(RndA_DisableSurface);
  methods.startPage = AsEntry(RndA_StartPage);
  methods.sendPage = AsEntry(RndD_SendPage);
  methods.startBanding = AsEntry(RndA_StartBanding);
  methods.nextBand = AsEntry(RndA_NextBand);
  methods.copyBits = AsEntry(RndA_CopyBits);
  methods.bitBlt = AsEntry(RndA_BitBlt);
  methods.paint = AsEntry(RndA_Paint);
  methods.strokePath = AsEntry(RndE_StrokePath);
  methods.fillPath = AsEntry(RndD_FillPath);
  methods.strokeAndFillPath = AsEntry(RndD_StrokeAndFillPath);
  methods.textOut = AsEntry(RndA_TextOut);
  methods.stretchBlt = AsEntry(RndD_StretchBlt);
  methods.realizeBrush = AsEntry(RndA_RealizeBrush);
  methods.stretchBltRop = AsEntry(RndD_StretchBltROP);
  methods.alphaBlend = AsEntry(RndD_AlphaBlend);
  methods.transparentBlt = AsEntry(RndD_TransparentBlt);
  methods.plgBlt = AsEntry(RndA_PlgBlt);
  methods.gradientFill = AsEntry(RndA_GradientFill);
  methods.getInkBounds = AsEntry(RndE_GetInkBounds);
  methods.getSurfaceInfo = AsEntry(RndA_GetSurfaceInfo);
  methods.colourCallbackQuery = AsEntry(RndA_ColorCallbackQuery);
  methods.getAuxSurfaceInfo = AsEntry(RndA_GetAuxSurfaceInfo);
  methods.getTileSize = AsEntry(RndE_GetTileSize);
  methods.colourOutputQuery = AsEntry(RndE_QueryColourOutput);
  methods.setShiftPoints = AsEntry(RndA_SetShiftPoints);
  Rnd_InstallMethods(object, methods);
  // Has to be the size of the full block, because StateA casts the renderer's state to
  // RendererStateA.
  object->cbState = sizeof(RendererStateA);
}

const RendererClass kClassA = {BuildA, nullptr};

}  // namespace

const RendererModuleTable kRndARecords = {sizeof(kRecords) / sizeof(kRecords[0]), kRecords};

void RndA_Build(RendererObject* object) { BuildA(object); }

const RendererClass* RndA_Class() { return &kClassA; }

// Codes count from 1; an unknown code still shows a box, with empty title and text.
void RndA_ShowMessage(DWORD dwCode) {
  const bool bKnown = dwCode >= 1 && dwCode <= sizeof(kMessages) / sizeof(kMessages[0]);
  MessageBoxW(nullptr, bKnown ? kMessages[dwCode - 1].pszText : u"", bKnown ? kMessages[dwCode - 1].pszTitle : u"",
              kMessageType);
}

RndABandRows RndA_ComputeBandRows(DWORD cBits, DWORD cPlanes, LONG cxAcross, LONG lBandExtent, LONG lGranularity) {
  // Turns bits into bytes rounded up to a multiple of 16: 1000 bits are 125 bytes and become 128.
  const auto rounded16 = [](ULONGLONG cBitsTotal) -> SIZE_T {
    return static_cast<SIZE_T>(((cBitsTotal + 127) >> 3) & ~0xFULL);
  };
  RndABandRows rows{};
  if (cxAcross <= 0) return rows;
  // One row holds every plane plus a further four bits per pixel. With 2 bits, 4 planes and 4800
  // pixels that is 1200 * 4 + 2400 = 7200 bytes.
  rows.cbRow = rounded16(static_cast<ULONGLONG>(cBits) * static_cast<ULONGLONG>(cxAcross)) * cPlanes +
               rounded16(4ULL * static_cast<ULONGLONG>(cxAcross));
  const LONG g = lGranularity > 0 ? lGranularity : kDefaultGranularity;
  // A given band extent is used as it is. Otherwise the rows are the largest multiple of the
  // granularity up to 256, so 24 gives 240, or a single granule when that alone exceeds 256.
  if (lBandExtent > 0) {
    rows.cRows = lBandExtent;
  } else if (g > kBandRowsLimit) {
    rows.cRows = g;
  } else {
    rows.cRows = (kBandRowsLimit / g) * g;
  }
  rows.cbBuffer = rows.cbRow * static_cast<SIZE_T>(rows.cRows);
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  // Cuts the band only if the buffer would both fill the available physical memory and exceed the
  // cap. Rows of 7200 bytes then fit 2330 times, which granularity 8 lowers to 2328. A granule too
  // large for the cap gives 0 rows, which EnableSurface rejects.
  if (rows.cbBuffer >= status.dwAvailPhys && rows.cbBuffer > kBandBufferCap && rows.cbRow != 0) {
    rows.cRows = static_cast<LONG>((kBandBufferCap / rows.cbRow) / static_cast<SIZE_T>(g)) * g;
    rows.cbBuffer = rows.cbRow * static_cast<SIZE_T>(rows.cRows);
  }
  return rows;
}

BOOL RndA_PreScaleFactors(PDEV* pdev, const RECTL* prclDest, const SURFOBJ* psoSrc, const RECTL* prclSrc,
                          RECTL* prclOut, SIZEL* psizlOut) {
  if (pdev == nullptr || prclDest == nullptr || psoSrc == nullptr || prclSrc == nullptr || prclOut == nullptr ||
      psizlOut == nullptr) {
    return FALSE;
  }
  const LONGLONG r = RndSvc_GetRenderValue(pdev);
  // Widened before subtracting, so extreme coordinates do not overflow, and made absolute, so
  // mirrored rectangles measure the same.
  const LONGLONG dw = std::llabs(static_cast<LONGLONG>(prclDest->right) - prclDest->left);
  const LONGLONG dh = std::llabs(static_cast<LONGLONG>(prclDest->bottom) - prclDest->top);
  const LONGLONG sw = std::llabs(static_cast<LONGLONG>(prclSrc->right) - prclSrc->left);
  const LONGLONG sh = std::llabs(static_cast<LONGLONG>(prclSrc->bottom) - prclSrc->top);
  // Small sources and a missing render value would divide by nothing.
  if (r <= 0 || sw < 5 || sh < 5) return FALSE;
  // Both axes must be stretched enough, in whole-number division: at render value 600 the limit is
  // 600 / 110 = 5, so a source 100 wide needs a destination of at least 500.
  if (dw / sw < r / 110 || dh / sh < r / 110) return FALSE;
  const LONGLONG fx = Rnd_EnlargementFactor(dw, sw, r), fy = Rnd_EnlargementFactor(dh, sh, r);
  *psizlOut = {static_cast<LONG>(psoSrc->sizlBitmap.cx * fx), static_cast<LONG>(psoSrc->sizlBitmap.cy * fy)};
  // The enlarged source keeps the part of the source the call asked for: its rectangle is the
  // asked one enlarged, not one from the corner, which would squeeze the rows and columns before
  // it into the destination too.
  *prclOut = {static_cast<LONG>(prclSrc->left * fx), static_cast<LONG>(prclSrc->top * fy),
              static_cast<LONG>(prclSrc->right * fx), static_cast<LONG>(prclSrc->bottom * fy)};
  // The two outputs are written only on this path; after FALSE they hold what the caller put
  // there.
  return TRUE;
}

// Only computes; RndA_NextBand stores the result in the band state.
RndANextBand RndA_NextBandStep(const RendererStateA* state) {
  const RendererBandState& band = state->head.band;
  const DWORD dwCode = state->page.dwRotationCode;
  const LONG e = (dwCode == QRD_ROTATION_270 || dwCode == QRD_ROTATION_90) ? state->head.cxBand : state->head.cyBand;
  // Module bands needed to cover one engine band, rounded up: an extent of 1000 with 256 rows
  // takes 4.
  const LONG n = static_cast<LONG>((static_cast<LONGLONG>(e) + state->cBandRows - 1) / state->cBandRows);
  const LONG cLeft = band.cBands - band.iBand;
  // The remaining module bands all fit in this step, so it is the last one.
  if (n >= cLeft) return {cLeft, {-1, -1}, 0};
  const LONG p = band.ptlCurrent.y + e;
  // At 90 and 180 the origin counts back from the far end of the page. With cyAlong 4800, an
  // extent of 1000 and the current position 0, p is 1000: rotation 90 gives x = 4800 - 1000 - 1000
  // = 2800, and 270 gives x = 1000.
  switch (band.lRotation) {
    case 90: return {n, {state->cyAlong - e - p, 0}, p};
    case 180: return {n, {0, state->cyAlong - e - p}, p};
    case 270: return {n, {p, 0}, p};
    default: return {n, {0, p}, p};
  }
}
