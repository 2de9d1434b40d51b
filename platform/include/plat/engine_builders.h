// Building engine objects from plain data, for tests and the host: paths from points, clips
// from rectangles, brushes, colour translations, transforms, fonts and string runs.
//
// Every builder returns NULL on bad input or when memory runs out; each object is released
// with its matching delete call (paths and clips with EngDeletePath / EngDeleteClip).
#pragma once

#include "plat/engine.h"

// Paths (28.4 points). A figure of count points starting with a move; closed adds a close.
PATHOBJ* EngBld_PathFromPoints(const POINTFIX* pptfx, ULONG cptfx, BOOL bClosed);
// Several closed polygons in whole pixels: acPoints[i] points each, one after the other.
PATHOBJ* EngBld_PathFromPolygons(const POINTL* pptl, const ULONG* acPoints, ULONG cPolygons);
PATHOBJ* EngBld_PathFromRect(const RECTL* prcl);

// Clips. A trivial clip covers whatever the drawing call covers; its rclBounds is given.
CLIPOBJ* EngBld_TrivialClip(const RECTL* prclBounds);
// The union of the rectangles (ordered first; empty ones ignored). One rectangle gives
// DC_RECT, several DC_COMPLEX, none an empty DC_RECT region.
CLIPOBJ* EngBld_ClipFromRects(const RECTL* prcl, ULONG crcl);
// Replaces the region of an existing clip object.
BOOL EngBld_SetClipRects(CLIPOBJ* pco, const RECTL* prcl, ULONG crcl);

// Brushes. A solid colour is a pixel value of the target's format. A pattern brush holds a
// copy of the pattern (translated through pxlo, which may be NULL) and, for BRUSHOBJ_pvGetRbrush,
// the target surface whose device realises it. A hatch brush is drawn in fg on bg.
BRUSHOBJ* EngBld_SolidBrush(ULONG iSolidColor);
BRUSHOBJ* EngBld_PatternBrush(SURFOBJ* psoPattern, XLATEOBJ* pxlo, SURFOBJ* psoTarget);
// A solid colour (0xRRGGBB) for a target of two colours, as the engine realises one between them:
// an 8 x 8 pattern of the two, ordered-dithered to the colour's lightness. A colour the target
// holds, or a target of more colours, gives a solid brush of the nearest pixel value.
BRUSHOBJ* EngBld_HalftoneBrush(ULONG rgb, SURFOBJ* psoTarget);
BRUSHOBJ* EngBld_HatchBrush(ULONG iHatch, ULONG iForeColor, ULONG iBackColor, SURFOBJ* psoTarget);
VOID EngBld_SetBrushTarget(BRUSHOBJ* pbo, SURFOBJ* psoTarget);
VOID EngBld_DeleteBrush(BRUSHOBJ* pbo);

// Colour translation between two palettes (either NULL: identity). For surfaces, between
// their palettes.
XLATEOBJ* EngBld_CreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst);
XLATEOBJ* EngBld_XlateForSurfaces(SURFOBJ* psoSrc, SURFOBJ* psoDst);
VOID EngBld_DeleteXlate(XLATEOBJ* pxlo);

// Device colour management of the application's context (image colour management done by the
// device): the engine makes the device's colour transform through the driver's
// DrvIcmCreateColorTransform from the context's sRGB source profile and the printer's profile
// (bare file names in the system colour directory), and hands it with every brush
// (BR_DEVICE_ICM, BRUSHOBJ_hGetColorTransform) and colour translation (XO_DEVICE_ICM,
// XLATEOBJ_hGetColorTransform) it builds until the end, which deletes it through
// DrvIcmDeleteColorTransform. One device at a time, as one application context. FALSE when the
// driver lacks the entries, a profile cannot be read, or the driver makes no transform.
BOOL EngBld_BeginDeviceIcm(const DRVENABLEDATA* pded, DHPDEV dhpdev, LPCWSTR pwszSourceProfile,
                           LPCWSTR pwszDeviceProfile);
// The transform attached while device colour management is on, else NULL.
HANDLE EngBld_DeviceIcmTransform();
// The application's gamut check of a 24- or 32-bit bitmap (CheckBitmapBits): one result byte a
// pixel, 0 for a colour the device can print, through DrvIcmCheckBitmapBits. FALSE without
// device colour management or when the driver fails.
BOOL EngBld_CheckBitmapBits(SURFOBJ* pso, BYTE* pResults);
// Deletes the transform through the driver; nothing when none is attached.
BOOL EngBld_EndDeviceIcm();

// Transforms.
XFORMOBJ* EngBld_CreateXform(const XFORML* pxform);
VOID EngBld_DeleteXform(XFORMOBJ* pxo);

// Fonts from a font file (a path, or a file name looked up under the font folder) or from a
// face name (mapped to an installed metric-compatible face). emPixels is the em height in
// device pixels; pxform, when given, maps font units' directions (it is scaled to the em).
// dpi is the logical resolution reported in sizLogResPpi.
FONTOBJ* EngBld_CreateFontFromFile(const char* pszFile, LONG emPixels, const XFORML* pxform,
                                   FLONG flSim, LONG dpi);
FONTOBJ* EngBld_CreateFontFromFace(LPCWSTR pwszFace, BOOL bBold, BOOL bItalic, LONG emPixels,
                                   const XFORML* pxform, LONG dpi);
// A printer-resident (device) font: face index iFace (1-based) into the driver's device fonts,
// with the metrics the driver reported (copied, cjThis bytes). It has no glyphs of its own;
// strings in it advance by its average width unless given advances.
FONTOBJ* EngBld_CreateDeviceFont(ULONG iFace, const IFIMETRICS* pifi, LONG emPixels, const XFORML* pxform, LONG dpi);
VOID EngBld_DeleteFont(FONTOBJ* pfo);
// The file a face name maps to (UTF-8 path), or NULL.
const char* EngBld_FindFontFile(LPCWSTR pwszFace, BOOL bBold, BOOL bItalic);

// A string run: glyphs of text in the font placed from the origin (baseline) by the font's
// advances, or by pdx (cch advances in pixels) when given. bGlyphIndices: text holds glyph
// indices instead of characters.
STROBJ* EngBld_CreateString(FONTOBJ* pfo, LPCWSTR pwsz, ULONG cch, POINTL ptlOrigin,
                            const LONG* pdx, BOOL bGlyphIndices);
VOID EngBld_DeleteString(STROBJ* pstro);
