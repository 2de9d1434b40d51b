// Object services of the engine: enumeration of clips, paths and strings, font queries,
// transforms, brush realisation, colour translation and glyph sets.
#pragma once

#include "plat/engine_info.h"
#include "plat/engine_objects.h"

// Clip regions. cEnumStart returns the rectangle count when it is at most cLimit (0: no
// limit asked), else 0xFFFFFFFF; bEnum fills an ENUMRECTS of cj bytes and returns TRUE while
// more rectangles follow.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// Paths.
VOID PATHOBJ_vEnumStart(PATHOBJ* ppo);
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
VOID PATHOBJ_vEnumStartClipLines(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla);
BOOL PATHOBJ_bEnumClipLines(PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl);
VOID PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);
BOOL PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx);
BOOL PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
BOOL PATHOBJ_bCloseFigure(PATHOBJ* ppo);

// Strings.
VOID STROBJ_vEnumStart(STROBJ* pstro);
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
BOOL STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
DWORD STROBJ_dwGetCodePage(STROBJ* pstro);
BOOL STROBJ_bGetAdvanceWidths(STROBJ* pso, ULONG iFirst, ULONG c, POINTQF* pptqD);

// Fonts.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
VOID FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi);
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);
FD_GLYPHATTR* FONTOBJ_pQueryGlyphAttrs(FONTOBJ* pfo, ULONG iMode);
FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* pfo);

// Transforms.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);
ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo);

// Brushes. pvGetRbrush asks the driver of the brush's target device (DrvRealizeBrush) when
// the brush is not realised yet.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);
HANDLE BRUSHOBJ_hGetColorTransform(BRUSHOBJ* pbo);

// Colour translation.
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo);
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);
HANDLE XLATEOBJ_hGetColorTransform(XLATEOBJ* pxlo);

// Palettes.
ULONG PALOBJ_cGetColors(PALOBJ* ppalo, ULONG iStart, ULONG cColors, ULONG* pulColors);

// Glyph set of the characters nFirstChar .. nFirstChar + cChars - 1 of a code page, mapped
// to Unicode; glyph handles are the character codes. Freed with EngFreeMem.
FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);

// Engine memory for results handed to drivers.
PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG tag);
VOID EngFreeMem(PVOID pv);
inline constexpr ULONG FL_ZERO_MEMORY = 0x00000001;
