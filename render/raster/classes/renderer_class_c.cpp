/*
 * Renders a page, whole or band by band, by handing the engine's drawing calls to a loaded mode
 * module that draws into a buffer allocated here. The mode record picked at init decides which
 * library is loaded, how large the buffer is and whether finished bands are inverted. Enabling the
 * surface fills the entry table, buffer, callback set and module surface that the drawing and
 * banding methods then share through the renderer state, so it has to succeed before they can
 * work. A drawing call looks up its module entry, opens the call's colour, draws, records the
 * drawn area and closes the colour. At the end of a band the pixels are adjusted, emitted and
 * erased for the next one.
 */
#include "render/raster/classes/renderer_class_c.h"

#include <algorithm>
#include <cstring>

#include "core/device/device_surface.h"
#include "core/device/pdev.h"
#include "core/entry/function_cast.h"
#include "core/services/driver_services.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "plat/kernel.h"
#include "render/raster/band_setup.h"
#include "render/raster/classes/banded_page_methods.h"
#include "render/raster/classes/renderer_class_names.h"
#include "render/raster/classes/renderer_classes.h"
#include "render/raster/classes/request_module.h"
#include "render/raster/common_methods.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/module_loader.h"
#include "render/raster/pattern_conversion.h"
#include "render/raster/per_call_colour.h"
#include "render/raster/renderer_request.h"

