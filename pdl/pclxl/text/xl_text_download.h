// The module's side of downloaded-font text: the primitives the vector text layer calls to
// choose how a font goes to the printer, write its header and characters, print runs of glyph
// ids in it and remove it, and the glyph preparation of each text call.
#pragma once

#include "pdl/pclxl/fonts/truetype/truetype_reader.h"
#include "plat/engine.h"
#include "contracts/device/download_prep_values.h"

struct PDEV;

// Glyph formats of a downloaded font (the slot's value 5).
inline constexpr DWORD kXlGlyphFormatTrueType = 1;
inline constexpr DWORD kXlGlyphFormatBitmap = 2;
// Bit of XlTrueTypeData::flags: the font may go to the printer as TrueType outlines.
inline constexpr DWORD kXlTrueTypeUsable = 1;

// The font preparation of a text call, kept in the download-font cache's shared buffer.
struct XlTrueTypeData {
  TtFont* font;          // the opened font file (module heap); null when its glyphs go as bitmaps
  DWORD flags;           // kXlTrueTypeUsable
  BOOL vertical;         // a collection member named with a leading at sign
  BOOL charsetFallback;  // the last ANSI string held a character outside Windows-1252
};

// Graphics slot 50: the glyph preparation of one text call. Chooses the download mode (outline,
// bitmap, or none for this string) and opens the font file for outline download.
BOOL PDL_ChooseFontMode(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, XFORMOBJ* pxo,
                        DownloadPrepValues* values);
// Graphics slot 51: the preparation of the call is released.
BOOL PDL_DestroyFont(PDEV* pdev);

// Kind-2 primitive 34: bytes the glyph's character data take; 0 when it cannot be sent.
// `glyphData` is the engine's GLYPHDATA for a bitmap font, unused for a TrueType one.
DWORD PDL_GetGlyphDataSize(PDEV* pdev, PVOID glyphData, PVOID slot, PVOID workBuffer, WORD code, WORD glyphId,
                           HGLYPH hg);
// Kind-2 primitive 35: whether the text may use a downloaded font at this size and orientation.
ULONG PDL_TransformGlyph(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, const IFIMETRICS* ifi, XFORMOBJ* pxo,
                         LONG orientation);
// Kind-2 primitive 36: the slot's font header; the slot learns its glyph format.
BOOL PDL_DownloadFontHeader(PDEV* pdev, PVOID slot, const IFIMETRICS* ifi, XFORMOBJ* pxo, FONTOBJ* pfo);
// Kind-2 primitive 37: the character of `code` under `glyphId`.
BOOL PDL_DownloadChar(PDEV* pdev, HGLYPH hg, PVOID glyphData, const IFIMETRICS* ifi, WORD code, WORD glyphId,
                      PVOID slot, PVOID workBuffer, DWORD size);
// Kind-2 primitive 38: SetFont for the slot's font and Text with the glyph ids (two bytes each,
// high byte first) at the positions from `first` on.
BOOL PDL_DrawDownloadedText(PDEV* pdev, const GLYPHPOS* first, PVOID slot, const BYTE* codes, const BYTE* glyphIds,
                            DWORD byteLength, BOOL explicitPositions);
// Kind-2 primitive 39: RemoveFont for the identifier; identifier 0 removes every font of the
// document's download-font cache.
BOOL PDL_RemoveFont(PDEV* pdev, PVOID slot, LONG identifier, DWORD unused);
// Kind-2 primitive 40: PDL_GetFontCaps for the device.
DWORD PDL_GetFontCapsOf(PDEV* pdev, DWORD key, DWORD value);
// Kind-2 primitive 41: the font header estimate of the current download mode.
DWORD PDL_GetGlyphModeFlags(PDEV* pdev, DWORD glyphIdSpace);
// Kind-2 primitive 43: whether the slot's font serves the font object.
BOOL PDL_IsSameFont(PDEV* pdev, PVOID slot, FONTOBJ* pfo, DWORD codeMapId);

// Whether every character of an ANSI string is a Windows-1252 character.
BOOL PDL_IsCp1252Text(const WCHAR* text, ULONG count);
