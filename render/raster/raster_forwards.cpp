// The raster half of each drawing slot pair: the call is recorded as a raster-path call (so that
// the core's brush realisation asks the renderer), the page transform's wrappers are replaced by
// the objects they wrap, and the renderer's method of the operation draws it. The call record is
// restored whatever the method answers.
#include "render/raster/raster_forwards.h"

#include "contracts/device/call_record.h"
#include "contracts/services/gdi_services_interface.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "render/geometry/page_transform_services.h"
#include "render/raster/raster_services.h"
#include "render/raster/renderer_object.h"

namespace {

// These numbers go into the call record; the renderer's method is picked separately by its
// RND_SLOT_ index, so both must name the same operation in each function below.
constexpr DWORD kDdiTextOut = 23;
constexpr DWORD kDdiBitBlt = 18;
constexpr DWORD kDdiCopyBits = 19;
constexpr DWORD kDdiStretchBlt = 20;
constexpr DWORD kDdiStrokePath = 14;
constexpr DWORD kDdiFillPath = 15;
constexpr DWORD kDdiStrokeAndFillPath = 16;
constexpr DWORD kDdiPaint = 17;
constexpr DWORD kDdiLineTo = 31;
constexpr DWORD kDdiStretchBltROP = 69;
constexpr DWORD kDdiAlphaBlend = 71;
constexpr DWORD kDdiGradientFill = 68;
constexpr DWORD kDdiTransparentBlt = 74;
constexpr DWORD kDdiPlgBlt = 70;

template <typename T>
T* Original(PDEV* pdev, T* object) {
  // A null object stays null without asking the transform service, so an absent mask or clip needs
  // no check by the callers.
  return object != nullptr ? RndXf_Original(pdev, object) : nullptr;
}

// The renderer's method for a slot with the call's (already unwrapped) arguments; a device
// without a renderer, or a renderer without the method, draws nothing and says so.
template <typename... Args>
BOOL CallMethod(PDEV* pdev, DWORD iSlot, Args... args) {
  // The method's type is built from the deduced argument types, so each argument must have exactly
  // the type and place the method declares: a plain int where it expects a ULONG compiles and then
  // calls through the wrong signature. pdev only finds the renderer and is not handed on.
  auto method = EntryAs<BOOL (*)(Args...)>(Rnd_Method(Rnd_Object(pdev), iSlot));
  return method != nullptr ? method(args...) : FALSE;
}

// Records the call with the arguments as the engine gave them, runs the body, restores.
template <typename Body, typename... Args>
BOOL Forward(PDEV* pdev, DWORD iDdi, Body&& body, Args... args) {
  // Refused before the push, so there is no record to restore.
  if (pdev == nullptr) return FALSE;
  // Each call holds its own saved record, so calls nested inside the body restore theirs first.
  DdiCallRecord* saved = RndSvc_DdiRecPush(pdev, iDdi, DDIREC_PATH_RASTER, args...);
  // The body must report failure by its result, as only its normal return reaches the pop.
  const BOOL bResult = body();
  RndSvc_DdiRecPop(pdev, saved);
  return bResult;
}

}  // namespace

