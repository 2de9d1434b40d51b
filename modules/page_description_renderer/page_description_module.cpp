// A page-description rendering module of renderer classes D and E. It keeps the whole page the
// engine draws in a 24-bit engine bitmap and, when the page is sent, renders it band by band into
// the driver's band buffer in the record's depth: 8-bit gray (0xFF is paper), 24-bit colour (red
// first), one gray plane of 1, 2 or 4 bits, or C, M, Y and K planes one after another on every
// row; the band's four-bit attribute rows follow the image rows. The class D build keeps paper as
// set bits in its gray planes (ink is a zero bit); the class E build sets the bits of ink.
#include <algorithm>
#include <cstring>

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "render/raster/qrd_module_interface.h"

#ifndef XL_PAGE_MODULE_VERSION
#error "the build names the interface version the module accepts"
#endif

namespace {

// Written into a surface record once its page bitmap is locked and zeroed just before the record
// is freed. Of() compares it before any handle is used.
constexpr DWORD kSurfaceSignature = 0x4D475044;
// QRD_InitInterface refuses a caller whose version slot holds any other number.
constexpr DWORD kInterfaceVersion = XL_PAGE_MODULE_VERSION;
// Chosen at build time and read only for the one-plane depths below 8 bits. The four-plane modes
// set the bits of ink in both builds.
constexpr bool kPaperBits = XL_PAGE_MODULE_PAPER_BITS != 0;
constexpr ULONG kWhite = 0xFFFFFF;
// Bits per pixel in an attribute row, which fixes both its row size and the 4-bit format reported
// for it.
constexpr DWORD kAttributeBits = 4;
// What the page holds, reported with every band.
constexpr DWORD kContentImage = 0x1;
constexpr DWORD kContentGraphics = 0x2;
constexpr DWORD kContentText = 0x4;

// How one mode lays out a pixel: cBits is the depth within a single plane, so a pixel takes
// cPlanes * cBits bits in all.
struct ModeDepth {
  DWORD dwModeId;
  DWORD cPlanes;
  DWORD cBits;
};
// Mode 5, for example, has four planes of 4 bits: at 1000 pixels a plane row is 500 bytes and a
// whole image row 2000. RenderRow tells the cases apart by these two numbers alone, so a new entry
// must fit one of its branches.
constexpr ModeDepth kModes[] = {{1, 1, 8}, {2, 1, 24}, {3, 4, 1}, {4, 4, 2}, {5, 4, 4}, {6, 1, 1}, {7, 1, 2}, {8, 1, 4}};

// One page in progress. The record owns the page bitmap and its lock, while pbBand is the caller's
// memory and is not freed here.
struct ModuleSurface {
  DWORD dwSignature;
  HBITMAP hPage;
  SURFOBJ* psoPage;
  BYTE* pbBand;
  LONG cx;
  LONG cy;
  DWORD cPlanes;
  DWORD cBits;
  // Rows the band buffer has room for; the last band of a page may fill fewer.
  LONG cBandRows;
  // First page row not yet rendered. It stays at cy after the last band until ModBeginPageOutput
  // rewinds it.
  LONG iNextRow;
  SIZE_T cbPlaneRow;
  // Both row sizes are rounded up to whole 32-bit words. An image row is cbPlaneRow * cPlanes
  // bytes, with the planes lying side by side in it.
  SIZE_T cbAttributeRow;
  DWORD dwRotationCode;
  // Gathers kContent bits over the whole page, so a band reports everything drawn on the page and
  // not just what falls inside that band.
  DWORD flContent;
};

// Rounds a bit count up to whole 32-bit words and returns bytes: 101 pixels of 24 bits are 2424
// bits, giving 76 words or 304 bytes for 303 bytes of pixels.
SIZE_T DwordRow(ULONGLONG cBits) { return static_cast<SIZE_T>(((cBits + 31) / 32) * 4); }

// Turns a handle back into its record. Null or a wrong signature gives null, which the surface and
// page calls report as failure.
ModuleSurface* Of(QrdModuleSurface h) {
  auto* s = reinterpret_cast<ModuleSurface*>(h);
  return s != nullptr && s->dwSignature == kSurfaceSignature ? s : nullptr;
}

ModuleSurface* OfSurface(SURFOBJ* pso) { return pso != nullptr ? Of(reinterpret_cast<QrdModuleSurface>(pso->dhsurf)) : nullptr; }

// The page bitmap in place of the device surface the engine hands every call, noting what kind
// of content the call adds.
SURFOBJ* Page(SURFOBJ* pso, DWORD flContent = 0) {
  // A surface that is not this module's, or a null one, passes through unchanged, so the same
  // helper serves for sources that are ordinary bitmaps. Sources are passed without a content flag
  // because only the destination gains content.
  ModuleSurface* s = OfSurface(pso);
  if (s == nullptr) return pso;
  s->flContent |= flContent;
  return s->psoPage;
}

// Needs psoPage, cx and cy to be set. White is paper here: GrayInk and the plane separation both
// turn it into zero ink.
void ErasePage(ModuleSurface* s) {
  RECTL all = {0, 0, s->cx, s->cy};
  EngEraseSurface(s->psoPage, &all, kWhite);
}

// Scales ink 0..255 to 0..2^cBits-1, rounding to the nearest level. With 2 bits, ink 42 gives 253
// / 255 = 0, 43 gives 256 / 255 = 1 and 128 gives 511 / 255 = 2. With 1 bit the switch to ink
// comes at 128.
BYTE Level(DWORD cBits, DWORD dwInk) { return static_cast<BYTE>((dwInk * ((1u << cBits) - 1) + 127) / 255); }

// Packs pixels from the high bits of each byte down. With 2 bits and x = 5 the pixel lies in byte
// 1 with a shift of 4, so level 3 becomes 0x30. The level is ORed in, so the row must be zeroed
// first and each pixel written once.
void PutLevel(BYTE* row, LONG x, DWORD cBits, BYTE level) {
  const DWORD perByte = 8 / cBits;
  const DWORD shift = 8 - cBits * (static_cast<DWORD>(x) % perByte + 1);
  row[static_cast<DWORD>(x) / perByte] = static_cast<BYTE>(row[static_cast<DWORD>(x) / perByte] | (level << shift));
}

// Weighted luminance turned into ink. The weights add up to 1000 and the 500 rounds: white gives
// 0, black 255, and pure red 255 - 76 = 179.
DWORD GrayInk(const BYTE* rgb) { return 255u - (rgb[0] * 299u + rgb[1] * 587u + rgb[2] * 114u + 500u) / 1000u; }

// Converts one page row to the band's depth. It writes only the image bytes of dst; the attribute
// rows are handled by ModRenderNextBand.
void RenderRow(const ModuleSurface* s, const BYTE* src, BYTE* dst) {
  const SIZE_T cbImage = s->cbPlaneRow * s->cPlanes;
  if (s->cBits == 24) {
    std::memcpy(dst, src, static_cast<SIZE_T>(s->cx) * 3);
    return;
  }
  // PutLevel only adds bits, so what the previous band left in the buffer has to be cleared here.
  std::memset(dst, 0, cbImage);
  for (LONG x = 0; x < s->cx; ++x) {
    const BYTE* p = src + static_cast<SIZE_T>(x) * 3;
    if (s->cBits == 8) {
      // Undoes the ink inversion, leaving plain luminance with paper at 0xFF.
      dst[x] = static_cast<BYTE>(255u - GrayInk(p));
    } else if (s->cPlanes == 1) {
      const BYTE ink = Level(s->cBits, GrayInk(p));
      // With paper bits the level is flipped within its depth: at 2 bits, white has ink 0 and is
      // stored as 3, black has ink 3 and is stored as 0.
      PutLevel(dst, x, s->cBits, kPaperBits ? static_cast<BYTE>(((1u << s->cBits) - 1) - ink) : ink);
    } else {
      const DWORD c = 255u - p[0], m = 255u - p[1], y = 255u - p[2];
      // The part common to all three inks moves to black. RGB (200, 100, 50) gives c 55, m 155, y
      // 205, so k is 55 and C, M, Y, K become 0, 100, 150, 55; at 2 bits these are levels 0, 1, 2,
      // 1.
      const DWORD k = std::min({c, m, y});
      const DWORD ink[4] = {c - k, m - k, y - k, k};
      for (DWORD plane = 0; plane < 4; ++plane) PutLevel(dst + plane * s->cbPlaneRow, x, s->cBits, Level(s->cBits, ink[plane]));
    }
  }
}

// ---- drawing: every call is the engine's own, on the page ----

BOOL ModCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  return EngCopyBits(Page(psoDest, kContentImage), Page(psoSrc), pco, pxlo, prclDest, pptlSrc);
}