namespace {

constexpr DWORD kPropBlackMarking = 0x20046;
// This bit and the next are tested by RndC_Init in the mode word it is given. The result is kept
// in the state until RndC_EnableSurface builds the callback set from it.
constexpr DWORD kEngineCallbackBit = 0x1000000;
constexpr DWORD kColourCallbackBit = 0x4000000;
// 16 MiB, the size RndC_BufferSize falls back to when memory is short.
constexpr ULONGLONG kBufferFloor = 0x1000000;
// Serves both as the mask that drops the top byte of a colour and as the value compared with, so
// 0x01FFFFFF counts as white too.
constexpr ULONG kWhite = 0xFFFFFF;
// The engine puts this value in iSolidColor when a brush is not solid, so it must be ruled out
// before the field is read as a colour.
constexpr ULONG kPatternBrush = 0xFFFFFFFF;
// Hatch indexes run from 0 to 5; RndC_RealizeBrush refuses 6 and above when a mask is given.
constexpr ULONG kHatchCount = 6;
constexpr BYTE kPerPixelAlpha = 1;

// The numbers after the mode are the plane count and then the bits per pixel: four planes of 1 bit
// for the plane mode, one plane of 24 bits for RGB. They feed the buffer size, and in
// RndC_NextBand the pair of 4 and 1 selects the plane inversion, so a wrong pair changes both
// memory and output.
const RendererModuleRecord kRecords[] = {
    {"KYMB4HsZ.dll", "BMODE_InitInterface", RNDC_MODE_BILEVEL, 1, 1, 1, 0x111},
    {"KYMB4HsZ.dll", "BMODE_InitInterface", RNDC_MODE_BILEVEL_PLANES, 4, 1, 1, 0x121},
    {"KYMB4HsZ.dll", "FMODE_InitInterface", RNDC_MODE_GRAY8, 1, 8, 1, 0x118},
    {"KYMB4HsZ.dll", "FMODE_InitInterface", RNDC_MODE_RGB, 1, 24, 1, 0x128},
};

// The cast is checked by nothing: it holds only for a renderer whose state begins with a
// RendererStateC, as RendererStateB does.
RendererStateC* StateC(PDEV* pdev) { return reinterpret_cast<RendererStateC*>(Rnd_State(pdev)); }

// Gives nullptr for a missing state, a missing table or an index past its end, so callers need one
// test of the result before they use either the entry or the state. F is not checked against the
// slot; a wrong type would call the module with the wrong arguments.
template <typename F>
F Module(const RendererStateC* state, DWORD iEntry) {
  if (state == nullptr || state->apfnModule == nullptr || iEntry >= MODE_MODULE_ENTRY_COUNT) return nullptr;
  return EntryAs<F>(state->apfnModule[iEntry]);
}

bool Quarter(LONG lOrientation) { return lOrientation == 90 || lOrientation == 270; }


// The source is tried when the destination yields no device, as when pixels are copied from the
// device surface into a plain bitmap.
PDEV* PdevOf(SURFOBJ* psoDest, SURFOBJ* psoSrc = nullptr) {
  PDEV* pdev = Rnd_PdevOfSurface(psoDest);
  return pdev != nullptr ? pdev : Rnd_PdevOfSurface(psoSrc);
}

ULONGLONG AvailablePhysical() {
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  return status.dwAvailPhys;
}

// Rows are rounded up to whole 32-bit words for each plane. For 100 pixels of 1 bit in 4 planes
// and 10 rows: (100 + 31) / 32 = 4 words, 16 bytes a plane, 64 a row, 640 in all. The sum is done
// in 64 bits so that a large page does not wrap, and an empty or negative size gives 0.
ULONGLONG ImageBytes(DWORD cBits, DWORD cPlanes, LONGLONG cx, LONGLONG cy) {
  if (cx <= 0 || cy <= 0) return 0;
  return ((static_cast<ULONGLONG>(cBits) * static_cast<ULONGLONG>(cx) + 31) / 32) * 4 * cPlanes *
         static_cast<ULONGLONG>(cy);
}

// Starts from the page size and replaces one side with the band extent, if that is above 0. At 90
// or 270 degrees the bands cut across the width: a 4800 by 6600 page with an extent of 512 gives
// 512 by 6600 there, and 4800 by 512 otherwise.
SIZEL BandSizeOf(const SurfaceRequest* request) {
  SIZEL sizl = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  if (const LONG lExtent = Rnd_RequestWord(request, RND_REQ_BAND_EXTENT); lExtent > 0) {
    (Quarter(Rnd_RequestWord(request, RND_REQ_ORIENTATION)) ? sizl.cx : sizl.cy) = lExtent;
  }
  return sizl;
}

// A solid brush that black-marking turns to black: a copy, never the caller's brush.
BRUSHOBJ* BlackMarked(const RendererStateC* state, BRUSHOBJ* pbo, BRUSHOBJ* pCopy) {
  // A pattern brush has no single colour to replace, so it goes through as it is, like a null
  // brush.
  if (!state->bBlackMarking || pbo == nullptr || pbo->iSolidColor == kPatternBrush) return pbo;
  // White stays white, otherwise areas meant to be blank would print black. A colour such as
  // 0x808080 goes on to become 0.
  if ((pbo->iSolidColor & kWhite) == kWhite) return pbo;
  *pCopy = *pbo;
  pCopy->iSolidColor = 0;
  // The result may point into the caller's local copy, which therefore has to outlive the draw
  // that uses it.
  return pCopy;
}

// The frame shared by the module drawing calls. The colour is opened before the module runs,
// because the module may call back through the same set while it draws, and it is closed on
// failure as well as on success. Only a successful call is recorded, so a refused one does not
// widen the drawn bounds. The callables hold references to the caller's locals and all run before
// this returns.
template <typename Fn, typename Open, typename Record>
BOOL Draw(RendererStateC* state, Fn&& fn, Open&& open, Record&& record) {
  open(state->pCallbacks);
  const BOOL bResult = fn();
  if (bResult) record();
  Rnd_CloseColor(state->pCallbacks);
  return bResult;
}

// Undoes RndC_EnableSurface from whatever stage it reached, since each resource is tested before
// it is freed and its field is then cleared; a second call finds nothing to do. The order matters:
// the module surface was created over the band buffer and the callback set, and deleting it needs
// code in the library and an entry in the table, so it goes first and those follow.
void ReleaseSurface(PDEV* pdev, RendererStateC* state) {
  if (state->hModuleSurface != nullptr) {
    if (auto del = Module<PFN_MmDeleteSurface>(state, MM_ENTRY_DELETE_SURFACE)) del(state->hModuleSurface);
  }
  state->hModuleSurface = nullptr;
  Rnd_FreeCallbackSet(pdev, state->pCallbacks);
  state->pCallbacks = nullptr;
  // The pointers are only dropped here, not freed, so that none is left behind once the callback
  // set is gone.
  for (PVOID& table : state->apHalftone) table = nullptr;
  if (state->pbBandBuffer != nullptr) HeapFree(pdev->hHeap, 0, state->pbBandBuffer);
  state->pbBandBuffer = nullptr;
  if (state->hModule != nullptr) FreeLibrary(state->hModule);
  state->hModule = nullptr;
  if (state->apfnModule != nullptr) HeapFree(pdev->hHeap, 0, state->apfnModule);
  state->apfnModule = nullptr;
}

// Builds the surface in steps that depend on each other: entry table, module, buffer, callbacks,
// module surface, bands, engine surface. A failure after the table exists goes through
// ReleaseSurface and returns nullptr, leaving no half-built state. On success the request's cx and
// cy hold the band size in place of the page size.
HSURF RndC_EnableSurface(PDEV* pdev, SurfaceRequest* request) {
  RendererStateC* state = StateC(pdev);
  if (state == nullptr || request == nullptr) return nullptr;
  RendererStateHead& head = state->head;
  const RendererModuleRecord& record = head.record;
  state->apfnModule = static_cast<PFN*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, MODE_MODULE_ENTRY_COUNT * sizeof(PFN)));
  if (state->apfnModule == nullptr) return nullptr;
  state->hModule = RndC_LoadModeModule(pdev, request, &record, state->apfnModule);
  auto query = Module<PFN_MmQueryMemory>(state, MM_ENTRY_QUERY_MEMORY);
  auto create = Module<PFN_MmCreateSurface>(state, MM_ENTRY_CREATE_SURFACE);
  auto info = Module<PFN_MmGetSurfaceInfo>(state, MM_ENTRY_GET_SURFACE_INFO);
  // The lookups above give nullptr for slots the module left empty, so this one test covers both a
  // module that failed to load and one that lacks an entry needed here.
  if (state->hModule == nullptr || query == nullptr || create == nullptr || info == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }

  // Taken now because request->cx and request->cy are overwritten with the band size further down,
  // while the band setup needs both sizes.
  const SIZEL sizlPage = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  SIZEL sizlBand = BandSizeOf(request);
  if (sizlBand.cx <= 0 || sizlBand.cy <= 0) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  const ULONG cbNeed = query(sizlBand, record.dwModeId);
  ULONGLONG cbBuffer = RndC_BufferSize(record.wBitsPerPixel, record.wPlanes, sizlBand.cx, sizlBand.cy, cbNeed,
                                       AvailablePhysical());
  // Halves the size after each failed allocation and gives up once it is no longer above what the
  // module needs for itself. With a need of 1 MiB and a start of 16 MiB it tries 16, 8, 4 and 2
  // MiB. cbBuffer ends as the size really obtained, which is what the module is told below.
  while (cbBuffer > cbNeed && state->pbBandBuffer == nullptr) {
    state->pbBandBuffer = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, static_cast<SIZE_T>(cbBuffer)));
    if (state->pbBandBuffer == nullptr) cbBuffer /= 2;
  }
  if (state->pbBandBuffer == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }

  const DWORD flRequest = request->flRenderMode;
  // These flags can only switch a setting on; one that RndC_Init already set stays set when its
  // flag is absent. They have to be settled before Rnd_BuildCallbackSet, which is passed the
  // colour setting.
  if ((flRequest & RND_REQ_FLAG_GRAY) && (flRequest & RND_REQ_FLAG_BLACK_MARKING)) state->bBlackMarking = 1;
  if (flRequest & RND_REQ_FLAG_COLOUR_CALLBACK) state->bColourCallback = 1;
  if (flRequest & RND_REQ_FLAG_ALWAYS_EMIT) head.bAlwaysEmit = 1;
  const ULONG ulRenderValue = (flRequest & RND_REQ_FLAG_RENDER_VALUE) ? SVC_GetDevmodeResolution(pdev) : 0;
  state->pCallbacks = Rnd_BuildCallbackSet(pdev, state->bColourCallback, state->bEngineCallback);
  if (state->pCallbacks == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
  const POINTL ptlGranularity = {Rnd_RequestWord(request, RND_REQ_COLUMN_GRANULARITY),
                                 Rnd_RequestWord(request, RND_REQ_ROW_GRANULARITY)};
  // The module is handed pointers to the buffer and the callback set, both owned by the state, so
  // neither may be freed while the module surface exists.
  state->hModuleSurface = create(state->pbBandBuffer, &sizlBand, static_cast<SIZE_T>(cbBuffer), record.dwModeId,
                                 &ptlGranularity, lOrientation, ulRenderValue, state->pCallbacks);
  if (state->hModuleSurface == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  const bool bReduced = sizlBand.cx != sizlPage.cx || sizlBand.cy != sizlPage.cy;
  // A request for an exact band does not accept a band smaller or otherwise different from the
  // page. The info call is part of the same test because state->info supplies the pixels for
  // emitting and for the ink scan.
  if (((flRequest & RND_REQ_FLAG_EXACT_BAND) && bReduced) || !info(state->hModuleSurface, &state->info)) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  Rnd_SetupBands(&head, sizlPage, sizlBand, lOrientation, 0);
  head.cxBand = sizlBand.cx;
  head.cyBand = sizlBand.cy;
  request->cx = static_cast<DWORD>(sizlBand.cx);
  request->cy = static_cast<DWORD>(sizlBand.cy);
  // The level is the resolution divided by the divisor, so 600 and 200 give 3. A divisor of 0
  // means level 0 and skips the division.
  const LONG lDivisor = Rnd_RequestWord(request, RND_REQ_LEVEL_DIVISOR);
  Rnd_SetPatternLevel(pdev, lDivisor != 0 ? static_cast<LONG>(SVC_GetDevmodeResolution(pdev) / static_cast<DWORD>(lDivisor)) : 0);

  // The module surface becomes the dhsurf of the engine's surface, which is how it comes back in
  // later calls. The engine is told 24 bits per pixel whatever depth the record has, so its
  // colours are not those of the module's stored format.
  HSURF hsurf = EngCreateDeviceSurface(state->hModuleSurface, sizlBand, BMF_24BPP);
  if (hsurf == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  // Marking the surface makes the engine play the page back band by band through the start and
  // next band calls.
  if (head.band.bBanded) EngMarkBandingSurface(hsurf);
  return hsurf;
}

// The pattern buffers belong to the device and not to the module surface, so they are freed here
// and not in ReleaseSurface, which also runs when enabling fails.
void RndC_DisableSurface(PDEV* pdev) {
  RendererStateC* state = StateC(pdev);
  if (state == nullptr) return;
  ReleaseSurface(pdev, state);
  Rnd_FreePatternBuffers(pdev);
}

// Refuses a surface without a dhsurf, since that is the module's own surface and the module could
// not tell what to erase.
BOOL RndC_EraseSurface(PDEV* pdev, SURFOBJ* pso, const RECTL* prcl) {
  RendererStateC* state = StateC(pdev);
  auto erase = Module<PFN_MmEraseSurface>(state, MM_ENTRY_ERASE_SURFACE);
  if (erase == nullptr || pso == nullptr || pso->dhsurf == nullptr) return FALSE;
  return erase(pso, prcl);
}

// The result of the erase is ignored, so a failed erase does not stop the document.
BOOL RndC_StartDoc(PDEV* pdev, SURFOBJ* pso, ULONG_PTR, ULONG_PTR) {
  RndC_EraseSurface(pdev, pso, nullptr);
  return TRUE;
}

// Resets the band walk to its first position. The rotation is stored in the head before the step
// is computed from that same head, and ptlFirst is read only after that, so these lines must keep
// their order. The module is told the origin last, when it is final.
BOOL RndC_StartBanding(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin) {
  RendererStateC* state = StateC(pdev);
  if (state == nullptr || pptlOrigin == nullptr) return FALSE;
  if (auto start = EntryAs<PFN_RndBandStart>(pdev->pfnPdlHook.pfnBandStart)) start(pdev);
  RendererStateHead& head = state->head;
  head.band.lRotation = Rnd_PageRotationOf(&head);
  Rnd_ComputeBandStep(&head);
  head.band.iBand = 0;
  head.band.ptlCurrent = head.band.ptlFirst;
  *pptlOrigin = head.band.ptlCurrent;
  if (auto notify = Module<PFN_MmBandNotify>(state, MM_ENTRY_BAND_NOTIFY)) notify(pso, pptlOrigin);
  return TRUE;
}

// Flips the bits of all four planes in place, row by row. The count is rounded down to a multiple
// of four: an lDelta of 402 gives planes of 100 bytes and 400 flipped bytes. An lDelta below 4
// leaves the pixels as they are.
void InvertPlanes(const SURFOBJ& info) {
  const LONG cbPlane = info.lDelta / 4;
  if (cbPlane <= 0 || info.pvScan0 == nullptr) return;
  for (LONG y = 0; y < info.sizlBitmap.cy; ++y) {
    BYTE* row = static_cast<BYTE*>(info.pvScan0) + static_cast<LONG_PTR>(y) * info.lDelta;
    for (LONG i = 0; i < 4 * cbPlane; ++i) row[i] = static_cast<BYTE>(~row[i]);
  }
}

// Adjusts the finished band, emits it and prepares the next. The inversion works directly on the
// module's pixels, so it has to come before Rnd_EmitBand, and the erase has to come after. The
// module hears of the origin only once Rnd_EmitBand has had the chance to move it.
BOOL RndC_NextBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin) {
  RendererStateC* state = StateC(pdev);
  if (state == nullptr || pptlOrigin == nullptr) return FALSE;
  const RendererModuleRecord& record = state->head.record;
  // A single bilevel plane is inverted only on request, while a record of four 1-bit planes is
  // inverted for every band. Gray and RGB bands pass through unchanged.
  if (record.dwModeId == RNDC_MODE_BILEVEL && state->head.bInvert) Rnd_InvertBand(&state->info, state->info.sizlBitmap.cy);
  if (record.wPlanes == 4 && record.wBitsPerPixel == 1) InvertPlanes(state->info);
  const BOOL bResult = Rnd_EmitBand(pdev, &state->info, pptlOrigin);
  // The next band starts blank whether or not this one was taken.
  RndC_EraseSurface(pdev, pso, nullptr);
  if (auto notify = Module<PFN_MmBandNotify>(state, MM_ENTRY_BAND_NOTIFY)) notify(pso, pptlOrigin);
  return bResult;
}

// Lets a caller's missing origin stand for 0, 0. The module and the recording call then get the
// same pointer, so both see the same origin.
POINTL* OriginOr(POINTL* p, POINTL* pLocal) { return p != nullptr ? p : pLocal; }

// The module entry is typed from this very function, so both must keep the same parameter list;
// the other drawing methods rely on the same rule. Without an entry the call returns FALSE and
// nothing is opened or recorded.
BOOL RndC_CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  PDEV* pdev = PdevOf(psoDest, psoSrc);
  RendererStateC* state = StateC(pdev);
  auto fn = Module<decltype(&RndC_CopyBits)>(state, MM_ENTRY_COPY_BITS);
  if (fn == nullptr) return FALSE;
  return Draw(
      state, [&] { return fn(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] { Rnd_RecordCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc); });
}

