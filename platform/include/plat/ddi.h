// The printer driver interface between the graphics engine and a driver: handle types, the
// function table a driver hands to the engine at DrvEnableDriver, the DDI function indices and
// the prototypes of every Drv* entry point.
//
// The engine's structures are only named here; their layouts live with the engine
// (plat/engine.h). The devmode is the spooler's (plat/spooler.h).
#pragma once

#include "plat/basetypes.h"

// Handles the engine and the driver pass between them. Each is a distinct pointer type so that
// one cannot be passed where another is expected without a cast.
using HDEV = struct XlEngineDevice*;
using DHPDEV = struct XlDriverPdev*;
using HSURF = struct XlEngineSurface*;
using DHSURF = struct XlDriverSurface*;
using HBITMAP = struct XlEngineBitmap*;
using HPALETTE = struct XlEnginePalette*;
using HDRVOBJ = struct XlEngineDriverObject*;

using MIX = ULONG;
using ROP4 = ULONG;
using HGLYPH = ULONG;
using VOID = void;

// Generic entry-point type of a DRVFN entry; the engine casts it back to the indexed prototype.
using PFN = LONG_PTR (*)();

// One row of the driver's function table. The cast to PFN drops the signature, so the compiler
// cannot notice an index paired with the wrong function; the call would then pass its arguments to
// code expecting others.
struct DRVFN {
  ULONG iFunc;
  // Must be cast back to the PFN_Drv type that belongs to iFunc before it is called, since calling
  // through a mismatched function type is undefined.
  PFN pfn;
};
using PDRVFN = DRVFN*;

// Filled in by the driver during DrvEnableDriver. The table has no end marker, so c must be the
// exact number of entries at pdrvfn.
struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  // Read by the engine after DrvEnableDriver has returned, so it must point to storage that
  // outlives that call, such as a static array.
  DRVFN* pdrvfn;
};
using PDRVENABLEDATA = DRVENABLEDATA*;

// Engine versions a driver may be called with, and the driver versions it may report.
inline constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
// The values rise with the engine version, so versions can be compared as plain numbers:
// 0x00030101 is above 0x00030100, which is above 0x00030000.
inline constexpr ULONG DDI_DRIVER_VERSION_SP3 = 0x00020003;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x00030100;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5_01_SP1 = 0x00030101;

// DrvQueryDriverInfo modes.
inline constexpr DWORD DRVQUERY_USERMODE = 1;

