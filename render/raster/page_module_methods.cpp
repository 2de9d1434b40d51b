/*
 * Passes drawing calls to the entries of a loaded rendering module and looks after the state
 * around them. A drawing call finds the PDEV through a surface, takes that device's renderer
 * state, looks up its entry in apfnModule and runs it between opening and closing the colour
 * context. A missing entry means failure, the engine's own routine or, for brushes, plain success.
 * Band start, the search for ink and the halftone tables work on the same state. Class D's
 * halftone tables have a shorter header than the others, so tables must go back through the free
 * routine that knows their layout.
 */
#include "render/raster/page_module_methods.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "render/raster/raster_services.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/heap.h"
#include "render/raster/band_setup.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/pattern_conversion.h"
#include "render/raster/per_call_colour.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFF;
// The iSolidColor value of a brush that has no single colour. It must be tested before any
// masking, since its low 24 bits look like white.
constexpr ULONG kPatternBrush = 0xFFFFFFFF;
constexpr ULONG kHatchCount = 6;
constexpr ULONG kModuleStretchMode = 3;
constexpr BYTE kPerPixelAlpha = 1;

// The cast holds only while the state head that Rnd_State returns sits at the very start of
// RendererStateA.
RendererStateA* StateOf(PDEV* pdev) { return reinterpret_cast<RendererStateA*>(Rnd_State(pdev)); }

// The destination decides; the source is asked only when the destination belongs to no PDEV, as
// when a device surface is copied into an ordinary bitmap.
PDEV* PdevOf(SURFOBJ* psoDest, SURFOBJ* psoSrc = nullptr) {
  PDEV* pdev = Rnd_PdevOfSurface(psoDest);
  return pdev != nullptr ? pdev : Rnd_PdevOfSurface(psoSrc);
}

// F is the type of the calling method itself, so a module entry must have exactly that method's
// signature. A null result tells the caller to take its fallback, and a non-null one also proves
// that state is not null, which Draw relies on.
template <typename F>
F Module(const RendererStateA* state, DWORD iEntry) {
  if (state == nullptr || state->apfnModule == nullptr) return nullptr;
  return EntryAs<F>(state->apfnModule[iEntry]);
}

// A solid brush that black-marking turns to black: a copy, never the caller's brush.
BRUSHOBJ* BlackMarked(const RendererStateA* state, BRUSHOBJ* pbo, BRUSHOBJ* pCopy) {
  // With a null or pattern brush there is no solid colour to change, so the caller's pointer goes
  // through and pCopy stays unused.
  if (!state->bBlackMarking || pbo == nullptr || pbo->iSolidColor == kPatternBrush) return pbo;
  // White stays white, otherwise text meant to be invisible on paper would print. For example
  // 0x0000FF becomes 0, while 0xFFFFFF is returned as it came.
  if ((pbo->iSolidColor & kWhite) == kWhite) return pbo;
  *pCopy = *pbo;
  pCopy->iSolidColor = 0;
  return pCopy;
}

// One drawing call through a module entry: colour context, the entry, the drawn bounds.
template <typename Fn, typename Record, typename Open>
BOOL Draw(RendererStateA* state, Fn fn, Open&& open, Record&& record) {
  // The colour context is opened before the entry runs, because the module may ask for colours
  // through the callbacks while it draws. It is closed after success and failure alike, and the
  // bounds are recorded only for a call that succeeded.
  open(state->pCallbacks);
  const BOOL bResult = fn();
  if (bResult) record();
  Rnd_CloseColor(state->pCallbacks);
  return bResult;
}

// A negative lDelta marks a bitmap whose rows run backwards in memory; the row length is its
// absolute value, while RowOf keeps the sign so that it steps the right way.
LONG RowBytesOf(const SURFOBJ& band) { return band.lDelta < 0 ? -band.lDelta : band.lDelta; }

const BYTE* RowOf(const SURFOBJ& band, LONG y) {
  return static_cast<const BYTE*>(band.pvScan0) + static_cast<LONG_PTR>(y) * band.lDelta;
}

// First and last set pixel (bits per pixel b) of a span [x0, x1) in a row segment of cb bytes.
bool SpanInk(const BYTE* pb, LONG cb, DWORD cBits, LONG x0, LONG x1, LONG* pFirst, LONG* pEnd, bool bZeroInk = false) {
  const LONG perByte = static_cast<LONG>(8 / cBits);
  // The span is cut to the pixels the segment really holds, so the loop never reads outside pb. A
  // segment of 100 bytes at 2 bits per pixel ends at pixel 400.
  x0 = std::max<LONG>(x0, 0);
  x1 = std::min<LONG>(x1, cb * perByte);
  bool bAny = false;
  for (LONG x = x0; x < x1; ++x) {
    const BYTE v = pb[x / perByte];
    // The leftmost pixel sits in the highest bits. At 2 bits per pixel, x = 5 is the second pixel
    // of byte 1: the shift is 8 - 2 * 2 = 4, which picks bits 5 and 4.
    const DWORD shift = 8 - cBits * static_cast<DWORD>(x % perByte + 1);
    const DWORD level = (v >> shift) & ((1u << cBits) - 1);
    // Ink is a set bit, or, where set bits are white, a pixel with a zero bit.
    if (bZeroInk ? level == (1u << cBits) - 1 : level == 0) continue;
    // The first ink pixel is stored once and the end moves with each later one, so the result is
    // half-open. With no ink neither output is written, and the caller must go by the return
    // value.
    if (!bAny) *pFirst = x;
    *pEnd = x + 1;
    bAny = true;
  }
  return bAny;
}