BOOL RndC_BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                 POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  RendererStateC* state = StateC(PdevOf(psoTrg, psoSrc));
  auto fn = Module<decltype(&RndC_BitBlt)>(state, MM_ENTRY_BIT_BLT);
  if (fn == nullptr) return FALSE;
  // A mask-dependent raster operation without a mask or pattern leaves the engine to break it up.
  const bool bHalvesDiffer = ((rop4 >> 8) & 0xFF) != (rop4 & 0xFF);
  // The two low bytes of rop4 are the operations for the two mask values. 0xCCCC has equal halves
  // and goes on, while 0xAACC needs either a mask surface or a pattern brush to choose between
  // 0xAA and 0xCC.
  if (bHalvesDiffer && psoMask == nullptr && (pbo == nullptr || pbo->iSolidColor != kPatternBrush)) return FALSE;
  POINTL ptlLocal = {0, 0};
  POINTL* pptlB = OriginOr(pptlBrush, &ptlLocal);
  return Draw(
      state, [&] { return fn(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlB, rop4); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] { Rnd_RecordBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlB, rop4); });
}

BOOL RndC_Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  RendererStateC* state = StateC(PdevOf(pso));
  auto fn = Module<decltype(&RndC_Paint)>(state, MM_ENTRY_PAINT);
  if (fn == nullptr) return FALSE;
  POINTL ptlLocal = {0, 0};
  POINTL* pptl = OriginOr(pptlBrushOrg, &ptlLocal);
  return Draw(
      state, [&] { return fn(pso, pco, pbo, pptl, mix); }, [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pbo); },
      [&] { Rnd_RecordPaint(pso, pco, pbo, pptl, mix); });
}

