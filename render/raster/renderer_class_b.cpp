// Renderer class B: a mode-module renderer that also keeps a colour-use map of the band. Every
// drawing call that succeeded is drawn again on a second surface of the mode module, in four
// one-bit planes, with its colours replaced by marks of what it drew (images, graphics, text) and
// whether it inverted what lay below; the band output reads the map and the colour-use word. A
// replay that fails leaves the call drawn: failing it would make the engine draw it again.
#include "render/raster/renderer_class_b.h"

#include <cstring>

#include "contracts/device/surface_request.h"
#include "contracts/device/pdev.h"
#include "render/raster/raster_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/driver_services.h"
#include "contracts/rop3.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "render/raster/module_callback_tables.h"
#include "render/raster/renderer_methods.h"
#include "render/raster/renderer_request.h"

namespace {

// Serves both as the white colour and as the mask that drops the top byte before a colour is
// compared.
constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kPatternBrush = 0xFFFFFFFF;
constexpr ULONG kPatternGray = 0x808080;
// Added to the mark kind while ReplayBrush converts a colour; it makes RndB_MarkOfColour answer
// all ones for anything but white.
constexpr DWORD kConvertingBrush = 0x10000;
// Each mark fills one byte of a DWORD, so marks of several calls can be ORed into flColourUse and
// still be told apart.
constexpr DWORD kMarkImage = 0xFF0000;
constexpr DWORD kMarkGraphics = 0xFF;
constexpr DWORD kMarkText = 0xFF00;
constexpr DWORD kMarkInverted = 0xFF000000;
constexpr DWORD kAuxFlag = 0x40000000;
constexpr MIX kMixCopyPen = 0x0D0D;
// The three mixes a reduction can end in: copy the pen, invert the destination, leave the
// destination alone.
constexpr DWORD kMixCopy = 13, kMixInvert = 6, kMixKeep = 11;
// Must stay at least sizeof(RendererObject), because Wrap copies a whole object into a block of
// this size.
constexpr SIZE_T kInnerObjectBytes = 40 * sizeof(PFN);

const RendererModuleRecord kRecord = {"KYMB4HsZ.dll", "BMODE_InitInterface", MODE_ID_COLOUR_USE, 4, 1, 1, 0x121};
const RendererModuleTable kRecords = {1, &kRecord};

// The cast holds because Wrap raises cbState to sizeof(RendererStateB) whenever it installs these
// methods, and RendererStateB begins with the RendererStateC part the wrapped renderer uses.
RendererStateB* StateOf(PDEV* pdev) { return reinterpret_cast<RendererStateB*>(Rnd_State(pdev)); }
ColourUseMap& MapOf(RendererStateB* state) { return state->map; }

// Fetches a method of the wrapped renderer from the copy that Wrap keeps in pInner. A missing
// object or copy gives null, which callers test before the call.
template <typename F>
F Inner(PDEV* pdev, DWORD slot) {
  RendererObject* object = Rnd_Object(pdev);
  return object != nullptr && object->pInner != nullptr ? EntryAs<F>(Rnd_Method(object->pInner, slot)) : nullptr;
}

// Reads an entry of the map's own mode module. DestroyMap clears the table pointer, so after it
// this gives null instead of an address in an unloaded module.
template <typename F>
F MapModule(const ColourUseMap& map, DWORD iEntry) {
  return map.apfnModule != nullptr ? EntryAs<F>(map.apfnModule[iEntry]) : nullptr;
}

// ---- the colour-use colour table ----

DWORD MarkOfFlags(DWORD fl) {
  // The lowest set bit wins, so 1 beats 2 and 2 beats 4. Flags with none of them, such as the 0
  // left between replays, count as an image.
  if (fl & 1) return kMarkImage;
  if (fl & 2) return kMarkGraphics;
  if (fl & 4) return kMarkText;
  return kMarkImage;
}

// The link between a replay and the module's callbacks: Begin stores the kind in the map, the
// module calls back during the draw, and the callback finds the kind here through the set's pdev.
DWORD TranslationFlags(ModuleCallbackSet* set) {
  RendererStateB* state = set != nullptr ? StateOf(set->pdev) : nullptr;
  return state != nullptr ? state->map.flTranslation : 0;
}

// Colours pass through unchanged, since the brushes of the replays already hold marks and not real
// colours.
DWORD UseMatch(ModuleCallbackSet*, DWORD dwColour, DWORD, DWORD) { return dwColour; }

// Copies three bytes per pixel. In mode 2 pixels are four bytes apart and the fourth destination
// byte keeps its old value. Equal pointers need no work and count as success.
BOOL UseCopyScanline(ModuleCallbackSet*, const BYTE* pbSrc, BYTE* pbDst, DWORD cPixels, DWORD, DWORD dwMode) {
  if (pbSrc == nullptr || pbDst == nullptr || pbSrc == pbDst) return TRUE;
  const SIZE_T step = dwMode == 2 ? 4 : 3;
  for (DWORD i = 0; i < cPixels; ++i) std::memmove(pbDst + i * step, pbSrc + i * step, 3);
  return TRUE;
}

BOOL UseCopyColours(ModuleCallbackSet*, const DWORD* pSrc, DWORD* pDst, DWORD cColours, DWORD, DWORD) {
  if (pSrc != nullptr && pDst != nullptr && pSrc != pDst) std::memmove(pDst, pSrc, SIZE_T{cColours} * sizeof(DWORD));
  return TRUE;
}

DWORD UseNoColour(ModuleCallbackSet*, DWORD, DWORD, DWORD) { return 0xFFFFFFFF; }
DWORD UseZero(ModuleCallbackSet*) { return 0; }
DWORD UseFlagsMark(ModuleCallbackSet* set) { return MarkOfFlags(TranslationFlags(set)); }

// Writes four bytes per pixel whatever the source step, high byte of the mark first: under kind 4
// a black pixel becomes 00 00 FF 00 and a white one 00 00 00 00. With a three-byte source the
// output outruns the input, so the two buffers must not overlap.
BOOL UseMarkPixels(ModuleCallbackSet* set, const BYTE* pbSrc, BYTE* pbDst, DWORD cPixels, DWORD, DWORD dwMode) {
  if (pbSrc == nullptr || pbDst == nullptr) return FALSE;
  const DWORD fl = TranslationFlags(set);
  const SIZE_T step = dwMode == 2 ? 4 : 3;
  for (DWORD i = 0; i < cPixels; ++i) {
    const BYTE* p = pbSrc + i * step;
    // Mode 0 has the low colour byte first, the other modes the high one. The mark depends just on
    // whether all three bytes are FF, so the order does not change it.
    const DWORD colour = dwMode == 0 ? (p[0] | p[1] << 8 | static_cast<DWORD>(p[2]) << 16)
                                     : (static_cast<DWORD>(p[0]) << 16 | p[1] << 8 | p[2]);
    const DWORD mark = RndB_MarkOfColour(colour, fl);
    for (int b = 0; b < 4; ++b) pbDst[i * 4 + b] = static_cast<BYTE>(mark >> (24 - 8 * b));
  }
  return TRUE;
}

// Each entry is read before it is written, so a table may be converted in place.
BOOL UseMarkColours(ModuleCallbackSet* set, const DWORD* pSrc, DWORD* pDst, DWORD cColours, DWORD, DWORD) {
  if (pSrc == nullptr || pDst == nullptr) return FALSE;
  const DWORD fl = TranslationFlags(set);
  for (DWORD i = 0; i < cColours; ++i) pDst[i] = RndB_MarkOfColour(pSrc[i], fl);
  return TRUE;
}

// ---- the map ----

void DestroyMap(PDEV* pdev, ColourUseMap& map) {
  // The surface goes first, because deleting it calls into the module and needs the entry table,
  // and the buffer and callbacks were handed to that surface. Every pointer is cleared once
  // released, so this also works on a half-built map or a second time.
  if (map.hSurface != nullptr) {
    if (auto del = MapModule<PFN_ModeDeleteSurface>(map, MODE_ENTRY_DELETE_SURFACE)) del(map.hSurface);
  }
  map.hSurface = nullptr;
  if (map.pCallbacks != nullptr) {
    // MapCallbacks allocates the colour table as a block of its own, so it is released here and
    // its pointer cleared before the set is handed on.
    if (map.pCallbacks->pColour != nullptr) HeapFree(pdev->hHeap, 0, map.pCallbacks->pColour);
    map.pCallbacks->pColour = nullptr;
    Rnd_FreeCallbackSet(pdev, map.pCallbacks);
  }
  map.pCallbacks = nullptr;
  if (map.pbBuffer != nullptr) HeapFree(pdev->hHeap, 0, map.pbBuffer);
  map.pbBuffer = nullptr;
  if (map.hModule != nullptr) FreeLibrary(map.hModule);
  map.hModule = nullptr;
  if (map.apfnModule != nullptr) HeapFree(pdev->hHeap, 0, map.apfnModule);
  map.apfnModule = nullptr;
  map.bEnabled = 0;
}

// Builds the callbacks the map's module is given in place of the band's, so that its colour
// handling yields marks. Null means the set could not be allocated; without room for the colour
// table the set is returned with pColour null.
ModuleCallbackSet* MapCallbacks(PDEV* pdev) {
  auto* set = static_cast<ModuleCallbackSet*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, sizeof(ModuleCallbackSet)));
  if (set == nullptr) return nullptr;
  set->dwSignature = CB_SET_SIGNATURE;
  set->dwVersion = CB_SET_VERSION;
  set->pdev = pdev;
  auto* table =
      static_cast<ColourCallbackTable*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, sizeof(ColourCallbackTable)));
  if (table != nullptr) {
    table->ulVersion = CB_COLOUR_TABLE_VERSION;
    // Position is meaning here: the module picks a callback by its index in the table, so the
    // order must not change. UseZero fills two neighbouring entries.
    const PFN entries[] = {AsEntry(UseMatch),     AsEntry(UseCopyScanline), AsEntry(UseCopyColours),
                           AsEntry(UseNoColour),  AsEntry(UseZero),         AsEntry(UseZero),
                           AsEntry(UseFlagsMark), AsEntry(UseMarkPixels),   AsEntry(UseMarkColours)};
    std::memcpy(table->apfn, entries, sizeof(entries));
    set->pColour = table;
  }
  ImgCb_Build(pdev->hHeap, set, 0);
  EngCb_Build(pdev->hHeap, set);
  MemCb_Build(pdev->hHeap, set);
  return set;
}

