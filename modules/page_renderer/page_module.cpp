// A page-holding rendering module (digital registration, or a page-description module) loaded
// from the driver directory. It keeps the whole page in a 24-bit engine bitmap that the graphics
// engine draws every call into, and when the page is sent it renders the page band by band into
// the driver's band buffer in the record's depth: 24-bit colour, 8-bit gray (0xFF white), a
// few-bit gray plane, or C, M, Y and K planes one after another on every row (set bits are ink;
// the few-bit gray of the first page-description module marks white instead), followed by each
// band's four-bit attribute rows.
#include <algorithm>
#include <cstring>

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "contracts/modules/qrd_module_interface.h"

namespace {

constexpr DWORD kSurfaceSignature = 0x4D474552;  // the module's own surfaces
constexpr ULONG kWhite = 0xFFFFFF;
constexpr DWORD kAttributeBits = 4;
constexpr DWORD kParameterBytes = 412;

struct ModeDepth {
  DWORD dwModeId;
  DWORD cPlanes;
  DWORD cBits;
};
constexpr ModeDepth kModes[] = {{1, 1, 8}, {2, 1, 24}, {3, 4, 1}, {4, 4, 2}, {5, 4, 4}, {6, 1, 1}, {7, 1, 2}, {8, 1, 4}};
constexpr DWORD kVersion = XL_PAGE_MODULE_VERSION;
constexpr bool kWhiteGrayBits = XL_PAGE_MODULE_WHITE_GRAY_BITS != 0;
// The registration module's rows are rounded to 16 bytes, the page-description modules' to 4,
// as the renderers size their band buffers.
constexpr bool kRegistration = XL_PAGE_MODULE_REGISTRATION != 0;

struct ModuleSurface {
  DWORD dwSignature;
  HBITMAP hPage;
  SURFOBJ* psoPage;
  BYTE* pbBand;
  LONG cx;
  LONG cy;
  DWORD cPlanes;
  DWORD cBits;
  LONG cBandRows;
  LONG iNextRow;
  SIZE_T cbPlaneRow;
  SIZE_T cbAttributeRow;
  DWORD dwRotationCode;
  BYTE abParameters[kParameterBytes];
  DWORD dwShiftWidth;
};

SIZE_T RowBytes(ULONGLONG cBits) {
  return kRegistration ? static_cast<SIZE_T>(((cBits + 127) >> 3) & ~0xFULL) : static_cast<SIZE_T>((cBits + 31) / 32 * 4);
}

ModuleSurface* Of(QrdModuleSurface h) {
  auto* s = reinterpret_cast<ModuleSurface*>(h);
  return s != nullptr && s->dwSignature == kSurfaceSignature ? s : nullptr;
}

// The page bitmap in place of the device surface the engine hands every call.
SURFOBJ* Page(SURFOBJ* pso) {
  if (pso == nullptr) return nullptr;
  ModuleSurface* s = Of(reinterpret_cast<QrdModuleSurface>(pso->dhsurf));
  return s != nullptr ? s->psoPage : pso;
}

void ErasePage(ModuleSurface* s) {
  RECTL all = {0, 0, s->cx, s->cy};
  EngEraseSurface(s->psoPage, &all, kWhite);
}

// The level of an ink at a page position: between the two levels around it, dithered by a 4 x 4
// ordered screen so that an area keeps its mean; no ink and full ink stay solid.
BYTE Level(DWORD cBits, DWORD dwInk, LONG x, LONG y) {
  static constexpr BYTE kOrder[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const DWORD top = (1u << cBits) - 1;
  const DWORD scaled = dwInk * top;
  const DWORD base = scaled / 255, rest = scaled % 255;
  const DWORD threshold = (2u * kOrder[y & 3][x & 3] + 1) * 255 / 32;
  return static_cast<BYTE>(base < top && rest > threshold ? base + 1 : base);
}

void PutLevel(BYTE* row, LONG x, DWORD cBits, BYTE level) {
  const DWORD perByte = 8 / cBits;
  const DWORD shift = 8 - cBits * (static_cast<DWORD>(x) % perByte + 1);
  row[static_cast<DWORD>(x) / perByte] = static_cast<BYTE>(row[static_cast<DWORD>(x) / perByte] | (level << shift));
}

// Ink of one pixel (red, green, blue bytes, red lowest as the engine stores a colour): C, M, Y,
// K after removing the shared gray, or the gray ink alone.
void Inks(const BYTE* rgb, DWORD* c, DWORD* m, DWORD* y, DWORD* k) {
  const DWORD cyan = 255u - rgb[0], magenta = 255u - rgb[1], yellow = 255u - rgb[2];
  *k = std::min({cyan, magenta, yellow});
  *c = cyan - *k;
  *m = magenta - *k;
  *y = yellow - *k;
}

DWORD GrayInk(const BYTE* rgb) { return 255u - (rgb[0] * 299u + rgb[1] * 587u + rgb[2] * 114u + 500u) / 1000u; }

void RenderRow(const ModuleSurface* s, const BYTE* src, BYTE* dst, LONG y) {
  std::memset(dst, 0, s->cbPlaneRow * s->cPlanes);
  if (s->cBits == 24) {
    std::memcpy(dst, src, static_cast<SIZE_T>(s->cx) * 3);
    return;
  }
  for (LONG x = 0; x < s->cx; ++x) {
    const BYTE* p = src + static_cast<SIZE_T>(x) * 3;
    if (s->cBits == 8) {
      dst[x] = static_cast<BYTE>(255 - GrayInk(p));
      continue;
    }
    if (s->cPlanes == 1) {
      const BYTE level = Level(s->cBits, GrayInk(p), x, y);
      PutLevel(dst, x, s->cBits, kWhiteGrayBits ? static_cast<BYTE>(((1u << s->cBits) - 1) - level) : level);
      continue;
    }
    DWORD ink[4];
    Inks(p, &ink[0], &ink[1], &ink[2], &ink[3]);
    for (DWORD plane = 0; plane < 4; ++plane) {
      PutLevel(dst + plane * s->cbPlaneRow, x, s->cBits, Level(s->cBits, ink[plane], x, y));
    }
  }
}

// ---- drawing: every call is the engine's own, on the page ----

BOOL QrdCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  return EngCopyBits(Page(psoDest), Page(psoSrc), pco, pxlo, prclDest, pptlSrc);
}

BOOL QrdBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  return EngBitBlt(Page(psoTrg), Page(psoSrc), psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL QrdPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  return EngPaint(Page(pso), pco, pbo, pptlBrushOrg, mix);
}

BOOL QrdStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  return EngStrokePath(Page(pso), ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL QrdFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG fl) {
  return EngFillPath(Page(pso), ppo, pco, pbo, pptlBrushOrg, mix, fl);
}

BOOL QrdStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG fl) {
  return EngStrokeAndFillPath(Page(pso), ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, fl);
}

