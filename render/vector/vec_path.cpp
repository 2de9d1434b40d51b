// The engine's path calls on the vector path: a path becomes one shape primitive where it can,
// else the whole path is sent and painted; clips the module cannot express are cut by the
// engine (cosmetic lines) or scan-converted into rectangles (fills).
#include "render/geometry/page_transform_services.h"
#include "render/geometry/scan_conversion_object.h"
#include "contracts/device/realized_brush.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "render/vector/vec_layer.h"

namespace {

// Draws the engine's stroke, fill and paint calls as vector output. A path call records itself,
// reads the path's bounds, tries to classify the path as one shape and settles the clip. It then
// selects the brush with a callback that draws the shape or paints the path sent before.
// Foreground and background mixes are unpacked from one MIX value and handed to Vec_SelectBrush
// separately. Scope objects free the shape and restore the call record on every return. FALSE
// means the call was not completed here, while TRUE can also mean that nothing had to be drawn.
constexpr DWORD kDdiStrokePath = 14;
constexpr DWORD kDdiFillPath = 15;
constexpr DWORD kDdiStrokeAndFillPath = 16;
constexpr DWORD kDdiPaint = 17;
constexpr ULONG kQueryEscSupport = 8;
constexpr ULONG kPostScriptPassthrough = 4115;
constexpr ULONG kClipLineRuns = 256;

LONG ForegroundMix(MIX mix) { return static_cast<LONG>(mix & 0x1F); }
// The background mix sits in bits 8 to 12, the foreground mix in bits 0 to 4. A mix of 0x0D0D is
// an opaque copy; 0x0B0D has R2_NOP as background and is transparent.
DWORD BackgroundMode(MIX mix) { return ((mix >> 8) & 0x1F) == R2_NOP ? VEC_BK_TRANSPARENT : VEC_BK_OPAQUE; }

using PFN_PdlEscape = ULONG (*)(PDEV*, SURFOBJ*, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// An R2_NOP fill draws only for a module that passes PostScript through.
BOOL MixAllowsOutput(PDEV* pdev, MIX mix, SURFOBJ* pso) {
  if (ForegroundMix(mix) != R2_NOP) return TRUE;
  auto escape = reinterpret_cast<PFN_PdlEscape>(reinterpret_cast<void (*)()>(pdev->pfnPdlHook.pfnEscape));
  if (escape == nullptr) return FALSE;
  // Asks the escape hook whether it supports the passthrough escape; only an answer of exactly 1
  // lets the fill go on.
  ULONG query = kPostScriptPassthrough;
  auto* original = RndXf_Original(pdev, pso);
  return escape(pdev, original, kQueryEscSupport, sizeof(query), &query, 0, nullptr) == 1;
}

BOOL SelectClipForBounds(PDEV* pdev, const RECTFX* bounds, CLIPOBJ* pco, BOOL* visible) {
  // Shifting by 4 drops the fraction of the 28.4 bounds and rounds down, so 40 (2.5 pixels)
  // becomes 2.
  RECTL r{bounds->xLeft >> 4, bounds->yTop >> 4, bounds->xRight >> 4, bounds->yBottom >> 4};
  return Vec_SelectClip(pdev, pco, &r, nullptr, visible);
}

BOOL ShapeCallback(PDEV* pdev, DWORD paintType, PVOID context) {
  return Vec_DrawShape(pdev, static_cast<VecShape*>(context), paintType);
}
BOOL PaintCallback(PDEV* pdev, DWORD paintType, PVOID /*context*/) { return VecP_PaintPath(pdev, paintType); }

// Carries what the scan conversion needs through the untyped callback argument. The pointers are
// borrowed for the duration of the brush selection.
struct RectFillContext {
  PATHOBJ* ppo;
  CLIPOBJ* pco;
  FLONG flOptions;
};
BOOL RectFillCallback(PDEV* pdev, DWORD /*paintType*/, PVOID context) {
  auto* c = static_cast<RectFillContext*>(context);
  return Vec_FillPathByRects(pdev, c->ppo, c->pco, c->flOptions);
}

// Stores the paint type in the device before selecting, then splits the mix for Vec_SelectBrush.
// The callback may run twice when a hatch is emulated.
BOOL SelectWithCallback(PDEV* pdev, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD paintType, MIX mix, PVOID context,
                        PFN_VecDraw callback) {
  pdev->Drawing.dwPaintType = paintType;
  return Vec_SelectBrush(pdev, pbo, pptlBrush, paintType, BackgroundMode(mix), ForegroundMix(mix), context, callback);
}

RECTFX Bounds(PDEV* pdev, PATHOBJ* ppo) {
  RECTFX fx{};
  if (GDIIF gdi = Vec_Gdi(pdev)) gdi->entries.pfnPATHOBJ_vGetBounds(gdi, ppo, &fx);
  return fx;
}

LONG Normalize28(RECTFX r, RECTL* out) {
  *out = {r.xLeft, r.yTop, r.xRight, r.yBottom};
  return static_cast<LONG>(RectNormalize(out));
}

// 0 go on and select the clip, 1 paint the (clipped) shape, 2 paint the clip outline, 3 nothing.
DWORD FitShapeToClip(VecShape* shape, CLIPOBJ* pco, PDEV* pdev) {
  // A straight line encloses no area, so a fill has nothing to paint.
  if (shape->iKind == VEC_SHAPE_LINE) return 3;
  if (pco == nullptr) return 0;
  // The clip is in whole pixels and the shape in 28.4 units. Multiplying by 16 puts both on one
  // scale, so pixel 10 becomes 160.
  RECTL clip{pco->rclBounds.left * 16, pco->rclBounds.top * 16, pco->rclBounds.right * 16, pco->rclBounds.bottom * 16};
  RectNormalize(&clip);
  if (shape->iKind == VEC_SHAPE_RECT && shape->pptfx != nullptr) {
    if (pco->iDComplexity == DC_RECT) {
      // Points 0 and 2 are opposite corners of the rectangle, in either order, hence the
      // normalising.
      RECTL r{shape->pptfx[0].x, shape->pptfx[0].y, shape->pptfx[2].x, shape->pptfx[2].y};
      RectNormalize(&r);
      if (!RectIntersect(&r, &clip)) return 3;
      POINTFIX* p = shape->pptfx;
      // The shape itself is replaced by its intersection with the clip, as a closed outline whose
      // fifth point repeats the first. A rectangle 0..320 under a clip 160..480 becomes 160..320.
      p[0] = {r.left, r.top};
      p[1] = {r.right, r.top};
      p[2] = {r.right, r.bottom};
      p[3] = {r.left, r.bottom};
      p[4] = {r.left, r.top};
      // The pixel points were derived from the old corners and must follow the new ones before the
      // shape is drawn.
      return Vec_ComputeDevicePoints(pdev, shape) ? 1 : 3;
    }
    if (pco->iDComplexity == DC_COMPLEX) {
      const FLONG both = VEC_CAP_CLIP_REGION | VEC_CAP_CLIP_OUTLINE;
      // A module with both capabilities clips the rectangle itself, so it takes the ordinary
      // route.
      if ((Vec_Caps(pdev) & both) == both) return 0;
      RECTL r{shape->pptfx[0].x, shape->pptfx[0].y, shape->pptfx[2].x, shape->pptfx[2].y};
      RectNormalize(&r);
      // If the rectangle covers the clip's bounds, filling it gives the same result as filling the
      // clip's outline, and no clip is needed.
      return RectContains(&clip, &r) ? 2 : 0;
    }
    return 0;
  }
  RECTL bounds{};
  Normalize28(shape->rcfxBounds, &bounds);
  // Other shapes are not cut here; they are dropped when their bounds miss the clip.
  return RectIntersect(&bounds, &clip) ? 0 : 3;
}

// Frees the shape's points on every way out of a function. The shape must stay in place while a
// callback context points to it.
struct ShapeScope {
  PDEV* pdev;
  VecShape shape{};
  ~ShapeScope() { Vec_FreeShape(pdev->hHeap, &shape); }
};

// Restores the previous call record on return. It is declared first in each function and so runs
// after the shape is freed.
struct RecordScope {
  PDEV* pdev;
  DdiCallRecord* saved;
  ~RecordScope() { Vec_Pop(pdev, saved); }
};

bool OverCurveLimit(PDEV* pdev, PATHOBJ* ppo) {
  // A limit of 0 means that the number of curves is not restricted.
  const DWORD limit = pdev->Drawing.cMaxCurves;
  return limit != 0 && ppo != nullptr && ppo->cCurves > limit;
}

// The stroke-and-fill sequence: one pass when the printer can paint both at once.
BOOL StrokeAndFill(PDEV* pdev, BRUSHOBJ* pboStroke, BRUSHOBJ* pboFill, POINTL* pptlBrush, MIX mix, PVOID context,
                   PFN_VecDraw callback) {
  const FLONG caps = Vec_Caps(pdev);
  const DWORD bk = BackgroundMode(mix);
  const LONG fg = ForegroundMix(mix);
  // Stroke and fill can share one pass only if each brush is defined by a single selection. A
  // hatch that Vec_SelectBrush would draw in two passes needs its own callback runs and so forces
  // separate passes.
  bool separate = (caps & VEC_CAP_SEPARATE_PASSES) != 0 || Vec_NeedsHatchPasses(pdev, pboStroke, PT_STROKE, bk);
  if (!separate && pboFill != nullptr && Vec_GetBrushColor(pdev, pboFill) == 0xFFFFFFFF) {
    auto get = pdev->services.svc.pfnGetRealizedBrush;
    const auto* rb = get != nullptr ? static_cast<const DDI_RealizedBrush*>(get(pdev, pboFill)) : nullptr;
    if (rb != nullptr && rb->hatch <= 5) {
      // Matches the multi-pass cases of hatched fills: an opaque background in mode 1, a
      // transparent one in mode 2 or with the passes bit. With VEC_MODULE_CAPS, a transparent
      // hatched fill is therefore drawn separately.
      separate = ((caps & VEC_CAP_BRUSH_HATCH_MODE1) != 0 && bk == VEC_BK_OPAQUE) ||
                 ((caps & VEC_CAP_BRUSH_HATCH_MODE2) != 0 && bk == VEC_BK_TRANSPARENT) ||
                 ((caps & VEC_CAP_BRUSH_HATCH_PASSES) != 0 && bk == VEC_BK_TRANSPARENT);
    }
  }
  if (!separate && (caps & VEC_CAP_PATTERN_PASSES) != 0 && Vec_IsPatternBrush(pdev, pboStroke) &&
      Vec_IsPatternBrush(pdev, pboFill)) {
    separate = true;
  }
  if (!separate) {
    pdev->Drawing.dwPaintType = PT_STROKEANDFILL;
    // Both selections have a null callback and just define the brush and the pen. The raster
    // operation is set once afterwards and applies to both.
    if (!Vec_SelectBrush(pdev, pboFill, pptlBrush, PT_FILL, bk, fg, nullptr, nullptr) ||
        !Vec_SelectBrush(pdev, pboStroke, pptlBrush, PT_STROKE, bk, fg, nullptr, nullptr)) {
      return FALSE;
    }
    if (fg == R2_COPYPEN && bk == VEC_BK_TRANSPARENT) {
      VecP_SetRopDefault(pdev, 1);
    } else {
      VecP_SetRop2(pdev, fg);
    }
    return callback(pdev, PT_STROKEANDFILL, context);
  }
  // The fill goes first so that the stroke lies on top of it.
  if (!SelectWithCallback(pdev, pboFill, pptlBrush, PT_FILL, mix, context, callback)) return FALSE;
  return SelectWithCallback(pdev, pboStroke, pptlBrush, PT_STROKE, mix, context, callback);
}

}  // namespace

BOOL Vec_StrokePath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                    POINTL* pptlBrush, LINEATTRS* pla, MIX mix) {
  RecordScope record{pdev, Vec_Push(pdev, kDdiStrokePath, pso, ppo, pco, pxo, pbo, pptlBrush, pla, mix)};
  if (ppo == nullptr || !Vec_SetLineAttributes(pdev, pla, pxo)) return FALSE;
  const RECTFX bounds = Bounds(pdev, ppo);
  ShapeScope scope{pdev};
  const BOOL shape = Vec_ClassifyPath(&bounds, pdev, ppo, pla, &scope.shape);
  BOOL visible = TRUE;
  // The normal route lets the module clip. It is skipped for a module flagged as having no vector
  // clip, and given up when the clip cannot be expressed.
  if ((Vec_Caps2(pdev) & VEC_CAP2_NO_VECTOR_CLIP) == 0 && SelectClipForBounds(pdev, &bounds, pco, &visible)) {
    if (!visible) return TRUE;
    if (shape) return SelectWithCallback(pdev, pbo, pptlBrush, PT_STROKE, mix, &scope.shape, ShapeCallback);
    if (!VecP_SendPath(pdev, ppo)) return FALSE;
    return SelectWithCallback(pdev, pbo, pptlBrush, PT_STROKE, mix, nullptr, PaintCallback);
  }
  // The engine cuts a path into straight runs only for cosmetic lines, so wide lines and curves
  // stop here.
  if ((pla->fl & LA_GEOMETRIC) != 0 || (ppo->fl & PO_BEZIERS) != 0) return FALSE;
  // The runs that follow are already cut by the clip, so the module's clip must be off.
  VecP_ResetClip(pdev);
  pdev->Drawing.dwPaintType = PT_STROKE;
  if (!Vec_SelectBrush(pdev, pbo, pptlBrush, PT_STROKE, BackgroundMode(mix), ForegroundMix(mix), nullptr, nullptr)) {
    return FALSE;
  }
  // The pen was selected without a callback, which leaves the raster operation unset until this
  // line.
  VecP_SetRop2(pdev, ForegroundMix(mix));
  return Vec_StrokeClipLines(pdev, ppo, pco, pso, pla);
}

