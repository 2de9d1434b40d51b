// What has been drawn in the current band: the union of every drawing call's extent, and where
// equal-width stretched images were placed (a row of them is a tiled image).
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_types.h"
#include "render/raster/renderer_state.h"

struct PDEV;

// A path's bounds in 28.4 fixed point, widened to the pixels it may touch.
RECTL Rnd_PathExtent(const RECTFX& rcfx);
void Rnd_ExtendDrawnBounds(RendererStateHead* state, const RECTL& rcl);
void Rnd_SetDrawnBounds(RendererStateHead* state, const RECTL* prcl);
BOOL Rnd_ClipToDrawnBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl);

void Rnd_RecordImagePlacement(RendererStateHead* state, const RECTL& rclDest);
BOOL Rnd_GetTileSize(PDEV* pdev, SIZEL* psizlOut);

// Recording helpers: each takes its PDEV from the destination surface and records the call's
// extent (clip bounds first, then the call's own extent, else the whole band). Always TRUE.
BOOL Rnd_RecordCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                        POINTL* pptlSrc);
BOOL Rnd_RecordBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                      POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL Rnd_RecordPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL Rnd_RecordStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                          LINEATTRS* plineattrs, MIX mix);
BOOL Rnd_RecordFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                        FLONG flOptions);
BOOL Rnd_RecordStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                 LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                 FLONG flOptions);
BOOL Rnd_RecordTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                       BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL Rnd_RecordStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                          ULONG iMode);
BOOL Rnd_RecordStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                             ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
