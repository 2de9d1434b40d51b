// Renderer class F: the engine renderer. The band is an engine bitmap the engine draws every
// call into with its own functions; each finished band goes to the band output and the bitmap
// is cleared to white for the next.
#include "render/raster/renderer_class_f.h"

#include <algorithm>
#include <cstring>

#include "contracts/device/surface_request.h"
#include "contracts/device/pdev.h"
#include "contracts/function_cast.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "render/raster/band_setup.h"
#include "render/raster/common_methods.h"
#include "render/raster/renderer_methods.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/renderer_request.h"
#include "render/raster/band_page_methods.h"

namespace {

// Runs a renderer whose drawing methods pass their calls to the engine's own functions on one
// bitmap, kept in the state as hBand. EnableSurface sizes that bitmap, halving it until the engine
// can create it, and NextBand emits it once a band is drawn. In between, BitBlt, Paint and the
// path methods move pattern brush origins by the band's place on the page, using the pattern size
// RealizeBrush stored. The functions after the namespace give the row layout, the memory limit,
// the erase and the ink scan; sizes computed here and bitmaps created here depend on the same
// RndF_RowBytes.
constexpr SIZE_T kBufferFloor = 0x400000;
constexpr LONG kDefaultColumnGranularity = 8;
constexpr LONG kDefaultRowGranularity = 1;
// The engine's HALFTONE stretch mode; the two stretch methods use it in place of the mode the
// caller gave.
constexpr ULONG kHalftoneMode = 4;
// The iSolidColor value of a brush that is not solid and so has a pattern to align.
constexpr ULONG kPatternBrush = 0xFFFFFFFF;
// Five DWORDs, the last two being the pattern's width and height that RndF_BrushOrigin reads.
constexpr DWORD kRealisationBytes = 20;

// EnableSurface loads no module and takes just the third value, the bitmap format, from the
// record. The last two rows share the 24-bit format and differ only in their final value.
const RendererModuleRecord kRecords[] = {
    {"Win32k.sys", "NoneUse", BMF_1BPP, 1, 1, 0, 0x211},
    {"Win32k.sys", "NoneUse", BMF_24BPP, 1, 24, 0, 0x218},
    {"Win32k.sys", "NoneUse", BMF_24BPP, 1, 24, 0, 0x228},
};

RendererStateF* StateOf(PDEV* pdev) { return reinterpret_cast<RendererStateF*>(Rnd_State(pdev)); }

// At 0 and 180 degrees the bands follow each other along cy, otherwise along cx. This decides
// which side the band extent and FitBand may change.
bool Upright(LONG lOrientation) { return lOrientation == 0 || lOrientation == 180; }

// Band size for a buffer size: the band as it is when it fits, else shortened along the bands.
SIZE_T FitBand(ULONG iFormat, LONG lOrientation, LONG cxGranularity, LONG cyGranularity, SIZE_T cbSize, SIZEL* psizl) {
  // Returns the bytes of the fitted band and writes its size back. The result can be 0, with a
  // side of 0, when the buffer cannot hold one granularity step.
  SIZE_T cbRow = RndF_RowBytes(iFormat, psizl->cx);
  if (cbRow * static_cast<SIZE_T>(psizl->cy) <= cbSize) return cbRow * static_cast<SIZE_T>(psizl->cy);
  if (Upright(lOrientation)) {
    const SIZE_T cRows = cbRow != 0 ? cbSize / cbRow : 0;
    // A 24-bit band 1000 pixels wide has 3000-byte rows; in 1000000 bytes 333 of them fit, and a
    // granularity of 8 leaves 328.
    psizl->cy = static_cast<LONG>(cRows / static_cast<SIZE_T>(cyGranularity) * static_cast<SIZE_T>(cyGranularity));
  } else {
    // Sideways, all rows stay and each gets an equal share of the buffer. The share is rounded
    // down to four bytes because rows are padded up to that; without it the padded rows could
    // exceed the buffer.
    const SIZE_T cbPerRow = psizl->cy > 0 ? (cbSize / static_cast<SIZE_T>(psizl->cy)) & ~SIZE_T{3} : 0;
    const SIZE_T cPixels = cbPerRow * 8 / RndF_BitsPerPixel(iFormat);
    psizl->cx = static_cast<LONG>(cPixels / static_cast<SIZE_T>(cxGranularity) * static_cast<SIZE_T>(cxGranularity));
    cbRow = RndF_RowBytes(iFormat, psizl->cx);
  }
  return cbRow * static_cast<SIZE_T>(std::max<LONG>(psizl->cy, 0));
}

// A null table means the class's own records.
const RendererModuleRecord* Init(PDEV*, DWORD flMode, const RendererModuleTable* table) {
  return Rnd_FindModuleRecord(table != nullptr ? table : &kRndFRecords, flMode);
}

// Declared ahead because EnableSurface erases the new bitmap through it.
SURFOBJ* Band(RendererStateF* state);

// Works out the wanted band, fits it to memory, creates the bitmap, sets the band state and
// returns the bitmap as the device's surface. The request's cx and cy come in as the page and go
// out as the band. Every failure leaves hBand unset and no bitmap behind.
HSURF EnableSurface(PDEV* pdev, SurfaceRequest* request) {
  RendererStateF* state = StateOf(pdev);
  if (state == nullptr || request == nullptr) return nullptr;
  const ULONG iFormat = state->head.record.dwModeId;
  const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
  const SIZEL sizlPage = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  if (sizlPage.cx <= 0 || sizlPage.cy <= 0) return nullptr;
  SIZEL sizl = sizlPage;
  // The extent replaces the side the bands advance along; the other side stays that of the page.
  if (const LONG lExtent = Rnd_RequestWord(request, RND_REQ_BAND_EXTENT); lExtent > 0) {
    (Upright(lOrientation) ? sizl.cy : sizl.cx) = lExtent;
  }
  SIZE_T cbSize = RndF_RowBytes(iFormat, sizl.cx) * static_cast<SIZE_T>(sizl.cy);
  cbSize = RndF_FitToMemory(cbSize);
  const LONG cxGranularity = Rnd_RequestWord(request, RND_REQ_COLUMN_GRANULARITY) > 0
                                 ? Rnd_RequestWord(request, RND_REQ_COLUMN_GRANULARITY)
                                 : kDefaultColumnGranularity;
  const LONG cyGranularity = Rnd_RequestWord(request, RND_REQ_ROW_GRANULARITY) > 0
                                 ? Rnd_RequestWord(request, RND_REQ_ROW_GRANULARITY)
                                 : kDefaultRowGranularity;
  // sizl keeps the wanted size, so each retry below fits from it again and not from an already
  // shortened band.
  SIZEL sizlBand = sizl;
  cbSize = FitBand(iFormat, lOrientation, cxGranularity, cyGranularity, cbSize, &sizlBand);
  HBITMAP hBitmap = nullptr;
  // Ends with a bitmap, or without one when halving has brought the size or a side of the band to
  // 0.
  while (cbSize > 0 && sizlBand.cx > 0 && sizlBand.cy > 0) {
    hBitmap = EngCreateBitmap(sizlBand, static_cast<LONG>(RndF_RowBytes(iFormat, sizlBand.cx)), iFormat, BMF_TOPDOWN,
                              nullptr);
    if (hBitmap != nullptr) break;
    // FitBand returned the real size of the band that failed, so half of it is sure to be a
    // smaller band.
    cbSize = static_cast<SIZE_T>(static_cast<LONGLONG>(cbSize) >> 1);
    sizlBand = sizl;
    cbSize = FitBand(iFormat, lOrientation, cxGranularity, cyGranularity, cbSize, &sizlBand);
  }
  if (hBitmap == nullptr) return nullptr;
  const bool bFitsPage = sizlBand.cx == sizlPage.cx && sizlBand.cy == sizlPage.cy;
  // An exact band has to cover the whole page. hBand is not set yet, so the bitmap must be deleted
  // here.
  if ((request->flRenderMode & RND_REQ_FLAG_EXACT_BAND) && !bFitsPage) {
    EngDeleteSurface(reinterpret_cast<HSURF>(hBitmap));
    return nullptr;
  }
  // Has to come before the bBanded test, which reads what this call sets.
  Rnd_SetupBands(&state->head, sizlPage, sizlBand, lOrientation, 0);
  if (state->head.band.bBanded) EngMarkBandingSurface(reinterpret_cast<HSURF>(hBitmap));
  // Stored before the erase below, since Band finds the bitmap through the state.
  state->hBand = reinterpret_cast<HSURF>(hBitmap);
  // A device enabled again by a reset gets no start of document of its own: its first page
  // starts on paper all the same, not on the new bitmap's zero (black) bits.
  RndF_EraseSurface(pdev, Band(state), nullptr);
  request->cx = static_cast<DWORD>(sizlBand.cx);
  request->cy = static_cast<DWORD>(sizlBand.cy);
  return state->hBand;
}

void DisableSurface(PDEV* pdev) {
  RendererStateF* state = StateOf(pdev);
  if (state == nullptr) return;
  // The bitmap is also the device's surface: deleted here once, not again by the surface end.
  Rnd_DeleteDeviceSurface(pdev, &state->hBand);
}

// Gives null for a null state as well as for a missing bitmap, so callers may pass StateOf's
// result straight in and test the band alone.
SURFOBJ* Band(RendererStateF* state) {
  return state != nullptr && state->hBand != nullptr ? EngLockSurface(state->hBand) : nullptr;
}

// Reports success even without a band, as the erase then has nothing to do.
BOOL StartDoc(PDEV* pdev, SURFOBJ*, LPWSTR, DWORD) {
  RndF_EraseSurface(pdev, Band(StateOf(pdev)), nullptr);
  return TRUE;
}

BOOL NextBand(PDEV* pdev, SURFOBJ* pso, POINTL* pptlOrigin) {
  RendererStateF* state = StateOf(pdev);
  SURFOBJ* band = Band(state);
  if (state == nullptr || band == nullptr || pptlOrigin == nullptr) return FALSE;
  // The inversion changes the bitmap itself, so it has to come before the output; the erase at the
  // end removes its effect for the next band.
  if (state->head.record.dwModeId == BMF_1BPP && state->head.bInvert) RndF_InvertBand(band);
  const RECTL whole = {0, 0, state->head.cxBand, state->head.cyBand};
  // The whole band counts as drawn, whatever the engine really touched.
  Rnd_SetDrawnBounds(&state->head, &whole);
  (void)pso;
  const BOOL bResult = Rnd_EmitBand(pdev, band, pptlOrigin);
  // The next band starts white whatever became of this one.
  RndF_EraseSurface(pdev, band, nullptr);
  return bResult;
}

// A surface with a device handle is the renderer's; a null surface or a plain bitmap is not.
bool OwnedByDevice(const SURFOBJ* pso) { return pso != nullptr && pso->dhpdev != nullptr; }

POINTL BrushOrigin(PDEV* pdev, BRUSHOBJ* pbo, const POINTL* pptl) { return RndF_BrushOrigin(pdev, pbo, pptl); }

// A plain bitmap copied into a one-bit band goes through a stretch at equal size, because only the
// stretch call takes the halftone mode. Other copies go straight to the engine.
BOOL CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  if (OwnedByDevice(psoDest) && psoDest->iBitmapFormat == BMF_1BPP && !OwnedByDevice(psoSrc) && prclDest != nullptr &&
      pptlSrc != nullptr) {
    // The source takes the destination's size: a target from (100, 50) to (300, 80) read from (8,
    // 4) gives a source from (8, 4) to (208, 34).
    RECTL rclSrc = {pptlSrc->x, pptlSrc->y, pptlSrc->x + (prclDest->right - prclDest->left),
                    pptlSrc->y + (prclDest->bottom - prclDest->top)};
    POINTL ptlOrigin = {0, 0};
    return EngStretchBlt(psoDest, psoSrc, nullptr, pco, pxlo, nullptr, &ptlOrigin, prclDest, &rclSrc, nullptr,
                         kHalftoneMode);
  }
  return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

BOOL BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
            POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  // The PDEV comes from whichever surface is the device's, the target first; without one there is
  // no band to align the brush to.
  if (!OwnedByDevice(psoTrg) && !OwnedByDevice(psoSrc)) return FALSE;
  PDEV* pdev = Rnd_PdevOfSurface(OwnedByDevice(psoTrg) ? psoTrg : psoSrc);
  POINTL origin = BrushOrigin(pdev, pbo, pptlBrush);
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, &origin, rop4);
}

