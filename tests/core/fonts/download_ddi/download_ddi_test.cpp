// TrueType text through the driver's own DDI table, PDL module and slot tables: fonts go to the
// printer as downloaded TrueType fonts, and the job is played against a model of the printer's
// font store (no font defined while the printer holds it, no character or text in a font it
// does not hold).
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/device/device_enable.h"
#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "plat/engine_builders.h"
#include "plat/kernel.h"
#include "plat/spooler.h"
#include "plat/spooler_control.h"
#include "pdl/pclxl/fonts/truetype/truetype_reader.h"
#include "render/fontcache/download_font_cache.h"
#include "tests/pdl/pclxl/fonts/font_files.h"
#include "tests/pdl/pclxl/fonts/sfnt_rebuild.h"
#include "support/session/session_host.h"
#include "support/text/device_font_list.h"
#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using PFN_TextOut = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
using xlstream::AttrInt;
using xlstream::AttrNumbers;
using xlstream::AttrText;
using xlstream::JobView;

// OutlineDevmode puts this value in dmTTOption; the bitmap test overwrites it afterwards.
constexpr SHORT kDownloadOutline = 4;  // DMTT_DOWNLOAD_OUTLINE

// What a replay collects. textFonts and textIds run in parallel, one element for each Text
// operator. charsOfFont keeps a removed font's characters until the same name is defined again, so
// at the end it describes the last definition of each name.
struct Played {
  std::vector<std::string> textFonts;          // the font of each Text
  std::vector<std::vector<double>> textIds;    // its glyph ids
  std::vector<std::string> removed;
  std::vector<std::string> defined;            // BeginFontHeader names in order
  std::map<std::string, std::set<int64_t>> charsOfFont;
};

// Plays the job against the printer's font store.
Played Play(const JobView& job) {
  Played p;
  // held is the set of fonts in the printer at this point of the stream; current follows SetFont
  // and open follows BeginChar. The checks depend on the operators being played strictly in stream
  // order.
  std::set<std::string> held;
  std::string current, open;
  for (const auto& op : job.operators()) {
    const std::string name = op.name() ? op.name() : "";
    if (name == "BeginFontHeader") {
      // An operator without the attribute is played as a font named "?", a name that appears in no
      // expected list.
      const std::string f = AttrText(op, "FontName").value_or("?");
      EXPECT_EQ(held.count(f), 0u) << f << " defined again while the printer holds it";
      held.insert(f);
      p.defined.push_back(f);
      // A name can be reused for another font, so its characters start empty again. Otherwise
      // glyphs sent for the earlier font would excuse glyphs missing from the new one.
      p.charsOfFont[f].clear();
    } else if (name == "BeginChar") {
      open = AttrText(op, "FontName").value_or("?");
      EXPECT_EQ(held.count(open), 1u) << "character of " << open << " which the printer does not hold";
    } else if (name == "ReadChar") {
      // The character's code comes with ReadChar but its font name came with BeginChar, hence the
      // remembered open. A missing code is stored as -1.
      p.charsOfFont[open].insert(AttrInt(op, "CharCode").value_or(-1));
    } else if (name == "RemoveFont") {
      const std::string f = AttrText(op, "FontName").value_or("?");
      EXPECT_EQ(held.count(f), 1u) << "removal of " << f << " which the printer does not hold";
      held.erase(f);
      p.removed.push_back(f);
      // Text that follows without a new SetFont is then checked against an empty name and fails,
      // as no font of that name is held.
      if (current == f) current.clear();
    } else if (name == "SetFont") {
      current = AttrText(op, "FontName").value_or("?");
    } else if (name == "EndSession") {
      // Fonts do not outlive the session in this model, so their names may be defined afresh
      // without a RemoveFont.
      held.clear();
    } else if (name == "Text") {
      EXPECT_EQ(held.count(current), 1u) << "text in " << current << " which the printer does not hold";
      // The type name has to begin with "uint16", so glyph ids must be two-byte values, even where
      // all of them would fit in one byte.
      EXPECT_EQ(xlstream::AttrTypeName(op, "TextData").value_or("?").find("uint16"), 0u);
      const std::vector<double> ids = AttrNumbers(op, "TextData").value_or(std::vector<double>{});
      // Only characters read earlier in the stream are in the set, so a glyph downloaded after the
      // text that uses it is reported too.
      for (double id : ids)
        EXPECT_EQ(p.charsOfFont[current].count(int64_t(id)), 1u) << "glyph " << id << " of " << current;
      p.textFonts.push_back(current);
      p.textIds.push_back(ids);
    }
  }
  return p;
}