// Black marking applies to cosmetic lines only, those without LA_GEOMETRIC; a geometric line, or a
// call without line attributes, keeps its brush. The colour callback and the record still get the
// caller's brush, so only the module sees the blackened copy.
BOOL RndC_StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                     LINEATTRS* plineattrs, MIX mix) {
  RendererStateC* state = StateC(PdevOf(pso));
  auto fn = Module<decltype(&RndC_StrokePath)>(state, MM_ENTRY_STROKE_PATH);
  if (fn == nullptr) return FALSE;
  POINTL ptlLocal = {0, 0};
  POINTL* pptl = OriginOr(pptlBrushOrg, &ptlLocal);
  BRUSHOBJ copy{};
  const bool bCosmetic = plineattrs != nullptr && (plineattrs->fl & LA_GEOMETRIC) == 0;
  BRUSHOBJ* pboDrawn = bCosmetic ? BlackMarked(state, pbo, &copy) : pbo;
  return Draw(
      state, [&] { return fn(pso, ppo, pco, pxo, pboDrawn, pptl, plineattrs, mix); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pbo); },
      [&] { Rnd_RecordStrokePath(pso, ppo, pco, pxo, pbo, pptl, plineattrs, mix); });
}

// The fill brush reaches the module unchanged even when black marking is on, unlike the brush of
// cosmetic lines and of text.
BOOL RndC_FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                   FLONG flOptions) {
  RendererStateC* state = StateC(PdevOf(pso));
  auto fn = Module<decltype(&RndC_FillPath)>(state, MM_ENTRY_FILL_PATH);
  if (fn == nullptr) return FALSE;
  POINTL ptlLocal = {0, 0};
  POINTL* pptl = OriginOr(pptlBrushOrg, &ptlLocal);
  return Draw(
      state, [&] { return fn(pso, ppo, pco, pbo, pptl, mix, flOptions); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pbo); },
      [&] { Rnd_RecordFillPath(pso, ppo, pco, pbo, pptl, mix, flOptions); });
}

