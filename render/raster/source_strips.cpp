// Very large sources on the page-description module of class E: a source whose bits exceed
// the strip limit is handed over in strips, each a copy of the source's description over some
// of its rows, so that no single call gives the module more.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "contracts/device/pdev.h"
#include "contracts/function_cast.h"
#include "plat/engine_objects.h"
#include "render/raster/page_module_methods.h"

namespace {

// ORed into each strip's fjBitmap, leaving the bits inherited from the source as they are.
constexpr USHORT kStripFlag = 4;

// lDelta is negative when the rows run towards lower addresses; size arithmetic needs the
// magnitude.
LONG AbsDelta(const SURFOBJ* pso) { return pso->lDelta < 0 ? -pso->lDelta : pso->lDelta; }

// False sends the call down the undivided path, which also covers sources without directly
// readable bits. Ruling out a zero lDelta here is what lets the cutting code divide by it. The
// product is taken in 64 bits because stride times height can exceed 32, and a source exactly at
// the limit is not cut.
bool NeedsStrips(const SURFOBJ* psoSrc, ULONGLONG cbLimit) {
  if (psoSrc == nullptr || psoSrc->pvScan0 == nullptr || psoSrc->lDelta == 0 || psoSrc->sizlBitmap.cy <= 0)
    return false;
  return static_cast<ULONGLONG>(AbsDelta(psoSrc)) * static_cast<ULONGLONG>(psoSrc->sizlBitmap.cy) > cbLimit;
}

// Rows [iRow, iRow + cRows) of a source as a surface of their own; flipped, the rows run the
// other way.
SURFOBJ Strip(const SURFOBJ& src, LONG iRow, LONG cRows, bool bFlip) {
  // Only the description is copied; the strip points into the source's own bits and is valid no
  // longer than they are.
  SURFOBJ strip = src;
  // lDelta keeps its sign, so this finds the row in bottom-up sources as well. The offset is
  // widened before multiplying, since large sources are the purpose here.
  BYTE* first = static_cast<BYTE*>(src.pvScan0) + static_cast<LONG_PTR>(iRow) * src.lDelta;
  strip.sizlBitmap.cy = cRows;
  strip.cjBits = static_cast<ULONG>(AbsDelta(&src)) * static_cast<ULONG>(cRows);
  // In the driver interface a zero iUniq marks a surface as not to be cached, which suits a
  // temporary description whose rows differ from strip to strip.
  strip.iUniq = 0;
  strip.fjBitmap = static_cast<USHORT>(strip.fjBitmap | kStripFlag);
  if (bFlip) {
    // Scanning starts at the strip's last row and steps backwards. With 3 rows and lDelta 8,
    // pvScan0 moves 16 bytes on and lDelta becomes -8, so source row 2 is read first.
    strip.pvScan0 = first + static_cast<LONG_PTR>(cRows - 1) * src.lDelta;
    strip.lDelta = -src.lDelta;
  } else {
    strip.pvScan0 = first;
  }
  strip.pvBits = src.lDelta < 0 ? static_cast<BYTE*>(strip.pvScan0) + static_cast<LONG_PTR>(cRows - 1) * src.lDelta
                                : strip.pvScan0;
  return strip;
}

template <typename F>
F ModuleOf(SURFOBJ* psoDest, SURFOBJ* psoSrc, DWORD iEntry) {
  PDEV* pdev = Rnd_PdevOfSurface(psoDest);
  if (pdev == nullptr) pdev = Rnd_PdevOfSurface(psoSrc);
  auto* state = reinterpret_cast<RendererStateA*>(Rnd_State(pdev));
  return state != nullptr && state->apfnModule != nullptr ? EntryAs<F>(state->apfnModule[iEntry]) : nullptr;
}

// Copies and blits cut by source rows: each strip covers as many destination rows as it has.
template <typename Call>
BOOL ByRows(SURFOBJ* psoSrc, RECTL* prclDest, POINTL* pptlSrc, ULONGLONG cbLimit, Call&& call) {
  RECTL dest = *prclDest;
  // A destination with top below bottom asks for a vertical flip. The rectangle is put in order,
  // and the flip is carried by the strips' row direction instead.
  const bool bFlip = dest.top > dest.bottom;
  if (bFlip) std::swap(dest.top, dest.bottom);
  // At least one row goes into each strip, even when a single row is larger than the limit; a
  // count of zero would end the loop in failure.
  const LONG cLimit = static_cast<LONG>(std::max<ULONGLONG>(1, cbLimit / static_cast<ULONGLONG>(AbsDelta(psoSrc))));
  const LONG cRows = dest.bottom - dest.top;
  const LONG iFirst = pptlSrc != nullptr ? pptlSrc->y : 0;
  for (LONG done = 0; done < cRows;) {
    // The smallest of three counts: the limit, the destination rows left and the source rows left.
    // If the source runs out first the result is FALSE, with the earlier strips already drawn.
    const LONG n = std::min({cLimit, cRows - done, psoSrc->sizlBitmap.cy - (iFirst + done)});
    if (n <= 0) return FALSE;
    SURFOBJ strip = Strip(*psoSrc, iFirst + done, n, bFlip);
    // Flipped, the strips fill the destination from the bottom up. For rows 0 to 10 and n = 4, the
    // first strip lands on 6 to 10 and the next on 2 to 6.
    RECTL rcl = bFlip ? RECTL{dest.left, dest.bottom - done - n, dest.right, dest.bottom - done}
                      : RECTL{dest.left, dest.top + done, dest.right, dest.top + done + n};
    // The strip already begins at the wanted source row, so y is 0; adding the original y again
    // would skip rows. Only x carries over.
    POINTL ptl = {pptlSrc != nullptr ? pptlSrc->x : 0, 0};
    if (!call(&strip, &rcl, &ptl)) return FALSE;
    done += n;
  }
  return TRUE;
}

}  // namespace

