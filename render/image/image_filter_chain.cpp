// Image filter chain: flags, chain set-up, the slot-45 dispatcher and the ROP stage with its
// split of masked ROP4s into ROP3 passes.
#include "render/image/image_filter_chain.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/rop3.h"
#include "contracts/device/slot_table.h"
#include "plat/spooler.h"
#include "render/image/image_analysis.h"
#include "render/image/image_formats.h"
#include "render/image/image_trim.h"
#include "render/vector/vec_layer.h"
#include "render/image/translate_palette.h"
#include "render/raster/raster_services.h"

LONG Vec_Rop3ToMix(DWORD rop3);

namespace {

constexpr DWORD kDdiBitBlt = 18;
constexpr DWORD kDdiStretchBlt = 20;
constexpr DWORD kDdiStretchBltROP = 69;
constexpr DWORD kDdiAlphaBlend = 71;
constexpr DWORD kDdiTransparentBlt = 74;
constexpr DWORD kSlotImageWriter = 43;
constexpr DWORD kSlotOutputImage = 45;
constexpr DWORD kSlotFillArea = 39;
constexpr DWORD kStageBits = 0x3F;
constexpr DWORD kCapTrimImages = 0x40000;  // capability flags word: margins may be trimmed
constexpr ULONG kWhite = 0xFFFFFF;
constexpr LONG kMixWhite = 16;

using PFN_Stage = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, PVOID, RECTL*, RECTL*, POINTL*, BRUSHOBJ*,
                           POINTL*, VecImageParams*, DWORD, PFN);
using PFN_FillSlot = BOOL (*)(PDEV*, CLIPOBJ*, RECTL*, BRUSHOBJ*, POINTL*, DWORD, LONG);
using PFN_SolidSlot = BOOL (*)(PDEV*, CLIPOBJ*, RECTL*, ULONG, PVOID, LONG);
constexpr DWORD kSlotFillSolid = 40;

struct ImageArgs {
  PDEV* pdev;
  SURFOBJ* psoDst;
  SURFOBJ* psoSrc;
  SURFOBJ* psoMask;
  CLIPOBJ* pco;
  PVOID colors;
  RECTL* prclDst;
  RECTL* prclSrc;
  POINTL* pptlMask;
  BRUSHOBJ* pbo;
  POINTL* pptlBrush;
  VecImageParams* params;

  BOOL To(PFN_VecImageCall next) const {
    return next != nullptr &&
           next(pdev, psoDst, psoSrc, psoMask, pco, colors, prclDst, prclSrc, pptlMask, pbo, pptlBrush, params);
  }
};

bool IsRle(const SURFOBJ* so) {
  return so != nullptr && (so->iBitmapFormat == BMF_4RLE || so->iBitmapFormat == BMF_8RLE);
}

// The forwarder of stage k calls slot 45 with stage k's kind and next.
template <DWORD k>
BOOL ToStage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, PVOID colors, RECTL* prclDst,
             RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, VecImageParams* params) {
  auto slot = EntryAs<PFN_Stage>(pdev->slots.apfnSlot[kSlotOutputImage]);
  if (slot == nullptr || k >= pdev->Drawing.cFilterStages) return FALSE;
  const ImageFilterStage& stage = pdev->Drawing.aFilterStages[k];
  return slot(pdev, psoDst, psoSrc, psoMask, pco, colors, prclDst, prclSrc, pptlMask, pbo, pptlBrush, params,
              stage.iKind, stage.pfnNext);
}

const PFN kForwarders[PDEV_FILTER_STAGES] = {nullptr,
                                             AsEntry(&ToStage<1>),
                                             AsEntry(&ToStage<2>),
                                             AsEntry(&ToStage<3>),
                                             AsEntry(&ToStage<4>),
                                             AsEntry(&ToStage<5>)};