BOOL Vec_FillPath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrush, MIX mix,
                  FLONG flOptions) {
  RecordScope record{pdev, Vec_Push(pdev, kDdiFillPath, pso, ppo, pco, pbo, pptlBrush, mix, flOptions)};
  if (ppo == nullptr || OverCurveLimit(pdev, ppo)) return FALSE;
  if (!MixAllowsOutput(pdev, mix, pso)) return TRUE;
  RECTFX bounds = Bounds(pdev, ppo);
  ShapeScope scope{pdev};
  BOOL shape = Vec_ClassifyPath(&bounds, pdev, ppo, nullptr, &scope.shape);
  // For a module that cannot XOR fills, only a path classified as a shape other than a polygon
  // goes on.
  if ((Vec_Caps(pdev) & VEC_CAP_NO_XOR_FILL) != 0 && ForegroundMix(mix) == R2_XORPEN &&
      (!shape || scope.shape.iKind == VEC_SHAPE_POLY)) {
    return FALSE;
  }
  PATHOBJ* path = ppo;
  PATHOBJ* outline = nullptr;
  CLIPOBJ* clipForRects = pco;
  GDIIF gdi = Vec_Gdi(pdev);
  BOOL visible = TRUE;
  switch (FitShapeToClip(&scope.shape, pco, pdev)) {
    case 1:
      VecP_ResetClip(pdev);
      // The rectangle was cut to the clip already, so nothing further has to apply it.
      clipForRects = nullptr;
      break;
    case 2:
      VecP_ResetClip(pdev);
      // From here the clip's outline is filled instead of the caller's path, so the caller's fill
      // mode no longer applies.
      flOptions = FP_ALTERNATEMODE;
      Vec_FreeShape(pdev->hHeap, &scope.shape);
      outline = gdi != nullptr ? gdi->entries.pfnCLIPOBJ_ppoGetPath(gdi, pco) : nullptr;
      if (outline == nullptr) {
        // Without the outline the clip's own rectangles are the area to fill.
        return Vec_FillArea(pdev, pco, nullptr, pbo, pptlBrush, BackgroundMode(mix), ForegroundMix(mix));
      }
      path = outline;
      bounds = Bounds(pdev, outline);
      // The old shape's memory was released above. The record starts empty again, because the
      // outline is classified as a new path.
      scope.shape = {};
      shape = Vec_ClassifyPath(&bounds, pdev, outline, nullptr, &scope.shape);
      clipForRects = nullptr;
      break;
    case 3: return TRUE;
    default:
      if ((Vec_Caps2(pdev) & VEC_CAP2_NO_VECTOR_CLIP) != 0) {
        // The clip is left to the scan conversion, which receives it through clipForRects.
        VecP_ResetClip(pdev);
      } else if (!SelectClipForBounds(pdev, &bounds, pco, &visible)) {
        return FALSE;
      }
      break;
  }
  BOOL result = TRUE;
  // An invisible clip skips the drawing but still reaches the deletion of the outline below.
  if (visible) {
    // The fill mode is set before the path is sent or the shape drawn.
    if (!VecP_SetFillMode(pdev, flOptions)) {
      result = FALSE;
    } else if (!shape && (Vec_Caps2(pdev) & VEC_CAP2_NO_VECTOR_CLIP) != 0) {
      // A path that is no simple shape, on a module without a vector clip, is broken into clipped
      // rectangles inside the brush callback, so each brush pass scans it again.
      RectFillContext context{path, clipForRects, flOptions};
      result = SelectWithCallback(pdev, pbo, pptlBrush, PT_FILL, mix, &context, RectFillCallback);
    } else if (!shape) {
      result =
          VecP_SendPath(pdev, path) && SelectWithCallback(pdev, pbo, pptlBrush, PT_FILL, mix, nullptr, PaintCallback);
    } else {
      result = SelectWithCallback(pdev, pbo, pptlBrush, PT_FILL, mix, &scope.shape, ShapeCallback);
    }
  }
  // The outline came from the engine and belongs to this call. Once it has been obtained no path
  // may return before this line.
  if (outline != nullptr) gdi->entries.pfnEngDeletePath(gdi, outline);
  return result;
}

