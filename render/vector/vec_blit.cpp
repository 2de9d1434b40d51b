// BitBlt and CopyBits on the vector path: the ROP4 decides between a brush fill and an image;
// images go to the image writer slot, or through the page's image filter chain.
#include "contracts/services/clip_rect_list.h"
#include "contracts/rop3.h"
#include "render/vector/vec_layer.h"

namespace {

// Turns bit-block transfers into brush fills or images and falls back to the engine when neither
// can be sent. Vec_CopyBits enters through the BitBlt slot as a plain source copy; Vec_BitBlt
// records the call, works out the source rectangle and lets Decide choose by ROP4. Vec_SendImage
// then prepares clip, brush and ROP through slot 44 before it draws, and Vec_SetupImageState has
// the signature of that slot. The image block carries the ROP between these steps, and each pushed
// call record must be popped before its function returns.
constexpr DWORD kDdiBitBlt = 18;
constexpr DWORD kDdiCopyBits = 19;
constexpr DWORD kDdiStretchBlt = 20;
constexpr DWORD kDdiStretchBltROP = 69;
constexpr DWORD kDdiAlphaBlend = 71;
constexpr DWORD kDdiTransparentBlt = 74;
constexpr ROP4 kRopSourceCopy = 0xCCCC;
constexpr ROP4 kRopSourceOverDest = 0xCCAA;
// ROP3 0xCA takes the source where the pattern bit is 1 and keeps the destination where it is 0.
constexpr ROP4 kRopSourceOverPattern = 0xCACA;
constexpr ROP4 kRopDestination = 0xAAAA;
constexpr DWORD kStretchHalftoneMode = 3;

// Accepts edges in either order: left 10 and right 4 give a width of 6.
LONG Width(const RECTL& r) { return r.right > r.left ? r.right - r.left : r.left - r.right; }
LONG Height(const RECTL& r) { return r.bottom > r.top ? r.bottom - r.top : r.top - r.bottom; }

bool ImageDdi(DWORD iDdi) {
  return iDdi == kDdiBitBlt || iDdi == kDdiStretchBlt || iDdi == kDdiStretchBltROP || iDdi == kDdiAlphaBlend ||
         iDdi == kDdiTransparentBlt;
}

using PFN_ImageSlot = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, VecColourBlock*, RECTL*, RECTL*, POINTL*,
                               BRUSHOBJ*, POINTL*, VecImageBlock*);
using PFN_FilterSlot = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, VecColourBlock*, RECTL*, RECTL*, POINTL*,
                                BRUSHOBJ*, POINTL*, VecImageBlock*, DWORD, PFN);
using PFN_FillSlot = BOOL (*)(PDEV*, CLIPOBJ*, RECTL*, BRUSHOBJ*, POINTL*, DWORD, LONG);
using PFN_SetupSlot = BOOL (*)(PDEV*, SURFOBJ*, CLIPOBJ*, VecColourBlock*, RECTL*, BRUSHOBJ*, POINTL*, VecImageBlock*,
                               BOOL*);
using PFN_SelectClipSlot = BOOL (*)(PDEV*, CLIPOBJ*, RECTL*, RECTL*, BOOL*);
using PFN_DrawImage = BOOL (*)(PDEV*, SURFOBJ*, VecColourBlock*, PVOID, RECTL*, RECTL*, RECTL*);
using PFN_BitBltSlot = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                BRUSHOBJ*, POINTL*, ROP4);

// Bundles the arguments of one blit for the helpers. block and color point at locals of
// Vec_BitBlt, so a Blit must not outlive that call. A const Blit still allows changes to the
// block, and Decide relies on this to replace the ROP.
struct Blit {
  PDEV* pdev;
  SURFOBJ* psoTrg;
  SURFOBJ* psoSrc;
  SURFOBJ* psoMask;
  CLIPOBJ* pco;
  RECTL* prclTrg;
  RECTL* prclSrc;
  POINTL* pptlMask;
  BRUSHOBJ* pbo;
  POINTL* pptlBrush;
  VecImageBlock* block;
  VecColourBlock* color;
};