// The one-bit mask in the pass image's format, every bit as a pixel of all ones or all zeros, so
// that the mask ROPs act on whole pixels; false when the bitmap cannot be had.
bool ExpandMask(PDEV* pdev, SURFOBJ* mask, const POINTL& origin, LONG w, LONG h, ULONG format, HSURF* phsurf,
                SURFOBJ** ppso) {
  if (!Vec_CreateTempBitmap(pdev, phsurf, ppso, w, h, format)) return false;
  const LONG bits = Vec_SourceFormatBits(0, format);
  const LONG mw = mask->sizlBitmap.cx, mh = mask->sizlBitmap.cy;
  for (LONG y = 0; y < h; ++y) {
    const LONG my = origin.y + y;
    if (my < 0 || my >= mh) continue;
    const BYTE* m = static_cast<const BYTE*>(mask->pvScan0) + static_cast<ptrdiff_t>(my) * mask->lDelta;
    BYTE* d = static_cast<BYTE*>((*ppso)->pvScan0) + static_cast<ptrdiff_t>(y) * (*ppso)->lDelta;
    for (LONG x = 0; x < w; ++x) {
      const LONG mx = origin.x + x;
      if (mx < 0 || mx >= mw || !((m[mx / 8] >> (7 - mx % 8)) & 1)) continue;
      if (bits >= 8) {
        std::memset(d + static_cast<size_t>(x) * (bits / 8), 0xFF, static_cast<size_t>(bits / 8));
      } else {
        const size_t bit = static_cast<size_t>(x) * bits;
        d[bit / 8] |= static_cast<BYTE>(((1u << bits) - 1) << (8 - bits - bit % 8));
      }
    }
  }
  return true;
}

