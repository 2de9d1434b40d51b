// The fourteen drawing entry points. None draws: each checks what only it must check and passes
// the call through the gate to its slot pair.
#include <tuple>

#include "core/gate/ddi_guard.h"
#include "core/drawing/drawing_gate.h"
#include "plat/codepage.h"
#include "plat/spooler.h"
#include "plat/wstring.h"
#include "core/device/pdev_lifecycle.h"
#include "core/services/service_functions.h"
#include "core/callrecord/call_recording.h"

namespace {

// Passes the engine's drawing calls to the device's slots, each body under a guard whose fallback
// result is FALSE. The usual path is DDI_Gate: it checks the device, runs an optional step before
// the pre-hook and another after it, then calls the slot and the post-hook. Those steps receive
// the gate's own copies of the arguments by reference, so what they change reaches the slot.
// Copies first sort out which surface is the device, and gradient fills enter the gate in two
// stages to check their mesh in between.
constexpr LONG kLargeTextPoints = 100;
constexpr UINT kCodePageJapanese = 932;

// Stands in for a missing colour adjustment.
const COLORADJUSTMENT kDefaultColourAdjustment = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

template <class Body>
BOOL Guarded(LPCWSTR pszName, Body&& body) {
  return DDI_Guarded<BOOL>(pszName, FALSE, body);
}

// On the vector path a stretch is always halftoned.
struct HalftoneOnVectorPath {
  // Finds iMode by position: index 10, counted from the destination surface as 0. Both stretch
  // entries agree up to there; a new argument in front of it would make this overwrite the wrong
  // one.
  template <class... A>
  void operator()(PDEV* pdev, A&... args) const {
    if (pdev->wRenderPath == 1) return;
    auto& mode = std::get<10>(std::tie(args...));
    // Set before the pre-hook, so the call record and the slot both see HALFTONE.
    mode = HALFTONE;
  }
};

struct DefaultColourAdjustment {
  // Runs after the pre-hook, which therefore still sees the engine's null; the slot and the
  // post-hook see the default.
  template <class... A>
  void operator()(PDEV*, A&... args) const {
    auto& pca = std::get<5>(std::tie(args...));
    // The cast only satisfies the slot's signature. The object is constant and shared by all
    // calls, so a slot must not write through it.
    if (pca == nullptr) pca = const_cast<COLORADJUSTMENT*>(&kDefaultColourAdjustment);
  }
};

// Text of 100 points or more on a colour device is coloured like graphics.
struct ReclassifyLargeText {
  // Has to run after the pre-hook, because that is where the call is classified; set earlier, the
  // class would be overwritten.
  template <class... A>
  void operator()(PDEV* pdev, A&... args) const {
    if (!pdev->bColor || GetACP() == kCodePageJapanese) return;
    FONTOBJ* pfo = std::get<2>(std::tie(args...));
    const auto* devmode = static_cast<const DEVMODEW*>(pdev->pDevmode);
    // Negative print qualities are symbolic grades, not dots per inch, and zero cannot be divided
    // by; the text then keeps its class.
    if (devmode == nullptr || devmode->dmPrintQuality <= 0) return;
    // Rounded to the nearest point: 99.6 points is a 100-point font.
    LONG lPixels = 0;
    // At 600 dots per inch, 830 pixels give 830 * 72 / 600 = 99.6, rounded to 100, and count as
    // large; 829 give 99.48, rounded to 99, and do not.
    if (DdiRec_TextEmPixels(pdev, pfo, &lPixels) && MulDiv(lPixels, 72, devmode->dmPrintQuality) >= kLargeTextPoints) {
      pdev->CallRecord.objectClass = DDIREC_CLASS_GRAPHICS;
    }
  }
};

// The result can be null, so callers must test it before use.
PDEV* PdevOfSurface(SURFOBJ* pso) {
  auto* pdev = pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
  return PDEV_HasSignatures(pdev) ? pdev : nullptr;
}

// A copy that only the raster path can make: raster slot 5 between the hooks.
BOOL RasterCopy(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                POINTL* pptlSrc) {
  // Slots come in pairs, vector first, so + 1 picks the raster one.
  auto slot = EntryAs<BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*)>(
      pdev->slots.apfnSlot[GFX_COPYBITS + 1]);
  // A missing slot counts as success with nothing drawn, as in the gate.
  if (slot == nullptr) return TRUE;
  // Holds the addresses of the parameters, not their values, so what a pre-hook replaces is what
  // the slot receives. The order must stay that of DrvCopyBits.
  void* const ppArgs[] = {&psoDest, &psoSrc, &pco, &pxlo, &prclDest, &pptlSrc};
  // DDI_GateEnter does this for other calls. A flag left by an earlier call would make
  // DDI_RunPreHook report a failure that is not its own.
  DDI_ClearAllocFailure(pdev);
  if (!DDI_RunPreHook(pdev, INDEX_DrvCopyBits, ppArgs)) return FALSE;
  // Code running under the slot reads this to tell the paths apart; the default brush realisation
  // does so to choose the renderer.
  pdev->dwDrawingPath = 1;
  BOOL bResult = slot(pdev, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  // Runs even when the slot fails, since it releases what the pre-hook made.
  if (pdev->pfnCallRecordEnd != nullptr) pdev->pfnCallRecordEnd(pdev, INDEX_DrvCopyBits, ppArgs);
  return bResult;
}

BOOL CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  // A null source counts as a bitmap, so the branch below can read psoSrc without a test.
  const bool bSourceIsBitmap = psoSrc == nullptr || psoSrc->iType == STYPE_BITMAP;
  if (!bSourceIsBitmap) {
    // Reading back from the device.
    PDEV* pdev = PdevOfSurface(psoDest);
    // A source that is a device surface with a device handle decides, even over a valid
    // destination: if its signatures do not match, the call fails and does not fall back.
    if (psoSrc->iType == STYPE_DEVICE && psoSrc->dhpdev != nullptr) pdev = PdevOfSurface(psoSrc);
    if (pdev == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // What the vector device shows is white paper.
    if (pdev->wRenderPath == 0) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
    return RasterCopy(pdev, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  }
  // The destination is no device surface here. Only a raster device may draw on such a surface,
  // and its dhpdev must still lead to that device.
  if (psoDest == nullptr || psoDest->iType != STYPE_DEVICE) {
    PDEV* pdev = PdevOfSurface(psoDest);
    if (pdev == nullptr || pdev->wRenderPath == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return RasterCopy(pdev, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  }
  return DDI_Gate(INDEX_DrvCopyBits, GFX_COPYBITS, DDI_NoAdjust{}, DDI_NoAdjust{}, psoDest, psoSrc, pco, pxlo, prclDest,
                  pptlSrc);
}

}  // namespace

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  return Guarded(u"DrvTextOut", [&]() -> BOOL {
    // The gate checks only the surface, so the string and the font are tested here, before the
    // hooks and the size measurement use them.
    if (pso == nullptr || pstro == nullptr || pfo == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return DDI_Gate(INDEX_DrvTextOut, GFX_TEXTOUT, DDI_NoAdjust{}, ReclassifyLargeText{}, pso, pstro, pfo, pco,
                    prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  });
}

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  return Guarded(u"DrvBitBlt", [&] {
    // The gate derives the slot's function type from these arguments. Changing a type or the order
    // still compiles but calls the slot with the wrong signature.
    return DDI_Gate(INDEX_DrvBitBlt, GFX_BITBLT, DDI_NoAdjust{}, DDI_NoAdjust{}, psoTrg, psoSrc, psoMask, pco, pxlo,
                    prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  });
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  return Guarded(u"DrvCopyBits", [&] { return CopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc); });
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  // Takes the body, a filter that reports the exception under this entry's name, and a handler
  // that supplies the result.
  return XlTryExcept(
      [&] {
        return DDI_Gate(INDEX_DrvStretchBlt, GFX_STRETCHBLT, HalftoneOnVectorPath{}, DefaultColourAdjustment{}, psoDest,
                        psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
      },
      [](EXCEPTION_POINTERS* pointers) { return CFG_ReportException(pointers, u"DrvStretchBlt"); },
      [psoDest]() -> BOOL {
        // The body's device pointer is out of reach here, so it is looked up again from the
        // surface.
        if (PDEV* pdev = PdevOfSurface(psoDest)) SVC_RestoreLastError(pdev);
        return FALSE;
      });
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  return Guarded(u"DrvStretchBltROP", [&] {
    // The brush and the rop4 come after iMode, so the positions used by the two adjusting steps
    // still fit.
    return DDI_Gate(INDEX_DrvStretchBltROP, GFX_STRETCHBLTROP, HalftoneOnVectorPath{}, DefaultColourAdjustment{},
                    psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
  });
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  return Guarded(u"DrvStrokePath", [&] {
    return DDI_Gate(INDEX_DrvStrokePath, GFX_STROKEPATH, DDI_NoAdjust{}, DDI_NoAdjust{}, pso, ppo, pco, pxo, pbo,
                    pptlBrushOrg, plineattrs, mix);
  });
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  return Guarded(u"DrvFillPath", [&] {
    return DDI_Gate(INDEX_DrvFillPath, GFX_FILLPATH, DDI_NoAdjust{}, DDI_NoAdjust{}, pso, ppo, pco, pbo, pptlBrushOrg,
                    mix, flOptions);
  });
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  return Guarded(u"DrvStrokeAndFillPath", [&] {
    return DDI_Gate(INDEX_DrvStrokeAndFillPath, GFX_STROKEANDFILLPATH, DDI_NoAdjust{}, DDI_NoAdjust{}, pso, ppo, pco,
                    pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
  });
}

BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  return Guarded(u"DrvPaint", [&] {
    return DDI_Gate(INDEX_DrvPaint, GFX_PAINT, DDI_NoAdjust{}, DDI_NoAdjust{}, pso, pco, pbo, pptlBrushOrg, mix);
  });
}

BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
  return Guarded(u"DrvLineTo", [&] {
    // The coordinates travel by value, so a hook that changes them alters the gate's copies and
    // not the caller's.
    return DDI_Gate(INDEX_DrvLineTo, GFX_LINETO, DDI_NoAdjust{}, DDI_NoAdjust{}, pso, pco, pbo, x1, y1, x2, y2,
                    prclBounds, mix);
  });
}

BOOL DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj) {
  return Guarded(u"DrvAlphaBlend", [&] {
    return DDI_Gate(INDEX_DrvAlphaBlend, GFX_ALPHABLEND, DDI_NoAdjust{}, DDI_NoAdjust{}, psoDest, psoSrc, pco, pxlo,
                    prclDest, prclSrc, pBlendObj);
  });
}

BOOL DrvGradientFill(SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  return Guarded(u"DrvGradientFill", [&]() -> BOOL {
    BOOL bResult = FALSE;
    // Entered by hand so that an aborted or suppressed device answers first: while drawing is
    // suppressed, even an empty mesh returns TRUE.
    PDEV* pdev = DDI_GateEnter(pso, &bResult);
    if (pdev == nullptr) return bResult;
    // The modes run from 0 to GRADIENT_FILL_TRIANGLE, which is 2, so 3 and above are refused along
    // with empty or missing arrays.
    if (pVertex == nullptr || pMesh == nullptr || nVertex == 0 || nMesh == 0 || ulMode > GRADIENT_FILL_TRIANGLE) {
      SVC_RestoreLastError(pdev);
      return FALSE;
    }
    return DDI_GateDispatch(pdev, INDEX_DrvGradientFill, GFX_GRADIENTFILL, DDI_NoAdjust{}, DDI_NoAdjust{}, pso, pco,
                            pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
  });
}

BOOL DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                       ULONG iTransColor, ULONG ulReserved) {
  return Guarded(u"DrvTransparentBlt", [&] {
    return DDI_Gate(INDEX_DrvTransparentBlt, GFX_TRANSPARENTBLT, DDI_NoAdjust{}, DDI_NoAdjust{}, psoDst, psoSrc, pco,
                    pxlo, prclDst, prclSrc, iTransColor, ulReserved);
  });
}

BOOL DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  return Guarded(u"DrvPlgBlt", [&] {
    // Unlike the stretch entries, this passes the mode and a null colour adjustment on as the
    // engine gave them.
    return DDI_Gate(INDEX_DrvPlgBlt, GFX_PLGBLT, DDI_NoAdjust{}, DDI_NoAdjust{}, psoTrg, psoSrc, psoMsk, pco, pxlo, pca,
                    pptlBrushOrg, pptfx, prcl, pptl, iMode);
  });
}
