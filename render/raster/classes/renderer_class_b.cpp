/*
 * Wraps the mode-module renderer and keeps, beside the band it draws, a second surface, the map,
 * whose pixels say what kind of drawing touched them: image, graphics or text. WrapB copies the
 * existing method table into an inner object and puts the methods here in its place. A recorded
 * drawing call first runs the inner method, then is repeated on the map with brush and raster
 * operation reduced, while flTranslation tells the map's colour callbacks which mark to give. The
 * map is created after the inner surface, erased after a band is done, read through
 * RndB_GetAuxSurfaceInfo and destroyed before the inner surface.
 */
#include "render/raster/classes/renderer_class_b.h"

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
#include "render/raster/callback_set.h"
#include "render/raster/classes/renderer_classes.h"
#include "render/raster/module_callback_tables.h"
#include "render/raster/renderer_request.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFF;
// iSolidColor holds this value when a brush is not solid. Masked to 24 bits it would pass IsWhite,
// so ReplayBrush swaps it for kReplayPattern, a grey that is neither white nor black, before a
// reduction looks at the colour.
constexpr ULONG kPatternBrush = 0xFFFFFFFF;
constexpr ULONG kReplayPattern = 0x808080;
constexpr MIX kCopyPenMix = 0x0D0D;
constexpr MIX kCopyPen = 13;
constexpr MIX kInvert = 6;
constexpr MIX kNoOperation = 11;
constexpr DWORD kAuxMapFlag = 0x40000000;
constexpr DWORD kColourUseTableEntries = 9;
constexpr BYTE kKeepNibble = 0xA;

const RendererModuleRecord kRecords[] = {
    {"KYMB4HsZ.dll", "BMODE_InitInterface", RNDC_MODE_COLOUR_USE, 4, 1, 1, 0x121},
};

// The cast needs a state block of sizeof(RendererStateB) with the shared head at its start. WrapB
// asks for that size through cbState, so this is for wrapped objects only.
RendererStateB* StateB(PDEV* pdev) { return reinterpret_cast<RendererStateB*>(Rnd_State(pdev)); }

RendererObject* Inner(PDEV* pdev) {
  RendererObject* object = Rnd_Object(pdev);
  return object != nullptr ? object->pInner : nullptr;
}

template <typename F>
F InnerMethod(PDEV* pdev, DWORD iSlot) {
  return EntryAs<F>(Rnd_Method(Inner(pdev), iSlot));
}

// Null covers three cases alike: no table, an index past its end, and an entry the module left
// empty.
template <typename F>
F MapEntry(const RendererTailB& b, DWORD iEntry) {
  if (b.apfnModule == nullptr || iEntry >= MODE_MODULE_ENTRY_COUNT) return nullptr;
  return EntryAs<F>(b.apfnModule[iEntry]);
}

// The source as fallback lets a copy from a device surface into a plain bitmap still reach the
// renderer.
PDEV* PdevOf(SURFOBJ* psoDest, SURFOBJ* psoSrc = nullptr) {
  PDEV* pdev = Rnd_PdevOfSurface(psoDest);
  return pdev != nullptr ? pdev : Rnd_PdevOfSurface(psoSrc);
}

// Room for four one-bit planes, each plane row rounded up to 32 bits. For 100 by 50: (100 + 31) /
// 32 = 4 words, so 16 bytes a plane row, times 50 rows, times 4 planes, 3200 bytes.
ULONGLONG MapBytes(LONG cx, LONG cy) {
  if (cx <= 0 || cy <= 0) return 0;
  return ((static_cast<ULONGLONG>(cx) + 31) / 32) * 4 * static_cast<ULONGLONG>(cy) * 4;
}

// ---- the map's colour table: colours become marks of the call being replayed ----

RendererTailB* TailOfSet(ModuleCallbackSet* set) {
  RendererStateB* state = set != nullptr ? StateB(set->pdev) : nullptr;
  return state != nullptr ? &state->b : nullptr;
}

DWORD CuMatchColor(ModuleCallbackSet*, DWORD dwColour, DWORD, DWORD) { return dwColour; }

BOOL CuMatchScanline(ModuleCallbackSet*, const BYTE* pbSrc, BYTE* pbDst, DWORD cPixels, DWORD, DWORD dwFormat) {
  if (pbSrc == nullptr || pbDst == nullptr || pbSrc == pbDst) return TRUE;
  const SIZE_T step = dwFormat == 2 ? 4 : 3;
  for (DWORD i = 0; i < cPixels; ++i) std::memcpy(pbDst + i * step, pbSrc + i * step, 3);
  return TRUE;
}

BOOL CuMatchColors32(ModuleCallbackSet*, const DWORD* pSrc, DWORD* pDst, DWORD cColours, DWORD, DWORD) {
  if (pSrc == nullptr || pDst == nullptr || pSrc == pDst) return TRUE;
  std::memmove(pDst, pSrc, SIZE_T{cColours} * sizeof(DWORD));
  return TRUE;
}

DWORD CuConvertColor(ModuleCallbackSet*, DWORD, DWORD, DWORD) { return 0xFFFFFFFF; }
BOOL CuConvertScanline(ModuleCallbackSet*, PVOID, PVOID, DWORD, DWORD, DWORD) { return 0; }
BOOL CuConvertColors(ModuleCallbackSet*, const DWORD*, DWORD*, DWORD, DWORD, DWORD) { return 0; }

DWORD CuCallMark(ModuleCallbackSet* set, DWORD, DWORD, DWORD) {
  const RendererTailB* b = TailOfSet(set);
  return RndB_MarkOfFlags(b != nullptr ? b->flTranslation : 0);
}

