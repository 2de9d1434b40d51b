// Text output: the text colour, device font selection (SetFont from the device font's PCL XL
// name and selection string), text runs with their spacing arrays, downloaded-font selection,
// and the per-glyph question whether a character prints with the device font.
#pragma once

#include "plat/engine.h"

struct PDEV;

// What the vector text layer hands over for one device-text call.
struct DeviceTextFont {
  const IFIMETRICS* ifi;
  DWORD deviceFont;  // 1-based index into the device font list
  LONG emHeight;     // device pixels
  LONG emWidth;
  DWORD flags;        // kDeviceTextBold, kDeviceTextItalic, kDeviceTextVertical
  DWORD substituted;  // 1: a TrueType font printed with a device font
};
inline constexpr DWORD kDeviceTextBold = 0x400;
inline constexpr DWORD kDeviceTextItalic = 0x800;
inline constexpr DWORD kDeviceTextVertical = 0x1000;

// One glyph of device text (the array ends with a zero record).
struct DeviceGlyphRecord {
  GLYPHPOS* pgp;
  LONG x;
  LONG y;
  FLOAT matrix[6];  // m11, m12, m21, m22, dx, dy
  LONG advance;
  DWORD kind;  // 0: drawn as a bitmap
  DWORD byteCount;
};

// Glyph question record.
struct GlyphQuery {
  const IFIMETRICS* ifi;
  DWORD deviceFont;
  DWORD sizeA;
  DWORD sizeB;
  DWORD flags;
  const void* downloadedGlyph;
};

// Kind-2 primitive 30.
BOOL PDL_SetTextColor(PDEV* pdev, ULONG color, ULONG mode, PVOID colorObject);
// Kind-2 primitive 31: SetFont for the device font of `font` unless it is already current.
BOOL PDL_SelectDeviceFont(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pbo, FLOAT m11, FLOAT m12,
                          FLOAT m21, FLOAT m22, FLOAT dx, FLOAT dy, const DeviceTextFont* font);
// Kind-2 primitive 32: one run of `count` characters at the records' positions: one-byte codes,
// or for a double-byte font the characters' one or two code bytes (sent as 16-bit codes).
BOOL PDL_DrawText(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pbo, DWORD count, const BYTE* codes,
                  const DeviceGlyphRecord* records, const DeviceTextFont* font);
// SetFont of a downloaded font.
void PDL_SelectDownloadedFont(PDEV* pdev, LONG fontId, LONG height);
// The character angle, 0..359 degrees, of a text transform whose first row is (m11, m12).
SHORT PDL_CharAngleOf(FLOAT m11, FLOAT m12);
// The printer's font flipped across its baseline (text of a mirrored transform) or upright, sent
// only when the printer's character scale is not so already.
void PDL_SetCharFlip(PDEV* pdev, BOOL flipped);
// The em height of a font in hundredths of a point.
LONG PDL_GetEmHeight(PDEV* pdev, const IFIMETRICS* ifi, XFORMOBJ* pxo);

// Character classes of the glyph question.
WORD PDL_ClassifyChar(const BYTE* bytes, BYTE charSet);
// 0: print the glyph another way; 4: print it with the device font; else `defaultAnswer`.
DWORD PDL_CheckGlyph(PDEV* pdev, const GlyphQuery* query, const BYTE* bytes, DWORD character, DWORD defaultAnswer);

// The symbol set value of a selection string ((n - 2) x 32 + L of its first part), 0 when it
// holds no number.
WORD PDL_SymbolSetOfSelection(const BYTE* selection, DWORD length);
