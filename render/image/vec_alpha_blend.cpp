// AlphaBlend on the vector path: through the PDL module's alpha primitive, which comes back
// here for the masked image, or straight as a masked image. The blend is printed as a dither:
// where the alpha reaches the threshold of a fixed matrix the source is drawn, elsewhere the page
// is left as it is.
#include <algorithm>

#include "render/image/image_formats.h"
#include "render/image/vec_blits.h"

namespace {

constexpr DWORD kDdiAlphaBlend = 71;
constexpr ROP4 kRopMaskedSourceCopy = 0xAACC;
constexpr DWORD kPrimAlphaBlend = 44;
constexpr BYTE kPerPixelAlpha = 0x01;
constexpr long long kMaxExtent = 1 << 29;

// Ordered-dither matrix; the thresholds of the four 8 x 8 quarters of the 16 x 16 tile differ
// slightly so that neighbouring cells do not line up.
constexpr BYTE kDither[8][8] = {{15, 47, 31, 3, 40, 60, 48, 16}, {27, 63, 51, 35, 8, 20, 36, 4},
                                {43, 55, 59, 19, 14, 46, 30, 2}, {11, 23, 39, 7, 26, 54, 58, 34},
                                {13, 45, 29, 1, 42, 62, 50, 18}, {25, 61, 49, 33, 10, 22, 38, 6},
                                {41, 53, 57, 17, 12, 44, 28, 0}, {9, 21, 37, 5, 24, 52, 56, 32}};

using PFN_AlphaPrimitive = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*, PVOID);

LONG Mod16(LONG v) { return static_cast<LONG>(((v % 16) + 16) % 16); }

}  // namespace

PVOID Vec_OpenColourTransform(PDEV* pdev, XLATEOBJ* pxlo) { return Vec_ColourTransformForTranslation(pdev, pxlo); }

void Vec_CloseColourTransform(PVOID colorTransform) { Vec_ReleaseColourTransform(colorTransform); }

DWORD Vec_PackBlendFunction(const BLENDOBJ* pBlendObj) {
  if (pBlendObj == nullptr) return 0;
  const BLENDFUNCTION& f = pBlendObj->BlendFunction;
  return static_cast<DWORD>(f.BlendOp) | (static_cast<DWORD>(f.BlendFlags) << 8) |
         (static_cast<DWORD>(f.SourceConstantAlpha) << 16) | (static_cast<DWORD>(f.AlphaFormat) << 24);
}

BYTE Img_AlphaThreshold(LONG x, LONG y) {
  x = Mod16(x);
  y = Mod16(y);
  static constexpr int kQuarter[2][2] = {{0, 1}, {-1, 2}};
  const int t = 4 * kDither[y % 8][x % 8] + 2 + kQuarter[y / 8][x / 8];
  return static_cast<BYTE>(std::min(t, 255));
}

