// Device-font selection and text runs, checked by decoding the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "pdl/pclxl/text/xl_text.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "plat/engine_builders.h"
#include "plat/kernel.h"
#include "support/pdl/fake_core_device.h"
#include "support/text/device_font_list.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using pdltest::FakeCoreDevice;
using xlstream::AttrInt;
using xlstream::AttrNumbers;
using xlstream::AttrReal;
using xlstream::AttrText;
using xlstream::AttrTypeName;
using xlstream::JobView;
using Names = std::vector<std::string>;

// Fixture that draws through the text entries of a device enabled for a job, with the resident
// fonts loaded, and checks the decoded operators.
class TextOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.devmode.dmPrintQuality = 600;
    ASSERT_TRUE(dev.EnableForJob());
    // The graphics, page and text caches are cleared before a test draws, so that the operators
    // counted come from the test's own calls.
    PDL_ResetGraphicsState(dev.pdev());
    PDL_ResetPageState(dev.pdev());
    PDL_ResetTextPageState(dev.pdev());
    PDL_InvalidateTextCaches(dev.pdev());
    fonts = std::make_unique<texttest::DeviceFontList>(dev.pdev());
    ASSERT_TRUE(fonts->complete());
  }
  void TearDown() override {
    // The font list was built on the device, so it is released while the device is still enabled.
    fonts.reset();
    PDL_ReleaseTextState(dev.pdev());
    PDL_EndDocReset(dev.pdev());
    dev.Disable();
  }
  PDEV* pdev() { return dev.pdev(); }
  // Decoding does not empty dev.output, so a second call sees the earlier operators again unless
  // the test clears it.
  JobView Decode() {
    XL_FlushOutput(pdev());
    JobView view = JobView::Fragment(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText();
    return view;
  }
  // The em height is passed for both size fields, in device pixels. The identity-like numbers in
  // the call leave the font unturned.
  BOOL Select(DWORD font, LONG emHeight, DWORD flags = 0) {
    DeviceTextFont f{DeviceFontMetrics((*fonts)[font]), font, emHeight, emHeight, flags, 0};
    return PDL_SelectDeviceFont(pdev(), nullptr, nullptr, nullptr, nullptr, 1, 0, 0, 1, 0, 0, &f);
  }
  // Records of glyphs at the given x positions on one baseline, upright, or mirrored as on a
  // mirrored page. The transform is the font's, its ascent row negated, as the vector text layer
  // hands it over: an upright font's ascent runs against the device's y.
  static std::vector<DeviceGlyphRecord> Run(const std::vector<LONG>& xs, LONG y, FLOAT t1 = 50, FLOAT t2 = 0,
                                            bool mirrored = false) {
    // There is one record more than there are glyphs; the last stays zeroed and is not part of the
    // run.
    std::vector<DeviceGlyphRecord> r(xs.size() + 1);
    const FLOAT m = mirrored ? -1.0f : 1.0f;
    // With t1 = 50 an upright run gets (50, 0, 0, -50) and a mirrored one (-50, 0, 0, -50). The
    // sign of the determinant changes, which no turn can bring about, so mirroring can be told
    // from rotation.
    for (size_t i = 0; i < xs.size(); ++i) r[i] = {nullptr, xs[i], y, {m * t1, m * t2, t2, -t1, 0, 0}, 0, 1, 1};
    return r;
  }
  FakeCoreDevice dev;
  std::unique_ptr<texttest::DeviceFontList> fonts;
};

TEST_F(TextOutput, SetFontOfSeveralResidentFonts) {
  struct Case {
    DWORD font;
    const char* name;
    int symbolSet;
  };
  const Case cases[] = {{1, "Courier         ", 629},  {38, "Arial         Bd", 629},
                        {41, "Symbol          ", 621}, {42, "Wingdings       ", 18540},
                        {86, "Helvetica       ", 629}, {108, "ZapfDingbats    ", 460}};
  // No two neighbouring selections share a font, so each one must send its own operator.
  for (const Case& c : cases) ASSERT_TRUE(Select(c.font, 50));
  JobView v = Decode();
  auto ops = v.all("SetFont");
  ASSERT_EQ(ops.size(), std::size(cases));
  for (size_t i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(AttrText(*ops[i], "FontName"), cases[i].name);
    EXPECT_EQ(AttrInt(*ops[i], "SymbolSet"), cases[i].symbolSet) << cases[i].name;
    // 50 pixels at 600 dpi: 600 hundredths of a point, sent as 600 / 12.
    EXPECT_NEAR(*AttrReal(*ops[i], "CharSize"), 50.0, 1e-6);
  }
}