// Plans the cuts without touching any surface. With 10 source rows, 4 destination rows and a limit
// of 5, the ratio is 2.5 and k is 2, giving destination rows 0-1 from source rows 0-4 and rows 2-3
// from 5-9. The count is zeroed first, so bad sizes yield no strips.
void RndE_StretchStrips(LONG cSrc, LONG cDest, LONG cLimit, RndStrip* pStrips, LONG* pcStrips, LONG cMax) {
  *pcStrips = 0;
  if (cSrc <= 0 || cDest <= 0 || cLimit <= 0) return;
  // Source rows per destination row in 32.32 fixed point, rounded down. Multiplied by a row number
  // up to cDest it stays at or below cSrc shifted by 32, so srcRow cannot overflow 64 bits.
  const ULONGLONG r = (static_cast<ULONGLONG>(cSrc) << 32) / static_cast<ULONGLONG>(cDest);
  const auto srcRow = [r](LONG d) { return static_cast<LONG>((r * static_cast<ULONGLONG>(d)) >> 32); };
  for (LONG d = 0; d < cDest && *pcStrips < cMax;) {
    // The most destination rows whose source rows stay within the limit: floor(r x k) <= limit.
    const ULONGLONG kMost =
        r != 0 ? (((static_cast<ULONGLONG>(cLimit) + 1) << 32) - 1) / r : static_cast<ULONGLONG>(cDest);
    LONG k = static_cast<LONG>(std::min<ULONGLONG>(static_cast<ULONGLONG>(cDest - d), kMost));
    // At least one destination row per strip keeps the loop moving even when that row alone needs
    // more source rows than the limit.
    k = std::clamp<LONG>(k, 1, cDest - d);
    const LONG s0 = srcRow(d);
    // The last strip takes the source to its end: the ratio's truncation may leave a row.
    const LONG s1 = d + k == cDest ? cSrc : std::max(srcRow(d + k), s0 + 1);
    pStrips[(*pcStrips)++] = {d, k, s0, std::min(s1, cSrc) - s0};
    d += k;
  }
}

// The limit is a parameter here, while RndE_CopyBits fixes it at RNDE_STRIP_BYTES. Each strip goes
// to the class A method with the caller's clip and colour translation unchanged.
BOOL RndE_CopyBitsInStrips(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                           POINTL* pptlSrc, ULONGLONG cbLimit) {
  if (prclDest == nullptr || !NeedsStrips(psoSrc, cbLimit))
    return RndA_CopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  return ByRows(psoSrc, prclDest, pptlSrc, cbLimit, [&](SURFOBJ* strip, RECTL* rcl, POINTL* ptl) {
    return RndA_CopyBits(psoDest, strip, pco, pxlo, rcl, ptl);
  });
}

BOOL RndE_CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  return RndE_CopyBitsInStrips(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc, RNDE_STRIP_BYTES);
}

BOOL RndE_BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                 POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  // Without a destination rectangle there is nothing to cut by, so the call is passed on whole.
  if (prclTrg == nullptr || !NeedsStrips(psoSrc, RNDE_STRIP_BYTES)) {
    return RndA_BitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  }
  return ByRows(psoSrc, prclTrg, pptlSrc, RNDE_STRIP_BYTES, [&](SURFOBJ* strip, RECTL* rcl, POINTL* ptl) {
    return RndA_BitBlt(psoTrg, strip, psoMask, pco, pxlo, rcl, ptl, pptlMask, pbo, pptlBrush, rop4);
  });
}