// Without a buffer this asks for the size in bytes; with one it fills the buffer and returns the
// export's result. Both builders call it in that order for each type.
LONG ScreenExport(const RendererStateA* state, DWORD dwType, BYTE* pbBuffer) {
  return pbBuffer == nullptr ? ClrCb_GetScreenExportSize(state->pCallbacks, dwType, 0)
                             : ClrCb_GetScreenExport(state->pCallbacks, pbBuffer, dwType, 0);
}

// Puts the word together byte by byte, low byte first, so pb needs no alignment.
DWORD Word(const BYTE* pb) {
  return static_cast<DWORD>(pb[0]) | static_cast<DWORD>(pb[1]) << 8 | static_cast<DWORD>(pb[2]) << 16 |
         static_cast<DWORD>(pb[3]) << 24;
}

// A table {count, 1, 1, count tile pointers}; each tile {width, height, cell size, cells}.
struct HalftoneTile {
  DWORD cx;
  DWORD cy;
  DWORD cbCell;
  BYTE abCells[1];
};

// Fits only tables with the three-word header, where tiles start at word 3. Empty slots are
// skipped, which lets a half-built table be freed, and a null table is accepted.
void FreeTable(PDEV* pdev, PVOID table) {
  if (table == nullptr) return;
  auto* words = static_cast<ULONG_PTR*>(table);
  for (ULONG_PTR i = 0; i < words[0]; ++i) {
    if (words[3 + i] != 0) HeapFree(pdev->hHeap, 0, reinterpret_cast<PVOID>(words[3 + i]));
  }
  HeapFree(pdev->hHeap, 0, table);
}

// Turns an exported list into separately allocated tiles. The result owns copies of the cells, so
// the caller may reuse or free pb at once. Any item that does not fit inside cb bytes makes the
// whole table fail.
PVOID TableFromExport(PDEV* pdev, const BYTE* pb, LONG cb) {
  constexpr LONG kHeaderBytes = 12;
  if (cb < kHeaderBytes) return nullptr;
  const DWORD cItems = Word(pb + 8);
  // An item takes more than one byte, so a count above cb cannot be genuine; refusing it also
  // bounds the allocation below.
  if (cItems == 0 || cItems > static_cast<DWORD>(cb)) return nullptr;
  // Zeroed memory matters here: if a later item fails, FreeTable finds null in the slots not yet
  // filled and skips them.
  auto* table =
      static_cast<ULONG_PTR*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, (3 + SIZE_T{cItems}) * sizeof(ULONG_PTR)));
  if (table == nullptr) return nullptr;
  table[0] = cItems;
  table[1] = 1;
  table[2] = 1;
  // The list says where its items start (its second word), after a header of at least three.
  const DWORD dwFirst = Word(pb + 4);
  // A start offset inside the header or past the end of the data is ignored, and the items are
  // then read from byte 12.
  LONG at = dwFirst >= static_cast<DWORD>(kHeaderBytes) && dwFirst <= static_cast<DWORD>(cb)
                ? static_cast<LONG>(dwFirst)
                : kHeaderBytes;
  for (DWORD i = 0; i < cItems; ++i) {
    constexpr LONG kItemHeader = 28;
    if (at + kItemHeader > cb) return FreeTable(pdev, table), nullptr;
    const BYTE* item = pb + at;
    // An item's header is 28 bytes: its total length at 0, the cell size at 16, width at 20 and
    // height at 24, with the cells right after it.
    const DWORD cbItem = Word(item), cbCell = Word(item + 16), cx = Word(item + 20), cy = Word(item + 24);
    const ULONGLONG cbCells = static_cast<ULONGLONG>(cx) * cy * cbCell;
    // The stated length must cover the header and the cells and must end within the data. A tile
    // of 8 by 8 cells of 4 bytes has 256 bytes of cells, so its item needs at least 284.
    if (cbItem < kItemHeader || at + static_cast<LONGLONG>(cbItem) > cb || kItemHeader + cbCells > cbItem) {
      return FreeTable(pdev, table), nullptr;
    }
    // Twelve bytes for the three DWORDs in front of abCells, then the cells; the 8 by 8 tile above
    // takes 268 bytes.
    auto* tile = static_cast<HalftoneTile*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, 12 + cbCells));
    if (tile == nullptr) return FreeTable(pdev, table), nullptr;
    tile->cx = cx;
    tile->cy = cy;
    tile->cbCell = cbCell;
    std::memcpy(tile->abCells, item + kItemHeader, cbCells);
    table[3 + i] = reinterpret_cast<ULONG_PTR>(tile);
    // Steps by the item's own length, not by the size of its cells, so padding after the cells is
    // passed over.
    at += static_cast<LONG>(cbItem);
  }
  return table;
}

}  // namespace

