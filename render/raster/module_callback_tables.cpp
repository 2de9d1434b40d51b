/*
 * Builds, serves and frees two function tables attached to a module callback set, through which a
 * rendering module reaches an image-resampling service and the engine's object functions. Image
 * entries go from the set to its slot and on to the service, and fail quietly when a link is
 * absent. Engine entries mostly forward straight to the engine, but path bounds and clip
 * enumeration are altered while the renderer state says a line is being widened. The build
 * functions must run before the module uses the entries, and each free function needs the heap its
 * table came from.
 */
#include "render/raster/module_callback_tables.h"

#include <cstring>

#include "contracts/device/pdev.h"
#include "render/raster/raster_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/driver_services.h"
#include "contracts/services/service_objects.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "render/raster/renderer_object.h"

namespace {

constexpr LONGLONG kEnlargeDivisor = 110;
constexpr LONGLONG kSmallestSource = 5;
// Positions in the service's own entry list, not in ImageCallbackTable: there, the begin step at
// service position 1 is reached through apfn[0].
constexpr unsigned kImageRelease = 0;
constexpr unsigned kImageBegin = 1;
constexpr unsigned kImageQuery = 2;
constexpr unsigned kImageStep = 3;
constexpr unsigned kImageEnd = 4;
constexpr LONG kFixUnit = 16;
constexpr ULONG kComplexClip = DC_COMPLEX;

// The signature is checked before the PDEV is taken, so a pointer to something other than a
// callback set yields null instead of a stray pointer.
PDEV* PdevOf(const ModuleCallbackSet* set) {
  return set != nullptr && set->dwSignature == CB_SET_SIGNATURE ? set->pdev : nullptr;
}

ImageServiceSlot* SlotOf(const ModuleCallbackSet* set) {
  if (PdevOf(set) == nullptr || set->pImage == nullptr) return nullptr;
  return static_cast<ImageCallbackTable*>(set->pImage)->pSlot;
}

// A non-null result also proves that slot and slot->pService are non-null, which is why callers
// test only the function before using both. F must match the real signature of entry i, since the
// cast cannot check it.
template <typename F>
F ServiceEntry(const ImageServiceSlot* slot, unsigned i) {
  if (slot == nullptr || !slot->bEnabled || slot->pService == nullptr) return nullptr;
  return EntryAs<F>(EntryAt(slot->pService, i));
}

// The flag is read at each call, so switching widening on or off takes effect at the module's next
// request without rebuilding the table.
const RendererStateHead* Widening(const ModuleCallbackSet* set) {
  const RendererStateHead* state = Rnd_State(PdevOf(set));
  return state != nullptr && state->bWidening ? state : nullptr;
}

// The engine services of the table, each with the set first.
VOID PathEnumStart(ModuleCallbackSet*, PATHOBJ* ppo) { PATHOBJ_vEnumStart(ppo); }
// These forwarders leave the set unused and unchecked; it is there so that the entries share one
// calling form.
BOOL PathEnum(ModuleCallbackSet*, PATHOBJ* ppo, PATHDATA* ppd) { return PATHOBJ_bEnum(ppo, ppd); }
VOID PathEnumStartClipLines(ModuleCallbackSet*, PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla) {
  PATHOBJ_vEnumStartClipLines(ppo, pco, pso, pla);
}
BOOL PathEnumClipLines(ModuleCallbackSet*, PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl) {
  return PATHOBJ_bEnumClipLines(ppo, cb, pcl);
}
PVOID BrushGetRbrush(ModuleCallbackSet*, BRUSHOBJ* pbo) { return BRUSHOBJ_pvGetRbrush(pbo); }
PVOID BrushAllocRbrush(ModuleCallbackSet*, BRUSHOBJ* pbo, ULONG cj) { return BRUSHOBJ_pvAllocRbrush(pbo, cj); }
ULONG ClipEnumStart(ModuleCallbackSet*, CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  return CLIPOBJ_cEnumStart(pco, bAll, iType, iDirection, cLimit);
}
VOID StrEnumStart(ModuleCallbackSet*, STROBJ* pstro) { STROBJ_vEnumStart(pstro); }
BOOL StrEnum(ModuleCallbackSet*, STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  return STROBJ_bEnum(pstro, pc, ppgpos);
}
ULONG XlateColour(ModuleCallbackSet*, XLATEOBJ* pxlo, ULONG iColor) { return XLATEOBJ_iXlate(pxlo, iColor); }
ULONG* XlateVector(ModuleCallbackSet*, XLATEOBJ* pxlo) { return XLATEOBJ_piVector(pxlo); }
ULONG FontGetGlyphs(ModuleCallbackSet*, FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  return FONTOBJ_cGetGlyphs(pfo, iMode, cGlyph, phg, ppvGlyph);
}
PATHOBJ* ClipGetPath(ModuleCallbackSet*, CLIPOBJ* pco) { return CLIPOBJ_ppoGetPath(pco); }
IFIMETRICS* FontIfi(ModuleCallbackSet*, FONTOBJ* pfo) { return FONTOBJ_pifi(pfo); }
ULONG XlateGetPalette(ModuleCallbackSet*, XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  return XLATEOBJ_cGetPalette(pxlo, iPal, cPal, pPal);
}
ULONG XformGetXform(ModuleCallbackSet*, XFORMOBJ* pxo, XFORML* pxform) { return XFORMOBJ_iGetXform(pxo, pxform); }
BOOL XformApply(ModuleCallbackSet*, XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  return XFORMOBJ_bApplyXform(pxo, iMode, cPoints, pvIn, pvOut);
}
XFORMOBJ* FontGetXform(ModuleCallbackSet*, FONTOBJ* pfo) { return FONTOBJ_pxoGetXform(pfo); }

}  // namespace