// For a surface that is not the device's the caller's origin is kept, or (0, 0) for none, since
// Rnd_PdevOfSurface needs a device surface.
POINTL PathOrigin(SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* pptl) {
  if (!OwnedByDevice(pso)) return pptl != nullptr ? *pptl : POINTL{0, 0};
  return BrushOrigin(Rnd_PdevOfSurface(pso), pbo, pptl);
}

BOOL Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  POINTL origin = PathOrigin(pso, pbo, pptlBrushOrg);
  return EngPaint(pso, pco, pbo, &origin, mix);
}

BOOL StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                LINEATTRS* pla, MIX mix) {
  POINTL origin = PathOrigin(pso, pbo, pptlBrushOrg);
  return EngStrokePath(pso, ppo, pco, pxo, pbo, &origin, pla, mix);
}

BOOL FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG fl) {
  POINTL origin = PathOrigin(pso, pbo, pptlBrushOrg);
  return EngFillPath(pso, ppo, pco, pbo, &origin, mix, fl);
}

BOOL StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* pla,
                       BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG fl) {
  // The engine call takes one origin for both brushes, and the fill brush decides it.
  POINTL origin = PathOrigin(pso, pboFill, pptlBrushOrg);
  return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, pla, pboFill, &origin, mixFill, fl);
}

BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
             BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  // The origin is used as given here, with (0, 0) for none; it is not moved by the band.
  POINTL origin = pptlOrg != nullptr ? *pptlOrg : POINTL{0, 0};
  return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, &origin, mix);
}

BOOL StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG) {
  POINTL origin = pptlHTOrg != nullptr ? *pptlHTOrg : POINTL{0, 0};
  return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, &origin, prclDest, prclSrc, pptlMask, kHalftoneMode);
}

BOOL StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG,
                   BRUSHOBJ* pbo, DWORD rop4) {
  POINTL origin = pptlHTOrg != nullptr ? *pptlHTOrg : POINTL{0, 0};
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, &origin, prclDest, prclSrc, pptlMask, kHalftoneMode,
                          pbo, rop4);
}

BOOL AlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                BLENDOBJ* pBlendObj) {
  return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                    ULONG iTransColor, ULONG ulReserved) {
  return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
            POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  POINTL origin = pptlBrushOrg != nullptr ? *pptlBrushOrg : POINTL{0, 0};
  // Unlike the stretch methods, this one keeps the caller's mode.
  return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, &origin, pptfx, prcl, pptl, iMode);
}

BOOL GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                  ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  POINTL origin = pptlDitherOrg != nullptr ? *pptlDitherOrg : POINTL{0, 0};
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, &origin, ulMode);
}