// Fixture for whole jobs. SetUp enables a device that asks for outline download and prepares four
// fonts, a clip and a brush. A test calls StartJob, draws with Text, and calls EndJob, which
// closes everything and returns the parsed job; Play then checks that job against the font store.
// Nothing can be drawn after EndJob, since the surface is gone.
class DownloadThroughDdi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driverFile.loaded()) << "no driver file in XL_DRIVER_DIR";
    ASSERT_NE(host.Enable(OutlineDevmode()), nullptr) << GetLastError();
    ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
    textOut = host.Ddi<PFN_TextOut>(INDEX_DrvTextOut);
    ASSERT_NE(textOut, nullptr);
    const char* files[] = {fontdltest::kDejaVuSans, fontdltest::kDejaVuSerif, fontdltest::kLiberationSans,
                           fontdltest::kLiberationMono};
    for (const char* file : files) {
      // Tests pick fonts by their position in this list. The pointer is stored before it is
      // checked, so TearDown has to skip a null one.
      fonts.push_back(EngBld_CreateFontFromFile(file, 50, nullptr, 0, 600));
      ASSERT_NE(fonts.back(), nullptr) << file;
    }
    clip = EngBld_TrivialClip(&page);
    black = EngBld_SolidBrush(0);
  }
  void TearDown() override {
    for (FONTOBJ* f : fonts)
      if (f != nullptr) EngBld_DeleteFont(f);
    if (clip != nullptr) EngDeleteClip(clip);
    if (black != nullptr) EngBld_DeleteBrush(black);
  }
  // Returns the fixture's own devmode, rebuilt on each call. A caller may change fields after the
  // call, but the next call discards those changes.
  DEVMODEW* OutlineDevmode() {
    devmode = {};
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmFields = DM_TTOPTION;
    devmode.dmTTOption = kDownloadOutline;
    return &devmode;
  }
  // A failed ASSERT in here leaves only this helper; the calling test goes on.
  void Text(FONTOBJ* font, const std::u16string& text, POINTL at) {
    STROBJ* run = EngBld_CreateString(font, text.c_str(), ULONG(text.size()), at, nullptr, FALSE);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(textOut(host.Surface(), run, font, clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D))
        << GetLastError();
    EngBld_DeleteString(run);
  }
  JobView EndJob() {
    // The page and document must be finished while the surface still exists. The job's bytes are
    // fetched last, after the device is disabled, so that output written while closing is
    // included.
    EXPECT_TRUE(host.SendPage());
    EXPECT_TRUE(host.EndDoc());
    host.EndSpoolerJob();
    host.DisableSurface();
    host.DisablePdev();
    return JobView(XlSpoolerLastJobBytes());
  }
  void StartJob() {
    ASSERT_TRUE(host.StartSpoolerJob());
    ASSERT_TRUE(host.StartDoc());
    ASSERT_TRUE(host.StartPage()) << GetLastError();
  }

  SessionHost host;
  // Declared after host because it is built from it; members are destroyed in reverse order, so it
  // also goes first.
  texttest::DriverFileScope driverFile{host};
  DEVMODEW devmode{};
  PFN_TextOut textOut = nullptr;
  std::vector<FONTOBJ*> fonts;
  RECTL page{0, 0, 4000, 6000};
  CLIPOBJ* clip = nullptr;
  BRUSHOBJ* black = nullptr;
};