BOOL QrdTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  return EngTextOut(Page(pso), pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

BOOL QrdStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  return EngStretchBlt(Page(psoDest), Page(psoSrc), psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                       iMode);
}

BOOL QrdStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  return EngStretchBltROP(Page(psoDest), Page(psoSrc), psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                          pptlMask, iMode, pbo, rop4);
}

// A blend mixes colours as RGB and stores the mixture as the destination's own pixels: onto the
// page bitmap it would store them in a plain bitmap's order (blue lowest) among the device's
// colour indices, so red and blue would read back swapped. Onto the device surface the engine
// reads the page's pixels through the copy above, blends in the device's colours and writes the
// result back the same way.
BOOL QrdAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj) {
  return EngAlphaBlend(psoDest, Page(psoSrc), pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL QrdTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                       ULONG iTransColor, ULONG ulReserved) {
  return EngTransparentBlt(Page(psoDst), Page(psoSrc), pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL QrdPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  return EngPlgBlt(Page(psoTrg), Page(psoSrc), psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
}

// A gradient's colours are RGB, not the device's colour indices the page holds: drawn straight
// onto the page bitmap they would be stored in a plain bitmap's order (blue lowest) and read back
// with red and blue swapped. The engine draws it on the device surface instead, in the device's
// colours, and hands the result back through the copy above (as for the blend).
BOOL QrdGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

// The engine realises the brush on the page bitmap itself; the module keeps no realisation.
BOOL QrdRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return TRUE; }

// ---- surface and page ----

QrdModuleSurface QrdCreateSurfaceEx(PVOID pvBand, SIZEL* psizl, DWORD dwModeId, DWORD cBandRows, PVOID,
                                    const QrdCreationParameters* params, const BYTE* pbParameters) {
  if (pvBand == nullptr || psizl == nullptr || params == nullptr || psizl->cx <= 0 || psizl->cy <= 0 ||
      cBandRows == 0) {
    return nullptr;
  }
  const ModeDepth* depth = nullptr;
  for (const ModeDepth& m : kModes) {
    if (m.dwModeId == dwModeId) depth = &m;
  }
  if (depth == nullptr) return nullptr;
  auto* s = static_cast<ModuleSurface*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ModuleSurface)));
  if (s == nullptr) return nullptr;
  s->cx = psizl->cx;
  s->cy = psizl->cy;
  const LONG cbStride = static_cast<LONG>(((static_cast<ULONGLONG>(s->cx) * 24 + 31) / 32) * 4);
  s->hPage = EngCreateBitmap(*psizl, cbStride, BMF_24BPP, BMF_TOPDOWN, nullptr);
  s->psoPage = s->hPage != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(s->hPage)) : nullptr;
  if (s->psoPage == nullptr) {
    if (s->hPage != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(s->hPage));
    HeapFree(GetProcessHeap(), 0, s);
    return nullptr;
  }
  s->dwSignature = kSurfaceSignature;
  s->pbBand = static_cast<BYTE*>(pvBand);
  s->cPlanes = depth->cPlanes;
  s->cBits = depth->cBits;
  s->cBandRows = static_cast<LONG>(cBandRows);
  s->cbPlaneRow = RowBytes(static_cast<ULONGLONG>(s->cBits) * s->cx);
  s->cbAttributeRow = RowBytes(static_cast<ULONGLONG>(kAttributeBits) * s->cx);
  s->dwRotationCode = params->dwRotationCode;
  if (pbParameters != nullptr) std::memcpy(s->abParameters, pbParameters, kParameterBytes);
  ErasePage(s);
  return reinterpret_cast<QrdModuleSurface>(s);
}

