// The module's font primitives as the text layer calls them: the code-page test of ANSI text,
// the size and orientation limits of downloading, the glyph preparation's modes, the same-font
// question over a cache slot, and text in glyph ids decoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/text/xl_text.h"
#include "pdl/pclxl/text/xl_text_download.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "plat/engine_builders.h"
#include "plat/heap.h"
#include "render/fontcache/download_font_cache.h"
#include "tests/pdl/pclxl/fonts/font_files.h"
#include "support/pdl/fake_core_device.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using pdltest::FakeCoreDevice;
using xlstream::AttrNumbers;
using xlstream::AttrText;
using xlstream::AttrTypeName;
using xlstream::JobView;

// The five controls 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in the code page and pass as
// themselves. U+0080 fails, because byte 0x80 is the euro sign there. Empty text passes, having
// nothing outside the page.
TEST(FontPrimitives, AnsiTextIsDownloadableOnlyInsideWindows1252) {
  struct Case {
    std::u16string text;
    BOOL expected;
  };
  const Case cases[] = {{u"Euro \u20ac", TRUE}, {u"\u0152uvre", TRUE}, {u"\u0100", FALSE},
                        {u"\u0081\u008d\u008f\u0090\u009d", TRUE}, {u"\u0080", FALSE}, {u"", TRUE}};
  for (const Case& c : cases)
    EXPECT_EQ(PDL_IsCp1252Text(reinterpret_cast<const WCHAR*>(c.text.c_str()), ULONG(c.text.size())), c.expected)
        << std::string(c.text.begin(), c.text.end());
}

// Fixture for calls that need an enabled device. It owns the fonts, strings and cache that a test
// makes, and its data member carries the prepared font from one Prepare call to the next.
class FontPrimitivesOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.devmode.dmPrintQuality = 600;
    // With 4 the preparation chooses outlines; a test that wants bitmaps sets 2.
    dev.devmode.dmTTOption = 4;
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetTextPageState(pdev());
  }
  void TearDown() override {
    // The cache goes first and the device last. PDL_DestroyFont clears data.font without being
    // handed data, so the module still refers to it, and the call comes before the font objects
    // are deleted.
    if (cache != nullptr) DLC_DestroyCache(cache);
    PDL_DestroyFont(pdev());
    for (FONTOBJ* f : fonts) EngBld_DeleteFont(f);
    for (STROBJ* s : strings) EngBld_DeleteString(s);
    PDL_ReleaseTextState(pdev());
    dev.Disable();
  }
  PDEV* pdev() { return dev.pdev(); }
  // Makes a font with an em of the given pixels at 600 dpi and keeps it for TearDown. The result
  // can be null, so tests check it before use.
  FONTOBJ* Font(LONG em, const char* file = fontdltest::kDejaVuSans, FLONG sim = 0) {
    fonts.push_back(EngBld_CreateFontFromFile(file, em, nullptr, sim, 600));
    return fonts.back();
  }
  STROBJ* String(FONTOBJ* font, const std::u16string& text, BOOL glyphIndices = FALSE) {
    strings.push_back(EngBld_CreateString(font, text.c_str(), ULONG(text.size()), {100, 100}, nullptr, glyphIndices));
    return strings.back();
  }
  // Nonzero when the font may be downloaded. Orientation 0 is upright, 1 a quarter turn and -1 any
  // other transform.
  ULONG MayDownload(FONTOBJ* font, LONG orientation) {
    return PDL_TransformGlyph(pdev(), nullptr, font, FONTOBJ_pifi(font), FONTOBJ_pxoGetXform(font), orientation);
  }
  // Returns the download mode chosen for the text. The font, if one is opened, stays in data after
  // the call, which the tests inspect.
  DWORD Prepare(FONTOBJ* font, const std::u16string& text, BOOL glyphIndices = FALSE) {
    DownloadPrepValues values{&data, 1, 0};
    EXPECT_TRUE(PDL_ChooseFontMode(pdev(), String(font, text, glyphIndices), font, nullptr, FONTOBJ_pxoGetXform(font),
                                   &values));
    return values.downloadMode;
  }
  // The download-font cache of the test, in a download mode; null when it cannot be set up.
  DownloadFontCache* Cache(DWORD mode) {
    // Stored in the member before it is initialised, so TearDown also destroys a cache whose setup
    // failed. Call it once per test, as a second call would lose the first cache.
    cache = DLC_AllocCache(GetProcessHeap());
    const DownloadFontCacheConfig config{kDlcDefaultSlotCount, 1, &DLC_CodeMapW(), kDlcDefaultMemoryLimit};
    const DownloadDescriptor values{nullptr, 0, mode, 0};
    return cache != nullptr && DLC_InitCache(cache, &config, &values) ? cache : nullptr;
  }
  // A slot of the cache for the font's outlines, under code map 2.
  FontSlot* SlotOf(FONTOBJ* font) {
    FontSlot* slot = DLC_AllocSlot(cache);
    const DownloadFontInfo info{};
    // Holds both the number of this font object (iUniq) and that of its face (iTTUniq). The
    // same-font test relies on the two being kept apart.
    const SlotDescriptor d{nullptr, 2, font->iUniq, DWORD(font->iTTUniq), DWORD(font->flFontType), 1};
    return slot != nullptr && DLC_InitSlot(cache, slot, &DLC_CodeMapW(), &info, &d) ? slot : nullptr;
  }
  JobView Decode() {
    XL_FlushOutput(pdev());
    JobView view = JobView::Fragment(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText();
    return view;
  }

  FakeCoreDevice dev;
  DownloadFontCache* cache = nullptr;
  XlTrueTypeData data{};
  std::vector<FONTOBJ*> fonts;
  std::vector<STROBJ*> strings;
};

