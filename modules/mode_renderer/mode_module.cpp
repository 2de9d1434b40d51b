// The mode rendering module loaded from the driver directory by the mode-module renderer (and
// by the colour-use recorder for its map). The engine draws every call into a 24-bit working
// band that the module keeps in the driver's buffer after the band rows; after each call the
// rectangle the call may have touched is rendered into the band rows in the mode's format:
// one bit (set is white, as the engine's own one-bit format), four one-bit planes C, M, Y, K
// (set is no ink; the renderer inverts them), 8-bit gray (0xFF white) or 24-bit colour.
// Colours go through the driver's colour session by the callback set: 24-bit colour is matched
// in place, gray and the planes are converted to ink, and the one-bit modes put ink on paper
// through the halftone tables the renderer hands over. Only the colour-use map, which records
// which colours were used rather than what they look like, keeps the drawn colours as they are.
#include <algorithm>
#include <cstring>

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "contracts/function_cast.h"
#include "contracts/modules/mode_module_interface.h"
#include "contracts/modules/module_callback_set.h"

namespace {

constexpr DWORD kSignature = 0x45444F4D;
constexpr ULONG kWhite = 0xFFFFFF;
constexpr DWORD kInkThreshold = 128;
constexpr DWORD kPlaneCount = 4;
constexpr DWORD kColourInkBytes = 4;
// A converted pixel's inks in the colour session's memory order; the planes are C, M, Y, K.
constexpr DWORD kInkBlack = 0, kInkYellow = 1, kInkMagenta = 2, kInkCyan = 3;
constexpr DWORD kInkOfPlane[4] = {kInkCyan, kInkMagenta, kInkYellow, kInkBlack};

struct Surface {
  DWORD dwSignature;
  DWORD dwModeId;
  LONG cx;
  LONG cy;
  DWORD cPlanes;
  DWORD cBits;
  BYTE* pbBand;
  SIZE_T cbPlaneRow;
  HBITMAP hWork;
  SURFOBJ* psoWork;
  ModuleCallbackSet* pCallbacks;  // the driver's, or none
  BYTE* pbInk;                    // one converted row: up to four ink bytes a pixel
  const ModeHalftoneTableHeader* pHalftone;  // the one-bit table, or none
  POINTL ptlBand;                 // the band's origin on the page, for the screen's phase
};

SIZE_T PlaneRow(DWORD cBits, LONG cx) { return static_cast<SIZE_T>((static_cast<ULONGLONG>(cBits) * cx + 31) / 32 * 4); }

bool Depth(DWORD dwModeId, DWORD* pcPlanes, DWORD* pcBits) {
  switch (dwModeId) {
    case MODE_ID_BILEVEL: *pcPlanes = 1, *pcBits = 1; return true;
    case MODE_ID_BILEVEL_PLANES:
    case MODE_ID_COLOUR_USE: *pcPlanes = 4, *pcBits = 1; return true;
    case MODE_ID_GRAY: *pcPlanes = 1, *pcBits = 8; return true;
    case MODE_ID_COLOUR: *pcPlanes = 1, *pcBits = 24; return true;
    default: return false;
  }
}

Surface* Of(ModeModuleSurface h) {
  auto* s = reinterpret_cast<Surface*>(h);
  return s != nullptr && s->dwSignature == kSignature ? s : nullptr;
}

Surface* OfObject(const SURFOBJ* pso) { return pso != nullptr ? Of(reinterpret_cast<ModeModuleSurface>(pso->dhsurf)) : nullptr; }

SURFOBJ* Work(SURFOBJ* pso) {
  Surface* s = OfObject(pso);
  return s != nullptr ? s->psoWork : pso;
}

void PutBit(BYTE* row, LONG x, bool bSet) {
  if (bSet) row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
  else row[x >> 3] = static_cast<BYTE>(row[x >> 3] & ~(0x80 >> (x & 7)));
}

// The module's own ink of a pixel, for a colour session that has no engine to convert with.
DWORD OwnGrayInk(const BYTE* p) { return 255u - (p[0] * 299u + p[1] * 587u + p[2] * 114u + 500u) / 1000u; }

// Ink of a row of pixels from the colour session: one byte a pixel for the gray modes, four for
// the planes (black, yellow, magenta, cyan in memory, as the session converts a scanline). The
// module's own conversion is written first and stays where the session has no engine for it.
const BYTE* InkRow(Surface* s, const BYTE* src, LONG cPixels) {
  const bool bPlanes = s->cPlanes == kPlaneCount;
  for (LONG i = 0; i < cPixels; ++i) {
    const BYTE* p = src + static_cast<SIZE_T>(i) * 3;
    if (!bPlanes) {
      s->pbInk[i] = static_cast<BYTE>(OwnGrayInk(p));
      continue;
    }
    const DWORD c = 255u - p[0], m = 255u - p[1], yel = 255u - p[2];
    const DWORD k = std::min({c, m, yel});
    BYTE* ink = s->pbInk + static_cast<SIZE_T>(i) * kColourInkBytes;
    ink[kInkBlack] = static_cast<BYTE>(k), ink[kInkYellow] = static_cast<BYTE>(yel - k);
    ink[kInkMagenta] = static_cast<BYTE>(m - k), ink[kInkCyan] = static_cast<BYTE>(c - k);
  }
  if (auto convert = EntryAs<PFN_CbConvertScanline>(CB_ColourEntry(s->pCallbacks, CB_COLOUR_CONVERT_SCANLINE))) {
    convert(s->pCallbacks, const_cast<BYTE*>(src), s->pbInk, static_cast<DWORD>(cPixels), CB_OBJECT_TYPE_GRAPHICS,
            CB_COLOUR_MODE_RGB);
  }
  return s->pbInk;
}

// Pure black and pure white as drawn: printed solid, whatever the screen does with the rest.
enum class SolidKind { None, Black, White };
SolidKind Solid(const BYTE* rgb) {
  if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) return SolidKind::Black;
  if (rgb[0] == 0xFF && rgb[1] == 0xFF && rgb[2] == 0xFF) return SolidKind::White;
  return SolidKind::None;
}

