/*
 * Builds the engine's brushes and makes them drawable, either by expanding them into pixels here
 * or by having a driver realise them. The EngBld_ functions create registered brushes, and
 * BrushFromObject recovers the engine brush from the BRUSHOBJ a caller passes back; other brush
 * objects are used through their public fields. For the engine's own drawing, patterns are tiled
 * across the width only, and DevPattern::Row repeats them vertically. For a driver,
 * BRUSHOBJ_pvGetRbrush calls its realise function while no realisation is held, and that function
 * can take memory from BRUSHOBJ_pvAllocRbrush during the call. The target surface must be set by
 * then.
 */
#include "platform/engine/eng_brush.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/engine/eng_color.h"
#include "platform/engine/eng_halftone.h"
#include "platform/engine/eng_icm.h"
#include "platform/engine/eng_registry.h"
#include "plat/engine_builders.h"

namespace xleng {
namespace {

// 8 x 8 hatch patterns, one byte a row, bit 7 the leftmost pixel; 1 marks the hatch lines.
const BYTE kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Pixel x takes values[(x - orgX) mod pcx], so pcx must be above zero and values must hold pcx
// entries already in the destination depth.
void TileRow(BYTE* row, int bpp, LONG width, LONG orgX, LONG pcx, const ULONG* values) {
  if (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) {
    // Write one period then double it.
    LONG period = std::min(pcx, width);
    for (LONG x = 0; x < period; ++x) {
      // Subtracting in 64 bits keeps a distant origin from overflowing. A negative remainder moves
      // up one period: with pcx 8 and orgX 3, x = 0 gives -3 and then 5.
      LONG k = static_cast<LONG>((static_cast<std::int64_t>(x) - orgX) % pcx);
      if (k < 0) k += pcx;
      PutRowPixel(row, bpp, x, values[k]);
    }
    std::size_t done = static_cast<std::size_t>(period) * (bpp / 8);
    std::size_t total = static_cast<std::size_t>(width) * (bpp / 8);
    while (done < total) {
      // The copy reads only bytes already written, so the two ranges never overlap. For 20 pixels
      // at 32 bpp with a period of 8, done goes 32, 64, 80.
      std::size_t n = std::min(done, total - done);
      std::memcpy(row + done, row, n);
      done += n;
    }
    return;
  }
  // At lower depths a period may end inside a byte, so pixels are placed one at a time.
  for (LONG x = 0; x < width; ++x) {
    LONG k = static_cast<LONG>((static_cast<std::int64_t>(x) - orgX) % pcx);
    if (k < 0) k += pcx;
    PutRowPixel(row, bpp, x, values[k]);
  }
}

}  // namespace

EngBrush* BrushFromObject(BRUSHOBJ* pbo) { return RegGet<EngBrush>(pbo, Kind::Brush); }

void MakeSolidPattern(ULONG color, int dstBpp, LONG width, DevPattern& out) {
  out.bpp = dstBpp;
  // With cy = 1, DevPattern::Row returns this single row for every y, whatever the origin.
  out.cy = 1;
  out.orgY = 0;
  out.rowBytes = static_cast<std::size_t>(RowBytes(std::max<LONG>(width, 1), dstBpp));
  out.rows.assign(out.rowBytes, 0);
  ULONG v = color & PixelMask(dstBpp);
  TileRow(out.rows.data(), dstBpp, std::max<LONG>(width, 1), 0, 1, &v);
}

bool MakeDevPattern(BRUSHOBJ* pbo, const POINTL* pptlOrg, int dstBpp, LONG width, DevPattern& out) {
  if (!pbo) return false;
  EngBrush* b = BrushFromObject(pbo);
  if (!b || b->type == EngBrush::Type::Solid) {
    // 0xFFFFFFFF means that the brush has no solid colour, which leaves nothing to draw for an
    // object without an engine pattern.
    if (pbo->iSolidColor == 0xFFFFFFFFu) return false;
    MakeSolidPattern(pbo->iSolidColor, dstBpp, width, out);
    return true;
  }
  View pv;
  if (!b->pattern || !ViewOf(&b->pattern->so, pv)) return false;
  LONG orgX = pptlOrg ? pptlOrg->x : 0, orgY = pptlOrg ? pptlOrg->y : 0;
  width = std::max<LONG>(width, 1);
  out.bpp = dstBpp;
  out.cy = pv.cy;
  // Only the horizontal origin is baked into the rows; the vertical one is kept for
  // DevPattern::Row to apply.
  out.orgY = orgY;
  out.rowBytes = static_cast<std::size_t>(RowBytes(width, dstBpp));
  out.rows.assign(out.rowBytes * static_cast<std::size_t>(pv.cy), 0);
  Translator xl(b->xlate ? &b->xlate->xo : nullptr);
  std::vector<ULONG> values(static_cast<std::size_t>(pv.cx));
  for (LONG y = 0; y < pv.cy; ++y) {
    for (LONG x = 0; x < pv.cx; ++x) {
      ULONG raw = ReadPixel(pv, x, y);
      ULONG v;
      // Hatch bitmaps hold 0 on the lines, so a zero pixel selects the fore colour. Both colours
      // are used as they are, without the translation.
      if (b->type == EngBrush::Type::Hatch) v = raw ? b->back : b->fore;
      else v = xl(raw);
      values[static_cast<std::size_t>(x)] = v & PixelMask(dstBpp);
    }
    TileRow(out.rows.data() + static_cast<std::size_t>(y) * out.rowBytes, dstBpp, width, orgX, pv.cx, values.data());
  }
  return true;
}

bool MakeHatchMask(BRUSHOBJ* pbo, const POINTL* pptlOrg, LONG width, DevPattern& out) {
  EngBrush* b = BrushFromObject(pbo);
  View pv;
  if (!b || b->type != EngBrush::Type::Hatch || !b->pattern || !ViewOf(&b->pattern->so, pv)) return false;
  width = std::max<LONG>(width, 1);
  out.bpp = 1;
  out.cy = pv.cy;
  out.orgY = pptlOrg ? pptlOrg->y : 0;
  out.rowBytes = static_cast<std::size_t>(RowBytes(width, 1));
  out.rows.assign(out.rowBytes * static_cast<std::size_t>(pv.cy), 0);
  std::vector<ULONG> values(static_cast<std::size_t>(pv.cx));
  for (LONG y = 0; y < pv.cy; ++y) {
    // Inverts the stored hatch, whose lines are 0, so that the mask is 1 where the foreground mix
    // applies.
    for (LONG x = 0; x < pv.cx; ++x) values[static_cast<std::size_t>(x)] = ReadPixel(pv, x, y) ? 0 : 1;
    TileRow(out.rows.data() + static_cast<std::size_t>(y) * out.rowBytes, 1, width, pptlOrg ? pptlOrg->x : 0, pv.cx,
            values.data());
  }
  return true;
}

}  // namespace xleng

