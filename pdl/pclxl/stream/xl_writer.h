// The PCL XL operator and attribute writer: every element goes on the wire through the typed
// emitter (xl_emitter.h). The pen, brush, font, clip-mode and character-angle writers keep what
// they last sent in the state's graphics cache and leave out a repeat.
#pragma once

#include "encoding/pclxl/xl_vocabulary.h"
#include "plat/basetypes.h"

struct PDEV;

// Pen and brush source kinds in the caches.
inline constexpr LONG kXlSourceNullBrush = 5;
inline constexpr LONG kXlSourceNullPen = 7;
inline constexpr LONG kXlSourceRgb = 8;
inline constexpr LONG kXlSourceGray = 10;
inline constexpr LONG kXlSourcePattern = 22;

void XL_PaintPath(PDEV* pdev);
void XL_NewPath(PDEV* pdev);
void XL_SetNullPen(PDEV* pdev);
void XL_SelectNullPen(PDEV* pdev);
void XL_SetPenGray(PDEV* pdev, LONG value, LONG kind);
void XL_SetPenRGB(PDEV* pdev, BYTE r, BYTE g, BYTE b, BOOL force);
void XL_SetBrushGray(PDEV* pdev, BYTE gray);
void XL_SetBrushRGB(PDEV* pdev, BYTE r, BYTE g, BYTE b, BOOL force);
void XL_SetNullBrush(PDEV* pdev);
void XL_SelectNullBrush(PDEV* pdev);
void XL_SetBrushPattern(PDEV* pdev, WORD width, WORD height, SHORT id);
void XL_SetPageScale(PDEV* pdev);
void XL_SetColorSpace(PDEV* pdev);
void XL_SetFillMode(PDEV* pdev, XlClipMode mode);
void XL_SetClipMode(PDEV* pdev, XlClipMode mode);
void XL_SetClipReplace(PDEV* pdev);
void XL_SetPenWidth(PDEV* pdev, DWORD width);
void XL_PatternDefineID(PDEV* pdev, SHORT id);
void XL_EndRastPattern(PDEV* pdev);
void XL_SetCharAngle(PDEV* pdev, SHORT angle);
void XL_SetClipRectangle(PDEV* pdev, DWORD unused, const RECTL* rectangle);
void XL_ClipToPage(PDEV* pdev);
void XL_Rectangle(PDEV* pdev, const RECTL* rectangle, BOOL paint);
void XL_FillRectangle(PDEV* pdev, const RECTL* rectangle);
void XL_RectanglePath(PDEV* pdev, const RECTL* rectangle);
void XL_FillRectPath(PDEV* pdev, const RECTL* rectangle);
// SetCursor to (x, y); a repeat of the cached cursor is left out unless `force` is set.
void XL_SetCursor(PDEV* pdev, LONG x, LONG y, BOOL force);
void XL_SetFont(PDEV* pdev, const char* name, WORD symbolSet, FLOAT size);
// TextData with X and Y spacing from each glyph's device position (positions[0..count-1]); the
// text code passes the positions it takes from the glyph records.
void XL_Text(PDEV* pdev, DWORD unused, LONG x0, LONG y0, const BYTE* text, DWORD count, const POINTL* positions);
void XL_BeginRastPattern(PDEV* pdev, SHORT id, WORD width, WORD height, WORD destWidth, WORD destHeight);
// One block of pattern rows (rowBytes each). Flags bit 2 (value 4): invert the rows.
BOOL XL_ReadRastPattern(PDEV* pdev, WORD height, BYTE compression, DWORD rowBytes, const BYTE* data, DWORD length,
                        DWORD flags);
// Relative segments from the current point; points are (x, y) pairs.
void XL_LineRelPath(PDEV* pdev, DWORD count, const POINTL* points);
void XL_BezierRelPath(PDEV* pdev, DWORD count, const POINTL* points);

// The box element of a rectangle: 16-bit when every value fits, else the 32-bit form, signed
// when any value is negative.
void XL_WriteBox(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
// An (x, y) element in the smallest form that holds both values without wrapping.
void XL_WriteXY(PDEV* pdev, LONG x, LONG y);
// A Comment operator carrying `length` bytes of `text`.
void XL_Comment(PDEV* pdev, const char* text, WORD length);
