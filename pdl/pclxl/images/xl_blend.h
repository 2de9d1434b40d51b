// The module's alpha-blend and transparent-blit primitives (kind-2 indexes 44 and 45): they
// prepare the source the image writer can take and hand the call back to the vector layer's
// image path.
#pragma once

#include "plat/basetypes.h"
#include "plat/engine.h"

struct PDEV;

// An 8-bit source is first copied to 24 bits; the vector layer's AlphaBlend (default handler of
// slot 21) then draws the blend. Its result, or FALSE when the copy fails.
BOOL PDL_AlphaBlend(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                    BLENDOBJ* pBlendObj, PVOID colorTransform);
// A one-bit mask of the source's pixels in the transparent colour, and the source sent under
// ROP4 0xCCAA through the ROP stage of the image chain (the page stays where the mask is 1).
// FALSE when the mask cannot be made, the source format has no mask, or the image was not sent.
BOOL PDL_TransparentBlt(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                        ULONG iTransColor, ULONG ulReserved, PVOID colorTransform);
