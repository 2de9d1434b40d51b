// The blit entry of the PDL module for images: the raster operation, brush and clip of the
// call, then the source image once for every clip rectangle.
#pragma once

#include "pdl/pclxl/xl_raster_image.h"

// Graphics slot 43. TRUE when the source was drawn under every clip rectangle; FALSE when
// anything was not drawn (a ROP without source, no source, an unsupported source, no memory),
// so that the vector layer can draw the call another way.
BOOL PDL_BitBltImage(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                     XlImageColorBlock* colors, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                     POINTL* pptlBrush, XlImageParams* params);
// Graphics slot 44: the clip reset, the brush and the raster operation of an image call.
BOOL PDL_PrepareBlit(PDEV* pdev, SURFOBJ* psoSrc, CLIPOBJ* pco, XlImageColorBlock* colors, RECTL* prclDst,
                     BRUSHOBJ* pbo, POINTL* pptlBrush, XlImageParams* params, BOOL* visible);
