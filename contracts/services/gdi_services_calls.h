// The engine's object services as the drawing layer calls them: through the device's service
// interface 17, so that on a turned page the wrapped objects the engine hands the drawing slots
// answer in device coordinates. A device without the interface (it could not be allocated)
// reaches the engine directly, which is what the interface does with the transform off.
#pragma once

#include "contracts/services/gdi_services_interface.h"
#include "contracts/device/pdev.h"
#include "plat/engine_services.h"

// Routes the drawing layer's calls on clip, font, path, string and transform objects through the
// device's interface object, or to the same engine service with the same arguments when there is
// none. One lookup turns both a null device and a device without the interface into null, so each
// wrapper tests just one pointer. No state is kept here, so an enumeration must be started and
// continued with the same device, or its steps could take different routes.
inline GDIIF GdiSvc_Of(PDEV* pdev) { return pdev != nullptr ? pdev->pGdiServices : nullptr; }

inline ULONG GdiSvc_CLIPOBJ_cEnumStart(PDEV* pdev, CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                       ULONG cLimit) {
  GDIIF g = GdiSvc_Of(pdev);
  return g != nullptr ? g->entries.pfnCLIPOBJ_cEnumStart(g, pco, bAll, iType, iDirection, cLimit)
                      : CLIPOBJ_cEnumStart(pco, bAll, iType, iDirection, cLimit);
}

// Call after the start wrapper has chosen the order and limit. cj is the size of the buffer at pul
// in bytes, not rectangles. TRUE means more batches follow, so a caller must handle the current
// batch before testing the result, or the last one is lost.
inline BOOL GdiSvc_CLIPOBJ_bEnum(PDEV* pdev, CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  GDIIF g = GdiSvc_Of(pdev);
  return g != nullptr ? g->entries.pfnCLIPOBJ_bEnum(g, pco, cj, pul) : CLIPOBJ_bEnum(pco, cj, pul);
}

inline ULONG GdiSvc_FONTOBJ_cGetGlyphs(PDEV* pdev, FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                       PVOID* ppvGlyph) {
  GDIIF g = GdiSvc_Of(pdev);
  return g != nullptr ? g->entries.pfnFONTOBJ_cGetGlyphs(g, pfo, iMode, cGlyph, phg, ppvGlyph)
                      : FONTOBJ_cGetGlyphs(pfo, iMode, cGlyph, phg, ppvGlyph);
}

inline IFIMETRICS* GdiSvc_FONTOBJ_pifi(PDEV* pdev, FONTOBJ* pfo) {
  GDIIF g = GdiSvc_Of(pdev);
  return g != nullptr ? g->entries.pfnFONTOBJ_pifi(g, pfo) : FONTOBJ_pifi(pfo);
}

inline PVOID GdiSvc_FONTOBJ_pvTrueTypeFontFile(PDEV* pdev, FONTOBJ* pfo, ULONG* pcjFile) {
  GDIIF g = GdiSvc_Of(pdev);
  return g != nullptr ? g->entries.pfnFONTOBJ_pvTrueTypeFontFile(g, pfo, pcjFile)
                      : FONTOBJ_pvTrueTypeFontFile(pfo, pcjFile);
}

// Pass the returned object to the XFORMOBJ wrappers with the same pdev, so that it is read along
// the route that produced it.
inline XFORMOBJ* GdiSvc_FONTOBJ_pxoGetXform(PDEV* pdev, FONTOBJ* pfo) {
  GDIIF g = GdiSvc_Of(pdev);
  return g != nullptr ? g->entries.pfnFONTOBJ_pxoGetXform(g, pfo) : FONTOBJ_pxoGetXform(pfo);
}

inline VOID GdiSvc_PATHOBJ_vEnumStart(PDEV* pdev, PATHOBJ* ppo) {
  GDIIF g = GdiSvc_Of(pdev);
  if (g != nullptr)
    g->entries.pfnPATHOBJ_vEnumStart(g, ppo);
  else
    PATHOBJ_vEnumStart(ppo);
}

// The bounds are in 28.4 fixed point, so a coordinate of 40 means 2.5 pixels; convert before
// comparing with a RECTL.
inline VOID GdiSvc_PATHOBJ_vGetBounds(PDEV* pdev, PATHOBJ* ppo, RECTFX* prfx) {
  GDIIF g = GdiSvc_Of(pdev);
  if (g != nullptr)
    g->entries.pfnPATHOBJ_vGetBounds(g, ppo, prfx);
  else
    PATHOBJ_vGetBounds(ppo, prfx);
}

inline VOID GdiSvc_STROBJ_vEnumStart(PDEV* pdev, STROBJ* pstro) {
  GDIIF g = GdiSvc_Of(pdev);
  if (g != nullptr)
    g->entries.pfnSTROBJ_vEnumStart(g, pstro);
  else
    STROBJ_vEnumStart(pstro);
}

// Delivers positions without glyph data, in batches: TRUE means more remain. Rewind with the
// vEnumStart wrapper before walking the string again.
inline BOOL GdiSvc_STROBJ_bEnumPositionsOnly(PDEV* pdev, STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  GDIIF g = GdiSvc_Of(pdev);
  return g != nullptr ? g->entries.pfnSTROBJ_bEnumPositionsOnly(g, pstro, pc, ppgpos)
                      : STROBJ_bEnumPositionsOnly(pstro, pc, ppgpos);
}

inline ULONG GdiSvc_XFORMOBJ_iGetXform(PDEV* pdev, XFORMOBJ* pxo, XFORML* pxform) {
  GDIIF g = GdiSvc_Of(pdev);
  return g != nullptr ? g->entries.pfnXFORMOBJ_iGetXform(g, pxo, pxform) : XFORMOBJ_iGetXform(pxo, pxform);
}

inline BOOL GdiSvc_XFORMOBJ_bApplyXform(PDEV* pdev, XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                        PVOID pvOut) {
  GDIIF g = GdiSvc_Of(pdev);
  return g != nullptr ? g->entries.pfnXFORMOBJ_bApplyXform(g, pxo, iMode, cPoints, pvIn, pvOut)
                      : XFORMOBJ_bApplyXform(pxo, iMode, cPoints, pvIn, pvOut);
}