// Builds the map in steps: module, buffer, callbacks, surface. A step that fails leaves bEnabled
// at 0 and releases what was built, and the renderer then goes on without a map, since nothing is
// reported to the caller.
void CreateMap(PDEV* pdev, RendererStateB* state, const SurfaceRequest* request) {
  ColourUseMap& map = MapOf(state);
  map.bEnabled = 0;
  if (request->flRenderMode & RND_REQ_FLAG_NO_COLOUR_INFO) return;
  map.apfnModule = static_cast<PFN*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, MODE_ENTRY_COUNT * sizeof(PFN)));
  if (map.apfnModule == nullptr) return;
  map.hModule = RndC_LoadModule(pdev, request, &map.record, map.apfnModule);
  if (map.hModule == nullptr) return DestroyMap(pdev, map);
  // The band geometry comes from the inner renderer's state, which is why EnableSurface runs the
  // inner call before this.
  map.band = state->c.head.band;
  map.sizl = {state->c.head.cxBand, state->c.head.cyBand};
  auto query = MapModule<PFN_ModeQueryMemory>(map, MODE_ENTRY_QUERY_MEMORY);
  // The buffer holds what the module asks for plus one band row of four one-bit planes.
  // QueryMemory adds the same two terms, so a change here has to be made there too.
  const SIZE_T cb = (query != nullptr ? query(&map.sizl, MODE_ID_COLOUR_USE) : 0) + RndC_BandRowBytes(1, 4, map.sizl);
  map.pbBuffer = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, cb));
  map.pCallbacks = map.pbBuffer != nullptr ? MapCallbacks(pdev) : nullptr;
  if (map.pCallbacks == nullptr) return DestroyMap(pdev, map);
  const DWORD dwRenderValue = (request->flRenderMode & RND_REQ_FLAG_RENDER_VALUE) ? RndSvc_GetRenderValue(pdev) : 0;
  const POINTL granularity = {Rnd_RequestWord(request, RND_REQ_COLUMN_GRANULARITY),
                              Rnd_RequestWord(request, RND_REQ_ROW_GRANULARITY)};
  auto create = MapModule<PFN_ModeCreateSurface>(map, MODE_ENTRY_CREATE_SURFACE);
  auto info = MapModule<PFN_ModeGetSurfaceInfo>(map, MODE_ENTRY_GET_SURFACE_INFO);
  // The module gets the size by a writable pointer; the copy keeps map.sizl as it was set above.
  SIZEL sizl = map.sizl;
  map.hSurface = create != nullptr
                     ? create(map.pbBuffer, &sizl, cb, MODE_ID_COLOUR_USE, &granularity,
                              Rnd_RequestWord(request, RND_REQ_ORIENTATION), dwRenderValue, map.pCallbacks)
                     : nullptr;
  // A surface whose description cannot be read is useless here, because map.info is what every
  // replay draws on.
  if (map.hSurface == nullptr || info == nullptr || !info(map.hSurface, &map.info)) return DestroyMap(pdev, map);
  // Set last, so replays and erases ignore the map until all its parts exist.
  map.bEnabled = 1;
}