BOOL RndA_StartBanding(PDEV* pdev, SURFOBJ*, POINTL* pptlOrigin) {
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr || pptlOrigin == nullptr) return FALSE;
  RendererBandState& band = state->head.band;
  band.iBand = 0;
  // The position goes back to the first band before the hook and the module are called, so both
  // see the restarted page.
  band.ptlCurrent = band.ptlFirst;
  if (auto start = EntryAs<PFN_RndBandStart>(pdev->pfnPdlHook.pfnBandStart)) start(pdev);
  const LONG lOrientation = state->head.lSurfaceOrientation;
  // A half turn adds 180 degrees and wraps: 270 becomes (270 + 180) % 360 = 90.
  band.lRotation = state->head.bHalfTurn ? (lOrientation + 180) % 360 : lOrientation;
  // At 90 and 180 degrees the origin lies one band short of the far end of the page, along x or y.
  // With cyAlong 6000 and cyBand 512, a 180 degree page starts at {0, 5488}. Other rotations start
  // at zero.
  switch (band.lRotation) {
    case 90: *pptlOrigin = {state->cyAlong - state->head.cxBand, 0}; break;
    case 180: *pptlOrigin = {0, state->cyAlong - state->head.cyBand}; break;
    default: *pptlOrigin = {0, 0}; break;
  }
  if (auto notify = Module<PFN_QrdBandNotify>(state, QRD_ENTRY_BAND_NOTIFY))
    notify(state->hModuleSurface, &band.ptlCurrent);
  return TRUE;
}

// The page is sent here only while iBand is below cBands. Once the bands have run out there is
// nothing left to send, and the call still reports success.
BOOL RndD_SendPage(PDEV* pdev, SURFOBJ* pso) {
  const RendererStateHead* head = Rnd_State(pdev);
  if (head == nullptr) return FALSE;
  return head->band.iBand < head->band.cBands ? Rnd_SendUnbandedPage(pdev, pso) : TRUE;
}

// The colour context follows the colour translation, since a copy has no brush. The same
// parameters go to the module and to the record step, so the drawn bounds describe what was asked
// for.
BOOL RndA_CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  RendererStateA* state = StateOf(PdevOf(psoDest, psoSrc));
  auto fn = Module<decltype(&RndA_CopyBits)>(state, QRD_ENTRY_COPY_BITS);
  if (fn == nullptr) return FALSE;
  return Draw(
      state, [&] { return fn(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] { Rnd_RecordCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc); });
}

BOOL RndA_BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                 POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  RendererStateA* state = StateOf(PdevOf(psoTrg, psoSrc));
  auto fn = Module<decltype(&RndA_BitBlt)>(state, QRD_ENTRY_BIT_BLT);
  if (fn == nullptr) return FALSE;
  // Even when a brush takes part, the colour context is opened from pxlo and not from pbo.
  return Draw(
      state, [&] { return fn(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] { Rnd_RecordBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4); });
}

BOOL RndA_Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  RendererStateA* state = StateOf(PdevOf(pso));
  auto fn = Module<decltype(&RndA_Paint)>(state, QRD_ENTRY_PAINT);
  if (fn == nullptr) return FALSE;
  return Draw(
      state, [&] { return fn(pso, pco, pbo, pptlBrushOrg, mix); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pbo); },
      [&] { Rnd_RecordPaint(pso, pco, pbo, pptlBrushOrg, mix); });
}

BOOL RndA_TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                  BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  RendererStateA* state = StateOf(PdevOf(pso));
  auto fn = Module<decltype(&RndA_TextOut)>(state, QRD_ENTRY_TEXT_OUT);
  if (fn == nullptr) return FALSE;
  BRUSHOBJ copy{};
  // Only the module sees the blackened brush; the colour context and the record step get pboFore.
  // The copy lives on this stack frame, so the pointer is good only for the length of the call.
  BRUSHOBJ* pboDrawn = BlackMarked(state, pboFore, &copy);
  return Draw(
      state, [&] { return fn(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboDrawn, pboOpaque, pptlOrg, mix); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pboFore); },
      [&] { Rnd_RecordTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix); });
}

