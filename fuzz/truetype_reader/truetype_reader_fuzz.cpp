// Opens every member of the input as a font and walks everything the font download reads:
// cmap lookups, glyph data and composite closures, metrics, PANOSE and the member search.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "pdl/pclxl/fonts/truetype/truetype_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char16_t kFace[] = u"@Seed Sans";
  BOOL vertical = FALSE;
  (void)TT_FindMemberByName(data, size, kFace, &vertical);
  const DWORD members = TT_MemberCount(data, size);
  for (DWORD m = 0; m < members && m < 4; ++m) {
    TtFont font;
    if (!TT_Open(&font, data, size, m)) continue;
    // The volatile sink makes each result below a use the compiler cannot discard, so the reads of
    // the font bytes really happen.
    volatile DWORD sink = 0;
    for (DWORD code : {0x20u, 0x41u, 0xE9u, 0x20ACu, 0x3042u, 0xF041u, 0x1F600u}) sink = sink + TT_LookupGlyph(&font, code);
    WORD closure[64];
    // Glyph work stops at 512 ids, so a font that declares 65535 glyphs costs 512 rounds of
    // outline, closure and metrics calls for each member opened.
    const DWORD glyphs = font.glyphCount < 512 ? font.glyphCount : 512;
    for (DWORD g = 0; g < glyphs; ++g) {
      const BYTE* glyph = nullptr;
      DWORD length = 0;
      if (TT_GlyphData(&font, WORD(g), &glyph, &length) && length > 0) sink = sink + TT_Checksum(glyph, length);
      sink = sink + DWORD(TT_GlyphClosure(&font, WORD(g), closure, 64));
      SHORT bearing = 0;
      WORD advance = 0;
      if (TT_HMetrics(&font, WORD(g), &bearing, &advance)) sink = sink + advance;
      if (TT_VMetrics(&font, WORD(g), &bearing, &advance)) sink = sink + advance;
    }
    BYTE panose[10];
    if (TT_Panose(&font, panose)) sink = sink + panose[0];
    // Sums each table's whole range straight from the file bytes, so an offset or length that
    // TT_Open let through beyond the input shows up here as an out-of-bounds read under a memory
    // checker.
    for (DWORD t = 0; t < font.tableCount; ++t)
      sink = sink + TT_Checksum(font.file + font.tables[t].offset, font.tables[t].length);
  }
  return 0;
}