TEST_F(TextOutput, ACurrentFontIsNotSelectedAgainUntilTheNextSheet) {
  // Five selections make three operators: 50, 60, and 60 again after the resets. The two direct
  // repeats are dropped.
  Select(10, 50);
  Select(10, 50);
  Select(10, 60);
  Select(10, 60);
  // The next sheet: the page-end reset forgets the font and every cached attribute.
  PDL_ResetTextPageState(pdev());
  PDL_ResetGraphicsState(pdev());
  Select(10, 60);
  EXPECT_EQ(Decode().count("SetFont"), 3u);
}

TEST_F(TextOutput, AFontKeyOutlivingTheWritersCacheSelectsAgain) {
  Select(10, 50);
  // A turned run is used so that the angle, too, is a cached value that has to be sent again.
  auto run = Run({10, 20}, 30, 0, 1);
  const BYTE codes[] = {'a', 'b'};
  PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 2, codes, run.data(), nullptr);
  // This leaves the text state believing that font 10 is current although the writer has forgotten
  // it. Trusting the text state alone would print the second run without a font.
  PDL_ResetGraphicsState(pdev());  // the page end; the text state is not told
  Select(10, 50);
  PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 2, codes, run.data(), nullptr);
  JobView v = Decode();
  EXPECT_EQ(v.count("SetFont"), 2u);
  EXPECT_EQ(v.count("SetCharAngle"), 2u);
}

TEST_F(TextOutput, ItalicGaramondHalfboldTakesTheKursivHalfboldName) {
  Select(29, 50, kDeviceTextItalic);
  JobView v = Decode();
  ASSERT_EQ(v.count("SetFont"), 1u);
  // This is the name of index 31, though font 29 was selected: the italic flag switches to the
  // real italic face.
  EXPECT_EQ(AttrText(*v.first("SetFont"), "FontName"), "Garamond KrsvHlb");
}

TEST_F(TextOutput, DownloadedFontSelectionAndTextColour) {
  // The sign of the id is no part of the key, so -5 and 5 mean the same font and the second call
  // sends nothing.
  PDL_SelectDownloadedFont(pdev(), -5, 600);
  PDL_SelectDownloadedFont(pdev(), 5, 600);  // the same key: nothing
  // A removed font may leave the key looking current, so this flag has to force a new selection
  // even for the same id.
  PDL_TextState(pdev())->fontRemoved = 1;
  PDL_SelectDownloadedFont(pdev(), 5, 600);  // removed since: sent again
  ASSERT_TRUE(PDL_SetTextColor(pdev(), 0x000000FF, 1, nullptr));
  JobView v = Decode();
  auto fontsSent = v.all("SetFont");
  ASSERT_EQ(fontsSent.size(), 2u);
  EXPECT_EQ(AttrText(*fontsSent[0], "FontName"), "16005");
  EXPECT_EQ(AttrInt(*fontsSent[0], "SymbolSet"), 629);
  EXPECT_NEAR(*AttrReal(*fontsSent[0], "CharSize"), 50.0, 1e-6);
  EXPECT_EQ(v.count("SetBrushSource"), 1u);
}

TEST(SelectionStrings, SymbolSetValues) {
  // The value is the number times 32 plus the letter's code less 64: 8U gives 8 * 32 + 21 = 277
  // and 579L gives 579 * 32 + 12 = 18540.
  auto value = [](const char* s) {
    return PDL_SymbolSetOfSelection(reinterpret_cast<const BYTE*>(s), static_cast<DWORD>(std::strlen(s)));
  };
  EXPECT_EQ(value("\x1B(8U\x1B(s1p"), 277);
  EXPECT_EQ(value("\x1B(19U\x1B(s1p"), 629);
  // The symbol set is found even when nothing follows its letter.
  EXPECT_EQ(value("\x1B(19U"), 629);
  EXPECT_EQ(value("\x1B(579L"), 18540);
  EXPECT_EQ(value(""), 0);
  // A lone escape character holds neither number nor letter and must give 0, with no read past its
  // one byte.
  EXPECT_EQ(value("\x1B"), 0);
}