// The arguments go to Forward as they came, for the record, while the lambda unwraps the surface,
// string, font and clip for the method. Because this happens inside the lambda, it runs after the
// record is pushed. Rectangles, brushes and the origin are passed on unchanged.
BOOL Rdr_TextOut(PDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                 RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  return Forward(
      pdev, kDdiTextOut,
      [&] {
        return CallMethod(pdev, RND_SLOT_TEXT_OUT, Original(pdev, pso), Original(pdev, pstro), Original(pdev, pfo),
                          Original(pdev, pco), prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
      },
      pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

// Target, source, mask and clip are unwrapped; a blit without source or mask keeps its null
// pointers. The translation and both brush arguments reach the method as given.
BOOL Rdr_BitBlt(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  return Forward(
      pdev, kDdiBitBlt,
      [&] {
        return CallMethod(pdev, RND_SLOT_BIT_BLT, Original(pdev, psoTrg), Original(pdev, psoSrc),
                          Original(pdev, psoMask), Original(pdev, pco), pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                          pptlBrush, rop4);
      },
      psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

// With neither mask nor brush, two surfaces and the clip are all there is to unwrap.
BOOL Rdr_CopyBits(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                  POINTL* pptlSrc) {
  return Forward(
      pdev, kDdiCopyBits,
      [&] {
        return CallMethod(pdev, RND_SLOT_COPY_BITS, Original(pdev, psoDest), Original(pdev, psoSrc),
                          Original(pdev, pco), pxlo, prclDest, pptlSrc);
      },
      psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

// The colour adjustment, halftone origin, rectangles and iMode pass through; no scaling is worked
// out here, that is left to the method.
BOOL Rdr_StretchBlt(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode) {
  return Forward(
      pdev, kDdiStretchBlt,
      [&] {
        return CallMethod(pdev, RND_SLOT_STRETCH_BLT, Original(pdev, psoDest), Original(pdev, psoSrc),
                          Original(pdev, psoMask), Original(pdev, pco), pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                          pptlMask, iMode);
      },
      psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

// The transform is unwrapped along with the surface, path and clip, since a stroking method such
// as RndE_StrokePath takes it as an argument of its own.
BOOL Rdr_StrokePath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                    POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  return Forward(
      pdev, kDdiStrokePath,
      [&] {
        return CallMethod(pdev, RND_SLOT_STROKE_PATH, Original(pdev, pso), Original(pdev, ppo), Original(pdev, pco),
                          Original(pdev, pxo), pbo, pptlBrushOrg, plineattrs, mix);
      },
      pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

// A fill has no transform to unwrap. The options come last, after the mix, in the order
// RndD_FillPath declares.
BOOL Rdr_FillPath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                  FLONG flOptions) {
  return Forward(
      pdev, kDdiFillPath,
      [&] {
        return CallMethod(pdev, RND_SLOT_FILL_PATH, Original(pdev, pso), Original(pdev, ppo), Original(pdev, pco), pbo,
                          pptlBrushOrg, mix, flOptions);
      },
      pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

// One record and one method call cover both halves. The stroke brush precedes the line attributes
// and the fill brush follows them; both have the same type, so swapping them would compile
// unnoticed.
BOOL Rdr_StrokeAndFillPath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                           FLONG flOptions) {
  return Forward(
      pdev, kDdiStrokeAndFillPath,
      [&] {
        return CallMethod(pdev, RND_SLOT_STROKE_AND_FILL_PATH, Original(pdev, pso), Original(pdev, ppo),
                          Original(pdev, pco), Original(pdev, pxo), pboStroke, plineattrs, pboFill, pptlBrushOrg,
                          mixFill, flOptions);
      },
      pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
}

// There is no path or rectangle: the clip alone says what area is painted.
BOOL Rdr_Paint(PDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  return Forward(
      pdev, kDdiPaint,
      [&] {
        return CallMethod(pdev, RND_SLOT_PAINT, Original(pdev, pso), Original(pdev, pco), pbo, pptlBrushOrg, mix);
      },
      pso, pco, pbo, pptlBrushOrg, mix);
}

BOOL Rdr_LineTo(PDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                RECTL* prclBounds, MIX mix) {
  // The engine breaks the line into calls of the other raster slots.
  return Forward(
      pdev, kDdiLineTo,
      [&] {
        // The wrappers are not replaced here: the engine gets the objects as they came, and the
        // slots it calls unwrap them. Those nested calls push their own records over this one.
        // Without the services interface the result is FALSE.
        GdiServicesInterface* gdi = pdev->pGdiServices;
        return gdi != nullptr && gdi->entries.pfnEngLineTo(gdi, pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
      },
      pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

// Extends the stretch's argument list with the brush and rop4 at the end. rop4 is a DWORD, as in
// RndD_StretchBltROP, and that type goes into the method pointer.
BOOL Rdr_StretchBltROP(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  return Forward(
      pdev, kDdiStretchBltROP,
      [&] {
        return CallMethod(pdev, RND_SLOT_STRETCH_BLT_ROP, Original(pdev, psoDest), Original(pdev, psoSrc),
                          Original(pdev, psoMask), Original(pdev, pco), pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                          pptlMask, iMode, pbo, rop4);
      },
      psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
}

// The blend object and the translation are neither unwrapped nor read here.
BOOL Rdr_AlphaBlend(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                    RECTL* prclSrc, BLENDOBJ* pBlendObj) {
  return Forward(
      pdev, kDdiAlphaBlend,
      [&] {
        return CallMethod(pdev, RND_SLOT_ALPHA_BLEND, Original(pdev, psoDest), Original(pdev, psoSrc),
                          Original(pdev, pco), pxlo, prclDest, prclSrc, pBlendObj);
      },
      psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

// There is no source surface, as the colours come from the vertices. How pMesh is to be read
// depends on ulMode, so the two must reach the method together; nMesh counts mesh elements, not
// bytes.
BOOL Rdr_GradientFill(PDEV* pdev, SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                      PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  return Forward(
      pdev, kDdiGradientFill,
      [&] {
        return CallMethod(pdev, RND_SLOT_GRADIENT_FILL, Original(pdev, psoDest), Original(pdev, pco), pxlo, pVertex,
                          nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
      },
      psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

// The transparent colour passes through uninterpreted, and the reserved value is kept because the
// method's signature includes it.
BOOL Rdr_TransparentBlt(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                        RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
  return Forward(
      pdev, kDdiTransparentBlt,
      [&] {
        return CallMethod(pdev, RND_SLOT_TRANSPARENT_BLT, Original(pdev, psoDst), Original(pdev, psoSrc),
                          Original(pdev, pco), pxlo, prclDst, prclSrc, iTransColor, ulReserved);
      },
      psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

// The target is given by the fixed-point corners in pptfx and not by a rectangle; prcl is the
// source rectangle and pptl the mask's origin.
BOOL Rdr_PlgBlt(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  return Forward(
      pdev, kDdiPlgBlt,
      [&] {
        return CallMethod(pdev, RND_SLOT_PLG_BLT, Original(pdev, psoTrg), Original(pdev, psoSrc),
                          Original(pdev, psoMsk), Original(pdev, pco), pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl,
                          iMode);
      },
      psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
}