// One colour is opened for the whole call, that of the fill brush; the stroke brush reaches the
// module only as an argument.
BOOL RndC_StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                            LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                            FLONG flOptions) {
  RendererStateC* state = StateC(PdevOf(pso));
  auto fn = Module<decltype(&RndC_StrokeAndFillPath)>(state, MM_ENTRY_STROKE_AND_FILL_PATH);
  if (fn == nullptr) return FALSE;
  POINTL ptlLocal = {0, 0};
  POINTL* pptl = OriginOr(pptlBrushOrg, &ptlLocal);
  return Draw(
      state, [&] { return fn(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptl, mixFill, flOptions); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pboFill); },
      [&] {
        Rnd_RecordStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptl, mixFill, flOptions);
      });
}

// Only the text brush is black-marked. The brush of the opaque rectangle stays as given, so a
// coloured background does not turn black under black text.
BOOL RndC_TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                  BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  RendererStateC* state = StateC(PdevOf(pso));
  auto fn = Module<decltype(&RndC_TextOut)>(state, MM_ENTRY_TEXT_OUT);
  if (fn == nullptr) return FALSE;
  POINTL ptlLocal = {0, 0};
  POINTL* pptl = OriginOr(pptlOrg, &ptlLocal);
  BRUSHOBJ copy{};
  BRUSHOBJ* pboDrawn = BlackMarked(state, pboFore, &copy);
  return Draw(
      state, [&] { return fn(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboDrawn, pboOpaque, pptl, mix); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pboFore); },
      [&] { Rnd_RecordTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptl, mix); });
}

BOOL RndC_StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                     ULONG iMode) {
  RendererStateC* state = StateC(PdevOf(psoDest, psoSrc));
  auto fn = Module<decltype(&RndC_StretchBlt)>(state, MM_ENTRY_STRETCH_BLT);
  if (fn == nullptr) return FALSE;
  POINTL ptlLocal = {0, 0};
  POINTL* pptl = OriginOr(pptlHTOrg, &ptlLocal);
  return Draw(
      state, [&] { return fn(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptl, prclDest, prclSrc, pptlMask, iMode); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] { Rnd_RecordStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptl, prclDest, prclSrc, pptlMask, iMode); });
}

BOOL RndC_StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                        ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  // The state is tested first because a missing entry leads to the engine here and not to a
  // refusal; without this test a surface with no renderer would take that path as well.
  RendererStateC* state = StateC(PdevOf(psoDest, psoSrc));
  if (state == nullptr) return FALSE;
  POINTL ptlLocal = {0, 0};
  POINTL* pptl = OriginOr(pptlHTOrg, &ptlLocal);
  auto fn = Module<decltype(&RndC_StretchBltROP)>(state, MM_ENTRY_STRETCH_BLT_ROP);
  // The engine's version runs outside Draw, so this method neither opens a colour nor records
  // anything for it.
  if (fn == nullptr) {
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptl, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
  }
  return Draw(
      state,
      [&] { return fn(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptl, prclDest, prclSrc, pptlMask, iMode, pbo, rop4); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] {
        Rnd_RecordStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptl, prclDest, prclSrc, pptlMask, iMode, pbo,
                                rop4);
      });
}

BOOL RndC_AlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                     BLENDOBJ* pBlendObj) {
  RendererStateC* state = StateC(PdevOf(psoDest, psoSrc));
  auto fn = Module<decltype(&RndC_AlphaBlend)>(state, MM_ENTRY_ALPHA_BLEND);
  // The module gets only blends with one constant alpha. With AlphaFormat 1 the source carries its
  // own alpha for each pixel, and that case goes to the engine, as does any blend when the module
  // has no entry.
  if (fn == nullptr || (pBlendObj != nullptr && pBlendObj->BlendFunction.AlphaFormat == kPerPixelAlpha)) {
    return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
  }
  return Draw(
      state, [&] { return fn(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); }, [] {});
}

BOOL RndC_TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                         RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
  return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL RndC_PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  POINTL ptlLocal = {0, 0};
  return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, OriginOr(pptlBrushOrg, &ptlLocal), pptfx, prcl, pptl, iMode);
}

// Carried out by the engine without using the renderer state; only a missing dither origin is
// filled in, as 0, 0.
BOOL RndC_GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                       ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  POINTL ptlLocal = {0, 0};
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                         OriginOr(pptlDitherOrg, &ptlLocal), ulMode);
}

