// The mode rendering module of renderer classes C and B. It draws every call the renderer hands
// it into the driver's band buffer: the graphics engine draws the call on a 24-bit copy of the
// band (in the buffer's share the module asked for, or the band itself in the 24-bit mode), and
// the part the call may have touched is then written into the band in the mode's depth:
//   mode 1        one bit a pixel, set bits are paper (the engine's one-bit convention);
//   mode 0x40001  four one-bit planes C, M, Y, K one after another on every row, set bits are
//                 paper (the renderer turns them to ink before it sends the band);
//   mode 0x40000  the colour-use map: the same four planes, set bits are marks. The drawing
//                 colours are turned into marks through the callback set's colour table, and
//                 a mark keeps its kind in one plane: paths and small images plane 0, text
//                 plane 1, images plane 2, anything marked plane 3;
//   mode 3        eight-bit gray, 0xFF is paper;
//   mode 5        24-bit colour, red first.
#include <algorithm>
#include <cstring>

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "render/raster/callback_set.h"
#include "render/raster/classes/renderer_class_c.h"

namespace {

constexpr DWORD kSurfaceSignature = 0x4D444F4D;
constexpr ULONG kWhite = 0xFFFFFF;
constexpr BYTE kInkThreshold = 128;
constexpr ULONG kPatternBrush = 0xFFFFFFFF;
constexpr DWORD kMarkEntry = 7;         // the colour table's mark of the call being drawn
constexpr DWORD kMarkColoursEntry = 9;  // the colour table's colours-to-marks conversion

using PFN_Mark = DWORD (*)(ModuleCallbackSet*, DWORD, DWORD, DWORD);
using PFN_MarkColours = BOOL (*)(ModuleCallbackSet*, const DWORD*, DWORD*, DWORD, DWORD, DWORD);

struct ModeSurface {
  DWORD dwSignature;
  DWORD dwModeId;
  LONG cx;
  LONG cy;
  BYTE* pbBand;
  LONG cbStride;   // the whole row: all planes
  LONG cbPlane;
  DWORD cPlanes;
  HBITMAP hCopy;   // the 24-bit copy the engine draws on
  SURFOBJ* psoCopy;
  ModuleCallbackSet* pCallbacks;
};

LONG DwordRow(ULONGLONG cBits) { return static_cast<LONG>(((cBits + 31) / 32) * 4); }

struct ModeDepth {
  DWORD cPlanes;
  DWORD cBits;
};

bool DepthOf(DWORD dwModeId, ModeDepth* depth) {
  switch (dwModeId) {
    case RNDC_MODE_BILEVEL: *depth = {1, 1}; return true;
    case RNDC_MODE_BILEVEL_PLANES:
    case RNDC_MODE_COLOUR_USE: *depth = {4, 1}; return true;
    case RNDC_MODE_GRAY8: *depth = {1, 8}; return true;
    case RNDC_MODE_RGB: *depth = {1, 24}; return true;
    default: return false;
  }
}

ULONGLONG CopyBytes(DWORD dwModeId, LONG cx, LONG cy) {
  if (dwModeId == RNDC_MODE_RGB || cx <= 0 || cy <= 0) return 0;
  return static_cast<ULONGLONG>(DwordRow(24ull * static_cast<ULONGLONG>(cx))) * static_cast<ULONGLONG>(cy);
}

ModeSurface* Of(ModeModuleSurface h) {
  auto* s = reinterpret_cast<ModeSurface*>(h);
  return s != nullptr && s->dwSignature == kSurfaceSignature ? s : nullptr;
}

ModeSurface* OfSurface(const SURFOBJ* pso) { return pso != nullptr ? Of(reinterpret_cast<ModeModuleSurface>(pso->dhsurf)) : nullptr; }

bool Marks(const ModeSurface* s) { return s->dwModeId == RNDC_MODE_COLOUR_USE; }

BYTE* BandRow(const ModeSurface* s, LONG y) { return s->pbBand + static_cast<SIZE_T>(y) * static_cast<SIZE_T>(s->cbStride); }
const BYTE* CopyRow(const ModeSurface* s, LONG y) {
  return static_cast<const BYTE*>(s->psoCopy->pvScan0) + static_cast<LONG_PTR>(y) * s->psoCopy->lDelta;
}

void SetBit(BYTE* row, LONG x, bool bOn) {
  const BYTE bit = static_cast<BYTE>(0x80u >> (x % 8));
  row[x / 8] = static_cast<BYTE>(bOn ? (row[x / 8] | bit) : (row[x / 8] & ~bit));
}

// Writes the band pixels of a rectangle from the 24-bit copy.
void Convert(ModeSurface* s, RECTL r) {
  if (s->dwModeId == RNDC_MODE_RGB) return;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min(r.right, s->cx);
  r.bottom = std::min(r.bottom, s->cy);
  for (LONG y = r.top; y < r.bottom; ++y) {
    const BYTE* src = CopyRow(s, y);
    BYTE* dst = BandRow(s, y);
    for (LONG x = r.left; x < r.right; ++x) {
      const BYTE* p = src + static_cast<SIZE_T>(x) * 3;
      const DWORD gray = (p[0] * 299u + p[1] * 587u + p[2] * 114u + 500u) / 1000u;
      switch (s->dwModeId) {
        case RNDC_MODE_BILEVEL: SetBit(dst, x, gray >= kInkThreshold); break;
        case RNDC_MODE_GRAY8: dst[x] = static_cast<BYTE>(gray); break;
        case RNDC_MODE_BILEVEL_PLANES: {
          const DWORD c = 255u - p[0], m = 255u - p[1], yy = 255u - p[2];
          const DWORD k = std::min({c, m, yy});
          const DWORD ink[4] = {c - k, m - k, yy - k, k};
          for (DWORD plane = 0; plane < 4; ++plane) SetBit(dst + plane * s->cbPlane, x, ink[plane] < kInkThreshold);
          break;
        }
        case RNDC_MODE_COLOUR_USE: {
          // A mark clears the channels of its kind in the copy.
          const bool aMark[3] = {p[0] < kInkThreshold, p[1] < kInkThreshold, p[2] < kInkThreshold};
          for (DWORD plane = 0; plane < 3; ++plane) SetBit(dst + plane * s->cbPlane, x, aMark[plane]);
          SetBit(dst + 3 * s->cbPlane, x, aMark[0] || aMark[1] || aMark[2]);
          break;
        }
        default: break;
      }
    }
  }
}

RECTL Whole(const ModeSurface* s) { return {0, 0, s->cx, s->cy}; }

RECTL Intersect(RECTL a, const RECTL& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  return a;
}

RECTL Ordered(const RECTL& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// What a call may touch: its clip's bounds, cut by its own extent when it has one.
RECTL Touched(const ModeSurface* s, const CLIPOBJ* pco, const RECTL* prcl) {
  RECTL r = Whole(s);
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) r = Intersect(r, pco->rclBounds);
  if (prcl != nullptr) r = Intersect(r, Ordered(*prcl));
  return r;
}

RECTL PathTouched(const ModeSurface* s, const CLIPOBJ* pco, PATHOBJ* ppo, LONG lWiden) {
  if (ppo == nullptr) return Touched(s, pco, nullptr);
  RECTFX rcfx{};
  PATHOBJ_vGetBounds(ppo, &rcfx);
  const RECTL r = {(rcfx.xLeft >> 4) - lWiden, (rcfx.yTop >> 4) - lWiden, ((rcfx.xRight + 15) >> 4) + 1 + lWiden,
                   ((rcfx.yBottom + 15) >> 4) + 1 + lWiden};
  return Touched(s, pco, &r);
}

LONG LineWiden(const LINEATTRS* pla) {
  if (pla == nullptr || (pla->fl & LA_GEOMETRIC) == 0) return 1;
  return static_cast<LONG>(pla->elWidth.e / 2.0f) + 2;
}

// The map's drawing colour for a brush: its mark, as the channels of the mark's kind cleared.
DWORD MarkColour(ModeSurface* s, DWORD dwColour) {
  ModuleCallbackSet* set = s->pCallbacks;
  if (set == nullptr || set->pColour == nullptr) return dwColour;
  auto convert = reinterpret_cast<PFN_MarkColours>(reinterpret_cast<void (*)()>(set->pColour->apfn[kMarkColoursEntry - 1]));
  DWORD dwMark = 0;
  if (convert == nullptr || !convert(set, &dwColour, &dwMark, 1, 0, 0)) return dwColour;
  return ~dwMark & kWhite;
}

DWORD CallMark(ModeSurface* s) {
  ModuleCallbackSet* set = s->pCallbacks;
  if (set == nullptr || set->pColour == nullptr) return 0;
  auto mark = reinterpret_cast<PFN_Mark>(reinterpret_cast<void (*)()>(set->pColour->apfn[kMarkEntry - 1]));
  return mark != nullptr ? ~mark(set, 0, 0, 0) & kWhite : kWhite;
}

// The brush the copy is drawn with: the call's own, or on the map a solid brush of its mark.
struct DrawBrush {
  BRUSHOBJ copy;
  BRUSHOBJ* pbo;
};
DrawBrush BrushFor(ModeSurface* s, BRUSHOBJ* pbo) {
  DrawBrush b{{}, pbo};
  if (!Marks(s) || pbo == nullptr) return b;
  b.copy = *pbo;
  b.copy.iSolidColor = MarkColour(s, pbo->iSolidColor == kPatternBrush ? 0x808080 : pbo->iSolidColor);
  b.copy.pvRbrush = nullptr;
  b.pbo = &b.copy;
  return b;
}

BOOL PaintMark(ModeSurface* s, CLIPOBJ* pco, const RECTL* prcl) {
  RECTL r = Touched(s, pco, prcl);
  if (r.left < r.right && r.top < r.bottom) EngEraseSurface(s->psoCopy, &r, CallMark(s));
  Convert(s, r);
  return TRUE;
}

// ---- drawing ----

BOOL MmCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  ModeSurface* s = OfSurface(psoDest);
  if (s == nullptr) return FALSE;
  if (Marks(s)) return PaintMark(s, pco, prclDest);
  const BOOL b = EngCopyBits(s->psoCopy, psoSrc, pco, pxlo, prclDest, pptlSrc);
  if (b) Convert(s, Touched(s, pco, prclDest));
  return b;
}