BOOL ModBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  // Without a source the call can only fill or combine with a brush, so it counts as graphics. The
  // mask surface plays no part in the choice.
  const DWORD fl = psoSrc != nullptr ? kContentImage : kContentGraphics;
  return EngBitBlt(Page(psoTrg, fl), Page(psoSrc), psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL ModPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  return EngPaint(Page(pso, kContentGraphics), pco, pbo, pptlBrushOrg, mix);
}

BOOL ModStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  return EngStrokePath(Page(pso, kContentGraphics), ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL ModFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG fl) {
  return EngFillPath(Page(pso, kContentGraphics), ppo, pco, pbo, pptlBrushOrg, mix, fl);
}

BOOL ModStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG fl) {
  return EngStrokeAndFillPath(Page(pso, kContentGraphics), ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                              mixFill, fl);
}

BOOL ModTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  return EngTextOut(Page(pso, kContentText), pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

BOOL ModStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  return EngStretchBlt(Page(psoDest, kContentImage), Page(psoSrc), psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                       prclSrc, pptlMask, iMode);
}

BOOL ModStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  return EngStretchBltROP(Page(psoDest, kContentImage), Page(psoSrc), psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                          prclSrc, pptlMask, iMode, pbo, rop4);
}

BOOL ModAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj) {
  return EngAlphaBlend(Page(psoDest, kContentImage), Page(psoSrc), pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL ModTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                       ULONG iTransColor, ULONG ulReserved) {
  return EngTransparentBlt(Page(psoDst, kContentImage), Page(psoSrc), pco, pxlo, prclDst, prclSrc, iTransColor,
                           ulReserved);
}

BOOL ModPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  return EngPlgBlt(Page(psoTrg, kContentImage), Page(psoSrc), psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl,
                   iMode);
}