// Highest byte first, whatever the machine's byte order; on a little-endian machine that is the
// reverse of the DWORDs CuColourMarks stores.
void PutMark(BYTE* pb, DWORD dwMark) {
  pb[0] = static_cast<BYTE>(dwMark >> 24);
  pb[1] = static_cast<BYTE>(dwMark >> 16);
  pb[2] = static_cast<BYTE>(dwMark >> 8);
  pb[3] = static_cast<BYTE>(dwMark);
}

BOOL CuScanlineMarks(ModuleCallbackSet* set, PVOID pvSrc, PVOID pvDst, DWORD cPixels, DWORD, DWORD dwFormat) {
  const RendererTailB* b = TailOfSet(set);
  const auto* src = static_cast<const BYTE*>(pvSrc);
  auto* dst = static_cast<BYTE*>(pvDst);
  if (b == nullptr || src == nullptr || dst == nullptr) return FALSE;
  // A source pixel has three or four bytes but a mark has four, so pvDst needs 4 * cPixels bytes:
  // 100 packed pixels read 300 bytes and write 400.
  const SIZE_T step = dwFormat == 2 ? 4 : 3;
  for (DWORD i = 0; i < cPixels; ++i) {
    const BYTE* p = src + i * step;
    const DWORD colour = dwFormat == 0 ? (p[0] | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16)
                                       : (static_cast<DWORD>(p[0]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[2]);
    PutMark(dst + SIZE_T{i} * 4, RndB_MarkOfColour(colour, b->flTranslation));
  }
  return TRUE;
}

BOOL CuColourMarks(ModuleCallbackSet* set, const DWORD* pSrc, DWORD* pDst, DWORD cColours, DWORD, DWORD) {
  const RendererTailB* b = TailOfSet(set);
  if (b == nullptr || pSrc == nullptr || pDst == nullptr) return FALSE;
  for (DWORD i = 0; i < cColours; ++i) pDst[i] = RndB_MarkOfColour(pSrc[i], b->flTranslation);
  return TRUE;
}

// Builds the set through which the module calls back. If only the colour table cannot be
// allocated, the set is still returned, with pColour null; a null result makes CreateMap give the
// map up.
ModuleCallbackSet* BuildMapCallbacks(PDEV* pdev) {
  auto* set = static_cast<ModuleCallbackSet*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, sizeof(ModuleCallbackSet)));
  if (set == nullptr) return nullptr;
  set->dwSignature = CB_SET_SIGNATURE;
  set->dwVersion = CB_SET_VERSION;
  set->pdev = pdev;
  auto* table = static_cast<ColourCallbackTable*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, sizeof(ColourCallbackTable)));
  if (table != nullptr) {
    table->ulVersion = 1;
    // The position is the contract: matching at 0 to 2, conversion at 3 to 5, marks at 6 to 8. The
    // count must stay equal to kColourUseTableEntries.
    const PFN entries[kColourUseTableEntries] = {AsEntry(CuMatchColor),  AsEntry(CuMatchScanline),
                                                 AsEntry(CuMatchColors32), AsEntry(CuConvertColor),
                                                 AsEntry(CuConvertScanline), AsEntry(CuConvertColors),
                                                 AsEntry(CuCallMark),    AsEntry(CuScanlineMarks),
                                                 AsEntry(CuColourMarks)};
    std::memcpy(table->apfn, entries, sizeof(entries));
    set->pColour = table;
  }
  ImgCb_Build(pdev->hHeap, set, 0);
  EngCb_Build(pdev->hHeap, set);
  MemCb_Build(pdev->hHeap, set);
  return set;
}

void FreeMapCallbacks(PDEV* pdev, ModuleCallbackSet* set) {
  if (set == nullptr) return;
  // The colour-use table has no colour session behind it.
  if (set->pColour != nullptr) HeapFree(pdev->hHeap, 0, set->pColour);
  // Cleared so that Rnd_FreeCallbackSet does not find a pointer to freed memory.
  set->pColour = nullptr;
  Rnd_FreeCallbackSet(pdev, set);
}

// ---- the map ----

void DestroyMap(PDEV* pdev, RendererTailB& b) {
  // The order matters: the surface is deleted through the module's own table, so library and table
  // must still be there; the buffer it was created in goes afterwards, and the callback set it was
  // given goes last. Fields are tested one by one and cleared, so a half-built map or a second
  // call is handled too.
  if (b.hMapSurface != nullptr) {
    if (auto del = MapEntry<PFN_MmDeleteSurface>(b, MM_ENTRY_DELETE_SURFACE)) del(b.hMapSurface);
  }
  b.hMapSurface = nullptr;
  if (b.pbBuffer != nullptr) HeapFree(pdev->hHeap, 0, b.pbBuffer);
  b.pbBuffer = nullptr;
  if (b.hModule != nullptr) FreeLibrary(b.hModule);
  b.hModule = nullptr;
  if (b.apfnModule != nullptr) HeapFree(pdev->hHeap, 0, b.apfnModule);
  b.apfnModule = nullptr;
  FreeMapCallbacks(pdev, b.pCallbacks);
  b.pCallbacks = nullptr;
  b.map = {};
  b.bEnabled = 0;
}

