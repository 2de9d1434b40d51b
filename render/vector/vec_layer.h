// The vector drawing layer: the even (vector) slots of the graphics slot table and the routines
// of slots 29-46 that turn drawing calls into the PDL module's kind-2 primitives.
#pragma once

#include "contracts/services/gdi_services_interface.h"
#include "contracts/device/pdev.h"
#include "contracts/owners/unique_handle.h"
#include "plat/basetypes.h"
#include "plat/engine.h"

// Capability bits of the PDL module's vector capability block (PDEV Drawing.flVectorCaps).
inline constexpr FLONG VEC_CAP_LINE = 0x1;
inline constexpr FLONG VEC_CAP_RECT = 0x2;
inline constexpr FLONG VEC_CAP_POLYLINE = 0x4;
inline constexpr FLONG VEC_CAP_OVAL = 0x8;
inline constexpr FLONG VEC_CAP_PEN_HATCH_MODE0 = 0x10;
inline constexpr FLONG VEC_CAP_PEN_HATCH_MODE1 = 0x20;
inline constexpr FLONG VEC_CAP_PEN_HATCH_MODE2 = 0x40;
inline constexpr FLONG VEC_CAP_PEN_HATCH_PASSES = 0x80;
inline constexpr FLONG VEC_CAP_BRUSH_HATCH_MODE0 = 0x100;
inline constexpr FLONG VEC_CAP_BRUSH_HATCH_MODE1 = 0x200;
inline constexpr FLONG VEC_CAP_BRUSH_HATCH_MODE2 = 0x400;
inline constexpr FLONG VEC_CAP_BRUSH_HATCH_PASSES = 0x800;
inline constexpr FLONG VEC_CAP_PEN_WIDTH = 0x1000;
inline constexpr FLONG VEC_CAP_PATTERN_PASSES = 0x2000;
inline constexpr FLONG VEC_CAP_SEPARATE_PASSES = 0x4000;
inline constexpr FLONG VEC_CAP_NO_XOR_FILL = 0x8000;
inline constexpr FLONG VEC_CAP_CLIP_REGION = 0x10000;
inline constexpr FLONG VEC_CAP_CLIP_OUTLINE = 0x20000;
// Second flags (Drawing.flVectorCaps2).
inline constexpr FLONG VEC_CAP2_NO_VECTOR_CLIP = 0x1;
inline constexpr FLONG VEC_CAP2_RECT_BATCH = 0x2;
// Device capability bits read by the blits (PDEV Caps word).
inline constexpr DWORD VEC_DEVCAP_CLIP_PER_IMAGE = 0x20000;

// Capabilities of this system's PDL module.
inline constexpr FLONG VEC_MODULE_CAPS = VEC_CAP_LINE | VEC_CAP_RECT | VEC_CAP_POLYLINE | VEC_CAP_PEN_HATCH_MODE2 |
                                         VEC_CAP_BRUSH_HATCH_MODE2 | VEC_CAP_CLIP_REGION | VEC_CAP_CLIP_OUTLINE;

// Paint types.
inline constexpr DWORD PT_STROKE = 1;
inline constexpr DWORD PT_FILL = 2;
inline constexpr DWORD PT_STROKEANDFILL = 3;

// Background modes.
inline constexpr DWORD VEC_BK_TRANSPARENT = 1;
inline constexpr DWORD VEC_BK_OPAQUE = 2;

// Kind-2 primitive indexes of the PDL module.
enum VecPrimitive : DWORD {
  PRIM_SET_LINE_JOIN = 0,
  PRIM_SET_LINE_CAP = 1,
  PRIM_SET_MITER_LIMIT = 2,
  PRIM_SET_PEN_WIDTH = 3,
  PRIM_LINE_SOLID = 4,
  PRIM_LINE_ALTERNATE = 5,
  PRIM_LINE_CUSTOM = 6,
  PRIM_NO_PEN = 7,
  PRIM_BRUSH_BLACK = 8,
  PRIM_PEN_COLOR = 9,
  PRIM_BRUSH_COLOR = 10,
  PRIM_PEN_HATCH = 11,
  PRIM_BRUSH_HATCH = 12,
  PRIM_PEN_PATTERN = 13,
  PRIM_BRUSH_PATTERN = 14,
  PRIM_SET_ROP_DEFAULT = 15,
  PRIM_SET_ROP2 = 16,
  PRIM_SET_ROP3 = 17,
  PRIM_RESET_CLIP = 18,
  PRIM_SET_CLIP_RECT = 19,
  PRIM_CLIP_TO_PATH = 20,
  PRIM_DRAW_LINE = 21,
  PRIM_DRAW_SHAPE = 22,
  PRIM_DRAW_POLYLINE = 23,
  PRIM_DRAW_OVAL = 24,
  PRIM_RECT_BATCH = 25,
  PRIM_SEND_PATH = 26,
  PRIM_PAINT_PATH = 27,
  PRIM_SET_FILL_MODE = 28,
  PRIM_DRAW_IMAGE = 29,
  PRIM_LINE_CUSTOM_GAP = 48,
};