// Gives the module a pattern it can realize, converting it first where the device calls for it.
// Without a module entry the result is TRUE, though the colour context is still opened and closed.
BOOL RndA_RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                       ULONG iHatch) {
  // With a mask, iHatch must be 0 to 5. Without one it is not checked and just travels on to the
  // module.
  if (psoMask != nullptr && iHatch >= kHatchCount) return FALSE;
  PDEV* pdev = PdevOf(psoTarget);
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr) return FALSE;
  Rnd_OpenBrushColor(state->pCallbacks, pbo);
  auto fn = Module<decltype(&RndA_RealizeBrush)>(state, QRD_ENTRY_REALIZE_BRUSH);
  BOOL bResult = TRUE;
  if (fn != nullptr) {
    SURFOBJ* pattern = psoPattern;
    SURFOBJ* mask = psoMask;
    XLATEOBJ* xlate = pxlo;
    SURFOBJ twoColour{};
    XLATEOBJ twoColourXlate{};
    ULONG aulTwoColour[2] = {};
    bool bTwoColour = false;
    // There are two separate routes: without a mask the pattern itself is converted, with one a
    // hatch surface is made. A conversion that yields nothing leaves the caller's surfaces in use.
    if (Rnd_UsesPatternConversion(pdev, psoPattern, psoMask)) {
      if (psoMask == nullptr) {
        // The two-colour form comes with its own translation, so pattern and xlate have to change
        // together. Both structures and the colour array are locals that must outlive the module
        // call.
        if (Rnd_ConvertTwoColorPattern(pdev, psoPattern, &twoColour, pxlo, &twoColourXlate, aulTwoColour)) {
          bTwoColour = true;
          pattern = &twoColour;
          xlate = &twoColourXlate;
        }
        // Works on the result of the step before, so a two-colour pattern may go through both
        // conversions.
        if (SURFOBJ* converted = Rnd_ConvertPattern(pdev, pattern)) pattern = converted;
      } else if (SURFOBJ* hatch = Rnd_ConvertHatch(pdev, psoMask, iHatch)) {
        // The hatch surface stands in for pattern and mask both, so the module gets a matching
        // pair.
        pattern = hatch;
        mask = hatch;
      }
    }
    bResult = fn(pbo, psoTarget, pattern, mask, xlate, iHatch);
    // The bits can go only after the entry has returned, as the module reads its pattern from
    // them.
    if (bTwoColour) Rnd_FreeSurfaceBits(pdev, &twoColour);
  }
  Rnd_CloseColor(state->pCallbacks);
  return bResult;
}

BOOL RndA_PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                 POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  RendererStateA* state = StateOf(PdevOf(psoTrg, psoSrc));
  auto fn = Module<decltype(&RndA_PlgBlt)>(state, QRD_ENTRY_PLG_BLT);
  // The engine gets the caller's iMode, while the module is always given kModuleStretchMode.
  if (fn == nullptr) return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
  return Draw(
      state,
      [&] { return fn(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, kModuleStretchMode); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); }, [] {});
}

BOOL RndA_GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                       ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  RendererStateA* state = StateOf(PdevOf(psoDest));
  auto fn = Module<decltype(&RndA_GradientFill)>(state, QRD_ENTRY_GRADIENT_FILL);
  if (fn == nullptr) {
    return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
  }
  return Draw(
      state, [&] { return fn(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); }, [] {});
}

BOOL RndD_StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                     LINEATTRS* plineattrs, MIX mix) {
  RendererStateA* state = StateOf(PdevOf(pso));
  auto fn = Module<decltype(&RndD_StrokePath)>(state, QRD_ENTRY_STROKE_PATH);
  if (fn == nullptr) return FALSE;
  BRUSHOBJ copy{};
  // A line is cosmetic when LA_GEOMETRIC is clear. Only such lines are blackened; geometric lines,
  // and calls without line attributes, keep their brush.
  const bool bCosmetic = plineattrs != nullptr && (plineattrs->fl & LA_GEOMETRIC) == 0;
  BRUSHOBJ* pboDrawn = bCosmetic ? BlackMarked(state, pbo, &copy) : pbo;
  return Draw(
      state, [&] { return fn(pso, ppo, pco, pxo, pboDrawn, pptlBrushOrg, plineattrs, mix); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pbo); },
      [&] { Rnd_RecordStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix); });
}

BOOL RndD_FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                   FLONG flOptions) {
  RendererStateA* state = StateOf(PdevOf(pso));
  auto fn = Module<decltype(&RndD_FillPath)>(state, QRD_ENTRY_FILL_PATH);
  if (fn == nullptr) return FALSE;
  return Draw(
      state, [&] { return fn(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pbo); },
      [&] { Rnd_RecordFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions); });
}

