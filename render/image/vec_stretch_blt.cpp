// StretchBlt and StretchBltROP on the vector path: the ROP4 decides between nothing, a brush
// fill and an image; what cannot be printed so goes to the engine's own stretch.
#include "contracts/rop3.h"
#include "render/image/image_filter_chain.h"
#include "render/image/image_formats.h"
#include "render/image/vec_blits.h"

namespace {

constexpr DWORD kDdiStretchBlt = 20;
constexpr DWORD kDdiStretchBltROP = 69;
constexpr ROP4 kRopSourceCopy = 0xCCCC;
// The low byte is the foreground ROP3, used where the mask is 1, and the high byte the background
// ROP3, used where it is 0. So 0xAACC copies the source under set mask bits and leaves the page
// under clear ones.
constexpr ROP4 kRopMaskedSourceCopy = 0xAACC;
constexpr DWORD kRop3Destination = 0xAA;
constexpr DWORD kSlotFillArea = 39;

using PFN_FillSlot = BOOL (*)(PDEV*, CLIPOBJ*, RECTL*, BRUSHOBJ*, POINTL*, DWORD, LONG);

// FALSE when the fill slot is empty. The slot takes a mix rather than a ROP3, hence the
// conversion.
BOOL Fill(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD bkMode, DWORD rop3) {
  auto fill = Vec_Slot<PFN_FillSlot>(pdev, kSlotFillArea);
  return fill != nullptr && fill(pdev, pco, prcl, pbo, pptlBrush, bkMode, Vec_Rop3ToMix(rop3));
}

}  // namespace

namespace {

// Picks the route for one image: the ROP stage, slot 43 directly, or the page's first filter
// stage. A mask counts only if the two ROP bytes differ: 0xCCCC with a mask is a plain copy, while
// 0xAACC is masked.
BOOL SendImage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, VecColourBlock* color,
               RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               VecImageBlock* block) {
  using PFN_ImageSlot = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, VecColourBlock*, RECTL*, RECTL*,
                                 POINTL*, BRUSHOBJ*, POINTL*, VecImageBlock*);
  using PFN_ChainSlot = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, VecColourBlock*, RECTL*, RECTL*,
                                 POINTL*, BRUSHOBJ*, POINTL*, VecImageBlock*, DWORD, PFN);
  auto chain = Vec_Slot<PFN_ChainSlot>(pdev, 45);
  const DWORD stages = pdev->Drawing.cFilterStages;
  const DWORD firstKind = stages > 0 ? pdev->Drawing.aFilterStages[0].iKind : 0;
  const bool masked = psoMask != nullptr && block != nullptr && (block->rop4 & 0xFF) != ((block->rop4 >> 8) & 0xFF);
  // A chain that already begins with a ROP stage skips this branch and is entered through its own
  // first stage below.
  if (masked && firstKind != kImgStageRop && firstKind != kImgStageRopFirst) {
    // The image writer draws no mask: the ROP stage splits the masked ROP4 into plain passes,
    // also on a page whose chain has no stage of its own.
    return chain != nullptr && chain(pdev, psoDst, psoSrc, psoMask, pco, color, prclDst, prclSrc, pptlMask, pbo,
                                     pptlBrush, block, kImgStageRop, pdev->slots.apfnSlot[43]);
  }
  if (stages == 0) {
    auto image = Vec_Slot<PFN_ImageSlot>(pdev, 43);
    return image != nullptr &&
           image(pdev, psoDst, psoSrc, psoMask, pco, color, prclDst, prclSrc, pptlMask, pbo, pptlBrush, block);
  }
  const ImageFilterStage& first = pdev->Drawing.aFilterStages[0];
  return chain != nullptr && chain(pdev, psoDst, psoSrc, psoMask, pco, color, prclDst, prclSrc, pptlMask, pbo,
                                   pptlBrush, block, first.iKind, first.pfnNext);
}

}  // namespace

// The clip may be narrowed here but prclDst is passed on unchanged, so the scale from source to
// destination stays the same. With a page 5000 wide and a destination from -100 to 5100, the clip
// becomes 0 to 5000 and the image is still placed from -100.
BOOL Vec_SendBlitImage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                       VecColourBlock* color, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                       POINTL* pptlBrush, VecImageBlock* block) {
  if (prclDst == nullptr) return FALSE;
  CLIPOBJ* pageClip = nullptr;
  if ((pco == nullptr || pco->iDComplexity == DC_TRIVIAL) && psoDst != nullptr) {
    // Under a trivial clip the image writer takes the whole destination; one reaching past the
    // page is cut to the page instead, so that the writer scales only what can be printed.
    RECTL d = *prclDst;
    // Only the copy is normalised; a mirrored destination reaches the writer with its edges in the
    // caller's order.
    RectNormalize(&d);
    const RECTL surface{0, 0, psoDst->sizlBitmap.cx, psoDst->sizlBitmap.cy};
    if (d.left < surface.left || d.top < surface.top || d.right > surface.right || d.bottom > surface.bottom) {
      // Wholly off the page or empty: there is nothing to print, and TRUE keeps the callers from
      // repeating the call through the engine.
      if (!RectIntersect(&d, &surface) || d.left >= d.right || d.top >= d.bottom) return TRUE;
      pageClip = EngCreateClip();
      if (pageClip == nullptr) {
        Vec_SetOutOfMemory(pdev);
        return FALSE;
      }
      // DC_RECT makes rclBounds the whole clip region, so no further rectangles need to be listed.
      pageClip->iDComplexity = DC_RECT;
      pageClip->iFComplexity = FC_RECT;
      pageClip->rclBounds = d;
      pco = pageClip;
    }
  }
  const BOOL result =
      SendImage(pdev, psoDst, psoSrc, psoMask, pco, color, prclDst, prclSrc, pptlMask, pbo, pptlBrush, block);
  // The clip made above belongs to this call and is freed whether or not the image was sent; the
  // caller's own clip is left alone.
  if (pageClip != nullptr) EngDeleteClip(pageClip);
  return result;
}