void CreateMap(PDEV* pdev, RendererStateB* state, SurfaceRequest* request) {
  RendererTailB& b = state->b;
  // Cleared first and set only at the end, so an early return leaves the drawing methods without a
  // map. The page is still drawn, since RndB_EnableSurface does not depend on the outcome.
  b.bEnabled = 0;
  if (request->flRenderMode & RND_REQ_FLAG_NO_COLOUR_INFO) return;
  b.apfnModule = static_cast<PFN*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, MODE_MODULE_ENTRY_COUNT * sizeof(PFN)));
  if (b.apfnModule != nullptr) b.hModule = RndC_LoadModeModule(pdev, request, &b.record, b.apfnModule);
  auto query = MapEntry<PFN_MmQueryMemory>(b, MM_ENTRY_QUERY_MEMORY);
  auto create = MapEntry<PFN_MmCreateSurface>(b, MM_ENTRY_CREATE_SURFACE);
  auto info = MapEntry<PFN_MmGetSurfaceInfo>(b, MM_ENTRY_GET_SURFACE_INFO);
  if (b.hModule == nullptr || query == nullptr || create == nullptr || info == nullptr) return DestroyMap(pdev, b);
  // Band and size come from the head shared with the inner renderer, so the inner surface must be
  // enabled before this runs.
  b.band = state->c.head.band;
  b.sizlMap = {state->c.head.cxBand, state->c.head.cyBand};
  const ULONGLONG cbBuffer = query(b.sizlMap, RNDC_MODE_COLOUR_USE) + MapBytes(b.sizlMap.cx, b.sizlMap.cy);
  if (cbBuffer == 0 || cbBuffer > SIZE_T(-1) / 2) return DestroyMap(pdev, b);
  b.pbBuffer = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, static_cast<SIZE_T>(cbBuffer)));
  b.pCallbacks = b.pbBuffer != nullptr ? BuildMapCallbacks(pdev) : nullptr;
  if (b.pCallbacks == nullptr) return DestroyMap(pdev, b);
  const ULONG ulRenderValue =
      (request->flRenderMode & RND_REQ_FLAG_RENDER_VALUE) ? SVC_GetDevmodeResolution(pdev) : 0;
  const POINTL ptlGranularity = {Rnd_RequestWord(request, RND_REQ_COLUMN_GRANULARITY),
                                 Rnd_RequestWord(request, RND_REQ_ROW_GRANULARITY)};
  // A copy is passed because create may change the size; the test below compares the answer with
  // what was asked for.
  SIZEL sizl = b.sizlMap;
  b.hMapSurface = create(b.pbBuffer, &sizl, static_cast<SIZE_T>(cbBuffer), RNDC_MODE_COLOUR_USE, &ptlGranularity,
                         Rnd_RequestWord(request, RND_REQ_ORIENTATION), ulRenderValue, b.pCallbacks);
  // A map that cannot cover the whole band would mark the wrong rows.
  if (b.hMapSurface == nullptr || sizl.cx != b.sizlMap.cx || sizl.cy != b.sizlMap.cy || !info(b.hMapSurface, &b.map)) {
    return DestroyMap(pdev, b);
  }
  b.bEnabled = 1;
}

BOOL EraseMap(RendererTailB& b, const RECTL* prcl) {
  // Having no map counts as success; otherwise RndB_NextBand would report failure for a page drawn
  // without one.
  if (!b.bEnabled) return TRUE;
  auto erase = MapEntry<PFN_MmEraseSurface>(b, MM_ENTRY_ERASE_SURFACE);
  const BOOL bResult = erase != nullptr && b.map.dhsurf != nullptr ? erase(&b.map, prcl) : FALSE;
  b.dwColourUse = 0;
  return bResult;
}

// ---- methods ----

const RendererModuleRecord* RndB_Init(PDEV* pdev, DWORD flMode, const RendererModuleTable*) {
  RendererStateB* state = StateB(pdev);
  if (state == nullptr) return nullptr;
  // The record returned is the one RndC_Init chose. The map's own record is only kept in the tail,
  // for CreateMap and RndB_QueryMemory to load the module with.
  const RendererModuleRecord* record = RndC_Init(pdev, flMode, nullptr);
  if (const RendererModuleRecord* map = Rnd_FindModuleRecord(&kRndBRecords, kRecords[0].dwModeKey)) {
    std::memcpy(&state->b.record, map, sizeof(RendererModuleRecord));
  }
  state->b.sizlMap = {0, 0};
  return record;
}

HSURF RndB_EnableSurface(PDEV* pdev, SurfaceRequest* request) {
  auto enable = InnerMethod<HSURF (*)(PDEV*, SurfaceRequest*)>(pdev, RND_SLOT_ENABLE_SURFACE);
  RendererStateB* state = StateB(pdev);
  if (enable == nullptr || state == nullptr || request == nullptr) return nullptr;
  HSURF hsurf = enable(pdev, request);
  if (hsurf != nullptr) CreateMap(pdev, state, request);
  return hsurf;
}

void RndB_DisableSurface(PDEV* pdev) {
  if (RendererStateB* state = StateB(pdev)) DestroyMap(pdev, state->b);
  if (auto disable = InnerMethod<void (*)(PDEV*)>(pdev, RND_SLOT_DISABLE_SURFACE)) disable(pdev);
}

BOOL RndB_StartDoc(PDEV* pdev, SURFOBJ* pso, ULONG_PTR a, ULONG_PTR b) {
  if (auto start = InnerMethod<BOOL (*)(PDEV*, SURFOBJ*, ULONG_PTR, ULONG_PTR)>(pdev, RND_SLOT_START_DOC)) {
    start(pdev, pso, a, b);
  }
  RendererStateB* state = StateB(pdev);
  return state != nullptr ? EraseMap(state->b, nullptr) : FALSE;
}

BOOL RndB_StartPage(PDEV* pdev, SURFOBJ* pso) {
  auto start = InnerMethod<BOOL (*)(PDEV*, SURFOBJ*)>(pdev, RND_SLOT_START_PAGE);
  RendererStateB* state = StateB(pdev);
  if (start == nullptr || state == nullptr) return FALSE;
  const BOOL bResult = start(pdev, pso);
  if (bResult && state->b.bEnabled) {
    // Copied again for each page because the inner start can change rotation and band step, as
    // RndC_StartPage does.
    state->b.band = state->c.head.band;
    state->b.band.iBand = 0;
  }
  return bResult;
}