BOOL RndD_StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                            LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                            FLONG flOptions) {
  RendererStateA* state = StateOf(PdevOf(pso));
  auto fn = Module<decltype(&RndD_StrokeAndFillPath)>(state, QRD_ENTRY_STROKE_AND_FILL_PATH);
  if (fn == nullptr) return FALSE;
  // One context has to serve both brushes, and it is opened for the fill brush. Neither brush is
  // blackened here.
  return Draw(
      state, [&] { return fn(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions); },
      [&](ModuleCallbackSet* set) { Rnd_OpenBrushColor(set, pboFill); },
      [&] {
        Rnd_RecordStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                    flOptions);
      });
}

namespace {

// A stretched source the module gets enlarged first (engine-callback renderers): the image
// service scales it by whole factors near the module's own resolution; whatever cannot be
// enlarged goes as it is.
class EnlargedSource {
 public:
  // Begins with the caller's surface and rectangle and replaces them only after every step has
  // worked, so each early return leaves a usable pair. The object must stay alive for as long as
  // the module may read source() or rect().
  EnlargedSource(PDEV* pdev, const RendererStateA* state, RECTL* prclDest, SURFOBJ* psoSrc, RECTL* prclSrc)
      : source_(psoSrc), rect_(prclSrc) {
    SIZEL sizl{};
    if (state == nullptr || !state->bEngineCallback || psoSrc == nullptr || prclSrc == nullptr ||
        !RndA_PreScaleFactors(pdev, prclDest, psoSrc, prclSrc, &rclEnlarged_, &sizl)) {
      return;
    }
    if (!RndSvc_QueryInterface(pdev, QIF_IMAGE_SCALING2, &service_) || service_ == nullptr) return;
    auto scale = EntryAs<SURFOBJ* (*)(PVOID, const SURFOBJ*, const SIZEL*)>(EntryAt(service_, kScaleEntry));
    enlarged_ = scale != nullptr ? scale(service_, psoSrc, &sizl) : nullptr;
    if (enlarged_ != nullptr) {
      // Surface and rectangle change together, because rclEnlarged_ is measured in the pixels of
      // the enlarged image.
      source_ = enlarged_;
      rect_ = &rclEnlarged_;
    }
  }
  // The surface is given back first, since that call goes through the service interface, which is
  // released last. If no service was obtained there is nothing to undo.
  ~EnlargedSource() {
    if (service_ == nullptr) return;
    if (enlarged_ != nullptr) {
      if (auto release = EntryAs<void (*)(PVOID, SURFOBJ*)>(EntryAt(service_, kFreeEntry)))
        release(service_, enlarged_);
    }
    if (auto release = EntryAs<void (*)(PVOID)>(EntryAt(service_, 0))) release(service_);
  }
  // A copy would release the service twice, and its rect_ could point into the other object.
  EnlargedSource(const EnlargedSource&) = delete;
  EnlargedSource& operator=(const EnlargedSource&) = delete;
  SURFOBJ* source() const { return source_; }
  RECTL* rect() const { return rect_; }

 private:
  static constexpr unsigned kScaleEntry = 1;
  static constexpr unsigned kFreeEntry = 2;
  PVOID service_ = nullptr;
  SURFOBJ* enlarged_ = nullptr;
  SURFOBJ* source_;
  RECTL* rect_;
  RECTL rclEnlarged_{};
};

}  // namespace

BOOL RndD_StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                     ULONG iMode) {
  PDEV* pdev = PdevOf(psoDest, psoSrc);
  RendererStateA* state = StateOf(pdev);
  auto fn = Module<decltype(&RndD_StretchBlt)>(state, QRD_ENTRY_STRETCH_BLT);
  if (fn == nullptr) return FALSE;
  // Declared outside Draw, so the enlarged surface lasts until the module and the record step are
  // done. The record step gets the caller's own source and rectangle.
  const EnlargedSource src(pdev, state, prclDest, psoSrc, prclSrc);
  return Draw(
      state,
      [&] {
        return fn(psoDest, src.source(), psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, src.rect(), pptlMask,
                  kModuleStretchMode);
      },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] {
        Rnd_RecordStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
      });
}

BOOL RndD_StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                        ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  PDEV* pdev = PdevOf(psoDest, psoSrc);
  RendererStateA* state = StateOf(pdev);
  auto fn = Module<decltype(&RndD_StretchBltROP)>(state, QRD_ENTRY_STRETCH_BLT_ROP);
  // The engine path comes before any enlarging and uses the original source, but with the module's
  // stretch mode in place of iMode.
  if (fn == nullptr) {
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                            kModuleStretchMode, pbo, rop4);
  }
  const EnlargedSource src(pdev, state, prclDest, psoSrc, prclSrc);
  return Draw(
      state,
      [&] {
        return fn(psoDest, src.source(), psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, src.rect(), pptlMask,
                  kModuleStretchMode, pbo, rop4);
      },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); },
      [&] {
        Rnd_RecordStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                                pbo, rop4);
      });
}