// Glyph ids of map W: the printable ASCII range directly from 0, the rest hashed from 128.
double DirectId(char16_t c) { return double(c - 0x20); }

TEST_F(DownloadThroughDdi, TwoFontsGoAsTrueTypeFontsAndTheirTextAsGlyphIds) {
  StartJob();
  Text(fonts[0], u"H\u00e9llo", {300, 400});
  Text(fonts[1], u"Hello", {300, 600});
  Text(fonts[0], u"eH", {300, 800});
  const JobView job = EndJob();
  ASSERT_TRUE(job.ok()) << job.errorText();
  ASSERT_TRUE(job.containsInOrder({"BeginPage", "BeginFontHeader", "ReadFontHeader", "EndFontHeader", "BeginChar",
                                   "ReadChar", "EndChar", "SetFont", "Text", "BeginFontHeader", "EndFontHeader",
                                   "SetFont", "Text", "SetFont", "Text", "EndPage"}));
  const Played p = Play(job);
  EXPECT_EQ(p.defined, (std::vector<std::string>{"16001", "16002"}));
  EXPECT_EQ(p.textFonts, (std::vector<std::string>{"16001", "16002", "16001"}));
  ASSERT_EQ(p.textIds.size(), 3u);
  // U+00E9 is hashed: entry 233 of the 896, id 128 + 233.
  EXPECT_EQ(p.textIds[0], (std::vector<double>{DirectId('H'), 361, DirectId('l'), DirectId('l'), DirectId('o')}));
  // The ids are 'e' 0x65 - 0x20 = 69 and 'H' 0x48 - 0x20 = 40, in the order of the string.
  EXPECT_EQ(p.textIds[2], (std::vector<double>{DirectId('e'), DirectId('H')}));
  // Each font got each character once (components of composite glyphs aside).
  size_t characters = 0;
  // Characters with code 0xFFFF are the composite components and are left out of the count.
  for (const auto& c : job.chars()) characters += c.charCode != 0xFFFF ? 1 : 0;
  // The first string needs H, é, l and o, with the second l reusing the first. The other font
  // needs H, e, l and o. The third string adds only e, since its H was already sent to the first
  // font.
  EXPECT_EQ(characters, 4u + 4u + 1u);
  for (const auto& font : job.fonts()) {
    ASSERT_GE(font.header.size(), 8u);
    EXPECT_EQ(font.header[4], 1) << "TrueType scaling technology";
  }
  for (const auto& c : job.chars()) {
    ASSERT_GE(c.data.size(), 2u);
    EXPECT_EQ(c.data[0], 1) << "TrueType character data";
  }
}

TEST_F(DownloadThroughDdi, FontsBeyondAShrunkenBudgetRemoveTheLeastUsedFirst) {
  StartJob();
  Text(fonts[0], u"Budget", {300, 400});
  // The limit is lowered only after the first string, so the first font is sent under the starting
  // budget.
  ASSERT_NE(host.pdev()->pFontCache, nullptr);
  // Room for two font headers with their glyphs, not for three.
  host.pdev()->pFontCache->memoryLimit = 2 * kDlcHeaderEstimateOutline + 16000;
  // This raises the first font to 6 + 12 = 18 printed characters. "Second" then counts 6 and
  // "Third" 5, so each in turn is the least used when the next font needs room.
  Text(fonts[0], u"Budget again", {300, 500});
  Text(fonts[1], u"Second", {300, 600});
  Text(fonts[2], u"Third", {300, 700});
  Text(fonts[3], u"Fourth", {300, 800});
  // The first font was never removed, so this string must reuse 16001 without a new definition.
  Text(fonts[0], u"First once more", {300, 900});
  const JobView job = EndJob();
  ASSERT_TRUE(job.ok()) << job.errorText();
  const Played p = Play(job);
  // The second font has printed fewer characters than the first when the third arrives, and the
  // third fewer than the first when the fourth does; each new font takes the freed slot's name.
  EXPECT_EQ(p.removed, (std::vector<std::string>{"16002", "16002"}));
  // Four definitions for four fonts: the last three share the name 16002, which Play accepts only
  // because a RemoveFont precedes each reuse.
  EXPECT_EQ(p.defined, (std::vector<std::string>{"16001", "16002", "16002", "16002"}));
  EXPECT_EQ(p.textFonts, (std::vector<std::string>{"16001", "16001", "16002", "16002", "16002", "16001"}));
}