// Adding half the divisor makes the integer division round to nearest. For d 1000, s 100, r 600 it
// is (30000 + 200000) / 60000 = 3; for d 300 it is 90000 / 60000 = 1, which is returned as 2. A
// source or render value of zero or less gives 0 and avoids dividing by zero.
LONGLONG Rnd_EnlargementFactor(LONGLONG d, LONGLONG s, LONGLONG r) {
  if (s <= 0 || r <= 0) return 0;
  LONGLONG f = (s * r / 2 + d * 200) / (s * r);
  if (f == 1) return 2;
  const LONGLONG t = d * 200 / r;
  if ((f + 1) * s - t < t - f * s) ++f;
  return f;
}

BOOL ImgCb_Build(HANDLE hHeap, ModuleCallbackSet* set, DWORD dwEngineCallbackFlag) {
  PDEV* pdev = PdevOf(set);
  if (pdev == nullptr) return FALSE;
  auto* table = static_cast<ImageCallbackTable*>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, sizeof(ImageCallbackTable)));
  auto* slot = static_cast<ImageServiceSlot*>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, sizeof(ImageServiceSlot)));
  // Either both blocks exist or neither is kept, so the set never points to a half-built pair.
  if (table == nullptr || slot == nullptr) {
    if (table != nullptr) HeapFree(hHeap, 0, table);
    if (slot != nullptr) HeapFree(hHeap, 0, slot);
    return FALSE;
  }
  table->ulVersion = CB_IMAGE_TABLE_VERSION;
  table->pSlot = slot;
  // Attached before the flag is tested, so a FALSE return from here on can still leave a table for
  // ImgCb_Free. With the flag off, the zeroed memory leaves the entries null and the slot
  // disabled.
  set->pImage = table;
  if (!dwEngineCallbackFlag) return FALSE;
  slot->bEnabled = 1;
  table->apfn[0] = AsEntry(ImgCb_PrepareScale);
  table->apfn[1] = AsEntry(ImgCb_Call2);
  table->apfn[2] = AsEntry(ImgCb_Call3);
  table->apfn[3] = AsEntry(ImgCb_Call4);
  // The slot is already enabled here, but ServiceEntry also requires pService, so a failed query
  // that leaves it null keeps the entries inactive.
  return RndSvc_QueryInterface(pdev, QIF_IMAGE_SCALING, &slot->pService);
}