// A disabled map counts as erased, so a renderer without one does not fail its bands. An enabled
// map fails if its module has no erase entry or its surface has no handle.
BOOL EraseMap(ColourUseMap& map, const RECTL* prcl) {
  if (!map.bEnabled) return TRUE;
  map.flColourUse = 0;
  auto erase = MapModule<PFN_ModeEraseSurface>(map, MODE_ENTRY_ERASE_SURFACE);
  if (erase == nullptr || map.info.dhsurf == nullptr) return FALSE;
  return erase(&map.info, prcl);
}

// ---- methods ----

const RendererModuleRecord* Init(PDEV* pdev, DWORD flMode, const RendererModuleTable*) {
  auto init = Inner<PFN_RndInit>(pdev, RND_SLOT_INIT);
  const RendererModuleRecord* record = init != nullptr ? init(pdev, flMode, nullptr) : nullptr;
  RendererStateB* state = StateOf(pdev);
  if (state != nullptr) {
    if (const RendererModuleRecord* mapRecord = Rnd_FindModuleRecord(&kRecords, kRecord.dwModeKey))
      state->map.record = *mapRecord;
    state->map.sizl = {0, 0};
  }
  return record;
}

// The result is the inner surface alone; whether the map could be built does not show in it.
HSURF EnableSurface(PDEV* pdev, SurfaceRequest* request) {
  auto enable = Inner<HSURF (*)(PDEV*, SurfaceRequest*)>(pdev, RND_SLOT_ENABLE_SURFACE);
  HSURF hsurf = enable != nullptr ? enable(pdev, request) : nullptr;
  if (hsurf != nullptr) CreateMap(pdev, StateOf(pdev), request);
  return hsurf;
}

// Takes down in reverse of EnableSurface: the map first, then the inner surface it was built
// after.
void DisableSurface(PDEV* pdev) {
  if (RendererStateB* state = StateOf(pdev)) DestroyMap(pdev, state->map);
  if (auto disable = Inner<void (*)(PDEV*)>(pdev, RND_SLOT_DISABLE_SURFACE)) disable(pdev);
}

BOOL StartDoc(PDEV* pdev, SURFOBJ* pso, LPWSTR pszName, DWORD dwJob) {
  if (auto start = Inner<BOOL (*)(PDEV*, SURFOBJ*, LPWSTR, DWORD)>(pdev, RND_SLOT_START_DOC))
    start(pdev, pso, pszName, dwJob);
  // Erased after the inner start, so the first band begins with no marks and a colour-use word of
  // 0.
  return EraseMap(StateOf(pdev)->map, nullptr);
}

