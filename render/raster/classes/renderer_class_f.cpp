/*
 * Draws pages into an engine-managed bitmap through the Windows Eng* calls and sends that bitmap
 * band by band. RndF_EnableSurface sizes the bitmap to the request and the free memory, cuts it
 * down until it can be created, and sets up the band state in the renderer state that the later
 * calls read. The drawing entries forward to the engine, moving the brush origin for pattern
 * brushes on banded pages and forcing halftoning on stretches. RndF_NextBand emits the finished
 * band and then wipes it to white for the next one, so the engine draws on blank paper in each
 * band. BuildF puts these entries into the method table beside shared ones, and the fitting,
 * erasing and ink-bounds helpers work on plain sizes or on the band in the state.
 */
#include "render/raster/classes/renderer_class_f.h"

#include <algorithm>
#include <cstring>

#include "core/device/device_surface.h"
#include "core/device/pdev.h"
#include "core/entry/function_cast.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/kernel.h"
#include "render/raster/band_setup.h"
#include "render/raster/classes/banded_page_methods.h"
#include "render/raster/common_methods.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/renderer_request.h"

namespace {

// The lowest budget, 4 MiB, that the free-memory reduction in RndF_EnableSurface settles on, even
// when less than that is free.
constexpr ULONGLONG kBufferFloor = 0x400000;
// Eight columns are a whole byte at one bit per pixel, so a band cut across its width by default
// ends on a byte boundary.
constexpr LONG kDefaultColumnGranularity = 8;
constexpr LONG kDefaultRowGranularity = 1;
// The value the DDI puts in iSolidColor when a brush is not a solid colour, so a match means a
// brush with a realisation, not a solid one.
constexpr ULONG kSolidPattern = 0xFFFFFFFF;
constexpr ULONG kHalftoneMode = 4;
constexpr BYTE kWhiteByte = 0xFF;
// The mode ids double as engine bitmap formats: RndF_EnableSurface hands the record's id straight
// to EngCreateBitmap. 1 is one bit per pixel and 5 is 24 bits per pixel.
constexpr ULONG kModeOneBit = 1;
constexpr ULONG kModeRgb = 5;

// Realisation the class hands the engine for a pattern brush: size, 0, 1, pattern width, height.
struct EngineBrushRealisation {
  DWORD cbSize;
  DWORD dwZero;
  DWORD dwOne;
  // Pattern size in pixels, the period by which RndF_BandBrushOrigin reduces the band position.
  // Zero when there was no pattern, and the origin is then left alone.
  DWORD cx;
  DWORD cy;
};
static_assert(sizeof(EngineBrushRealisation) == 20);

// Rectangle erasing and ink bounds know just these two modes. A record with another mode needs
// branches there too, or its partial erases do nothing and its ink bounds fail.
const RendererModuleRecord kRecords[] = {
    {"Win32k.sys", "NoneUse", kModeOneBit, 1, 1, 0, 0x211},
    {"Win32k.sys", "NoneUse", kModeRgb, 1, 24, 0, 0x218},
    {"Win32k.sys", "NoneUse", kModeRgb, 1, 24, 0, 0x228},
};

// The cast holds only while the shared head is the first member of RendererStateF, because common
// code sees the same memory as that head.
RendererStateF* StateF(PDEV* pdev) { return reinterpret_cast<RendererStateF*>(Rnd_State(pdev)); }

// At a quarter turn the bands advance along the bitmap's x axis, so the width is cut instead of
// the height.
bool Quarter(LONG lOrientation) { return lOrientation == 90 || lOrientation == 270; }

bool OfDevice(const SURFOBJ* pso) { return pso != nullptr && pso->dhpdev != nullptr; }

// Falls back to the source for blits that read from the device surface into a memory bitmap, where
// the destination has no device of its own.
PDEV* PdevOf(SURFOBJ* psoDest, SURFOBJ* psoSrc = nullptr) {
  PDEV* pdev = Rnd_PdevOfSurface(psoDest);
  return pdev != nullptr ? pdev : Rnd_PdevOfSurface(psoSrc);
}

// Null without a state or a band. Callers differ on this: erasing then does nothing and succeeds,
// while emitting, ink bounds and surface info return FALSE.
SURFOBJ* BandOf(const RendererStateF* state) {
  return state != nullptr && state->hBand != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(state->hBand)) : nullptr;
}