LONG Wrap(LONG v, DWORD n) {
  const LONG r = v % static_cast<LONG>(n);
  return r < 0 ? r + static_cast<LONG>(n) : r;
}

// Whether ink at a page position is a dot: above its cell of the plane's halftone tile, or, with
// no table, at least half.
bool Dot(const Surface* s, DWORD plane, LONG x, LONG y, DWORD ink) {
  const ModeHalftoneTableHeader* t = s->pHalftone;
  if (t == nullptr) return ink >= kInkThreshold;
  // Four tiles come black first.
  const DWORD tile = t->cTiles == kPlaneCount ? kPlaneCount - 1 - plane : 0;
  const BYTE* cells = reinterpret_cast<const BYTE*>(t) + t->dwFirstTile + static_cast<SIZE_T>(t->cbTile) * tile;
  const SIZE_T cell = static_cast<SIZE_T>(Wrap(y, t->cyTile)) * t->cxTile + static_cast<SIZE_T>(Wrap(x, t->cxTile));
  return ink > cells[cell];
}

// Renders [left, right) x [top, bottom) of the working band into the band rows.
void Render(Surface* s, RECTL rcl) {
  rcl.left = std::max<LONG>(rcl.left, 0);
  rcl.top = std::max<LONG>(rcl.top, 0);
  rcl.right = std::min(rcl.right, s->cx);
  rcl.bottom = std::min(rcl.bottom, s->cy);
  if (rcl.right <= rcl.left) return;
  const SIZE_T cbRow = s->cbPlaneRow * s->cPlanes;
  const LONG cPixels = rcl.right - rcl.left;
  for (LONG y = rcl.top; y < rcl.bottom; ++y) {
    const BYTE* src = static_cast<const BYTE*>(s->psoWork->pvScan0) + static_cast<LONG_PTR>(y) * s->psoWork->lDelta;
    BYTE* dst = s->pbBand + cbRow * static_cast<SIZE_T>(y);
    const LONG yPage = y + s->ptlBand.y;
    switch (s->dwModeId) {
      case MODE_ID_COLOUR: {
        BYTE* out = dst + 3 * static_cast<SIZE_T>(rcl.left);
        std::memcpy(out, src + 3 * static_cast<SIZE_T>(rcl.left), 3 * static_cast<SIZE_T>(cPixels));
        // A session that matches nothing leaves the colours as drawn.
        if (auto match = EntryAs<PFN_CbMatchScanline>(CB_ColourEntry(s->pCallbacks, CB_COLOUR_MATCH_SCANLINE_EX))) {
          match(s->pCallbacks, out, out, static_cast<DWORD>(cPixels), CB_OBJECT_TYPE_GRAPHICS, CB_COLOUR_MODE_RGB);
        }
        break;
      }
      case MODE_ID_GRAY: {
        const BYTE* ink = InkRow(s, src + 3 * static_cast<SIZE_T>(rcl.left), cPixels);
        for (LONG i = 0; i < cPixels; ++i) dst[rcl.left + i] = static_cast<BYTE>(255u - ink[i]);
        break;
      }
      case MODE_ID_BILEVEL: {
        const BYTE* ink = InkRow(s, src + 3 * static_cast<SIZE_T>(rcl.left), cPixels);
        for (LONG i = 0; i < cPixels; ++i) {
          const LONG x = rcl.left + i;
          const SolidKind solid = Solid(src + 3 * static_cast<SIZE_T>(x));
          const bool dot = solid != SolidKind::None ? solid == SolidKind::Black : Dot(s, 0, x + s->ptlBand.x, yPage, ink[i]);
          PutBit(dst, x, !dot);
        }
        break;
      }
      case MODE_ID_BILEVEL_PLANES: {
        const BYTE* ink = InkRow(s, src + 3 * static_cast<SIZE_T>(rcl.left), cPixels);
        for (LONG i = 0; i < cPixels; ++i) {
          const LONG x = rcl.left + i;
          const BYTE* pixel = ink + static_cast<SIZE_T>(i) * kColourInkBytes;
          const SolidKind solid = Solid(src + 3 * static_cast<SIZE_T>(x));
          for (DWORD plane = 0; plane < kPlaneCount; ++plane) {
            // Solid black is black ink alone, solid white no ink: neither goes through the screen.
            const bool dot = solid != SolidKind::None ? solid == SolidKind::Black && plane == kPlaneCount - 1
                                                      : Dot(s, plane, x + s->ptlBand.x, yPage, pixel[kInkOfPlane[plane]]);
            PutBit(dst + plane * s->cbPlaneRow, x, !dot);
          }
        }
        break;
      }
      default: {
        // The colour-use map: which inks the drawn colours use, by a plain separation.
        for (LONG x = rcl.left; x < rcl.right; ++x) {
          const BYTE* p = src + static_cast<SIZE_T>(x) * 3;
          const DWORD c = 255u - p[0], m = 255u - p[1], yel = 255u - p[2];
          const DWORD k = std::min({c, m, yel});
          const DWORD inks[kPlaneCount] = {c - k, m - k, yel - k, k};
          for (DWORD plane = 0; plane < kPlaneCount; ++plane) {
            PutBit(dst + plane * s->cbPlaneRow, x, inks[plane] < kInkThreshold);
          }
        }
        break;
      }
    }
  }
}