BOOL RndB_NextBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin) {
  auto next = InnerMethod<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(pdev, RND_SLOT_NEXT_BAND);
  RendererStateB* state = StateB(pdev);
  if (next == nullptr || state == nullptr) return FALSE;
  // The inner method finishes the band before the erase, while its marks are still in the map; the
  // map is then empty for the next band.
  const BOOL bBand = next(pdev, pso, pptlOrigin);
  const BOOL bErased = EraseMap(state->b, nullptr);
  // The band's own result counts: a band the output refused is not made good by the erase.
  return bBand && bErased;
}

// The recording flag around one drawing call: only the innermost call of a nesting is replayed.
// A replay that fails leaves the call's own result: the page holds what was drawn, and failing
// the call would make the engine draw it a second time.
struct Recording {
  RendererTailB* b;
  explicit Recording(RendererTailB* tail) : b(tail) {
    if (b != nullptr) b->bRecording = 1;
  }
  // A nested call clears the flag when it ends. If a BitBlt makes the engine come back with a
  // Paint, the Paint sets the flag, replays and clears it, so the BitBlt finds 0 and does not mark
  // the area again.
  bool Replay(BOOL bDrawn) const { return b != nullptr && b->bEnabled && bDrawn && b->bRecording; }
  ~Recording() {
    if (b != nullptr) b->bRecording = 0;
  }
};

RendererTailB* TailOf(PDEV* pdev) {
  RendererStateB* state = StateB(pdev);
  return state != nullptr ? &state->b : nullptr;
}

// Sources of 8 bits a pixel and more in the listed formats count as images; one-bit and four-bit
// bitmaps and calls without a source count as graphics.
DWORD KindOfSource(const SURFOBJ* psoSrc) {
  if (psoSrc == nullptr) return RNDB_KIND_GRAPHICS;
  switch (psoSrc->iBitmapFormat) {
    case BMF_8BPP:
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: return RNDB_KIND_IMAGE;
    default: return RNDB_KIND_GRAPHICS;
  }
}

// Works on a copy, so the caller's brush keeps its colour and its realization, which belongs to
// the page's surface and not to the map. A missing brush becomes a zeroed one, which the
// reductions read as black.
BRUSHOBJ ReplayBrush(const BRUSHOBJ* pbo) {
  BRUSHOBJ brush{};
  if (pbo != nullptr) brush = *pbo;
  if (brush.iSolidColor == kPatternBrush) brush.iSolidColor = kReplayPattern;
  brush.pvRbrush = nullptr;
  return brush;
}

// dwColourUse gathers marks until the next erase, while flTranslation holds for one replay, during
// which the colour callbacks read it. A BeginReplay without its EndReplay would leave later
// callbacks using the old kind.
void BeginReplay(RendererTailB& b, DWORD dwKind) {
  b.dwColourUse |= RndB_MarkOfFlags(dwKind);
  b.flTranslation = dwKind;
}

void EndReplay(RendererTailB& b, BOOL bInverted) {
  if (bInverted) b.dwColourUse |= RNDB_MARK_INVERTED;
  b.flTranslation = 0;
}

using PFN_Paint = BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);

// The map painted over a rectangle with the brush: clipped by the call's clip, or by a clip of
// that rectangle.
BOOL PaintMap(RendererTailB& b, CLIPOBJ* pco, const RECTL* prcl, BRUSHOBJ* pbo, MIX mix) {
  auto paint = MapEntry<PFN_Paint>(b, MM_ENTRY_PAINT);
  if (paint == nullptr) return FALSE;
  // This clip lives on the stack, so it is valid only during the paint call; iUniq 0 is the
  // engine's sign that a clip must not be cached.
  CLIPOBJ local{};
  if (pco == nullptr) {
    if (prcl == nullptr) return FALSE;
    local.iUniq = 0;
    local.rclBounds = *prcl;
    local.iDComplexity = DC_RECT;
    local.iFComplexity = FC_RECT;
    pco = &local;
  }
  return paint(&b.map, pco, pbo, nullptr, mix);
}

BOOL ReplayBlit(RendererTailB& b, CLIPOBJ* pco, const RECTL* prclDest, DWORD dwKind) {
  // A zeroed brush has solid colour 0, which is not white, so RndB_MarkOfColour gives it the mark
  // of dwKind. The source is not read, so the white pixels of an image are marked as well.
  BRUSHOBJ brush{};
  BeginReplay(b, dwKind);
  const BOOL bResult = PaintMap(b, pco, prclDest, &brush, kCopyPenMix);
  EndReplay(b, FALSE);
  return bResult;
}

BOOL RndB_CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  PDEV* pdev = PdevOf(psoDest, psoSrc);
  // decltype ties the inner slot to this method's own signature, so a parameter changed here must
  // change in the inner method too. In the methods that also use it for a module entry, that entry
  // must follow as well.
  auto fn = InnerMethod<decltype(&RndB_CopyBits)>(pdev, RND_SLOT_COPY_BITS);
  if (fn == nullptr) return FALSE;
  Recording rec(TailOf(pdev));
  const BOOL bResult = fn(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  // Replay accepts a non-zero result; here it must be exactly TRUE, and the destination must be a
  // device surface. A copy from the device into a memory bitmap finds its pdev through the source
  // but leaves the map alone.
  if (rec.Replay(bResult) && bResult == TRUE && psoDest != nullptr && psoDest->dhsurf != nullptr) {
    ReplayBlit(*rec.b, pco, prclDest, KindOfSource(psoSrc));
  }
  return bResult;
}