BOOL StartPage(PDEV* pdev, SURFOBJ* pso) {
  auto start = Inner<BOOL (*)(PDEV*, SURFOBJ*)>(pdev, RND_SLOT_START_PAGE);
  const BOOL bResult = start != nullptr && start(pdev, pso);
  RendererStateB* state = StateOf(pdev);
  // The map follows the inner renderer's band state for the new page, with its own band index put
  // back to 0. A page that failed to start leaves it untouched.
  if (bResult && state->map.bEnabled) {
    state->map.band = state->c.head.band;
    state->map.band.iBand = 0;
  }
  return bResult;
}

// A band that failed still fails when its map was erased.
BOOL NextBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin) {
  auto next = Inner<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(pdev, RND_SLOT_NEXT_BAND);
  // The inner call must come before the erase: it finishes the current band, whose output still
  // needs the marks. Erased first, the band would look as if nothing had been drawn.
  const BOOL bBand = next != nullptr && next(pdev, pso, pptlOrigin);
  const BOOL bErased = EraseMap(StateOf(pdev)->map, nullptr);
  return bBand && bErased;
}

// Erases map and band over the same rectangle and reports success whatever either of them answers.
BOOL EraseSurface(PDEV* pdev, SURFOBJ* pso, const RECTL* prcl) {
  EraseMap(StateOf(pdev)->map, prcl);
  if (auto erase = Inner<BOOL (*)(PDEV*, SURFOBJ*, const RECTL*)>(pdev, RND_SLOT_ERASE_SURFACE)) erase(pdev, pso, prcl);
  return TRUE;
}

// Adds the map's needs to the inner renderer's figure, and can be asked before any surface exists.
// With colour information switched off in the request, or no state or request, the inner figure
// stands alone.
ULONG QueryMemory(PDEV* pdev, SurfaceRequest* request) {
  auto query = Inner<ULONG (*)(PDEV*, SurfaceRequest*)>(pdev, RND_SLOT_QUERY_MEMORY);
  ULONGLONG cb = query != nullptr ? query(pdev, request) : 0;
  RendererStateB* state = StateOf(pdev);
  if (state == nullptr || request == nullptr || (request->flRenderMode & RND_REQ_FLAG_NO_COLOUR_INFO))
    return static_cast<ULONG>(cb);
  SIZEL sizl = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
  // A band extent replaces the page size along the feed direction. With cx 4960, cy 7016 and
  // extent 256 the size becomes 4960 by 256 at orientation 0, but 256 by 7016 at 90 or 270.
  if (const LONG lExtent = Rnd_RequestWord(request, RND_REQ_BAND_EXTENT); lExtent > 0) {
    ((lOrientation == 90 || lOrientation == 270) ? sizl.cx : sizl.cy) = lExtent;
  }
  PFN table[MODE_ENTRY_COUNT] = {};
  PFN* apfn = state->map.apfnModule;
  HMODULE hLoaded = nullptr;
  // If the map's module is not loaded yet, it is loaded just for this question into a local table,
  // and the map's state is left alone. A failed load simply leaves out the module's share.
  if (state->map.hModule == nullptr) {
    hLoaded = RndC_LoadModule(pdev, request, &kRecord, table);
    apfn = hLoaded != nullptr ? table : nullptr;
  }
  if (apfn != nullptr) {
    if (auto q = EntryAs<PFN_ModeQueryMemory>(apfn[MODE_ENTRY_QUERY_MEMORY])) cb += q(&sizl, MODE_ID_COLOUR_USE);
  }
  cb += RndC_BandRowBytes(1, 4, sizl);
  // Releases the temporary load alone, and after the last use of its entries; a module owned by
  // the map stays loaded.
  if (hLoaded != nullptr) FreeLibrary(hLoaded);
  // The sum is kept in 64 bits and capped, so a huge total reads as the largest ULONG instead of
  // wrapping to a small one.
  return cb > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<ULONG>(cb);
}

// Hands out the map's surface and returns the colour-use word in the BOOL. kAuxFlag keeps the
// result nonzero for an enabled map without marks, so 0 means that there is no map. The call
// changes the map when inversions were recorded, so it belongs after the band's drawing.
BOOL GetAuxSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) {
  RendererStateB* state = StateOf(pdev);
  if (state == nullptr || pOut == nullptr || !state->map.bEnabled) return 0;
  ColourUseMap& map = state->map;
  // Folds inverted pixels into graphics: where plane 3 has a 0 bit, plane 0 is cleared and planes
  // 1 and 2 are set. For p3 = 0xF0 the low four pixels move to plane 0. Planes 1 and 2 are touched
  // just when text or images were recorded.
  if (map.flColourUse & kMarkInverted) {
    // The four planes lie side by side within each row, so a row of 2480 bytes gives 620 per
    // plane. A pitch below 4, or a negative one, gives no plane width and the loop does not run.
    const LONG cbPlane = map.info.lDelta / 4;
    for (LONG y = 0; y < map.info.sizlBitmap.cy && cbPlane > 0; ++y) {
      BYTE* row = static_cast<BYTE*>(map.info.pvScan0) + static_cast<LONG_PTR>(y) * map.info.lDelta;
      BYTE* p0 = row;
      BYTE* p1 = row + cbPlane;
      BYTE* p2 = row + 2 * cbPlane;
      BYTE* p3 = row + 3 * cbPlane;
      for (LONG i = 0; i < cbPlane; ++i) {
        p0[i] &= p3[i];
        if (map.flColourUse & kMarkText) p1[i] |= static_cast<BYTE>(~p3[i]);
        if (map.flColourUse & kMarkImage) p2[i] |= static_cast<BYTE>(~p3[i]);
        // Refilling plane 3 and dropping the inversion mark from the word below keep a second call
        // from folding the same pixels again.
        p3[i] = 0xFF;
      }
    }
    // For example 0xFF00FF00, text with inversion, becomes 0x0000FFFF, text with graphics.
    // Dropping the top byte also frees the bit that kAuxFlag uses.
    map.flColourUse = (map.flColourUse & 0xFFFF00) | 0xFF;
  }
  *pOut = map.info;
  return static_cast<BOOL>(map.flColourUse | kAuxFlag);
}