TEST_F(TextOutput, TextRunWithAngleCursorAndSpacing) {
  Select(37, 50);
  // The gaps are 30, 30 and 300 pixels. The last glyph has no successor, so its spacing is 0.
  auto run = Run({100, 130, 160, 460}, 200);
  const BYTE codes[] = {'A', 'b', 'c', 'd'};
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 4, codes, run.data(), nullptr));
  // Rotated a quarter turn: t1 = 0, t2 = 1 gives 270 degrees.
  auto turned = Run({300, 300}, 400, 0, 1);
  // Both glyphs keep x = 300 and differ by 50 in y, so the run advances along y alone.
  turned[1].y = 450;
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 2, codes, turned.data(), nullptr));
  JobView v = Decode();
  EXPECT_TRUE(v.containsInOrder({"SetFont", "SetCharAngle", "SetCursor", "Text", "SetCharAngle", "SetCursor", "Text"}));
  auto angles = v.all("SetCharAngle");
  ASSERT_EQ(angles.size(), 2u);
  EXPECT_EQ(AttrInt(*angles[0], "CharAngle"), 0);
  EXPECT_EQ(AttrInt(*angles[1], "CharAngle"), 270);
  auto texts = v.all("Text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(AttrNumbers(*texts[0], "TextData"), (std::vector<double>{'A', 'b', 'c', 'd'}));
  EXPECT_EQ(AttrNumbers(*texts[0], "XSpacingData"), (std::vector<double>{30, 30, 300, 0}));
  EXPECT_EQ(AttrTypeName(*texts[0], "XSpacingData"), "sint16_array") << "an advance of 300 widens the array";
  // A baseline that does not move in y leaves the attribute out altogether instead of sending
  // zeros.
  EXPECT_FALSE(xlstream::HasAttr(*texts[0], "YSpacingData"));
  EXPECT_EQ(AttrNumbers(*texts[1], "YSpacingData"), (std::vector<double>{50, 0}));
  EXPECT_FALSE(xlstream::HasAttr(*texts[1], "XSpacingData"));
}

// The printer's font turns but does not mirror: text of a mirrored transform is also flipped across
// its baseline (character scale 1, -1), and upright text after it stands upright again. Text that
// never mirrors sends no character scale; a flip sent before a sheet boundary is sent again after it.
TEST_F(TextOutput, MirroredTextFlipsThePrintersFont) {
  Select(37, 50);
  const BYTE codes[] = {'F', 'L'};
  auto upright = Run({100, 130}, 200);
  // The glyph positions fall from 400 to 370, since a mirrored run goes leftwards on the device.
  auto mirrored = Run({400, 370}, 200, 50, 0, true);
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 2, codes, upright.data(), nullptr));
  EXPECT_EQ(Decode().count("SetCharScale"), 0u) << "upright text leaves the scale alone";
  // The first run has been checked, so its operators are dropped to keep them out of the counts
  // below.
  dev.output.clear();
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 2, codes, mirrored.data(), nullptr));
  // The flip is already in force for the second mirrored run, so it sends text without a new
  // scale.
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 2, codes, mirrored.data(), nullptr));
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 2, codes, upright.data(), nullptr));
  // Stands for a sheet boundary. The scale counts as standing afterwards, so the upright run that
  // follows sends none and the mirrored one flips anew.
  PDL_ResetTextPageState(pdev());
  PDL_InvalidateTextCaches(pdev());
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 2, codes, upright.data(), nullptr));
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 2, codes, mirrored.data(), nullptr));
  PDL_ResetTextPageState(pdev());
  PDL_InvalidateTextCaches(pdev());
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 2, codes, mirrored.data(), nullptr));
  JobView v = Decode();
  EXPECT_TRUE(v.containsInOrder({"SetCharAngle", "SetCharScale", "Text", "Text", "SetCharAngle", "SetCharScale",
                                 "Text", "Text", "SetCharScale", "Text", "SetCharScale", "Text"}));
  const auto scales = v.all("SetCharScale");
  // Five mirrored or upright changes are not expected here: one flip, one return and a flip on
  // either side of the second boundary make four.
  ASSERT_EQ(scales.size(), 4u);
  const std::vector<double> flipped{1, -1}, standing{1, 1};
  EXPECT_EQ(AttrNumbers(*scales[0], "CharScale"), flipped);
  EXPECT_EQ(AttrNumbers(*scales[1], "CharScale"), standing);
  EXPECT_EQ(AttrNumbers(*scales[2], "CharScale"), flipped);
  EXPECT_EQ(AttrNumbers(*scales[3], "CharScale"), flipped) << "sent again after the sheet boundary";
  // A mirrored run's baseline points left: the turn is a half turn, the flip does the rest.
  EXPECT_EQ(AttrInt(*v.all("SetCharAngle")[0], "CharAngle"), 180);
}

