/*
 * Provides the interface object and its entry table through which a caller reaches the engine's
 * clip, font, path, string, transform and drawing functions. A template wraps each forwarded
 * function in one that takes the interface object first and drops it, so the remaining arguments
 * reach the engine unchanged. Three entries are written by hand: the release, the source-area
 * answer and the bitmap erase. The table is constant and shared, while each interface object
 * belongs to whoever asked for it.
 */
#include "support/render/engine_gdi_services.h"

#include "plat/engine.h"
#include "plat/engine_draw.h"
#include "plat/engine_services.h"

namespace rendertest {

namespace {

template <auto EngineFn>
struct Direct;

// Takes the result and argument types from the engine function's own type, so a wrapper put in a
// slot of another signature does not compile.
template <typename R, typename... A, R (*EngineFn)(A...)>
struct Direct<EngineFn> {
  static R Call(GDIIF, A... args) { return EngineFn(args...); }
};

// Deletes the object itself, so self must come from new, as NewEngineGdiServices makes it, and
// must not be used afterwards.
void Release(GDIIF self) { delete self; }

BOOL NoSourceArea(GDIIF, SURFOBJ*, RECTL*) { return FALSE; }

BOOL EraseBitmap(GDIIF, SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  // Tested before the engine is called: a null surface or one that is not a bitmap is refused with
  // FALSE.
  if (pso == nullptr || pso->iType != STYPE_BITMAP) return FALSE;
  return EngEraseSurface(pso, prcl, iColor);
}

// The entries are matched by position with the fields of GdiServicesEntries. Two of the same
// signature could change places and still compile, so keep the order when editing.
const GdiServicesEntries kEntries = {
    Release,
    Direct<CLIPOBJ_cEnumStart>::Call,
    Direct<CLIPOBJ_bEnum>::Call,
    Direct<CLIPOBJ_ppoGetPath>::Call,
    Direct<FONTOBJ_cGetAllGlyphHandles>::Call,
    Direct<FONTOBJ_cGetGlyphs>::Call,
    Direct<FONTOBJ_pifi>::Call,
    Direct<FONTOBJ_pvTrueTypeFontFile>::Call,
    Direct<FONTOBJ_pxoGetXform>::Call,
    Direct<FONTOBJ_vGetInfo>::Call,
    Direct<FONTOBJ_pfdg>::Call,
    Direct<FONTOBJ_pQueryGlyphAttrs>::Call,
    Direct<PATHOBJ_vEnumStart>::Call,
    Direct<PATHOBJ_bEnum>::Call,
    Direct<PATHOBJ_vEnumStartClipLines>::Call,
    Direct<PATHOBJ_bEnumClipLines>::Call,
    Direct<PATHOBJ_vGetBounds>::Call,
    Direct<STROBJ_vEnumStart>::Call,
    Direct<STROBJ_bEnum>::Call,
    Direct<STROBJ_dwGetCodePage>::Call,
    Direct<STROBJ_bEnumPositionsOnly>::Call,
    Direct<STROBJ_bGetAdvanceWidths>::Call,
    NoSourceArea,
    Direct<XFORMOBJ_iGetXform>::Call,
    Direct<XFORMOBJ_bApplyXform>::Call,
    Direct<XFORMOBJ_iGetXform>::Call,
    Direct<EngPlgBlt>::Call,
    Direct<EngStretchBltROP>::Call,
    Direct<EngAlphaBlend>::Call,
    Direct<EngGradientFill>::Call,
    Direct<EngTransparentBlt>::Call,
    Direct<EngLockSurface>::Call,
    Direct<EngUnlockSurface>::Call,
    Direct<EngDeletePath>::Call,
    Direct<EngBitBlt>::Call,
    Direct<EngStretchBlt>::Call,
    Direct<EngCopyBits>::Call,
    Direct<EngTextOut>::Call,
    Direct<EngStrokePath>::Call,
    Direct<EngFillPath>::Call,
    Direct<EngStrokeAndFillPath>::Call,
    Direct<EngLineTo>::Call,
    Direct<EngPaint>::Call,
    Direct<EngCreateBitmap>::Call,
    Direct<EngDeleteSurface>::Call,
    EraseBitmap,
};

}  // namespace

const GdiServicesEntries* EngineGdiServices() { return &kEntries; }

GdiServicesInterface* NewEngineGdiServices(PDEV* pdev) { return new GdiServicesInterface{kEntries, pdev}; }

}  // namespace rendertest