using namespace xleng;

namespace {

EngBrush* NewBrush() {
  auto* b = new (std::nothrow) EngBrush();
  if (!b) return nullptr;
  // Registration is what lets BrushFromObject recognise the object later, so each brush must pass
  // through here.
  RegAdd(b, Kind::Brush);
  // The transform is captured once, at creation; a later change of the current transform does not
  // reach this brush.
  if ((b->colorTransform = EngIcm_CurrentTransform()) != nullptr) b->bo.flColorType |= BR_DEVICE_ICM;
  return b;
}

// The hatch as the driver sees it: a 1-bit 8 x 8 pattern whose 0 pixels are the lines, with a
// translation of index 0 to the fore colour and 1 to the back colour.
bool MakeHatchPattern(EngBrush* b) {
  // The caller must have set hatch, fore and back. On failure it deletes the brush, which also
  // releases whatever was made here.
  b->pattern = NewBitmap(8, 8, BMF_1BPP, true);
  if (!b->pattern) return false;
  View v;
  ViewOf(&b->pattern->so, v);
  for (LONG y = 0; y < 8; ++y) v.Row(y)[0] = static_cast<BYTE>(~kHatch[b->hatch][y]);
  b->xlate = NewXlate(nullptr, nullptr);
  if (!b->xlate) return false;
  // NewXlate without palettes yields an identity translation. Unless this is cleared, Translator
  // would return the indices 0 and 1 instead of the two colours.
  b->xlate->identity = false;
  b->xlate->table = {b->fore, b->back};
  b->xlate->xo.flXlate = XO_TABLE;
  b->xlate->xo.cEntries = 2;
  // Points into the brush's own table, so the table must not be resized afterwards without setting
  // this again.
  b->xlate->xo.pulXlate = b->xlate->table.data();
  b->xlate->xo.iSrcType = PAL_INDEXED;
  return true;
}

// A pattern brush without its pattern yet, realised by the target's device.
EngBrush* NewPatternBrush(SURFOBJ* psoTarget) {
  EngBrush* b = NewBrush();
  if (!b) return nullptr;
  b->type = EngBrush::Type::Pattern;
  b->hatch = 0xFFFFFFFFu;
  // Marks the brush as not solid, the same value MakeDevPattern tests for.
  b->bo.iSolidColor = 0xFFFFFFFFu;
  b->target = psoTarget;
  return b;
}

}  // namespace