// ---- replays ----

bool Replaying(RendererStateB* state, BOOL bDrawn) {
  // If the inner call drew by way of another method here, that nested call made its own replay and
  // cleared bRecording. The outer call then finds 0 and does not record the same drawing twice.
  return state != nullptr && state->map.bEnabled && bDrawn && state->bRecording;
}

// The replay's brush: the replay colour as its mark.
BRUSHOBJ ReplayBrush(ColourUseMap& map, const BRUSHOBJ* pbo) {
  // Works on a copy, so the caller's brush keeps its colour and realization.
  BRUSHOBJ brush = pbo != nullptr ? *pbo : BRUSHOBJ{0, nullptr, 0};
  brush.iSolidColor = RndB_ReplayColour(pbo);
  // With this flag every colour but white turns into 0xFFFFFF and white into 0, so red, black and
  // the gray of a pattern all give the same brush. It is removed again before drawing, so the
  // module's callbacks see the plain kind.
  map.flTranslation |= kConvertingBrush;
  brush.iSolidColor = RndB_MarkOfColour(brush.iSolidColor, map.flTranslation) & kWhite;
  map.flTranslation &= ~kConvertingBrush;
  // The realization belongs to the original brush and would bring back its pattern instead of the
  // mark.
  brush.pvRbrush = nullptr;
  return brush;
}

// Bitmaps of 8 bits per pixel and more count as images (1). Lower depths, other formats and a
// missing source count as graphics (2).
DWORD ImageKind(const SURFOBJ* psoSrc) {
  if (psoSrc == nullptr) return 2;
  switch (psoSrc->iBitmapFormat) {
    case BMF_8BPP:
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: return 1;
    default: return 2;
  }
}

// Comes before the drawing, because the module's callbacks read the kind while they run. The mark
// is added to the word even if the draw then fails, so the word can name more than the map holds.
// Each replay puts flTranslation back to 0 at its end.
void Begin(ColourUseMap& map, DWORD dwKind) {
  map.flTranslation = dwKind;
  map.flColourUse |= MarkOfFlags(dwKind);
}

// Paint takes no target rectangle, so a call without a clip object gets a local one bounded by
// prclDest. A given clip is used as it stands and prclDest is then ignored. The local clip lives
// just for this call.
BOOL PaintMap(ColourUseMap& map, CLIPOBJ* pco, const RECTL* prclDest, BRUSHOBJ* pbo, MIX mix) {
  auto paint = MapModule<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(map, MODE_ENTRY_PAINT);
  if (paint == nullptr) return FALSE;
  CLIPOBJ local{};
  if (pco == nullptr && prclDest != nullptr) {
    local.rclBounds = *prclDest;
    local.iDComplexity = DC_RECT;
    local.iFComplexity = 1;
    pco = &local;
  }
  return paint(&map.info, pco, pbo, nullptr, mix);
}

// Frames a drawing method: it raises bRecording, then runs the body, which must make the inner
// call, test Replaying, and clear bRecording before it returns.
template <typename Call>
BOOL Record(PDEV* pdev, Call&& call) {
  RendererStateB* state = StateOf(pdev);
  if (state != nullptr) state->bRecording = 1;
  return call(state);
}

BOOL CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  // The device is taken from the destination, or from the source when a device surface is read
  // into a bitmap.
  PDEV* pdev = Rnd_PdevOfSurface(psoDest) ? Rnd_PdevOfSurface(psoDest) : Rnd_PdevOfSurface(psoSrc);
  return Record(pdev, [&](RendererStateB* state) {
    auto fn = Inner<decltype(&CopyBits)>(pdev, RND_SLOT_COPY_BITS);
    const BOOL bResult = fn != nullptr && fn(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    // A destination without dhsurf is not a device surface, so copying into it puts nothing on the
    // band and leaves no mark.
    if (Replaying(state, bResult == TRUE) && psoDest != nullptr && psoDest->dhsurf != nullptr) {
      Begin(state->map, ImageKind(psoSrc));
      // The source pixels are not looked at: the whole destination is painted with the mark of
      // black, 0xFF0000 for an image or 0xFF for graphics, so white parts of a picture are marked
      // as well.
      BRUSHOBJ black{RndB_MarkOfColour(0, state->map.flTranslation) & kWhite, nullptr, 0};
      PaintMap(state->map, pco, prclDest, &black, kMixCopyPen);
      state->map.flTranslation = 0;
    }
    state->bRecording = 0;
    return bResult;
  });
}