TEST_F(DownloadThroughDdi, AResetInTheDocumentRemovesTheFontsBeforeTheirNamesReturn) {
  StartJob();
  Text(fonts[0], u"Before", {300, 400});
  // Only the page ends here. The reset is followed by StartPage without a new StartDoc, so both
  // pages belong to one document.
  ASSERT_TRUE(host.SendPage());
  ASSERT_TRUE(host.Reset(OutlineDevmode())) << GetLastError();
  ASSERT_TRUE(host.StartPage()) << GetLastError();
  Text(fonts[1], u"After", {300, 400});
  const JobView job = EndJob();
  ASSERT_TRUE(job.ok()) << job.errorText();
  const Played p = Play(job);
  // Two different fonts receive the same name. Without a removal between them Play would report
  // the second as defined while still held.
  EXPECT_EQ(p.defined, (std::vector<std::string>{"16001", "16001"}));
  EXPECT_EQ(p.removed, (std::vector<std::string>{"16001"}));
  EXPECT_EQ(p.textFonts.size(), 2u);
}

TEST_F(DownloadThroughDdi, WithoutOutlineDownloadTheGlyphsGoAsABitmapFont) {
  // SetUp already enabled the device for outline download, so it is taken down, surface first,
  // before it is enabled again with the changed option.
  host.DisableSurface();
  host.DisablePdev();
  DEVMODEW* dm = OutlineDevmode();
  dm->dmTTOption = 2;  // DMTT_DOWNLOAD
  ASSERT_NE(host.Enable(dm), nullptr);
  ASSERT_NE(host.EnableSurface(), nullptr);
  StartJob();
  Text(fonts[0], u"Bi ts", {300, 400});
  const JobView job = EndJob();
  ASSERT_TRUE(job.ok()) << job.errorText();
  const Played p = Play(job);
  ASSERT_EQ(p.defined.size(), 1u);
  ASSERT_EQ(job.fonts().size(), 1u);
  // This is the header byte that holds 1 for the TrueType fonts in the first test.
  EXPECT_EQ(job.fonts()[0].header[4], 254) << "bitmap scaling technology";
  // The ids follow the same map as for outlines: 34, 73, 0, 84 and 83. The space is 0x20 - 0x20 =
  // 0 and is a downloaded character like the others, as Play requires it to be present.
  EXPECT_EQ(p.textIds, (std::vector<std::vector<double>>{{DirectId('B'), DirectId('i'), DirectId(' '), DirectId('t'), DirectId('s')}}));
  for (const auto& c : job.chars()) EXPECT_EQ(c.data[0], 0) << "bitmap character data";
}

TEST_F(DownloadThroughDdi, TextOutsideTheCodePageGoesAsImagesAndTheNextStringIsDownloadedAgain) {
  StartJob();
  Text(fonts[0], u"A\u0100", {300, 400});  // U+0100 is no Windows-1252 character
  // The first string's 'A' went out as an image, so nothing is in the printer yet and both
  // characters have to be downloaded now. This also shows that one string sent as images does not
  // keep the font from being downloaded later.
  Text(fonts[0], u"AB", {300, 600});
  const JobView job = EndJob();
  ASSERT_TRUE(job.ok()) << job.errorText();
  ASSERT_TRUE(job.containsInOrder({"BeginImage", "BeginImage", "BeginFontHeader", "Text"}));
  EXPECT_EQ(job.count("BeginImage"), 2u) << "both glyphs of the first string as images";
  const Played p = Play(job);
  // Only the second string appears as Text, with ids 0x41 - 0x20 = 33 and 34.
  EXPECT_EQ(p.textIds, (std::vector<std::vector<double>>{{DirectId('A'), DirectId('B')}}));
}