// An indexed image as colours: each pixel's palette entry (0x00BBGGRR) as the three bytes red,
// green, blue of a 24-bit image of the same size.
void IndexedToRgb(const SURFOBJ* indexed, SURFOBJ* rgb, const DWORD* palette, ULONG entries) {
  const LONG bits = indexed->iBitmapFormat == BMF_4BPP ? 4 : 8;
  for (LONG y = 0; y < rgb->sizlBitmap.cy && y < indexed->sizlBitmap.cy; ++y) {
    const BYTE* in = static_cast<const BYTE*>(indexed->pvScan0) + static_cast<ptrdiff_t>(y) * indexed->lDelta;
    BYTE* out = static_cast<BYTE*>(rgb->pvScan0) + static_cast<ptrdiff_t>(y) * rgb->lDelta;
    for (LONG x = 0; x < rgb->sizlBitmap.cx && x < indexed->sizlBitmap.cx; ++x) {
      const ULONG index = bits == 8 ? in[x] : (in[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
      const DWORD color = index < entries ? palette[index] : 0;
      out[3 * x] = static_cast<BYTE>(color);
      out[3 * x + 1] = static_cast<BYTE>(color >> 8);
      out[3 * x + 2] = static_cast<BYTE>(color >> 16);
    }
  }
}

// The source part of a pass image: the source rectangle copied, or stretched over the pass,
// or white without a source.
BOOL BuildPassSource(const ImageArgs& a, SURFOBJ* pass, bool stretched, RECTL whole) {
  if (a.psoSrc != nullptr && a.prclSrc != nullptr && !stretched) {
    POINTL from{a.prclSrc->left, a.prclSrc->top};
    return EngBitBlt(pass, a.psoSrc, nullptr, nullptr, nullptr, &whole, &from, nullptr, nullptr, nullptr, 0xCCCC);
  }
  if (a.psoSrc != nullptr && a.prclSrc != nullptr) {
    RECTL src = *a.prclSrc;
    return EngStretchBlt(pass, a.psoSrc, nullptr, nullptr, nullptr, nullptr, nullptr, &whole, &src, nullptr, 3);
  }
  return EngBitBlt(pass, nullptr, nullptr, nullptr, nullptr, &whole, nullptr, nullptr, nullptr, nullptr, 0xFFFF);
}

// A masked ROP4 as up to four ROP3 passes over pass images that hold the source combined with
// the mask. The mask combinations must act on colours: black where a pass keeps the destination
// under an AND, white under an OR. Indices would give the palette's entries 0 and last instead,
// so an indexed source is split as the 24-bit image of its colours. TRUE only when every pass
// was sent or skipped.
BOOL SplitRop4(const ImageArgs& a, DWORD fg, DWORD bg, PFN_VecImageCall next) {
  VecImageParams copy = *a.params;
  const bool stretched = a.params->ddiIndex == kDdiAlphaBlend || a.psoSrc == nullptr || a.prclSrc == nullptr;
  const RECTL& sizeRect = stretched ? *a.prclDst : *a.prclSrc;
  const LONG w = sizeRect.right > sizeRect.left ? sizeRect.right - sizeRect.left : sizeRect.left - sizeRect.right;
  const LONG h = sizeRect.bottom > sizeRect.top ? sizeRect.bottom - sizeRect.top : sizeRect.top - sizeRect.bottom;
  SURFOBJ* model = a.psoSrc != nullptr ? a.psoSrc : a.psoMask;
  if (model == nullptr || w <= 0 || h <= 0) return FALSE;
  ULONG format = model->iBitmapFormat;
  if (format == BMF_4RLE) format = BMF_4BPP;
  if (format == BMF_8RLE) format = BMF_8BPP;
  if (a.psoSrc == nullptr && a.pdev->wOutputBpp != 1) format = BMF_24BPP;
  auto* cb = static_cast<ImgColourBlock*>(a.colors);
  XLATEOBJ* pxlo = cb != nullptr ? cb->pxlo : nullptr;
  const bool indexed = a.psoSrc != nullptr && (format == BMF_4BPP || format == BMF_8BPP);
  DWORD* palette = nullptr;
  ULONG entries = 0;
  HSURF hIndexed = nullptr;
  SURFOBJ* indexedPass = nullptr;
  if (indexed) {
    palette = SVC_BuildPalette(a.pdev, pxlo, format == BMF_4BPP ? 4 : 8, &entries);
    if (palette == nullptr || !Vec_CreateTempBitmap(a.pdev, &hIndexed, &indexedPass, w, h, format)) {
      SVC_FreePalette(a.pdev, palette);
      return FALSE;
    }
    format = BMF_24BPP;
  }
  // The passes of an indexed source carry colours: they go on without the index translation.
  ImgColourBlock rgb{cb != nullptr ? cb->flFlags : 1, nullptr, nullptr};
  PVOID passColours = indexed ? &rgb : a.colors;
  XLATEOBJ* maskXlate = indexed ? nullptr : pxlo;
  HSURF hsurf = nullptr;
  SURFOBJ* pass = nullptr;
  BOOL ok = Vec_CreateTempBitmap(a.pdev, &hsurf, &pass, w, h, format);
  struct Pass {
    DWORD rop3;
    DWORD maskRop;
  };
  const Pass passes[4] = {{(fg & 0xEE) | 0x22, 0x8888},
                          {(fg & 0x33) | 0x88, 0xBBBB},
                          {(bg & 0xEE) | 0x22, 0x2222},
                          {(bg & 0x33) | 0x88, 0xEEEE}};
  for (const Pass& p : passes) {
    if (!ok) break;
    if (p.rop3 == 0xAA) continue;
    copy.rop4 = p.rop3 | (p.rop3 << 8);
    RECTL whole{0, 0, w, h};
    POINTL origin{0, 0};
    BOOL built;
    if (indexed) {
      built = BuildPassSource(a, indexedPass, stretched, whole);
      if (built) IndexedToRgb(indexedPass, pass, palette, entries);
    } else {
      built = BuildPassSource(a, pass, stretched, whole);
    }
    if (built && a.psoMask != nullptr) {
      POINTL maskAt = a.pptlMask != nullptr ? *a.pptlMask : origin;
      if (a.psoMask->iBitmapFormat == BMF_1BPP && format != BMF_1BPP) {
        HSURF hm = nullptr;
        SURFOBJ* expanded = nullptr;
        built =
            ExpandMask(a.pdev, a.psoMask, maskAt, w, h, format, &hm, &expanded) &&
            EngBitBlt(pass, expanded, nullptr, nullptr, nullptr, &whole, &origin, nullptr, nullptr, nullptr, p.maskRop);
        Vec_DeleteTempBitmap(a.pdev, &hm, &expanded);
      } else {
        built = EngBitBlt(pass, a.psoMask, nullptr, nullptr, maskXlate, &whole, &maskAt, nullptr, nullptr, nullptr,
                          p.maskRop);
      }
    }
    if (!built) {
      ok = FALSE;
      break;
    }
    if (!next(a.pdev, a.psoDst, pass, nullptr, a.pco, passColours, a.prclDst, &whole, nullptr, a.pbo, a.pptlBrush,
              &copy)) {
      ok = FALSE;
      break;
    }
  }
  Vec_DeleteTempBitmap(a.pdev, &hsurf, &pass);
  if (indexed) Vec_DeleteTempBitmap(a.pdev, &hIndexed, &indexedPass);
  SVC_FreePalette(a.pdev, palette);
  return ok;
}

BOOL RopStage(const ImageArgs& a, PFN_VecImageCall next) {
  const DWORD cur = a.pdev->CallRecord.callIndex;
  const DWORD pIndex = a.params != nullptr ? a.params->ddiIndex : 0;
  DWORD rop4 = 0xCCCC;
  const bool rle = IsRle(a.psoSrc);
  bool ropIsTheCalls = false;
  if (cur == kDdiBitBlt || pIndex == kDdiStretchBltROP || pIndex == kDdiAlphaBlend || pIndex == kDdiTransparentBlt) {
    ropIsTheCalls = true;
  } else if (cur == kDdiStretchBlt) {
    if (!rle && a.psoMask == nullptr) return a.To(next);
    ropIsTheCalls = !rle || a.psoMask != nullptr;
  }
  if (ropIsTheCalls && a.params != nullptr) rop4 = a.params->rop4;
  DWORD fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  if (ropIsTheCalls && fg == bg && (!Rop3UsesSource(fg) || a.psoSrc == nullptr || !rle)) return a.To(next);
  if ((cur == kDdiBitBlt || pIndex == kDdiStretchBltROP) && a.psoMask == nullptr) {
    if (bg == 0xAA && !Rop3UsesSource(fg)) {
      auto fill = EntryAs<PFN_FillSlot>(a.pdev->slots.apfnSlot[kSlotFillArea]);
      return fill != nullptr && fill(a.pdev, a.pco, a.prclDst, a.pbo, a.pptlBrush, 1, Vec_Rop3ToMix(fg));
    }
    if (fg != bg && a.pbo != nullptr && a.pbo->iSolidColor != 0xFFFFFFFF && a.params != nullptr &&
        a.params->rop4 == 0xCCAA) {
      a.params->rop4 = 0xCACA;
      return a.To(next);
    }
  }
  const auto* colors = static_cast<const ImgColourBlock*>(a.colors);
  if (colors != nullptr && (colors->flFlags & 2)) return FALSE;
  if (rle) {
    if (cur == kDdiBitBlt && !Rop3UsesSource(fg)) return FALSE;
    if (a.prclSrc == nullptr) return FALSE;
    RECTL s = *a.prclSrc;
    const LONG w = s.right - s.left, h = s.bottom - s.top;
    HSURF hsurf = nullptr;
    SURFOBJ* decoded = nullptr;
    BOOL result = FALSE;
    if (w > 0 && h > 0 &&
        Vec_CreateTempBitmap(a.pdev, &hsurf, &decoded, w, h,
                             a.psoSrc->iBitmapFormat == BMF_4RLE ? BMF_4BPP : BMF_8BPP)) {
      RECTL whole{0, 0, w, h};
      POINTL from{s.left, s.top};
      if (EngBitBlt(decoded, a.psoSrc, nullptr, nullptr, nullptr, &whole, &from, nullptr, nullptr, nullptr, 0xCCCC)) {
        ImageArgs b = a;
        b.psoSrc = decoded;
        b.prclSrc = &whole;
        result = fg == bg ? b.To(next) : SplitRop4(b, fg, bg, next);
      }
    }
    Vec_DeleteTempBitmap(a.pdev, &hsurf, &decoded);
    // A failed decode, split or next stage is not reported drawn: the caller falls back.
    return result;
  }
  if (fg == bg) return a.To(next);
  return SplitRop4(a, fg, bg, next);
}

bool DirectFormat(const SURFOBJ* so) {
  return so != nullptr &&
         (so->iBitmapFormat == BMF_16BPP || so->iBitmapFormat == BMF_24BPP || so->iBitmapFormat == BMF_32BPP);
}

BOOL FillBrush(const ImageArgs& a, LONG mix) {
  auto fill = EntryAs<PFN_FillSlot>(a.pdev->slots.apfnSlot[kSlotFillArea]);
  return fill != nullptr && fill(a.pdev, a.pco, a.prclDst, a.pbo, a.pptlBrush, 2, mix);
}

// The two-colour form of an image: a one-bit image, 1 where a pixel differs from the first
// colour, with a substitute translation of the two colours. The caller's colour block is left
// as it was.
BOOL SendTwoColours(const ImageArgs& a, const ImgColours& colors, PFN_VecImageCall next) {
  HSURF hsurf = nullptr;
  SURFOBJ* mask = nullptr;
  if (!Vec_CreateTempBitmap(a.pdev, &hsurf, &mask, a.psoSrc->sizlBitmap.cx, a.psoSrc->sizlBitmap.cy, BMF_1BPP))
    return a.To(next);  // no bitmap: the image goes on unchanged
  BOOL result;
  if (!Img_BuildMask(mask, a.psoSrc, colors.raw[0])) {
    result = a.To(next);
  } else {
    const auto* cb = static_cast<const ImgColourBlock*>(a.colors);
    XLATEOBJ* engine = cb != nullptr ? cb->pxlo : nullptr;
    ULONG table[2] = {colors.rgb[0], colors.rgb[1]};
    XLATEOBJ substitute{0,
                        engine ? engine->flXlate | XO_TABLE : XO_TABLE,
                        engine ? engine->iSrcType : USHORT(PAL_INDEXED),
                        engine ? engine->iDstType : USHORT(PAL_RGB),
                        2,
                        table};
    ImgColourBlock copy{(cb ? cb->flFlags : 1) | 2, engine, &substitute};
    ImageArgs b = a;
    b.psoSrc = mask;
    b.colors = &copy;
    result = b.To(next);
  }
  Vec_DeleteTempBitmap(a.pdev, &hsurf, &mask);
  return result;
}

// One pixel of `color` stretched over the destination, under the call's ROP: a one-bit image
// whose substitute translation gives both indexes that colour. `*made` says whether the pixel's
// bitmap could be had at all.
BOOL SendSolidPixel(const ImageArgs& a, ULONG color, PFN_VecImageCall next, bool* made) {
  HSURF hsurf = nullptr;
  SURFOBJ* pixel = a.pdev->Drawing.psoFilterPixel;
  *made = pixel != nullptr || Vec_CreateTempBitmap(a.pdev, &hsurf, &pixel, 1, 1, BMF_1BPP);
  if (!*made) return FALSE;
  const auto* cb = static_cast<const ImgColourBlock*>(a.colors);
  XLATEOBJ* engine = cb != nullptr ? cb->pxlo : nullptr;
  ULONG table[2] = {color, color};
  XLATEOBJ substitute{0, XO_TABLE, USHORT(PAL_INDEXED), USHORT(PAL_RGB), 2, table};
  ImgColourBlock copy{(cb ? cb->flFlags : 1) | 2, engine, &substitute};
  RECTL one{0, 0, 1, 1};
  ImageArgs b = a;
  b.psoSrc = pixel;
  b.psoMask = nullptr;
  b.prclSrc = &one;
  b.colors = &copy;
  const BOOL sent = b.To(next);
  if (hsurf != nullptr) Vec_DeleteTempBitmap(a.pdev, &hsurf, &pixel);
  return sent;
}

// Kinds 4, 5 and 6: solid images become fills (4 and 5), images of two colours one-bit images
// (4 and 6).
BOOL ColourStage(const ImageArgs& a, DWORD kind, PFN_VecImageCall next) {
  const DWORD cur = a.pdev->CallRecord.callIndex;
  const DWORD pIndex = a.params != nullptr ? a.params->ddiIndex : 0;
  const DWORD rop4 = a.params != nullptr ? a.params->rop4 : 0xCCCC;
  const DWORD fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  const bool fills = kind != kImgStageTwoColour;
  if (fills && (cur == kDdiBitBlt || pIndex == kDdiStretchBltROP) && fg == bg && !Rop3UsesSource(fg))
    return FillBrush(a, Vec_Rop3ToMix(fg));
  const bool indexed = a.psoSrc != nullptr && a.psoSrc->iBitmapFormat == BMF_8BPP;
  if (!DirectFormat(a.psoSrc) && !indexed) return a.To(next);
  ImgColours colors;
  const auto* cb = static_cast<const ImgColourBlock*>(a.colors);
  const LONG code = Img_Classify(a.pdev, a.psoSrc, cb != nullptr ? cb->pxlo : nullptr, rop4, &colors);
  // Kind 5 fills solid images of every depth it looks at, kind 4 only direct ones.
  if (kind == kImgStageSolid || (kind == kImgStageReduceColours && !indexed)) {
    switch (code) {
      case kImgOneColourFill: {
        auto solid = EntryAs<PFN_SolidSlot>(a.pdev->slots.apfnSlot[kSlotFillSolid]);
        if (solid == nullptr) return FALSE;
        // The image's colour is converted as the image would have been.
        PVOID transform = Vec_ColourTransformForTranslation(a.pdev, cb != nullptr ? cb->pxlo : nullptr);
        const BOOL filled = solid(a.pdev, a.pco, a.prclDst, colors.rgb[0], transform, colors.mix);
        Vec_ReleaseColourTransform(transform);
        return filled;
      }
      case kImgOneColourBrush: return FillBrush(a, colors.mix);
      case kImgNothing: return TRUE;
      default: break;
    }
  }
  if (kind == kImgStageSolid || code < kImgOneColourFill || code > kImgNothing) return a.To(next);
  // Kinds 4 and 6: a stretched 8-bit image of one colour goes as one pixel of it.
  const bool stretch = pIndex == kDdiStretchBltROP || pIndex == kDdiStretchBlt;
  if (indexed && code != kImgTwoColours && colors.raw[0] == 0 && stretch) {
    bool made = false;
    const BOOL sent = SendSolidPixel(a, colors.rgb[0], next, &made);
    return made ? sent : a.To(next);  // no bitmap: the image goes on unchanged
  }
  return SendTwoColours(a, colors, next);
}

bool CanTrim(const ImageArgs& a) {
  return (a.pdev->Caps[PDEV_CAPS_FLCAPS] & kCapTrimImages) != 0 && a.params != nullptr;
}

// Kind 7: a one-bit BitBlt source under a ROP for which one of its two colours changes nothing
// loses the margins of that colour.
BOOL MonoTrimStage(const ImageArgs& a, PFN_VecImageCall next) {
  if (!CanTrim(a) || a.params->ddiIndex != kDdiBitBlt || a.psoSrc == nullptr || a.prclSrc == nullptr ||
      a.psoSrc->iBitmapFormat != BMF_1BPP)
    return a.To(next);
  const DWORD rop4 = a.params->rop4;
  ULONG count = 0;
  auto* cb = static_cast<ImgColourBlock*>(a.colors);
  const DWORD* palette =
      cb != nullptr ? RndSvc_GetTranslatePalette(a.pdev, cb, BMF_1BPP, cb->flFlags, &count) : nullptr;
  if (palette == nullptr || count < 2) return a.To(next);
  const ULONG c0 = palette[0] & 0xFFFFFF, c1 = palette[1] & 0xFFFFFF;
  RECTL src = *a.prclSrc, dst = *a.prclDst;
  int trim = 0;  // 1: zero bytes change nothing, 2: 0xFF bytes
  if ((rop4 & 0xCCCC) == 0x8888) trim = c0 == kWhite ? 1 : c1 == kWhite ? 2 : 0;
  if (trim == 0 && (rop4 & 0x3333) == 0x2222) trim = c0 == 0 ? 1 : c1 == 0 ? 2 : 0;
  if (trim == 1) Img_TrimMonoZeros(a.psoSrc, &src, &dst);
  if (trim == 2) Img_TrimMonoOnes(a.psoSrc, &src, &dst);
  ImageArgs b = a;
  b.prclSrc = &src;
  b.prclDst = &dst;
  return b.To(next);
}

// Kind 9: a stretched colour image with a white top-left corner loses its margins of the
// background colour.
BOOL MarginTrimStage(const ImageArgs& a, PFN_VecImageCall next) {
  const DWORD flags = a.pdev->Drawing.flOutput;
  if (!CanTrim(a) || a.params->ddiIndex != kDdiStretchBlt || a.psoSrc == nullptr || a.prclSrc == nullptr ||
      (a.psoSrc->iBitmapFormat != BMF_24BPP && a.psoSrc->iBitmapFormat != BMF_32BPP) || (flags & 0x06) == 0)
    return a.To(next);
  const SURFOBJ* so = a.psoSrc;
  const RECTL& s = *a.prclSrc;
  if (so->pvScan0 == nullptr || s.left < 0 || s.top < 0 || s.left >= so->sizlBitmap.cx || s.top >= so->sizlBitmap.cy)
    return a.To(next);
  const BYTE* corner = static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(s.top) * so->lDelta +
                       static_cast<size_t>(s.left) * (so->iBitmapFormat == BMF_24BPP ? 3 : 4);
  if (corner[0] != 0xFF || corner[1] != 0xFF || corner[2] != 0xFF) return a.To(next);
  const DWORD rop4 = a.params->rop4;
  DWORD mode = kImgBackgroundCorner;
  if ((rop4 & 0xCCCC) == 0x8888)
    mode = kImgBackgroundWhite;
  else if ((rop4 & 0x3333) == 0x2222)
    mode = kImgBackgroundBlack;
  RECTL src = *a.prclSrc, dst = *a.prclDst;
  const auto* cb = static_cast<const ImgColourBlock*>(a.colors);
  const LONG found = Img_FindContentBounds(a.psoSrc, cb != nullptr ? cb->pxlo : nullptr, &dst, TRUE, mode, &src);
  if (found == kImgContentNone) return TRUE;
  if (found != kImgContentTrimmed) return a.To(next);
  // Margins of white or black under these ROPs change nothing; margins of the corner's colour
  // are painted before the content goes on.
  if (mode == kImgBackgroundCorner) {
    if ((flags & 0x02) != 0 && rop4 == 0xCCCC) {
      auto solid = EntryAs<PFN_SolidSlot>(a.pdev->slots.apfnSlot[kSlotFillSolid]);
      // Without the fill the whole image covers its margins itself.
      if (solid == nullptr || !solid(a.pdev, a.pco, a.prclDst, kWhite, nullptr, kMixWhite)) return a.To(next);
    } else {
      bool made = false;
      const BOOL painted = SendSolidPixel(a, kWhite, next, &made);
      if (!made) return a.To(next);
      if (!painted) return FALSE;
    }
  }
  ImageArgs b = a;
  b.prclSrc = &src;
  b.prclDst = &dst;
  return b.To(next);
}

}  // namespace

void ImgFilter_InitFlags(PDEV* pdev) {
  pdev->Drawing.flOutput = 0xFFFFFFFF;
  DWORD level = 0xFFFFFFFF;
  RndSvc_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::ImageProcessingLevel), &level, sizeof(level));
  DWORD clear = 0;
  switch (level) {
    case 0: clear = 0x3E; break;
    case 50: clear = 0x38; break;
    case 100: clear = 0x30; break;
    case 150: clear = 0x20; break;
    default: break;
  }
  if (clear) RndSvc_SetOutputFlags(pdev, 2, clear);
  pdev->Drawing.dwOutputValue = 0xFFFFFFFF;
  const auto* devmode = static_cast<const DEVMODEW*>(pdev->pDevmode);
  pdev->Drawing.dwWorkResolution =
      devmode != nullptr ? static_cast<DWORD>(static_cast<LONG>(devmode->dmPrintQuality)) : 0;
}