BOOL StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  PDEV* pdev = Rnd_PdevOfSurface(psoDest) ? Rnd_PdevOfSurface(psoDest) : Rnd_PdevOfSurface(psoSrc);
  return Record(pdev, [&](RendererStateB* state) {
    auto fn = Inner<decltype(&StretchBlt)>(pdev, RND_SLOT_STRETCH_BLT);
    const BOOL bResult =
        fn != nullptr && fn(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    // Nothing is stretched on the map: as in CopyBits the destination is painted with one mark,
    // and the mask, source rectangle and mode play no part.
    if (Replaying(state, bResult)) {
      Begin(state->map, ImageKind(psoSrc));
      BRUSHOBJ black{RndB_MarkOfColour(0, state->map.flTranslation) & kWhite, nullptr, 0};
      RECTL dest = prclDest != nullptr ? *prclDest : RECTL{};
      PaintMap(state->map, pco, prclDest != nullptr ? &dest : nullptr, &black, kMixCopyPen);
      state->map.flTranslation = 0;
    }
    state->bRecording = 0;
    return bResult;
  });
}

// A blit on the map: with the pattern and destination alone it is a paint; else the module's.
BOOL ReplayBlit(RendererStateB* state, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, ROP4 rop4) {
  // The ROP is reduced by the brush's real colour, but the drawing uses the brush turned into a
  // mark; reducing by the mark would choose the wrong half of the ROP.
  ColourUseMap& map = state->map;
  Begin(map, ImageKind(psoSrc));
  const DWORD colour = RndB_ReplayColour(pbo);
  bool bInverted = false;
  const BYTE rop3 = RndB_ReduceRop3(static_cast<BYTE>(rop4 & 0xFF), colour, &bInverted);
  if (bInverted) map.flColourUse |= kMarkInverted;
  BRUSHOBJ brush = ReplayBrush(map, pbo);
  BOOL bResult;
  DWORD dwMix = 0;
  // Many blits end as paints: SRCCOPY (0xCC) reduces to 0xF0, which is mix 13, and is painted as
  // 0x0D0D. What still depends on the source goes to the module's blit.
  if (RndB_Rop3AsMix(rop3, &dwMix)) {
    bResult = PaintMap(map, pco, prclTrg, &brush, static_cast<MIX>(dwMix | dwMix << 8));
  } else {
    auto blt = MapModule<BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                  BRUSHOBJ*, POINTL*, ROP4)>(map, MODE_ENTRY_BIT_BLT);
    // The same ROP3 stands in both halves of the ROP4, so the mask makes no difference to the
    // result.
    bResult = blt != nullptr && blt(&map.info, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, &brush, nullptr,
                                    static_cast<ROP4>(rop3 | rop3 << 8));
  }
  map.flTranslation = 0;
  return bResult;
}

BOOL BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
            POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  PDEV* pdev = Rnd_PdevOfSurface(psoTrg) ? Rnd_PdevOfSurface(psoTrg) : Rnd_PdevOfSurface(psoSrc);
  return Record(pdev, [&](RendererStateB* state) {
    auto fn = Inner<decltype(&BitBlt)>(pdev, RND_SLOT_BIT_BLT);
    const BOOL bResult =
        fn != nullptr && fn(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    // The map never fails a blit: the engine would draw it again.
    if (Replaying(state, bResult == TRUE) && psoTrg != nullptr && psoTrg->dhsurf != nullptr) {
      ReplayBlit(state, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, rop4);
    }
    state->bRecording = 0;
    return bResult;
  });
}

BOOL StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  PDEV* pdev = Rnd_PdevOfSurface(psoDest) ? Rnd_PdevOfSurface(psoDest) : Rnd_PdevOfSurface(psoSrc);
  return Record(pdev, [&](RendererStateB* state) {
    auto fn = Inner<decltype(&StretchBltROP)>(pdev, RND_SLOT_STRETCH_BLT_ROP);
    BOOL bResult = fn != nullptr && fn(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                                       iMode, pbo, rop4);
    if (Replaying(state, bResult)) {
      // The replay is a plain blit: it starts at the corner of the source rectangle and takes its
      // extent from the destination.
      POINTL ptlSrc = prclSrc != nullptr ? POINTL{prclSrc->left, prclSrc->top} : POINTL{0, 0};
      ReplayBlit(state, psoSrc, psoMask, pco, pxlo, prclDest, &ptlSrc, pptlMask, pbo, static_cast<ROP4>(rop4));
    }
    state->bRecording = 0;
    return bResult;
  });
}

// Reduces the foreground mix in the low byte and repeats it as the background mix, so 7 (XOR) with
// a white brush becomes 0x0606 and records an inversion.
MIX ReducedMix(ColourUseMap& map, MIX mix, const BRUSHOBJ* pbo) {
  bool bInverted = false;
  const DWORD colour = RndB_ReplayColour(pbo);
  const DWORD dwMix = RndB_ReduceMix(static_cast<BYTE>(mix & 0xFF), colour, &bInverted);
  if (bInverted) map.flColourUse |= kMarkInverted;
  return static_cast<MIX>(dwMix | dwMix << 8);
}

BOOL Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  PDEV* pdev = Rnd_PdevOfSurface(pso);
  return Record(pdev, [&](RendererStateB* state) {
    auto fn = Inner<decltype(&Paint)>(pdev, RND_SLOT_PAINT);
    const BOOL bResult = fn != nullptr && fn(pso, pco, pbo, pptlBrushOrg, mix);
    if (Replaying(state, bResult)) {
      Begin(state->map, 2);
      const MIX reduced = ReducedMix(state->map, mix, pbo);
      BRUSHOBJ brush = ReplayBrush(state->map, pbo);
      // No rectangle is passed, since a paint covers its clip.
      PaintMap(state->map, pco, nullptr, &brush, reduced);
      state->map.flTranslation = 0;
    }
    state->bRecording = 0;
    return bResult;
  });
}