BOOL MmBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
              POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  ModeSurface* s = OfSurface(psoTrg);
  if (s == nullptr) return FALSE;
  if (Marks(s) && psoSrc != nullptr) return PaintMark(s, pco, prclTrg);
  DrawBrush brush = BrushFor(s, pbo);
  const BOOL b = EngBitBlt(s->psoCopy, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, brush.pbo, pptlBrush, rop4);
  if (b) Convert(s, Touched(s, pco, prclTrg));
  return b;
}

BOOL MmStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                  ULONG iMode) {
  ModeSurface* s = OfSurface(psoDest);
  if (s == nullptr) return FALSE;
  if (Marks(s)) return PaintMark(s, pco, prclDest);
  const BOOL b = EngStretchBlt(s->psoCopy, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  if (b) Convert(s, Touched(s, pco, prclDest));
  return b;
}

BOOL MmStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                     ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  ModeSurface* s = OfSurface(psoDest);
  if (s == nullptr) return FALSE;
  if (Marks(s)) return PaintMark(s, pco, prclDest);
  const BOOL b = EngStretchBltROP(s->psoCopy, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                                  iMode, pbo, rop4);
  if (b) Convert(s, Touched(s, pco, prclDest));
  return b;
}

BOOL MmStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                  LINEATTRS* plineattrs, MIX mix) {
  ModeSurface* s = OfSurface(pso);
  if (s == nullptr) return FALSE;
  const RECTL r = PathTouched(s, pco, ppo, LineWiden(plineattrs));
  DrawBrush brush = BrushFor(s, pbo);
  const BOOL b = EngStrokePath(s->psoCopy, ppo, pco, pxo, brush.pbo, pptlBrushOrg, plineattrs, mix);
  if (b) Convert(s, r);
  return b;
}