// Passes the brush to the module, after swapping in converted pattern surfaces where the device
// uses them. It opens and closes the colour itself instead of using Draw, because realizing a
// brush puts nothing on the page that would need recording.
BOOL RndC_RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                       ULONG iHatch) {
  // iHatch is checked only together with a mask, as the hatch conversion below is the one place
  // here that uses it as an index.
  if (psoMask != nullptr && iHatch >= kHatchCount) return FALSE;
  PDEV* pdev = PdevOf(psoTarget);
  RendererStateC* state = StateC(pdev);
  auto fn = Module<decltype(&RndC_RealizeBrush)>(state, MM_ENTRY_REALIZE_BRUSH);
  // A module without this entry counts as success. The return also covers a missing state, which
  // the lines below use without a test.
  if (fn == nullptr) return TRUE;
  Rnd_OpenBrushColor(state->pCallbacks, pbo);
  SURFOBJ* pattern = psoPattern;
  SURFOBJ* mask = psoMask;
  // A hatch replaces both pattern and mask with one surface, while a plain pattern replaces only
  // the pattern. If a conversion yields nothing, the caller's surfaces are used.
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

// First and last byte with ink in a span of bytes, as pixel positions of one-bit rows.
bool ByteInk(const BYTE* row, LONG left, LONG right, LONG* pFirst, LONG* pEnd) {
  bool bAny = false;
  for (LONG i = left / 8; i * 8 < right; ++i) {
    if (row[i] == 0) continue;
    if (!bAny) *pFirst = 8 * i;
    *pEnd = 8 * i + 8;
    bAny = true;
  }
  return bAny;
}

// Narrows the recorded bounds to where ink really lies. Some modes are scanned here byte by byte;
// for the rest the module refines the rectangle, or the recorded bounds are returned as they are.
// FALSE with an empty rectangle means there is nothing to print in the area.
BOOL RndC_GetInkBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl) {
  RendererStateC* state = StateC(pdev);
  if (state == nullptr || prclOut == nullptr) return FALSE;
  RECTL cut{};
  if (!Rnd_ClipToDrawnBounds(pdev, pso, &cut, prcl)) {
    *prclOut = {0, 0, 0, 0};
    return FALSE;
  }
  const DWORD dwMode = state->head.record.dwModeId;
  // With the records listed above, these are the modes whose rows RndC_NextBand inverts before
  // emitting. In the scan a zero byte counts as blank and any other value as ink.
  const bool bScan = (dwMode == RNDC_MODE_BILEVEL && state->head.bInvert) || dwMode == RNDC_MODE_BILEVEL_PLANES;
  if (!bScan) {
    auto refine = Module<PFN_MmRefineInkBounds>(state, MM_ENTRY_REFINE_INK_BOUNDS);
    if (pso != nullptr && pso->dhsurf != nullptr && refine != nullptr) {
      *prclOut = cut;
      return refine(pso, &cut, prclOut);
    }
    *prclOut = cut;
    return TRUE;
  }
  const SURFOBJ& info = state->info;
  if (info.pvScan0 == nullptr) return FALSE;
  // lDelta is negative for a bottom-up bitmap. The size of a row needs its magnitude, while the
  // row address below keeps the sign.
  const LONG cbRow = info.lDelta < 0 ? -info.lDelta : info.lDelta;
  const LONG cPlanes = state->head.record.wPlanes == 4 ? 4 : 1;
  const LONG cbPlane = cbRow / cPlanes;
  cut.left = std::max<LONG>(cut.left, 0);
  // One plane is an eighth as many bytes as it has pixels, so this keeps the scan from running
  // into the next plane or past the row.
  cut.right = std::min<LONG>(cut.right, cbPlane * 8);
  // Left and right start at the far extremes so that the first row with ink replaces both. Top and
  // bottom need no such start, as they are set directly from the row number.
  RECTL ink = {0x7FFFFFFF, 0, static_cast<LONG>(0x80000000), 0};
  bool bAny = false;
  for (LONG y = std::max<LONG>(cut.top, 0); y < std::min(cut.bottom, info.sizlBitmap.cy); ++y) {
    const BYTE* row = static_cast<const BYTE*>(info.pvScan0) + static_cast<LONG_PTR>(y) * info.lDelta;
    bool bRow = false;
    LONG first = 0, end = 0;
    // The planes of a row lie one after another, and ink in any of them counts. The row's span is
    // the union: 16 to 24 in one plane and 40 to 48 in another give 16 to 48.
    for (LONG plane = 0; plane < cPlanes; ++plane) {
      LONG f = 0, e = 0;
      if (!ByteInk(row + plane * cbPlane, cut.left, cut.right, &f, &e)) continue;
      first = bRow ? std::min(first, f) : f;
      end = bRow ? std::max(end, e) : e;
      bRow = true;
    }
    if (!bRow) continue;
    if (!bAny) ink.top = y;
    ink.bottom = y + 1;
    // Trims the byte-wide span back to the requested pixels, so ink bytes covering 16 to 24 under
    // a right edge of 20 end at 20.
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

// The copy is shallow: its pvScan0 points at the same pixels the module draws into, so it is of
// use only while the surface is enabled.
BOOL RndC_GetSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) {
  RendererStateC* state = StateC(pdev);
  if (state == nullptr || pOut == nullptr) return FALSE;
  *pOut = state->info;
  return TRUE;
}

// The answer is reversed: FALSE when the colour callback is on, TRUE when it is off or there is no
// state.
BOOL RndC_ColourCallbackQuery(PDEV* pdev) {
  RendererStateC* state = StateC(pdev);
  return state != nullptr && state->bColourCallback == 1 ? FALSE : TRUE;
}

ULONG RndC_GetAuxSurfaceInfo(PDEV*, SURFOBJ*) { return 0; }

// Adds the module's own need to the size of the band image. It can run before the surface is
// enabled: the module is then loaded into a local table just for the question and freed again,
// leaving the state untouched. Returns 0 when the module cannot be loaded.
ULONG RndC_QueryMemory(PDEV* pdev, SurfaceRequest* request) {
  RendererStateC* state = StateC(pdev);
  if (state == nullptr || request == nullptr) return 0;
  const RendererModuleRecord& record = state->head.record;
  PFN aTable[MODE_MODULE_ENTRY_COUNT] = {};
  const PFN* table = state->apfnModule;
  HMODULE hLoaded = nullptr;
  if (state->hModule == nullptr) {
    hLoaded = RndC_LoadModeModule(pdev, request, &record, aTable);
    if (hLoaded == nullptr) return 0;
    table = aTable;
  }
  auto query = table != nullptr ? EntryAs<PFN_MmQueryMemory>(table[MM_ENTRY_QUERY_MEMORY]) : nullptr;
  const SIZEL sizl = BandSizeOf(request);
  ULONGLONG cb = query != nullptr ? query(sizl, record.dwModeId) : 0;
  if (query != nullptr) cb += ImageBytes(record.wBitsPerPixel, record.wPlanes, sizl.cx, sizl.cy);
  // Only the library loaded here is freed, and only after the query has run, since the entry
  // points into it. The state's own module stays loaded.
  if (hLoaded != nullptr) FreeLibrary(hLoaded);
  // A total above 32 bits is reported as the largest value, because cutting it off would make 5
  // GiB look like 1 GiB.
  return cb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(cb);
}

BOOL RndC_SetShiftPoints(PDEV*, PVOID) { return TRUE; }

void BuildC(RendererObject* object) {
  // Slot numbers start at 1 and the array at 0, hence the subtraction; slot 0 would write in front
  // of the array.
  const auto set = [&](DWORD slot, PFN pfn) { object->apfnMethod[slot - 1] = pfn; };
  set(RND_SLOT_INIT, AsEntry(RndC_Init));
  set(RND_SLOT_DESTROY, AsEntry(Rnd_DeleteRenderer));
  set(RND_SLOT_ENABLE_SURFACE, AsEntry(RndC_EnableSurface));
  set(RND_SLOT_DISABLE_SURFACE, AsEntry(RndC_DisableSurface));
  set(RND_SLOT_START_DOC, AsEntry(RndC_StartDoc));
  set(RND_SLOT_END_DOC, AsEntry(Rnd_ReturnTrue));
  set(RND_SLOT_START_PAGE, AsEntry(RndC_StartPage));
  set(RND_SLOT_SEND_PAGE, AsEntry(RndC_SendPage));
  set(RND_SLOT_START_BANDING, AsEntry(RndC_StartBanding));
  set(RND_SLOT_NEXT_BAND, AsEntry(RndC_NextBand));
  set(RND_SLOT_COPY_BITS, AsEntry(RndC_CopyBits));
  set(RND_SLOT_BIT_BLT, AsEntry(RndC_BitBlt));
  set(RND_SLOT_PAINT, AsEntry(RndC_Paint));
  set(RND_SLOT_STROKE_PATH, AsEntry(RndC_StrokePath));
  set(RND_SLOT_FILL_PATH, AsEntry(RndC_FillPath));
  set(RND_SLOT_STROKE_AND_FILL_PATH, AsEntry(RndC_StrokeAndFillPath));
  set(RND_SLOT_TEXT_OUT, AsEntry(RndC_TextOut));
  set(RND_SLOT_STRETCH_BLT, AsEntry(RndC_StretchBlt));
  set(RND_SLOT_REALIZE_BRUSH, AsEntry(RndC_RealizeBrush));
  set(RND_SLOT_STRETCH_BLT_ROP, AsEntry(RndC_StretchBltROP));
  set(RND_SLOT_ALPHA_BLEND, AsEntry(RndC_AlphaBlend));
  set(RND_SLOT_TRANSPARENT_BLT, AsEntry(RndC_TransparentBlt));
  set(RND_SLOT_PLG_BLT, AsEntry(RndC_PlgBlt));
  set(RND_SLOT_GRADIENT_FILL, AsEntry(RndC_GradientFill));
  set(RND_SLOT_GET_PLANES, AsEntry(Rnd_GetPlanes));
  set(RND_SLOT_GET_BITS_PER_PIXEL, AsEntry(Rnd_GetBitsPerPixel));
  set(RND_SLOT_GET_INK_BOUNDS, AsEntry(RndC_GetInkBounds));
  set(RND_SLOT_GET_SURFACE_INFO, AsEntry(RndC_GetSurfaceInfo));
  set(RND_SLOT_ERASE_SURFACE, AsEntry(RndC_EraseSurface));
  set(RND_SLOT_GET_BAND_STATE, AsEntry(Rnd_GetBandState));
  set(RND_SLOT_COLOUR_CALLBACK_QUERY, AsEntry(RndC_ColourCallbackQuery));
  set(RND_SLOT_GET_AUX_SURFACE_INFO, AsEntry(RndC_GetAuxSurfaceInfo));
  set(RND_SLOT_QUERY_MEMORY, AsEntry(RndC_QueryMemory));
  set(RND_SLOT_GET_TILE_SIZE, AsEntry(Rnd_GetTileSize));
  set(RND_SLOT_COLOUR_OUTPUT_QUERY, AsEntry(Rnd_QueryColorOutput));
  set(RND_SLOT_SET_PAGE_ROTATION, AsEntry(Rnd_SetPageRotation));
  set(RND_SLOT_SET_SHIFT_POINTS, AsEntry(RndC_SetShiftPoints));
  // The state size goes with the methods above, which read the state as a RendererStateC; a
  // smaller block would be overrun.
  object->cbState = sizeof(RendererStateC);
}

const RendererClass kClassC = {BuildC, nullptr};

}  // namespace