// Keeps only the pattern's size, not its bits, since the engine does the drawing. Without a
// pattern both sides are 0, which RndF_BrushOrigin takes as nothing to align.
BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ*, ULONG) {
  auto* realised = static_cast<DWORD*>(BRUSHOBJ_pvAllocRbrush(pbo, kRealisationBytes));
  if (realised == nullptr) return FALSE;
  realised[0] = kRealisationBytes;
  realised[1] = 0;
  realised[2] = 1;
  realised[3] = psoPattern != nullptr ? static_cast<DWORD>(psoPattern->sizlBitmap.cx) : 0;
  realised[4] = psoPattern != nullptr ? static_cast<DWORD>(psoPattern->sizlBitmap.cy) : 0;
  return TRUE;
}

// Narrows the asked rectangle to what was drawn, then scans the pixels. Once the band is found,
// nothing drawn gives an empty rectangle and FALSE; a missing band or output pointer leaves the
// output untouched.
BOOL GetInkBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl) {
  RendererStateF* state = StateOf(pdev);
  SURFOBJ* band = Band(state);
  if (state == nullptr || band == nullptr || prclOut == nullptr) return FALSE;
  RECTL cut{};
  if (!Rnd_ClipToDrawnBounds(pdev, pso != nullptr ? pso : band, &cut, prcl)) {
    *prclOut = {0, 0, 0, 0};
    return FALSE;
  }
  return RndF_ScanInk(band, state->head.record.dwModeId, state->head.bInvert, cut, prclOut);
}

