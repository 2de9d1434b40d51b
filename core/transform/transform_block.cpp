/*
 * Builds and frees a heap block whose call table holds, for each pair, an engine function and its
 * transform-aware counterpart. XF_Create fills the pairs by index from two parallel arrays, the
 * one below and the one XF_TransformColumn returns, and sets iColumn to the engine column.
 * Creation and release both use the driver heap, and the caller owns the block in between.
 */
#include "core/transform/transform_block.h"

#include "contracts/function_cast.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"

namespace {

template <typename F>
PFN Entry(F fn) {
  return AsEntry(fn);
}

// The position is the pair number, so an entry may move only together with its partner in the
// transform column. XFORMOBJ_iGetXform stands at 21 and again at 23 because the other column has
// two different functions there.
const PFN kEngineColumn[GDI_CALL_PAIRS] = {
    Entry(CLIPOBJ_cEnumStart),
    Entry(CLIPOBJ_bEnum),
    Entry(CLIPOBJ_ppoGetPath),
    Entry(FONTOBJ_cGetAllGlyphHandles),
    Entry(FONTOBJ_cGetGlyphs),
    Entry(FONTOBJ_pifi),
    Entry(FONTOBJ_pvTrueTypeFontFile),
    Entry(FONTOBJ_pxoGetXform),
    Entry(FONTOBJ_vGetInfo),
    Entry(FONTOBJ_pfdg),
    Entry(FONTOBJ_pQueryGlyphAttrs),
    Entry(PATHOBJ_vEnumStart),
    Entry(PATHOBJ_bEnum),
    Entry(PATHOBJ_vEnumStartClipLines),
    Entry(PATHOBJ_bEnumClipLines),
    Entry(PATHOBJ_vGetBounds),
    Entry(STROBJ_vEnumStart),
    Entry(STROBJ_bEnum),
    Entry(STROBJ_dwGetCodePage),
    Entry(STROBJ_bEnumPositionsOnly),
    Entry(STROBJ_bGetAdvanceWidths),
    Entry(XFORMOBJ_iGetXform),
    Entry(XFORMOBJ_bApplyXform),
    Entry(XFORMOBJ_iGetXform),
    Entry(EngPlgBlt),
    Entry(EngStretchBltROP),
    Entry(EngAlphaBlend),
    Entry(EngGradientFill),
    Entry(EngTransparentBlt),
    Entry(EngLockSurface),
    Entry(EngUnlockSurface),
    Entry(EngDeletePath),
    Entry(EngBitBlt),
    Entry(EngStretchBlt),
    Entry(EngCopyBits),
    Entry(EngTextOut),
    Entry(EngStrokePath),
    Entry(EngFillPath),
    Entry(EngStrokeAndFillPath),
    Entry(EngLineTo),
    Entry(EngPaint),
    Entry(EngCreateBitmap),
    Entry(EngDeleteSurface),
    Entry(EngEraseSurface),
};

}  // namespace

const PFN* XF_EngineColumn() { return kEngineColumn; }

BOOL XF_Create(TransformBlock** ppBlock) {
  if (ppBlock == nullptr) return FALSE;
  *ppBlock = nullptr;
  auto* block = static_cast<TransformBlock*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(TransformBlock)));
  if (block == nullptr) return FALSE;
  const PFN* transform = XF_TransformColumn();
  for (DWORD i = 0; i < GDI_CALL_PAIRS; ++i) {
    block->calls.aPairs[i].pfnEngine = kEngineColumn[i];
    block->calls.aPairs[i].pfnTransform = transform[i];
  }
  block->calls.iColumn = GDI_COLUMN_ENGINE;
  *ppBlock = block;
  return TRUE;
}

BOOL XF_Destroy(TransformBlock* pBlock) {
  if (pBlock != nullptr) HeapFree(QIF_DriverHeap(), 0, pBlock);
  return TRUE;
}