// The count is computed from the array, so a new record needs no second edit.
const RendererModuleTable kRndCRecords = {sizeof(kRecords) / sizeof(kRecords[0]), kRecords};

const RendererClass* RndC_Class() { return &kClassC; }

// Gives another class the same method table to start from. It also sets cbState to the size of
// RendererStateC, so a class with a larger state, such as one built on RendererStateB, has to set
// its own size and replace methods after this call.
void RndC_Build(RendererObject* object) { BuildC(object); }

// Returns the chosen record and does not store it, although the later methods read it from the
// state head. The module handle, buffer and surface are not cleared here either, yet later methods
// test them for null, so the state must arrive zeroed. A null table means the records of this
// class.
const RendererModuleRecord* RndC_Init(PDEV* pdev, DWORD flMode, const RendererModuleTable* table) {
  RendererStateC* state = StateC(pdev);
  if (state == nullptr) return nullptr;
  state->bColourCallback = (flMode & kColourCallbackBit) != 0 ? 1 : 0;
  state->bEngineCallback = (flMode & kEngineCallbackBit) != 0 ? 1 : 0;
  state->apfnModule = nullptr;
  DWORD dwBlack = 0;
  // On only if the property can be read and is exactly 1; RndC_EnableSurface may still turn it on
  // from the request's flags.
  state->bBlackMarking =
      SVC_GetDevmodeProperty(pdev, kPropBlackMarking, &dwBlack, sizeof(dwBlack)) && dwBlack == 1 ? 1 : 0;
  return Rnd_FindModuleRecord(table != nullptr ? table : &kRndCRecords, flMode);
}

