// Font DDI: metrics, glyph sets, kerning pairs, glyph metrics and advance widths of the
// device fonts, the glyph mode, font escapes, and the dither answer.
#include "core/fonts/font_ddi.h"

#include <algorithm>
#include <cstdlib>

#include "config/util/ut_bytes.h"
#include "core/gate/ddi_guard.h"
#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "core/fonts/glyph_sets.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "plat/kernel.h"
#include "plat/spooler.h"
#include "core/services/service_functions.h"
#include "core/gate/device_check.h"

namespace {

using PFN_GlyphWidth = LONG (*)(PDEV*, const DeviceFontRecord*, HGLYPH);
using PFN_GlyphMode = ULONG (*)(PDEV*, FONTOBJ*);
using PFN_FontMgmt = ULONG (*)(PDEV*, SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);

// The engine hands back the PDEV pointer as an opaque handle, so the signatures are checked before
// an entry reads through it. Null and a failed check both give null, and no error code is set
// here; that is left to the calling entry.
PDEV* ValidPdev(DHPDEV dhpdev) {
  PDEV* pdev = reinterpret_cast<PDEV*>(dhpdev);
  return DDI_IsValidPDEV(pdev) ? pdev : nullptr;
}

// Faces count from 1: with cDeviceFonts at 3, faces 1 to 3 pass while 0 and 4 give null. pdev is
// read unchecked, so callers run ValidPdev first.
DeviceFontRecord* FaceRecord(PDEV* pdev, ULONG iFace) {
  if (iFace < 1 || iFace > pdev->cDeviceFonts) return nullptr;
  return PDL_DeviceFontRecord(pdev, iFace);
}

LONG GlyphWidth(PDEV* pdev, const DeviceFontRecord* r, HGLYPH hg) {
  if (pdev->pfnPdlHook.pfnGetGlyphWidth) return EntryAs<PFN_GlyphWidth>(pdev->pfnPdlHook.pfnGetGlyphWidth)(pdev, r, hg);
  return FNT_GetAdvanceWidth(pdev, r, hg);
}

// XF_LTOFX yields 28.4 fixed point, sixteen units to the pixel, and XF_LTOL yields whole pixels,
// so the mode decides the unit of the result.
bool MapPoint(XFORMOBJ* pxo, ULONG mode, LONG x, LONG y, POINTL* out) {
  POINTL in{x, y};
  return XFORMOBJ_bApplyXform(pxo, mode, 1, &in, out) != FALSE;
}

// The length of the mapped vector ignores text rotation but also loses the sign, which callers
// restore where they need it. A failed mapping counts as length 0.
LONG MappedLength(XFORMOBJ* pxo, ULONG mode, LONG x, LONG y) {
  POINTL p{};
  if (!MapPoint(pxo, mode, x, y, &p)) return 0;
  return UT_Hypot(p.x, p.y);
}

// Rounds 28.4 fixed point to a whole pixel, halves upwards: 23 becomes 16, 24 becomes 32 and -9
// becomes -16.
LONG SnapToPixel(LONG v) { return (v + 8) & ~15; }

// Under these conditions FNT_GetAdvanceWidth returns the full double-byte cell for single-byte
// glyphs too. Callers halve it and double it again for handles above 0xFF, so two single-byte
// glyphs line up with one double-byte glyph.
bool HalvesDoubleByteWidths(PDEV* pdev, const IFIMETRICS* ifi) {
  return FNT_IsDoubleByteCharset(ifi->jWinCharSet) && (ifi->jWinPitchAndFamily & 1) && (pdev->dwFontFlags & 1);
}

LONG DeviceResolution(PDEV* pdev) {
  const DEVMODEW* dm = static_cast<const DEVMODEW*>(pdev->pDevmode);
  // A positive dmPrintQuality is dots per inch; negative values are the DMRES quality levels, so
  // they fall back to 600, as does a missing DEVMODE.
  LONG r = dm ? dm->dmPrintQuality : 0;
  return r > 0 ? r : 600;
}

// Supplies metrics without a bitmap, so the size returned is 0 even when pgd is null and nothing
// is written.
LONG GlyphAndBitmap(PDEV* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, const DeviceFontRecord* r, HGLYPH hg, GLYPHDATA* pgd) {
  if (pgd == nullptr) return 0;
  const IFIMETRICS* ifi = DeviceFontMetrics(r);
  const LONG width = GlyphWidth(pdev, r, hg);
  LONG bottom = MappedLength(pxo, XF_LTOFX, 0, ifi->rclFontBox.bottom);
  if (ifi->rclFontBox.bottom < 0) bottom = -bottom;
  LONG top = MappedLength(pxo, XF_LTOFX, 0, ifi->rclFontBox.top);
  if (ifi->rclFontBox.top < 0) top = -top;
  pgd->fxInkBottom = SnapToPixel(bottom);
  pgd->fxInkTop = SnapToPixel(top);
  POINTL v{};
  // Mapping 4096 units and shifting the product right by 12 keeps fractions that mapping a single
  // unit would lose. If 4096 units map to 8192, a width of 500 gives 8192 * 500 >> 12 = 1000,
  // which snaps to 1008, or 63 pixels.
  MapPoint(pxo, XF_LTOFX, 4096, 0, &v);
  const LONG d = static_cast<LONG>(static_cast<long long>(UT_Hypot(v.x, v.y)) * width >> 12);
  const LONG px = static_cast<LONG>(static_cast<long long>(v.x) * width >> 12);
  const LONG py = static_cast<LONG>(static_cast<long long>(v.y) * width >> 12);
  LONG fxD, qx, qy = SnapToPixel(py);
  if (HalvesDoubleByteWidths(pdev, ifi)) {
    // Rounds to a pixel, halves, then rounds again: 1000 becomes 1008, 504 and finally 512. A
    // single-byte glyph then takes 32 pixels and a double-byte one 64; rounding the full width
    // instead would give 63 and break the two to one ratio.
    auto half = [](LONG value) {
      return SnapToPixel(static_cast<LONG>(((static_cast<DWORD>(value) + 8) >> 1) & 0x7FFFFFF8));
    };
    fxD = half(d);
    qx = half(px);
    if (hg > 0xFF) {
      fxD *= 2;
      qx *= 2;
    }
  } else {
    fxD = SnapToPixel(d);
    qx = SnapToPixel(px);
  }
  (void)pfo;
  pgd->fxD = fxD;
  pgd->fxA = 0;
  pgd->fxAB = fxD;
  pgd->hg = hg;
  pgd->ptqD.x.u.LowPart = 0;
  pgd->ptqD.x.u.HighPart = qx;
  pgd->ptqD.y.u.LowPart = 0;
  pgd->ptqD.y.u.HighPart = qy;
  return 0;
}

LONG MaxExtents(PDEV* pdev, XFORMOBJ* pxo, const DeviceFontRecord* r, FD_DEVICEMETRICS* dm) {
  const IFIMETRICS* ifi = DeviceFontMetrics(r);
  dm->flRealizedType = 0;
  POINTL p{};
  MapPoint(pxo, XF_LTOFX, 1000, 0, &p);
  LONG n = UT_Hypot(p.x, p.y);
  if (n != 0) dm->pteBase = {static_cast<FLOATL>(p.x) / n, static_cast<FLOATL>(p.y) / n};
  // From here on n is the vertical length of 1000 mapped units, and h below is taken from it, so
  // this mapping must stay the second one.
  MapPoint(pxo, XF_LTOFX, 0, -1000, &p);
  n = UT_Hypot(p.x, p.y);
  if (n != 0) dm->pteSide = {static_cast<FLOATL>(p.x) / n, static_cast<FLOATL>(p.y) / n};
  const LONG em = (ifi->flInfo & FM_INFO_TECH_BITMAP) ? ifi->fwdUnitsPerEm : 1000;
  // Dropping the four fraction bits gives pixels; 100 pixels at 600 dpi make 100 * 72 / 600 = 12
  // points.
  const LONG h = std::abs(n >> 4);
  const LONG res = DeviceResolution(pdev);
  const LONG pt = MulDiv(h, 72, res);
  LONG v;
  if (ifi->jWinPitchAndFamily & 0x10)
    v = 2;
  else if (ifi->jWinPitchAndFamily & 0x20)
    v = pt <= 12 ? 2 : (pt == 13 ? 3 : 4);
  else
    v = em ? MulDiv(pt, 196, em) : 0;
  // The part of the font box that exceeds the em, in pixels: top 900, bottom -210, em 1000 and h
  // 100 give 110 * 100 / 1000 = 11.
  LONG il = em ? MulDiv(ifi->rclFontBox.top - em - ifi->rclFontBox.bottom, h, em) : 0;
  if (il < 0) il = 0;
  const bool fixedPitch = (ifi->jWinPitchAndFamily & 1) != 0;
  const bool dbcsFixed = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
  // Internal leading already separates the lines, so it comes off the gap v: 2 points at 600 dpi
  // are 17 pixels, less 11 leaves 6, or 96 in 28.4 fixed point.
  LONG ext = (MulDiv(v, res, 72) - il) * 16;
  if (ext < 0 || fixedPitch || dbcsFixed) ext = 0;
  dm->lNonLinearExtLeading = ext;
  if (fixedPitch || dbcsFixed) dm->lNonLinearIntLeading = 0;
  dm->cxMax = static_cast<ULONG>(MappedLength(pxo, XF_LTOL, ifi->fwdMaxCharInc, 0));
  dm->lD = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) ? static_cast<LONG>(dm->cxMax) : 0;
  dm->fxMaxAscender = SnapToPixel(MappedLength(pxo, XF_LTOFX, 0, ifi->rclFontBox.top));
  LONG descender = std::abs(ifi->rclFontBox.bottom);
  const LONG shortfall = ifi->rclFontBox.top - em - ifi->rclFontBox.bottom;
  // A fixed-pitch box shorter than the em is extended downwards to fill it: top 750 and bottom
  // -200 with em 1000 fall short by 50, so the descender becomes 250.
  if (fixedPitch && shortfall < 0) descender = std::max<LONG>(0, descender - shortfall);
  dm->fxMaxDescender = SnapToPixel(MappedLength(pxo, XF_LTOFX, 0, descender));
  // IFIMETRICS measures these positions upwards from the baseline, hence the minus signs.
  MapPoint(pxo, XF_LTOL, 0, -ifi->fwdUnderscorePosition, &dm->ptlUnderline1);
  MapPoint(pxo, XF_LTOL, 0, -ifi->fwdStrikeoutPosition, &dm->ptlStrikeOut);
  MapPoint(pxo, XF_LTOL, 0, ifi->fwdUnderscoreSize, &dm->ptlULThickness);
  dm->ptlSOThickness = dm->ptlULThickness;
  return FNT_MAXEXTENTS_SIZE;
}

}  // namespace

PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR /*iFile*/, ULONG iFace, ULONG_PTR* pid) {
  if (pid != nullptr) *pid = 0;
  PDEV* pdev = ValidPdev(dhpdev);
  DeviceFontRecord* r = pdev ? FaceRecord(pdev, iFace) : nullptr;
  if (r == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return DeviceFontMetrics(r);
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR /*iFile*/, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  if (pid != nullptr) *pid = 0;
  PDEV* pdev = ValidPdev(dhpdev);
  DeviceFontRecord* r = pdev ? FaceRecord(pdev, iFace) : nullptr;
  if (r == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A null result here means the face has no pairs, so this branch sets no error.
  if (iMode == QFT_KERNPAIRS) return FNT_GetKerningPairs(pdev, iFace);
  if (iMode != QFT_GLYPHSET) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BYTE charSet = DeviceFontMetrics(r)->jWinCharSet;
  if (!FNT_IsDoubleByteCharset(charSet)) return DDI_DefaultGlyphSet();
  if (FD_GLYPHSET* set = FNT_DbcsGlyphSet(pdev, iFace, charSet)) return set;
  // A null set has two causes, and the flag tells them apart: out of memory is an error, while a
  // character set without code ranges gets the default set. Clearing the flag keeps a later query
  // from reporting the same failure again.
  if (pdev->dwState & PDEV_STATE_ALLOC_FAILED) {
    pdev->dwState &= ~PDEV_STATE_ALLOC_FAILED;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return DDI_DefaultGlyphSet();
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
  return DDI_Guarded(u"DrvQueryFontData", FNT_FD_ERROR, [&]() -> LONG {
    PDEV* pdev = ValidPdev(dhpdev);
    if (pdev == nullptr || pfo == nullptr) return FNT_FD_ERROR;
    DeviceFontRecord* r = FaceRecord(pdev, pfo->iFace);
    if (r == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FNT_FD_ERROR;
    }
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (pxo == nullptr) return FNT_FD_ERROR;
    if (iMode == QFD_GLYPHANDBITMAP) return GlyphAndBitmap(pdev, pfo, pxo, r, hg, pgd);
    if (iMode == QFD_MAXEXTENTS) {
      // A null buffer is a size query.
      if (pv == nullptr) return FNT_MAXEXTENTS_SIZE;
      if (cjSize < sizeof(FD_DEVICEMETRICS)) return FNT_FD_ERROR;
      return MaxExtents(pdev, pxo, r, static_cast<FD_DEVICEMETRICS*>(pv));
    }
    return FNT_FD_ERROR;
  });
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
  return DDI_Guarded(u"DrvQueryAdvanceWidths", FALSE, [&]() -> BOOL {
    PDEV* pdev = ValidPdev(dhpdev);
    if (pdev == nullptr) return FALSE;
    if (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Tested before the pointers, so an empty request succeeds even with null arrays.
    if (cGlyphs == 0) return TRUE;
    DeviceFontRecord* r = pfo ? FaceRecord(pdev, pfo->iFace) : nullptr;
    if (r == nullptr || phg == nullptr || pvWidths == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (pxo == nullptr) {
      SVC_RestoreLastError(pdev);
      return FALSE;
    }
    const LONG w4096 = MappedLength(pxo, XF_LTOFX, 4096, 0);
    const bool halves = HalvesDoubleByteWidths(pdev, DeviceFontMetrics(r));
    USHORT* out = static_cast<USHORT*>(pvWidths);
    for (ULONG i = 0; i < cGlyphs; ++i) {
      const LONG v = static_cast<LONG>(static_cast<long long>(GlyphWidth(pdev, r, phg[i])) * w4096 >> 12);
      LONG w;
      if (halves) {
        // Follows the rounding in GlyphAndBitmap so that both queries agree: 1000 again gives 504,
        // then 512, doubled to 1024 for a double-byte handle.
        w = SnapToPixel(((v + 8) & 0xFFF0) >> 1);
        if (phg[i] > 0xFF) w *= 2;
      } else {
        w = SnapToPixel(v);
      }
      out[i] = static_cast<USHORT>(w);
    }
    return TRUE;
  });
}

ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
  PDEV* pdev = ValidPdev(dhpdev);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FO_GLYPHBITS;
  }
  if (pdev->pfnPdlHook.pfnGetGlyphMode) return EntryAs<PFN_GlyphMode>(pdev->pfnPdlHook.pfnGetGlyphMode)(pdev, pfo);
  return FO_GLYPHBITS;
}

ULONG DrvFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  return DDI_Guarded(u"DrvFontManagement", 0ul, [&]() -> ULONG {
    PDEV* pdev = nullptr;
    PFN handler = nullptr;
    // Support may be asked before a surface exists, so the driver-wide hook answers then and
    // receives a null PDEV. A surface with a valid PDEV switches to that PDEV's own handler; other
    // escapes require one.
    if (iMode == FNT_QUERYESCSUPPORT) {
      handler = DDI_GetFontMgmtHook();
      if (pso != nullptr) {
        pdev = ValidPdev(pso->dhpdev);
        if (pdev != nullptr) handler = pdev->pfnPdlHook.pfnFontManagement;
      }
    } else {
      if (pso == nullptr) return 0;
      pdev = ValidPdev(pso->dhpdev);
      if (pdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      handler = pdev->pfnPdlHook.pfnFontManagement;
    }
    if (handler == nullptr) {
      if (pdev != nullptr) SVC_RestoreLastError(pdev);
      return 0;
    }
    ULONG result = EntryAs<PFN_FontMgmt>(handler)(pdev, pso, pfo, iMode, cjIn, pvIn, cjOut, pvOut);
    // The handler reports lack of memory through this flag, which is turned into the last error
    // once and then cleared.
    if (pdev != nullptr && (pdev->dwState & PDEV_STATE_ALLOC_FAILED)) {
      pdev->dwState &= ~PDEV_STATE_ALLOC_FAILED;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return result;
  });
}

// Solid colours are halftoned by the engine; a monochrome vector device notes that the brush
// realisation should dither.
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG /*iMode*/, ULONG /*rgb*/, ULONG* /*pul*/) {
  if (PDEV* pdev = ValidPdev(dhpdev)) {
    // Reset on each call with a valid PDEV, so a request from an earlier colour does not linger.
    pdev->bDitherRequest = 0;
    if (pdev->wRenderPath != 1 && pdev->wOutputBpp == 1) pdev->bDitherRequest = 1;
  }
  return DCR_HALFTONE;
}