BOOL RndB_StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                     ULONG iMode) {
  PDEV* pdev = PdevOf(psoDest, psoSrc);
  auto fn = InnerMethod<decltype(&RndB_StretchBlt)>(pdev, RND_SLOT_STRETCH_BLT);
  if (fn == nullptr) return FALSE;
  Recording rec(TailOf(pdev));
  const BOOL bResult = fn(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  if (rec.Replay(bResult)) ReplayBlit(*rec.b, pco, prclDest, KindOfSource(psoSrc));
  return bResult;
}

// A blit with a raster operation: reduced to what it does to the map; a reduction that uses no
// source paints, any other blits on the map.
template <typename Blit>
BOOL ReplayRop(RendererTailB& b, CLIPOBJ* pco, const RECTL* prclDest, const BRUSHOBJ* pbo, ROP4 rop4, DWORD dwKind,
               Blit&& blit) {
  BRUSHOBJ brush = ReplayBrush(pbo);
  BOOL bInverted = FALSE;
  // Only the low byte of the rop4, its foreground operation, is reduced. The result then serves
  // for both halves: 0xCC becomes 0xF0 and is passed on as 0xF0F0.
  const BYTE rop3 = RndB_ReduceRop3(static_cast<BYTE>(rop4 & 0xFF), brush.iSolidColor, &bInverted);
  const ROP4 reduced = static_cast<ROP4>(rop3 | rop3 << 8);
  BeginReplay(b, dwKind);
  BOOL bResult;
  // 0xF0 has paint mix 13, so a plain copy becomes a fill that needs no source. 0xB8, reduced from
  // 0x88, still depends on the source and goes to the caller's blit.
  if (const MIX mix = RndB_PaintMixOfRop3(rop3); mix != 0) {
    bResult = PaintMap(b, pco, prclDest, &brush, static_cast<MIX>(mix | mix << 8));
  } else {
    bResult = blit(&brush, reduced);
  }
  EndReplay(b, bInverted);
  return bResult;
}

BOOL RndB_BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                 POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  PDEV* pdev = PdevOf(psoTrg, psoSrc);
  auto fn = InnerMethod<decltype(&RndB_BitBlt)>(pdev, RND_SLOT_BIT_BLT);
  if (fn == nullptr) return FALSE;
  Recording rec(TailOf(pdev));
  const BOOL bResult = fn(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  if (rec.Replay(bResult) && bResult == TRUE && psoTrg != nullptr && psoTrg->dhsurf != nullptr) {
    RendererTailB& b = *rec.b;
    ReplayRop(b, pco, prclTrg, pbo, rop4, KindOfSource(psoSrc), [&](BRUSHOBJ* brush, ROP4 reduced) {
      auto blt = MapEntry<decltype(&RndB_BitBlt)>(b, MM_ENTRY_BIT_BLT);
      return blt != nullptr && blt(&b.map, psoSrc, psoMask, pco, nullptr, prclTrg, pptlSrc, pptlMask, brush, nullptr,
                                   reduced);
    });
  }
  return bResult;
}

BOOL RndB_StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                        ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  PDEV* pdev = PdevOf(psoDest, psoSrc);
  auto fn = InnerMethod<decltype(&RndB_StretchBltROP)>(pdev, RND_SLOT_STRETCH_BLT_ROP);
  if (fn == nullptr) return FALSE;
  Recording rec(TailOf(pdev));
  const BOOL bResult = fn(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
  // Unlike RndB_StretchBlt this goes through the reduction, since the operation may keep or invert
  // parts of the destination.
  if (rec.Replay(bResult)) {
    RendererTailB& b = *rec.b;
    ReplayRop(b, pco, prclDest, pbo, static_cast<ROP4>(rop4), KindOfSource(psoSrc),
                        [&](BRUSHOBJ* brush, ROP4 reduced) {
                          auto blt = MapEntry<decltype(&RndB_StretchBltROP)>(b, MM_ENTRY_STRETCH_BLT_ROP);
                          return blt != nullptr && blt(&b.map, psoSrc, psoMask, pco, nullptr, pca, pptlHTOrg,
                                                       prclDest, prclSrc, pptlMask, iMode, brush, reduced);
                        });
  }
  return bResult;
}

// A call drawn again on the map with its mix reduced.
template <typename Replay>
BOOL ReplayMixed(RendererTailB& b, const BRUSHOBJ* pbo, MIX mix, DWORD dwKind, Replay&& replay) {
  BRUSHOBJ brush = ReplayBrush(pbo);
  BOOL bInverted = FALSE;
  const MIX reduced = RndB_ReduceMix(mix, brush.iSolidColor, &bInverted);
  BeginReplay(b, dwKind);
  const BOOL bResult = replay(&brush, reduced);
  // An inversion is noted after the replay, whether or not the module's entry succeeded.
  EndReplay(b, bInverted);
  return bResult;
}

BOOL RndB_Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  PDEV* pdev = PdevOf(pso);
  auto fn = InnerMethod<decltype(&RndB_Paint)>(pdev, RND_SLOT_PAINT);
  if (fn == nullptr) return FALSE;
  Recording rec(TailOf(pdev));
  const BOOL bResult = fn(pso, pco, pbo, pptlBrushOrg, mix);
  if (rec.Replay(bResult)) {
    RendererTailB& b = *rec.b;
    ReplayMixed(b, pbo, mix, RNDB_KIND_GRAPHICS, [&](BRUSHOBJ* brush, MIX reduced) {
                auto paint = MapEntry<decltype(&RndB_Paint)>(b, MM_ENTRY_PAINT);
                return paint != nullptr && paint(&b.map, pco, brush, pptlBrushOrg, reduced);
              });
  }
  return bResult;
}

