// The routers of the DDI table to the filter module (each with its DDI function's signature).
#pragma once

#include "plat/ddi.h"

// Declares the functions that stand in front of the driver's DDI implementations and choose, per
// device, between those and the filter module. A device begins with an enable router and ends with
// SP_DrvDisablePDEV; in between, surface, document, page and drawing calls find it through the
// DHPDEV or the surface they are given. What one call leaves on the device steers later ones:
// enabling may attach a filter PDEV, and starting a document sets a flag that a reset reads. The
// signatures hold no filter argument, as the routers add the filter PDEV themselves.
struct DeviceSources;

// The enable router with the device built from `pSources` (SP_DrvEnablePDEV passes the driver's own).
DHPDEV SP_EnablePDEVFrom(const DeviceSources* pSources, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                         HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                         LPWSTR pwszDeviceName, HANDLE hDriver);
// The handle returned is the driver's device, with or without a filter behind it, and is the one
// to pass to the other routers.
DHPDEV SP_DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                        ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                        HANDLE hDriver);
VOID SP_DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
// Fails with ERROR_INVALID_PARAMETER unless both handles name valid devices. During a document the
// new device may gain or lose its filter PDEV here.
BOOL SP_DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
VOID SP_DrvDisablePDEV(DHPDEV dhpdev);
HSURF SP_DrvEnableSurface(DHPDEV dhpdev);
VOID SP_DrvDisableSurface(DHPDEV dhpdev);
// Fails with ERROR_PRINT_CANCELLED on a filtered device whose job is marked cancelled.
BOOL SP_DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
// Also resets the device's job flags, so a cancel mark lasts no longer than the document.
BOOL SP_DrvEndDoc(SURFOBJ* pso, FLONG fl);
BOOL SP_DrvStartPage(SURFOBJ* pso);
BOOL SP_DrvSendPage(SURFOBJ* pso);
BOOL SP_DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                        ULONG iHatch);
// The one drawing call here that does not go to the filter.
BOOL SP_DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
                  MIX mix);
BOOL SP_DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                  POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL SP_DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
BOOL SP_DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode);
BOOL SP_DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                    FLONG flOptions);
BOOL SP_DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL SP_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                             LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                             FLONG flOptions);
BOOL SP_DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                      LINEATTRS* plineattrs, MIX mix);
BOOL SP_DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
ULONG SP_DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
// Handles the job-flags escape itself and leaves the devmode escapes to the driver; the rest
// follow the device's filter PDEV.
ULONG SP_DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
BOOL SP_DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                        ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
BOOL SP_DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                         ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL SP_DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                  POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL SP_DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                      BLENDOBJ* pBlendObj);
BOOL SP_DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                          RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
// Returns NULL for a NULL device handle, and also when a filtered device's module has no create
// entry.
HANDLE SP_DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW pLogColorSpace, PVOID pvSourceProfile,
                                     ULONG cjSourceProfile, PVOID pvDestProfile, ULONG cjDestProfile,
                                     PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved);
// Expects the device the transform was created on. A handle that device does not list is refused
// when it has no filter PDEV, and may load the module briefly when a listed one is the filter's.
BOOL SP_DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform);
