// The blit entry of the PDL module for images: the raster operation, brush and clip of the
// call, then the source image once for every clip rectangle.
#pragma once

#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/images/xl_raster_image.h"

// Graphics slot 43. TRUE when the source was drawn under every clip rectangle; FALSE when
// anything was not drawn (a ROP without source, no source, an unsupported source, no memory),
// so that the vector layer can draw the call another way.
BOOL PDL_BitBltImage(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                     XlImageColourBlock* colors, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                     POINTL* pptlBrush, XlImageParams* params);
// Graphics slot 44: the clip reset, the brush and the raster operation of an image call.
BOOL PDL_PrepareBlit(PDEV* pdev, SURFOBJ* psoSrc, CLIPOBJ* pco, XlImageColourBlock* colors, RECTL* prclDst,
                     BRUSHOBJ* pbo, POINTL* pptlBrush, XlImageParams* params, BOOL* visible);

// The polygons of a complex clip: each a stack of clip rectangles, one touching the next below
// it, at most 128 rows tall. The cursor starts at the first polygon; PDL_ClipToPolygon makes
// the polygon under it the clip path and moves on.
struct XlClipPolygonList {
  PolygonClipCursor cursor;
  DWORD count;
  PolygonClipRecord** polygons;
};
// NULL when memory runs out (the job state then notes it).
XlClipPolygonList* PDL_BuildClipPolygons(PDEV* pdev, const RECTL* rects, DWORD count);
BOOL PDL_FreePolygonList(PDEV* pdev, XlClipPolygonList* list);
// The bounding rectangle of a polygon.
RECTL PDL_PolygonBounds(const PolygonClipRecord* polygon);