RECTL Whole(const Surface* s) { return {0, 0, s->cx, s->cy}; }

// The pixels a stroke may reach beyond its path: half its width, with room for miters and caps.
LONG StrokeReach(const LINEATTRS* pla) {
  if (pla == nullptr || (pla->fl & LA_GEOMETRIC) == 0 || !(pla->elWidth.e > 0)) return 0;
  const double miter = pla->eMiterLimit > 1 ? pla->eMiterLimit : 1;
  return static_cast<LONG>(std::min(static_cast<double>(pla->elWidth.e) * miter, 1e6)) + 1;
}

RECTL Touched(const Surface* s, const CLIPOBJ* pco, const RECTL* prcl, PATHOBJ* ppo, LONG lReach = 0) {
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) return pco->rclBounds;
  if (prcl != nullptr) {
    return {std::min(prcl->left, prcl->right), std::min(prcl->top, prcl->bottom), std::max(prcl->left, prcl->right) + 1,
            std::max(prcl->top, prcl->bottom) + 1};
  }
  if (ppo != nullptr) {
    RECTFX fx{};
    PATHOBJ_vGetBounds(ppo, &fx);
    const LONG m = 2 + lReach;
    return {(fx.xLeft >> 4) - m, (fx.yTop >> 4) - m, ((fx.xRight + 15) >> 4) + m, ((fx.yBottom + 15) >> 4) + m};
  }
  return Whole(s);
}