BOOL Vec_StrokeAndFillPath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrush, MIX mixFill, FLONG flOptions) {
  RecordScope record{pdev, Vec_Push(pdev, kDdiStrokeAndFillPath, pso, ppo, pco, pxo, pboStroke, pla, pboFill, pptlBrush,
                                    mixFill, flOptions)};
  if (ppo == nullptr || OverCurveLimit(pdev, ppo)) return FALSE;
  if (!MixAllowsOutput(pdev, mixFill, pso)) return TRUE;
  // Line attributes come before the classification and the drawing, as in Vec_StrokePath, and a
  // failure ends the call before anything is sent.
  if (!Vec_SetLineAttributes(pdev, pla, pxo)) return FALSE;
  const RECTFX bounds = Bounds(pdev, ppo);
  ShapeScope scope{pdev};
  const BOOL shape = Vec_ClassifyPath(&bounds, pdev, ppo, pla, &scope.shape);
  if ((Vec_Caps(pdev) & VEC_CAP_NO_XOR_FILL) != 0 && ForegroundMix(mixFill) == R2_XORPEN &&
      (!shape || scope.shape.iKind == VEC_SHAPE_POLY)) {
    return FALSE;
  }
  BOOL visible = TRUE;
  if (!SelectClipForBounds(pdev, &bounds, pco, &visible) || !visible) return FALSE;
  if (!VecP_SetFillMode(pdev, flOptions)) return FALSE;
  if (shape) return StrokeAndFill(pdev, pboStroke, pboFill, pptlBrush, mixFill, &scope.shape, ShapeCallback);
  // The path is sent once, before either brush is selected; the callback then paints it for each
  // pass.
  if (!VecP_SendPath(pdev, ppo)) return FALSE;
  return StrokeAndFill(pdev, pboStroke, pboFill, pptlBrush, mixFill, nullptr, PaintCallback);
}