// Loads the module and lets it fill apfnTable, which must have room for MODE_MODULE_ENTRY_COUNT
// entries. The caller owns the returned handle and frees it. After nullptr the table may hold
// leftovers and must not be called through.
HMODULE RndC_LoadModeModule(PDEV* pdev, const SurfaceRequest* request, const RendererModuleRecord* record,
                            PFN* apfnTable) {
  if (pdev == nullptr || record == nullptr || apfnTable == nullptr) return nullptr;
  // The record's module is what the module loader of the renderer state loads: the record given
  // here is the state's own or one with the same module name.
  HMODULE hModule = nullptr;
  WCHAR szName[RND_REQ_MODULE_NAME_CHARS];
  // The result picks the source: 0 loads the record's module from a built path, 1 loads the
  // library named in the request, and any other value fails the load.
  switch (Rnd_RequestModuleName(request, RND_REQUEST_SECOND_MODULE, szName)) {
    case 0: {
      WCHAR szPath[RND_MODULE_PATH_CHARS + 1];
      if (Rnd_BuildModulePath(pdev, record, szPath)) hModule = LoadLibraryW(szPath);
      break;
    }
    case 1: hModule = SVC_LoadDriverLibrary(pdev, szName); break;
    default: return nullptr;
  }
  if (hModule == nullptr) return nullptr;
  std::memset(apfnTable, 0, MODE_MODULE_ENTRY_COUNT * sizeof(PFN));
  // This slot carries a number and not a function, and must not be called. It is written after the
  // clearing and before init, so the module can read the version when it gets the table.
  apfnTable[MM_ENTRY_VERSION] = reinterpret_cast<PFN>(static_cast<ULONG_PTR>(MODE_MODULE_VERSION));
  auto init = EntryAs<PFN_MmInitInterface>(reinterpret_cast<PFN>(Rnd_ModuleEntry(hModule, record)));
  if (init == nullptr || !init(apfnTable)) {
    FreeLibrary(hModule);
    return nullptr;
  }
  return hModule;
}

// Picks a buffer for the image rows plus the module's need, halving the rows until both fit in
// free memory. With 100 MiB of rows and a need of 4, 60 MiB free gives 50 + 4 = 54. With 10 MiB
// free the rows shrink to 6.25, the sum drops under 16 MiB and 16 MiB is returned, though that is
// more than is free; the allocation loop in RndC_EnableSurface deals with a refusal.
ULONGLONG RndC_BufferSize(DWORD cBits, DWORD cPlanes, LONG cx, LONG cy, ULONGLONG cbNeed, ULONGLONG cbAvailable) {
  ULONGLONG cbRows = ImageBytes(cBits, cPlanes, cx, cy);
  while (cbRows + cbNeed > cbAvailable) {
    // Ends the loop when the rows cannot shrink further: (1 + 1) / 2 is 1 again, so a need larger
    // than free memory would otherwise loop forever.
    if (cbRows <= 1) return std::max(cbRows + cbNeed, kBufferFloor);
    cbRows = (cbRows + 1) / 2;
    if (cbRows + cbNeed <= kBufferFloor) return kBufferFloor;
  }
  return cbRows + cbNeed;
}