BOOL SendImage(const Blit& b) {
  PDEV* pdev = b.pdev;
  // Without filter stages the image goes straight to the image slot. Otherwise the chain slot gets
  // the same arguments plus the kind and next function of the first stage. An empty slot counts as
  // failure, which leads Vec_BitBlt towards its fallback.
  if (pdev->Drawing.cFilterStages == 0) {
    auto image = Vec_Slot<PFN_ImageSlot>(pdev, 43);
    return image != nullptr && image(pdev, b.psoTrg, b.psoSrc, b.psoMask, b.pco, b.color, b.prclTrg, b.prclSrc,
                                     b.pptlMask, b.pbo, b.pptlBrush, b.block);
  }
  auto chain = Vec_Slot<PFN_FilterSlot>(pdev, 45);
  const ImageFilterStage& first = pdev->Drawing.aFilterStages[0];
  return chain != nullptr && chain(pdev, b.psoTrg, b.psoSrc, b.psoMask, b.pco, b.color, b.prclTrg, b.prclSrc,
                                   b.pptlMask, b.pbo, b.pptlBrush, b.block, first.iKind, first.pfnNext);
}

BOOL Fill(const Blit& b, DWORD bkMode, DWORD rop3) {
  auto fill = Vec_Slot<PFN_FillSlot>(b.pdev, 39);
  return fill != nullptr && fill(b.pdev, b.pco, b.prclTrg, b.pbo, b.pptlBrush, bkMode, Vec_Rop3ToMix(rop3));
}

// The decision table of a ROP4; *handled is false where nothing may be sent.
BOOL Decide(const Blit& b, ROP4 rop4) {
  // The low byte is the foreground ROP3 and the next byte the background one: 0xCCAA gives fg 0xAA
  // and bg 0xCC.
  const DWORD fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  if (fg == bg) {
    // 0xAA keeps the destination, so success is reported with nothing sent.
    if (fg == 0xAA) return TRUE;
    // Equal halves need no mask. 0xF0F0 ignores the source and becomes an opaque fill, while
    // 0xCCCC reads it and becomes an image.
    if (!Rop3UsesSource(fg)) return Fill(b, VEC_BK_OPAQUE, fg);
    return SendImage(b);
  }
  if (b.psoMask == nullptr) {
    // A background of 0xAA leaves those pixels alone, so 0xAAF0 is a fill with transparent
    // background.
    if (bg == 0xAA && !Rop3UsesSource(fg)) return Fill(b, VEC_BK_TRANSPARENT, fg);
    // With a brush colour available and no mask, 0xCCAA is the one mixed ROP accepted here, and it
    // is sent as 0xCACA. Others return FALSE so that the caller can retry or fall back.
    if (b.pbo != nullptr && Vec_GetBrushColor(b.pdev, b.pbo) != 0xFFFFFFFF) {
      if (rop4 != kRopSourceOverDest) return FALSE;
      b.block->rop4 = kRopSourceOverPattern;
      return SendImage(b);
    }
  }
  return SendImage(b);
}

}  // namespace

BOOL Vec_BitBlt(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (prclTrg == nullptr) return FALSE;
  GDIIF gdi = Vec_Gdi(pdev);
  RECTL source{};
  RECTL* prclSrc = nullptr;
  if (pptlSrc != nullptr) {
    // The area recorded for the source surface is preferred, then the one for the mask. Failing
    // both, the rectangle takes the target's size: a source point of (5, 7) and a 100 by 50 target
    // give {5, 7, 105, 57}.
    const bool recorded =
        gdi != nullptr && ((psoSrc != nullptr && gdi->entries.pfnGetSourceArea(gdi, psoSrc, &source)) ||
                           (psoMask != nullptr && gdi->entries.pfnGetSourceArea(gdi, psoMask, &source)));
    if (!recorded) {
      source = {pptlSrc->x, pptlSrc->y, pptlSrc->x + Width(*prclTrg), pptlSrc->y + Height(*prclTrg)};
    }
    prclSrc = &source;
  }
  // A rectangle built from the target always has matching sizes, so only a recorded source area
  // can make the blit count as stretched.
  const bool stretched = pdev->bXformMode != 0 && psoSrc != nullptr && prclSrc != nullptr &&
                         (Height(source) != Height(*prclTrg) || Width(source) != Width(*prclTrg));
  DdiCallRecord* saved = stretched ? Vec_Push(pdev, kDdiStretchBltROP, psoTrg, psoSrc, psoMask, pco, pxlo,
                                              static_cast<COLORADJUSTMENT*>(nullptr), pptlBrush, prclTrg, prclSrc,
                                              pptlMask, kStretchHalftoneMode, pbo, static_cast<DWORD>(rop4))
                                   : Vec_Push(pdev, kDdiBitBlt, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc,
                                              pptlMask, pbo, pptlBrush, static_cast<DWORD>(rop4));
  // The block names the same DDI as the record just pushed, and later steps read it to decide
  // whether rop4 applies.
  VecImageBlock block{sizeof(VecImageBlock), stretched ? kDdiStretchBltROP : kDdiBitBlt, rop4, 0, 0, 0, 0, 0};
  VecColourBlock color{1, pxlo, nullptr};
  const Blit blit{pdev, psoTrg, psoSrc, psoMask, pco, prclTrg, prclSrc, pptlMask, pbo, pptlBrush, &block, &color};
  BOOL result = Decide(blit, rop4);
  const DWORD fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  // A retry makes sense only when one of the halves uses the pattern and the flag was not already
  // set.
  if (!result && (Rop3UsesPattern(fg) || Rop3UsesPattern(bg)) && pdev->bBrushRealised == 0) {
    // The brush may not have been realised for this call yet: one more try with the flag set,
    // then the flag is cleared again so that the next blit starts afresh.
    pdev->bBrushRealised = 1;
    // The block is handed on by pointer in the first attempt, so its ROP is set afresh for the
    // second.
    block.rop4 = rop4;
    result = Decide(blit, rop4);
    pdev->bBrushRealised = 0;
  }
  // The record is removed before the engine is called, so the fallback does not run under it. The
  // engine receives the caller's own arguments, not the derived source rectangle or a replaced
  // ROP.
  Vec_Pop(pdev, saved);
  if (result) return TRUE;
  if (Vec_FallbackStopped(pdev) || gdi == nullptr) return FALSE;
  return gdi->entries.pfnEngBitBlt(gdi, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                                   rop4);
}

