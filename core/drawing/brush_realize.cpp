// DrvRealizeBrush and the core's default realisation of slot 31.
#include "core/drawing/brush_realize.h"

#include <cstdlib>
#include <cstring>

#include "core/transform/argument_transforms.h"
#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/device/slot_table.h"
#include "core/transform/transform_block.h"
#include "core/transform/wrapped_objects.h"
#include "plat/kernel.h"
#include "core/services/service_functions.h"
#include "core/gate/device_check.h"
#include "core/services/renderer_entries.h"
#include "core/transform/page_transform_switch.h"

namespace {

// Builds the driver's form of a GDI brush as one engine-allocated block. DrvRealizeBrush finds the
// device from the target surface, turns the hatch index on a quarter-turned page, wraps the
// surfaces while the page transform is on, and calls the realise slot. The default for that slot
// hands raster work to the renderer. Otherwise it sizes the block, fills the header, then the
// colours, then the pattern bits, and stores the block in pvRbrush only when it is complete.
constexpr ULONG kHatchStyles = 6;
// Either bit alone is enough: the hatch index is then not kept as a hatch, and the brush needs a
// pattern surface.
constexpr DWORD kCapsHatchAsPattern = 0x80 | 0x800;
// Answers of the colour translation slot. A value other than these two sends each pixel through
// XLATEOBJ_iXlate.
constexpr DWORD kTranslateCopy = 8;
constexpr DWORD kTranslateSwapRedBlue = 4;
constexpr DWORD kDrawingPathRaster = 1;
const ULONG kMonoBrushPalette[2] = {0x000000, 0xFFFFFF};

using PFN_RealizeSlot = BOOL (*)(PDEV*, BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
using PFN_TranslateKind = DWORD (*)(PDEV*, XLATEOBJ*, DWORD, DWORD);
using PFN_RendererRealize = BOOL (*)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);

DWORD BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 1;  // 1 bit, and formats outside 1..6 sized like it
  }
}

// The 0 for 16, 24 and 32 bits means that such a pattern gets no colour table, whatever count the
// translation object gives.
ULONG ColourLimit(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 2;
    case BMF_4BPP: return 16;
    case BMF_8BPP: return 256;
    default: return 0;
  }
}

BYTE* Bits(DDI_RealizedBrush* rb) { return reinterpret_cast<BYTE*>(rb) + kRealizedBrushBitsOffset; }
// Usable only once colorTableOffset is set; in a freshly zeroed block it would point at the header
// itself.
ULONG* Colours(DDI_RealizedBrush* rb) {
  return reinterpret_cast<ULONG*>(reinterpret_cast<BYTE*>(rb) + rb->colorTableOffset);
}

// Rows of 24 or 32 bits through the translation, in the source's order in memory.
void ConvertRows(PDEV* pdev, DDI_RealizedBrush* rb, SURFOBJ* pattern, XLATEOBJ* pxlo, DWORD kind, DWORD rowBytes,
                 bool forceBlack) {
  const DWORD bpp = BitsPerPixel(pattern->iBitmapFormat);
  const DWORD step = bpp / 8;
  const bool topDown = pattern->lDelta >= 0;
  (void)pdev;
  for (DWORD y = 0; y < rb->height; ++y) {
    // A negative lDelta walks down in memory from the top row. With 8 rows, y = 0 then lies at the
    // highest address and is stored as row 7, so the stored rows keep the source's memory order.
    const BYTE* s = static_cast<const BYTE*>(pattern->pvScan0) + static_cast<ptrdiff_t>(y) * pattern->lDelta;
    BYTE* d = Bits(rb) + static_cast<size_t>(topDown ? y : rb->height - 1 - y) * rowBytes;
    for (DWORD x = 0; x < rb->width; ++x, s += step, d += step) {
      if (kind == kTranslateSwapRedBlue) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        if (step == 4) d[3] = s[3];
      } else {
        // Put together byte by byte, so a 3-byte pixel needs no alignment and the last one in a
        // row is not read past its end.
        const ULONG pixel = step == 3 ? s[0] | (s[1] << 8) | (static_cast<ULONG>(s[2]) << 16)
                                      : s[0] | (s[1] << 8) | (s[2] << 16) | (static_cast<ULONG>(s[3]) << 24);
        const ULONG v = XLATEOBJ_iXlate(pxlo, pixel);
        // The translated value is stored high byte first: 0x00112233 becomes 11 22 33.
        d[0] = static_cast<BYTE>(v >> 16);
        d[1] = static_cast<BYTE>(v >> 8);
        d[2] = static_cast<BYTE>(v);
        if (step == 4) d[3] = 0;
      }
      // Only pure white survives; FF FF FE already turns black. The fourth byte of a 32-bit pixel
      // is neither tested nor changed.
      if (forceBlack && !(d[0] == 0xFF && d[1] == 0xFF && d[2] == 0xFF)) d[0] = d[1] = d[2] = 0;
    }
  }
}

}  // namespace