// The band bitmap's description; nothing written, and FALSE, without one.
BOOL GetSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) {
  SURFOBJ* band = Band(StateOf(pdev));
  if (band == nullptr || pOut == nullptr) return FALSE;
  *pOut = *band;
  return TRUE;
}

BOOL ColourCallbackQuery(PDEV*) { return FALSE; }

// Reports the bytes of one wanted band, before any fitting to memory or granularity, so the bitmap
// EnableSurface creates may be smaller.
ULONG QueryMemory(PDEV* pdev, SurfaceRequest* request) {
  const RendererStateF* state = StateOf(pdev);
  if (state == nullptr || request == nullptr) return 0;
  const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
  SIZEL sizl = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  if (const LONG lExtent = Rnd_RequestWord(request, RND_REQ_BAND_EXTENT); lExtent > 0) {
    (Upright(lOrientation) ? sizl.cy : sizl.cx) = lExtent;
  }
  const ULONGLONG cb = static_cast<ULONGLONG>(RndF_RowBytes(state->head.record.dwModeId, sizl.cx)) *
                       static_cast<ULONGLONG>(std::max<LONG>(sizl.cy, 0));
  // The product is taken in 64 bits and held at the largest ULONG, so a huge band does not wrap to
  // a small number.
  return cb > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<ULONG>(cb);
}

BOOL EraseSurfaceMethod(PDEV* pdev, SURFOBJ*, const RECTL* prcl) {
  return RndF_EraseSurface(pdev, Band(StateOf(pdev)), prcl);
}

// Starts from the default methods, so a slot not named here keeps its default. The state size must
// match RendererStateF, the type StateOf casts to.
void BuildF(RendererObject* object) {
  RendererMethods methods = Rnd_DefaultMethods();
  methods.init = AsEntry(Init);
  methods.enableSurface = AsEntry(EnableSurface);
  methods.disableSurface = AsEntry(DisableSurface);
  methods.startDoc = AsEntry(StartDoc);
  methods.startPage = AsEntry(RndC_StartPage);
  methods.sendPage = AsEntry(RndC_SendPage);
  methods.startBanding = AsEntry(Rnd_StartBandingEngine);
  methods.nextBand = AsEntry(NextBand);
  methods.copyBits = AsEntry(CopyBits);
  methods.bitBlt = AsEntry(BitBlt);
  methods.paint = AsEntry(Paint);
  methods.strokePath = AsEntry(StrokePath);
  methods.fillPath = AsEntry(FillPath);
  methods.strokeAndFillPath = AsEntry(StrokeAndFillPath);
  methods.textOut = AsEntry(TextOut);
  methods.stretchBlt = AsEntry(StretchBlt);
  methods.realizeBrush = AsEntry(RealizeBrush);
  methods.stretchBltRop = AsEntry(StretchBltROP);
  methods.alphaBlend = AsEntry(AlphaBlend);
  methods.transparentBlt = AsEntry(TransparentBlt);
  methods.plgBlt = AsEntry(PlgBlt);
  methods.gradientFill = AsEntry(GradientFill);
  methods.getInkBounds = AsEntry(GetInkBounds);
  methods.getSurfaceInfo = AsEntry(GetSurfaceInfo);
  methods.eraseSurface = AsEntry(EraseSurfaceMethod);
  methods.colourCallbackQuery = AsEntry(ColourCallbackQuery);
  methods.queryMemory = AsEntry(QueryMemory);
  Rnd_InstallMethods(object, methods);
  object->cbState = sizeof(RendererStateF);
}

const RendererClass kClassF = {BuildF, nullptr};

}  // namespace

