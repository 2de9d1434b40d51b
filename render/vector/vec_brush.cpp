// Colours of brushes, the selection of pens and brushes in the PDL module (with the emulation of
// transparent hatches), the selection of the clip, and the filling of areas with a brush or a
// solid colour.
#include <cstring>

#include "contracts/device/realized_brush.h"
#include "contracts/rop3.h"
#include "contracts/services/clip_rect_list.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "render/vector/vec_layer.h"

namespace {

// Turns GDI brushes into primitive calls of the PDL module and paints rectangles or clip areas
// with them. Where the module has the clip capabilities, an area fill classifies its area, sets
// the clip, and hands Vec_SelectBrush a draw callback that runs once for each pass the brush
// takes. Emulated hatches depend on that callback, because the same area is drawn twice with
// different raster operations. Without a callback the brush is merely defined, and the caller must
// set the raster operation and draw. The colour lookups share kNotSolid to say that a brush has no
// single colour.
constexpr ULONG kNotSolid = 0xFFFFFFFF;
constexpr ULONG kMonoTable[2] = {0x000000, 0xFFFFFF};

bool IsMono(PDEV* pdev) { return pdev->bColor == 0; }

// Any index other than 0 counts as white, so a value above 1 cannot read past the two entries.
ULONG MonoEntry(ULONG index) { return index == 0 ? kMonoTable[0] : kMonoTable[1]; }

// Answers null when the service or the brush is missing. Callers here ask only after
// Vec_GetBrushColor has answered kNotSolid, so solid brushes are not realised.
const DDI_RealizedBrush* Realized(PDEV* pdev, BRUSHOBJ* pbo) {
  auto get = pdev->services.svc.pfnGetRealizedBrush;
  return get != nullptr && pbo != nullptr ? static_cast<const DDI_RealizedBrush*>(get(pdev, pbo)) : nullptr;
}

// The colour table lies inside the realised brush's own block, so the pointer lasts no longer than
// rb. Check colorCount before reading through it.
const ULONG* BrushColours(const DDI_RealizedBrush* rb) {
  return reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(rb) + rb->colorTableOffset);
}

// Styles 0..5 are the engine's hatches; every other value is a pattern.
bool IsHatch(const DDI_RealizedBrush* rb) { return rb->hatch <= 5; }

// The three mode bits are adjacent, for pens from 0x10 and for brushes from 0x100, and the lowest
// one set wins. VEC_MODULE_CAPS holds 0x40 and 0x400, which gives mode 2 for both. With no bit
// set, mode 3 draws the hatch as a pattern bitmap.
DWORD HatchMode(FLONG caps, bool pen) {
  const FLONG mode0 = pen ? VEC_CAP_PEN_HATCH_MODE0 : VEC_CAP_BRUSH_HATCH_MODE0;
  if ((caps & mode0) != 0) return 0;
  if ((caps & (mode0 << 1)) != 0) return 1;
  if ((caps & (mode0 << 2)) != 0) return 2;
  return 3;
}

// Formats outside the uncompressed 1 to 32 bit range are passed on as 0.
DWORD FormatCode(ULONG bmf) { return bmf >= BMF_1BPP && bmf <= BMF_32BPP ? bmf : 0; }

// Binds one selection to the pen or the brush primitives, so that the hatch logic is written once
// for both. It owns the colour transform and releases it when it goes out of scope, which covers
// early returns too. A primitive the module lacks answers FALSE.
struct Selection {
  PDEV* pdev;
  bool pen;
  ColourTransformHandle colorObject;