BOOL RndB_StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                     LINEATTRS* plineattrs, MIX mix) {
  PDEV* pdev = PdevOf(pso);
  auto fn = InnerMethod<decltype(&RndB_StrokePath)>(pdev, RND_SLOT_STROKE_PATH);
  if (fn == nullptr) return FALSE;
  Recording rec(TailOf(pdev));
  const BOOL bResult = fn(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
  if (rec.Replay(bResult)) {
    RendererTailB& b = *rec.b;
    ReplayMixed(b, pbo, mix, RNDB_KIND_GRAPHICS, [&](BRUSHOBJ* brush, MIX reduced) {
                auto stroke = MapEntry<decltype(&RndB_StrokePath)>(b, MM_ENTRY_STROKE_PATH);
                // The inner method may have walked the path to its end; without a restart the
                // module could find no segments left.
                PATHOBJ_vEnumStart(ppo);
                return stroke != nullptr && stroke(&b.map, ppo, pco, pxo, brush, pptlBrushOrg, plineattrs, reduced);
              });
  }
  return bResult;
}

BOOL RndB_FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                   FLONG flOptions) {
  PDEV* pdev = PdevOf(pso);
  auto fn = InnerMethod<decltype(&RndB_FillPath)>(pdev, RND_SLOT_FILL_PATH);
  if (fn == nullptr) return FALSE;
  Recording rec(TailOf(pdev));
  const BOOL bResult = fn(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
  if (rec.Replay(bResult)) {
    RendererTailB& b = *rec.b;
    ReplayMixed(b, pbo, mix, RNDB_KIND_GRAPHICS, [&](BRUSHOBJ* brush, MIX reduced) {
                auto fill = MapEntry<decltype(&RndB_FillPath)>(b, MM_ENTRY_FILL_PATH);
                PATHOBJ_vEnumStart(ppo);
                return fill != nullptr && fill(&b.map, ppo, pco, brush, pptlBrushOrg, reduced, flOptions);
              });
  }
  return bResult;
}

BOOL RndB_TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                  BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  PDEV* pdev = PdevOf(pso);
  auto fn = InnerMethod<decltype(&RndB_TextOut)>(pdev, RND_SLOT_TEXT_OUT);
  if (fn == nullptr) return FALSE;
  Recording rec(TailOf(pdev));
  const BOOL bResult = fn(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  if (rec.Replay(bResult)) {
    RendererTailB& b = *rec.b;
    ReplayMixed(b, pboFore, mix, RNDB_KIND_TEXT, [&](BRUSHOBJ* brush, MIX reduced) {
                auto text = MapEntry<decltype(&RndB_TextOut)>(b, MM_ENTRY_TEXT_OUT);
                if (pstro != nullptr) STROBJ_vEnumStart(pstro);
                // The opaque rectangle and its brush are left out, so the area behind the text is
                // not marked as text; the extra rectangles are passed on.
                return text != nullptr && text(&b.map, pstro, pfo, pco, prclExtra, nullptr, brush, nullptr, pptlOrg,
                                               reduced);
              });
  }
  return bResult;
}

// The engine draws the path by other calls, each of them recorded.
BOOL RndB_StrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                            FLONG) {
  return FALSE;
}

// This method and the next three hand the call to the engine, with neither the inner method nor a
// Recording of their own. Marks come from the recorded calls the engine makes while it draws.
BOOL RndB_AlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                     BLENDOBJ* pBlendObj) {
  return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL RndB_TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                         RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
  return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL RndB_PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
}

BOOL RndB_GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                       ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

BOOL RndB_EraseSurface(PDEV* pdev, SURFOBJ* pso, const RECTL* prcl) {
  if (RendererStateB* state = StateB(pdev)) EraseMap(state->b, prcl);
  if (auto erase = InnerMethod<BOOL (*)(PDEV*, SURFOBJ*, const RECTL*)>(pdev, RND_SLOT_ERASE_SURFACE)) {
    erase(pdev, pso, prcl);
  }
  return TRUE;
}

// Lends the map out: the surface copied to pOut shares the map's pixels, which stay owned here and
// hold this band's marks only until the next erase. 0 means that there is no map; kAuxMapFlag
// keeps a map without marks distinct from that.
ULONG RndB_GetAuxSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) {
  RendererStateB* state = StateB(pdev);
  if (state == nullptr || pOut == nullptr || !state->b.bEnabled) return 0;
  RendererTailB& b = state->b;
  if ((b.dwColourUse & RNDB_MARK_INVERTED) && b.map.pvScan0 != nullptr) {
    // The four planes lie side by side in one row of lDelta bytes. A zero or negative stride gives
    // no positive cbPlane, and the loop does not run.
    const LONG cbPlane = b.map.lDelta / 4;
    for (LONG y = 0; y < b.map.sizlBitmap.cy && cbPlane > 0; ++y) {
      BYTE* row = static_cast<BYTE*>(b.map.pvScan0) + static_cast<LONG_PTR>(y) * b.map.lDelta;
      BYTE* plane[4] = {row, row + cbPlane, row + 2 * cbPlane, row + 3 * cbPlane};
      for (LONG i = 0; i < cbPlane; ++i) {
        // Where the fourth plane has a 0 bit, the first plane is cleared, and the second and third
        // are set if text or images were marked. With 0x3C in the fourth, 0xF0 in the first
        // becomes 0x30 and 0x0F in the second becomes 0xCF.
        plane[0][i] = static_cast<BYTE>(plane[0][i] & plane[3][i]);
        if (b.dwColourUse & RNDB_MARK_TEXT) plane[1][i] = static_cast<BYTE>(plane[1][i] | ~plane[3][i]);
        if (b.dwColourUse & RNDB_MARK_IMAGE) plane[2][i] = static_cast<BYTE>(plane[2][i] | ~plane[3][i]);
        // With the fourth plane all ones, asking again for the same band leaves the planes as they
        // are.
        plane[3][i] = 0xFF;
      }
    }
    b.dwColourUse = (b.dwColourUse & 0xFFFF00) | 0xFF;
  }
  *pOut = b.map;
  return b.dwColourUse | kAuxMapFlag;
}