BOOL MmFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG fl) {
  ModeSurface* s = OfSurface(pso);
  if (s == nullptr) return FALSE;
  const RECTL r = PathTouched(s, pco, ppo, 0);
  DrawBrush brush = BrushFor(s, pbo);
  const BOOL b = EngFillPath(s->psoCopy, ppo, pco, brush.pbo, pptlBrushOrg, mix, fl);
  if (b) Convert(s, r);
  return b;
}

BOOL MmStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                         LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG fl) {
  ModeSurface* s = OfSurface(pso);
  if (s == nullptr) return FALSE;
  const RECTL r = PathTouched(s, pco, ppo, LineWiden(plineattrs));
  DrawBrush stroke = BrushFor(s, pboStroke), fill = BrushFor(s, pboFill);
  const BOOL b = EngStrokeAndFillPath(s->psoCopy, ppo, pco, pxo, stroke.pbo, plineattrs, fill.pbo, pptlBrushOrg,
                                      mixFill, fl);
  if (b) Convert(s, r);
  return b;
}

BOOL MmPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  ModeSurface* s = OfSurface(pso);
  if (s == nullptr) return FALSE;
  DrawBrush brush = BrushFor(s, pbo);
  const BOOL b = EngPaint(s->psoCopy, pco, brush.pbo, pptlBrushOrg, mix);
  if (b) Convert(s, Touched(s, pco, nullptr));
  return b;
}