// A pattern brush is aligned to the page, not the band: its origin moves with the band.
POINTL RndF_BrushOrigin(PDEV* pdev, BRUSHOBJ* pbo, const POINTL* pptl) {
  const POINTL given = pptl != nullptr ? *pptl : POINTL{0, 0};
  RendererStateF* state = StateOf(pdev);
  // On an unbanded page the bitmap starts at the page's origin, and a solid brush looks the same
  // at any origin, so neither needs a shift.
  if (state == nullptr || !state->head.band.bBanded || pbo == nullptr || pbo->iSolidColor != kPatternBrush)
    return given;
  // If the brush has no realisation yet, the engine call makes it by way of the driver's
  // RealizeBrush.
  const auto* realised =
      static_cast<const DWORD*>(pbo->pvRbrush != nullptr ? pbo->pvRbrush : BRUSHOBJ_pvGetRbrush(pbo));
  if (realised == nullptr) return given;
  const LONG w = static_cast<LONG>(realised[3]), h = static_cast<LONG>(realised[4]);
  // Guards the two remainders below against a division by zero.
  if (w <= 0 || h <= 0) return given;
  const POINTL& band = state->head.band.ptlCurrent;
  // A band at page row 100 with a pattern 8 high gives 8 - 100 % 8 = 4, so the band's first row
  // shows pattern row 4, as the page would. At a band offset of 0 the result is the full pattern
  // size, the same alignment as 0. The caller's origin is not used here.
  return {w - (band.x % w), h - (band.y % h)};
}

const RendererModuleTable kRndFRecords = {sizeof(kRecords) / sizeof(kRecords[0]), kRecords};

const RendererClass* RndF_Class() { return &kClassF; }

// Rows are padded to four bytes: 33 pixels of one bit take 8 bytes, and 5 pixels of 24 bits take
// 16. A format not listed counts as one bit, and a width of zero or less gives 0.
SIZE_T RndF_RowBytes(ULONG iFormat, LONG cx) {
  if (cx <= 0) return 0;
  const SIZE_T w = static_cast<SIZE_T>(cx);
  switch (iFormat) {
    case BMF_4BPP: return ((4 * w + 31) / 32) * 4;
    case BMF_8BPP: return (w + 3) & ~SIZE_T{3};
    // 3 pixels need 6 bytes and give (6 + 2) & ~3 = 8; an even width is already a multiple of
    // four.
    case BMF_16BPP: return (2 * w + 2) & ~SIZE_T{3};
    case BMF_24BPP: return ((24 * w + 31) / 32) * 4;
    case BMF_32BPP: return 4 * w;
    default: return ((w + 31) / 32) * 4;
  }
}

// Must agree with RndF_RowBytes, default included, because FitBand turns bytes into pixels with
// this and back into bytes with that.
DWORD RndF_BitsPerPixel(ULONG iFormat) {
  switch (iFormat) {
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 1;
  }
}

// Halves the size until it fits the free physical memory: 64 MiB with 10 MiB free goes through 32
// and 16 to 8 MiB.
SIZE_T RndF_FitToMemory(SIZE_T cbSize) {
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  if (cbSize <= status.dwAvailPhys) return cbSize;
  while (cbSize > status.dwAvailPhys) {
    // The 4 MiB floor holds even with less memory free. A request already below it comes back
    // larger, which FitBand takes as room enough for the band as it is.
    if (cbSize <= kBufferFloor) return kBufferFloor;
    cbSize = (cbSize + 1) / 2;
  }
  return std::max(cbSize, kBufferFloor);
}

// Flips whole rows, padding included, so a second call restores the bitmap. A negative lDelta is a
// bottom-up bitmap, whose step may be negative while its byte count may not.
void RndF_InvertBand(SURFOBJ* band) {
  if (band == nullptr || band->pvScan0 == nullptr) return;
  const LONG cbRow = band->lDelta < 0 ? -band->lDelta : band->lDelta;
  for (LONG y = 0; y < band->sizlBitmap.cy; ++y) {
    BYTE* row = static_cast<BYTE*>(band->pvScan0) + static_cast<LONG_PTR>(y) * band->lDelta;
    for (LONG i = 0; i < cbRow; ++i) row[i] = static_cast<BYTE>(~row[i]);
  }
}