BOOL StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                LINEATTRS* pla, MIX mix) {
  PDEV* pdev = Rnd_PdevOfSurface(pso);
  return Record(pdev, [&](RendererStateB* state) {
    auto fn = Inner<decltype(&StrokePath)>(pdev, RND_SLOT_STROKE_PATH);
    const BOOL bResult = fn != nullptr && fn(pso, ppo, pco, pxo, pbo, pptlBrushOrg, pla, mix);
    if (Replaying(state, bResult)) {
      Begin(state->map, 2);
      const MIX reduced = ReducedMix(state->map, mix, pbo);
      BRUSHOBJ brush = ReplayBrush(state->map, pbo);
      auto stroke = MapModule<decltype(&StrokePath)>(state->map, MODE_ENTRY_STROKE_PATH);
      // The inner stroke has already walked the path, so the enumeration is put back to its start;
      // otherwise the map's module might find no segments left.
      PATHOBJ_vEnumStart(ppo);
      if (stroke != nullptr) stroke(&state->map.info, ppo, pco, pxo, &brush, nullptr, pla, reduced);
      state->map.flTranslation = 0;
    }
    state->bRecording = 0;
    return bResult;
  });
}

BOOL FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG fl) {
  PDEV* pdev = Rnd_PdevOfSurface(pso);
  return Record(pdev, [&](RendererStateB* state) {
    auto fn = Inner<decltype(&FillPath)>(pdev, RND_SLOT_FILL_PATH);
    const BOOL bResult = fn != nullptr && fn(pso, ppo, pco, pbo, pptlBrushOrg, mix, fl);
    if (Replaying(state, bResult)) {
      Begin(state->map, 2);
      const MIX reduced = ReducedMix(state->map, mix, pbo);
      BRUSHOBJ brush = ReplayBrush(state->map, pbo);
      auto fill = MapModule<decltype(&FillPath)>(state->map, MODE_ENTRY_FILL_PATH);
      // Restarted for the same reason as in StrokePath: the inner fill has consumed the
      // enumeration.
      PATHOBJ_vEnumStart(ppo);
      if (fill != nullptr) fill(&state->map.info, ppo, pco, &brush, nullptr, reduced, fl);
      state->map.flTranslation = 0;
    }
    state->bRecording = 0;
    return bResult;
  });
}

// Declines every call without reaching the inner renderer or the map, so nothing is drawn or
// recorded by it.
BOOL StrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  return FALSE;
}

BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
             BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  PDEV* pdev = Rnd_PdevOfSurface(pso);
  return Record(pdev, [&](RendererStateB* state) {
    auto fn = Inner<decltype(&TextOut)>(pdev, RND_SLOT_TEXT_OUT);
    const BOOL bResult =
        fn != nullptr && fn(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    if (Replaying(state, bResult)) {
      Begin(state->map, 4);
      const MIX reduced = ReducedMix(state->map, mix, pboFore);
      BRUSHOBJ brush = ReplayBrush(state->map, pboFore);
      auto text = MapModule<decltype(&TextOut)>(state->map, MODE_ENTRY_TEXT_OUT);
      // The inner call has used up the glyph enumeration, so it starts over for the second
      // drawing.
      if (pstro != nullptr) STROBJ_vEnumStart(pstro);
      // The opaque rectangle and its brush are left out, so the background behind the text gets no
      // mark; the glyphs and the extra rectangles do. The foreground brush alone decides the
      // reduction.
      if (text != nullptr)
        text(&state->map.info, pstro, pfo, pco, prclExtra, nullptr, &brush, nullptr, pptlOrg, reduced);
      state->map.flTranslation = 0;
    }
    state->bRecording = 0;
    return bResult;
  });
}

// This and the three methods after it hand the call to the engine and make no replay. Drawing is
// recorded when the engine carries it out through the methods above, such as CopyBits or BitBlt.
BOOL AlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                BLENDOBJ* pBlendObj) {
  return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                    ULONG iTransColor, ULONG ulReserved) {
  return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
            POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
}

BOOL GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                  ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

BOOL Wrap(PDEV* pdev, RendererObject* object) {
  auto* inner = static_cast<RendererObject*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, kInnerObjectBytes));
  // Without room for the inner object the renderer stays a plain mode-module renderer.
  if (inner == nullptr) return TRUE;
  // The copy must be taken before the methods are replaced: it keeps the mode-module methods that
  // Inner calls. Taken afterwards, each method would call itself.
  std::memcpy(inner, object, sizeof(RendererObject));
  object->pInner = inner;
  // Starting from the object's present methods leaves those not assigned below as they were.
  RendererMethods methods = Rnd_MethodsOf(object);
  methods.init = AsEntry(Init);
  methods.enableSurface = AsEntry(EnableSurface);
  methods.disableSurface = AsEntry(DisableSurface);
  methods.startDoc = AsEntry(StartDoc);
  methods.startPage = AsEntry(StartPage);
  methods.nextBand = AsEntry(NextBand);
  methods.copyBits = AsEntry(CopyBits);
  methods.bitBlt = AsEntry(BitBlt);
  methods.paint = AsEntry(Paint);
  methods.strokePath = AsEntry(StrokePath);
  methods.fillPath = AsEntry(FillPath);
  methods.strokeAndFillPath = AsEntry(StrokeAndFillPath);
  methods.textOut = AsEntry(TextOut);
  methods.stretchBlt = AsEntry(StretchBlt);
  methods.stretchBltRop = AsEntry(StretchBltROP);
  methods.alphaBlend = AsEntry(AlphaBlend);
  methods.transparentBlt = AsEntry(TransparentBlt);
  methods.plgBlt = AsEntry(PlgBlt);
  methods.gradientFill = AsEntry(GradientFill);
  methods.eraseSurface = AsEntry(EraseSurface);
  methods.getAuxSurfaceInfo = AsEntry(GetAuxSurfaceInfo);
  methods.queryMemory = AsEntry(QueryMemory);
  Rnd_InstallMethods(object, methods);
  // The state block has to hold the map and bRecording behind the inner renderer's part; with the
  // old size StateOf would reach past its end.
  object->cbState = sizeof(RendererStateB);
  return TRUE;
}