// The limit depends on ttDownloadMode: 0 goes by the cell in pixels at a known resolution, 1 by
// the em in points, and 2 downloads nothing. At 600 dpi an em of 50 pixels is 6 points and one of
// 900 is 108.
TEST_F(FontPrimitivesOnDevice, DownloadLimitsBySizeResolutionAndOrientation) {
  ASSERT_NE(Font(50), nullptr);
  FONTOBJ* small = fonts[0];
  FONTOBJ* large = Font(900);   // a cell beyond 600 pixels, 108 points at 600 dpi
  FONTOBJ* mono = Font(50, fontdltest::kLiberationMono);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(mono, nullptr);
  PdlModuleState* s = dev.state();
  s->modes.ttDownloadMode = 0;
  EXPECT_EQ(MayDownload(small, 0), 1u);
  EXPECT_EQ(MayDownload(small, -1), 0u) << "a turned or sheared font";
  EXPECT_EQ(MayDownload(small, 1), 0u) << "a quarter-turned proportional font";
  EXPECT_EQ(MayDownload(mono, 1), 1u) << "a quarter-turned fixed-pitch font";
  EXPECT_EQ(MayDownload(large, 0), 0u) << "a cell larger than 600 pixels";
  dev.devmode.dmPrintQuality = 500;
  EXPECT_EQ(MayDownload(small, 0), 0u) << "no limit known at 500 dpi";
  dev.devmode.dmPrintQuality = 600;
  s->modes.ttDownloadMode = 1;
  EXPECT_EQ(MayDownload(small, 0), 1u);
  EXPECT_EQ(MayDownload(large, 0), 0u) << "an em of 72 points or more";
  s->modes.ttDownloadMode = 2;
  EXPECT_EQ(MayDownload(small, 0), 0u);
}

// The calls share data, so their order matters: each step also shows that the one before left
// nothing behind that changes the choice.
TEST_F(FontPrimitivesOnDevice, PreparationModesFollowTheTextAndTheDevmode) {
  FONTOBJ* font = Font(50);
  ASSERT_NE(font, nullptr);
  // U+0100 is outside Windows-1252, so the string is not downloaded and charsetFallback is set.
  // The next string has to clear it again.
  EXPECT_EQ(Prepare(font, u"\u0100"), kDlcModeNone);
  EXPECT_TRUE(data.charsetFallback);
  EXPECT_EQ(Prepare(font, u"AB"), kDlcModeOutline) << "the next string is downloaded again";
  EXPECT_NE(data.font, nullptr);
  EXPECT_FALSE(data.charsetFallback);
  PDL_DestroyFont(pdev());
  EXPECT_EQ(data.font, nullptr);
  EXPECT_EQ(Prepare(font, u"\u0024", TRUE), kDlcModeNone) << "glyph-index text of a single-byte font";
  dev.devmode.dmTTOption = 2;
  EXPECT_EQ(Prepare(font, u"AB"), kDlcModeBitmap);
  // Bitmaps need no opened font file, so data.font stays null after PDL_DestroyFont cleared it.
  EXPECT_EQ(data.font, nullptr);
}