BOOL Vec_Paint(PDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrush, MIX mix) {
  RecordScope record{pdev, Vec_Push(pdev, kDdiPaint, pso, pco, pbo, pptlBrush, mix)};
  if (!MixAllowsOutput(pdev, mix, pso)) return TRUE;
  // No rectangle limits the fill, so it covers the clip area. A null clip classifies as nothing to
  // fill and still answers TRUE.
  return Vec_FillArea(pdev, pco, nullptr, pbo, pptlBrush, BackgroundMode(mix), ForegroundMix(mix));
}

// Refuses every line without recording or drawing anything.
BOOL Vec_LineTo(PDEV*, SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX) { return FALSE; }

BOOL Vec_FillPathByRects(PDEV* pdev, PATHOBJ* ppo, CLIPOBJ* pco, FLONG flOptions) {
  // The device's scan conversion object: the one surface enable made for a turned page, else
  // the drawing layer's own, asked for once and kept.
  auto* fill =
      static_cast<ScanConversionObject*>(pdev->pXformInfo != nullptr ? pdev->pXformInfo : pdev->Drawing.pAreaFill);
  if (fill == nullptr) {
    auto query = pdev->services.svc.pfnQueryInterface;
    PVOID object = nullptr;
    if (query == nullptr || !query(pdev, QIF_SCAN_CONVERSION, &object) || object == nullptr) return FALSE;
    // The device keeps the object from here on, so later fills reuse it and it must not be
    // released here.
    pdev->Drawing.pAreaFill = object;
    fill = static_cast<ScanConversionObject*>(object);
  }
  // The same flag asks the scan conversion for grouped rectangles and lets them go out as one
  // batch.
  const bool grouped = (Vec_Caps2(pdev) & VEC_CAP2_RECT_BATCH) != 0;
  if (!fill->entries.pfnStart(fill, ppo, pco, flOptions, grouped ? 1 : 0)) return FALSE;
  auto batchWriter = Vec_Prim<BOOL (*)(PDEV*, const RECTL*, ULONG, const RECTL*)>(pdev, PRIM_RECT_BATCH);
  BOOL result = FALSE;
  for (DWORD more = 1; more != 0;) {
    ScanRectRecord record{};
    // Cleared before each call, so the loop ends unless the scan conversion says there is more.
    more = 0;
    if (!fill->entries.pfnNext(fill, &record, &more)) return FALSE;
    // An empty record does not end the enumeration; the loop condition still looks at more.
    if (record.prcl == nullptr || record.cRects == 0) continue;
    if (grouped && batchWriter != nullptr) {
      result = batchWriter(pdev, &record.rclBounds, record.cRects, record.prcl);
      continue;
    }
    // Also takes grouped rectangles when the module has no batch primitive, one at a time.
    for (ULONG i = 0; i < record.cRects; ++i) result = Vec_DrawRect(pdev, &record.prcl[i], PT_FILL);
  }
  return result;
}