QrdModuleSurface QrdCreateSurface(PVOID pvBand, SIZEL* psizl, DWORD dwModeId, DWORD cBandRows, PVOID pCallbacks,
                                  const QrdCreationParameters* params) {
  return QrdCreateSurfaceEx(pvBand, psizl, dwModeId, cBandRows, pCallbacks, params, nullptr);
}

BOOL QrdDeleteSurface(QrdModuleSurface h) {
  ModuleSurface* s = Of(h);
  if (s == nullptr) return FALSE;
  EngUnlockSurface(s->psoPage);
  EngDeleteSurface(reinterpret_cast<HSURF>(s->hPage));
  s->dwSignature = 0;
  HeapFree(GetProcessHeap(), 0, s);
  return TRUE;
}

// The page is monochrome when no pixel has a hue.
BOOL QrdBeginPageOutput(QrdModuleSurface h, QrdPageInformation* page, DWORD*) {
  ModuleSurface* s = Of(h);
  if (s == nullptr || page == nullptr) return FALSE;
  s->iNextRow = 0;
  DWORD dwMono = 1;
  for (LONG y = 0; y < s->cy && dwMono; ++y) {
    const BYTE* row = static_cast<const BYTE*>(s->psoPage->pvScan0) + static_cast<LONG_PTR>(y) * s->psoPage->lDelta;
    for (LONG x = 0; x < s->cx; ++x) {
      const BYTE* p = row + static_cast<SIZE_T>(x) * 3;
      if (p[0] != p[1] || p[1] != p[2]) {
        dwMono = 0;
        break;
      }
    }
  }
  page->dwMonochrome = dwMono;
  return TRUE;
}

BOOL QrdAcceptPageInformation(QrdModuleSurface h, QrdPageInformation* page) {
  ModuleSurface* s = Of(h);
  if (s == nullptr || page == nullptr) return FALSE;
  s->dwRotationCode = page->dwRotationCode;
  return TRUE;
}

BOOL QrdRenderNextBand(QrdModuleSurface h, QrdBandDescription* band, QrdBandDescription* colour, DWORD* pflColour) {
  ModuleSurface* s = Of(h);
  if (s == nullptr || band == nullptr || colour == nullptr || pflColour == nullptr) return FALSE;
  const LONG cRows = std::min(s->cBandRows, s->cy - s->iNextRow);
  if (cRows <= 0) return FALSE;
  const SIZE_T cbImageRow = s->cbPlaneRow * s->cPlanes;
  BYTE* attributes = s->pbBand + cbImageRow * static_cast<SIZE_T>(s->cBandRows);
  std::memset(attributes, 0, s->cbAttributeRow * static_cast<SIZE_T>(s->cBandRows));
  for (LONG y = 0; y < cRows; ++y) {
    const BYTE* src = static_cast<const BYTE*>(s->psoPage->pvScan0) +
                      static_cast<LONG_PTR>(s->iNextRow + y) * s->psoPage->lDelta;
    RenderRow(s, src, s->pbBand + cbImageRow * static_cast<SIZE_T>(y), s->iNextRow + y);
  }
  *band = {};
  band->dhsurf = h;
  band->sizlBitmap = {s->cx, cRows};
  band->cjBits = static_cast<ULONG>(cbImageRow * static_cast<SIZE_T>(cRows));
  band->pvBits = band->pvScan0 = s->pbBand;
  band->lDelta = static_cast<LONG>(cbImageRow);
  switch (s->cBits) {
    case 1: band->iBitmapFormat = BMF_1BPP; break;
    case 4: band->iBitmapFormat = BMF_4BPP; break;
    case 8: band->iBitmapFormat = BMF_8BPP; break;
    case 24: band->iBitmapFormat = BMF_24BPP; break;
    default: band->iBitmapFormat = 0; break;
  }
  *colour = *band;
  colour->cjBits = static_cast<ULONG>(s->cbAttributeRow * static_cast<SIZE_T>(cRows));
  colour->pvBits = colour->pvScan0 = attributes;
  colour->lDelta = static_cast<LONG>(s->cbAttributeRow);
  colour->iBitmapFormat = BMF_4BPP;
  *pflColour = 0;
  s->iNextRow += cRows;
  // The page is done: the next one starts blank.
  if (s->iNextRow >= s->cy) ErasePage(s);
  return TRUE;
}