  BOOL NoBrush() const {
    auto fn = Vec_Prim<BOOL (*)(PDEV*)>(pdev, pen ? PRIM_NO_PEN : PRIM_BRUSH_BLACK);
    return fn != nullptr ? fn(pdev) : FALSE;
  }
  BOOL Solid(ULONG color) const {
    auto fn = Vec_Prim<BOOL (*)(PDEV*, ULONG, PVOID)>(pdev, pen ? PRIM_PEN_COLOR : PRIM_BRUSH_COLOR);
    return fn != nullptr ? fn(pdev, color, colorObject) : FALSE;
  }
  BOOL Hatch(ULONG style, ULONG fg, ULONG bg) const {
    auto fn = Vec_Prim<BOOL (*)(PDEV*, ULONG, ULONG, ULONG, PVOID)>(pdev, pen ? PRIM_PEN_HATCH : PRIM_BRUSH_HATCH);
    return fn != nullptr ? fn(pdev, style, fg, bg, colorObject) : FALSE;
  }
  // The realised brush as a pattern bitmap; `colors` (two entries) replaces its colour table.
  BOOL Pattern(const DDI_RealizedBrush* rb, const ULONG* colors, ULONG count) const {
    auto fn =
        Vec_Prim<BOOL (*)(PDEV*, const PatternBitmapRecord*, PVOID)>(pdev, pen ? PRIM_PEN_PATTERN : PRIM_BRUSH_PATTERN);
    if (fn == nullptr) return FALSE;
    BYTE palette[8] = {};
    // Any other number of colours sends the pattern without a palette.
    const ULONG entries = count == 2 ? 2 : 0;
    // Each colour is written low byte first and its fourth byte stays zero: 0x332211 becomes 11 22
    // 33 00.
    for (ULONG i = 0; i < entries; ++i) {
      palette[4 * i] = static_cast<BYTE>(colors[i]);
      palette[4 * i + 1] = static_cast<BYTE>(colors[i] >> 8);
      palette[4 * i + 2] = static_cast<BYTE>(colors[i] >> 16);
    }
    PatternBitmapRecord record{};
    record.width = rb->width;
    record.height = rb->height;
    record.format = FormatCode(rb->format);
    // The rows are stored as the pattern held them: top row first when the stride is positive.
    record.flags = rb->rowDelta >= 0 ? kPatternTopDown : 0;
    record.bits = reinterpret_cast<const BYTE*>(rb) + kRealizedBrushBitsOffset;
    record.paletteCount = entries;
    // The palette is a local array, so the pointer is valid only during the primitive call below.
    record.palette = entries != 0 ? palette : nullptr;
    return fn(pdev, &record, colorObject);
  }
};

// Runs after the brush is defined and sets the raster operation just before drawing. A mix outside
// 1..16 is treated as R2_COPYPEN. A transparent copy takes the module's default operation instead
// of an explicit one, so bkMode must be final by the time this is called.
BOOL SetMixAndDraw(PDEV* pdev, LONG mix, DWORD bkMode, DWORD paintType, PVOID context, PFN_VecDraw callback) {
  if (mix < 1 || mix > 16) mix = R2_COPYPEN;
  if (mix == R2_COPYPEN && bkMode == VEC_BK_TRANSPARENT) {
    VecP_SetRopDefault(pdev, 1);
  } else {
    VecP_SetRop2(pdev, mix);
  }
  return callback(pdev, paintType, context);
}

// Borrows the caller's rectangle. The callback runs inside Vec_SelectBrush, so a local of the
// calling function lives long enough.
struct RectContext {
  const RECTL* rect;
};
BOOL DrawRectCallback(PDEV* pdev, DWORD paintType, PVOID context) {
  return Vec_DrawRect(pdev, static_cast<RectContext*>(context)->rect, paintType);
}

struct ClipFillContext {
  CLIPOBJ* pco;
  RECTL* rect;
};
BOOL FillRectsCallback(PDEV* pdev, DWORD /*paintType*/, PVOID context) {
  auto* c = static_cast<ClipFillContext*>(context);
  return Vec_FillRects(pdev, c->pco, c->rect);
}

BOOL PaintCallback(PDEV* pdev, DWORD paintType, PVOID /*context*/) { return VecP_PaintPath(pdev, paintType); }

// Writes a rectangle of the clip, cut to the area's rectangle when one limits it.
BOOL WriteClipRect(PDEV* pdev, RECTL r, const RECTL* limit) {
  RectNormalize(&r);
  // A rectangle wholly outside the limit counts as success, since there is nothing to write.
  if (limit != nullptr && !RectIntersect(&r, limit)) return TRUE;
  return Vec_DrawRect(pdev, &r, PT_FILL);
}