// The PDL module's primitive of a kind-2 index, as the signature F; null when absent.
PFN Vec_Primitive(PDEV* pdev, DWORD index);
template <typename F>
F Vec_Prim(PDEV* pdev, DWORD index) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(Vec_Primitive(pdev, index)));
}
// The function of a graphics slot as the signature F; null when empty.
template <typename F>
F Vec_Slot(PDEV* pdev, DWORD slot) {
  return slot < GFX_SLOT_COUNT ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(pdev->slots.apfnSlot[slot]))
                               : nullptr;
}

// Calls of the PDL module's primitives with their signatures; a missing primitive answers FALSE.
BOOL VecP_ResetClip(PDEV* pdev);
BOOL VecP_SetClipRect(PDEV* pdev, const RECTL* rect);
BOOL VecP_SetRop2(PDEV* pdev, LONG mix);
BOOL VecP_SetRopDefault(PDEV* pdev, DWORD mode);
BOOL VecP_SetRop3(PDEV* pdev, DWORD rop);
BOOL VecP_SendPath(PDEV* pdev, PATHOBJ* ppo);
BOOL VecP_PaintPath(PDEV* pdev, DWORD paintType);
BOOL VecP_SetFillMode(PDEV* pdev, FLONG options);
BOOL VecP_DrawLine(PDEV* pdev, POINTL from, POINTL to);
BOOL VecP_DrawShape(PDEV* pdev, const RECTL* rect, DWORD paintType);
BOOL VecP_DrawPolyline(PDEV* pdev, const POINTL* points, DWORD count, DWORD closed, DWORD paintType);

GDIIF Vec_Gdi(PDEV* pdev);
// The module's capability flags from the block it filled at device enable; a drawing layer given
// its own capability word (a module that answers only a part of the vector calls) uses that.
inline FLONG Vec_Caps(PDEV* pdev) {
  return pdev->Drawing.flVectorCaps != 0 ? pdev->Drawing.flVectorCaps : pdev->Caps[PDEV_CAPS_FLCAPS];
}
inline FLONG Vec_Caps2(PDEV* pdev) { return pdev->Drawing.flVectorCaps2; }
void Vec_SetOutOfMemory(PDEV* pdev);
// Job-state bits that stop fall-backs to the engine.
BOOL Vec_FallbackStopped(PDEV* pdev);
// Records a call of the vector path under a DDI index (its arguments in the platform's order)
// and restores the record before; the saved record of Vec_Push always goes to Vec_Pop.
template <typename... A>
DdiCallRecord* Vec_Push(PDEV* pdev, DWORD iDdi, A... args) {
  auto push = pdev->services.svc.pfnDdiRecPush;
  return push != nullptr ? push(pdev, iDdi, DDIREC_PATH_VECTOR, args...) : DDIREC_POP_NOTHING;
}
void Vec_Pop(PDEV* pdev, DdiCallRecord* saved);

// The colour-transform service of the registry, set to the transform of a brush or of a colour
// translation for the colours that follow; null when the registry has none. The object goes to
// the PDL module's colour, pattern, text and image primitives and is released after them.
PVOID Vec_ColourTransformForBrush(PDEV* pdev, BRUSHOBJ* pbo);
PVOID Vec_ColourTransformForTranslation(PDEV* pdev, XLATEOBJ* pxlo);
void Vec_ReleaseColourTransform(PVOID object);
struct ColourTransformRelease {
  void operator()(PVOID object) const { Vec_ReleaseColourTransform(object); }
};
// A colour-transform object with one owner, released once.
using ColourTransformHandle = UniqueHandle<PVOID, ColourTransformRelease>;
struct ClipRectList;
// The clip-rectangle list service, created on first use and kept by the device; null when the
// registry has none.
ClipRectList* Vec_ClipList(PDEV* pdev);

// ---- rectangles ----
DWORD RectNormalize(RECTL* rect);
BOOL RectIntersect(RECTL* a, const RECTL* b);
BOOL RectContains(const RECTL* inner, const RECTL* outer);

// ---- shapes (slots 32, 36) ----
inline constexpr DWORD VEC_SHAPE_GENERAL = 0;
inline constexpr DWORD VEC_SHAPE_LINE = 1;
inline constexpr DWORD VEC_SHAPE_RECT = 2;
inline constexpr DWORD VEC_SHAPE_POLY = 3;
inline constexpr DWORD VEC_SHAPE_OVAL = 4;