BOOL ImgFilter_SetupChain(PDEV* pdev) {
  const DWORD f = pdev->Drawing.flOutput & kStageBits;
  pdev->Drawing.flOutput = f;
  DWORD kinds[PDEV_FILTER_STAGES];
  DWORD n = 0;
  if (f & 0x01) kinds[n++] = kImgStageRop;
  if ((f & 0x06) == 0x06)
    kinds[n++] = kImgStageReduceColours;
  else if (f & 0x02)
    kinds[n++] = kImgStageSolid;
  else if (f & 0x04)
    kinds[n++] = kImgStageTwoColour;
  if (f & 0x08) kinds[n++] = kImgStageMonoTrim;
  if ((f & 0x20) && (f & 0x06)) kinds[n++] = kImgStageMarginTrim;
  if (f & 0x10) kinds[n++] = kImgStageResample;
  // Entry 0 is always the first stage the blits start at; the stages follow in table order.
  const PFN writer = pdev->slots.apfnSlot[kSlotImageWriter];
  for (DWORD i = 0; i < n; ++i) {
    pdev->Drawing.aFilterStages[i].iKind = kinds[i];
    pdev->Drawing.aFilterStages[i].pfnNext = i + 1 < n ? kForwarders[i + 1] : writer;
  }
  pdev->Drawing.cFilterStages = n;
  return TRUE;
}

