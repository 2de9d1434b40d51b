// The TrueType reader against FreeType's reading of the same fonts, and against damaged files.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <vector>

#include "pdl/pclxl/fonts/truetype/truetype_reader.h"
#include "tests/pdl/pclxl/fonts/font_files.h"

namespace {

using fontdltest::ReadFile;
using fontdltest::SeedFont;

// Overwrites two bytes in place, high byte first; the vector must already reach at + 1.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  PutU16(b, at, uint16_t(v >> 16));
  PutU16(b, at + 2, uint16_t(v));
}
// Gives the position of a table's 16-byte directory entry, where the tag is at +0, the offset at
// +8 and the length at +12. The directory is taken to start at byte 12 of the file, so this suits
// single fonts and not collections. 0 means not found, as no entry can lie there.
size_t DirectoryEntry(const std::vector<uint8_t>& b, DWORD tag) {
  const DWORD n = TT_U16(b.data() + 4);
  for (DWORD i = 0; i < n; ++i)
    if (TT_U32(b.data() + 12 + 16 * i) == tag) return 12 + 16 * i;
  return 0;
}

TEST(TrueTypeReader, GlyphIdsAndMetricsMatchFreeType) {
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  for (const char* path : {fontdltest::kDejaVuSans, fontdltest::kLiberationSans, fontdltest::kLiberationMono}) {
    std::vector<uint8_t> file = ReadFile(path);
    ASSERT_FALSE(file.empty()) << path;
    TtFont font;
    ASSERT_TRUE(TT_Open(&font, file.data(), file.size(), 0)) << path;
    EXPECT_TRUE(font.unicodeCmap);
    FT_Face face;
    // FreeType reads from this buffer without copying it, so file has to outlive the face.
    ASSERT_EQ(FT_New_Memory_Face(lib, file.data(), FT_Long(file.size()), 0, &face), 0);
    EXPECT_EQ(font.glyphCount, face->num_glyphs);
    EXPECT_EQ(font.unitsPerEm, face->units_per_EM);
    // Codes without a glyph are compared too: FreeType answers 0 for them, and the reader must do
    // the same.
    for (DWORD code = 0x20; code < 0x3000; ++code)
      ASSERT_EQ(TT_LookupGlyph(&font, code), FT_Get_Char_Index(face, code)) << path << " U+" << std::hex << code;
    for (WORD g = 0; g < font.glyphCount; g = WORD(g + 7)) {
      SHORT lsb = 0;
      WORD advance = 0;
      ASSERT_TRUE(TT_HMetrics(&font, g, &lsb, &advance));
      // Unscaled loading leaves the metrics in font units, the units of the advance in 'hmtx', so
      // the two compare directly.
      ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
      EXPECT_EQ(advance, face->glyph->metrics.horiAdvance) << path << " glyph " << g;
      WORD closure[64];
      // The closure counts the glyph itself, so even a simple glyph gives 1; a failure would give
      // -1.
      EXPECT_GE(TT_GlyphClosure(&font, g, closure, 64), 1);
    }
    BYTE panose[10];
    ASSERT_TRUE(TT_Panose(&font, panose));
    // The table belongs to the face and must be read before FT_Done_Face.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    EXPECT_EQ(0, std::memcmp(panose, os2->panose, 10));
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

TEST(TrueTypeReader, CompositeGlyphsAndCollections) {
  std::vector<uint8_t> plain = SeedFont("plain.ttf");
  TtFont font;
  ASSERT_TRUE(TT_Open(&font, plain.data(), plain.size(), 0));
  EXPECT_EQ(TT_LookupGlyph(&font, 'C'), 3);
  WORD glyphs[8];
  // Components come back in the order of their records, here 2 before 1.
  ASSERT_EQ(TT_CompositeComponents(&font, 3, glyphs, 8), 2);
  EXPECT_EQ(glyphs[0], 2);
  EXPECT_EQ(glyphs[1], 1);
  // Repeats are kept: glyph 3 names 2 and 1, and glyph 2 names 1 twice, which makes five entries
  // with glyph 3 itself.
  ASSERT_EQ(TT_GlyphClosure(&font, 3, glyphs, 8), 5);  // 3, 2, 1, 1, 1
  // A simple glyph has 0 components, which is distinct from the -1 of a damaged record list.
  EXPECT_EQ(TT_CompositeComponents(&font, 1, glyphs, 8), 0);

  std::vector<uint8_t> ttc = SeedFont("collection.ttc");
  EXPECT_EQ(TT_MemberCount(ttc.data(), ttc.size()), 2u);
  BOOL vertical = FALSE;
  // Letter case does not matter in a face name. A leading '@' asks for the vertical face and is
  // not part of the name compared.
  EXPECT_EQ(TT_FindMemberByName(ttc.data(), ttc.size(), u"seed sans", &vertical), 1);
  EXPECT_FALSE(vertical);
  EXPECT_EQ(TT_FindMemberByName(ttc.data(), ttc.size(), u"@Seed Serif", &vertical), 0);
  EXPECT_TRUE(vertical);
  EXPECT_EQ(TT_FindMemberByName(ttc.data(), ttc.size(), u"Seed Mono", &vertical), -1);
  ASSERT_TRUE(TT_Open(&font, ttc.data(), ttc.size(), 1));
  EXPECT_EQ(TT_LookupGlyph(&font, 'A'), 2);
  EXPECT_FALSE(TT_Open(&font, ttc.data(), ttc.size(), 2));

  std::vector<uint8_t> symbol = SeedFont("symbol.ttf");
  ASSERT_TRUE(TT_Open(&font, symbol.data(), symbol.size(), 0));
  EXPECT_FALSE(font.unicodeCmap);
  // A symbol font keeps its characters at 0xF000 plus the byte, so 0x41 is looked up as 0xF041.
  EXPECT_EQ(TT_LookupGlyph(&font, 'A'), 1);  // found at U+F041
  EXPECT_EQ(TT_LookupGlyph(&font, 'B'), 3);
}

// A collection file of whole fonts: the 'ttcf' header and its member offsets, then each font
// with the offsets of its table directory moved to where the font now lies.
std::vector<uint8_t> Collection(const std::vector<std::vector<uint8_t>>& fonts) {
  // Room for the 12-byte header and one 4-byte offset per member, filled in as the members are
  // placed: 20 bytes for two fonts.
  std::vector<uint8_t> ttc(12 + 4 * fonts.size(), 0);
  PutU32(ttc, 0, TtTag('t', 't', 'c', 'f'));
  PutU32(ttc, 4, 0x00010000);
  PutU32(ttc, 8, uint32_t(fonts.size()));
  for (size_t m = 0; m < fonts.size(); ++m) {
    // Each member starts on a multiple of four, so a size of 21 is first padded to 24. The base is
    // taken after this padding.
    ttc.resize((ttc.size() + 3) & ~size_t(3), 0);
    const size_t base = ttc.size();
    PutU32(ttc, 12 + 4 * m, uint32_t(base));
    ttc.insert(ttc.end(), fonts[m].begin(), fonts[m].end());
    const DWORD tables = TT_U16(fonts[m].data() + 4);
    for (DWORD i = 0; i < tables; ++i) {
      const size_t entry = base + 12 + 16 * i;
      // Table offsets count from the start of the whole file, not of the member: a table at 300 in
      // a font placed at 20 moves to 320.
      PutU32(ttc, entry + 8, uint32_t(TT_U32(ttc.data() + entry + 8) + base));
    }
  }
  return ttc;
}

TEST(TrueTypeReader, MembersOfACollectionOfRealFontsAreFoundByTheirFullNames) {
  const std::vector<uint8_t> sans = ReadFile(fontdltest::kDejaVuSans);
  const std::vector<uint8_t> serif = ReadFile(fontdltest::kDejaVuSerif);
  ASSERT_FALSE(sans.empty());
  ASSERT_FALSE(serif.empty());
  std::vector<uint8_t> ttc = Collection({sans, serif});
  ASSERT_EQ(TT_MemberCount(ttc.data(), ttc.size()), 2u);
  struct Lookup {
    const char16_t* face;
    LONG member;
    BOOL vertical;
  };
  // A name has to match in full: the shorter "DejaVu", the longer "DejaVu Sans Mono" and the empty
  // name find nothing.
  const Lookup lookups[] = {{u"DejaVu Sans", 0, FALSE},  {u"DejaVu Serif", 1, FALSE}, {u"dejavu serif", 1, FALSE},
                            {u"@DejaVu Serif", 1, TRUE}, {u"DejaVu", -1, FALSE},      {u"DejaVu Sans Mono", -1, FALSE},
                            {u"", -1, FALSE}};
  for (const Lookup& l : lookups) {
    // Starts as the opposite of the expected answer, so the lookup has to write the flag even when
    // it finds no member.
    BOOL vertical = !l.vertical;
    EXPECT_EQ(TT_FindMemberByName(ttc.data(), ttc.size(), l.face, &vertical), l.member)
        << std::string(l.face, l.face + std::char_traits<char16_t>::length(l.face));
    EXPECT_EQ(vertical, l.vertical);
  }

  // Each member reads as FreeType reads the same member of the same file.
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  // In the order the fonts were given to Collection, which is the order of the member indexes.
  const char* families[] = {"DejaVu Sans", "DejaVu Serif"};
  for (DWORD m = 0; m < 2; ++m) {
    TtFont font;
    ASSERT_TRUE(TT_Open(&font, ttc.data(), ttc.size(), m)) << m;
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(lib, ttc.data(), FT_Long(ttc.size()), FT_Long(m), &face), 0);
    EXPECT_STREQ(face->family_name, families[m]);
    EXPECT_EQ(font.glyphCount, face->num_glyphs);
    for (DWORD code = 0x20; code < 0x600; ++code)
      ASSERT_EQ(TT_LookupGlyph(&font, code), FT_Get_Char_Index(face, code)) << m << " U+" << std::hex << code;
    for (WORD g = 1; g < font.glyphCount; g = WORD(g + 97)) {
      SHORT lsb = 0;
      WORD advance = 0;
      ASSERT_TRUE(TT_HMetrics(&font, g, &lsb, &advance));
      ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
      EXPECT_EQ(advance, face->glyph->metrics.horiAdvance) << m << " glyph " << g;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  TtFont font;
  EXPECT_FALSE(TT_Open(&font, ttc.data(), ttc.size(), 2));

  // A member that starts past the end of the file is skipped; the other is still found.
  std::vector<uint8_t> cut = ttc;
  // The offset of member 1 is at 12 + 4 * 1 = 16. It now leaves 8 bytes before the end of the
  // file, fewer than the 12-byte header of a font.
  PutU32(cut, 16, uint32_t(cut.size() - 8));
  EXPECT_FALSE(TT_Open(&font, cut.data(), cut.size(), 1));
  EXPECT_EQ(TT_FindMemberByName(cut.data(), cut.size(), u"DejaVu Serif", nullptr), -1);
  EXPECT_EQ(TT_FindMemberByName(cut.data(), cut.size(), u"DejaVu Sans", nullptr), 0);
  // A member count the header cannot hold names no member.
  PutU32(cut, 8, 0x10000);
  // The count reads as 0, so the lookup below no longer finds member 0, though its offset is
  // unchanged.
  EXPECT_EQ(TT_MemberCount(cut.data(), cut.size()), 0u);
  EXPECT_EQ(TT_FindMemberByName(cut.data(), cut.size(), u"DejaVu Sans", nullptr), -1);
}

TEST(TrueTypeReader, WindowsCodePageCharacters) {
  // Bytes 0x80 to 0x9F mostly stand for characters from elsewhere in Unicode, such as 0x20AC at
  // 0x80, so U+0080 itself has no byte. 0x81 and 0x9D have no such character and map to
  // themselves. -1 means the code page lacks the character.
  const std::pair<DWORD, LONG> cases[] = {{0x41, 0x41},   {0x20AC, 0x80}, {0x0152, 0x8C}, {0x0081, 0x81},
                                          {0x009D, 0x9D}, {0x00E9, 0xE9}, {0x0100, -1},   {0x0080, -1},
                                          {0x2122, 0x99}, {0x3042, -1}};
  for (const auto& [code, byte] : cases) EXPECT_EQ(TT_Cp1252Byte(code), byte) << std::hex << code;
}

TEST(TrueTypeReader, CompositeNestingIsLimited) {
  // Glyph 3 of the seed font names glyph 2; make glyph 2 name itself: an endless nesting.
  std::vector<uint8_t> plain = SeedFont("plain.ttf");
  TtFont font;
  ASSERT_TRUE(TT_Open(&font, plain.data(), plain.size(), 0));
  const BYTE* data = nullptr;
  DWORD length = 0;
  ASSERT_TRUE(TT_GlyphData(&font, 2, &data, &length));
  // The glyph data points into the font's own buffer, so the difference is its position in the
  // file.
  const size_t at = size_t(data - plain.data());
  // The glyph header takes 10 bytes; the first component record follows with its flags at 10 and
  // its glyph index at 12.
  PutU16(plain, at + 12, 2);  // first component of glyph 2 -> glyph 2
  ASSERT_TRUE(TT_Open(&font, plain.data(), plain.size(), 0));
  WORD glyphs[256];
  // Following glyph 2 would never end by itself, so the closure has to give up with -1 instead of
  // returning a partial list.
  EXPECT_EQ(TT_GlyphClosure(&font, 3, glyphs, 256), -1);
  // A record list cut short by the glyph's length.
  std::vector<uint8_t> cut = SeedFont("plain.ttf");
  ASSERT_TRUE(TT_Open(&font, cut.data(), cut.size(), 0));
  ASSERT_TRUE(TT_GlyphData(&font, 2, &data, &length));
  // With these flags a record has word arguments and one scale, 2 + 2 + 4 + 2 = 10 bytes, so the
  // second record's flags are at 20. Both records now announce another, and the reader goes
  // looking for a third at 30.
  PutU16(cut, size_t(data - cut.data()) + 10, 0x0029);  // MORE_COMPONENTS on the last record: runs over
  PutU16(cut, size_t(data - cut.data()) + 20, 0x0029);
  ASSERT_TRUE(TT_Open(&font, cut.data(), cut.size(), 0));
  EXPECT_EQ(TT_CompositeComponents(&font, 2, glyphs, 256), -1);
}

TEST(TrueTypeReader, DamagedFontsAreRefused) {
  const std::vector<uint8_t> good = ReadFile(fontdltest::kDejaVuSans);
  ASSERT_FALSE(good.empty());
  struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>&);
  };
  // Each case breaks one thing that opening has to check. The cut to 40 bytes leaves the header
  // and one whole directory entry. The 'loca' length of 0xFFFFFFF0 would wrap round if added to
  // its offset in 32 bits. The changed 'head' tag differs in its lowest bit, so the table is there
  // but cannot be found.
  const Damage cases[] = {
      {"cut to the directory", [](std::vector<uint8_t>& b) { b.resize(40); }},
      {"no signature", [](std::vector<uint8_t>& b) { PutU32(b, 0, 0x12345678); }},
      {"table count beyond the file", [](std::vector<uint8_t>& b) { PutU16(b, 4, 0x4000); }},
      {"glyf beyond the file",
       [](std::vector<uint8_t>& b) { PutU32(b, DirectoryEntry(b, TtTag('g', 'l', 'y', 'f')) + 8, 0xFFFFFF00u); }},
      {"loca length overflowing",
       [](std::vector<uint8_t>& b) { PutU32(b, DirectoryEntry(b, TtTag('l', 'o', 'c', 'a')) + 12, 0xFFFFFFF0u); }},
      {"loca shorter than the glyph count",
       [](std::vector<uint8_t>& b) { PutU32(b, DirectoryEntry(b, TtTag('l', 'o', 'c', 'a')) + 12, 8); }},
      {"hmtx shorter than hhea says",
       [](std::vector<uint8_t>& b) { PutU32(b, DirectoryEntry(b, TtTag('h', 'm', 't', 'x')) + 12, 16); }},
      {"no head", [](std::vector<uint8_t>& b) { PutU32(b, DirectoryEntry(b, TtTag('h', 'e', 'a', 'd')), 0x68656164u ^ 1); }},
  };
  for (const Damage& d : cases) {
    // A fresh copy for each case, so that a refusal comes from that damage alone.
    std::vector<uint8_t> bad = good;
    d.apply(bad);
    TtFont font;
    EXPECT_FALSE(TT_Open(&font, bad.data(), bad.size(), 0)) << d.what;
  }
  // A glyph whose loca entries point past 'glyf' is refused on its own.
  std::vector<uint8_t> bad = good;
  TtFont font;
  ASSERT_TRUE(TT_Open(&font, bad.data(), bad.size(), 0));
  const size_t loca = TT_FindTable(&font, TtTag('l', 'o', 'c', 'a'))->offset;
  const WORD g = TT_LookupGlyph(&font, 'A');
  // A glyph's data ends where the next one's begins, so entry g + 1 is changed. For g = 36 that is
  // 74 bytes into 'loca' with 2-byte entries and 148 with 4-byte ones.
  if (font.indexToLocFormat == 0) PutU16(bad, loca + 2 * g + 2, 0xFFFF);
  else PutU32(bad, loca + 4 * g + 4, 0x7FFFFFFF);
  // Opening still succeeds, so the bad entry has to be caught when the glyph is asked for.
  ASSERT_TRUE(TT_Open(&font, bad.data(), bad.size(), 0));
  const BYTE* data = nullptr;
  DWORD length = 0;
  EXPECT_FALSE(TT_GlyphData(&font, g, &data, &length));
  // glyphCount is the first index past the last glyph.
  EXPECT_FALSE(TT_GlyphData(&font, font.glyphCount, &data, &length));
}

}  // namespace
