// Downloaded-font text over the glyph records of a string: each glyph placed in the printer
// font of its slot, runs of placed glyphs printed as text, the others drawn as images, in
// string order. The printer side (text, images, clip reset) comes from the caller's operations.
#pragma once

#include "plat/basetypes.h"
#include "render/fontcache/glyph_placement.h"
#include "render/text/vec_text.h"

struct DownloadTextOps {
  GlyphPlacementOps placement;  // its context is passed to the entries below as well
  // Prints `count` records from `first` with the glyph ids (two bytes each, high byte first,
  // when the slot's glyph-id space exceeds 256, else one); FALSE when the text could not be written.
  BOOL (*printRun)(void* context, FontSlot* slot, DWORD first, DWORD count, const BYTE* glyphIds, DWORD idBytes);
  // Draws one record's glyph as an image.
  BOOL (*drawImage)(void* context, DWORD record);
  // A glyph crossing the clip's edge begins or ends: the clip and ROP go back to their defaults.
  void (*resetClip)(void* context);
  // The record whose glyph is placed next (optional): the placement's operations work on it.
  void (*beginRecord)(void* context, DWORD record);
};

// Results of DLC_FlushRun.
inline constexpr LONG kRunPrinted = 1;
inline constexpr LONG kRunAsImages = 0;  // codes not translatable: the glyphs went as images
inline constexpr LONG kRunFailed = -1;

// Prints the run of `count` records from `first` (codes at `codes`, `byteLength` bytes). When the
// codes do not translate, the run's glyphs are drawn as images instead, so no text is lost.
LONG DLC_FlushRun(DownloadFontCache* cache, const DownloadTextOps* ops, FontSlot* slot, DWORD first, DWORD count,
                  const BYTE* codes, DWORD byteLength, HANDLE heap);
// Walks the n records (record n is the zero record that ends every run) over the code string;
// FALSE for a fatal placement, a failed run or a failed image.
BOOL DLC_PrintGlyphRecords(DownloadFontCache* cache, const DownloadTextOps* ops, GlyphRecord* records, DWORD n,
                           const BYTE* codes, HANDLE heap);