BOOL RndD_AlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                     BLENDOBJ* pBlendObj) {
  RendererStateA* state = StateOf(PdevOf(psoDest, psoSrc));
  auto fn = Module<decltype(&RndD_AlphaBlend)>(state, QRD_ENTRY_ALPHA_BLEND);
  // Blends with per-pixel alpha go to the engine even when the module has an entry; the module
  // gets only those with constant alpha, or with no blend object.
  if (fn == nullptr || (pBlendObj != nullptr && pBlendObj->BlendFunction.AlphaFormat == kPerPixelAlpha)) {
    return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
  }
  return Draw(
      state, [&] { return fn(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); }, [] {});
}

BOOL RndD_TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                         ULONG iTransColor, ULONG ulReserved) {
  RendererStateA* state = StateOf(PdevOf(psoDst, psoSrc));
  auto fn = Module<decltype(&RndD_TransparentBlt)>(state, QRD_ENTRY_TRANSPARENT_BLT);
  if (fn == nullptr) return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
  return Draw(
      state, [&] { return fn(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved); },
      [&](ModuleCallbackSet* set) { Rnd_OpenXlateColor(set, pxlo); }, [] {});
}

// Finds the smallest rectangle around the ink in the current band, within prcl and the bounds
// drawn so far. Rows are searched one at a time and their spans merged. Right and bottom are
// exclusive; a band without ink gives an empty rectangle and FALSE.
BOOL RndE_GetInkBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl) {
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr || prclOut == nullptr) return FALSE;
  RECTL cut{};
  if (!Rnd_ClipToDrawnBounds(pdev, pso, &cut, prcl)) {
    *prclOut = {0, 0, 0, 0};
    return FALSE;
  }
  const SURFOBJ& band = state->band;
  const DWORD cBits = state->head.record.wBitsPerPixel;
  const DWORD cPlanes = state->head.record.wPlanes;
  const LONG cbRow = RowBytesOf(band);
  if (band.pvScan0 == nullptr || cbRow <= 0 || cBits == 0 || cPlanes == 0) return FALSE;
  // Left starts at the largest value and right at the smallest, so the first span found replaces
  // both. Top and bottom are set by the first row that has ink.
  RECTL ink = {0x7FFFFFFF, 0, static_cast<LONG>(0x80000000), 0};
  bool bAny = false;
  const bool bZeroInk = RndDE_GrayBitsMarkWhite(state);
  const LONG cyRows = std::min(cut.bottom, band.sizlBitmap.cy);
  for (LONG y = std::max<LONG>(cut.top, 0); y < cyRows; ++y) {
    const BYTE* row = RowOf(band, y);
    LONG first = 0, end = 0;
    bool bRow = false;
    if (cBits == 24 || cBits == 8) {
      if (cBits == 24) {
        bRow = RndA_FindInkSpan24(row, cut.left, cut.right - cut.left, &first, &end);
      } else {
        // At 8 bits a pixel is one byte and 0xFF is blank paper, so the row length in bytes is
        // also its limit in pixels.
        for (LONG x = std::max<LONG>(cut.left, 0); x < std::min(cut.right, cbRow); ++x) {
          if (row[x] == 0xFF) continue;
          if (!bRow) first = x;
          end = x + 1;
          bRow = true;
        }
      }
    } else {
      // The planes of a row lie one after another. A 400-byte row with 4 planes gives each 100
      // bytes, and pixel x has the same place in every plane, so the row's span is the union of
      // the plane spans.
      const LONG cbPlane = cbRow / static_cast<LONG>(cPlanes);
      for (DWORD plane = 0; plane < cPlanes && cbPlane > 0; ++plane) {
        LONG f = 0, e = 0;
        if (SpanInk(row + plane * cbPlane, cbPlane, cBits, cut.left, cut.right, &f, &e, bZeroInk)) {
          first = bRow ? std::min(first, f) : f;
          end = bRow ? std::max(end, e) : e;
          bRow = true;
        }
      }
    }
    if (!bRow) continue;
    // Rows are visited from the top down, so the first with ink fixes the top and each later one
    // only moves the bottom.
    if (!bAny) ink.top = y;
    ink.bottom = y + 1;
    ink.left = std::min(ink.left, std::max(first, cut.left));
    ink.right = std::max(ink.right, std::min(end, cut.right));
    bAny = true;
  }
  if (!bAny) {
    *prclOut = {0, 0, 0, 0};
    return FALSE;
  }
  *prclOut = ink;
  return TRUE;
}