void ImgCb_Free(HANDLE hHeap, ModuleCallbackSet* set) {
  if (set == nullptr || set->pImage == nullptr) return;
  auto* table = static_cast<ImageCallbackTable*>(set->pImage);
  // The order runs from the inside out: the service is released through its own entry, then the
  // slot that holds it, then the table that holds the slot. Release does not depend on bEnabled.
  if (ImageServiceSlot* slot = table->pSlot) {
    if (slot->pService != nullptr) {
      if (auto release = EntryAs<void (*)(PVOID)>(EntryAt(slot->pService, kImageRelease))) release(slot->pService);
    }
    HeapFree(hHeap, 0, slot);
  }
  HeapFree(hHeap, 0, table);
  // Clearing the pointer makes a second call harmless.
  set->pImage = nullptr;
}

BOOL ImgCb_PrepareScale(ModuleCallbackSet* set, const SIZEL* psizlSrc, const SIZEL* psizlDst, SIZEL* psizlOut,
                        DWORD cBitsPerPixel) {
  ImageServiceSlot* slot = SlotOf(set);
  auto begin = ServiceEntry<LONG (*)(PVOID, const SIZEL*, const SIZEL*, ULONG, ULONG, ULONG, ULONG)>(slot, kImageBegin);
  if (begin == nullptr || psizlSrc == nullptr || psizlDst == nullptr || psizlOut == nullptr) return FALSE;
  const LONGLONG r = RndSvc_GetRenderValue(set->pdev);
  const LONGLONG sw = psizlSrc->cx, sh = psizlSrc->cy, dw = psizlDst->cx, dh = psizlDst->cy;
  // Sources under 5 x 5 and a render value of nothing have no enlargement (nor a division).
  if (r <= 0 || sw < kSmallestSource || sh < kSmallestSource) return FALSE;
  // Both sides are whole quotients. With a render value of 600 the limit is 600 / 110 = 5, so 100
  // to 499 pixels gives 4 and is refused, while 100 to 500 passes. Both axes must reach the limit.
  if (dw / sw < r / kEnlargeDivisor || dh / sh < r / kEnlargeDivisor) return FALSE;
  // Each axis gets its own factor. For 100 to 500 at 600 it is 2, and the output size becomes 100
  // * 2 - 1 = 199.
  const LONGLONG fx = Rnd_EnlargementFactor(dw, sw, r), fy = Rnd_EnlargementFactor(dh, sh, r);
  *psizlOut = {static_cast<LONG>(sw * fx - 1), static_cast<LONG>(sh * fy - 1)};
  // The output size must be filled in before this call, because the service receives it as its
  // target size. The fourth argument is whole bytes per pixel, so depths under 8 bits pass 0.
  begin(slot->pService, psizlSrc, psizlOut, cBitsPerPixel / 8, cBitsPerPixel, 0, 2);
  return TRUE;
}

// Arguments pass through uninterpreted. A result of 0 may come from the service or mean that it is
// unavailable.
ULONG_PTR ImgCb_Call2(ModuleCallbackSet* set, ULONG_PTR a, ULONG_PTR b, ULONG_PTR c, ULONG_PTR d) {
  ImageServiceSlot* slot = SlotOf(set);
  auto fn = ServiceEntry<ULONG_PTR (*)(PVOID, ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG_PTR)>(slot, kImageQuery);
  return fn != nullptr ? fn(slot->pService, a, b, c, d) : 0;
}

ULONG_PTR ImgCb_Call3(ModuleCallbackSet* set, ULONG_PTR a, ULONG_PTR b) {
  ImageServiceSlot* slot = SlotOf(set);
  auto fn = ServiceEntry<ULONG_PTR (*)(PVOID, ULONG_PTR, ULONG_PTR)>(slot, kImageStep);
  return fn != nullptr ? fn(slot->pService, a, b) : 0;
}