TEST_F(FontPrimitivesOnDevice, TheSameFontIsFoundByFaceForOutlinesAndByObjectForBitmaps) {
  FONTOBJ* font = Font(50);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(Prepare(font, u"A"), kDlcModeOutline);
  DownloadFontCache* cache = Cache(kDlcModeOutline);
  ASSERT_NE(cache, nullptr);
  FontSlot* slot = SlotOf(font);
  ASSERT_NE(slot, nullptr);

  // A copy with another iUniq but the same iTTUniq stands for a second size of the same face. The
  // bold copy differs from it just in the simulation flag.
  FONTOBJ otherSize = *font;
  otherSize.iUniq = font->iUniq + 1000;
  FONTOBJ bold = otherSize;
  bold.flFontType |= FO_SIM_BOLD;
  EXPECT_TRUE(PDL_IsSameFont(pdev(), slot, font, 2));
  EXPECT_FALSE(PDL_IsSameFont(pdev(), slot, font, 1)) << "another code map";
  EXPECT_TRUE(PDL_IsSameFont(pdev(), slot, &otherSize, 2)) << "outlines serve every size of the face";
  EXPECT_FALSE(PDL_IsSameFont(pdev(), slot, &bold, 2)) << "a simulated bold is another font";
  // Changing the format in place switches the comparison from the face to the font object, so the
  // same otherSize that matched above no longer does.
  slot->descriptor->glyphFormat = kXlGlyphFormatBitmap;
  EXPECT_FALSE(PDL_IsSameFont(pdev(), slot, &otherSize, 2)) << "bitmaps belong to their font object";
}

TEST_F(FontPrimitivesOnDevice, DownloadedTextGoesAsSixteenBitGlyphIdsWithItsSpacing) {
  DownloadFontCache* cache = Cache(kDlcModeOutline);
  ASSERT_NE(cache, nullptr);
  DLC_AllocSlot(cache);
  DLC_AllocSlot(cache);
  // Slots are numbered downwards from -1 in the order they are allocated. The two before this one
  // are there to make it the third, whose name is 16003.
  FontSlot* slot = DLC_AllocSlot(cache);  // identifier -3
  PdlTextState* text = PDL_TextState(pdev());
  // Pretends that a character download is still open, so drawing has to send EndChar before it may
  // select the font.
  text->charDefinition = kCharDefinitionOpen;
  text->downloadedTextSize = 1200;
  // Glyph ids are big-endian byte pairs: 01 69 is 0x169, which would not fit in a byte. The length
  // passed on is in bytes, 6 for 3 glyphs.
  const BYTE ids[] = {0x00, 0x41, 0x01, 0x69, 0x00, 0x02};
  GLYPHPOS at[3] = {};
  at[0].ptl = {100, 200};
  at[1].ptl = {120, 200};
  at[2].ptl = {140, 200};
  ASSERT_TRUE(PDL_DrawDownloadedText(pdev(), at, slot, nullptr, ids, sizeof ids, FALSE));
  const JobView v = Decode();
  EXPECT_TRUE(v.containsInOrder({"EndChar", "SetFont", "SetCursor", "Text"}));
  const auto* setFont = v.first("SetFont");
  const auto* textOp = v.first("Text");
  ASSERT_NE(setFont, nullptr);
  ASSERT_NE(textOp, nullptr);
  EXPECT_EQ(AttrText(*setFont, "FontName"), "16003");
  EXPECT_EQ(AttrNumbers(*setFont, "SymbolSet"), (std::vector<double>{629}));
  EXPECT_EQ(AttrNumbers(*textOp, "TextData"), (std::vector<double>{0x41, 0x169, 2}));
  // Tests for a prefix, so the array form of the type passes too; a missing attribute becomes "?"
  // and fails.
  EXPECT_EQ(AttrTypeName(*textOp, "TextData").value_or("?").find("uint16"), 0u);
  // Each value is the distance to the next glyph: 120 - 100, 140 - 120, and 0 for the last. All
  // three share y = 200, so no vertical spacing is sent.
  EXPECT_EQ(AttrNumbers(*textOp, "XSpacingData"), (std::vector<double>{20, 20, 0}));
  EXPECT_FALSE(AttrNumbers(*textOp, "YSpacingData").has_value());
}