// Indices of the DDI functions in a DRVFN table.
inline constexpr ULONG INDEX_DrvEnablePDEV = 0;
// These numbers are a binary contract between separately built engine and driver files. A changed
// value would make one side call the wrong function, so new entries must not renumber old ones.
inline constexpr ULONG INDEX_DrvCompletePDEV = 1;
inline constexpr ULONG INDEX_DrvDisablePDEV = 2;
inline constexpr ULONG INDEX_DrvEnableSurface = 3;
inline constexpr ULONG INDEX_DrvDisableSurface = 4;
// An index does not promise a prototype: this one and DrvOffset, for example, have a number but no
// declaration below.
inline constexpr ULONG INDEX_DrvAssertMode = 5;
inline constexpr ULONG INDEX_DrvOffset = 6;
inline constexpr ULONG INDEX_DrvResetPDEV = 7;
// The function also has an index, although its prototype stands with the entry points exported by
// name.
inline constexpr ULONG INDEX_DrvDisableDriver = 8;
// The numbering has gaps, here at 9 and later at 21, 36, 39, 63 and 77 to 84, so code that walks
// the range must expect indices without a function.
inline constexpr ULONG INDEX_DrvCreateDeviceBitmap = 10;
inline constexpr ULONG INDEX_DrvDeleteDeviceBitmap = 11;
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvDitherColor = 13;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvPaint = 17;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
inline constexpr ULONG INDEX_DrvSetPalette = 22;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvDrawEscape = 25;
inline constexpr ULONG INDEX_DrvQueryFont = 26;
inline constexpr ULONG INDEX_DrvQueryFontTree = 27;
inline constexpr ULONG INDEX_DrvQueryFontData = 28;
inline constexpr ULONG INDEX_DrvSetPointerShape = 29;
inline constexpr ULONG INDEX_DrvMovePointer = 30;
inline constexpr ULONG INDEX_DrvLineTo = 31;
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvGetGlyphMode = 37;
inline constexpr ULONG INDEX_DrvSynchronize = 38;
inline constexpr ULONG INDEX_DrvSaveScreenBits = 40;
inline constexpr ULONG INDEX_DrvGetModes = 41;
inline constexpr ULONG INDEX_DrvFree = 42;
inline constexpr ULONG INDEX_DrvDestroyFont = 43;
inline constexpr ULONG INDEX_DrvQueryFontCaps = 44;
inline constexpr ULONG INDEX_DrvLoadFontFile = 45;
inline constexpr ULONG INDEX_DrvUnloadFontFile = 46;
inline constexpr ULONG INDEX_DrvFontManagement = 47;
inline constexpr ULONG INDEX_DrvQueryTrueTypeTable = 48;
inline constexpr ULONG INDEX_DrvQueryTrueTypeOutline = 49;
inline constexpr ULONG INDEX_DrvGetTrueTypeFile = 50;
inline constexpr ULONG INDEX_DrvQueryFontFile = 51;
inline constexpr ULONG INDEX_DrvMovePanning = 52;
inline constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
inline constexpr ULONG INDEX_DrvSetPixelFormat = 54;
inline constexpr ULONG INDEX_DrvDescribePixelFormat = 55;
inline constexpr ULONG INDEX_DrvSwapBuffers = 56;
inline constexpr ULONG INDEX_DrvStartBanding = 57;
inline constexpr ULONG INDEX_DrvNextBand = 58;
inline constexpr ULONG INDEX_DrvGetDirectDrawInfo = 59;
inline constexpr ULONG INDEX_DrvEnableDirectDraw = 60;
inline constexpr ULONG INDEX_DrvDisableDirectDraw = 61;
inline constexpr ULONG INDEX_DrvQuerySpoolType = 62;
inline constexpr ULONG INDEX_DrvIcmCreateColorTransform = 64;
inline constexpr ULONG INDEX_DrvIcmDeleteColorTransform = 65;
inline constexpr ULONG INDEX_DrvIcmCheckBitmapBits = 66;
inline constexpr ULONG INDEX_DrvIcmSetDeviceGammaRamp = 67;
inline constexpr ULONG INDEX_DrvGradientFill = 68;
inline constexpr ULONG INDEX_DrvStretchBltROP = 69;
inline constexpr ULONG INDEX_DrvPlgBlt = 70;
inline constexpr ULONG INDEX_DrvAlphaBlend = 71;
inline constexpr ULONG INDEX_DrvSynthesizeFont = 72;
inline constexpr ULONG INDEX_DrvGetSynthesizedFontFiles = 73;
inline constexpr ULONG INDEX_DrvTransparentBlt = 74;
inline constexpr ULONG INDEX_DrvQueryPerBandInfo = 75;
inline constexpr ULONG INDEX_DrvQueryDeviceSupport = 76;
inline constexpr ULONG INDEX_DrvDeriveSurface = 85;
inline constexpr ULONG INDEX_DrvQueryGlyphAttrs = 86;
inline constexpr ULONG INDEX_DrvNotify = 87;
inline constexpr ULONG INDEX_DrvSynchronizeSurface = 88;
inline constexpr ULONG INDEX_DrvResetDevice = 89;
// The highest index, not a count: an array addressed by iFunc needs INDEX_LAST + 1, that is 90,
// slots.
inline constexpr ULONG INDEX_LAST = 89;

// Engine structures, defined by the engine (plat/engine.h).
struct SURFOBJ;
// With only these declarations in view, code can pass pointers to the structures but cannot read
// their fields or take their size; that needs plat/engine.h.
struct CLIPOBJ;
struct PATHOBJ;
struct STROBJ;
struct FONTOBJ;
struct XFORMOBJ;
struct BRUSHOBJ;
struct XLATEOBJ;
struct PALOBJ;
struct LINEATTRS;
struct COLORADJUSTMENT;
struct TRIVERTEX;
struct BLENDOBJ;
struct IFIMETRICS;
struct GLYPHDATA;
struct DEVINFO;
struct GDIINFO;
struct POINTFIX;
struct FD_GLYPHSET;
// The spooler's devmode (plat/spooler.h) and the colour-space record of image colour management.
struct DEVMODEW;
// Its full definition is in plat/colorsys.h.
struct LOGCOLORSPACEW;
using PIFIMETRICS = IFIMETRICS*;
using LPLOGCOLORSPACEW = LOGCOLORSPACEW*;

// Prototypes of the DDI entry points, and a pointer type for each (PFN_DrvXxx).
#define XL_DDI_FUNCTION(ret, name, params) \
  ret name params;                         \
  using PFN_##name = ret(*) params

