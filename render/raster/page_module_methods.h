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
BOOL RndA_PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                 POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL RndA_GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                       ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
// Black-marked cosmetic lines (class D), and thin lines widened to the line scale (A and E).
BOOL RndD_StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                     LINEATTRS* plineattrs, MIX mix);
BOOL RndE_StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                     LINEATTRS* plineattrs, MIX mix);
// The minimum width and scale of a stroke for a line scale s under a transform (none: s, 1).
struct RndLineMinimum {
  FLOAT eMinimum;
  FLOAT eScale;
};
RndLineMinimum RndE_LineMinimum(FLOAT eLineScale, XFORMOBJ* pxo);
// Class E's blits: a source of more than the strip limit is handed to the module in strips.
inline constexpr ULONGLONG RNDE_STRIP_BYTES = 0xFA00000;
BOOL RndE_CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
// CopyBits with a strip limit of the caller's (the tests' small sources).
BOOL RndE_CopyBitsInStrips(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                           POINTL* pptlSrc, ULONGLONG cbLimit);
BOOL RndE_BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                 POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL RndE_StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                     ULONG iMode);
BOOL RndE_StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                        ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
// One strip of a tall source: its first source row and row count for the destination rows
// [d, d + k) of a stretch whose ratio is source / destination rows in 32.32 fixed point.
struct RndStrip {
  LONG iDestRow;
  LONG cDestRows;
  LONG iSrcRow;
  LONG cSrcRows;
};
// The strips of a stretch of cSrc source rows onto cDest destination rows, each of at most
// cLimit source rows.
void RndE_StretchStrips(LONG cSrc, LONG cDest, LONG cLimit, RndStrip* pStrips, LONG* pcStrips, LONG cMax);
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
BOOL RndD_TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                         ULONG iTransColor, ULONG ulReserved);

BOOL RndE_GetInkBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl);
BOOL RndA_GetSurfaceInfo(PDEV* pdev, SURFOBJ* pOut);
BOOL RndA_ColorCallbackQuery(PDEV* pdev);
BOOL RndE_GetTileSize(PDEV* pdev, SIZEL* psizlOut);
ULONG RndE_QueryColourOutput(PDEV* pdev);

// The halftone tables handed to the module, from the colour session's screens (class D's own
// form, and class A's that class E shares), and their release for either form.
BOOL RndD_BuildHalftoneTables(PDEV* pdev, RendererStateA* state);
void RndDE_FreeHalftoneTables(PDEV* pdev, RendererStateA* state);
// Class D's few-bit gray marks white with set bits.
BOOL RndDE_GrayBitsMarkWhite(const RendererStateA* state);
BOOL RndA_BuildHalftoneTables(PDEV* pdev, RendererStateA* state);
void RndA_FreeHalftoneTables(PDEV* pdev, RendererStateA* state);

// The first and last ink of a 24-bit row span (white is 0xFFFFFF): *piFirst and *piEnd (last + 1).
BOOL RndA_FindInkSpan24(const BYTE* pbRow, LONG iFirst, LONG cPixels, LONG* piFirst, LONG* piEnd);