const RendererModuleRecord* RndF_Init(PDEV*, DWORD flMode, const RendererModuleTable* table) {
  return Rnd_FindModuleRecord(table != nullptr ? table : &kRndFRecords, flMode);
}

ULONGLONG AvailablePhysical() {
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  return status.dwAvailPhys;
}

// Creates the band bitmap and returns its handle, or null on failure. The request's cx and cy go
// in as the page size and come back as the band size, and they are changed only on success.
HSURF RndF_EnableSurface(PDEV* pdev, SurfaceRequest* request) {
  RendererStateF* state = StateF(pdev);
  if (state == nullptr || request == nullptr) return nullptr;
  RendererStateHead& head = state->head;
  const ULONG iFormat = head.record.dwModeId;
  const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
  const SIZEL sizlPage = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  if (sizlPage.cx <= 0 || sizlPage.cy <= 0) return nullptr;
  SIZEL sizlBand = sizlPage;
  // A requested extent replaces the size in the band direction only; the other direction keeps the
  // full page.
  if (const LONG lExtent = Rnd_RequestWord(request, RND_REQ_BAND_EXTENT); lExtent > 0) {
    (Quarter(lOrientation) ? sizlBand.cx : sizlBand.cy) = lExtent;
  }

  // The product is taken in 64 bits, since a large page at high resolution can exceed 32 bits.
  ULONGLONG cbSize = RndF_RowBytes(iFormat, sizlBand.cx) * static_cast<ULONGLONG>(sizlBand.cy);
  const ULONGLONG cbAvailable = AvailablePhysical();
  // Halves the budget until it fits the free physical memory. At or below the floor it becomes the
  // floor exactly, which may raise it: 6 MiB wanted with 2 MiB free gives 3 MiB, then 4 MiB.
  while (cbSize > cbAvailable) {
    cbSize = (cbSize + 1) / 2;
    if (cbSize <= kBufferFloor) {
      cbSize = kBufferFloor;
      break;
    }
  }
  LONG lColumns = Rnd_RequestWord(request, RND_REQ_COLUMN_GRANULARITY);
  LONG lRows = Rnd_RequestWord(request, RND_REQ_ROW_GRANULARITY);
  if (lColumns <= 0) lColumns = kDefaultColumnGranularity;
  if (lRows <= 0) lRows = kDefaultRowGranularity;

  HBITMAP hBand = nullptr;
  // Kept across the attempts below, as RndF_FitBand cuts it in place: each try starts from the
  // size the last one reached and can only shrink.
  RndFBandFit fit{sizlBand.cx, sizlBand.cy, 0, 0};
  // A failed creation halves the budget and tries again. The band itself gets smaller only once
  // the budget drops below its size, and the loop ends at zero, when no whole row or column group
  // fits any more.
  while (cbSize > 0) {
    if (RndF_FitBand(iFormat, lOrientation, lColumns, lRows, cbSize, &fit)) {
      const SIZEL sizl = {fit.cx, fit.cy};
      hBand = EngCreateBitmap(sizl, static_cast<LONG>(fit.cbRow), iFormat, BMF_TOPDOWN, nullptr);
      if (hBand != nullptr) break;
    }
    cbSize >>= 1;
  }
  if (hBand == nullptr) return nullptr;
  sizlBand = {fit.cx, fit.cy};
  // The caller accepts only a band that covers the whole page. The bitmap is deleted here because
  // the state does not hold it yet, so RndF_DisableSurface would never find it.
  if ((request->flRenderMode & RND_REQ_FLAG_EXACT_BAND) && (sizlBand.cx != sizlPage.cx || sizlBand.cy != sizlPage.cy)) {
    EngDeleteSurface(reinterpret_cast<HSURF>(hBand));
    return nullptr;
  }
  // Must come before the test of bBanded, which it settles from the page and band sizes. The
  // engine has to be told that a surface is banded before it draws on it.
  Rnd_SetupBands(&head, sizlPage, sizlBand, lOrientation, 0);
  if (head.band.bBanded) EngMarkBandingSurface(reinterpret_cast<HSURF>(hBand));
  head.cxBand = sizlBand.cx;
  head.cyBand = sizlBand.cy;
  state->hBand = hBand;
  request->cx = static_cast<DWORD>(sizlBand.cx);
  request->cy = static_cast<DWORD>(sizlBand.cy);
  return reinterpret_cast<HSURF>(hBand);
}