ULONG_PTR ImgCb_Call4(ModuleCallbackSet* set) {
  ImageServiceSlot* slot = SlotOf(set);
  auto fn = ServiceEntry<ULONG_PTR (*)(PVOID)>(slot, kImageEnd);
  return fn != nullptr ? fn(slot->pService) : 0;
}

BOOL EngCb_Build(HANDLE hHeap, ModuleCallbackSet* set) {
  if (set == nullptr) return FALSE;
  auto* table = static_cast<EngineCallbackTable*>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, sizeof(EngineCallbackTable)));
  // Stored before the null test, so a failed allocation leaves pEngine null and EngCb_Free has
  // nothing to do. An earlier table must be freed first, as its pointer is overwritten here.
  set->pEngine = table;
  if (table == nullptr) return FALSE;
  table->ulVersion = CB_ENGINE_TABLE_VERSION;
  // A module finds these by position, so the order is part of the interface and must not change.
  // The array size rejects extra entries at compile time, but a dropped one would silently become
  // null.
  const PFN entries[CB_ENGINE_ENTRY_COUNT] = {
      AsEntry(EngCb_PathGetBounds), AsEntry(PathEnumStart),  AsEntry(PathEnum),         AsEntry(PathEnumStartClipLines),
      AsEntry(PathEnumClipLines),   AsEntry(BrushGetRbrush), AsEntry(BrushAllocRbrush), AsEntry(ClipEnumStart),
      AsEntry(EngCb_ClipEnum),      AsEntry(StrEnumStart),   AsEntry(StrEnum),          AsEntry(XlateColour),
      AsEntry(XlateVector),         AsEntry(FontGetGlyphs),  AsEntry(ClipGetPath),      AsEntry(FontIfi),
      AsEntry(XlateGetPalette),     AsEntry(XformGetXform),  AsEntry(XformApply),       AsEntry(FontGetXform),
  };
  std::memcpy(table->apfn, entries, sizeof(entries));
  table->ulEnd = 0;
  return TRUE;
}

void EngCb_Free(HANDLE hHeap, ModuleCallbackSet* set) {
  if (set == nullptr || set->pEngine == nullptr) return;
  HeapFree(hHeap, 0, set->pEngine);
  set->pEngine = nullptr;
}

VOID EngCb_PathGetBounds(ModuleCallbackSet* set, PATHOBJ* ppo, RECTFX* prcfx) {
  PATHOBJ_vGetBounds(ppo, prcfx);
  if (const RendererStateHead* state = Widening(set); state != nullptr && prcfx != nullptr) {
    // The extent is in pixels and the bounds are in sixteenths: an extent of 2 moves each edge
    // outwards by 32 units.
    const LONG grow = kFixUnit * state->lWideningExtent;
    prcfx->xLeft -= grow;
    prcfx->yTop -= grow;
    prcfx->xRight += grow;
    prcfx->yBottom += grow;
  }
}

// While a thin line is drawn widened, a simple clip gives its bounds whole: the widened line
// must not be cut at the original clip rectangle.
BOOL EngCb_ClipEnum(ModuleCallbackSet* set, CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  const BOOL bMore = CLIPOBJ_bEnum(pco, cj, pul);
  // The buffer holds a count followed by rectangles. The first one is overwritten only if the
  // engine returned at least one and the buffer has room for the count and a rectangle; the count
  // and the return value stay as the engine gave them. Complex clips keep their pieces, since
  // their bounds would cover areas outside the clip.
  if (Widening(set) != nullptr && pco != nullptr && pco->iDComplexity != kComplexClip && pul != nullptr &&
      cj >= sizeof(ULONG) + sizeof(RECTL) && pul[0] != 0) {
    std::memcpy(pul + 1, &pco->rclBounds, sizeof(RECTL));
  }
  return bMore;
}