const RendererClass kClassB = {nullptr, Wrap};

}  // namespace

const RendererClass* RndB_Class() { return &kClassB; }

DWORD RndB_ReplayColour(const BRUSHOBJ* pbo) {
  if (pbo == nullptr) return 0;
  // Gray is neither black nor white, so Choose takes its third branch for patterns. The raw
  // 0xFFFFFFFF would pass for white in RndB_MarkOfColour and leave patterned areas unmarked.
  return pbo->iSolidColor == kPatternBrush ? kPatternGray : pbo->iSolidColor;
}

DWORD RndB_MarkOfColour(DWORD dwColour, DWORD flTranslation) {
  // Tested before the flags, so white gives 0 for a converting brush too. The top byte is ignored:
  // 0x01FFFFFF is white as well.
  if ((dwColour & kWhite) == kWhite) return 0;
  if (flTranslation & kConvertingBrush) return 0xFFFFFFFF;
  return MarkOfFlags(flTranslation);
}

namespace {

// The two bits of a pen half reduced: constant, inversion or keeping.
enum HalfKind { kConstant, kInversion, kKeeping };
// Bit 0 is the result over a destination of 0 and bit 1 that over 1. So 1 swaps them, 2 keeps
// them, and 0 or 3 ignores the destination.
HalfKind Kind(DWORD bits) {
  if (bits == 0 || bits == 3) return kConstant;
  return bits == 1 ? kInversion : kKeeping;
}

// Picks the half of the operation that holds for the colour: the low half for black, the high one
// for white. For other colours it takes a half that alters the destination if there is one, so
// Choose(0xA, 5, gray, 0xA) gives 5.
DWORD Choose(DWORD dwLow, DWORD dwHigh, DWORD dwColour, DWORD dwKeep) {
  if ((dwColour & kWhite) == kWhite) return dwHigh;
  if ((dwColour & kWhite) == 0) return dwLow;
  return dwLow != dwKeep ? dwLow : dwHigh;
}

}  // namespace

DWORD RndB_ReduceMix(BYTE bMix, DWORD dwColour, bool* pbInverted) {
  // Mixes count from 1, so subtracting 1 gives the truth table, low two bits for pen 0 and the
  // next two for pen 1. Mix 7 gives 6: black keeps (2), white inverts (1). Mix 0 wraps to 15, the
  // same as mix 16.
  const DWORD t = static_cast<DWORD>((bMix - 1) & 0xF);
  const DWORD bits = Choose(t & 3, (t >> 2) & 3, dwColour, 2);
  switch (Kind(bits)) {
    case kConstant: return kMixCopy;
    // The flag is set here but not cleared on the other paths, so the caller must start it at
    // false.
    case kInversion: *pbInverted = true; return kMixInvert;
    default: return kMixKeep;
  }
}

BYTE RndB_ReduceRop3(BYTE bRop3, DWORD dwColour, bool* pbInverted) {
  // The low nibble is the result for pattern 0, the high one for pattern 1. 0xA is the nibble that
  // keeps the destination for both source values.
  const DWORD nibble = Choose(bRop3 & 0xF, bRop3 >> 4, dwColour, 0xA);
  DWORD low = 0, high = 0;
  // Each pass handles one source value. A constant result becomes the pattern (0 in the low
  // nibble, 3 in the high), so the mark is drawn there; inversion and keeping are written alike
  // into both nibbles.
  for (DWORD half = 0; half < 2; ++half) {
    const DWORD bits = (nibble >> (2 * half)) & 3;
    DWORD l, h;
    switch (Kind(bits)) {
      case kConstant: l = 0, h = 3; break;
      case kInversion: *pbInverted = true, l = h = 1; break;
      default: l = h = 2; break;
    }
    low |= l << (2 * half);
    high |= h << (2 * half);
  }
  // 0x88 (SRCAND) gives low 8 and high 0xB, so 0xB8: the mark where the source is 0, the
  // destination where it is 1. White with 0x5A gives 0x55, a pure inversion.
  return static_cast<BYTE>(high << 4 | low);
}

BOOL RndB_Rop3AsMix(BYTE bRop3, DWORD* pdwMix) {
  // Only the ROP3s that ignore the source are mixes.
  const DWORD mix = MixOfRop3(bRop3);
  // Zero stands for no matching mix; *pdwMix is then left as the caller set it.
  if (mix == 0) return FALSE;
  *pdwMix = mix;
  return TRUE;
}
