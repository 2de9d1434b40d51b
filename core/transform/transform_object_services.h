// The transform-aware column of the engine call table: object services that answer about a
// wrapper in device coordinates, drawing services that hand the engine its own objects, and the
// blit fallbacks for wrapped engine bitmaps and device targets.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"

// The pco a driver passes back may be a heap copy made by XF_WrapClip, an address the engine does
// not know. XF_SourceOf turns such a copy into the engine's own object and returns an untracked
// pointer unchanged.
ULONG XF_CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// cj is the size in bytes of the buffer at pul, not a number of rectangles.
BOOL XF_CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
PATHOBJ* XF_CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
ULONG XF_FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);
ULONG XF_FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
IFIMETRICS* XF_FONTOBJ_pifi(FONTOBJ* pfo);
PVOID XF_FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcj);
// The header of a wrapped font has room for one wrapped transform, and XF_UnwrapFont releases it
// together with the font, so a transform kept there is gone once the font is unwrapped.
XFORMOBJ* XF_FONTOBJ_pxoGetXform(FONTOBJ* pfo);
VOID XF_FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cj, FONTINFO* pfi);
FD_GLYPHSET* XF_FONTOBJ_pfdg(FONTOBJ* pfo);
FD_GLYPHATTR* XF_FONTOBJ_pQueryGlyphAttrs(FONTOBJ* pfo, ULONG iMode);
VOID XF_PATHOBJ_vEnumStart(PATHOBJ* ppo);
BOOL XF_PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
VOID XF_PATHOBJ_vEnumStartClipLines(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla);
// Continues the enumeration set up by XF_PATHOBJ_vEnumStartClipLines, which has to come first
// because it supplies the clip, the surface and the line attributes. cb is a byte count.
BOOL XF_PATHOBJ_bEnumClipLines(PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl);
VOID XF_PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prfx);
VOID XF_STROBJ_vEnumStart(STROBJ* pstro);
// A string whose pgp is null gives XF_WrapString no positions to map, so its glyph positions reach
// a driver in batches through enumeration rather than from the object itself.
BOOL XF_STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
DWORD XF_STROBJ_dwGetCodePage(STROBJ* pstro);
BOOL XF_STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
BOOL XF_STROBJ_bGetAdvanceWidths(STROBJ* pstro, ULONG iFirst, ULONG c, POINTQF* pptqD);
// The font transform composed with the page turn (first entry) and as the engine has it.
ULONG XF_XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
ULONG XF_XFORMOBJ_iGetXformPlain(XFORMOBJ* pxo, XFORML* pxform);
BOOL XF_XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// pptfx points at three corners of the target parallelogram; the fourth follows from them, so
// three points are all that has to be mapped.
BOOL XF_EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                  POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL XF_EngStretchBltROP(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclTrg, RECTL* prclSrc, POINTL* pptlMask,
                         ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL XF_EngAlphaBlend(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, RECTL* prclSrc,
                      BLENDOBJ* pBlend);
// ulMode decides how pMesh is read: as GRADIENT_TRIANGLE entries with three vertex indices or as
// GRADIENT_RECT entries with two. nMesh counts those entries, not the indices.
BOOL XF_EngGradientFill(SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                        ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
BOOL XF_EngTransparentBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                          RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
VOID XF_EngUnlockSurface(SURFOBJ* pso);
// A path wrapper and the path behind it have different owners: the copy and its header come from
// the driver heap, and XF_UnwrapPath deletes the engine's path only when the wrapper was made with
// bOwnsSource set.
VOID XF_EngDeletePath(PATHOBJ* ppo);
BOOL XF_EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                  POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL XF_EngStretchBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclTrg, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode);
BOOL XF_EngCopyBits(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc);
BOOL XF_EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL XF_EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                      LINEATTRS* plineattrs, MIX mix);
BOOL XF_EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                    FLONG flOptions);
// Both brushes share the one origin in pptlBrushOrg.
BOOL XF_EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                             LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                             FLONG flOptions);
BOOL XF_EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
                  MIX mix);
BOOL XF_EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
HBITMAP XF_EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
BOOL XF_EngDeleteSurface(HSURF hsurf);
BOOL XF_EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