template <typename Call>
BOOL Drawn(SURFOBJ* pso, const RECTL& rcl, Call&& call) {
  const BOOL bResult = call();
  if (Surface* s = OfObject(pso); s != nullptr && bResult) Render(s, rcl);
  return bResult;
}

// ---- drawing ----

BOOL ModeCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  Surface* s = OfObject(psoDest);
  return Drawn(psoDest, s ? Touched(s, pco, prclDest, nullptr) : RECTL{},
               [&] { return EngCopyBits(Work(psoDest), Work(psoSrc), pco, pxlo, prclDest, pptlSrc); });
}

BOOL ModeBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  Surface* s = OfObject(psoTrg);
  return Drawn(psoTrg, s ? Touched(s, pco, prclTrg, nullptr) : RECTL{}, [&] {
    return EngBitBlt(Work(psoTrg), Work(psoSrc), psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  });
}

BOOL ModeStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode) {
  Surface* s = OfObject(psoDest);
  return Drawn(psoDest, s ? Touched(s, pco, prclDest, nullptr) : RECTL{}, [&] {
    return EngStretchBlt(Work(psoDest), Work(psoSrc), psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                         iMode);
  });
}

BOOL ModeStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  Surface* s = OfObject(psoDest);
  return Drawn(psoDest, s ? Touched(s, pco, prclDest, nullptr) : RECTL{}, [&] {
    return EngStretchBltROP(Work(psoDest), Work(psoSrc), psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                            pptlMask, iMode, pbo, rop4);
  });
}

BOOL ModeStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    LINEATTRS* pla, MIX mix) {
  Surface* s = OfObject(pso);
  return Drawn(pso, s ? Touched(s, pco, nullptr, ppo, StrokeReach(pla)) : RECTL{},
               [&] { return EngStrokePath(Work(pso), ppo, pco, pxo, pbo, pptlBrushOrg, pla, mix); });
}

BOOL ModeFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG fl) {
  Surface* s = OfObject(pso);
  return Drawn(pso, s ? Touched(s, pco, nullptr, ppo) : RECTL{},
               [&] { return EngFillPath(Work(pso), ppo, pco, pbo, pptlBrushOrg, mix, fl); });
}

BOOL ModeStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG fl) {
  Surface* s = OfObject(pso);
  return Drawn(pso, s ? Touched(s, pco, nullptr, ppo, StrokeReach(pla)) : RECTL{}, [&] {
    return EngStrokeAndFillPath(Work(pso), ppo, pco, pxo, pboStroke, pla, pboFill, pptlBrushOrg, mixFill, fl);
  });
}