BOOL ModGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  return EngGradientFill(Page(psoDest, kContentGraphics), pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                         pptlDitherOrg, ulMode);
}

// The engine realises the brush on the page bitmap itself; the module keeps no realisation.
BOOL ModRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return TRUE; }

// ---- surface and page ----

QrdModuleSurface ModCreateSurface(PVOID pvBand, SIZEL* psizl, DWORD dwModeId, DWORD cBandRows, PVOID,
                                  const QrdCreationParameters* params) {
  // The band buffer's size is not passed in, so the caller must provide cBandRows times an image
  // row plus an attribute row. For 1000 pixels in mode 3 and 64 rows that is 64 * (512 + 500) =
  // 64768 bytes.
  if (pvBand == nullptr || psizl == nullptr || params == nullptr || psizl->cx <= 0 || psizl->cy <= 0 ||
      cBandRows == 0) {
    return nullptr;
  }
  const ModeDepth* depth = nullptr;
  for (const ModeDepth& m : kModes) {
    if (m.dwModeId == dwModeId) depth = &m;
  }
  if (depth == nullptr) return nullptr;
  // Zeroed memory also starts iNextRow and flContent at 0.
  auto* s = static_cast<ModuleSurface*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ModuleSurface)));
  if (s == nullptr) return nullptr;
  s->cx = psizl->cx;
  s->cy = psizl->cy;
  const LONG cbStride = static_cast<LONG>(DwordRow(static_cast<ULONGLONG>(s->cx) * 24));
  // With no bits given, the engine allocates the pixels itself, and they go away with the bitmap.
  s->hPage = EngCreateBitmap(*psizl, cbStride, BMF_24BPP, BMF_TOPDOWN, nullptr);
  s->psoPage = s->hPage != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(s->hPage)) : nullptr;
  // The signature is not set yet, so ModDeleteSurface would reject this record; the failure path
  // releases the pieces itself.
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
  s->cbPlaneRow = DwordRow(static_cast<ULONGLONG>(s->cBits) * s->cx);
  s->cbAttributeRow = DwordRow(static_cast<ULONGLONG>(kAttributeBits) * s->cx);
  s->dwRotationCode = params->dwRotationCode;
  ErasePage(s);
  return reinterpret_cast<QrdModuleSurface>(s);
}