// On a page the driver turns, the font transform as the page sees it holds the turn: outline
// glyphs go out at its angle, glyph bitmaps (turned already) at 0, and device-font text after
// them sends its own angle again.
TEST_F(FontPrimitivesOnDevice, DownloadedOutlinesStandAtTheAngleOfTheTextTransform) {
  const XFORML quarterTurn{.eM11 = 0, .eM12 = -1, .eM21 = 1, .eM22 = 0, .eDx = 0, .eDy = 0};
  fonts.push_back(EngBld_CreateFontFromFile(fontdltest::kDejaVuSans, 50, &quarterTurn, 0, 600));
  ASSERT_NE(fonts.back(), nullptr);
  // The mode is not needed here. The call hands the font's turned transform to the module, and the
  // drawing calls below are given none of their own.
  Prepare(fonts.back(), u"AB");
  DownloadFontCache* cache = Cache(kDlcModeOutline);
  ASSERT_NE(cache, nullptr);
  FontSlot* slot = SlotOf(fonts.back());
  ASSERT_NE(slot, nullptr);
  const BYTE ids[] = {0x00, 0x41};
  GLYPHPOS at[1] = {};
  at[0].ptl = {100, 200};
  DeviceGlyphRecord device[2] = {};
  device[0].x = 100;
  device[0].y = 400;
  device[0].matrix[1] = -1;  // the same quarter turn
  device[0].matrix[2] = 1;
  const BYTE codes[] = {'A'};
  // One slot serves as both kinds of font: its format is changed between the draws, which are
  // outlines, device text, bitmaps and device text again.
  slot->descriptor->glyphFormat = kXlGlyphFormatTrueType;
  ASSERT_TRUE(PDL_DrawDownloadedText(pdev(), at, slot, nullptr, ids, sizeof ids, FALSE));
  slot->descriptor->glyphFormat = kXlGlyphFormatBitmap;
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 1, codes, device, nullptr));
  ASSERT_TRUE(PDL_DrawDownloadedText(pdev(), at, slot, nullptr, ids, sizeof ids, FALSE));
  ASSERT_TRUE(PDL_DrawText(pdev(), nullptr, nullptr, nullptr, nullptr, 1, codes, device, nullptr));
  const JobView v = Decode();
  std::vector<double> angles;
  for (const auto* op : v.all("SetCharAngle")) angles.push_back(AttrNumbers(*op, "CharAngle").value_or(std::vector<double>{-1})[0]);
  // Four draws but three angles: the first device text stands at 90 like the outlines before it,
  // so nothing is sent for it. The bitmaps then need 0, and the last text needs 90 again.
  EXPECT_EQ(angles, (std::vector<double>{90, 0, 90}));
  EXPECT_EQ(v.count("Text"), 4u);
}

TEST_F(FontPrimitivesOnDevice, AnEmptyBitmapGlyphIsDefinedByItsHeaderAlone) {
  DownloadFontCache* cache = Cache(kDlcModeBitmap);
  ASSERT_NE(cache, nullptr);
  FontSlot* slot = DLC_AllocSlot(cache);
  const DownloadFontInfo info{0, 0, 40, 60, 60, 1, 0};
  const SlotDescriptor d{nullptr, 2, 1, 1, 0, kXlGlyphFormatBitmap};
  ASSERT_TRUE(DLC_InitSlot(cache, slot, &DLC_CodeMapW(), &info, &d));
  // The bitmap is 0 by 0 but has an origin of (3, -20). The ten zero bytes expected below show
  // that the origin of an empty glyph is not sent.
  GLYPHBITS bits{{3, -20}, {0, 0}, {0}};
  GLYPHDATA glyph{};
  glyph.gdf.pgb = &bits;
  // The size is above zero even without a bitmap, as the character's head still goes out.
  EXPECT_GT(PDL_GetGlyphDataSize(pdev(), &glyph, slot, nullptr, u' ', 0, 0), 0u);
  ASSERT_TRUE(PDL_DownloadChar(pdev(), 0, &glyph, nullptr, u' ', 0, slot, nullptr, 0));
  const JobView v = Decode();
  const auto chars = v.chars();
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].fontName, "16001");
  EXPECT_EQ(chars[0].data, std::vector<uint8_t>(10, 0));
}

}  // namespace
