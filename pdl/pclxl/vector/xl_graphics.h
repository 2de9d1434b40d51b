// The PDL module's vector primitives: line attributes and paths, pens, brushes and raster
// patterns, raster operations, clips and the cursor. The vector drawing layer reaches them as
// kind-2 primitives by index; the other writers of the module call them directly.
#pragma once

#include "encoding/pclxl/xl_vocabulary.h"
#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"

struct PDEV;

// Pattern bitmap handed to the bitmap pen and brush primitives.
struct PatternBitmapRecord {
  DWORD width;
  DWORD height;
  DWORD format;         // 1..6 = 1, 4, 8, 16, 24, 32 bits per pixel
  DWORD flags;          // bit 0: rows stored top-down
  DWORD paletteCount;   // 0 or 2
  const BYTE* palette;  // 4-byte entries: red, green, blue, unused
  const BYTE* bits;     // first row in memory; rows 32-bit aligned
};

inline constexpr DWORD kPatternTopDown = 0x1;

// ---- line attributes and paths (primitives 0-6, 20-23, 26-28) ----
BOOL PDL_SetLineJoin(PDEV* pdev, ULONG join);
BOOL PDL_SetLineCap(PDEV* pdev, ULONG cap);
BOOL PDL_SetMiterLimit(PDEV* pdev, FLOAT limit);
BOOL PDL_SetPenWidth(PDEV* pdev, DWORD width);
BOOL PDL_LineType_SOLID(PDEV* pdev);
BOOL PDL_LineType_ALTERNATE(PDEV* pdev);
BOOL PDL_LineType_CUSTOM(PDEV* pdev, XFORMOBJ* pxo, BOOL geometric, ULONG count, const FLOAT_LONG* dashes,
                         FLOAT_LONG styleState);
BOOL PDL_ClipToPath(PDEV* pdev, CLIPOBJ* pco, const RECTL* rect, RECTL* bounds, BOOL* visible);
BOOL PDL_DrawLine(PDEV* pdev, POINTL from, POINTL to);
BOOL PDL_DrawShape(PDEV* pdev, const RECTL* rect, DWORD mode);
BOOL PDL_DrawPolyline(PDEV* pdev, const POINTL* points, DWORD count, DWORD closed, DWORD mode);
BOOL PDL_SendPath(PDEV* pdev, PATHOBJ* ppo, DWORD unused);
BOOL PDL_PaintPath(PDEV* pdev, DWORD mode);
BOOL PDL_SetFillMode(PDEV* pdev, FLONG options);

// Polygon clip record of the raster blit: point count, five words not read here, then the points
// (the first absolute, each other relative to the one before).
struct PolygonClipRecord {
  DWORD count;
  DWORD reserved[5];
  POINTL points[1];
};
// The cursor's third word points into an array of record pointers and moves on by one.
struct PolygonClipCursor {
  PVOID reserved[2];
  PolygonClipRecord* const* next;
};
BOOL PDL_ClipToPolygon(PDEV* pdev, PolygonClipCursor* cursor, DWORD unused);

// Length of a dash (whole pixels, rounded) under a transform.
LONG PDL_TransformLength(PDEV* pdev, XFORMOBJ* pxo, FLOAT length, BOOL horizontal);
// Whether n points of a kind (1 polyline, 2 path, 3 path with curves) fit the model's limit.
BOOL PDL_CheckPointLimit(PDEV* pdev, DWORD n, DWORD kind);
void PDL_StrokeCurrentPath(PDEV* pdev);
void PDL_FillCurrentPath(PDEV* pdev);
void PDL_FillRectl(PDEV* pdev, const RECTL* rect);

// Graphics-slot hooks of the path calls (slots 8, 10, 12): the default handler of their slot.
BOOL PDL_StrokePath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                    POINTL* pptlBrush, LINEATTRS* pla, MIX mix);
BOOL PDL_FillPath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrush, MIX mix,
                  FLONG flOptions);
BOOL PDL_StrokeAndFillPath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrush, MIX mix, FLONG flOptions);