// Tries the image path first and falls back to the engine's stretch on any failure. iMode is only
// recorded with the call; the engine is asked for HALFTONE instead.
BOOL Vec_StretchBlt(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode) {
  if (pdev == nullptr) return FALSE;
  DdiCallRecord* saved = Vec_Push(pdev, kDdiStretchBlt, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                  prclSrc, pptlMask, static_cast<ULONG>(iMode));
  BOOL result = FALSE;
  // A format size of 0 means that the source cannot be sent under the device's capabilities, so
  // the image path is skipped.
  const bool sendable = psoSrc != nullptr && prclDest != nullptr && prclSrc != nullptr &&
                        Vec_SourceFormatBits(pdev->DevInfo.flGraphicsCaps2, psoSrc->iBitmapFormat) != 0;
  if (sendable) {
    VecImageBlock block{sizeof(VecImageBlock),
                        kDdiStretchBlt,
                        psoMask != nullptr ? kRopMaskedSourceCopy : kRopSourceCopy,
                        0,
                        0,
                        0,
                        0,
                        0};
    VecColourBlock color{1, pxlo, nullptr};
    result = Vec_SendBlitImage(pdev, psoDest, psoSrc, psoMask, pco, &color, prclDest, prclSrc, pptlMask, nullptr,
                               pptlHTOrg, &block);
  }
  // Reached for an unsendable source as well as for a failed send. The engine runs while the call
  // record is still pushed, so Vec_Pop has to come after it.
  if (!result) {
    if (GDIIF gdi = Vec_Gdi(pdev)) {
      result = gdi->entries.pfnEngStretchBlt(gdi, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                             prclSrc, pptlMask, HALFTONE);
    }
  }
  Vec_Pop(pdev, saved);
  return result;
}

// Sorts the ROP4 into nothing, a fill or an image. For example, 0xAAAA succeeds at once, 0xF0F0
// fills with the brush, 0xCCCC sends the image, and 0xAAF0 without a mask fills with F0 alone.
BOOL Vec_StretchBltROP(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  if (pdev == nullptr) return FALSE;
  const DWORD fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  DdiCallRecord* saved = Vec_Push(pdev, kDdiStretchBltROP, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg,
                                  prclDest, prclSrc, pptlMask, static_cast<ULONG>(iMode), pbo, rop4);
  bool image = false;
  BOOL result = FALSE;
  // With equal bytes the mask has no say in the result, so the ROP3 alone decides.
  if (fg == bg) {
    if (fg == kRop3Destination) {
      result = TRUE;
    } else if (Rop3UsesSource(fg)) {
      image = true;
    } else {
      result = prclDest != nullptr && Fill(pdev, pco, prclDest, pbo, pptlHTOrg, VEC_BK_OPAQUE, fg);
    }
  } else if (psoMask != nullptr || Rop3UsesSource(fg)) {
    image = true;
  } else {
    // Without a mask only the foreground ROP applies.
    result = prclDest != nullptr && Fill(pdev, pco, prclDest, pbo, pptlHTOrg, VEC_BK_TRANSPARENT, fg);
  }
  // If a pointer is missing or the format is unsupported, result stays FALSE and the call goes on
  // to the fallback below.
  if (image && psoSrc != nullptr && prclDest != nullptr && prclSrc != nullptr &&
      Vec_SourceFormatBits(pdev->DevInfo.flGraphicsCaps2, psoSrc->iBitmapFormat) != 0) {
    // The full ROP4 travels in the block, because SendImage compares its two bytes to see whether
    // the mask matters.
    VecImageBlock block{sizeof(VecImageBlock), kDdiStretchBltROP, rop4, 0, 0, 0, 0, 0};
    VecColourBlock color{1, pxlo, nullptr};
    result = Vec_SendBlitImage(pdev, psoDest, psoSrc, psoMask, pco, &color, prclDest, prclSrc, pptlMask, pbo, pptlHTOrg,
                               &block);
  }
  // Here the record is popped before the engine is called, unlike in Vec_StretchBlt.
  Vec_Pop(pdev, saved);
  if (result) return TRUE;
  // Only a ROP that reads the pattern is held back, and only while the flag is 0. A failed 0xAACC
  // goes straight to the engine, while a failed 0xF0F0 first sets the flag and returns FALSE.
  if ((Rop3UsesPattern(fg) || Rop3UsesPattern(bg)) && pdev->bBrushRealised == 0) {
    // The brush may not be realised yet: the engine's repeat of the call goes to its own stretch.
    pdev->bBrushRealised = 1;
    return FALSE;
  }
  GDIIF gdi = Vec_Gdi(pdev);
  return gdi != nullptr && gdi->entries.pfnEngStretchBltROP(gdi, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg,
                                                            prclDest, prclSrc, pptlMask, HALFTONE, pbo, rop4);
}
