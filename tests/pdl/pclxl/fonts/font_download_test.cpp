// Font headers and characters as the printer receives them, checked by decoding the stream and
// by loading the rebuilt font with FreeType.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstring>
#include <string>
#include <vector>

#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/fonts/xl_font_download.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "tests/pdl/pclxl/fonts/font_files.h"
#include "tests/pdl/pclxl/fonts/sfnt_rebuild.h"
#include "support/pdl/fake_core_device.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using pdltest::FakeCoreDevice;
using xlstream::AttrInt;
using xlstream::AttrText;
using xlstream::JobView;

// Big-endian readers, for the byte order of sfnt tables and of the segment fields. The bytes that
// move up 8 bits or more are widened to uint32_t first, so a top byte of 0x80 or more never lands
// in a sign bit. Neither checks a length; callers assert the size first.
uint32_t U32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t U16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Fixture with a 600 dpi job open on the fake device and DejaVu Sans parsed by the driver's own
// reader. The tests send headers and characters, then decode what reached dev.output.
class FontDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.devmode.dmPrintQuality = 600;
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetTextPageState(dev.pdev());
    file = fontdltest::ReadFile(fontdltest::kDejaVuSans);
    ASSERT_FALSE(file.empty());
    // The reader works on these bytes in place, so file must not be resized or reassigned while
    // font is in use.
    ASSERT_TRUE(TT_Open(&font, file.data(), file.size(), 0));
  }
  // The text state is reached through the PDEV, so it is released while the device is still
  // enabled.
  void TearDown() override {
    PDL_ReleaseTextState(dev.pdev());
    dev.Disable();
  }
  PDEV* pdev() { return dev.pdev(); }
  JobView Decode() {
    // Without the flush, operators still in the driver's buffer would be missing from dev.output.
    XL_FlushOutput(pdev());
    JobView view = JobView::Fragment(dev.output);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(view.ok()) << view.errorText();
    return view;
  }
  // Sends one character per UTF-16 unit, so text must stay within the BMP. A failed ASSERT here
  // leaves the helper but not the calling test. XL_EndChar closes the run that the characters
  // share.
  void DownloadText(LONG fontId, const std::u16string& text, BOOL withMetrics) {
    for (char16_t c : text)
      ASSERT_TRUE(XL_DownloadTrueTypeGlyph(pdev(), fontId, &font, WORD(c), TT_LookupGlyph(&font, c), withMetrics));
    XL_EndChar(pdev());
  }
  FakeCoreDevice dev;
  // Starts zeroed, and a headerKey of 0 means that no font header is current, so the first header
  // of a test is really written.
  XlFontDownloadState state{};
  std::vector<uint8_t> file;
  TtFont font;
};