BRUSHOBJ* EngBld_SolidBrush(ULONG iSolidColor) {
  EngBrush* b = NewBrush();
  if (!b) return nullptr;
  b->bo.iSolidColor = iSolidColor;
  b->origColor = iSolidColor;
  return &b->bo;
}

BRUSHOBJ* EngBld_HalftoneBrush(ULONG rgb, SURFOBJ* psoTarget) {
  rgb &= 0xFFFFFFu;
  const EngPalette& palette = SurfacePalette(psoTarget);
  const bool twoColours = IsTwoColour(palette);
  const ULONG l0 = twoColours ? HalftoneLightness(palette.colors[0] & 0xFFFFFFu) : 0;
  const ULONG l1 = twoColours ? HalftoneLightness(palette.colors[1] & 0xFFFFFFu) : 0;
  const ULONG lo = std::min(l0, l1), hi = std::max(l0, l1), l = HalftoneLightness(rgb);
  // A colour the target holds, or one between two colours of the same lightness, stays solid.
  if (!twoColours || lo == hi || l <= lo || l >= hi) return EngBld_SolidBrush(PaletteFromRgb(palette, rgb));
  EngBrush* b = NewPatternBrush(psoTarget);
  if (!b) return nullptr;
  b->origColor = rgb;
  b->pattern = NewBitmap(8, 8, BMF_1BPP, true);
  View v;
  if (!b->pattern || !ViewOf(&b->pattern->so, v)) {
    EngBld_DeleteBrush(&b->bo);
    return nullptr;
  }
  // The pattern holds the target's own indices: no translation.
  for (LONG y = 0; y < 8; ++y) {
    BYTE* row = v.Row(y);
    row[0] = 0;
    // The leftmost pixel goes to bit 7, so index 1 at x = 2 sets 0x20.
    for (LONG x = 0; x < 8; ++x) row[0] = static_cast<BYTE>(row[0] | (HalftonedIndex(palette, rgb, x, y) << (7 - x)));
  }
  return &b->bo;
}

BRUSHOBJ* EngBld_PatternBrush(SURFOBJ* psoPattern, XLATEOBJ* pxlo, SURFOBJ* psoTarget) {
  View pv;
  if (!ViewOf(psoPattern, pv)) return nullptr;
  EngBrush* b = NewPatternBrush(psoTarget);
  if (!b) return nullptr;
  ULONG fmt = pv.format;
  // The brush keeps its own copy of the bits, so the caller's surface is not needed after this
  // call.
  b->pattern = NewBitmap(pv.cx, pv.cy, fmt, true);
  if (b->pattern) {
    View dv;
    ViewOf(&b->pattern->so, dv);
    // Copies row by row because the two bitmaps may have different strides.
    for (LONG y = 0; y < pv.cy; ++y) std::memcpy(dv.Row(y), pv.Row(y), static_cast<std::size_t>(RowBytes(pv.cx, pv.bpp)));
    if (EngSurface* src = SurfaceFromObject(psoPattern); src && src->palette)
      b->pattern->palette = std::make_unique<EngPalette>(*src->palette);
  }
  if (EngXlate* x = RegGet<EngXlate>(pxlo, Kind::Xlate)) {
    // Builds a separate translation from the same palettes, since the brush frees its own on
    // deletion and the caller still owns the one passed in.
    b->xlate = NewXlate(&x->src, &x->dst);
  } else if (pxlo && (pxlo->flXlate & XO_TABLE) && pxlo->pulXlate) {
    b->xlate = NewXlate(nullptr, nullptr);
    if (b->xlate) {
      b->xlate->identity = false;
      // A translation from elsewhere is known only by its table, so the entries are copied and
      // pulXlate is aimed at the copy.
      b->xlate->table.assign(pxlo->pulXlate, pxlo->pulXlate + pxlo->cEntries);
      b->xlate->xo.flXlate = XO_TABLE;
      b->xlate->xo.cEntries = pxlo->cEntries;
      b->xlate->xo.pulXlate = b->xlate->table.data();
    }
  }
  if (!b->pattern) {
    // Deleting the brush also releases a translation made above.
    EngBld_DeleteBrush(&b->bo);
    return nullptr;
  }
  return &b->bo;
}