// Driver level: exported by name from the driver file.
extern "C" {
// The first call into a driver. C linkage leaves the name unmangled, which finding it by name in
// the driver file depends on. cj is the size of the caller's structure in bytes and limits what
// may be written to pded.
BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
// Takes no argument, so whatever the driver has to release here must be reachable from its own
// global state.
VOID DrvDisableDriver();
// Can be called before the driver is enabled, so it must not rely on anything DrvEnableDriver sets
// up. pcbNeeded tells the caller the size required when cbBuf is too small.
BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
}
using PFN_DrvEnableDriver = BOOL (*)(ULONG, ULONG, DRVENABLEDATA*);
using PFN_DrvDisableDriver = VOID (*)();
using PFN_DrvQueryDriverInfo = BOOL (*)(DWORD, PVOID, DWORD, PDWORD);

// Device level: handed to the engine through the DRVFN table.
XL_DDI_FUNCTION(DHPDEV, DrvEnablePDEV,
                (DEVMODEW * pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                 ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                 HANDLE hDriver));
// Expands to the declaration of DrvCompletePDEV and the alias PFN_DrvCompletePDEV. The parameter
// list has its own parentheses so that its commas stay within one macro argument, and the
// semicolon written here ends the alias.
XL_DDI_FUNCTION(VOID, DrvCompletePDEV, (DHPDEV dhpdev, HDEV hdev));
// Ends the life of the value DrvEnablePDEV returned; a surface enabled for the device is disabled
// first.
XL_DDI_FUNCTION(VOID, DrvDisablePDEV, (DHPDEV dhpdev));
// The device value is the driver's own and comes back to it unchanged in the device-level calls,
// so it is the place for per-device state. DrvDisableSurface is the counterpart.
XL_DDI_FUNCTION(HSURF, DrvEnableSurface, (DHPDEV dhpdev));
XL_DDI_FUNCTION(VOID, DrvDisableSurface, (DHPDEV dhpdev));
// Both devices exist during this call, which lets the driver carry state from the old one to the
// new one when the settings change within a document.
XL_DDI_FUNCTION(BOOL, DrvResetPDEV, (DHPDEV dhpdevOld, DHPDEV dhpdevNew));
// Runs when a drawing function asks the engine for its realized form of a brush, so it can be
// entered in the middle of another drawing call.
XL_DDI_FUNCTION(BOOL, DrvRealizeBrush,
                (BRUSHOBJ * pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                 ULONG iHatch));
XL_DDI_FUNCTION(ULONG, DrvDitherColor, (DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul));
// Path coordinates are 28.4 fixed point, unlike the whole-pixel rectangles of the bitmap calls.
// The transform matters for geometric lines, whose width is given in world units.
XL_DDI_FUNCTION(BOOL, DrvStrokePath,
                (SURFOBJ * pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                 LINEATTRS* plineattrs, MIX mix));
XL_DDI_FUNCTION(BOOL, DrvFillPath,
                (SURFOBJ * pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions));
XL_DDI_FUNCTION(BOOL, DrvStrokeAndFillPath,
                (SURFOBJ * pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                 LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions));
// A MIX carries two raster operations, the foreground one in the low byte and the background one
// in the next. ExtTextOutW builds such a value as R2_COPYPEN | (R2_COPYPEN << 8).
XL_DDI_FUNCTION(BOOL, DrvPaint, (SURFOBJ * pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix));
// End points are whole pixels here, not 28.4 values as in a path.
XL_DDI_FUNCTION(BOOL, DrvLineTo,
                (SURFOBJ * pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                 RECTL* prclBounds, MIX mix));
// The low byte of rop4 applies where the mask is set and the next byte where it is clear. Equal
// bytes, as in 0xCCCC for a plain copy, make the mask irrelevant.
XL_DDI_FUNCTION(BOOL, DrvBitBlt,
                (SURFOBJ * psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                 ROP4 rop4));
XL_DDI_FUNCTION(BOOL, DrvCopyBits,
                (SURFOBJ * psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc));
XL_DDI_FUNCTION(BOOL, DrvStretchBlt,
                (SURFOBJ * psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                 ULONG iMode));
// Takes the arguments of DrvStretchBlt in the same order, followed by a brush and a raster
// operation. The two pointer types are still distinct and cannot stand in for each other.
XL_DDI_FUNCTION(BOOL, DrvStretchBltROP,
                (SURFOBJ * psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                 ULONG iMode, BRUSHOBJ* pbo, DWORD rop4));
// The destination is given by three corners at pptfx in 28.4 fixed point; the fourth follows from
// them, as the shape is a parallelogram.
XL_DDI_FUNCTION(BOOL, DrvPlgBlt,
                (SURFOBJ * psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
                 ULONG iMode));