// Looks at the header twice: first as the ReadFontHeader pieces on the wire, then as the joined
// bytes, down to the table directory inside the GT segment.
TEST_F(FontDownload, TrueTypeHeaderOperatorsAndSegments) {
  ASSERT_TRUE(XL_DownloadTrueTypeHeader(pdev(), &state, -1, &font, FALSE));
  ASSERT_TRUE(XL_DownloadTrueTypeHeader(pdev(), &state, -1, &font, FALSE));  // the current header: nothing
  JobView v = Decode();
  ASSERT_EQ(v.count("BeginFontHeader"), 1u);
  const auto* begin = v.first("BeginFontHeader");
  EXPECT_EQ(AttrText(*begin, "FontName"), "16001");
  EXPECT_EQ(AttrInt(*begin, "FontFormat"), 0);
  // Pieces: the fixed part, the first segment head, then 1500-byte pieces and a last one.
  auto reads = v.all("ReadFontHeader");
  ASSERT_GE(reads.size(), 4u);
  EXPECT_EQ(AttrInt(*reads[0], "FontHeaderLength"), 8);
  // A segment head is a 2-byte identifier and a 4-byte size.
  EXPECT_EQ(AttrInt(*reads[1], "FontHeaderLength"), 6);
  // The bound i + 1 leaves out the last piece, whose length depends on the font.
  for (size_t i = 2; i + 1 < reads.size(); ++i) EXPECT_EQ(AttrInt(*reads[i], "FontHeaderLength"), 1500);
  const int64_t last = *AttrInt(*reads.back(), "FontHeaderLength");
  EXPECT_TRUE(last >= 1 && last <= 1500);
  EXPECT_EQ(v.count("EndFontHeader"), 1u);

  auto fonts = v.fonts();
  ASSERT_EQ(fonts.size(), 1u);
  const std::vector<uint8_t>& h = fonts[0].header;
  // 0x0275 is 629, the symbol set that SetFont names when downloaded text is drawn. The fifth byte
  // tells the font kinds apart: 1 here, 0xFE in a bitmap font's header.
  const std::vector<uint8_t> fixed = {0, 0, 0x02, 0x75, 0x01, 0, 0x04, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.begin() + 8), fixed);
  // Only the segments of the public list: GT right after the fixed part, then the null segment,
  // though this font has an 'OS/2' table (whose PANOSE bytes have no segment there).
  BYTE panose[10];
  ASSERT_TRUE(TT_Panose(&font, panose));
  EXPECT_EQ(std::vector<uint8_t>(h.begin() + 8, h.begin() + 10), (std::vector<uint8_t>{0x47, 0x54}));
  const std::vector<uint8_t> null = {0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(h.end() - 6, h.end()), null);
  fontdltest::HeaderSegments seg = fontdltest::ParseHeader(h);
  ASSERT_TRUE(seg.ok);
  ASSERT_EQ(seg.segments.size(), 1u);
  ASSERT_EQ(seg.segments.count("GT"), 1u);
  // The size follows the 8 fixed bytes and the 2-byte identifier, hence offset 10.
  EXPECT_EQ(U32(h.data() + 10), seg.segments["GT"].size());
  const std::vector<uint8_t>& gt = seg.segments["GT"];
  ASSERT_GE(gt.size(), 12u);
  // GT holds an sfnt: the table count is at offset 4, and the directory starts at 12 with 16-byte
  // entries of tag, checksum, offset and length.
  const uint16_t n = U16(gt.data() + 4);
  std::vector<std::string> tags;
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t* e = gt.data() + 12 + 16 * i;
    tags.emplace_back(reinterpret_cast<const char*>(e), 4);
    if (i == 0) {
      // The first entry, gdir, has no data. The OR is 0 only when checksum, offset and length are
      // all 0.
      EXPECT_EQ(U32(e + 4) | U32(e + 8) | U32(e + 12), 0u);
      continue;
    }
    const uint32_t offset = U32(e + 8), length = U32(e + 12);
    // Tables are padded to four bytes, so a length of 54 takes up 56. The sum is made in 64 bits
    // so that a huge offset cannot wrap past the check, and it is an ASSERT because the checksum
    // below reads those bytes.
    ASSERT_LE(uint64_t(offset) + ((length + 3) & ~3u), gt.size());
    EXPECT_EQ(offset % 4, 0u);
    EXPECT_EQ(U32(e + 4), TT_Checksum(gt.data() + offset, (length + 3) & ~3u)) << tags.back();
  }
  // gdir comes first, out of alphabetical order; the rest are sorted by tag. hhea and hmtx are
  // present because this header was asked for without per-character metrics.
  EXPECT_EQ(tags, (std::vector<std::string>{"gdir", "cvt ", "fpgm", "head", "hhea", "hmtx", "maxp", "prep"}));
  // Eight tables give 8 * 16 = 128 directory bytes, and searchRange is 128 as well, so the
  // difference is 0.
  EXPECT_EQ(U16(gt.data() + 10), 0);  // rangeShift
}

// Glyph counts from 256 up go out with 28 added and stop at 0xFFFF; smaller ones are unchanged.
// For example 0x01F0 + 0x1C = 0x020C, where the low byte carries into the high one, and 0xFFF0
// would overflow and becomes 0xFFFF. The point count is capped at 1024.
TEST_F(FontDownload, GlyphCountAdjustmentCarriesAndSaturates) {
  struct Case {
    uint16_t glyphs, points, sentGlyphs, sentPoints;
  };
  const Case cases[] = {{300, 100, 0x0148, 100}, {0x01F0, 1024, 0x020C, 1024}, {0xFFF0, 5000, 0xFFFF, 1024},
                        {200, 2000, 200, 1024}, {255, 1023, 255, 1023}, {256, 10, 0x011C, 10}};
  // In maxp the glyph count is at offset 4 and the maximum point count at 6, both big-endian. The
  // offset found in font also holds for the copies, which have the same layout.
  const size_t maxp = TT_FindTable(&font, TtTag('m', 'a', 'x', 'p'))->offset;
  for (const Case& c : cases) {
    std::vector<uint8_t> copy = file;
    copy[maxp + 6] = uint8_t(c.points >> 8);
    copy[maxp + 7] = uint8_t(c.points);
    TtFont f;
    ASSERT_TRUE(TT_Open(&f, copy.data(), copy.size(), 0));
    f.glyphCount = font.glyphCount;  // the header copies maxp's bytes; the count is only patched there
    // Patched after TT_Open, so the reader opens the font with its true count, while the segment
    // builder still picks up the new bytes from the same buffer.
    copy[maxp + 4] = uint8_t(c.glyphs >> 8);
    copy[maxp + 5] = uint8_t(c.glyphs);
    // With a null buffer the builder returns the size it needs. The 8 extra bytes stand in for the
    // fixed part, so that ParseHeader finds the segments where it expects them; the check below
    // catches a size of 0.
    std::vector<BYTE> out(XL_BuildTrueTypeSegments(&f, FALSE, nullptr, 0) + 8);
    ASSERT_GT(out.size(), 8u);
    ASSERT_EQ(XL_BuildTrueTypeSegments(&f, FALSE, out.data() + 8, DWORD(out.size() - 8)), out.size() - 8);
    auto tables = fontdltest::GtTables(fontdltest::ParseHeader(out).segments["GT"]);
    const std::vector<uint8_t>& m = tables[0x6D617870];
    ASSERT_GE(m.size(), 8u);
    EXPECT_EQ(U16(m.data() + 4), c.sentGlyphs) << c.glyphs;
    EXPECT_EQ(U16(m.data() + 6), c.sentPoints) << c.points;
  }
}

