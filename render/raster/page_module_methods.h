// Methods of the renderers whose module keeps the whole page (digital registration and the page
// description modules): the drawing calls go to the module's entries inside a per-call colour
// context, the page is sent band by band, and the band is scanned for ink.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "render/raster/renderer_class_a.h"

struct PDEV;

BOOL RndA_StartBanding(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin);
BOOL RndD_SendPage(PDEV* pdev, SURFOBJ* pso);

BOOL RndA_CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
BOOL RndA_BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                 POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL RndA_Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL RndA_TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                  BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL RndA_RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                       ULONG iHatch);
BOOL RndA_PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL RndA_GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                       PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
BOOL RndE_StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                     LINEATTRS* plineattrs, MIX mix);
BOOL RndD_FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                   FLONG flOptions);
BOOL RndD_StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                            LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                            FLONG flOptions);
BOOL RndD_StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                     ULONG iMode);
BOOL RndD_StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                        ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL RndD_AlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                     BLENDOBJ* pBlendObj);
BOOL RndD_TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                         RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);

BOOL RndE_GetInkBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl);
BOOL RndA_GetSurfaceInfo(PDEV* pdev, SURFOBJ* pOut);
BOOL RndA_ColorCallbackQuery(PDEV* pdev);
BOOL RndE_GetTileSize(PDEV* pdev, SIZEL* psizlOut);
ULONG RndE_QueryColorOutput(PDEV* pdev);

// The halftone tables handed to the module, from the colour session's screens.
BOOL RndA_BuildHalftoneTables(PDEV* pdev, RendererStateA* state);
void RndA_FreeHalftoneTables(PDEV* pdev, RendererStateA* state);

// The first and last ink of a 24-bit row span (white is 0xFFFFFF): *piFirst and *piEnd (last + 1).
BOOL RndA_FindInkSpan24(const BYTE* pbRow, LONG iFirst, LONG cPixels, LONG* piFirst, LONG* piEnd);