BOOL QrdSetRotation(QrdModuleSurface h, DWORD dwCode) {
  ModuleSurface* s = Of(h);
  if (s == nullptr) return FALSE;
  s->dwRotationCode = dwCode;
  return TRUE;
}

BOOL QrdSetHalftoneTables(QrdModuleSurface h, PVOID, PVOID, PVOID, PVOID) { return Of(h) != nullptr; }

BOOL QrdBandNotify(QrdModuleSurface h, POINTL*) { return Of(h) != nullptr; }

BOOL QrdSetShiftPoints(QrdModuleSurface h, DWORD dwCode, const QrdShiftPoints* points) {
  ModuleSurface* s = Of(h);
  if (s == nullptr || points == nullptr) return FALSE;
  s->dwRotationCode = dwCode;
  s->dwShiftWidth = points->dwWidth;
  return TRUE;
}

template <typename F>
PFN Entry(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

XL_EXPORT BOOL QRD_InitInterface(PFN* apfnTable) {
  if (apfnTable == nullptr) return FALSE;
  const auto version = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(apfnTable[QRD_ENTRY_VERSION]));
  if (version != kVersion) return FALSE;
  apfnTable[QRD_ENTRY_ALPHA_BLEND] = Entry(QrdAlphaBlend);
  apfnTable[QRD_ENTRY_GRADIENT_FILL] = Entry(QrdGradientFill);
  apfnTable[QRD_ENTRY_PLG_BLT] = Entry(QrdPlgBlt);
  apfnTable[QRD_ENTRY_STRETCH_BLT_ROP] = Entry(QrdStretchBltROP);
  apfnTable[QRD_ENTRY_TRANSPARENT_BLT] = Entry(QrdTransparentBlt);
  apfnTable[QRD_ENTRY_BIT_BLT] = Entry(QrdBitBlt);
  apfnTable[QRD_ENTRY_COPY_BITS] = Entry(QrdCopyBits);
  apfnTable[QRD_ENTRY_DELETE_SURFACE] = Entry(QrdDeleteSurface);
  apfnTable[QRD_ENTRY_CREATE_SURFACE] = Entry(QrdCreateSurface);
  apfnTable[QRD_ENTRY_FILL_PATH] = Entry(QrdFillPath);
  apfnTable[QRD_ENTRY_BEGIN_PAGE_OUTPUT] = Entry(QrdBeginPageOutput);
  apfnTable[QRD_ENTRY_RENDER_NEXT_BAND] = Entry(QrdRenderNextBand);
  apfnTable[QRD_ENTRY_PAINT] = Entry(QrdPaint);
  apfnTable[QRD_ENTRY_REALIZE_BRUSH] = Entry(QrdRealizeBrush);
  apfnTable[QRD_ENTRY_SET_ROTATION] = Entry(QrdSetRotation);
  apfnTable[QRD_ENTRY_SET_HALFTONE_TABLES] = Entry(QrdSetHalftoneTables);
  apfnTable[QRD_ENTRY_BAND_NOTIFY] = Entry(QrdBandNotify);
  apfnTable[QRD_ENTRY_STRETCH_BLT] = Entry(QrdStretchBlt);
  apfnTable[QRD_ENTRY_STROKE_AND_FILL_PATH] = Entry(QrdStrokeAndFillPath);
  apfnTable[QRD_ENTRY_STROKE_PATH] = Entry(QrdStrokePath);
  apfnTable[QRD_ENTRY_TEXT_OUT] = Entry(QrdTextOut);
  apfnTable[QRD_ENTRY_ACCEPT_PAGE_INFORMATION] = Entry(QrdAcceptPageInformation);
  // Only the digital-registration module's table has room for its two entries.
  if (kRegistration) {
    apfnTable[QRD_ENTRY_CREATE_SURFACE_EX] = Entry(QrdCreateSurfaceEx);
    apfnTable[QRD_ENTRY_SET_SHIFT_POINTS] = Entry(QrdSetShiftPoints);
  }
  return TRUE;
}