BOOL Vec_CopyBits(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                  POINTL* pptlSrc) {
  DdiCallRecord* saved = Vec_Push(pdev, kDdiCopyBits, psoDst, psoSrc, pco, pxlo, prclDst, pptlSrc);
  // Mask, mask origin and brush are null because 0xCCCC needs none of them.
  auto blt = Vec_Slot<PFN_BitBltSlot>(pdev, GFX_BITBLT);
  const BOOL result = blt != nullptr && blt(pdev, psoDst, psoSrc, nullptr, pco, pxlo, prclDst, pptlSrc, nullptr,
                                            nullptr, nullptr, kRopSourceCopy);
  Vec_Pop(pdev, saved);
  return result;
}

BOOL Vec_SetupImageState(PDEV* pdev, SURFOBJ* /*psoSrc*/, CLIPOBJ* pco, VecColourBlock* /*color*/, RECTL* prclDst,
                         BRUSHOBJ* pbo, POINTL* pptlBrush, VecImageBlock* block, BOOL* pbVisible) {
  // A device that clips per image gets its clip here, and *pbVisible comes from that selection.
  // Otherwise only an absent or trivial clip is handled, by a reset; Vec_SendImage draws other
  // clips rectangle by rectangle, and *pbVisible keeps the caller's value.
  if ((pdev->Caps[PDEV_CAPS_FLCAPS] & VEC_DEVCAP_CLIP_PER_IMAGE) != 0) {
    if (auto select = Vec_Slot<PFN_SelectClipSlot>(pdev, 35)) select(pdev, pco, prclDst, nullptr, pbVisible);
  } else if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
    VecP_ResetClip(pdev);
  }
  // The block's ROP counts only for the DDIs that ImageDdi accepts; other calls are treated as
  // source copy. A block with 0xCACA yields 0xCA here.
  const DWORD rop3 = block != nullptr && ImageDdi(block->iDdi) ? block->rop4 & 0xFF : 0xCC;
  // A ROP that ignores the pattern, such as 0xCC, drops the brush, so that the selection below is
  // made without one.
  if (pbo == nullptr || !Rop3UsesPattern(rop3)) {
    pbo = nullptr;
    pptlBrush = nullptr;
  }
  Vec_SelectFillBrush(pdev, pbo, pptlBrush, VEC_BK_OPAQUE);
  VecP_SetRop3(pdev, rop3);
  return TRUE;
}