BRUSHOBJ* EngBld_HatchBrush(ULONG iHatch, ULONG iForeColor, ULONG iBackColor, SURFOBJ* psoTarget) {
  // Must come before MakeHatchPattern, which uses the value as an index into kHatch.
  if (iHatch >= HS_DDI_MAX) return nullptr;
  EngBrush* b = NewBrush();
  if (!b) return nullptr;
  b->type = EngBrush::Type::Hatch;
  b->hatch = iHatch;
  b->fore = iForeColor;
  b->back = iBackColor;
  b->bo.iSolidColor = 0xFFFFFFFFu;
  b->target = psoTarget;
  if (!MakeHatchPattern(b)) {
    EngBld_DeleteBrush(&b->bo);
    return nullptr;
  }
  return &b->bo;
}

VOID EngBld_SetBrushTarget(BRUSHOBJ* pbo, SURFOBJ* psoTarget) {
  // The brush holds the surface without owning it, and BRUSHOBJ_pvGetRbrush later hands it to the
  // driver.
  if (EngBrush* b = BrushFromObject(pbo)) b->target = psoTarget;
}

VOID EngBld_DeleteBrush(BRUSHOBJ* pbo) {
  EngBrush* b = BrushFromObject(pbo);
  if (!b) return;
  // Leaves the registry first, so that the pointer is no longer found as a brush while its parts
  // are released.
  RegRemove(b);
  DeleteSurface(b->pattern);
  FreeXlate(b->xlate);
  // Frees only the block from BRUSHOBJ_pvAllocRbrush. Memory a driver put in pvRbrush by itself is
  // not touched.
  std::free(b->rbrush);
  delete b;
}

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  EngBrush* b = BrushFromObject(pbo);
  // Refuses empty requests and those above 64 MiB (64 << 20 = 67,108,864 bytes).
  if (!b || cj == 0 || cj > (64u << 20)) return nullptr;
  // The new zeroed block is obtained before the old one is freed, so a failed allocation leaves
  // the current realisation in place.
  void* p = std::calloc(1, cj);
  if (!p) return nullptr;
  std::free(b->rbrush);
  if (b->bo.pvRbrush == b->rbrush) b->bo.pvRbrush = nullptr;
  b->rbrush = p;
  return p;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (!pbo) return nullptr;
  // An existing realisation is returned at once, even for a brush object the engine did not
  // create.
  if (pbo->pvRbrush) return pbo->pvRbrush;
  EngBrush* b = BrushFromObject(pbo);
  if (!b || !b->target) return nullptr;
  PFN pfn = DriverFunctionForSurface(b->target, INDEX_DrvRealizeBrush);
  PFN_DrvRealizeBrush realize;
  static_assert(sizeof(realize) == sizeof(pfn));
  // Copies the bits of the generic function pointer into the typed one; the assertion above
  // ensures that the sizes match.
  std::memcpy(&realize, &pfn, sizeof(pfn));
  if (!realize) return nullptr;
  SURFOBJ* pattern = b->pattern ? &b->pattern->so : nullptr;
  XLATEOBJ* xlo = b->xlate ? &b->xlate->xo : nullptr;
  ULONG iHatch = b->type == EngBrush::Type::Hatch ? b->hatch : 0xFFFFFFFFu;
  if (!realize(pbo, b->target, pattern, nullptr, xlo, iHatch)) return nullptr;
  // A driver may set pvRbrush itself. If it only allocated, the block it was given becomes the
  // realisation; if it did neither, the result is null despite success.
  if (!pbo->pvRbrush) pbo->pvRbrush = b->rbrush;
  return pbo->pvRbrush;
}

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  if (!pbo) return 0xFFFFFFFFu;
  EngBrush* b = BrushFromObject(pbo);
  if (!b) return pbo->iSolidColor;
  // Pattern and hatch brushes have no single colour, so they report 0xFFFFFFFF.
  return b->type == EngBrush::Type::Solid ? b->origColor : 0xFFFFFFFFu;
}

HANDLE BRUSHOBJ_hGetColorTransform(BRUSHOBJ* pbo) {
  EngBrush* b = pbo != nullptr ? BrushFromObject(pbo) : nullptr;
  return b != nullptr ? b->colorTransform : nullptr;
}
