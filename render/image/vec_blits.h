// The stretching and compositing calls of the vector path: stretch blits with and without a
// raster operation, alpha blends, transparent blits and gradient fills. Each prints its call as
// a PCL XL image, as a brush fill, through a primitive of the PDL module, or hands it to the
// engine's own implementation of the same call.
#pragma once

#include "plat/basetypes.h"
#include "plat/engine.h"
#include "render/image/image_formats.h"
#include "render/vector/vec_layer.h"

// Slot 6.
BOOL Vec_StretchBlt(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode);
// Slot 19.
BOOL Vec_StretchBltROP(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
// Slot 21.
BOOL Vec_AlphaBlend(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                    RECTL* prclSrc, BLENDOBJ* pBlendObj);
// Slot 23.
BOOL Vec_GradientFill(PDEV* pdev, SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                      PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
// Slot 25.
BOOL Vec_TransparentBlt(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                        RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);

// The image path of the blits: the page's image-output chain when it has stages, else slot 43.
BOOL Vec_SendBlitImage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                       VecColourBlock* color, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                       POINTL* pptlBrush, VecImageBlock* block);

// Sends the source through a one-bit mask of w x h that `buildMask`(mask) fills; the mask lives
// for this call only. Out of memory for the mask marks the device and fails.
template <class BuildMask>
BOOL Vec_SendThroughMask(PDEV* pdev, LONG w, LONG h, BuildMask&& buildMask, SURFOBJ* psoDst, SURFOBJ* psoSrc,
                         CLIPOBJ* pco, VecColourBlock* color, RECTL* prclDst, RECTL* prclSrc, VecImageBlock* block) {
  HSURF hsurf = nullptr;
  SURFOBJ* mask = nullptr;
  if (!Vec_CreateTempBitmap(pdev, &hsurf, &mask, w, h, BMF_1BPP)) {
    Vec_SetOutOfMemory(pdev);
    return FALSE;
  }
  BOOL result = FALSE;
  if (buildMask(mask)) {
    POINTL origin{0, 0};
    result =
        Vec_SendBlitImage(pdev, psoDst, psoSrc, mask, pco, color, prclDst, prclSrc, &origin, nullptr, nullptr, block);
  }
  Vec_DeleteTempBitmap(pdev, &hsurf, &mask);
  return result;
}

// The blend function of a blend object as the image block carries it: BlendOp in byte 0,
// BlendFlags in byte 1, the constant alpha in byte 2, the alpha format in byte 3.
DWORD Vec_PackBlendFunction(const BLENDOBJ* pBlendObj);

// Threshold of the alpha dither at a page position: a pixel shows the source when the alpha is
// at least this value.
BYTE Img_AlphaThreshold(LONG x, LONG y);
// A one-bit mask of the destination rectangle's size (normalised): 1 where the dither of the
// blend's alpha shows the source. Per-pixel alpha needs a 32-bit source, stretched over the
// destination; the constant alpha scales it.
BOOL Img_BuildAlphaMask(PDEV* pdev, SURFOBJ* mask, SURFOBJ* psoSrc, const RECTL* prclDest, const RECTL* prclSrc,
                        DWORD blendFunction);
// A one-bit mask of the source rectangle's size: 1 where the source pixel is the transparent
// colour. FALSE for a source format that cannot be compared.
BOOL Img_BuildTransparentMask(PDEV* pdev, SURFOBJ* mask, SURFOBJ* psoSrc, XLATEOBJ* pxlo, ULONG iTransColor,
                              const RECTL* prclSrc);

// The masked-image routes of AlphaBlend and TransparentBlt: the source sent with the mask above,
// under the image block's ROP4 (where the mask is 0 the page is left as it is).
BOOL Vec_AlphaBlendImage(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, VecColourBlock* color,
                         RECTL* prclDest, RECTL* prclSrc, VecImageBlock* block);
BOOL Vec_TransparentBltImage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, VecColourBlock* color,
                             RECTL* prclDst, RECTL* prclSrc, VecImageBlock* block);

// The colour-transform service (interface 10) told the call's translation; null when it cannot
// be had, and the call then goes on without colour matching.
PVOID Vec_OpenColourTransform(PDEV* pdev, XLATEOBJ* pxlo);
void Vec_CloseColourTransform(PVOID colorTransform);