// Clears the handle whichever side deletes the bitmap, so that a second call returns early and
// BandOf no longer finds a band.
void RndF_DisableSurface(PDEV* pdev) {
  RendererStateF* state = StateF(pdev);
  if (state == nullptr || state->hBand == nullptr) return;
  // The core deletes the surface it was given; the bitmap is that surface.
  if (pdev->hSurface != reinterpret_cast<HSURF>(state->hBand)) EngDeleteSurface(reinterpret_cast<HSURF>(state->hBand));
  state->hBand = nullptr;
}

// White is all bits set, so the band is wiped before the first page; zeroed pixels would count as
// ink.
BOOL RndF_StartDoc(PDEV* pdev, SURFOBJ*, ULONG_PTR, ULONG_PTR) {
  RndF_EraseSurface(pdev, BandOf(StateF(pdev)), nullptr);
  return TRUE;
}

// Sends the band the engine has finished. The order matters: inversion changes the pixels to the
// polarity that is sent, the bounds are set before emitting, and the wipe comes last because it
// destroys the contents.
BOOL RndF_NextBand(PDEV* pdev, SURFOBJ*, POINTL* pptlOrigin) {
  RendererStateF* state = StateF(pdev);
  SURFOBJ* band = BandOf(state);
  if (band == nullptr || pptlOrigin == nullptr) return FALSE;
  RendererStateHead& head = state->head;
  if (head.record.dwModeId == kModeOneBit && head.bInvert) Rnd_InvertBand(band, band->sizlBitmap.cy);
  const RECTL rclAll = {0, 0, head.cxBand, head.cyBand};
  // The drawing entries here go straight to the engine and record no bounds, so the whole band is
  // declared drawn. Otherwise RndF_GetInkBounds, which clips to the drawn bounds, could miss ink.
  Rnd_SetDrawnBounds(&head, &rclAll);
  const BOOL bResult = Rnd_EmitBand(pdev, band, pptlOrigin);
  // The next band starts blank whether or not this one was taken.
  RndF_EraseSurface(pdev, band, nullptr);
  return bResult;
}

POINTL Origin(const POINTL* p) { return p != nullptr ? *p : POINTL{0, 0}; }

// A memory bitmap copied to a one-bit device surface goes through a halftoned stretch, so that its
// colours become dot patterns. Other copies go straight to the engine.
BOOL RndF_CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  if (psoDest != nullptr && OfDevice(psoDest) && psoDest->iBitmapFormat == BMF_1BPP && !OfDevice(psoSrc) &&
      prclDest != nullptr) {
    const POINTL ptlSrc = Origin(pptlSrc);
    // The source rectangle has the destination's size, so the stretch is one to one: source point
    // (10, 20) and a destination 200 wide and 50 high give (10, 20) to (210, 70).
    RECTL rclSrc = {ptlSrc.x, ptlSrc.y, ptlSrc.x + (prclDest->right - prclDest->left),
                    ptlSrc.y + (prclDest->bottom - prclDest->top)};
    POINTL ptlHalftone = {0, 0};
    return EngStretchBlt(psoDest, psoSrc, nullptr, pco, pxlo, nullptr, &ptlHalftone, prclDest, &rclSrc, nullptr,
                         kHalftoneMode);
  }
  return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

// Refuses a blit with no device surface on either side, because the band position for the brush
// comes from the device of one of them.
BOOL RndF_BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                 POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (!OfDevice(psoTrg) && !OfDevice(psoSrc)) return FALSE;
  POINTL ptlBrush = RndF_BandBrushOrigin(Rnd_State(PdevOf(psoTrg, psoSrc)), pbo, pptlBrush);
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, &ptlBrush, rop4);
}