struct VecShape {
  DWORD cbSize;
  DWORD iKind;
  FLONG flPath;
  RECTL rclDevice;
  RECTFX rcfxBounds;
  DWORD cPoints;
  POINTL* pptlDevice;
  POINTFIX* pptfx;
};

BOOL Vec_ClassifyPath(const RECTFX* bounds, PDEV* pdev, PATHOBJ* ppo, const LINEATTRS* pla, VecShape* shape);
void Vec_FreeShape(HANDLE heap, VecShape* shape);
// Recomputes the pixel points from the 28.4 points; FALSE (and out of memory) when it cannot.
BOOL Vec_ComputeDevicePoints(PDEV* pdev, VecShape* shape);
BOOL Vec_SetLineAttributes(PDEV* pdev, LINEATTRS* pla, XFORMOBJ* pxo);
BOOL Vec_DrawShape(PDEV* pdev, VecShape* shape, DWORD paintType);
BOOL Vec_DrawLineSegment(PDEV* pdev, POINTL from, POINTL to);
BOOL Vec_DrawRect(PDEV* pdev, const RECTL* rect, DWORD paintType);

// ---- brushes, clips and area fills (slots 29, 30, 33, 35, 38-41) ----
// The draw callback of a brush selection.
using PFN_VecDraw = BOOL (*)(PDEV* pdev, DWORD paintType, PVOID context);

ULONG Vec_GetBrushColor(PDEV* pdev, BRUSHOBJ* pbo);
ULONG Vec_GetTextBrushColor(PDEV* pdev, BRUSHOBJ* pbo);
BOOL Vec_SelectBrush(PDEV* pdev, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD paintType, DWORD bkMode, LONG mix,
                     PVOID context, PFN_VecDraw callback);
BOOL Vec_SelectPen(PDEV* pdev, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD bkMode);
BOOL Vec_SelectFillBrush(PDEV* pdev, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD bkMode);
BOOL Vec_NeedsHatchPasses(PDEV* pdev, BRUSHOBJ* pbo, DWORD paintType, DWORD bkMode);
BOOL Vec_IsPatternBrush(PDEV* pdev, BRUSHOBJ* pbo);
BOOL Vec_SelectClip(PDEV* pdev, CLIPOBJ* pco, RECTL* prclDraw, RECTL* prclClip, BOOL* pbVisible);
DWORD Vec_ClassifyArea(CLIPOBJ* pco, const RECTL* prcl, RECTL* prclOut);
BOOL Vec_FillRects(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl);
BOOL Vec_FillArea(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD bkMode, LONG mix);
BOOL Vec_FillAreaSolid(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl, ULONG color, PVOID colorObject, LONG mix);
BOOL Vec_FillOpaqueRect(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush);
LONG Vec_Rop3ToMix(DWORD rop3);

// ---- paths (slots 8-16, 34, 37) ----
BOOL Vec_StrokePath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                    POINTL* pptlBrush, LINEATTRS* pla, MIX mix);
BOOL Vec_FillPath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrush, MIX mix,
                  FLONG flOptions);
BOOL Vec_StrokeAndFillPath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrush, MIX mixFill, FLONG flOptions);
BOOL Vec_Paint(PDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrush, MIX mix);
BOOL Vec_LineTo(PDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                RECTL* prclBounds, MIX mix);
BOOL Vec_FillPathByRects(PDEV* pdev, PATHOBJ* ppo, CLIPOBJ* pco, FLONG flOptions);
BOOL Vec_StrokeClipLines(PDEV* pdev, PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla);

// ---- blits (slots 2, 4, 43, 44, 46) ----
struct VecImageBlock {
  DWORD cbSize;  // 32
  DWORD iDdi;    // 18, 20, 69, 71 or 74
  DWORD rop4;
  DWORD dwWord3;
  DWORD dwWord4;
  DWORD dwBlend;
  DWORD dwTransparent;
  DWORD dwWord7;
};
// The colour block of an image call (flag 0x1 set by the blits), shared with the image writer.
using VecColourBlock = ColourTranslationRecord;

BOOL Vec_BitBlt(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL Vec_CopyBits(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                  POINTL* pptlSrc);
BOOL Vec_SetupImageState(PDEV* pdev, SURFOBJ* psoSrc, CLIPOBJ* pco, VecColourBlock* color, RECTL* prclDst,
                         BRUSHOBJ* pbo, POINTL* pptlBrush, VecImageBlock* block, BOOL* pbVisible);
BOOL Vec_SendImage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, VecColourBlock* color,
                   RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                   VecImageBlock* block);
DWORD Vec_TranslateColor(PDEV* pdev, XLATEOBJ* pxlo, ULONG bpp, FLONG flags);
