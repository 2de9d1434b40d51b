// TransparentBlt on the vector path: through the PDL module's transparent primitive, or as the
// source sent with a mask of its pixels in the transparent colour, where the page stays.
#include <algorithm>

#include "render/image/image_formats.h"
#include "render/image/vec_blits.h"

namespace {

constexpr DWORD kDdiTransparentBlt = 74;
// The mirror image of the masked copy: AA keeps the page where the mask is 1, at transparent
// pixels, and CC copies the source where it is 0.
constexpr ROP4 kRopSourceOverDest = 0xCCAA;
constexpr DWORD kPrimTransparentBlt = 45;
constexpr DWORD kColourOrderRgb = 4;
constexpr DWORD kColourOrderBgr = 8;

using PFN_TransparentPrimitive = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG, PVOID);
using PFN_TranslateColour = DWORD (*)(PDEV*, XLATEOBJ*, ULONG, FLONG);

}  // namespace

// Mask pixel (0, 0) stands for the top left corner of the normalised source rectangle, not of the
// bitmap. The mask may be larger than the rectangle; only the part covering it is written.
BOOL Img_BuildTransparentMask(PDEV* pdev, SURFOBJ* mask, SURFOBJ* psoSrc, XLATEOBJ* pxlo, ULONG iTransColor,
                              const RECTL* prclSrc) {
  if (mask == nullptr || psoSrc == nullptr || prclSrc == nullptr || mask->iBitmapFormat != BMF_1BPP ||
      mask->pvScan0 == nullptr || psoSrc->pvScan0 == nullptr)
    return FALSE;
  RECTL s = *prclSrc;
  RectNormalize(&s);
  // The loops below read without further checks, so the rectangle has to lie inside the bitmap.
  if (s.left < 0 || s.top < 0 || s.right > psoSrc->sizlBitmap.cx || s.bottom > psoSrc->sizlBitmap.cy) return FALSE;
  const LONG w = s.right - s.left, h = s.bottom - s.top;
  if (mask->sizlBitmap.cx < w || mask->sizlBitmap.cy < h) return FALSE;
  const LONG bits = Vec_SourceFormatBits(0, psoSrc->iBitmapFormat);
  if (bits <= 0) return FALSE;
  DWORD order = kColourOrderRgb;
  // Indexed and 16-bit pixels are compared by their raw value. Only 24 and 32-bit pixels need to
  // know the byte order of the colours.
  if (bits >= 24) {
    auto translate = Vec_Slot<PFN_TranslateColour>(pdev, GFX_TRANSLATECOLOR);
    order = translate != nullptr ? translate(pdev, pxlo, static_cast<ULONG>(bits), 0x80000003) : kColourOrderRgb;
  }
  for (LONG y = 0; y < h; ++y) {
    // pvScan0 is the top row and lDelta may be negative, so the offset is computed with a signed
    // type.
    const BYTE* src = static_cast<const BYTE*>(psoSrc->pvScan0) + static_cast<ptrdiff_t>(s.top + y) * psoSrc->lDelta;
    BYTE* row = static_cast<BYTE*>(mask->pvScan0) + static_cast<ptrdiff_t>(y) * mask->lDelta;
    // Clears the row first, since matches are only ever ORed in; a width of 10 clears 2 bytes.
    std::fill(row, row + (w + 7) / 8, BYTE{0});
    for (LONG x = 0; x < w; ++x) {
      const size_t p = static_cast<size_t>(s.left + x);
      bool match;
      switch (bits) {
        // The leftmost pixel is the highest bit: p = 10 reads byte 1 shifted right by 5. Any
        // transparent colour other than 0 counts as 1.
        case 1: match = ((src[p / 8] >> (7 - p % 8)) & 1) == (iTransColor != 0 ? 1u : 0u); break;
        // An even pixel is in the high half of its byte and an odd one in the low half, so p = 5
        // reads the low half of byte 2.
        case 4: match = ((src[p / 2] >> (p % 2 ? 0 : 4)) & 0x0F) == iTransColor; break;
        case 8: match = src[p] == iTransColor; break;
        case 16: match = static_cast<ULONG>(src[2 * p] | (src[2 * p + 1] << 8)) == iTransColor; break;
        default: {
          const BYTE* px = src + p * static_cast<size_t>(bits / 8);
          // Stored bytes 10 20 30 (hex) give 0x302010 here; the BGR order below turns them into
          // 0x102030.
          const ULONG stored = px[0] | (px[1] << 8) | (static_cast<ULONG>(px[2]) << 16);
          ULONG value;
          if (order == kColourOrderRgb) {
            value = stored;
          } else if (order == kColourOrderBgr) {
            value = px[2] | (px[1] << 8) | (static_cast<ULONG>(px[0]) << 16);
          } else {
            // For any other order the translation object gets the whole pixel, including the
            // fourth byte of a 32-bit one.
            const ULONG raw = bits == 32 ? stored | (static_cast<ULONG>(px[3]) << 24) : stored;
            value = pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, raw) : raw;
          }
          // The top byte is left out, so the fourth byte of a 32-bit pixel cannot spoil a match.
          match = (value & 0xFFFFFF) == (iTransColor & 0xFFFFFF);
          break;
        }
      }
      if (match) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  return TRUE;
}

// An empty source or destination counts as done. The destination is tested before the source
// bounds, so an empty one succeeds even if the source rectangle lies outside its bitmap.
BOOL Vec_TransparentBltImage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, VecColourBlock* color,
                             RECTL* prclDst, RECTL* prclSrc, VecImageBlock* block) {
  if (prclDst == nullptr || prclSrc == nullptr || psoSrc == nullptr || block == nullptr) return FALSE;
  RECTL s = *prclSrc;
  RectNormalize(&s);
  if (prclDst->left == prclDst->right || prclDst->top == prclDst->bottom) return TRUE;
  // The mask covers the source rectangle, which has to lie in the source bitmap.
  if (s.left < 0 || s.top < 0 || s.right > psoSrc->sizlBitmap.cx || s.bottom > psoSrc->sizlBitmap.cy) return FALSE;
  const LONG w = s.right - s.left, h = s.bottom - s.top;
  if (w == 0 || h == 0) return TRUE;
  XLATEOBJ* pxlo = color != nullptr ? color->pxlo : nullptr;
  // Runs inside Vec_SendThroughMask, before that call returns, so capturing by reference is sound.
  // The colour to match is taken from the block.
  auto build = [&](SURFOBJ* mask) {
    return Img_BuildTransparentMask(pdev, mask, psoSrc, pxlo, block->dwTransparent, prclSrc);
  };
  return Vec_SendThroughMask(pdev, w, h, build, psoDst, psoSrc, pco, color, prclDst, prclSrc, block);
}