// Gives the path and paint entries an origin of their own to pass on, so the engine gets a valid
// pointer even when the caller gave none. Only a device surface has its origin moved for the band.
POINTL DeviceBrushOrigin(SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* pptl) {
  if (!OfDevice(pso)) return Origin(pptl);
  return RndF_BandBrushOrigin(Rnd_State(PdevOf(pso)), pbo, pptl);
}

BOOL RndF_Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  POINTL ptl = DeviceBrushOrigin(pso, pbo, pptlBrushOrg);
  return EngPaint(pso, pco, pbo, &ptl, mix);
}

BOOL RndF_StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                     LINEATTRS* plineattrs, MIX mix) {
  POINTL ptl = DeviceBrushOrigin(pso, pbo, pptlBrushOrg);
  return EngStrokePath(pso, ppo, pco, pxo, pbo, &ptl, plineattrs, mix);
}

BOOL RndF_FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                   FLONG flOptions) {
  POINTL ptl = DeviceBrushOrigin(pso, pbo, pptlBrushOrg);
  return EngFillPath(pso, ppo, pco, pbo, &ptl, mix, flOptions);
}

BOOL RndF_StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                            LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                            FLONG flOptions) {
  // One origin serves both brushes, and the fill brush decides whether it is moved for the band.
  POINTL ptl = DeviceBrushOrigin(pso, pboFill, pptlBrushOrg);
  return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, &ptl, mixFill, flOptions);
}

BOOL RndF_TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                  BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  POINTL ptl = Origin(pptlOrg);
  return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, &ptl, mix);
}

// The caller's stretch mode is ignored in favour of halftoning, here and in RndF_StretchBltROP;
// RndF_PlgBlt passes its mode through.
BOOL RndF_StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                     ULONG) {
  POINTL ptl = Origin(pptlHTOrg);
  return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, &ptl, prclDest, prclSrc, pptlMask, kHalftoneMode);
}

BOOL RndF_StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                        ULONG, BRUSHOBJ* pbo, DWORD rop4) {
  POINTL ptl = Origin(pptlHTOrg);
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, &ptl, prclDest, prclSrc, pptlMask, kHalftoneMode,
                          pbo, rop4);
}

BOOL RndF_AlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                     BLENDOBJ* pBlendObj) {
  return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL RndF_TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                         RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
  return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL RndF_PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  POINTL ptl = Origin(pptlBrushOrg);
  return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, &ptl, pptfx, prcl, pptl, iMode);
}

BOOL RndF_GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                       ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  POINTL ptl = Origin(pptlDitherOrg);
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, &ptl, ulMode);
}

// Records just the pattern's size; the engine still draws the pattern itself. RndF_BandBrushOrigin
// reads the record back through BRUSHOBJ_pvGetRbrush. The memory comes from the engine and belongs
// to the brush, so nothing here frees it.
BOOL RndF_RealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ*, ULONG) {
  auto* realisation = static_cast<EngineBrushRealisation*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(EngineBrushRealisation)));
  if (realisation == nullptr) return FALSE;
  *realisation = {sizeof(EngineBrushRealisation), 0, 1,
                  psoPattern != nullptr ? static_cast<DWORD>(psoPattern->sizlBitmap.cx) : 0,
                  psoPattern != nullptr ? static_cast<DWORD>(psoPattern->sizlBitmap.cy) : 0};
  return TRUE;
}

// The band bitmap's description, or FALSE: a caller is never left with an output it thinks filled.
BOOL RndF_GetSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) {
  SURFOBJ* band = BandOf(StateF(pdev));
  if (band == nullptr || pOut == nullptr) return FALSE;
  *pOut = *band;
  return TRUE;
}
BOOL RndF_ReturnZero(PDEV*) { return 0; }
ULONG RndF_AuxSurfaceInfo(PDEV*, SURFOBJ*) { return 0; }

// Bytes for the band as requested, before any cut for free memory or granularity, so the bitmap
// actually created may be smaller. Sizes past 32 bits are reported as 0xFFFFFFFF.
ULONG RndF_QueryMemory(PDEV* pdev, SurfaceRequest* request) {
  RendererStateF* state = StateF(pdev);
  if (state == nullptr || request == nullptr) return 0;
  const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
  LONGLONG cx = request->cx, cy = request->cy;
  if (const LONG lExtent = Rnd_RequestWord(request, RND_REQ_BAND_EXTENT); lExtent > 0) {
    (Quarter(lOrientation) ? cx : cy) = lExtent;
  }
  const ULONGLONG cb = RndF_RowBytes(state->head.record.dwModeId, cx) * static_cast<ULONGLONG>(cy);
  return cb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(cb);
}