DWORD DDI_BrushRowBytes(DWORD width, ULONG format) {
  // 10 pixels of 24 bits are 240 bits; (240 + 31) >> 5 gives 8 units of 32 bits, so 32 bytes. The
  // 64-bit product keeps a large width from wrapping before the rounding.
  return static_cast<DWORD>(((static_cast<unsigned long long>(width) * BitsPerPixel(format) + 31) >> 5) * 4);
}

BOOL DDI_RealizeBrushDefault(PDEV* pdev, BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                             XLATEOBJ* pxlo, ULONG iHatch) {
  if (pdev == nullptr || pbo == nullptr) return FALSE;
  if (pdev->dwDrawingPath == kDrawingPathRaster) {
    // The raster path's renderer realises its brushes itself, on the engine's own surfaces: its
    // module draws on them, never on the page transform's wrappers.
    auto realize = EntryAs<PFN_RendererRealize>(RDR_Entry(pdev, RDR_ENTRY_REALIZE_BRUSH));
    if (realize == nullptr) return FALSE;
    return realize(pbo, static_cast<SURFOBJ*>(XF_GetOriginalObject(pdev, psoTarget)),
                   static_cast<SURFOBJ*>(XF_GetOriginalObject(pdev, psoPattern)),
                   static_cast<SURFOBJ*>(XF_GetOriginalObject(pdev, psoMask)), pxlo, iHatch);
  }
  // An index of 6 or more means a pattern brush. If this is false, everything below relies on
  // psoPattern, hence the null check that follows.
  const bool hatch = iHatch < kHatchStyles && (pdev->Caps[PDEV_CAPS_FLCAPS] & kCapsHatchAsPattern) == 0;
  if (!hatch && psoPattern == nullptr) {
    SVC_RestoreLastError(pdev);
    return FALSE;
  }
  // A null translation object gives 0, and that zero is what keeps the colour code below from
  // dereferencing pxlo.
  ULONG count = pxlo != nullptr ? pxlo->cEntries : 0;
  DWORD width = 0, height = 0, rowBytes = 0;
  unsigned long long bitsSize = 0;
  if (!hatch) {
    const ULONG limit = ColourLimit(psoPattern->iBitmapFormat);
    if (count > limit) count = limit;
    // A negative size would become a huge unsigned one in the casts below.
    if (psoPattern->sizlBitmap.cx < 0 || psoPattern->sizlBitmap.cy < 0) return FALSE;
    width = static_cast<DWORD>(psoPattern->sizlBitmap.cx);
    height = static_cast<DWORD>(psoPattern->sizlBitmap.cy);
    rowBytes = DDI_BrushRowBytes(width, psoPattern->iBitmapFormat);
    bitsSize = static_cast<unsigned long long>(rowBytes) * height;
    // Rows closer together than a row, or no bits: the pattern cannot be read safely.
    if (height > 0 && (psoPattern->pvScan0 == nullptr || static_cast<unsigned long long>(std::llabs(
                                                             static_cast<long long>(psoPattern->lDelta))) < rowBytes)) {
      SVC_RestoreLastError(pdev);
      return FALSE;
    }
  }
  // An 8 by 8 pattern of 1 bit with two colours needs 8 rows of 4 bytes and 2 entries of 4, so 40
  // bytes plus the two constants. A hatch has no bits.
  const unsigned long long size = bitsSize + 4ull * count + kRealizedBrushBitsOffset + kRealizedBrushColoursGap;
  // Keeps the size within 31 bits, so the narrowing casts below lose nothing.
  if (size > 0x7FFFFFFFull) {
    SVC_RestoreLastError(pdev);
    return FALSE;
  }
  // The engine owns this memory and frees it with the brush, so nothing here releases it.
  auto* rb = static_cast<DDI_RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(size)));
  if (rb == nullptr) {
    SVC_RestoreLastError(pdev);
    return FALSE;
  }
  // Fields and colours not written later must read as zero, such as bitsSize and rowDelta of a
  // hatch or a table without pulXlate.
  std::memset(rb, 0, static_cast<size_t>(size));
  rb->size = static_cast<DWORD>(size);
  rb->serial = ++pdev->dwBrushRealiseWord;
  rb->path = pdev->dwDrawingPath;
  rb->width = width;
  rb->height = height;
  rb->format = hatch ? 0 : psoPattern->iBitmapFormat;
  rb->patternFlags = hatch ? 0 : psoPattern->fjBitmap;
  rb->hatch = iHatch;
  rb->ditherRequest = pdev->bDitherRequest;
  rb->colorCount = count;
  rb->colorTableOffset = static_cast<DWORD>(kRealizedBrushBitsOffset + kRealizedBrushColoursGap + bitsSize);

  const bool forceBlack = pdev->bForceBlack != 0;
  ULONG* colors = Colours(rb);
  // The engine hands a hatch's colours as {lines, background}; its readers take a two-colour
  // hatch as {background, lines}, so the pair is stored turned round.
  const bool turnPair = hatch && count == 2;
  // With two hatch colours, entry 0 reads source 1 and entry 1 reads source 0; otherwise the index
  // is unchanged.
  auto source = [&](ULONG i) { return turnPair ? 1 - i : i; };
  if (pdev->wRenderBpp == 1 && pdev->wOutputBpp == 1 && (hatch || psoPattern->iBitmapFormat == BMF_1BPP)) {
    // On a one-bit device a translation of 0 becomes black and any other value white.
    for (ULONG i = 0; i < count; ++i) colors[i] = kMonoBrushPalette[XLATEOBJ_iXlate(pxlo, source(i)) != 0 ? 1 : 0];
  } else if (count > 0 && pxlo->pulXlate != nullptr) {
    for (ULONG i = 0; i < count; ++i) {
      colors[i] = pxlo->pulXlate[source(i)];
      if (forceBlack && (colors[i] & 0xFFFFFF) != 0xFFFFFF) colors[i] = 0;
    }
  }
  if (hatch) {
    pbo->pvRbrush = rb;
    return TRUE;
  }

  const ULONG format = psoPattern->iBitmapFormat;
  // Patterns of 16 bits or fewer keep their bits as they are; for the palette formats the colour
  // table carries the translation.
  DWORD kind = kTranslateCopy;
  if (format == BMF_24BPP || format == BMF_32BPP) {
    auto translate = EntryAs<PFN_TranslateKind>(pdev->slots.apfnSlot[GFX_TRANSLATECOLOR]);
    kind = translate != nullptr ? translate(pdev, pxlo, BitsPerPixel(format), 4) : 0;
  }
  if (kind == kTranslateCopy) {
    // Row by row in the source's order in memory: the source stride may be wider than a row.
    const bool topDown = psoPattern->lDelta >= 0;
    for (DWORD y = 0; y < height; ++y) {
      const BYTE* s = static_cast<const BYTE*>(psoPattern->pvScan0) + static_cast<ptrdiff_t>(y) * psoPattern->lDelta;
      // Copies the padding too. The earlier test that the stride is at least rowBytes keeps this
      // read within the source row.
      std::memcpy(Bits(rb) + static_cast<size_t>(topDown ? y : height - 1 - y) * rowBytes, s, rowBytes);
    }
    // Goes back to the source pixels and overwrites the copy; the byte order no longer matters, as
    // only black and white remain.
    if (forceBlack && (format == BMF_24BPP || format == BMF_32BPP))
      ConvertRows(pdev, rb, psoPattern, pxlo, 0, rowBytes, true);
  } else {
    ConvertRows(pdev, rb, psoPattern, pxlo, kind, rowBytes, forceBlack);
  }
  rb->bitsSize = static_cast<DWORD>(bitsSize);
  // The sign records the source's direction: when negative, the top row is the last one stored.
  rb->rowDelta = psoPattern->lDelta >= 0 ? static_cast<LONG>(rowBytes) : -static_cast<LONG>(rowBytes);
  pbo->pvRbrush = rb;
  return TRUE;
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  PDEV* pdev = psoTarget != nullptr ? reinterpret_cast<PDEV*>(psoTarget->dhpdev) : nullptr;
  if (!DDI_IsValidPDEV(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto slot = EntryAs<PFN_RealizeSlot>(pdev->slots.apfnSlot[GFX_REALIZEBRUSH]);
  if (slot == nullptr) return FALSE;
  // A half turn needs no change, since every hatch looks the same upside down.
  if (pdev->bXformMode && iHatch < kHatchStyles && pdev->pXform != nullptr &&
      (pdev->pXform->xf.ulAngle == 90 || pdev->pXform->xf.ulAngle == 270)) {
    // A quarter turn of the page turns horizontal hatches vertical and swaps the diagonals.
    static const ULONG kRotated[kHatchStyles] = {1, 0, 3, 2, 4, 5};
    iHatch = kRotated[iHatch];
  }
  if (!pdev->bXformMode) return slot(pdev, pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
  // The pattern reaches the slot turned like the page; the engine's surfaces never do.
  auto* target = static_cast<SURFOBJ*>(XF_WrapObject(pdev, psoTarget, XF_WRAP_SURFACE, nullptr));
  auto* pattern = psoPattern != nullptr
                      ? static_cast<SURFOBJ*>(XF_WrapObject(pdev, psoPattern, XF_WRAP_SURFACE, nullptr))
                      : nullptr;
  auto* mask =
      psoMask != nullptr ? static_cast<SURFOBJ*>(XF_WrapObject(pdev, psoMask, XF_WRAP_SURFACE, nullptr)) : nullptr;
  BOOL bResult = FALSE;
  // A null wrapper for a surface that was given means wrapping failed; the slot is then skipped
  // and the call returns FALSE.
  if (target != nullptr && (psoPattern == nullptr || pattern != nullptr) && (psoMask == nullptr || mask != nullptr)) {
    bResult = slot(pdev, pbo, target, pattern, mask, pxlo, iHatch);
  }
  // Runs in the reverse order of wrapping, and also when the slot was skipped, so a partly
  // successful wrapping is still undone.
  XF_UnwrapObject(pdev, mask);
  XF_UnwrapObject(pdev, pattern);
  XF_UnwrapObject(pdev, target);
  return bResult;
}
