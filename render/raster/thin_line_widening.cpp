// Thin lines on a renderer that prints at a line scale: a line narrower than the scale's
// minimum is drawn as a geometric line of the minimum width, its clip widened by as much, and
// the engine callbacks told the extent while it is drawn.
#include <cmath>
#include <vector>

#include "contracts/device/pdev.h"
#include "contracts/function_cast.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/page_module_methods.h"
#include "render/raster/per_call_colour.h"

namespace {

// Sends a stroke to the ordinary stroke function unless it is thinner than the renderer's line
// scale allows. RndE_LineMinimum turns that scale into a minimum width in the path's units, and
// RndE_StrokePath then draws a widened copy of the line attributes through the module's stroke
// entry. A widened clip and the widening fields in the renderer state last only for that call.
// They are put back before the stroke is recorded with the caller's own brush and attributes.
constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kPatternBrush = 0xFFFFFFFF;
constexpr FLOAT kScaleSpread = 3.0f;
constexpr FLOAT kCosmeticStyleUnit = 12.0f;
constexpr DWORD kStyleOnStack = 8;

}  // namespace

// Returns the minimum width and the factor from path units to device units. A line scale of 6
// under a uniform scale of 2 gives {3, 2}. A rotation, a shear or a too uneven scale gives a
// minimum of 0, so the stroke is left to the ordinary path.
RndLineMinimum RndE_LineMinimum(FLOAT eLineScale, XFORMOBJ* pxo) {
  if (pxo == nullptr) return {eLineScale, 1.0f};
  XFORML xform{};
  switch (XFORMOBJ_iGetXform(pxo, &xform)) {
    case GX_IDENTITY:
    case GX_OFFSET: return {eLineScale, 1.0f};
    case GX_SCALE: {
      if (xform.eM11 != 0.0f && std::fabs(std::fabs(xform.eM11) - std::fabs(xform.eM22)) < kScaleSpread) {
        const FLOAT k = (std::fabs(xform.eM11) + std::fabs(xform.eM22)) / 2.0f;
        return {eLineScale / k, k};
      }
      return {0.0f, 1.0f};
    }
    default: return {0.0f, 1.0f};
  }
}

BOOL RndE_StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                     LINEATTRS* plineattrs, MIX mix) {
  PDEV* pdev = Rnd_PdevOfSurface(pso);
  auto* state = reinterpret_cast<RendererStateA*>(Rnd_State(pdev));
  const FLOAT s = state != nullptr ? state->head.eLineScale : 0.0f;
  if (state == nullptr || plineattrs == nullptr || s == 0.0f || (plineattrs->fl & LA_ALTERNATE)) {
    return RndD_StrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
  }
  const RndLineMinimum minimum = RndE_LineMinimum(s, pxo);
  const bool bGeometric = (plineattrs->fl & LA_GEOMETRIC) != 0;
  const FLOAT width = bGeometric ? plineattrs->elWidth.e : static_cast<FLOAT>(plineattrs->elWidth.l) / minimum.eScale;
  if (width >= minimum.eMinimum) return RndD_StrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);

  auto fn = state->apfnModule != nullptr ? EntryAs<decltype(&RndE_StrokePath)>(state->apfnModule[QRD_ENTRY_STROKE_PATH])
                                         : nullptr;
  if (fn == nullptr) return FALSE;
  LINEATTRS wide = *plineattrs;
  wide.fl |= LA_GEOMETRIC;
  wide.iJoin = JOIN_BEVEL;
  wide.iEndCap = ENDCAP_BUTT;
  wide.elWidth.e = minimum.eMinimum;
  // Half the added width, counted in sixteenths of a pixel and rounded up to whole pixels. Minimum
  // 3, width 0.5 and factor 2 give 8 * 2.5 * 2 = 40, and (15 + 40) / 16 = 3.
  const LONG e = (15 + static_cast<LONG>(8.0f * (minimum.eMinimum - width) * minimum.eScale)) / 16;
  Rnd_OpenBrushColor(state->pCallbacks, pbo);
  const bool bWidenClip = pco != nullptr && pco->iDComplexity != DC_COMPLEX;
  const RECTL rclSaved = bWidenClip ? pco->rclBounds : RECTL{};
  const BYTE bModeSaved = bWidenClip ? pco->iMode : 0;
  if (bWidenClip) {
    pco->rclBounds = {rclSaved.left - e, rclSaved.top - e, rclSaved.right + e, rclSaved.bottom + e};
    pco->iMode = 0;
  }
  FLOAT_LONG aStyle[kStyleOnStack];
  std::vector<FLOAT_LONG> heapStyle;
  if (plineattrs->pstyle != nullptr && plineattrs->cstyle > 0) {
    FLOAT_LONG* style = aStyle;
    if (plineattrs->cstyle > kStyleOnStack) {
      heapStyle.resize(plineattrs->cstyle);
      style = heapStyle.data();
    }
    for (ULONG i = 0; i < plineattrs->cstyle; ++i) {
      FLOAT v;
      if (!bGeometric) {
        v = static_cast<FLOAT>(plineattrs->pstyle[i].l) * kCosmeticStyleUnit / minimum.eScale;
      } else {
        v = plineattrs->pstyle[i].e;
        // The caps that reached past the dash ends are now butt caps, so even entries gain the
        // width and odd ones lose it. At width 2, entries 5 and 3 become 7 and 1.
        if (plineattrs->iEndCap != ENDCAP_BUTT) v = (i % 2 == 0) ? v + width : std::max(0.0f, v - width);
      }
      style[i].e = v;
    }
    wide.pstyle = style;
  }
  BRUSHOBJ copy{};
  BRUSHOBJ* pboDrawn = pbo;
  // White keeps its colour; other solid colours are drawn black through a copy, because the
  // recording still needs the caller's brush.
  if (state->bBlackMarking && pbo != nullptr && pbo->iSolidColor != kPatternBrush &&
      (pbo->iSolidColor & kWhite) != kWhite) {
    copy = *pbo;
    copy.iSolidColor = 0;
    pboDrawn = &copy;
  }
  state->head.bWidening = 1;
  state->head.lWideningExtent = e;
  const BOOL bResult = fn(pso, ppo, pco, pxo, pboDrawn, pptlBrushOrg, &wide, mix);
  state->head.bWidening = 0;
  state->head.lWideningExtent = 0;
  if (bWidenClip) {
    pco->rclBounds = rclSaved;
    pco->iMode = bModeSaved;
  }
  if (bResult) Rnd_RecordStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
  Rnd_CloseColor(state->pCallbacks);
  return bResult;
}