BOOL RndF_SetShiftPoints(PDEV*, PVOID) { return TRUE; }

// Ink of one row span: the first pixel and one past the last, FALSE without ink.
bool RowInk(const BYTE* row, ULONG dwMode, BOOL bInvert, LONG left, LONG right, LONG* pFirst, LONG* pEnd) {
  bool bAny = false;
  if (dwMode == kModeOneBit) {
    // RndF_NextBand inverts a one-bit band before sending it, and blank paper is then zero bits
    // instead of ones.
    const BYTE paper = bInvert ? 0x00 : kWhiteByte;
    // One-bit rows are tested a byte at a time, so the result is in multiples of eight and can
    // reach past the span: for pixels 10 to 20, bytes 1 and 2 are read, and ink in byte 2 gives 16
    // to 24.
    for (LONG i = left / 8; i * 8 < right; ++i) {
      if (row[i] == paper) continue;
      if (!bAny) *pFirst = 8 * i;
      *pEnd = 8 * i + 8;
      bAny = true;
    }
  } else {
    for (LONG x = left; x < right; ++x) {
      const BYTE* p = row + static_cast<SIZE_T>(x) * 3;
      // A pixel is paper only when all three of its bytes are white. The inversion flag plays no
      // part here, as RndF_NextBand inverts one-bit bands only.
      if (p[0] == kWhiteByte && p[1] == kWhiteByte && p[2] == kWhiteByte) continue;
      if (!bAny) *pFirst = x;
      *pEnd = x + 1;
      bAny = true;
    }
  }
  return bAny;
}

void BuildF(RendererObject* object) {
  // Slot numbers start at one and the method array at zero.
  const auto set = [&](DWORD slot, PFN pfn) { object->apfnMethod[slot - 1] = pfn; };
  set(RND_SLOT_INIT, AsEntry(RndF_Init));
  set(RND_SLOT_DESTROY, AsEntry(Rnd_DeleteRenderer));
  set(RND_SLOT_ENABLE_SURFACE, AsEntry(RndF_EnableSurface));
  set(RND_SLOT_DISABLE_SURFACE, AsEntry(RndF_DisableSurface));
  set(RND_SLOT_START_DOC, AsEntry(RndF_StartDoc));
  set(RND_SLOT_END_DOC, AsEntry(Rnd_ReturnTrue));
  set(RND_SLOT_START_PAGE, AsEntry(RndC_StartPage));
  set(RND_SLOT_SEND_PAGE, AsEntry(RndC_SendPage));
  set(RND_SLOT_START_BANDING, AsEntry(Rnd_StartBandingEngine));
  set(RND_SLOT_NEXT_BAND, AsEntry(RndF_NextBand));
  set(RND_SLOT_COPY_BITS, AsEntry(RndF_CopyBits));
  set(RND_SLOT_BIT_BLT, AsEntry(RndF_BitBlt));
  set(RND_SLOT_PAINT, AsEntry(RndF_Paint));
  set(RND_SLOT_STROKE_PATH, AsEntry(RndF_StrokePath));
  set(RND_SLOT_FILL_PATH, AsEntry(RndF_FillPath));
  set(RND_SLOT_STROKE_AND_FILL_PATH, AsEntry(RndF_StrokeAndFillPath));
  set(RND_SLOT_TEXT_OUT, AsEntry(RndF_TextOut));
  set(RND_SLOT_STRETCH_BLT, AsEntry(RndF_StretchBlt));
  set(RND_SLOT_REALIZE_BRUSH, AsEntry(RndF_RealizeBrush));
  set(RND_SLOT_STRETCH_BLT_ROP, AsEntry(RndF_StretchBltROP));
  set(RND_SLOT_ALPHA_BLEND, AsEntry(RndF_AlphaBlend));
  set(RND_SLOT_TRANSPARENT_BLT, AsEntry(RndF_TransparentBlt));
  set(RND_SLOT_PLG_BLT, AsEntry(RndF_PlgBlt));
  set(RND_SLOT_GRADIENT_FILL, AsEntry(RndF_GradientFill));
  set(RND_SLOT_GET_PLANES, AsEntry(Rnd_GetPlanes));
  set(RND_SLOT_GET_BITS_PER_PIXEL, AsEntry(Rnd_GetBitsPerPixel));
  set(RND_SLOT_GET_INK_BOUNDS, AsEntry(RndF_GetInkBounds));
  set(RND_SLOT_GET_SURFACE_INFO, AsEntry(RndF_GetSurfaceInfo));
  set(RND_SLOT_ERASE_SURFACE, AsEntry(RndF_EraseSurface));
  set(RND_SLOT_GET_BAND_STATE, AsEntry(Rnd_GetBandState));
  set(RND_SLOT_COLOUR_CALLBACK_QUERY, AsEntry(RndF_ReturnZero));
  set(RND_SLOT_GET_AUX_SURFACE_INFO, AsEntry(RndF_AuxSurfaceInfo));
  set(RND_SLOT_QUERY_MEMORY, AsEntry(RndF_QueryMemory));
  set(RND_SLOT_GET_TILE_SIZE, AsEntry(Rnd_GetTileSize));
  set(RND_SLOT_COLOUR_OUTPUT_QUERY, AsEntry(Rnd_QueryColorOutput));
  set(RND_SLOT_SET_PAGE_ROTATION, AsEntry(Rnd_SetPageRotation));
  set(RND_SLOT_SET_SHIFT_POINTS, AsEntry(RndF_SetShiftPoints));
  // Must be the size of the full class F state, not just the shared head, since StateF reaches the
  // band handle behind it.
  object->cbState = sizeof(RendererStateF);
}