BOOL ModePaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  Surface* s = OfObject(pso);
  return Drawn(pso, s ? Touched(s, pco, nullptr, nullptr) : RECTL{},
               [&] { return EngPaint(Work(pso), pco, pbo, pptlBrushOrg, mix); });
}

BOOL ModeTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  Surface* s = OfObject(pso);
  const RECTL* prcl = prclOpaque != nullptr ? prclOpaque : (pstro != nullptr ? &pstro->rclBkGround : nullptr);
  return Drawn(pso, s ? Touched(s, pco, prcl, nullptr) : RECTL{}, [&] {
    return EngTextOut(Work(pso), pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  });
}

// A blend mixes colours as RGB and stores the mixture as the destination's own pixels: onto the
// working band it would store them in a plain bitmap's order (blue lowest) among the device's
// colour indices, so red and blue would read back swapped. Onto the device surface the engine
// reads the band's pixels through the copy above, blends in the device's colours and writes the
// result back the same way.
BOOL ModeAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                    BLENDOBJ* pBlendObj) {
  Surface* s = OfObject(psoDest);
  return Drawn(psoDest, s ? Touched(s, pco, prclDest, nullptr) : RECTL{},
               [&] { return EngAlphaBlend(psoDest, Work(psoSrc), pco, pxlo, prclDest, prclSrc, pBlendObj); });
}

BOOL ModeRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return TRUE; }

// ---- surface ----

ULONG ModeQueryMemory(const SIZEL* psizl, DWORD dwModeId) {
  DWORD cPlanes = 0, cBits = 0;
  if (psizl == nullptr || psizl->cx <= 0 || psizl->cy <= 0 || !Depth(dwModeId, &cPlanes, &cBits)) return 0;
  // The 24-bit working band the engine draws into.
  const ULONGLONG cb = static_cast<ULONGLONG>(PlaneRow(24, psizl->cx)) * static_cast<ULONGLONG>(psizl->cy);
  return cb > 0xFFFFFFFFULL ? 0 : static_cast<ULONG>(cb);
}

ModuleCallbackSet* CallbacksOf(PVOID pvCallbacks) {
  auto* set = static_cast<ModuleCallbackSet*>(pvCallbacks);
  return set != nullptr && set->dwSignature == CB_SET_SIGNATURE && set->dwVersion == CB_SET_VERSION ? set : nullptr;
}

// A one-bit table the module can read: one threshold a cell, its tiles inside what it says.
const ModeHalftoneTableHeader* OneBitTable(PVOID pvTable) {
  const auto* t = static_cast<const ModeHalftoneTableHeader*>(pvTable);
  if (t == nullptr || t->dwVersion != MODE_HALFTONE_TABLE_VERSION || t->cTiles == 0 || t->cxTile == 0 ||
      t->cyTile == 0 || t->dwFirstTile < sizeof(ModeHalftoneTableHeader)) {
    return nullptr;
  }
  if (static_cast<ULONGLONG>(t->cxTile) * t->cyTile != t->cbTile) return nullptr;
  return t;
}

void FreeSurface(Surface* s) {
  if (s->hWork != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(s->hWork));
  if (s->pbInk != nullptr) HeapFree(GetProcessHeap(), 0, s->pbInk);
  s->dwSignature = 0;
  HeapFree(GetProcessHeap(), 0, s);
}

