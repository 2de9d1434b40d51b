// Placing one glyph of downloaded-font text in the printer: find or build the font's slot, give
// the glyph an id, make room by removing the least used fonts, and download it. What is written
// to the printer is left to the operations the caller supplies (the PDL module's font header,
// character and RemoveFont primitives).
#pragma once

#include "plat/basetypes.h"
#include "render/fontcache/download_font_cache.h"

// Results of DLC_PlaceGlyph.
inline constexpr LONG kPlaceInPrinter = 0;  // the glyph is in the slot's font
inline constexpr LONG kPlaceFlushRun = 1;   // print the pending run first, then ask again
inline constexpr LONG kPlaceAsImage = 2;    // draw this glyph as an image
inline constexpr LONG kPlaceFatal = 4;      // stop the call
inline constexpr LONG kPlaceNoSlot = -1;    // draw as an image: no slot could be had

// Results of DLC_EvictFont.
inline constexpr LONG kEvictRemoved = 0;
inline constexpr LONG kEvictRunPending = 1;
inline constexpr LONG kEvictNothing = 2;  // no font left to remove
inline constexpr LONG kEvictProtectedRemoved = 3;

struct GlyphPlacementOps {
  void* context;
  // Whether an occupied slot holds the font of the text being printed.
  BOOL (*holdsFont)(void* context, const FontSlot* slot);
  // Printer memory a font header is estimated to take.
  DWORD (*headerEstimate)(void* context);
  // Fills a new slot for the font (DLC_InitSlot with its info); FALSE out of memory.
  BOOL (*initSlot)(void* context, DownloadFontCache* cache, FontSlot* slot, const GlyphCodeMap* map);
  // Writes the font header; FALSE when it could not be written.
  BOOL (*downloadHeader)(void* context, FontSlot* slot);
  // Bytes the glyph's character data take; 0 when it cannot be downloaded.
  DWORD (*glyphSize)(void* context, FontSlot* slot, WORD code);
  // Writes the character under the glyph id; FALSE when nothing was written.
  BOOL (*downloadChar)(void* context, FontSlot* slot, WORD code, WORD glyphId);
  // Writes RemoveFont for the slot's font.
  void (*removeFont)(void* context, const FontSlot* slot);
};

// The occupied slot holding the font, or null.
FontSlot* DLC_FindFontSlot(DownloadFontCache* cache, const GlyphPlacementOps* ops);
// Removes the least used font; the protected slot only when nothing else is left and no run of
// it is pending.
LONG DLC_EvictFont(DownloadFontCache* cache, const GlyphPlacementOps* ops, FontSlot* protectedSlot, BOOL runPending);
// Places the glyph of `code`; *slot receives the font's slot with results 0 and 1.
LONG DLC_PlaceGlyph(DownloadFontCache* cache, const GlyphPlacementOps* ops, WORD code, BOOL runPending,
                    FontSlot** slot);
// Counts printed characters against the slot (the eviction order).
void DLC_CountPrinted(FontSlot* slot, DWORD characters);
// Writes RemoveFont for every font in the printer and destroys the cache. A device reset in
// the middle of a document goes through here, so that the next cache, which names its fonts
// from the same identifiers, never defines a font the printer still holds.
void DLC_CloseCache(DownloadFontCache* cache, const GlyphPlacementOps* ops);