const RendererClass kClassF = {BuildF, nullptr};

}  // namespace

const RendererModuleTable kRndFRecords = {sizeof(kRecords) / sizeof(kRecords[0]), kRecords};

const RendererClass* RndF_Class() { return &kClassF; }

// Must agree with RndF_RowBytes on each format: RndF_FitBand turns bytes into pixels with this one
// and back into bytes with the other.
DWORD RndF_BitsPerPixel(ULONG iFormat) {
  switch (iFormat) {
    case 2: return 4;
    case 3: return 8;
    case 4: return 16;
    case 5: return 24;
    case 6: return 32;
    default: return 1;
  }
}

// Row bytes rounded up to four, as engine bitmaps need. At 24 bits, 5 pixels are 15 bytes and give
// 16; at one bit, 33 pixels give 8. A width of zero or less gives 0.
ULONGLONG RndF_RowBytes(ULONG iFormat, LONGLONG cx) {
  if (cx <= 0) return 0;
  const auto w = static_cast<ULONGLONG>(cx);
  switch (iFormat) {
    case 2: return ((4 * w + 31) / 32) * 4;
    case 3: return (w + 3) & ~3ull;
    case 4: return (2 * w + 2) & ~3ull;
    case 5: return ((24 * w + 31) / 32) * 4;
    case 6: return 4 * w;
    default: return ((w + 31) / 32) * 4;
  }
}