ModeModuleSurface ModeCreateSurface(PVOID pvBuffer, SIZEL* psizl, SIZE_T cbBuffer, DWORD dwModeId, const POINTL*, LONG,
                                    DWORD, PVOID pvCallbacks) {
  DWORD cPlanes = 0, cBits = 0;
  if (pvBuffer == nullptr || psizl == nullptr || psizl->cx <= 0 || psizl->cy <= 0 || !Depth(dwModeId, &cPlanes, &cBits)) {
    return nullptr;
  }
  const SIZE_T cbPlaneRow = PlaneRow(cBits, psizl->cx);
  const SIZE_T cbWorkRow = PlaneRow(24, psizl->cx);
  // A buffer too small for the band: the band is shortened to the rows that fit.
  const SIZE_T cbPerRow = cbPlaneRow * cPlanes + cbWorkRow;
  const LONG cRows = static_cast<LONG>(std::min<SIZE_T>(static_cast<SIZE_T>(psizl->cy), cbBuffer / cbPerRow));
  if (cRows <= 0) return nullptr;
  auto* s = static_cast<Surface*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Surface)));
  if (s == nullptr) return nullptr;
  s->dwSignature = kSignature;
  s->dwModeId = dwModeId;
  s->cx = psizl->cx;
  s->cy = cRows;
  s->cPlanes = cPlanes;
  s->cBits = cBits;
  s->pbBand = static_cast<BYTE*>(pvBuffer);
  s->cbPlaneRow = cbPlaneRow;
  s->pCallbacks = CallbacksOf(pvCallbacks);
  s->pbInk = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                          static_cast<SIZE_T>(s->cx) * kColourInkBytes + kColourInkBytes));
  const SIZEL sizlWork = {s->cx, s->cy};
  s->hWork = EngCreateBitmap(sizlWork, static_cast<LONG>(cbWorkRow), BMF_24BPP, BMF_TOPDOWN,
                             s->pbBand + cbPlaneRow * cPlanes * static_cast<SIZE_T>(cRows));
  s->psoWork = s->hWork != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(s->hWork)) : nullptr;
  if (s->psoWork == nullptr || s->pbInk == nullptr) {
    FreeSurface(s);
    return nullptr;
  }
  RECTL all = Whole(s);
  EngEraseSurface(s->psoWork, &all, kWhite);
  Render(s, all);
  psizl->cy = cRows;
  return reinterpret_cast<ModeModuleSurface>(s);
}

BOOL ModeDeleteSurface(ModeModuleSurface h) {
  Surface* s = Of(h);
  if (s == nullptr) return FALSE;
  FreeSurface(s);
  return TRUE;
}

BOOL ModeGetSurfaceInfo(ModeModuleSurface h, SURFOBJ* pOut) {
  Surface* s = Of(h);
  if (s == nullptr || pOut == nullptr) return FALSE;
  *pOut = {};
  pOut->dhsurf = h;
  pOut->sizlBitmap = {s->cx, s->cy};
  pOut->lDelta = static_cast<LONG>(s->cbPlaneRow * s->cPlanes);
  pOut->cjBits = static_cast<ULONG>(s->cbPlaneRow * s->cPlanes * static_cast<SIZE_T>(s->cy));
  pOut->pvBits = pOut->pvScan0 = s->pbBand;
  pOut->iBitmapFormat = s->cBits == 1 ? BMF_1BPP : (s->cBits == 8 ? BMF_8BPP : BMF_24BPP);
  return TRUE;
}

BOOL ModeEraseSurface(SURFOBJ* pso, const RECTL* prcl) {
  Surface* s = OfObject(pso);
  if (s == nullptr) return FALSE;
  RECTL rcl = prcl != nullptr ? *prcl : Whole(s);
  EngEraseSurface(s->psoWork, &rcl, kWhite);
  Render(s, rcl);
  return TRUE;
}

// The bounds of what is not white in the working band, within the rectangle.
BOOL ModeRefineInkBounds(SURFOBJ* pso, const RECTL* prclIn, RECTL* prclOut) {
  Surface* s = OfObject(pso);
  if (s == nullptr || prclIn == nullptr || prclOut == nullptr) return FALSE;
  const RECTL in = *prclIn;
  RECTL ink = {0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
  for (LONG y = std::max<LONG>(in.top, 0); y < std::min(in.bottom, s->cy); ++y) {
    const BYTE* row = static_cast<const BYTE*>(s->psoWork->pvScan0) + static_cast<LONG_PTR>(y) * s->psoWork->lDelta;
    for (LONG x = std::max<LONG>(in.left, 0); x < std::min(in.right, s->cx); ++x) {
      const BYTE* p = row + 3 * x;
      if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) continue;
      ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    }
  }
  if (ink.right < 0) {
    *prclOut = {0, 0, 0, 0};
    return FALSE;
  }
  *prclOut = ink;
  return TRUE;
}