// prclOpaque and pboOpaque belong together: ExtTextOutW supplies both or neither, and a null
// rectangle means that no background is painted.
XL_DDI_FUNCTION(BOOL, DrvTextOut,
                (SURFOBJ * pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix));
// The meaning and layout of both buffers depend on iEsc, so their sizes must be checked for each
// escape before the pointers are cast.
XL_DDI_FUNCTION(ULONG, DrvEscape,
                (SURFOBJ * pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut));
XL_DDI_FUNCTION(ULONG, DrvDrawEscape,
                (SURFOBJ * pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn));
XL_DDI_FUNCTION(PIFIMETRICS, DrvQueryFont, (DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid));
XL_DDI_FUNCTION(PVOID, DrvQueryFontTree,
                (DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid));
// iMode selects what is asked for and thereby which of pgd and pv is used, so neither may be
// written without looking at the mode first.
XL_DDI_FUNCTION(LONG, DrvQueryFontData,
                (DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize));
// Closes the page that DrvStartPage opened; the pair repeats for each page between DrvStartDoc and
// DrvEndDoc.
XL_DDI_FUNCTION(BOOL, DrvSendPage, (SURFOBJ * pso));
XL_DDI_FUNCTION(BOOL, DrvStartPage, (SURFOBJ * pso));
// fl can say that the document was aborted, so this call does not prove that the pages are
// complete.
XL_DDI_FUNCTION(BOOL, DrvEndDoc, (SURFOBJ * pso, FLONG fl));
XL_DDI_FUNCTION(BOOL, DrvStartDoc, (SURFOBJ * pso, LPWSTR pwszDocName, DWORD dwJobId));
XL_DDI_FUNCTION(ULONG, DrvGetGlyphMode, (DHPDEV dhpdev, FONTOBJ* pfo));
XL_DDI_FUNCTION(ULONG, DrvFontManagement,
                (SURFOBJ * pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut));
XL_DDI_FUNCTION(BOOL, DrvQueryAdvanceWidths,
                (DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs));
// Reports through pptl where the first band lies on the page.
XL_DDI_FUNCTION(BOOL, DrvStartBanding, (SURFOBJ * pso, POINTL* pptl));
// Sends the finished band and reports the next position; -1 in both coordinates of pptl tells the
// engine that the page has no more bands.
XL_DDI_FUNCTION(BOOL, DrvNextBand, (SURFOBJ * pso, POINTL* pptl));
// pMesh is untyped because ulMode decides whether it holds rectangles or triangles. Its entries
// are indices into pVertex and must stay below nVertex.
XL_DDI_FUNCTION(BOOL, DrvGradientFill,
                (SURFOBJ * psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                 ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode));
XL_DDI_FUNCTION(BOOL, DrvAlphaBlend,
                (SURFOBJ * psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 RECTL* prclSrc, BLENDOBJ* pBlendObj));
// The transparent colour is in the source surface's format, so it is compared before pxlo
// translates the pixel.
XL_DDI_FUNCTION(BOOL, DrvTransparentBlt,
                (SURFOBJ * psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                 ULONG iTransColor, ULONG ulReserved));
// The returned handle belongs to the driver and is given back through DrvIcmDeleteColorTransform.
// Each profile pointer comes with its own byte count.
XL_DDI_FUNCTION(HANDLE, DrvIcmCreateColorTransform,
                (DHPDEV dhpdev, LPLOGCOLORSPACEW pLogColorSpace, PVOID pvSourceProfile, ULONG cjSourceProfile,
                 PVOID pvDestProfile, ULONG cjDestProfile, PVOID pvTargetProfile, ULONG cjTargetProfile,
                 DWORD dwReserved));
XL_DDI_FUNCTION(BOOL, DrvIcmDeleteColorTransform, (DHPDEV dhpdev, HANDLE hcmXform));
XL_DDI_FUNCTION(BOOL, DrvIcmCheckBitmapBits,
                (DHPDEV dhpdev, HANDLE hColorTransform, SURFOBJ* pso, PBYTE paResults));
// iType selects the query and with it the layout of both buffers, in the same manner as iEsc in
// DrvEscape.
XL_DDI_FUNCTION(BOOL, DrvQueryDeviceSupport,
                (SURFOBJ * pso, XLATEOBJ* pxlo, XFORMOBJ* pxo, ULONG iType, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                 PVOID pvOut));

#undef XL_DDI_FUNCTION