// Any pixel other than FF FF FF counts as ink. With ink at pixels 2 and 5 the result is first 2,
// end 6. A negative start or an empty span gives FALSE. No row length is passed, so the row must
// hold iFirst + cPixels pixels.
BOOL RndA_FindInkSpan24(const BYTE* pbRow, LONG iFirst, LONG cPixels, LONG* piFirst, LONG* piEnd) {
  if (pbRow == nullptr || piFirst == nullptr || piEnd == nullptr || cPixels <= 0 || iFirst < 0) return FALSE;
  bool bAny = false;
  for (LONG i = iFirst; i < iFirst + cPixels; ++i) {
    const BYTE* p = pbRow + static_cast<SIZE_T>(i) * 3;
    if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) continue;
    if (!bAny) *piFirst = i;
    *piEnd = i + 1;
    bAny = true;
  }
  return bAny;
}

// Copies the structure and not the pixels: pvScan0 in the result points at the state's own band
// memory.
BOOL RndA_GetSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) {
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr || pOut == nullptr) return FALSE;
  *pOut = state->band;
  return TRUE;
}

// FALSE only when the flag is exactly 1; a device without state answers TRUE.
BOOL RndA_ColorCallbackQuery(PDEV* pdev) {
  RendererStateA* state = StateOf(pdev);
  return state != nullptr && state->bColourCallback == 1 ? FALSE : TRUE;
}

BOOL RndE_GetTileSize(PDEV* pdev, SIZEL* psizlOut) {
  RendererStateA* state = StateOf(pdev);
  if (state == nullptr || !Rnd_GetTileSize(pdev, psizlOut)) return FALSE;
  // A quarter turn exchanges the axes, so a tile of 600 by 400 is reported as 400 by 600. At other
  // rotations the size stays as it is.
  if (state->page.dwRotationCode == QRD_ROTATION_270 || state->page.dwRotationCode == QRD_ROTATION_90) {
    std::swap(psizlOut->cx, psizlOut->cy);
  }
  return TRUE;
}

// Without a state the answer is 0, the same as for a monochrome page.
ULONG RndE_QueryColourOutput(PDEV* pdev) {
  RendererStateA* state = StateOf(pdev);
  return state != nullptr && state->bPageMonochrome == 0 ? 1 : 0;
}

// Works in two passes: first all the sizes, then the exports through one buffer as large as the
// biggest. On failure the tables already made stay in the state, and RndA_FreeHalftoneTables must
// release them.
BOOL RndA_BuildHalftoneTables(PDEV* pdev, RendererStateA* state) {
  if (pdev == nullptr || state == nullptr) return FALSE;
  // Old pointers are dropped, not freed, so earlier tables must be released before this is called
  // again.
  for (PVOID& table : state->apHalftone) table = nullptr;
  state->pHalftoneExtra = nullptr;
  const BOOL bSpecialA = ClrCb_HasSpecialHalftoneA(state->pCallbacks);
  const BOOL bSpecialB = ClrCb_HasSpecialHalftoneB(state->pCallbacks);
  // Object types in table order 1, 4, 2, 10, 12; 10 and 12 fall back to 2 and 4.
  constexpr DWORD kTypes[RNDA_HALFTONE_TYPES] = {1, 4, 2, 10, 12};
  LONG acb[RNDA_HALFTONE_TYPES] = {};
  LONG cbLargest = 0;
  for (DWORD i = 0; i < RNDA_HALFTONE_TYPES; ++i) {
    // A skipped type keeps size 0. A type that was asked for must give more than 0, so 0 later
    // means "use the fallback" and nothing else.
    if ((i == 3 && !bSpecialA) || (i == 4 && !bSpecialB)) continue;
    acb[i] = ScreenExport(state, kTypes[i], nullptr);
    if (acb[i] <= 0) return FALSE;
    cbLargest = std::max(cbLargest, acb[i]);
  }
  auto* buffer = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, static_cast<SIZE_T>(cbLargest)));
  if (buffer == nullptr) return FALSE;
  BOOL bResult = TRUE;
  for (DWORD i = 0; i < RNDA_HALFTONE_TYPES && bResult; ++i) {
    if (acb[i] == 0) {
      // This shares the pointer and does not copy the table: slot 3 borrows slot 2, slot 4 borrows
      // slot 1. The lenders come earlier in the loop, so they are already built.
      state->apHalftone[i] = state->apHalftone[i == 3 ? 2 : 1];
      continue;
    }
    const LONG cb = ScreenExport(state, kTypes[i], buffer);
    state->apHalftone[i] = cb > 0 && cb <= cbLargest ? TableFromExport(pdev, buffer, cb) : nullptr;
    if (state->apHalftone[i] == nullptr) bResult = FALSE;
  }
  if (bResult) {
    auto* extra = static_cast<ULONG_PTR*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, 5 * sizeof(ULONG_PTR)));
    if (extra == nullptr) {
      bResult = FALSE;
    } else {
      extra[0] = 0xFFFFFFFF;
      // These are borrowed pointers; the extra block owns neither table, and freeing it leaves
      // them alone.
      extra[1] = reinterpret_cast<ULONG_PTR>(state->apHalftone[3]);
      extra[2] = reinterpret_cast<ULONG_PTR>(state->apHalftone[4]);
      state->pHalftoneExtra = extra;
    }
  }
  HeapFree(pdev->hHeap, 0, buffer);
  return bResult;
}