// Draws a cosmetic path as the pieces the engine leaves after clipping. Each clip line gives its
// end points in 28.4 units and a list of pixel runs counted from point A along the longer axis.
// Each run is turned back into a segment of the original line.
BOOL Vec_StrokeClipLines(PDEV* pdev, PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla) {
  GDIIF gdi = Vec_Gdi(pdev);
  if (gdi == nullptr) return FALSE;
  // CLIPLINE already contains one run, so 255 more make room for 256. Longer lists arrive over
  // several calls.
  const SIZE_T size = sizeof(CLIPLINE) + sizeof(RUN) * (kClipLineRuns - 1);
  auto* line = static_cast<CLIPLINE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, size));
  if (line == nullptr) {
    Vec_SetOutOfMemory(pdev);
    return FALSE;
  }
  // 28.4 to whole pixels, rounded; values past 32 bits are held at the edge rather than wrapped.
  auto round = [](FLOAT v) {
    const LONG fixed = v >= 2147483520.0f ? 0x7FFFFF80 : v <= -2147483520.0f ? -0x7FFFFF80 : static_cast<LONG>(v);
    // The fraction is cut to half pixels, then rounded, with halves going up: 24 (1.5) gives 2, 23
    // gives 1, and -8 (-0.5) gives 0.
    return ((fixed >> 3) + 1) >> 1;
  };
  BOOL result = TRUE;
  gdi->entries.pfnPATHOBJ_vEnumStartClipLines(gdi, ppo, pco, pso, pla);
  for (BOOL more = TRUE; more;) {
    line->c = 0;
    more = gdi->entries.pfnPATHOBJ_bEnumClipLines(gdi, ppo, static_cast<ULONG>(size), line);
    const POINTFIX a = line->ptfxA, b = line->ptfxB;
    const FLOAT dx = static_cast<FLOAT>(b.x - a.x), dy = static_cast<FLOAT>(b.y - a.y);
    // Runs count pixels along the longer axis. With equal lengths y is taken, which also covers a
    // line of zero length.
    const bool xMajor = (b.x > a.x ? b.x - a.x : a.x - b.x) > (b.y > a.y ? b.y - a.y : a.y - b.y);
    // Limits the count to the room in the buffer, whatever the engine reports.
    const ULONG runs = line->c < kClipLineRuns ? line->c : kClipLineRuns;
    for (ULONG i = 0; i < runs; ++i) {
      const FLOAT s = static_cast<FLOAT>(line->arun[i].iStart) * 16.0f;
      // The stop pixel belongs to the run, so the end lies one pixel further: a run 2..4 spans 32
      // to 80 in 28.4 units.
      const FLOAT e = static_cast<FLOAT>(line->arun[i].iStop + 1) * 16.0f;
      FLOAT x0, y0, x1, y1;
      if (xMajor) {
        // Runs are counted away from A, so the offset is subtracted when B lies to the left.
        const FLOAT sign = a.x < b.x ? 1.0f : a.x > b.x ? -1.0f : 0.0f;
        x0 = static_cast<FLOAT>(a.x) + sign * s;
        x1 = static_cast<FLOAT>(a.x) + sign * e;
        if (dy == 0.0f) {
          y0 = y1 = static_cast<FLOAT>(a.y);
        } else {
          // Solves the line equation for y at a given x. From (0,0) to (160,80), run 2..4 gives x
          // 32 and 80, k 0, and y 16 and 40, which round to the segment (2,1) to (5,3). Here dx
          // cannot be 0, because x is strictly the longer axis.
          const FLOAT k =
              static_cast<FLOAT>(b.x) * static_cast<FLOAT>(a.y) - static_cast<FLOAT>(b.y) * static_cast<FLOAT>(a.x);
          y0 = (x0 * dy + k) / dx;
          y1 = (x1 * dy + k) / dx;
        }
      } else {
        const FLOAT sign = a.y < b.y ? 1.0f : a.y > b.y ? -1.0f : 0.0f;
        y0 = static_cast<FLOAT>(a.y) + sign * s;
        y1 = static_cast<FLOAT>(a.y) + sign * e;
        // A vertical line keeps its x. A single point has dy 0 as well and must not reach the
        // division below.
        if (dx == 0.0f || dy == 0.0f) {
          x0 = x1 = static_cast<FLOAT>(a.x);
        } else {
          // The same equation with x and y exchanged, solved for x at a given y.
          const FLOAT k =
              static_cast<FLOAT>(b.y) * static_cast<FLOAT>(a.x) - static_cast<FLOAT>(b.x) * static_cast<FLOAT>(a.y);
          x0 = (y0 * dx + k) / dy;
          x1 = (y1 * dx + k) / dy;
        }
      }
      result = Vec_DrawLineSegment(pdev, {round(x0), round(y0)}, {round(x1), round(y1)});
    }
  }
  HeapFree(pdev->hHeap, 0, line);
  return result;
}