namespace {

// Stretches cut by destination rows, the source rows each strip needs taken from its row 0.
template <typename Call>
BOOL ByDestinationRows(SURFOBJ* psoSrc, SURFOBJ* psoMask, RECTL* prclDest, RECTL* prclSrc, Call&& call) {
  RECTL dest = *prclDest;
  const bool bFlip = dest.top > dest.bottom;
  if (bFlip) std::swap(dest.top, dest.bottom);
  const LONG cLimit =
      static_cast<LONG>(std::max<ULONGLONG>(1, RNDE_STRIP_BYTES / static_cast<ULONGLONG>(AbsDelta(psoSrc))));
  const LONG cSrc = prclSrc->bottom - prclSrc->top, cDest = dest.bottom - dest.top;
  // Each strip takes at least one destination row, so cDest entries are enough and the cMax stop
  // cannot cut the plan short.
  std::vector<RndStrip> strips(static_cast<SIZE_T>(std::max<LONG>(cDest, 1)));
  LONG cStrips = 0;
  RndE_StretchStrips(cSrc, cDest, cLimit, strips.data(), &cStrips, static_cast<LONG>(strips.size()));
  for (LONG i = 0; i < cStrips; ++i) {
    const RndStrip& s = strips[static_cast<SIZE_T>(i)];
    // Checked before Strip computes addresses, so that a source rectangle reaching below the
    // bitmap fails instead of reading past its rows.
    if (s.cSrcRows <= 0 || prclSrc->top + s.iSrcRow + s.cSrcRows > psoSrc->sizlBitmap.cy) return FALSE;
    SURFOBJ strip = Strip(*psoSrc, prclSrc->top + s.iSrcRow, s.cSrcRows, bFlip);
    SURFOBJ maskStrip;
    SURFOBJ* mask = psoMask;
    if (psoMask != nullptr && psoMask->pvScan0 != nullptr &&
        psoMask->sizlBitmap.cy >= prclSrc->top + s.iSrcRow + s.cSrcRows) {
      // The mask is cut over the same rows as the source, so both start at row 0 and still line
      // up. maskStrip is declared outside the block because the call below uses its address.
      maskStrip = Strip(*psoMask, prclSrc->top + s.iSrcRow, s.cSrcRows, bFlip);
      mask = &maskStrip;
    }
    // Only the vertical direction is normalised; left and right pass through as given, so a
    // horizontal mirror is left to the called method.
    RECTL rclDest = bFlip
                        ? RECTL{dest.left, dest.bottom - s.iDestRow - s.cDestRows, dest.right, dest.bottom - s.iDestRow}
                        : RECTL{dest.left, dest.top + s.iDestRow, dest.right, dest.top + s.iDestRow + s.cDestRows};
    // The rectangle is relative to the strip, whose row 0 is already the first source row needed.
    RECTL rclSrc = {prclSrc->left, 0, prclSrc->right, s.cSrcRows};
    if (!call(&strip, mask, &rclDest, &rclSrc)) return FALSE;
  }
  return TRUE;
}

}  // namespace

// Stretches go on to the class D methods, whereas copies and blits use class A. The source must be
// cut by destination rows because the two heights differ.
BOOL RndE_StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                     ULONG iMode) {
  if (prclDest == nullptr || prclSrc == nullptr || !NeedsStrips(psoSrc, RNDE_STRIP_BYTES)) {
    return RndD_StretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  }
  return ByDestinationRows(psoSrc, psoMask, prclDest, prclSrc, [&](SURFOBJ* strip, SURFOBJ* mask, RECTL* d, RECTL* s) {
    return RndD_StretchBlt(psoDest, strip, mask, pco, pxlo, pca, pptlHTOrg, d, s, pptlMask, iMode);
  });
}

BOOL RndE_StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                        ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  if (prclDest == nullptr || prclSrc == nullptr || !NeedsStrips(psoSrc, RNDE_STRIP_BYTES)) {
    return RndD_StretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                              pbo, rop4);
  }
  // The brush and rop4 are the same for each strip; only the surfaces and rectangles change.
  return ByDestinationRows(psoSrc, psoMask, prclDest, prclSrc, [&](SURFOBJ* strip, SURFOBJ* mask, RECTL* d, RECTL* s) {
    return RndD_StretchBltROP(psoDest, strip, mask, pco, pxlo, pca, pptlHTOrg, d, s, pptlMask, iMode, pbo, rop4);
  });
}