// Joins the tables of the header with the glyphs of the characters into one font file, and has
// FreeType compare its outlines with those of the source font. The accented letters bring
// composites into the test.
TEST_F(FontDownload, RebuiltFontHasTheSourceOutlines) {
  const std::u16string text = u"Hello, W\u00f6rld \u00c5\u00c7\u00e9\u0152\u20ac!";
  ASSERT_TRUE(XL_DownloadTrueTypeHeader(pdev(), &state, -2, &font, FALSE));
  DownloadText(-2, text, FALSE);
  JobView v = Decode();
  auto fonts = v.fonts();
  ASSERT_EQ(fonts.size(), 1u);
  auto seg = fontdltest::ParseHeader(fonts[0].header);
  ASSERT_TRUE(seg.ok);
  auto glyphs = fontdltest::CharGlyphs(v.chars(), "16002");
  std::vector<uint8_t> rebuilt = fontdltest::BuildSfnt(fontdltest::GtTables(seg.segments["GT"]), glyphs);

  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face source, copy;
  // FreeType does not copy a memory font, so file and rebuilt must outlive the faces.
  ASSERT_EQ(FT_New_Memory_Face(lib, file.data(), FT_Long(file.size()), 0, &source), 0);
  ASSERT_EQ(FT_New_Memory_Face(lib, rebuilt.data(), FT_Long(rebuilt.size()), 0, &copy), 0);
  for (char16_t c : text) {
    // Glyph ids come from the source face, because the header carries no cmap. The rebuilt font
    // keeps the same ids, so g is valid in both.
    const FT_UInt g = FT_Get_Char_Index(source, c);
    // NO_SCALE gives font units, so no size has to be set and no rounding can hide a difference.
    ASSERT_EQ(FT_Load_Glyph(source, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    ASSERT_EQ(FT_Load_Glyph(copy, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0) << "U+" << std::hex << int(c);
    const FT_Outline& a = source->glyph->outline;
    const FT_Outline& b = copy->glyph->outline;
    // Must stop the test on a mismatch, since the loops below index both outlines by the counts of
    // a.
    ASSERT_EQ(a.n_points, b.n_points) << "U+" << std::hex << int(c);
    ASSERT_EQ(a.n_contours, b.n_contours);
    for (int i = 0; i < a.n_points; ++i) {
      EXPECT_EQ(a.points[i].x, b.points[i].x);
      EXPECT_EQ(a.points[i].y, b.points[i].y);
      // Bit 0 tells on-curve points from control points; the other bits are not compared.
      EXPECT_EQ(a.tags[i] & 1, b.tags[i] & 1);
    }
    for (int i = 0; i < a.n_contours; ++i) EXPECT_EQ(a.contours[i], b.contours[i]);
    EXPECT_EQ(source->glyph->metrics.horiAdvance, copy->glyph->metrics.horiAdvance);
  }
  // The faces belong to the library, so they are released before it.
  FT_Done_Face(copy);
  FT_Done_Face(source);
  FT_Done_FreeType(lib);
}

// With metrics in the characters, the header drops hhea and hmtx, and each character carries its
// own side bearing and advance. A composite is followed by its components, in the same BeginChar
// run.
TEST_F(FontDownload, CompositeGlyphsAndMetricCharacters) {
  const WORD e = TT_LookupGlyph(&font, 0xE9);
  WORD components[8];
  const LONG n = TT_CompositeComponents(&font, e, components, 8);
  ASSERT_GE(n, 2) << "U+00E9 is a composite in this font";
  ASSERT_TRUE(XL_DownloadTrueTypeHeader(pdev(), &state, -3, &font, TRUE));
  DownloadText(-3, u"\u00e9", TRUE);
  JobView v = Decode();
  auto seg = fontdltest::ParseHeader(v.fonts().at(0).header);
  auto tables = fontdltest::GtTables(seg.segments["GT"]);
  EXPECT_EQ(tables.count(0x68686561), 0u);  // no hhea
  EXPECT_EQ(tables.count(0x686D7478), 0u);  // no hmtx
  EXPECT_EQ(v.count("BeginChar"), 1u);
  auto chars = v.chars();
  ASSERT_EQ(chars.size(), size_t(1 + n));
  EXPECT_EQ(chars[0].charCode, 0xE9);
  for (size_t i = 0; i < chars.size(); ++i) {
    const auto& d = chars[i].data;
    ASSERT_GE(d.size(), 10u);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 1);
    // The size at offset 2 counts itself but not the two bytes before it. Then come the side
    // bearing at 4, the advance at 6 and the glyph id at 8, before the outline.
    EXPECT_EQ(U16(d.data() + 2), d.size() - 2);
    const uint16_t glyph = U16(d.data() + 8);
    SHORT lsb;
    WORD advance;
    ASSERT_TRUE(TT_HMetrics(&font, glyph, &lsb, &advance));
    EXPECT_EQ(SHORT(U16(d.data() + 4)), lsb);
    EXPECT_EQ(U16(d.data() + 6), advance);
    if (i == 0) EXPECT_EQ(glyph, e);
    else {
      // A component is sent for the composite's sake and has no character code of its own, which
      // 0xFFFF marks.
      EXPECT_EQ(chars[i].charCode, 0xFFFF);
      EXPECT_EQ(glyph, components[i - 1]);
    }
  }
  // The size announced for a composite must cover its components too, so it is compared with the
  // sum over the characters sent.
  EXPECT_EQ(XL_TrueTypeGlyphSize(&font, e, TRUE), [&] {
    DWORD total = 0;
    for (const auto& c : chars) total += DWORD(c.data.size());
    return total;
  }());
}

TEST_F(FontDownload, BitmapHeaderCharactersAndRemoval) {
  ASSERT_TRUE(XL_DownloadBitmapHeader(pdev(), &state, 5, 600));
  // Rows are whole bytes: 80 pixels at 10 bytes over 25 rows use all 250, and 16 pixels at 2 bytes
  // over 122 rows use 244. The refused character would need 512 * 200 = 102400, so it must fail
  // before its rows are read.
  std::vector<BYTE> rows(250, 0xA5);
  ASSERT_TRUE(XL_DownloadBitmapChar(pdev(), 5, 'A', -2, 30, 80, 25, rows.data(), 10));   // 250 bytes
  ASSERT_TRUE(XL_DownloadBitmapChar(pdev(), 5, 'B', 1, 20, 16, 122, rows.data(), 2));   // 244 bytes
  ASSERT_TRUE(XL_DownloadBitmapChar(pdev(), 5, ' ', 0, 0, 0, 0, nullptr, 0));
  EXPECT_FALSE(XL_DownloadBitmapChar(pdev(), 5, 'C', 0, 0, 4096, 200, rows.data(), 512));  // beyond CharDataSize
  XL_EndChar(pdev());
  // Downloaded as 5 and removed as -5: the sign does not matter to the font's name. Removal also
  // clears headerKey, so the removed font no longer counts as the current one.
  XL_RemoveFont(pdev(), &state, -5);
  EXPECT_EQ(state.headerKey, 0);
  EXPECT_EQ(PDL_TextState(pdev())->fontRemoved, 1u);
  JobView v = Decode();
  auto fonts = v.fonts();
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0].name, "16005");
  // After the fixed part comes segment BR with 4 bytes of data, the resolution 600 (0x0258) for
  // both directions, and then the null segment.
  const std::vector<uint8_t> header = {0, 0, 0x02, 0x75, 0xFE, 0, 0x04, 0,  0x42, 0x52, 0, 0,
                                       0, 4, 0x02, 0x58, 0x02, 0x58, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(fonts[0].header, header);
  auto chars = v.chars();
  // Three and not four: the refused character left nothing in the stream.
  ASSERT_EQ(chars.size(), 3u);
  // CharDataSize includes the 10-byte head: 250 + 10 = 260, and 244 + 10 = 254 below. The two
  // sizes lie on either side of 255, the most a one-byte length can hold.
  EXPECT_EQ(AttrInt(v.operators()[chars[0].readIndex], "CharDataSize"), 260);
  EXPECT_EQ(AttrInt(v.operators()[chars[1].readIndex], "CharDataSize"), 254);
  // After two zero bytes come left -2 (0xFFFE), top 30, width 80 and height 25, as 16-bit
  // big-endian values.
  const std::vector<uint8_t> head = {0, 0, 0xFF, 0xFE, 0, 30, 0, 80, 0, 25};
  EXPECT_EQ(std::vector<uint8_t>(chars[0].data.begin(), chars[0].data.begin() + 10), head);
  EXPECT_EQ(chars[2].data, std::vector<uint8_t>(10, 0));
  // The 250-byte glyph's length goes as FA and 32 bits, the 244-byte one as FB and a byte.
  const auto& read0 = v.operators()[chars[0].readIndex];
  const auto& read1 = v.operators()[chars[1].readIndex];
  EXPECT_EQ(dev.output[read0.offset + 1], 0xFA);
  EXPECT_EQ(dev.output[read1.offset + 1], 0xFB);
  const auto* remove = v.first("RemoveFont");
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(AttrText(*remove, "FontName"), "16005");
  EXPECT_TRUE(v.containsInOrder({"BeginChar", "ReadChar", "ReadChar", "ReadChar", "EndChar", "RemoveFont"}));
}

// A composite that names itself would recurse without end, so sizing must give 0 and downloading
// must fail before anything is written.
TEST_F(FontDownload, DamagedGlyphWritesNothing) {
  std::vector<uint8_t> copy = file;
  TtFont f;
  ASSERT_TRUE(TT_Open(&f, copy.data(), copy.size(), 0));
  const WORD e = TT_LookupGlyph(&f, 0xE9);
  const BYTE* data = nullptr;
  DWORD length = 0;
  ASSERT_TRUE(TT_GlyphData(&f, e, &data, &length));
  // The glyph data points into copy, so the difference is the glyph's offset in the file. A
  // composite has a 10-byte glyph header and 2 bytes of flags before its first component's id,
  // which puts the id at 12.
  const size_t at = size_t(data - copy.data());
  copy[at + 12] = uint8_t(e >> 8);  // the first component names the glyph itself
  copy[at + 13] = uint8_t(e);
  EXPECT_EQ(XL_TrueTypeGlyphSize(&f, e, FALSE), 0u);
  // Flushed before measuring, so that output already buffered is not counted against the failed
  // downloads.
  XL_FlushOutput(pdev());
  const size_t flushed = dev.output.size();
  EXPECT_FALSE(XL_DownloadTrueTypeGlyph(pdev(), -1, &f, 0xE9, e, FALSE));
  // glyphCount is one past the last valid glyph id.
  EXPECT_FALSE(XL_DownloadTrueTypeGlyph(pdev(), -1, &f, 'Q', f.glyphCount, FALSE));
  XL_FlushOutput(pdev());
  EXPECT_EQ(dev.output.size(), flushed);
}

// The name is 16000 plus the absolute value of the id, in decimal, so -5 and 5 both give 16005.
TEST(FontDownloadNames, NamesOfFontIds) {
  char name[12];
  const std::pair<LONG, const char*> cases[] = {{1, "16001"}, {-1, "16001"}, {-5, "16005"}, {5, "16005"}, {-32, "16032"}};
  for (const auto& [id, text] : cases) {
    XL_DownloadFontName(id, name);
    EXPECT_STREQ(name, text);
  }
}

}  // namespace

namespace {

// Query 5 rounds a size up to a multiple of four: 13 becomes 16 and 16 stays. Rounding 0xFFFFFFFF
// up would wrap to 0, so it gives the largest multiple of four instead. The queries 3, 8 and 99
// answer 0.
TEST(FontDownloadLimits, CapsAndHeaderEstimates) {
  const std::pair<DWORD, DWORD> caps[] = {{1, 0x200000}, {2, 32}, {7, 48}, {3, 0}, {8, 0}, {99, 0}};
  for (const auto& [query, limit] : caps) EXPECT_EQ(PDL_GetFontCaps(query, 0), limit) << query;
  EXPECT_EQ(PDL_GetFontCaps(5, 13), 16u);
  EXPECT_EQ(PDL_GetFontCaps(5, 16), 16u);
  EXPECT_EQ(PDL_GetFontCaps(5, 0xFFFFFFFFu), 0xFFFFFFFCu);  // never wraps to a small size
  EXPECT_EQ(PDL_GlyphModeFlagsOf(1), 34880u);
  EXPECT_EQ(PDL_GlyphModeFlagsOf(2), 4604u);
}

}  // namespace