BOOL MmTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
               BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  ModeSurface* s = OfSurface(pso);
  if (s == nullptr) return FALSE;
  DrawBrush fore = BrushFor(s, pboFore), opaque = BrushFor(s, pboOpaque);
  const BOOL b = EngTextOut(s->psoCopy, pstro, pfo, pco, prclExtra, prclOpaque, fore.pbo, opaque.pbo, pptlOrg, mix);
  if (b) {
    RECTL r = pstro != nullptr ? pstro->rclBkGround : Whole(s);
    if (prclOpaque != nullptr) {
      const RECTL o = Ordered(*prclOpaque);
      r = {std::min(r.left, o.left), std::min(r.top, o.top), std::max(r.right, o.right), std::max(r.bottom, o.bottom)};
    }
    Convert(s, Touched(s, pco, &r));
  }
  return b;
}

BOOL MmAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                  BLENDOBJ* pBlendObj) {
  ModeSurface* s = OfSurface(psoDest);
  if (s == nullptr) return FALSE;
  if (Marks(s)) return PaintMark(s, pco, prclDest);
  const BOOL b = EngAlphaBlend(s->psoCopy, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
  if (b) Convert(s, Touched(s, pco, prclDest));
  return b;
}

// The engine realises the brush on the copy itself; the module keeps no realisation.
BOOL MmRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return TRUE; }

// ---- surface ----

BOOL MmEraseSurface(SURFOBJ* pso, const RECTL* prcl) {
  ModeSurface* s = OfSurface(pso);
  if (s == nullptr) return FALSE;
  RECTL r = prcl != nullptr ? Intersect(Whole(s), Ordered(*prcl)) : Whole(s);
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  EngEraseSurface(s->psoCopy, &r, kWhite);
  if (Marks(s)) {
    // An empty map holds no marks.
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (DWORD plane = 0; plane < 4; ++plane) {
        for (LONG x = r.left; x < r.right; ++x) SetBit(BandRow(s, y) + plane * s->cbPlane, x, false);
      }
    }
    return TRUE;
  }
  Convert(s, r);
  return TRUE;
}