void RndA_FreeHalftoneTables(PDEV* pdev, RendererStateA* state) {
  if (pdev == nullptr || state == nullptr) return;
  // Shared slots are cleared first, otherwise the loop below would free the same table twice.
  if (state->apHalftone[3] == state->apHalftone[2]) state->apHalftone[3] = nullptr;
  if (state->apHalftone[4] == state->apHalftone[1]) state->apHalftone[4] = nullptr;
  if (state->pHalftoneExtra != nullptr) HeapFree(pdev->hHeap, 0, state->pHalftoneExtra);
  state->pHalftoneExtra = nullptr;
  for (PVOID& table : state->apHalftone) {
    FreeTable(pdev, table);
    table = nullptr;
  }
}

// In this one layout, class D with a single plane of fewer than 8 bits, set bits are white, and
// RndE_GetInkBounds looks for zero bits instead.
BOOL RndDE_GrayBitsMarkWhite(const RendererStateA* state) {
  return state != nullptr && state->dwPageClass == RND_CLASS_D && state->head.record.wPlanes == 1 &&
         state->head.record.wBitsPerPixel < 8;
}

// Class D's tables {count, 1, tile pointers}: the pattern list's tiles in list order; in mono
// form each cell's bytes reversed and every byte v turned to 254 - v.
BOOL RndD_BuildHalftoneTables(PDEV* pdev, RendererStateA* state) {
  if (pdev == nullptr || state == nullptr) return FALSE;
  for (PVOID& table : state->apHalftone) table = nullptr;
  state->pHalftoneExtra = nullptr;
  constexpr DWORD kTypes[3] = {1, 4, 2};
  const bool bMono = RndSvc_IsColourDevice(pdev) != 1;
  for (DWORD i = 0; i < 3; ++i) {
    const LONG cb = ScreenExport(state, kTypes[i], nullptr);
    if (cb <= 0) return FALSE;
    std::vector<BYTE> buffer(static_cast<SIZE_T>(cb));
    // The second call must return exactly the size first reported, or the build stops. Tables
    // finished in earlier rounds stay in the state for RndDE_FreeHalftoneTables.
    if (ScreenExport(state, kTypes[i], buffer.data()) != cb) return FALSE;
    auto* full = static_cast<ULONG_PTR*>(TableFromExport(pdev, buffer.data(), cb));
    if (full == nullptr) return FALSE;
    // The same tiles under a header of two words.
    const ULONG_PTR cTiles = full[0];
    for (ULONG_PTR t = 0; t < cTiles; ++t) {
      auto* tile = reinterpret_cast<HalftoneTile*>(full[3 + t]);
      if (!bMono) continue;
      const SIZE_T cCells = SIZE_T{tile->cx} * tile->cy;
      for (SIZE_T c = 0; c < cCells; ++c) {
        BYTE* cell = tile->abCells + c * tile->cbCell;
        std::reverse(cell, cell + tile->cbCell);
        // So 0 becomes 254 and 254 becomes 0, while 255 gives -1 and wraps back to 255 in a byte.
        for (DWORD b = 0; b < tile->cbCell; ++b) cell[b] = static_cast<BYTE>(254 - cell[b]);
      }
    }
    full[1] = 1;
    // The regions overlap, hence memmove. With 3 tiles, words 3 to 5 move to 2 to 4 and word 5 is
    // cleared. From here on FreeTable no longer fits the table, as it would miss the first tile.
    std::memmove(full + 2, full + 3, cTiles * sizeof(ULONG_PTR));
    full[2 + cTiles] = 0;
    state->apHalftone[i] = full;
  }
  return TRUE;
}

void RndDE_FreeHalftoneTables(PDEV* pdev, RendererStateA* state) {
  if (pdev == nullptr || state == nullptr) return;
  // The class decides how the header is read, so dwPageClass must still have the value it had when
  // the tables were built.
  if (state->dwPageClass != RND_CLASS_D) {
    RndA_FreeHalftoneTables(pdev, state);
    return;
  }
  for (PVOID& table : state->apHalftone) {
    if (table == nullptr) continue;
    auto* words = static_cast<ULONG_PTR*>(table);
    for (ULONG_PTR i = 0; i < words[0]; ++i) {
      // Tiles start at word 2 here. Class D shares no tables between slots and has no extra block,
      // so each slot is simply freed and cleared, which makes a second call harmless.
      if (words[2 + i] != 0) HeapFree(pdev->hHeap, 0, reinterpret_cast<PVOID>(words[2 + i]));
    }
    HeapFree(pdev->hHeap, 0, table);
    table = nullptr;
  }
}