ULONG RndB_QueryMemory(PDEV* pdev, SurfaceRequest* request) {
  RendererStateB* state = StateB(pdev);
  auto query = InnerMethod<ULONG (*)(PDEV*, SurfaceRequest*)>(pdev, RND_SLOT_QUERY_MEMORY);
  if (state == nullptr || request == nullptr || query == nullptr) return 0;
  ULONGLONG cb = query(pdev, request);
  if (request->flRenderMode & RND_REQ_FLAG_NO_COLOUR_INFO) return static_cast<ULONG>(cb);
  RendererTailB& b = state->b;
  SIZEL sizl = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  // A positive band extent replaces the height, or the width at 90 and 270 degrees: 4800 by 6600
  // with an extent of 256 becomes 4800 by 256, or 256 by 6600 when turned.
  if (const LONG lExtent = Rnd_RequestWord(request, RND_REQ_BAND_EXTENT); lExtent > 0) {
    const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
    ((lOrientation == 90 || lOrientation == 270) ? sizl.cx : sizl.cy) = lExtent;
  }
  PFN aTable[MODE_MODULE_ENTRY_COUNT] = {};
  const PFN* table = b.apfnModule;
  HMODULE hLoaded = nullptr;
  // Without a loaded module, one is loaded just for the answer, with its table on the stack, and
  // released after the last call through it. If that fails, the inner renderer's amount is
  // returned alone.
  if (b.hModule == nullptr) {
    hLoaded = RndC_LoadModeModule(pdev, request, &b.record, aTable);
    if (hLoaded == nullptr) return static_cast<ULONG>(cb);
    table = aTable;
  }
  if (auto mapQuery = EntryAs<PFN_MmQueryMemory>(table[MM_ENTRY_QUERY_MEMORY])) {
    cb += mapQuery(sizl, RNDC_MODE_COLOUR_USE) + MapBytes(sizl.cx, sizl.cy);
  }
  if (hLoaded != nullptr) FreeLibrary(hLoaded);
  // A sum beyond 32 bits is reported as the largest ULONG, since a wrapped value would look like a
  // small need.
  return cb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(cb);
}

BOOL WrapB(PDEV* pdev, RendererObject* object) {
  auto* inner = static_cast<RendererObject*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, sizeof(RendererObject)));
  // Without room for the inner object the renderer stays a plain mode-module renderer.
  if (inner == nullptr) return TRUE;
  // The copy must be taken before the slots are overwritten: InnerMethod looks up the wrapped
  // methods in it, and a later copy would make the wrappers call themselves.
  std::memcpy(inner, object, sizeof(RendererObject));
  object->pInner = inner;
  const auto set = [&](DWORD slot, PFN pfn) { object->apfnMethod[slot - 1] = pfn; };
  set(RND_SLOT_INIT, AsEntry(RndB_Init));
  set(RND_SLOT_ENABLE_SURFACE, AsEntry(RndB_EnableSurface));
  set(RND_SLOT_DISABLE_SURFACE, AsEntry(RndB_DisableSurface));
  set(RND_SLOT_START_DOC, AsEntry(RndB_StartDoc));
  set(RND_SLOT_START_PAGE, AsEntry(RndB_StartPage));
  set(RND_SLOT_NEXT_BAND, AsEntry(RndB_NextBand));
  set(RND_SLOT_COPY_BITS, AsEntry(RndB_CopyBits));
  set(RND_SLOT_BIT_BLT, AsEntry(RndB_BitBlt));
  set(RND_SLOT_PAINT, AsEntry(RndB_Paint));
  set(RND_SLOT_STROKE_PATH, AsEntry(RndB_StrokePath));
  set(RND_SLOT_FILL_PATH, AsEntry(RndB_FillPath));
  set(RND_SLOT_STROKE_AND_FILL_PATH, AsEntry(RndB_StrokeAndFillPath));
  set(RND_SLOT_TEXT_OUT, AsEntry(RndB_TextOut));
  set(RND_SLOT_STRETCH_BLT, AsEntry(RndB_StretchBlt));
  set(RND_SLOT_STRETCH_BLT_ROP, AsEntry(RndB_StretchBltROP));
  set(RND_SLOT_ALPHA_BLEND, AsEntry(RndB_AlphaBlend));
  set(RND_SLOT_TRANSPARENT_BLT, AsEntry(RndB_TransparentBlt));
  set(RND_SLOT_PLG_BLT, AsEntry(RndB_PlgBlt));
  set(RND_SLOT_GRADIENT_FILL, AsEntry(RndB_GradientFill));
  set(RND_SLOT_ERASE_SURFACE, AsEntry(RndB_EraseSurface));
  set(RND_SLOT_GET_AUX_SURFACE_INFO, AsEntry(RndB_GetAuxSurfaceInfo));
  set(RND_SLOT_QUERY_MEMORY, AsEntry(RndB_QueryMemory));
  // Makes room for the tail behind the shared part; an object left unwrapped keeps its smaller
  // state.
  object->cbState = sizeof(RendererStateB);
  return TRUE;
}

const RendererClass kClassB = {nullptr, WrapB};