BOOL MmGetSurfaceInfo(ModeModuleSurface h, SURFOBJ* pOut) {
  ModeSurface* s = Of(h);
  if (s == nullptr || pOut == nullptr) return FALSE;
  *pOut = {};
  pOut->dhsurf = h;
  pOut->sizlBitmap = {s->cx, s->cy};
  pOut->cjBits = static_cast<ULONG>(static_cast<SIZE_T>(s->cbStride) * static_cast<SIZE_T>(s->cy));
  pOut->pvBits = pOut->pvScan0 = s->pbBand;
  pOut->lDelta = s->cbStride;
  pOut->iBitmapFormat = s->dwModeId == RNDC_MODE_RGB ? BMF_24BPP : (s->dwModeId == RNDC_MODE_GRAY8 ? BMF_8BPP : BMF_1BPP);
  return TRUE;
}

// The ink inside a rectangle: anything not white on the copy.
BOOL MmRefineInkBounds(SURFOBJ* pso, const RECTL* prclIn, RECTL* prclOut) {
  ModeSurface* s = OfSurface(pso);
  if (s == nullptr || prclOut == nullptr) return FALSE;
  const RECTL r = prclIn != nullptr ? Intersect(Whole(s), Ordered(*prclIn)) : Whole(s);
  RECTL ink = {0x7FFFFFFF, 0, static_cast<LONG>(0x80000000), 0};
  bool bAny = false;
  for (LONG y = r.top; y < r.bottom; ++y) {
    const BYTE* row = CopyRow(s, y);
    for (LONG x = r.left; x < r.right; ++x) {
      const BYTE* p = row + static_cast<SIZE_T>(x) * 3;
      if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) continue;
      if (!bAny) ink.top = y;
      ink.bottom = y + 1;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x + 1);
      bAny = true;
    }
  }
  *prclOut = bAny ? ink : RECTL{0, 0, 0, 0};
  return bAny ? TRUE : FALSE;
}

ULONG MmQueryMemory(SIZEL sizl, DWORD dwModeId) {
  const ULONGLONG cb = CopyBytes(dwModeId, sizl.cx, sizl.cy);
  return cb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(cb);
}

BOOL MmBandNotify(SURFOBJ* pso, POINTL*) { return OfSurface(pso) != nullptr; }
BOOL MmSetHalftoneTables(ModeModuleSurface h, PVOID, PVOID, PVOID) { return Of(h) != nullptr; }

ModeModuleSurface MmCreateSurface(PVOID pvBuffer, SIZEL* psizl, SIZE_T cbBuffer, DWORD dwModeId, const POINTL*, LONG,
                                  ULONG, ModuleCallbackSet* set) {
  ModeDepth depth{};
  if (pvBuffer == nullptr || psizl == nullptr || psizl->cx <= 0 || psizl->cy <= 0 || !DepthOf(dwModeId, &depth)) {
    return nullptr;
  }
  const LONG cbPlane = DwordRow(static_cast<ULONGLONG>(depth.cBits) * static_cast<ULONGLONG>(psizl->cx));
  const auto cbStride = static_cast<ULONGLONG>(cbPlane) * depth.cPlanes;
  const ULONGLONG cbCopyRow = dwModeId == RNDC_MODE_RGB ? 0 : static_cast<ULONGLONG>(DwordRow(24ull * psizl->cx));
  // A buffer too small for the whole band gets a shorter band.
  const ULONGLONG cRowsFit = cbBuffer / (cbStride + cbCopyRow);
  if (cRowsFit == 0) return nullptr;
  if (cRowsFit < static_cast<ULONGLONG>(psizl->cy)) psizl->cy = static_cast<LONG>(cRowsFit);
  auto* s = static_cast<ModeSurface*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ModeSurface)));
  if (s == nullptr) return nullptr;
  s->dwModeId = dwModeId;
  s->cx = psizl->cx;
  s->cy = psizl->cy;
  s->pbBand = static_cast<BYTE*>(pvBuffer);
  s->cbPlane = cbPlane;
  s->cbStride = static_cast<LONG>(cbStride);
  s->cPlanes = depth.cPlanes;
  s->pCallbacks = set;
  BYTE* pbCopy = dwModeId == RNDC_MODE_RGB ? s->pbBand : s->pbBand + cbStride * static_cast<ULONGLONG>(s->cy);
  const LONG cbCopyStride = dwModeId == RNDC_MODE_RGB ? s->cbStride : static_cast<LONG>(cbCopyRow);
  s->hCopy = EngCreateBitmap(*psizl, cbCopyStride, BMF_24BPP, BMF_TOPDOWN, pbCopy);
  s->psoCopy = s->hCopy != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(s->hCopy)) : nullptr;
  if (s->psoCopy == nullptr) {
    if (s->hCopy != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(s->hCopy));
    HeapFree(GetProcessHeap(), 0, s);
    return nullptr;
  }
  s->dwSignature = kSurfaceSignature;
  SURFOBJ so{};
  so.dhsurf = reinterpret_cast<DHSURF>(s);
  MmEraseSurface(&so, nullptr);
  return reinterpret_cast<ModeModuleSurface>(s);
}