BOOL Vec_OutputImage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, PVOID colors,
                     RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                     VecImageParams* params, DWORD kind, PFN next) {
  if (pdev == nullptr || prclDst == nullptr) return FALSE;
  const ImageArgs a{pdev, psoDst, psoSrc, psoMask, pco, colors, prclDst, prclSrc, pptlMask, pbo, pptlBrush, params};
  auto nextCall = EntryAs<PFN_VecImageCall>(next);
  switch (kind) {
    case kImgStageRopFirst:
      return RopStage(a, pdev->Drawing.cFilterStages > 0
                             ? EntryAs<PFN_VecImageCall>(pdev->Drawing.aFilterStages[0].pfnNext)
                             : EntryAs<PFN_VecImageCall>(pdev->slots.apfnSlot[kSlotImageWriter]));
    case kImgStageWriter: return a.To(EntryAs<PFN_VecImageCall>(pdev->slots.apfnSlot[kSlotImageWriter]));
    case kImgStageRop: return RopStage(a, nextCall);
    case kImgStageResample:
      return Vec_ReduceImageStage(pdev, psoDst, psoSrc, psoMask, pco, colors, prclDst, prclSrc, pptlMask, pbo,
                                  pptlBrush, params, nextCall);
    case kImgStageReduceColours:
    case kImgStageSolid:
    case kImgStageTwoColour: return ColourStage(a, kind, nextCall);
    case kImgStageMonoTrim: return MonoTrimStage(a, nextCall);
    case kImgStageMarginTrim: return MarginTrimStage(a, nextCall);
    default: return FALSE;
  }
}