// A clip whose outline the engine cannot give is filled by its rectangles instead.
BOOL FillClipOutline(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl, bool* painted) {
  *painted = false;
  GDIIF gdi = Vec_Gdi(pdev);
  PATHOBJ* outline = gdi != nullptr ? gdi->entries.pfnCLIPOBJ_ppoGetPath(gdi, pco) : nullptr;
  if (outline == nullptr) return Vec_FillRects(pdev, pco, prcl);
  // The flag reports that the outline was sent; the caller still has to paint it. When it stays
  // false, the return value is the final result of the rectangle fill or of the failed send.
  BOOL result = VecP_SendPath(pdev, outline);
  *painted = result != FALSE;
  gdi->entries.pfnEngDeletePath(gdi, outline);
  return result;
}

}  // namespace

// A raster operation for which MixOfRop3 answers 0 is drawn as a plain copy.
LONG Vec_Rop3ToMix(DWORD rop3) {
  const DWORD mix = MixOfRop3(rop3);
  return mix != 0 ? static_cast<LONG>(mix) : R2_COPYPEN;
}

ULONG Vec_GetBrushColor(PDEV* pdev, BRUSHOBJ* pbo) {
  if (pbo == nullptr) return kNotSolid;
  if (IsMono(pdev)) {
    if ((pdev->DevInfo.flGraphicsCaps & GCAPS_ARBRUSHTEXT) != 0) {
      const ULONG color = BRUSHOBJ_ulGetBrushColor(pbo);
      // The brush still has a solid index although the engine gave no colour for it, so the index
      // picks black or white.
      if (color == kNotSolid && pbo->iSolidColor != kNotSolid) return MonoEntry(pbo->iSolidColor);
      return color;
    }
    return pbo->iSolidColor == kNotSolid ? kNotSolid : MonoEntry(pbo->iSolidColor);
  }
  const ULONG color = pbo->iSolidColor;
  // Forced black keeps pure white and turns every other solid colour to 0, so 0x0000FF becomes
  // black. The top byte is masked off before the comparison.
  if (color != kNotSolid && pdev->bForceBlack != 0) return (color & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFF : 0;
  return color;
}

// Never answers kNotSolid: text with a patterned brush is drawn black. On a mono device with
// GCAPS_ARBRUSHTEXT, anything but white becomes black as well.
ULONG Vec_GetTextBrushColor(PDEV* pdev, BRUSHOBJ* pbo) {
  const ULONG color = Vec_GetBrushColor(pdev, pbo);
  if (color == kNotSolid) return 0;
  if (IsMono(pdev) && (pdev->DevInfo.flGraphicsCaps & GCAPS_ARBRUSHTEXT) != 0 && (color & 0xFFFFFF) != 0xFFFFFF) {
    return 0;
  }
  return color;
}

// Defines the pen or brush and, when a callback is given, draws with it. The choice runs from no
// brush to solid colour, pattern and hatch. Hatches may need a first pass drawn here, after which
// finish draws the last one.
BOOL Vec_SelectBrush(PDEV* pdev, BRUSHOBJ* pbo, POINTL* /*pptlBrush*/, DWORD paintType, DWORD bkMode, LONG mix,
                     PVOID context, PFN_VecDraw callback) {
  if (bkMode != VEC_BK_TRANSPARENT && bkMode != VEC_BK_OPAQUE) bkMode = VEC_BK_OPAQUE;
  Selection sel{pdev, paintType == PT_STROKE, {}};
  BOOL result = TRUE;
  // Captures by reference, so changes to mix and bkMode made further down apply to the final pass.
  auto finish = [&](BOOL selected) -> BOOL {
    // The brush's colours are defined; the drawing that follows runs without its transform.
    sel.colorObject.Reset();
    // A pen or brush the module could not define is not painted with.
    if (!selected) return FALSE;
    if (callback == nullptr) return TRUE;
    return SetMixAndDraw(pdev, mix, bkMode, paintType, context, callback);
  };
  if (pbo == nullptr) return finish(sel.NoBrush());
  // The colours that follow are converted for this brush.
  sel.colorObject.Reset(Vec_ColourTransformForBrush(pdev, pbo));
  const ULONG color = Vec_GetBrushColor(pdev, pbo);
  if (color != kNotSolid) {
    bkMode = VEC_BK_OPAQUE;
    return finish(sel.Solid(color));
  }
  // The result of these four operations does not depend on the brush colour, so the brush need not
  // be realised.
  if (mix == R2_BLACK || mix == R2_NOT || mix == R2_NOP || mix == R2_WHITE) return finish(sel.NoBrush());
  const DDI_RealizedBrush* rb = Realized(pdev, pbo);
  if (rb == nullptr) return FALSE;
  const ULONG* colors = rb->colorCount != 0 ? BrushColours(rb) : nullptr;
  const bool twoColours = rb->colorCount == 2;
  if (!IsHatch(rb)) {
    bkMode = VEC_BK_OPAQUE;
    return finish(sel.Pattern(rb, colors, rb->colorCount));
  }
  const ULONG style = rb->hatch;
  // Entry 1 of the table is the line colour and entry 0 the background. With any other colour
  // count both stay kNotSolid.
  const ULONG fg = twoColours ? colors[1] : kNotSolid;
  const ULONG bg = twoColours ? colors[0] : kNotSolid;
  const bool opaque = bkMode == VEC_BK_OPAQUE;
  switch (HatchMode(Vec_Caps(pdev), sel.pen)) {
    case 0:
      // The module can leave the gaps open itself: a background of kNotSolid asks for a
      // transparent hatch.
      result = !twoColours ? sel.Hatch(style, kNotSolid, kNotSolid) : sel.Hatch(style, fg, opaque ? bg : kNotSolid);
      break;
    case 1:
      // The module draws just the lines in this mode. An opaque hatch therefore first paints the
      // area solid in the background colour, then draws the lines over it.
      if (twoColours && opaque && mix == R2_COPYPEN && callback != nullptr) {
        // This pass runs while the colour transform is still held, because the next selection
        // converts its colour with it.
        if (!sel.Solid(bg) || !SetMixAndDraw(pdev, R2_COPYPEN, VEC_BK_OPAQUE, paintType, context, callback)) {
          return finish(FALSE);
        }
        // The last pass must leave the gaps alone, or it would paint over the background just laid
        // down.
        bkMode = VEC_BK_TRANSPARENT;
      }
      result = twoColours ? sel.Hatch(style, fg, kNotSolid) : sel.Hatch(style, kNotSolid, kNotSolid);
      break;
    case 2:
      if (opaque || callback == nullptr) {
        result = sel.Hatch(style, fg, bg);
      } else {
        // Clear the hatch lines, then merge the colour into them.
        if (!sel.Hatch(style, 0x000000, 0xFFFFFF) ||
            !SetMixAndDraw(pdev, R2_MASKPEN, VEC_BK_OPAQUE, paintType, context, callback)) {
          return finish(FALSE);
        }
        // The first pass ANDs with black lines on white, the second ORs with coloured lines on
        // black. Over 0x808080 with foreground 0x0000FF, a line pixel goes to 0 and then to
        // 0x0000FF, while a gap pixel stays 0x808080 through both. The order matters: merging
        // first would have its colour cleared by the mask.
        result = sel.Hatch(style, fg, 0x000000);
        mix = R2_MERGEPEN;
      }
      bkMode = VEC_BK_OPAQUE;
      break;
    default:
      if (opaque || callback == nullptr) {
        result = sel.Pattern(rb, colors, rb->colorCount);
      } else {
        // Same two passes as in mode 2, made by swapping the palette of one bitmap: index 0 is the
        // gaps and index 1 the lines.
        const ULONG clear[2] = {0xFFFFFF, 0x000000};
        if (!sel.Pattern(rb, clear, 2) ||
            !SetMixAndDraw(pdev, R2_MASKPEN, VEC_BK_OPAQUE, paintType, context, callback)) {
          return finish(FALSE);
        }
        const ULONG merge[2] = {0x000000, fg};
        result = sel.Pattern(rb, merge, 2);
        mix = R2_MERGEPEN;
      }
      bkMode = VEC_BK_OPAQUE;
      break;
  }
  return finish(result);
}

// Defines the pen without drawing. The mix of 0 is never used, because a null callback skips
// SetMixAndDraw.
BOOL Vec_SelectPen(PDEV* pdev, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD bkMode) {
  pdev->Drawing.dwPaintType = PT_STROKE;
  return Vec_SelectBrush(pdev, pbo, pptlBrush, PT_STROKE, bkMode, 0, nullptr, nullptr);
}

BOOL Vec_SelectFillBrush(PDEV* pdev, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD bkMode) {
  pdev->Drawing.dwPaintType = PT_FILL;
  return Vec_SelectBrush(pdev, pbo, pptlBrush, PT_FILL, bkMode, 0, nullptr, nullptr);
}

// Tells whether Vec_SelectBrush would need more than one pass for this hatch, so that a caller can
// avoid painting stroke and fill together.
BOOL Vec_NeedsHatchPasses(PDEV* pdev, BRUSHOBJ* pbo, DWORD paintType, DWORD bkMode) {
  if (pbo == nullptr) return FALSE;
  const FLONG caps = Vec_Caps(pdev);
  const bool opaque = bkMode == VEC_BK_OPAQUE;
  // The brush bits sit four places above the pen bits: 0x40 for pens becomes 0x400 for brushes.
  const FLONG shift = paintType == PT_STROKE ? 0 : 4;
  const bool candidate = ((caps & (VEC_CAP_PEN_HATCH_MODE1 << shift)) != 0 && opaque) ||
                         ((caps & (VEC_CAP_PEN_HATCH_MODE2 << shift)) != 0 && !opaque) ||
                         ((caps & (VEC_CAP_PEN_HATCH_PASSES << shift)) != 0 && !opaque);
  if (!candidate || Vec_GetBrushColor(pdev, pbo) != kNotSolid) return FALSE;
  const DDI_RealizedBrush* rb = Realized(pdev, pbo);
  return rb != nullptr && IsHatch(rb);
}

BOOL Vec_IsPatternBrush(PDEV* pdev, BRUSHOBJ* pbo) {
  if (pbo == nullptr || Vec_GetBrushColor(pdev, pbo) != kNotSolid) return FALSE;
  const DDI_RealizedBrush* rb = Realized(pdev, pbo);
  return rb != nullptr && !IsHatch(rb);
}

// The return value and the visibility flag answer different questions. FALSE means the clip could
// not be set, and the caller must cut the drawing itself. TRUE with the flag cleared means there
// is nothing to draw.
BOOL Vec_SelectClip(PDEV* pdev, CLIPOBJ* pco, RECTL* prclDraw, RECTL* prclClip, BOOL* pbVisible) {
  BOOL visible = TRUE;
  BOOL* out = pbVisible != nullptr ? pbVisible : &visible;
  *out = TRUE;
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return VecP_ResetClip(pdev), TRUE;
  if (pco->iDComplexity == DC_RECT) {
    RECTL r = pco->rclBounds;
    RectNormalize(&r);
    if (prclClip != nullptr) *prclClip = r;
    if (r.left == r.right || r.top == r.bottom) {
      *out = FALSE;
      return TRUE;
    }
    if (prclDraw != nullptr) {
      RECTL d = *prclDraw;
      RectNormalize(&d);
      if (r.left > d.right || r.top > d.bottom || r.right < d.left || r.bottom < d.top) {
        *out = FALSE;
        return TRUE;
      }
      // A clip that lies outside the drawing on all four sides cuts nothing and is dropped. The
      // comparison is strict: for a drawing from 10 to 20, a clip from 9 to 21 is dropped, but one
      // from 10 to 21 is set.
      if (r.left < d.left && r.top < d.top && r.right > d.right && r.bottom > d.bottom) {
        VecP_ResetClip(pdev);
        return TRUE;
      }
    }
    VecP_SetClipRect(pdev, &r);
    return TRUE;
  }
  if (pco->iDComplexity == DC_COMPLEX && (Vec_Caps(pdev) & VEC_CAP_CLIP_REGION) != 0) {
    auto region = Vec_Prim<BOOL (*)(PDEV*, CLIPOBJ*, const RECTL*, RECTL*, BOOL*)>(pdev, PRIM_CLIP_TO_PATH);
    return region != nullptr ? region(pdev, pco, prclDraw, prclClip, out) : FALSE;
  }
  return FALSE;
}

// Answers 0 for a rectangle cut by a complex clip, 1 for the plain rectangle in prclOut, 2 for the
// whole clip region, and 3 for nothing to fill.
DWORD Vec_ClassifyArea(CLIPOBJ* pco, const RECTL* prcl, RECTL* prclOut) {
  if (pco == nullptr) {
    if (prcl == nullptr) return 3;
    *prclOut = *prcl;
    RectNormalize(prclOut);
    return 1;
  }
  RECTL bounds = pco->rclBounds;
  RectNormalize(&bounds);
  if (prcl != nullptr) {
    *prclOut = *prcl;
    RectNormalize(prclOut);
    if (pco->iDComplexity == DC_RECT) return RectIntersect(prclOut, &bounds) ? 1 : 3;
    // When the clip's bounds lie inside the rectangle, the rectangle no longer limits anything.
    // Bounds 10..50 in a rectangle 0..100 give 2; a rectangle 0..30 gives 0.
    if (pco->iDComplexity == DC_COMPLEX) return RectContains(&bounds, prclOut) ? 2 : 0;
    return 1;
  }
  if (pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) {
    *prclOut = bounds;
    return 1;
  }
  return pco->iDComplexity == DC_COMPLEX ? 2 : 3;
}

BOOL Vec_FillRects(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl) {
  RECTL area{};
  const DWORD kind = Vec_ClassifyArea(pco, prcl, &area);
  if (kind == 1) return Vec_DrawRect(pdev, &area, PT_FILL);
  if (kind == 3) return TRUE;
  if (kind != 0 && kind != 2) return FALSE;
  // Only kind 0 still needs each clip rectangle cut to the area.
  const RECTL* limit = kind == 0 ? &area : nullptr;
  BOOL result = TRUE;
  if (ClipRectList* list = Vec_ClipList(pdev)) {
    if (list->entries.pfnSetClip(list, pco, &pco->rclBounds, CLIP_MERGE_VERTICAL)) {
      const ULONG count = list->entries.pfnGetCount(list);
      const RECTL* rects = list->entries.pfnGetRects(list);
      for (ULONG i = 0; i < count && rects != nullptr; ++i) {
        if (!WriteClipRect(pdev, rects[i], limit)) result = FALSE;
      }
      // Detaches the clip from the list, which the device keeps for later fills. The count and
      // rectangles must be used up before this.
      list->entries.pfnSetClip(list, nullptr, nullptr, CLIP_MERGE_VERTICAL);
      return result;
    }
  }
  GDIIF gdi = Vec_Gdi(pdev);
  if (gdi == nullptr) return FALSE;
  gdi->entries.pfnCLIPOBJ_cEnumStart(gdi, pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  // The enumeration may deliver its last rectangle together with FALSE, so the rectangle is
  // written before the loop tests for more.
  for (BOOL more = TRUE; more;) {
    struct {
      ULONG c;
      RECTL arcl[1];
    } one{};
    more = gdi->entries.pfnCLIPOBJ_bEnum(gdi, pco, sizeof(one), reinterpret_cast<ULONG*>(&one));
    if (one.c == static_cast<ULONG>(-1)) return FALSE;
    for (ULONG i = 0; i < one.c && i < 1; ++i) {
      if (!WriteClipRect(pdev, one.arcl[i], limit)) result = FALSE;
    }
  }
  return result;
}

BOOL Vec_FillArea(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD bkMode, LONG mix) {
  const FLONG caps = Vec_Caps(pdev);
  pdev->Drawing.dwPaintType = PT_FILL;
  ClipFillContext fill{pco, prcl};
  // Without both clip capabilities, or for an XOR fill the module refuses, the area is drawn as
  // clip rectangles. The module's own clip is reset first, since the rectangles already carry it.
  if ((caps & VEC_CAP_CLIP_REGION) == 0 || (caps & VEC_CAP_CLIP_OUTLINE) == 0 ||
      (mix == R2_XORPEN && (caps & VEC_CAP_NO_XOR_FILL) != 0)) {
    VecP_ResetClip(pdev);
    return Vec_SelectBrush(pdev, pbo, pptlBrush, PT_FILL, bkMode, mix, &fill, FillRectsCallback);
  }
  RECTL area{};
  switch (Vec_ClassifyArea(pco, prcl, &area)) {
    case 0: {
      BOOL visible = TRUE;
      if (!Vec_SelectClip(pdev, pco, &area, nullptr, &visible)) {
        VecP_ResetClip(pdev);
        ClipFillContext limited{pco, &area};
        return Vec_SelectBrush(pdev, pbo, pptlBrush, PT_FILL, bkMode, mix, &limited, FillRectsCallback);
      }
      if (!visible) return TRUE;
      RectContext rect{&area};
      return Vec_SelectBrush(pdev, pbo, pptlBrush, PT_FILL, bkMode, mix, &rect, DrawRectCallback);
    }
    case 1: {
      VecP_ResetClip(pdev);
      RectContext rect{&area};
      return Vec_SelectBrush(pdev, pbo, pptlBrush, PT_FILL, bkMode, mix, &rect, DrawRectCallback);
    }
    case 2: {
      VecP_ResetClip(pdev);
      GDIIF gdi = Vec_Gdi(pdev);
      PATHOBJ* outline = gdi != nullptr ? gdi->entries.pfnCLIPOBJ_ppoGetPath(gdi, pco) : nullptr;
      if (outline == nullptr) {
        return Vec_SelectBrush(pdev, pbo, pptlBrush, PT_FILL, bkMode, mix, &fill, FillRectsCallback);
      }
      BOOL result = VecP_SendPath(pdev, outline);
      // The outline is already sent, so the callback only paints it. The outline is deleted below
      // whether or not this succeeds.
      if (result) result = Vec_SelectBrush(pdev, pbo, pptlBrush, PT_FILL, bkMode, mix, nullptr, PaintCallback);
      gdi->entries.pfnEngDeletePath(gdi, outline);
      return result;
    }
    default: return TRUE;
  }
}

// Like Vec_FillArea, for a colour that is already known. The colour object stays the caller's and
// is not released here.
BOOL Vec_FillAreaSolid(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl, ULONG color, PVOID colorObject, LONG mix) {
  pdev->Drawing.dwPaintType = PT_FILL;
  auto solid = [&]() {
    auto fn = Vec_Prim<BOOL (*)(PDEV*, ULONG, PVOID)>(pdev, PRIM_BRUSH_COLOR);
    const BOOL ok = fn != nullptr && fn(pdev, color, colorObject);
    VecP_SetRop2(pdev, mix);
    return ok;
  };
  const FLONG caps = Vec_Caps(pdev);
  if ((caps & VEC_CAP_CLIP_REGION) == 0 || (caps & VEC_CAP_CLIP_OUTLINE) == 0 ||
      (mix == R2_XORPEN && (caps & VEC_CAP_NO_XOR_FILL) != 0)) {
    VecP_ResetClip(pdev);
    return solid() && Vec_FillRects(pdev, pco, prcl);
  }
  RECTL area{};
  switch (Vec_ClassifyArea(pco, prcl, &area)) {
    case 0: {
      BOOL visible = TRUE;
      if (!Vec_SelectClip(pdev, pco, &area, nullptr, &visible)) {
        VecP_ResetClip(pdev);
        return solid() && Vec_FillRects(pdev, pco, &area);
      }
      if (!visible) return TRUE;
      return solid() && Vec_DrawRect(pdev, &area, PT_FILL);
    }
    case 1: VecP_ResetClip(pdev); return solid() && Vec_DrawRect(pdev, &area, PT_FILL);
    case 2: {
      VecP_ResetClip(pdev);
      // The colour comes before the outline, because FillClipOutline may fall back to drawing
      // rectangles at once.
      if (!solid()) return FALSE;
      bool painted = false;
      const BOOL sent = FillClipOutline(pdev, pco, prcl, &painted);
      return painted ? VecP_PaintPath(pdev, PT_FILL) : sent;
    }
    case 3: return TRUE;
    default: return FALSE;
  }
}

BOOL Vec_FillOpaqueRect(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush) {
  if (!Vec_SelectFillBrush(pdev, pbo, pptlBrush, VEC_BK_OPAQUE)) return FALSE;
  // The selection above has no callback and sets no raster operation, so it is set here.
  VecP_SetRop2(pdev, R2_COPYPEN);
  // With region support pco is not consulted, and the drawing is cut by whatever clip was selected
  // before.
  if ((Vec_Caps(pdev) & VEC_CAP_CLIP_REGION) != 0) return Vec_DrawRect(pdev, prcl, PT_FILL);
  return Vec_FillRects(pdev, pco, prcl);
}