// Cuts the band in place to at most cbSize bytes, and fills in its row bytes and total size. A
// band that already fits keeps its size, without rounding to the granularity. On FALSE the fit may
// already have been cut to zero, and later calls with it fail too.
BOOL RndF_FitBand(ULONG iFormat, LONG lOrientation, LONG lColumnGranularity, LONG lRowGranularity,
                  ULONGLONG cbSize, RndFBandFit* fit) {
  // These checks also keep the divisions below from dividing by zero, as a positive width has at
  // least four row bytes.
  if (fit == nullptr || fit->cx <= 0 || fit->cy <= 0 || lColumnGranularity <= 0 || lRowGranularity <= 0) return FALSE;
  fit->cbRow = RndF_RowBytes(iFormat, fit->cx);
  if (fit->cbRow * static_cast<ULONGLONG>(fit->cy) > cbSize) {
    if (!Quarter(lOrientation)) {
      // Whole rows that fit, rounded down to the granularity: 5000 pixels at 24 bits are 15000
      // bytes a row, so 50000000 bytes hold 3333 rows, or 3328 at a granularity of 8.
      const ULONGLONG cRows = cbSize / fit->cbRow;
      fit->cy = static_cast<LONG>(cRows - cRows % static_cast<ULONGLONG>(lRowGranularity));
    } else {
      // Bytes a row rounded to whole words, then the pixels they hold at the format's depth.
      const ULONGLONG cbRow = (cbSize / static_cast<ULONGLONG>(fit->cy)) & ~3ull;
      // With 4194304 bytes for 7000 rows, each row gets 599 bytes, cut to 596. That holds 198
      // pixels at 24 bits, or 192 at a granularity of 8.
      const ULONGLONG cPixels = cbRow * 8 / RndF_BitsPerPixel(iFormat);
      fit->cx = static_cast<LONG>(cPixels - cPixels % static_cast<ULONGLONG>(lColumnGranularity));
      // Rounding the columns down can shorten the row, so its bytes are worked out again; the 192
      // pixels above need 576, not 596.
      fit->cbRow = RndF_RowBytes(iFormat, fit->cx);
    }
  }
  fit->cbSize = fit->cbRow * static_cast<ULONGLONG>(std::max<LONG>(fit->cy, 0));
  return fit->cx > 0 && fit->cy > 0;
}

// Keeps a pattern continuous across bands, as each band is drawn from its own origin. The caller's
// origin is returned unchanged for unbanded pages, solid brushes and brushes without a usable
// pattern size.
POINTL RndF_BandBrushOrigin(const RendererStateHead* head, BRUSHOBJ* pbo, const POINTL* pptlBrush) {
  const POINTL ptl = Origin(pptlBrush);
  if (head == nullptr || !head->band.bBanded || pbo == nullptr || pbo->iSolidColor != kSolidPattern) return ptl;
  const auto* realisation = static_cast<const EngineBrushRealisation*>(
      pbo->pvRbrush != nullptr ? pbo->pvRbrush : BRUSHOBJ_pvGetRbrush(pbo));
  if (realisation == nullptr) return ptl;
  const auto w = static_cast<LONG>(realisation->cx), h = static_cast<LONG>(realisation->cy);
  if (w <= 0 || h <= 0) return ptl;
  const POINTL& band = head->band.ptlCurrent;
  // Replaces the caller's origin. With a pattern 8 high and a band starting at page row 100, y is
  // 8 - 4 = 4, so band row 0 shows pattern row 4, the one page row 100 needs. At a multiple of the
  // size the result is one full pattern, which looks the same as zero.
  return {w - band.x % w, h - band.y % h};
}

// Sets pixels left to right - 1 of a one-bit row to white; left must not be negative. For 3 to 13
// the first byte gets 0x1F and the second 0xF8.
void RndF_WhitenBits(BYTE* row, LONG left, LONG right) {
  // A byte shared with pixels outside the span keeps their bits: only the span's bits are set.
  const auto Mask = [](LONG from, LONG to) {  // bits from..to-1 of one byte, most significant first
    return static_cast<BYTE>((0xFFu >> from) & ~(0xFFu >> to));
  };
  LONG x = left;
  if (x % 8 != 0) {
    // The span may end inside its first byte: 2 to 5 gives the mask 0x38, and the check below then
    // returns before the whole-byte step.
    const LONG to = std::min<LONG>(right, (x / 8 + 1) * 8);
    row[x / 8] = static_cast<BYTE>(row[x / 8] | Mask(x % 8, to - (x / 8) * 8));
    x = to;
  }
  if (x >= right) return;
  const LONG cWhole = (right - x) / 8;
  std::memset(row + x / 8, kWhiteByte, static_cast<SIZE_T>(cWhole));
  x += cWhole * 8;
  if (x < right) row[x / 8] = static_cast<BYTE>(row[x / 8] | Mask(0, right - x));
}