// The band's origin keeps the screen where it is on the page from band to band.
BOOL ModeBandNotify(SURFOBJ* pso, POINTL* pptlOrigin) {
  Surface* s = OfObject(pso);
  if (s == nullptr) return FALSE;
  if (pptlOrigin != nullptr && pptlOrigin->x >= 0 && pptlOrigin->y >= 0) s->ptlBand = *pptlOrigin;
  return TRUE;
}

// The tables stay the renderer's; the module renders its one-bit modes through the first.
BOOL ModeSetHalftoneTables(ModeModuleSurface h, PVOID pvOneBit, PVOID, PVOID) {
  Surface* s = Of(h);
  if (s == nullptr) return FALSE;
  s->pHalftone = OneBitTable(pvOneBit);
  return s->pHalftone != nullptr;
}

template <typename F>
PFN Entry(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

BOOL Fill(PFN* apfn) {
  if (apfn == nullptr) return FALSE;
  if (static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(apfn[MODE_ENTRY_VERSION])) != MODE_INTERFACE_VERSION) return FALSE;
  apfn[MODE_ENTRY_DELETE_SURFACE] = Entry(ModeDeleteSurface);
  apfn[MODE_ENTRY_COPY_BITS] = Entry(ModeCopyBits);
  apfn[MODE_ENTRY_BIT_BLT] = Entry(ModeBitBlt);
  apfn[MODE_ENTRY_STRETCH_BLT] = Entry(ModeStretchBlt);
  apfn[MODE_ENTRY_STRETCH_BLT_ROP] = Entry(ModeStretchBltROP);
  apfn[MODE_ENTRY_STROKE_PATH] = Entry(ModeStrokePath);
  apfn[MODE_ENTRY_FILL_PATH] = Entry(ModeFillPath);
  apfn[MODE_ENTRY_STROKE_AND_FILL_PATH] = Entry(ModeStrokeAndFillPath);
  apfn[MODE_ENTRY_PAINT] = Entry(ModePaint);
  apfn[MODE_ENTRY_TEXT_OUT] = Entry(ModeTextOut);
  apfn[MODE_ENTRY_REALIZE_BRUSH] = Entry(ModeRealizeBrush);
  apfn[MODE_ENTRY_ERASE_SURFACE] = Entry(ModeEraseSurface);
  apfn[MODE_ENTRY_GET_SURFACE_INFO] = Entry(ModeGetSurfaceInfo);
  apfn[MODE_ENTRY_REFINE_INK_BOUNDS] = Entry(ModeRefineInkBounds);
  apfn[MODE_ENTRY_QUERY_MEMORY] = Entry(ModeQueryMemory);
  apfn[MODE_ENTRY_BAND_NOTIFY] = Entry(ModeBandNotify);
  apfn[MODE_ENTRY_SET_HALFTONE_TABLES] = Entry(ModeSetHalftoneTables);
  apfn[MODE_ENTRY_CREATE_SURFACE] = Entry(ModeCreateSurface);
  apfn[MODE_ENTRY_ALPHA_BLEND] = Entry(ModeAlphaBlend);
  return TRUE;
}

}  // namespace

XL_EXPORT BOOL BMODE_InitInterface(PFN* apfnTable) { return Fill(apfnTable); }
XL_EXPORT BOOL FMODE_InitInterface(PFN* apfnTable) { return Fill(apfnTable); }