// ---- pens, brushes and raster patterns (primitives 8-14) ----
BOOL PDL_SetBrushBlack(PDEV* pdev);
BOOL PDL_SetPenColor(PDEV* pdev, ULONG color, PVOID colorObject);
BOOL PDL_SetBrushColor(PDEV* pdev, ULONG color, PVOID colorObject);
BOOL PDL_SetPenHatch(PDEV* pdev, ULONG style, ULONG foreground, ULONG background, PVOID colorObject);
BOOL PDL_SetBrushHatch(PDEV* pdev, ULONG style, ULONG foreground, ULONG background, PVOID colorObject);
BOOL PDL_SetPenBitmapPattern(PDEV* pdev, const PatternBitmapRecord* pattern, PVOID colorObject);
BOOL PDL_SetBrushBitmapPattern(PDEV* pdev, const PatternBitmapRecord* pattern, PVOID colorObject);

// Colours through the colour-translation object (interface 11), which chains the caller's
// colour object (when it is active) and the printer's colour matching. PDL_MapColor and
// PDL_MapColorTriplet set it up for the current drawing call first; PDL_MapColorBytes maps with
// it as it was set up, and leaves the values as they are while it is not active.
void PDL_MapColor(PDEV* pdev, ULONG color, PVOID colorObject, BYTE* red, BYTE* green, BYTE* blue);
void PDL_MapColorTriplet(PDEV* pdev, PVOID colorObject, BYTE* red, BYTE* green, BYTE* blue);
void PDL_MapColorBytes(PDEV* pdev, WORD* red, WORD* green, WORD* blue, PVOID translation);
// Sets the translation object up for the current drawing call with the caller's colour object
// (may be NULL); TRUE when it is active afterwards.
BOOL PDL_SetupColourTranslation(PDEV* pdev, PVOID colorObject);
BOOL PDL_ColourTranslationActive(PDEV* pdev);
// The translation's entries as PDL_MapColorBytes calls them, fetched once for a row of colours
// of one drawing call. PDL_TranslateWithEntries maps as PDL_MapColorBytes does; FALSE where
// the colour stays as it is.
struct XlColourTranslationEntries {
  PVOID translation;
  BOOL (*array)(PVOID self, BYTE* triples, DWORD count);
  ULONG (*one)(PVOID self, ULONG color);
  BOOL blackByArray;  // black goes through the array form (object class 2)
  // Each colour replaced by what `one` gives it, asked in their order; may be null.
  void (*colours)(PVOID self, ULONG* colours, DWORD count);
};
// FALSE while the translation is not active (the colours stay as they are).
BOOL PDL_GetColourTranslationEntries(PDEV* pdev, XlColourTranslationEntries* entries);
BOOL PDL_TranslateWithEntries(const XlColourTranslationEntries& entries, ULONG rgb, ULONG* mapped);

BYTE PDL_GrayFromRGB(BYTE red, BYTE green, BYTE blue);
void PCLCMD_SetupSolidColor(PDEV* pdev, BYTE red, BYTE green, BYTE blue);
void PDL_SetFillKind(PDEV* pdev, LONG kind, BOOL force);
void PDL_SendBrushColor(PDEV* pdev, BYTE red, BYTE green, BYTE blue);
void PDL_SendPenColor(PDEV* pdev, BYTE red, BYTE green, BYTE blue);
void PDL_FillRect(PDEV* pdev, const RECTL* rect);
DWORD PDL_TestProfileFlags(PDEV* pdev, DWORD mask);

// ---- ROP, clip and cursor (primitives 15-19) ----
BOOL PDL_SetROPDefault(PDEV* pdev, DWORD mode);
BOOL PDL_SetROP2(PDEV* pdev, LONG mix);
BOOL PDL_SetROP3(PDEV* pdev, DWORD rop);
BOOL PDL_ResetClipRect(PDEV* pdev);
BOOL PDL_SetClipRect(PDEV* pdev, const RECTL* rect);
void XL_SetROP(PDEV* pdev, DWORD rop);
// SetCursor from a point record, always sent.
void XL_SetCursorPoint(PDEV* pdev, const POINTL* point);
void XL_SetCursorForced(PDEV* pdev, const POINTL* point);
// The text cursor at a page point: the page's origin offset added, then SetCursor.
void PDL_MoveTextCursor(PDEV* pdev, const POINTL* point, BOOL absolute);
void XL_SetSourceTxMode(PDEV* pdev, XlTxMode mode, DWORD selector);
void XL_SetPaintTxMode(PDEV* pdev, XlTxMode mode);