// Works on the band in the state, whatever surface is passed in. It returns TRUE even when there
// is no band or the mode has no rectangle erase, so the result does not prove that anything was
// wiped.
BOOL RndF_EraseSurface(PDEV* pdev, SURFOBJ* pso, const RECTL* prcl) {
  RendererStateF* state = StateF(pdev);
  SURFOBJ* band = BandOf(state);
  (void)pso;
  if (band == nullptr || band->pvScan0 == nullptr) return TRUE;
  // The stride is negative for a bottom-up bitmap. Its sign is needed to step between rows, but
  // the byte count must be positive.
  const LONG cbRow = band->lDelta < 0 ? -band->lDelta : band->lDelta;
  const LONG cy = band->sizlBitmap.cy;
  if (prcl == nullptr) {
    // Clears whole rows with their padding, so it works for any depth where white is all ones.
    for (LONG y = 0; y < cy; ++y) {
      std::memset(static_cast<BYTE*>(band->pvScan0) + static_cast<LONG_PTR>(y) * band->lDelta, kWhiteByte,
                  static_cast<SIZE_T>(cbRow));
    }
    return TRUE;
  }
  const ULONG dwMode = state->head.record.dwModeId;
  if (dwMode != kModeRgb && dwMode != kModeOneBit) return TRUE;
  // A rectangle is cut to the bitmap, so a wrong one never writes outside it.
  const LONG cx = band->sizlBitmap.cx;
  const LONG top = std::max<LONG>(prcl->top, 0), bottom = std::min<LONG>(prcl->bottom, cy);
  const LONG left = std::max<LONG>(prcl->left, 0), right = std::min<LONG>(prcl->right, cx);
  if (left >= right) return TRUE;
  for (LONG y = top; y < bottom; ++y) {
    BYTE* row = static_cast<BYTE*>(band->pvScan0) + static_cast<LONG_PTR>(y) * band->lDelta;
    if (dwMode == kModeRgb) {
      std::memset(row + static_cast<SIZE_T>(left) * 3, kWhiteByte, static_cast<SIZE_T>(right - left) * 3);
    } else {
      RndF_WhitenBits(row, left, right);
    }
  }
  return TRUE;
}

// Finds the smallest rectangle holding ink within prcl and the drawn bounds, with right and bottom
// exclusive. In one-bit mode left and right are multiples of eight, so right can exceed the
// bitmap's width.
BOOL RndF_GetInkBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl) {
  RendererStateF* state = StateF(pdev);
  SURFOBJ* band = BandOf(state);
  if (prclOut == nullptr) return FALSE;
  *prclOut = {0, 0, 0, 0};
  // The surface passed in matters only for the clipping; the pixels are read from the band in the
  // state.
  RECTL cut{};
  if (band == nullptr || !Rnd_ClipToDrawnBounds(pdev, pso != nullptr ? pso : band, &cut, prcl)) return FALSE;
  const ULONG dwMode = state->head.record.dwModeId;
  if (dwMode != kModeOneBit && dwMode != kModeRgb) return FALSE;
  // The clipped rectangle is cut again to the bitmap, because the rows below are read directly
  // through its pixel pointer.
  cut.left = std::max<LONG>(cut.left, 0);
  cut.top = std::max<LONG>(cut.top, 0);
  cut.right = std::min(cut.right, band->sizlBitmap.cx);
  cut.bottom = std::min(cut.bottom, band->sizlBitmap.cy);
  // Left and right start at the opposite extremes so that the first inked row replaces both. They
  // mean nothing until a row has ink, so the rectangle is copied out only in that case.
  RECTL ink = {0x7FFFFFFF, 0, static_cast<LONG>(0x80000000), 0};
  bool bAny = false;
  for (LONG y = cut.top; y < cut.bottom; ++y) {
    const BYTE* row = static_cast<const BYTE*>(band->pvScan0) + static_cast<LONG_PTR>(y) * band->lDelta;
    LONG first = 0, end = 0;
    if (!RowInk(row, dwMode, state->head.bInvert, cut.left, cut.right, &first, &end)) continue;
    if (!bAny) ink.top = y;
    ink.bottom = y + 1;
    ink.left = std::min(ink.left, first);
    ink.right = std::max(ink.right, end);
    bAny = true;
  }
  if (!bAny) return FALSE;
  *prclOut = ink;
  return TRUE;
}