// White is set bits in both formats handled. A missing state or bitmap counts as success, which
// lets StartDoc call this without a test.
BOOL RndF_EraseSurface(PDEV* pdev, SURFOBJ* band, const RECTL* prcl) {
  const RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr || band == nullptr || band->pvScan0 == nullptr) return TRUE;
  const LONG cbRow = band->lDelta < 0 ? -band->lDelta : band->lDelta;
  const auto row = [&](LONG y) { return static_cast<BYTE*>(band->pvScan0) + static_cast<LONG_PTR>(y) * band->lDelta; };
  if (prcl == nullptr) {
    for (LONG y = 0; y < band->sizlBitmap.cy; ++y) std::memset(row(y), 0xFF, static_cast<SIZE_T>(cbRow));
    return TRUE;
  }
  // The rectangle is cut to the bitmap, since the writes below have no bounds check; an empty
  // height just skips the loop.
  const LONG top = std::max<LONG>(prcl->top, 0), bottom = std::min(prcl->bottom, band->sizlBitmap.cy);
  const LONG left = std::max<LONG>(prcl->left, 0), right = std::min(prcl->right, band->sizlBitmap.cx);
  if (left >= right) return TRUE;
  const DWORD dwMode = state->record.dwModeId;
  for (LONG y = top; y < bottom; ++y) {
    BYTE* p = row(y);
    if (dwMode == BMF_24BPP) {
      std::memset(p + left * 3, 0xFF, static_cast<SIZE_T>(right - left) * 3);
    } else if (dwMode == BMF_1BPP) {
      // Partial bytes at the edges keep their pixels outside the rectangle.
      for (LONG x = left; x < right; ++x) p[x >> 3] = static_cast<BYTE>(p[x >> 3] | (0x80 >> (x & 7)));
    }
  }
  return TRUE;
}

// Finds the smallest rectangle around the pixels that are not paper. With bInvert a one-bit band
// has already been through RndF_InvertBand, so paper is 0 instead of 0xFF. Formats other than the
// two handled report no ink.
BOOL RndF_ScanInk(const SURFOBJ* band, DWORD dwModeId, LONG bInvert, const RECTL& cut, RECTL* prclOut) {
  // Left starts at the largest LONG and right at the smallest, so the first row with ink replaces
  // both.
  RECTL ink = {0x7FFFFFFF, 0, static_cast<LONG>(0x80000000), 0};
  bool bAny = false;
  const LONG bottom = std::min(cut.bottom, band->sizlBitmap.cy);
  for (LONG y = std::max<LONG>(cut.top, 0); y < bottom; ++y) {
    const BYTE* row = static_cast<const BYTE*>(band->pvScan0) + static_cast<LONG_PTR>(y) * band->lDelta;
    LONG first = 0, end = 0;
    bool bRow = false;
    if (dwModeId == BMF_1BPP) {
      // One-bit rows are tested by whole bytes, so the result may reach past the cut: a cut from 3
      // to 10 reads bytes 0 and 1 and can report 0 to 16.
      for (LONG b = std::max<LONG>(cut.left, 0) / 8; b <= (cut.right - 1) / 8; ++b) {
        const bool bInk = bInvert ? row[b] != 0 : row[b] != 0xFF;
        if (!bInk) continue;
        if (!bRow) first = 8 * b;
        end = 8 * b + 8;
        bRow = true;
      }
    } else if (dwModeId == BMF_24BPP) {
      for (LONG x = std::max<LONG>(cut.left, 0); x < cut.right && x < band->sizlBitmap.cx; ++x) {
        const BYTE* p = row + 3 * x;
        if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) continue;
        if (!bRow) first = x;
        end = x + 1;
        bRow = true;
      }
    } else {
      break;
    }
    if (!bRow) continue;
    if (!bAny) ink.top = y;
    // Rows come in rising order, so the last one with ink leaves the right bottom, one past its
    // own row.
    ink.bottom = y + 1;
    ink.left = std::min(ink.left, first);
    ink.right = std::max(ink.right, end);
    bAny = true;
  }
  if (!bAny) {
    *prclOut = {0, 0, 0, 0};
    return FALSE;
  }
  *prclOut = ink;
  return TRUE;
}