TEST(TextClasses, CharacterClassesAndEmHeight) {
  const BYTE control[] = {0x1F, 0}, ascii[] = {'a', 0}, kana[] = {0xB1, 0}, low[] = {0x81, 0x39},
             kanji[] = {0x88, 0x9F}, user[] = {0xF0, 0x40}, high[] = {0xFA, 0x40}, c1[] = {0x85, 0}, latin[] = {0xE9, 0};
  EXPECT_EQ(PDL_ClassifyChar(control, 128), 128);
  // Charset 128 is Shift-JIS, where the class depends on the lead byte and, for two-byte
  // characters, on the trail byte as well.
  EXPECT_EQ(PDL_ClassifyChar(ascii, 128), 4);
  EXPECT_EQ(PDL_ClassifyChar(kana, 128), 8);
  // 0x81 is a lead byte, but 0x39 lies below the lowest trail byte 0x40, so the pair is no
  // character.
  EXPECT_EQ(PDL_ClassifyChar(low, 128), 0xFFFF);
  EXPECT_EQ(PDL_ClassifyChar(kanji, 128), 16);
  EXPECT_EQ(PDL_ClassifyChar(user, 128), 32);
  EXPECT_EQ(PDL_ClassifyChar(high, 128), 64);
  // With charset 0 the same letter falls into another class than under Shift-JIS, so a class means
  // nothing without its charset.
  EXPECT_EQ(PDL_ClassifyChar(ascii, 0), 1);
  EXPECT_EQ(PDL_ClassifyChar(c1, 0), 0);
  EXPECT_EQ(PDL_ClassifyChar(latin, 0), 2);
}

TEST_F(TextOutput, EmHeightInHundredthsOfAPoint) {
  IFIMETRICS ifi{};
  ifi.fwdUnitsPerEm = 2048;
  // 2048 units to 50 pixels (28.4: 800): 50 px at 600 dpi is 6 points.
  const FLOAT k = 50.0f / 2048.0f;
  // A uniform scale of 50 / 2048 without rotation, so the em of 2048 units becomes exactly 50
  // pixels.
  XFORML x{k, 0, 0, k, 0, 0};
  XFORMOBJ* pxo = EngBld_CreateXform(&x);
  ASSERT_NE(pxo, nullptr);
  EXPECT_EQ(PDL_GetEmHeight(pdev(), &ifi, pxo), 600);
  EngBld_DeleteXform(pxo);
}

TEST_F(TextOutput, DoubleByteRunsSendOneSixteenBitCodeACharacter) {
  IFIMETRICS sjis{};
  sjis.jWinCharSet = 128;
  DeviceTextFont font{&sjis, 1, 50, 50, 0, 0};
  auto run = Run({100, 125, 175}, 300);
  // The byte counts 1, 2 and 2 tell how the five code bytes divide into three characters. The
  // count passed to the call is that of glyphs, not of bytes.
  run[1].byteCount = run[2].byteCount = 2;
  const BYTE codes[] = {'A', 0x82, 0xA0, 0x82, 0xA2};
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 3, codes, run.data(), &font));
  JobView v = Decode();
  const auto* text = v.first("Text");
  ASSERT_NE(text, nullptr);
  // The lead byte becomes the high half, and the single-byte letter is widened to 16 bits because
  // a run has one element type.
  EXPECT_EQ(AttrNumbers(*text, "TextData"), (std::vector<double>{0x41, 0x82A0, 0x82A2}));
  EXPECT_EQ(AttrTypeName(*text, "TextData"), "uint16_array");
  EXPECT_EQ(AttrNumbers(*text, "XSpacingData"), (std::vector<double>{25, 50, 0}));
  EXPECT_FALSE(xlstream::HasAttr(*text, "YSpacingData"));
}

TEST_F(TextOutput, GlyphQuestion) {
  IFIMETRICS sjis{};
  sjis.jWinCharSet = 128;
  GlyphQuery q{&sjis, 1, 100, 100, 0x1000, nullptr};
  const BYTE user[] = {0xF0, 0x40}, kanji[] = {0x88, 0x9F}, ascii[] = {'A', 0};
  // With flag 0x1000 set, the user-defined and the kanji character both give 4, while the plain
  // letter under the same query gives 0.
  EXPECT_EQ(PDL_CheckGlyph(pdev(), &q, user, 0xF040, 7), 4u);
  EXPECT_EQ(PDL_CheckGlyph(pdev(), &q, kanji, 0x889F, 7), 4u);
  EXPECT_EQ(PDL_CheckGlyph(pdev(), &q, ascii, 'A', 7), 0u);
  q.flags = 0;
  // Without the flag the answer equals the last argument, 7.
  EXPECT_EQ(PDL_CheckGlyph(pdev(), &q, ascii, 'A', 7), 7u);
  int glyph = 0;
  q.downloadedGlyph = &glyph;
  // 103 against 100 is 3 % apart, enough to turn the answer to 0 even though a downloaded glyph is
  // given.
  q.sizeB = 103;
  EXPECT_EQ(PDL_CheckGlyph(pdev(), &q, ascii, 'A', 7), 0u) << "sizes more than 2 % apart";
  IFIMETRICS symbol{};
  symbol.jWinCharSet = 2;
  GlyphQuery bar{&symbol, 50, 1, 1, 0x1000, nullptr};
  // The same letter and flag that gave 0 under Shift-JIS give 7 here, with the symbol charset and
  // other sizes.
  EXPECT_EQ(PDL_CheckGlyph(pdev(), &bar, ascii, 'A', 7), 7u);
}

}  // namespace