BOOL Vec_SendImage(PDEV* pdev, SURFOBJ* /*psoDst*/, SURFOBJ* psoSrc, SURFOBJ* /*psoMask*/, CLIPOBJ* pco,
                   VecColourBlock* color, RECTL* prclDst, RECTL* prclSrc, POINTL* /*pptlMask*/, BRUSHOBJ* pbo,
                   POINTL* pptlBrush, VecImageBlock* block) {
  if (block == nullptr || prclDst == nullptr) return FALSE;
  const DWORD iDdi = block->iDdi;
  // 0xAAAA leaves the destination unchanged, so the call is done before any state is sent.
  if ((iDdi == kDdiBitBlt || iDdi == kDdiStretchBltROP || iDdi == kDdiAlphaBlend || iDdi == kDdiTransparentBlt) &&
      block->rop4 == kRopDestination) {
    return TRUE;
  }
  // Starts as TRUE because the setup step does not write it in every case.
  BOOL visible = TRUE;
  auto setup = Vec_Slot<PFN_SetupSlot>(pdev, 44);
  if (setup == nullptr || !setup(pdev, psoSrc, pco, color, prclDst, pbo, pptlBrush, block, &visible)) return FALSE;
  // Created after the last early return, so the release at the end is reached on every path from
  // here.
  PVOID colorObject = Vec_ColourTransformForTranslation(pdev, color != nullptr ? color->pxlo : nullptr);
  auto draw = Vec_Prim<PFN_DrawImage>(pdev, PRIM_DRAW_IMAGE);
  BOOL result = FALSE;
  if ((pdev->Caps[PDEV_CAPS_FLCAPS] & VEC_DEVCAP_CLIP_PER_IMAGE) != 0) {
    // An image clipped away entirely counts as drawn. Otherwise the destination also serves as the
    // clip rectangle, since the setup step has already selected the real clip.
    result = !visible ? TRUE : draw != nullptr && draw(pdev, psoSrc, color, colorObject, prclDst, prclSrc, prclDst);
  } else {
    if (ClipRectList* list = Vec_ClipList(pdev)) {
      if (list->entries.pfnSetClip(list, pco, prclDst, CLIP_MERGE_VERTICAL)) {
        const ULONG count = list->entries.pfnGetCount(list);
        RECTL* rects = list->entries.pfnGetRects(list);
        // A clip that leaves nothing of the image is a blit done: nothing to draw.
        result = TRUE;
        for (ULONG i = 0; i < count && rects != nullptr; ++i) {
          // Each pass sends the whole image with the same source and destination, and only the
          // clip rectangle changes: a clip of three rectangles draws the image three times. The
          // first failure ends the loop and becomes the result.
          result = draw != nullptr && draw(pdev, psoSrc, color, colorObject, prclDst, prclSrc, &rects[i]);
          if (!result) break;
        }
        // The list comes from the device and is used again, so the clip is taken off after the
        // loop, also when a draw failed.
        list->entries.pfnSetClip(list, nullptr, nullptr, CLIP_MERGE_VERTICAL);
      }
    }
  }
  Vec_ReleaseColourTransform(colorObject);
  return result;
}

// Answers with the PAL_ style codes: 4 for red in the low byte, 8 for red and blue swapped, 2 for
// bit fields, and 0 for depths other than 16, 24 and 32. The cheap tests come first, and the
// palette is queried only when they settle nothing.
DWORD Vec_TranslateColor(PDEV* pdev, XLATEOBJ* pxlo, ULONG bpp, FLONG flags) {
  if (bpp == 16) return 4;
  if (bpp != 24 && bpp != 32) return 0;
  if (pxlo == nullptr) return 4;
  const USHORT type = pxlo->iSrcType;
  if (type == 1 || type == 2 || type == 4 || type == 8) return type;
  // Sends the three pure primaries through the translation. If all come back unchanged the order
  // is 4; if red 0x0000FF returns as 0xFF0000 and blue the reverse, with green kept, it is 8.
  const ULONG r = XLATEOBJ_iXlate(pxlo, 0x0000FF), g = XLATEOBJ_iXlate(pxlo, 0x00FF00),
              b = XLATEOBJ_iXlate(pxlo, 0xFF0000);
  if (r == 0xFF && g == 0xFF00 && b == 0xFF0000) return 4;
  if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return 8;
  ULONG masks[3] = {};
  // Three source masks show the channel order directly: a first mask of 0xFF0000 means red sits in
  // the high byte. Masks in neither order give 2.
  if (XLATEOBJ_cGetPalette(pxlo, XO_SRCBITFIELDS, 3, masks) == 3) {
    if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) return 8;
    if (masks[0] == 0xFF && masks[1] == 0xFF00 && masks[2] == 0xFF0000) return 4;
    return 2;
  }
  // Only a one-bit vector device whose surface is one bit too takes the swapped order blindly;
  // any other device translates every pixel.
  auto path = pdev->services.svc.pfnGetRenderPath;
  // Each of these service functions is optional, and the matching PDEV field stands in when its
  // pointer is null.
  auto surfaceBits = pdev->services.svc.pfnGetOutputBitsPerPixel;
  auto bits = pdev->services.svc.pfnGetBitsPerPixel;
  if ((path != nullptr ? path(pdev) : pdev->wRenderPath) == 0 &&
      (surfaceBits != nullptr ? surfaceBits(pdev) : pdev->wOutputBpp) == 1 &&
      (bits != nullptr ? bits(pdev) : pdev->wRenderBpp) == 1) {
    return (flags & 0x80000000) == 0 ? 8 : 0;
  }
  return 2;
}