TEST_F(DownloadThroughDdi, TheFontRebuiltFromTheJobHasTheSourceOutlines) {
  // The last two characters lie above U+00FF but exist in Windows-1252, so the string still takes
  // the download path.
  const std::u16string text = u"Outlines: \u00e9\u00c5\u0152\u20ac";
  StartJob();
  Text(fonts[0], text, {300, 400});
  const JobView job = EndJob();
  ASSERT_TRUE(job.ok()) << job.errorText();
  ASSERT_EQ(job.fonts().size(), 1u);
  const auto seg = fontdltest::ParseHeader(job.fonts()[0].header);
  ASSERT_TRUE(seg.ok);
  auto tables = fontdltest::GtTables(seg.segments.at("GT"));
  ASSERT_FALSE(tables.empty());
  const std::vector<uint8_t> file = fontdltest::ReadFile(fontdltest::kDejaVuSans);
  // A printer that takes the metrics from each character gets no 'hhea' and 'hmtx'; the
  // outlines alone are compared, so the source's metrics stand in for them.
  TtFont tt{};
  ASSERT_TRUE(TT_Open(&tt, file.data(), file.size(), 0));
  for (DWORD tag : {TtTag('h', 'h', 'e', 'a'), TtTag('h', 'm', 't', 'x')}) {
    DWORD length = 0;
    const BYTE* data = TT_TableData(&tt, tag, &length);
    // A table that did come with the job is kept; the source fills in only what is absent.
    if (tables.count(tag) == 0 && data != nullptr) tables[tag].assign(data, data + length);
  }
  // The job carries glyph data apart from the font header, so the two are joined here into a
  // complete font file that FreeType can open.
  const std::vector<uint8_t> rebuilt = fontdltest::BuildSfnt(tables, fontdltest::CharGlyphs(job.chars(), "16001"));
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face source = nullptr, copy = nullptr;
  // FreeType reads from the given memory without copying it, so file and rebuilt must outlive both
  // faces.
  ASSERT_EQ(FT_New_Memory_Face(lib, file.data(), FT_Long(file.size()), 0, &source), 0);
  ASSERT_EQ(FT_New_Memory_Face(lib, rebuilt.data(), FT_Long(rebuilt.size()), 0, &copy), 0);
  for (char16_t c : text) {
    // The index comes from the source's character map alone and is used for both faces, so the
    // rebuilt font must keep the source's glyph numbering.
    const FT_UInt g = FT_Get_Char_Index(source, c);
    // Without scaling and hinting the points are whole font units. No size has to be set, and the
    // coordinates can be compared exactly.
    ASSERT_EQ(FT_Load_Glyph(source, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    ASSERT_EQ(FT_Load_Glyph(copy, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0) << "U+" << std::hex << int(c);
    const FT_Outline& a = source->glyph->outline;
    const FT_Outline& b = copy->glyph->outline;
    // Equal counts are required before the loop below, which indexes both point arrays with the
    // source's count.
    ASSERT_EQ(a.n_points, b.n_points) << "U+" << std::hex << int(c);
    ASSERT_EQ(a.n_contours, b.n_contours);
    for (int i = 0; i < a.n_points; ++i) {
      EXPECT_EQ(a.points[i].x, b.points[i].x);
      EXPECT_EQ(a.points[i].y, b.points[i].y);
    }
  }
  // The faces go before the library, because FT_Done_FreeType destroys any face still open and a
  // later FT_Done_Face would use a dead one.
  FT_Done_Face(copy);
  FT_Done_Face(source);
  FT_Done_FreeType(lib);
}

}  // namespace