// Two bits of a truth table (result for destination 0 and 1) reduced: a constant, an inversion
// of the destination, or the destination kept.
enum class Half { Constant, Invert, Keep };
// Bit 0 is the result for destination 0 and bit 1 for destination 1: 01 swaps the two, 10 leaves
// them, and 00 and 11 ignore the destination.
Half HalfOf(DWORD bits) {
  switch (bits & 3) {
    case 1: return Half::Invert;
    case 2: return Half::Keep;
    default: return Half::Constant;
  }
}

bool IsWhite(ULONG colour) { return (colour & kWhite) == kWhite; }
bool IsBlack(ULONG colour) { return (colour & kWhite) == 0; }

}  // namespace

const RendererModuleTable kRndBRecords = {sizeof(kRecords) / sizeof(kRecords[0]), kRecords};

const RendererClass* RndB_Class() { return &kClassB; }

// Brings a mix down to paint (13), invert (6) or leave alone (11), repeated in both bytes. Mix 7,
// an exclusive or, has t = 6, so pen0 = 2 and pen1 = 1: a white brush gives 0x0606 and a black one
// 0x0B0B.
MIX RndB_ReduceMix(MIX mix, ULONG ulBrushColour, BOOL* pbInverted) {
  const DWORD m = mix & 0xFF;
  // The code less one is the truth table of pen and destination, with pen 0 in the two lower bits.
  // Codes outside 1 to 16 count as copy pen.
  const DWORD t = m >= 1 && m <= 16 ? m - 1 : kCopyPen - 1;
  const DWORD pen0 = t & 3, pen1 = (t >> 2) & 3;
  DWORD bits;
  if (IsWhite(ulBrushColour)) {
    bits = pen1;
  } else if (IsBlack(ulBrushColour)) {
    bits = pen0;
  } else {
    // Another colour has both 0 and 1 bits, so either half may change the pixel; the half for pen
    // 0 is taken unless it keeps the destination.
    bits = HalfOf(pen0) != Half::Keep ? pen0 : pen1;
  }
  MIX reduced = kCopyPen;
  switch (HalfOf(bits)) {
    case Half::Constant: reduced = kCopyPen; break;
    case Half::Invert:
      reduced = kInvert;
      // The flag is set here but not cleared otherwise, so the caller must start it at FALSE.
      if (pbInverted != nullptr) *pbInverted = TRUE;
      break;
    case Half::Keep: reduced = kNoOperation; break;
  }
  return static_cast<MIX>(reduced | reduced << 8);
}

// Takes the half of the operation that fits the brush and rebuilds it for each source bit, with
// constant results replaced by the brush. 0xCC with a black brush has nibble 0xC, constant for
// both source bits, and gives 0xF0. 0x88 gives 0xB8: the brush where the source is 0, the
// destination where it is 1.
BYTE RndB_ReduceRop3(BYTE rop3, ULONG ulBrushColour, BOOL* pbInverted) {
  const BYTE low = rop3 & 0xF, high = static_cast<BYTE>(rop3 >> 4);
  BYTE nibble;
  if (IsWhite(ulBrushColour)) {
    nibble = high;
  } else if (IsBlack(ulBrushColour)) {
    nibble = low;
  } else {
    // The half for pattern 0 counts unless it changes nothing: 0x5A has the low nibble 0xA, so the
    // high nibble 5, an inversion, is used.
    nibble = low != kKeepNibble ? low : high;
  }
  BYTE pattern0 = 0, pattern1 = 0;
  for (DWORD source = 0; source < 2; ++source) {
    DWORD h0 = 0, h1 = 0;
    switch (HalfOf(nibble >> (2 * source))) {
      // 0 for pattern 0 and 3 for pattern 1 make the result equal the pattern, whichever constant
      // it was, so 0x00 and 0xFF both end as 0xF0.
      case Half::Constant: h0 = 0, h1 = 3; break;
      case Half::Invert:
        h0 = h1 = 1;
        if (pbInverted != nullptr) *pbInverted = TRUE;
        break;
      case Half::Keep: h0 = h1 = 2; break;
    }
    pattern0 = static_cast<BYTE>(pattern0 | h0 << (2 * source));
    pattern1 = static_cast<BYTE>(pattern1 | h1 << (2 * source));
  }
  return static_cast<BYTE>(pattern0 | pattern1 << 4);
}

// An operation ignores the source when the two bit pairs in each nibble agree. The table lists
// these sixteen in the order of the mix codes, so index plus one is the mix: 0xF0 at 12 gives 13,
// 0x55 at 5 gives 6. A result of 0 tells ReplayRop that a blit is needed.
MIX RndB_PaintMixOfRop3(BYTE rop3) {
  constexpr BYTE kNoSource[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                  0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (MIX i = 0; i < 16; ++i) {
    if (kNoSource[i] == rop3) return static_cast<MIX>(i + 1);
  }
  return 0;
}

// The order decides when several kinds are set: image, then graphics, then text. Flags without one
// of these kinds, 0 included, count as image.
DWORD RndB_MarkOfFlags(DWORD flTranslation) {
  if (flTranslation & RNDB_KIND_IMAGE) return RNDB_MARK_IMAGE;
  if (flTranslation & RNDB_KIND_GRAPHICS) return RNDB_MARK_GRAPHICS;
  if (flTranslation & RNDB_KIND_TEXT) return RNDB_MARK_TEXT;
  return RNDB_MARK_IMAGE;
}

DWORD RndB_MarkOfColour(DWORD dwColour, DWORD flTranslation) {
  // White leaves no mark whatever the kind, so this test comes before the one for brushes.
  if (IsWhite(dwColour)) return 0;
  if (flTranslation & RNDB_KIND_BRUSH) return 0xFFFFFFFF;
  return RndB_MarkOfFlags(flTranslation);
}