BOOL Img_BuildAlphaMask(PDEV* /*pdev*/, SURFOBJ* mask, SURFOBJ* psoSrc, const RECTL* prclDest, const RECTL* prclSrc,
                        DWORD blendFunction) {
  if (mask == nullptr || prclDest == nullptr || mask->iBitmapFormat != BMF_1BPP || mask->pvScan0 == nullptr)
    return FALSE;
  RECTL d = *prclDest;
  RectNormalize(&d);
  const long long wide = static_cast<long long>(d.right) - d.left, high = static_cast<long long>(d.bottom) - d.top;
  if (mask->sizlBitmap.cx < wide || mask->sizlBitmap.cy < high) return FALSE;
  const LONG w = static_cast<LONG>(wide), h = static_cast<LONG>(high);
  const DWORD constantAlpha = (blendFunction >> 16) & 0xFF;
  const bool perPixel = ((blendFunction >> 24) & kPerPixelAlpha) != 0;
  RECTL s{};
  if (perPixel) {
    if (psoSrc == nullptr || prclSrc == nullptr || psoSrc->iBitmapFormat != BMF_32BPP || psoSrc->pvScan0 == nullptr)
      return FALSE;
    s = *prclSrc;
    RectNormalize(&s);
    if (s.left < 0 || s.top < 0 || s.right > psoSrc->sizlBitmap.cx || s.bottom > psoSrc->sizlBitmap.cy ||
        s.right <= s.left || s.bottom <= s.top)
      return FALSE;
  }
  const long long sw = s.right - s.left, sh = s.bottom - s.top;
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = static_cast<BYTE*>(mask->pvScan0) + static_cast<ptrdiff_t>(y) * mask->lDelta;
    std::fill(row, row + (w + 7) / 8, BYTE{0});
    const BYTE* srcRow = nullptr;
    if (perPixel) {
      // The alpha under the centre of each destination pixel, as a stretch without blending.
      const LONG sy = s.top + static_cast<LONG>(((2LL * y + 1) * sh) / (2LL * h));
      srcRow = static_cast<const BYTE*>(psoSrc->pvScan0) + static_cast<ptrdiff_t>(sy) * psoSrc->lDelta;
    }
    for (LONG x = 0; x < w; ++x) {
      DWORD alpha = constantAlpha;
      if (perPixel) {
        const LONG sx = s.left + static_cast<LONG>(((2LL * x + 1) * sw) / (2LL * w));
        alpha = (static_cast<DWORD>(srcRow[4 * static_cast<size_t>(sx) + 3]) * constantAlpha + 127) / 255;
      }
      if (alpha >= Img_AlphaThreshold(d.left + x, d.top + y)) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  return TRUE;
}

BOOL Vec_AlphaBlendImage(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, VecColourBlock* color,
                         RECTL* prclDest, RECTL* prclSrc, VecImageBlock* block) {
  if (prclDest == nullptr || prclSrc == nullptr || psoSrc == nullptr || block == nullptr) return FALSE;
  RECTL d = *prclDest;
  RectNormalize(&d);
  const long long w = static_cast<long long>(d.right) - d.left, h = static_cast<long long>(d.bottom) - d.top;
  if (w == 0 || h == 0) return TRUE;
  // No page is this large; a mask of it could not be made either.
  if (w > kMaxExtent || h > kMaxExtent) return FALSE;
  auto build = [&](SURFOBJ* mask) { return Img_BuildAlphaMask(pdev, mask, psoSrc, prclDest, prclSrc, block->dwBlend); };
  return Vec_SendThroughMask(pdev, static_cast<LONG>(w), static_cast<LONG>(h), build, psoDest, psoSrc, pco, color,
                             prclDest, prclSrc, block);
}

BOOL Vec_AlphaBlend(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                    RECTL* prclSrc, BLENDOBJ* pBlendObj) {
  if (pdev == nullptr) return FALSE;
  DdiCallRecord* saved = Vec_Push(pdev, kDdiAlphaBlend, psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
  BOOL result = FALSE;
  auto primitive = Vec_Prim<PFN_AlphaPrimitive>(pdev, kPrimAlphaBlend);
  if (primitive != nullptr && pdev->Drawing.bInAlphaBlend == 0) {
    BOOL visible = TRUE;
    if (!Vec_SelectClip(pdev, pco, nullptr, nullptr, &visible)) {
      GDIIF gdi = Vec_Gdi(pdev);
      result = gdi != nullptr &&
               gdi->entries.pfnEngAlphaBlend(gdi, psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
    } else if (!visible) {
      result = TRUE;
    } else {
      PVOID colorTransform = Vec_OpenColourTransform(pdev, pxlo);
      // The primitive comes back to this function for the image; the flag sends that call down
      // the masked-image route.
      pdev->Drawing.bInAlphaBlend = 1;
      result = primitive(pdev, psoDest, psoSrc, pxlo, prclDest, prclSrc, pBlendObj, colorTransform);
      pdev->Drawing.bInAlphaBlend = 0;
      Vec_CloseColourTransform(colorTransform);
    }
  } else if (pBlendObj != nullptr) {
    VecImageBlock block{
        sizeof(VecImageBlock), kDdiAlphaBlend, kRopMaskedSourceCopy, 0, 0, Vec_PackBlendFunction(pBlendObj), 0, 0};
    VecColourBlock color{1, pxlo, nullptr};
    result = Vec_AlphaBlendImage(pdev, psoDest, psoSrc, pco, &color, prclDest, prclSrc, &block);
  }
  Vec_Pop(pdev, saved);
  return result;
}