BOOL MmDeleteSurface(ModeModuleSurface h) {
  ModeSurface* s = Of(h);
  if (s == nullptr) return FALSE;
  EngUnlockSurface(s->psoCopy);
  EngDeleteSurface(reinterpret_cast<HSURF>(s->hCopy));
  s->dwSignature = 0;
  HeapFree(GetProcessHeap(), 0, s);
  return TRUE;
}

template <typename F>
PFN Entry(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

BOOL FillTable(PFN* apfnTable) {
  if (apfnTable == nullptr) return FALSE;
  if (static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(apfnTable[MM_ENTRY_VERSION])) != MODE_MODULE_VERSION) return FALSE;
  apfnTable[MM_ENTRY_DELETE_SURFACE] = Entry(MmDeleteSurface);
  apfnTable[MM_ENTRY_COPY_BITS] = Entry(MmCopyBits);
  apfnTable[MM_ENTRY_BIT_BLT] = Entry(MmBitBlt);
  apfnTable[MM_ENTRY_STRETCH_BLT] = Entry(MmStretchBlt);
  apfnTable[MM_ENTRY_STRETCH_BLT_ROP] = Entry(MmStretchBltROP);
  apfnTable[MM_ENTRY_STROKE_PATH] = Entry(MmStrokePath);
  apfnTable[MM_ENTRY_FILL_PATH] = Entry(MmFillPath);
  apfnTable[MM_ENTRY_STROKE_AND_FILL_PATH] = Entry(MmStrokeAndFillPath);
  apfnTable[MM_ENTRY_PAINT] = Entry(MmPaint);
  apfnTable[MM_ENTRY_TEXT_OUT] = Entry(MmTextOut);
  apfnTable[MM_ENTRY_REALIZE_BRUSH] = Entry(MmRealizeBrush);
  apfnTable[MM_ENTRY_ERASE_SURFACE] = Entry(MmEraseSurface);
  apfnTable[MM_ENTRY_GET_SURFACE_INFO] = Entry(MmGetSurfaceInfo);
  apfnTable[MM_ENTRY_REFINE_INK_BOUNDS] = Entry(MmRefineInkBounds);
  apfnTable[MM_ENTRY_QUERY_MEMORY] = Entry(MmQueryMemory);
  apfnTable[MM_ENTRY_BAND_NOTIFY] = Entry(MmBandNotify);
  apfnTable[MM_ENTRY_SET_HALFTONE_TABLES] = Entry(MmSetHalftoneTables);
  apfnTable[MM_ENTRY_CREATE_SURFACE] = Entry(MmCreateSurface);
  apfnTable[MM_ENTRY_ALPHA_BLEND] = Entry(MmAlphaBlend);
  return TRUE;
}

}  // namespace

// Both entries fill the same table: the mode id given to CreateSurface picks the depth.
XL_EXPORT BOOL BMODE_InitInterface(PFN* apfnTable) { return FillTable(apfnTable); }
XL_EXPORT BOOL FMODE_InitInterface(PFN* apfnTable) { return FillTable(apfnTable); }