BOOL ModDeleteSurface(QrdModuleSurface h) {
  ModuleSurface* s = Of(h);
  if (s == nullptr) return FALSE;
  // The lock is released before the bitmap is deleted, and psoPage is invalid from here on.
  EngUnlockSurface(s->psoPage);
  EngDeleteSurface(reinterpret_cast<HSURF>(s->hPage));
  s->dwSignature = 0;
  HeapFree(GetProcessHeap(), 0, s);
  return TRUE;
}

// The page is monochrome when no pixel has a hue.
BOOL ModBeginPageOutput(QrdModuleSurface h, QrdPageInformation* page, DWORD*) {
  ModuleSurface* s = Of(h);
  if (s == nullptr || page == nullptr) return FALSE;
  // Rewinds only after a finished page; a call in the middle of one leaves the next band where it
  // was.
  if (s->iNextRow >= s->cy) s->iNextRow = 0;
  DWORD dwMono = 1;
  // Stops at the first pixel whose channels differ, even by one. The scan reads the page bitmap,
  // so it has to run before the last band, which wipes the page to white.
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

BOOL ModAcceptPageInformation(QrdModuleSurface h, QrdPageInformation* page) {
  ModuleSurface* s = Of(h);
  if (s == nullptr || page == nullptr) return FALSE;
  s->dwRotationCode = page->dwRotationCode;
  return TRUE;
}

// Renders the next rows into the shared band buffer and describes them, so the caller must use up
// one band before asking for another. A page of 1000 rows with 300-row bands gives 300, 300, 300
// and 100 rows, then FALSE until ModBeginPageOutput.
BOOL ModRenderNextBand(QrdModuleSurface h, QrdBandDescription* band, QrdBandDescription* colour, DWORD* pflColour) {
  ModuleSurface* s = Of(h);
  if (s == nullptr || band == nullptr || colour == nullptr || pflColour == nullptr) return FALSE;
  const LONG cRows = std::min(s->cBandRows, s->cy - s->iNextRow);
  if (cRows <= 0) return FALSE;
  const SIZE_T cbImageRow = s->cbPlaneRow * s->cPlanes;
  // Placed after the full band height, not after cRows, so the attribute rows keep the same
  // address in a short last band.
  BYTE* attributes = s->pbBand + cbImageRow * static_cast<SIZE_T>(s->cBandRows);
  std::memset(attributes, 0, s->cbAttributeRow * static_cast<SIZE_T>(s->cBandRows));
  for (LONG y = 0; y < cRows; ++y) {
    const BYTE* src = static_cast<const BYTE*>(s->psoPage->pvScan0) +
                      static_cast<LONG_PTR>(s->iNextRow + y) * s->psoPage->lDelta;
    RenderRow(s, src, s->pbBand + cbImageRow * static_cast<SIZE_T>(y));
  }
  *band = {};
  band->dhsurf = h;
  band->sizlBitmap = {s->cx, cRows};
  band->cjBits = static_cast<ULONG>(cbImageRow * static_cast<SIZE_T>(cRows));
  band->pvBits = band->pvScan0 = s->pbBand;
  band->lDelta = static_cast<LONG>(cbImageRow);
  // Depths of 2 and 4 bits report format 0, so a reader must know them from the mode. With four
  // 1-bit planes the format is one-bit and lDelta spans all four planes.
  band->iBitmapFormat = s->cBits == 24 ? BMF_24BPP : (s->cBits == 8 ? BMF_8BPP : (s->cBits == 1 ? BMF_1BPP : 0));
  *colour = *band;
  // The attribute description starts as a copy of the image's and keeps its handle and size; only
  // the bytes, stride and format differ.
  colour->cjBits = static_cast<ULONG>(s->cbAttributeRow * static_cast<SIZE_T>(cRows));
  colour->pvBits = colour->pvScan0 = attributes;
  colour->lDelta = static_cast<LONG>(s->cbAttributeRow);
  colour->iBitmapFormat = BMF_4BPP;
  *pflColour = s->flContent;
  s->iNextRow += cRows;
  // The page is done: the next one starts blank.
  if (s->iNextRow >= s->cy) {
    // Must come after the rows and the content flags have been handed out. iNextRow is left at the
    // end, which is what makes a further call fail.
    ErasePage(s);
    s->flContent = 0;
  }
  return TRUE;
}

BOOL ModSetRotation(QrdModuleSurface h, DWORD dwCode) {
  ModuleSurface* s = Of(h);
  if (s == nullptr) return FALSE;
  s->dwRotationCode = dwCode;
  return TRUE;
}

// Inks are reduced by the rounding in Level, so no table is kept; the result tells only whether
// the handle is valid.
BOOL ModSetHalftoneTables(QrdModuleSurface h, PVOID, PVOID, PVOID, PVOID) { return Of(h) != nullptr; }

BOOL ModBandNotify(QrdModuleSurface h, POINTL*) { return Of(h) != nullptr; }

// Goes through a plain void function type to store any signature in a PFN slot. Whoever calls a
// slot must cast it back to that function's exact type.
template <typename F>
PFN Entry(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

XL_EXPORT BOOL QRD_InitInterface(PFN* apfnTable) {
  if (apfnTable == nullptr) return FALSE;
  // On entry this slot holds a number and not a pointer: the caller's interface version. On a
  // mismatch the table is left untouched.
  const auto version = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(apfnTable[QRD_ENTRY_VERSION]));
  if (version != kInterfaceVersion) return FALSE;
  apfnTable[QRD_ENTRY_ALPHA_BLEND] = Entry(ModAlphaBlend);
  apfnTable[QRD_ENTRY_GRADIENT_FILL] = Entry(ModGradientFill);
  apfnTable[QRD_ENTRY_PLG_BLT] = Entry(ModPlgBlt);
  apfnTable[QRD_ENTRY_STRETCH_BLT_ROP] = Entry(ModStretchBltROP);
  apfnTable[QRD_ENTRY_TRANSPARENT_BLT] = Entry(ModTransparentBlt);
  apfnTable[QRD_ENTRY_BIT_BLT] = Entry(ModBitBlt);
  apfnTable[QRD_ENTRY_COPY_BITS] = Entry(ModCopyBits);
  apfnTable[QRD_ENTRY_DELETE_SURFACE] = Entry(ModDeleteSurface);
  apfnTable[QRD_ENTRY_CREATE_SURFACE] = Entry(ModCreateSurface);
  apfnTable[QRD_ENTRY_FILL_PATH] = Entry(ModFillPath);
  apfnTable[QRD_ENTRY_BEGIN_PAGE_OUTPUT] = Entry(ModBeginPageOutput);
  apfnTable[QRD_ENTRY_RENDER_NEXT_BAND] = Entry(ModRenderNextBand);
  apfnTable[QRD_ENTRY_PAINT] = Entry(ModPaint);
  apfnTable[QRD_ENTRY_REALIZE_BRUSH] = Entry(ModRealizeBrush);
  apfnTable[QRD_ENTRY_SET_ROTATION] = Entry(ModSetRotation);
  apfnTable[QRD_ENTRY_SET_HALFTONE_TABLES] = Entry(ModSetHalftoneTables);
  apfnTable[QRD_ENTRY_BAND_NOTIFY] = Entry(ModBandNotify);
  apfnTable[QRD_ENTRY_STRETCH_BLT] = Entry(ModStretchBlt);
  apfnTable[QRD_ENTRY_STROKE_AND_FILL_PATH] = Entry(ModStrokeAndFillPath);
  apfnTable[QRD_ENTRY_STROKE_PATH] = Entry(ModStrokePath);
  apfnTable[QRD_ENTRY_TEXT_OUT] = Entry(ModTextOut);
  apfnTable[QRD_ENTRY_ACCEPT_PAGE_INFORMATION] = Entry(ModAcceptPageInformation);
  return TRUE;
}