// A failed clip selection goes to the engine and a fully clipped call succeeds without drawing.
// The masked-image route has no engine fallback here: its failure is returned to the caller.
BOOL Vec_TransparentBlt(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                        RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
  if (pdev == nullptr) return FALSE;
  DdiCallRecord* saved = Vec_Push(pdev, kDdiTransparentBlt, psoDst, psoSrc, pco, pxlo, prclDst, prclSrc,
                                  static_cast<ULONG>(iTransColor), static_cast<ULONG>(ulReserved));
  BOOL result = FALSE;
  auto primitive = Vec_Prim<PFN_TransparentPrimitive>(pdev, kPrimTransparentBlt);
  // If the primitive leads back into this function, the flag sends the inner call down the
  // masked-image route instead of into the primitive again.
  if (primitive != nullptr && pdev->Drawing.bInTransparentBlt == 0) {
    BOOL visible = TRUE;
    if (!Vec_SelectClip(pdev, pco, nullptr, nullptr, &visible)) {
      GDIIF gdi = Vec_Gdi(pdev);
      result = gdi != nullptr && gdi->entries.pfnEngTransparentBlt(gdi, psoDst, psoSrc, pco, pxlo, prclDst, prclSrc,
                                                                   iTransColor, ulReserved);
    } else if (!visible) {
      result = TRUE;
    } else {
      PVOID colorTransform = Vec_OpenColourTransform(pdev, pxlo);
      pdev->Drawing.bInTransparentBlt = 1;
      result = primitive(pdev, psoDst, psoSrc, pxlo, prclDst, prclSrc, iTransColor, ulReserved, colorTransform);
      // Must be cleared whatever the primitive returned, or later transparent blits on this device
      // would keep avoiding it.
      pdev->Drawing.bInTransparentBlt = 0;
      Vec_CloseColourTransform(colorTransform);
    }
  } else {
    VecImageBlock block{sizeof(VecImageBlock), kDdiTransparentBlt, kRopSourceOverDest, 0, 0, 0, iTransColor, 0};
    VecColourBlock color{1, pxlo, nullptr};
    result = Vec_TransparentBltImage(pdev, psoDst, psoSrc, pco, &color, prclDst, prclSrc, &block);
  }
  Vec_Pop(pdev, saved);
  return result;
}
