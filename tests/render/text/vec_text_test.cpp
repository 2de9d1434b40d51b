/*
 * Prints text through the vector text code into a fake device and checks the PCL XL operators that
 * come out. The fixture enables a job, resets the page and text state and puts the PDL module's
 * functions into the primitive slots, with glyph images diverted to a list. A typical test builds
 * an engine font and string, draws, and decodes the flushed output. Flags, slots and services on
 * the device steer the code under test, so they are set before the drawing call, and pointers to a
 * test's locals are taken back afterwards. The last two tests call the rectangle, code-page and
 * matrix helpers directly, without a device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/object/enumerators.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/device/slot_table.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "pdl/pclxl/text/xl_text.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "plat/engine_builders.h"
#include "plat/kernel.h"
#include "render/text/vec_text.h"
#include "support/pdl/fake_core_device.h"
#include "support/render/engine_gdi_services.h"
#include "support/text/device_font_list.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using pdltest::FakeCoreDevice;
using xlstream::AttrInt;
using xlstream::AttrNumbers;
using xlstream::AttrText;
using xlstream::JobView;

// Glyph images the bitmap primitive was asked to paint.
std::vector<RECTL> g_images;
// Reports success without writing an operator, so a glyph painted as an image shows up in g_images
// and not in the decoded stream. The box is copied because the caller's rectangle need not outlive
// the call.
BOOL RecordImage(PDEV*, const BYTE* rows, const RECTL* box) {
  EXPECT_NE(rows, nullptr);
  g_images.push_back(*box);
  return TRUE;
}

// Owns the device, the font list, a trivial clip over the page and a black brush. Fonts and
// strings belong to the test that builds them.
class VecText : public ::testing::Test {
 protected:
  // The job must be enabled before the resets, which work on the enabled device's state. The 600
  // dpi set here is the resolution also given to the font builders.
  void SetUp() override {
    dev.devmode.dmPrintQuality = 600;
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetGraphicsState(pdev());
    PDL_ResetPageState(pdev());
    PDL_ResetTextPageState(pdev());
    PDL_InvalidateTextCaches(pdev());
    fonts = std::make_unique<texttest::DeviceFontList>(pdev());
    ASSERT_TRUE(fonts->complete());
    if (pdev()->hHeap == nullptr) pdev()->hHeap = GetProcessHeap();
    // Installing after the job is enabled overwrites whatever the slots held by then. A test may
    // install again to replace one of these entries.
    Install(30, AsEntry(&PDL_SetTextColor));
    Install(31, AsEntry(&PDL_SelectDeviceFont));
    Install(32, AsEntry(&PDL_DrawText));
    Install(33, AsEntry(&RecordImage));
    Install(18, AsEntry(&PDL_ResetClipRect));
    Install(19, AsEntry(&PDL_SetClipRect));
    g_images.clear();
    clip = EngBld_TrivialClip(&page);
    brush = EngBld_SolidBrush(0);
  }
  // What was made on the device goes first and the device is disabled last, since the PDL release
  // and reset calls still need it.
  void TearDown() override {
    EngDeleteClip(clip);
    EngBld_DeleteBrush(brush);
    fonts.reset();
    PDL_ReleaseTextState(pdev());
    PDL_EndDocReset(pdev());
    dev.Disable();
  }
  // The index counts primitives and is mapped to a table position, so it must not be used on the
  // slot array directly.
  void Install(DWORD index, PFN fn) { pdev()->slots.apfnPrimitive[SLOT_PrimitiveOfIndex(index)] = fn; }
  PDEV* pdev() { return dev.pdev(); }
  // Flushing first matters, because operators still buffered would be missing from the output. The
  // output is not cleared here: a test that draws and decodes repeatedly has to empty it between
  // rounds.
  JobView Decode() {
    XL_FlushOutput(pdev());
    JobView view = JobView::Fragment(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText();
    return view;
  }
  // Takes number and metrics from the same record f, so the two agree. The refusal test below
  // builds its font by hand to break that agreement.
  FONTOBJ* DeviceFont(DWORD f, LONG em = 50) {
    return EngBld_CreateDeviceFont(f, DeviceFontMetrics((*fonts)[f]), em, nullptr, 600);
  }
  // "Clip" in device font 37 under a complex clip, as the font selection leaves it to be drawn.
  BOOL ClippedDeviceText(CLIPOBJ* complex) {
    FONTOBJ* pfo = DeviceFont(37);
    STROBJ* s = EngBld_CreateString(pfo, u"Clip", 4, {100, 320}, nullptr, FALSE);
    EXPECT_NE(s, nullptr);
    // The flag tells the text code that the clip is complex. The drawing call consumes it, and the
    // check after the call holds for failed text too, so a stale flag cannot affect the next
    // string.
    pdev()->dwFontFlags |= VEC_TEXT_COMPLEX_CLIP;
    const BOOL drawn = s != nullptr && Vec_DeviceFontTextOut(pdev(), nullptr, s, pfo, complex, brush, 0);
    EXPECT_EQ(pdev()->dwFontFlags & VEC_TEXT_COMPLEX_CLIP, 0u);
    EngBld_DeleteString(s);
    EngBld_DeleteFont(pfo);
    return drawn;
  }
  // Falls back to the trivial page clip when none is given. The string is freed here, while the
  // font stays with the caller. The mix 0x0D0D is copy pen, 13, in both foreground and background
  // bytes.
  BOOL TextOut(FONTOBJ* pfo, const char16_t* text, POINTL at, CLIPOBJ* pco = nullptr) {
    STROBJ* s = EngBld_CreateString(pfo, text, static_cast<ULONG>(std::char_traits<char16_t>::length(text)), at,
                                    nullptr, FALSE);
    EXPECT_NE(s, nullptr);
    BOOL r = Vec_TextOut(pdev(), nullptr, s, pfo, pco ? pco : clip, nullptr, nullptr, brush, nullptr, nullptr, 0x0D0D);
    EngBld_DeleteString(s);
    return r;
  }
  FakeCoreDevice dev;
  std::unique_ptr<texttest::DeviceFontList> fonts;
  RECTL page{0, 0, 5000, 7000};
  CLIPOBJ* clip = nullptr;
  BRUSHOBJ* brush = nullptr;
};

TEST_F(VecText, LinesInSeveralResidentFonts) {
  struct Line {
    DWORD font;
    const char* name;
  };
  // Font names go out as 16 characters padded with blanks, with any style in the last places:
  // "Arial" plus nine blanks plus "Bd" makes 16.
  const Line lines[] = {{1, "Courier         "}, {38, "Arial         Bd"}, {103, "Times        Rmn"},
                        {14, "Univers       Md"}};
  LONG y = 300;
  for (const Line& l : lines) {
    FONTOBJ* pfo = DeviceFont(l.font);
    ASSERT_TRUE(TextOut(pfo, u"Hello", {200, y})) << l.font;
    EngBld_DeleteFont(pfo);
    y += 100;
  }
  JobView v = Decode();
  auto setFonts = v.all("SetFont");
  auto texts = v.all("Text");
  ASSERT_EQ(setFonts.size(), std::size(lines));
  ASSERT_EQ(texts.size(), std::size(lines));
  for (size_t i = 0; i < std::size(lines); ++i) {
    EXPECT_EQ(AttrText(*setFonts[i], "FontName"), lines[i].name);
    EXPECT_EQ(AttrInt(*setFonts[i], "SymbolSet"), 629);
    EXPECT_EQ(AttrNumbers(*texts[i], "TextData"), (std::vector<double>{'H', 'e', 'l', 'l', 'o'}));
    auto dx = AttrNumbers(*texts[i], "XSpacingData");
    ASSERT_TRUE(dx.has_value());
    // One advance goes with each character, so five letters need five values.
    EXPECT_EQ(dx->size(), 5u);
    EXPECT_GT((*dx)[0], 0);
  }
  // Four lines are drawn but the angle is written once: it is kept as state and not repeated while
  // it stays the same.
  EXPECT_EQ(v.count("SetCharAngle"), 1u);
  EXPECT_EQ(AttrInt(*v.first("SetCharAngle"), "CharAngle"), 0);
  // Courier is fixed pitch and placed by default: every advance is the same.
  auto courier = *AttrNumbers(*texts[0], "XSpacingData");
  EXPECT_EQ(courier[0], courier[1]);
  EXPECT_EQ(courier[1], courier[2]);
}

// Blank text counts as success although nothing is written; a bad font number is a failure. Both
// are drawn before the one decode, so the zero counts at the end cover both.
TEST_F(VecText, SpacesOnlyWriteNothingAndBadFacesAreRefused) {
  FONTOBJ* pfo = DeviceFont(1);
  EXPECT_TRUE(TextOut(pfo, u"   ", {100, 100}));
  EngBld_DeleteFont(pfo);
  // The metrics are valid ones borrowed from font 1, which leaves the number 200 as the reason for
  // the refusal.
  FONTOBJ* beyond = EngBld_CreateDeviceFont(200, DeviceFontMetrics((*fonts)[1]), 50, nullptr, 600);
  ASSERT_NE(beyond, nullptr);
  SetLastError(0);
  EXPECT_FALSE(TextOut(beyond, u"A", {100, 100}));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EngBld_DeleteFont(beyond);
  JobView v = Decode();
  EXPECT_EQ(v.count("SetFont"), 0u);
  EXPECT_EQ(v.count("Text"), 0u);
}

TEST_F(VecText, SubstitutedTrueTypeFontPrintsPrivateUseCharactersAsImages) {
  FONTOBJ* tt = EngBld_CreateFontFromFace(u"Arial", FALSE, FALSE, 50, nullptr, 600);
  ASSERT_NE(tt, nullptr);
  pdev()->bFontSubst = 1;
  const char16_t text[] = u"ab\uE001cd";
  STROBJ* s = EngBld_CreateString(tt, text, 5, {300, 500}, nullptr, FALSE);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Vec_DeviceFontTextOut(pdev(), nullptr, s, tt, clip, brush, 37));
  EngBld_DeleteString(s);
  EngBld_DeleteFont(tt);
  pdev()->bFontSubst = 0;
  JobView v = Decode();
  ASSERT_EQ(v.count("SetFont"), 1u);
  EXPECT_EQ(AttrText(*v.first("SetFont"), "FontName"), "Arial           ");
  auto texts = v.all("Text");
  ASSERT_EQ(texts.size(), 2u) << "the private-use character splits the runs";
  EXPECT_EQ(AttrNumbers(*texts[0], "TextData"), (std::vector<double>{'a', 'b'}));
  EXPECT_EQ(AttrNumbers(*texts[1], "TextData"), (std::vector<double>{'c', 'd'}));
  // Whether the face has ink for U+E001 depends on the font, so one image or none is accepted, but
  // the four letters must never become images.
  EXPECT_LE(g_images.size(), 1u);
}

std::u16string g_lookedUp;
// Accepts any face name, so the substitution is sure to be found, and keeps a copy of the key to
// show that the table was asked.
BOOL LookupAny(StringTableEnumerator*, PCWSTR key, DWORD) {
  g_lookedUp = key;
  return TRUE;
}
// Answers value 2 with an identifier whose low word is 38, the device font that the first test
// sees as "Arial         Bd". Other values are 0.
DWORD ArialBoldId(StringTableEnumerator*, DWORD what) { return what == 2 ? 0x10000 + 38 : 0; }

TEST_F(VecText, TextOutTakesTheDeviceFontOfTheSubstitutionTable) {
  StringTableEnumerator table{};
  table.Lookup = &LookupAny;
  table.Value = &ArialBoldId;
  // The table lives on this test's stack, so the device's pointer to it must be cleared before the
  // test ends and TearDown uses the device again.
  pdev()->pFontSubstEnum = &table;
  pdev()->bFontSubst = 1;
  FONTOBJ* tt = EngBld_CreateFontFromFace(u"Arial", TRUE, FALSE, 50, nullptr, 600);
  ASSERT_NE(tt, nullptr);
  EXPECT_TRUE(TextOut(tt, u"Sub", {100, 900}));
  EngBld_DeleteFont(tt);
  pdev()->pFontSubstEnum = nullptr;
  pdev()->bFontSubst = 0;
  EXPECT_FALSE(g_lookedUp.empty());
  JobView v = Decode();
  ASSERT_EQ(v.count("SetFont"), 1u);
  EXPECT_EQ(AttrText(*v.first("SetFont"), "FontName"), "Arial         Bd");
  EXPECT_EQ(AttrNumbers(*v.first("Text"), "TextData"), (std::vector<double>{'S', 'u', 'b'}));
  EXPECT_TRUE(g_images.empty());
}

// The images come in reading order, and their tops lie above the baseline at 800 because y grows
// downwards.
TEST_F(VecText, TrueTypeTextWithoutDownloadGoesOutAsGlyphImages) {
  FONTOBJ* tt = EngBld_CreateFontFromFace(u"Times New Roman", FALSE, FALSE, 60, nullptr, 600);
  ASSERT_NE(tt, nullptr);
  ASSERT_TRUE(TextOut(tt, u"Hi o", {400, 800}));
  EngBld_DeleteFont(tt);
  ASSERT_EQ(g_images.size(), 3u) << "the space has no ink";
  EXPECT_LT(g_images[0].left, g_images[1].left);
  EXPECT_LT(g_images[1].left, g_images[2].left);
  for (const RECTL& r : g_images) EXPECT_LT(r.top, 800);
}

// The text stands on a baseline at y = 320 and reaches above y = 300, where the first two
// rectangles meet, so both of them show part of it. The whole string is sent again under each clip
// rectangle, while the font is selected once.
TEST_F(VecText, ComplexClipDrawsOnceForEveryRectangleThatMeetsTheText) {
  const RECTL rects[] = {{0, 0, 400, 300}, {0, 300, 250, 600}, {3000, 3000, 3100, 3100}};
  CLIPOBJ* complex = EngBld_ClipFromRects(rects, 3);
  ASSERT_NE(complex, nullptr);
  EXPECT_TRUE(ClippedDeviceText(complex));
  EngDeleteClip(complex);
  JobView v = Decode();
  EXPECT_EQ(v.count("Text"), 2u) << "the far rectangle does not meet the text";
  EXPECT_TRUE(v.containsInOrder({"SetFont", "SetClipRectangle", "Text", "SetClipRectangle", "Text"}));
}

// A complex clip that cannot be walked draws nothing and says so: the text is not reported
// printed.
TEST_F(VecText, ComplexClipThatCannotBeWalkedFailsTheText) {
  CLIPOBJ unknown{};  // no clip of the engine's: its rectangles cannot be enumerated
  unknown.iDComplexity = DC_COMPLEX;
  // The bounds cover the text at (100, 320), so the string is not dropped for lying outside and
  // the failure comes from the enumeration.
  unknown.rclBounds = {0, 0, 400, 600};
  EXPECT_FALSE(ClippedDeviceText(&unknown));
  EXPECT_EQ(Decode().count("Text"), 0u);
}

// The start of a complex region's enumeration answers a count, 0xFFFFFFFF when the engine did not
// count (every complex region under no limit), 1 when a turned page's region has started, and 0 when
// the turned page's start failed: only that last one is a region that cannot be walked.
ULONG g_startAnswer = 0;
// The real start still runs, so the later enumeration walks the true rectangles. Only the returned
// count is replaced by the one under test.
ULONG AnswerStart(GDIIF g, CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  rendertest::EngineGdiServices()->pfnCLIPOBJ_cEnumStart(g, pco, bAll, iType, iDirection, cLimit);
  return g_startAnswer;
}

TEST_F(VecText, ComplexClipEnumerationStartAnswers) {
  struct Case {
    const char* what;
    ULONG start;
    BOOL result;
    size_t texts;
  } const cases[] = {
      {"counted", 2, TRUE, 2},
      {"not counted", 0xFFFFFFFF, TRUE, 2},
      {"turned page started", 1, TRUE, 2},
      {"turned page start failed", 0, FALSE, 0},
  };
  const RECTL rects[] = {{0, 0, 400, 300}, {0, 300, 250, 600}};
  // A copy of the engine's services with one entry exchanged leaves the shared table untouched. It
  // is a local, so the held pointer goes back to the device after the loop.
  GdiServicesInterface services{*rendertest::EngineGdiServices(), pdev()};
  services.entries.pfnCLIPOBJ_cEnumStart = AnswerStart;
  GdiServicesInterface* const held = pdev()->pGdiServices;
  pdev()->pGdiServices = &services;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_startAnswer = c.start;
    // Without this the text operators of the earlier cases would be counted again.
    dev.output.clear();
    CLIPOBJ* complex = EngBld_ClipFromRects(rects, 2);
    ASSERT_NE(complex, nullptr);
    EXPECT_EQ(ClippedDeviceText(complex), c.result);
    EngDeleteClip(complex);
    EXPECT_EQ(Decode().count("Text"), c.texts);
  }
  pdev()->pGdiServices = held;
}

// Device text is converted for its foreground brush: the colour-transform service is handed the
// brush, every text colour the PDL module sets gets the service, and it is released afterwards.
using PFN_TextColourPrim = BOOL (*)(PDEV*, ULONG, ULONG, PVOID);
std::vector<PVOID> g_textColourTransforms;
// Notes the transform and then passes the call on, so the stream keeps its colour operators and
// the text still prints.
BOOL RecordTextColour(PDEV* pdev, ULONG color, ULONG mode, PVOID transform) {
  g_textColourTransforms.push_back(transform);
  return PDL_SetTextColor(pdev, color, mode, transform);
}

TEST_F(VecText, DeviceTextColoursGoThroughTheBrushsColourTransform) {
  dev.colorTransformAvailable = true;
  Install(30, AsEntry(&RecordTextColour));
  g_textColourTransforms.clear();
  FONTOBJ* pfo = DeviceFont(1);
  ASSERT_TRUE(TextOut(pfo, u"Hello", {200, 300}));
  EngBld_DeleteFont(pfo);
  ASSERT_FALSE(dev.colorTransforms.empty());
  ASSERT_FALSE(g_textColourTransforms.empty());
  // Every transform that reaches a text colour must be one the device handed out, which also rules
  // out a null one.
  for (PVOID t : g_textColourTransforms) {
    EXPECT_NE(std::find(dev.colorTransforms.begin(), dev.colorTransforms.end(), t), dev.colorTransforms.end());
  }
  for (const pdltest::FakeColourTransform* t : dev.colorTransforms) {
    // Comparing the whole list demands exactly one brush, the string's foreground brush, given
    // once.
    EXPECT_EQ(t->brushes, std::vector<BRUSHOBJ*>{brush});
    EXPECT_TRUE(t->released);
  }
  EXPECT_EQ(Decode().count("Text"), 1u);
}

// Calls the record builder directly to see how it sorts glyphs: mode 1 for wholly visible, 0 for
// crossing a clip edge, -1 for outside.
TEST_F(VecText, GlyphRecordsSortGlyphsByTheComplexClip) {
  FONTOBJ* tt = EngBld_CreateFontFromFace(u"Arial", FALSE, FALSE, 40, nullptr, 600);
  ASSERT_NE(tt, nullptr);
  // Glyphs at x = 100 (inside the left band), 390 (crossing its right edge) and 2000 (outside).
  const LONG dx[] = {290, 1610, 0};
  STROBJ* s = EngBld_CreateString(tt, u"HHH", 3, {100, 200}, dx, FALSE);
  ASSERT_NE(s, nullptr);
  const RECTL rects[] = {{0, 0, 400, 300}, {0, 300, 1000, 600}};
  CLIPOBJ* complex = EngBld_ClipFromRects(rects, 2);
  ASSERT_NE(complex, nullptr);
  pdev()->dwFontFlags |= VEC_TEXT_COMPLEX_CLIP;
  // Codes are two bytes a glyph, high byte first, so 0, 'H' reads back as 'H'.
  const BYTE codes[] = {0, 'H', 0, 'H', 0, 'H'};
  GlyphRecord records[4] = {};
  GLYPHPOS positions[4] = {};
  LONG n = Vec_BuildGlyphRecords(pdev(), s, tt, complex, FONTOBJ_pxoGetXform(tt), codes, TRUE, records, positions,
                                 FONTOBJ_pifi(tt));
  // The flag is cleared by hand here, since the drawing function that normally consumes it is
  // bypassed.
  pdev()->dwFontFlags &= ~VEC_TEXT_COMPLEX_CLIP;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(records[0].mode, 1);
  EXPECT_EQ(records[0].code, 'H');
  EXPECT_EQ(records[1].mode, 0);
  EXPECT_EQ(records[1].crossesClip, 1u);
  EXPECT_EQ(records[2].mode, -1);
  EXPECT_EQ(records[0].orientation, 0);
  EngBld_DeleteString(s);
  EngBld_DeleteFont(tt);
  EngDeleteClip(complex);
}

TEST_F(VecText, ShiftJisDeviceTextWithFixedPitchAdvances) {
  // A fixed-pitch Shift-JIS device font of 1000 units per em.
  std::vector<ULONG_PTR> block((sizeof(DeviceFontRecord) + sizeof(IFIMETRICS) + 64) / sizeof(ULONG_PTR) + 1, 0);
  auto* r = reinterpret_cast<DeviceFontRecord*>(block.data());
  r->dwVersion = kDeviceFontRecordVersion;
  // The metrics follow the record at an offset rounded up to 8 bytes, which keeps them aligned.
  // The 64 spare bytes in the block leave room for that rounding.
  r->dpIfiMetrics = static_cast<DWORD>((sizeof(DeviceFontRecord) + 7) & ~size_t(7));
  r->dwDeviceFontId = 1;
  IFIMETRICS* ifi = DeviceFontMetrics(r);
  ifi->cjThis = sizeof(IFIMETRICS);
  // Character set 128 is Shift-JIS, code page 932, which makes the text code convert the string to
  // one- and two-byte codes.
  ifi->jWinCharSet = 128;
  ifi->jWinPitchAndFamily = 1;
  ifi->fwdUnitsPerEm = 1000;
  // The average width is half the em, 500 of 1000 units, and the widest advance is a full em: the
  // usual half-width and full-width pair.
  ifi->fwdAveCharWidth = 500;
  ifi->fwdMaxCharInc = 1000;
  ifi->rclFontBox = {0, 880, 1000, -120};
  DeviceFontRecord* list[1] = {r};
  PVOID saved = pdev()->pDeviceFonts;
  const DWORD savedCount = pdev()->cDeviceFonts;
  // The device now sees a list of one font that lives in this test's memory. Pointer and count
  // have to change together, and both are put back before the result is asserted, so a failed
  // assertion cannot leave TearDown with a dangling list.
  pdev()->pDeviceFonts = list;
  pdev()->cDeviceFonts = 1;
  pdev()->dwFontFlags |= VEC_TEXT_HALF_WIDTH_ROUNDED;
  FONTOBJ* pfo = EngBld_CreateDeviceFont(1, ifi, 50, nullptr, 600);
  ASSERT_NE(pfo, nullptr);
  STROBJ* s = EngBld_CreateString(pfo, u"A\u3042B", 3, {100, 400}, nullptr, FALSE);
  ASSERT_NE(s, nullptr);
  const BOOL ok = Vec_DeviceFontTextOut(pdev(), nullptr, s, pfo, clip, brush, 0);
  EngBld_DeleteString(s);
  EngBld_DeleteFont(pfo);
  pdev()->dwFontFlags &= ~VEC_TEXT_HALF_WIDTH_ROUNDED;
  pdev()->pDeviceFonts = saved;
  pdev()->cDeviceFonts = savedCount;
  ASSERT_TRUE(ok);
  JobView v = Decode();
  const auto* text = v.first("Text");
  ASSERT_NE(text, nullptr);
  // U+3042 is 0x82A0 in Shift-JIS and goes out as a single code, not as two bytes, between the
  // unchanged ASCII letters.
  EXPECT_EQ(AttrNumbers(*text, "TextData"), (std::vector<double>{'A', 0x82A0, 'B'}));
}

TEST(VecTextRects, GlyphBoxInsideTheUnionOfTheClipRectangles) {
  // Two bands with a gap between them, and two rectangles side by side.
  const RECTL bands[] = {{0, 0, 100, 50}, {0, 60, 100, 100}};
  CLIPOBJ* gap = EngBld_ClipFromRects(bands, 2);
  const RECTL sides[] = {{0, 0, 50, 100}, {50, 0, 100, 100}};
  CLIPOBJ* joined = EngBld_ClipFromRects(sides, 2);
  ASSERT_NE(gap, nullptr);
  ASSERT_NE(joined, nullptr);
  // The first box spans rows 40 to 70 and so covers the gap from 50 to 60. The last one spans
  // columns 40 to 60 over the seam at 50: neither rectangle holds it alone, but their union does.
  const RECTL across{10, 40, 20, 70}, inTop{10, 10, 20, 40}, acrossSides{40, 10, 60, 20};
  EXPECT_FALSE(Vec_RectInClipRegion(nullptr, &across, gap)) << "the gap between the bands is outside";
  EXPECT_TRUE(Vec_RectInClipRegion(nullptr, &inTop, gap));
  EXPECT_TRUE(Vec_RectInClipRegion(nullptr, &acrossSides, joined));
  EngDeleteClip(gap);
  EngDeleteClip(joined);

  // The second rectangle shares just the corner (10, 10) with the first, while the third starts at
  // column 11, one past the first one's right edge.
  const RECTL a{0, 0, 10, 10}, touching{10, 10, 20, 20}, apart{11, 0, 20, 10};
  EXPECT_FALSE(Vec_RectOutside(&a, &touching)) << "touching at an edge is visible";
  EXPECT_TRUE(Vec_RectOutside(&a, &apart));
  const RECTL outer{0, 0, 100, 100}, inner{1, 1, 99, 99};
  EXPECT_TRUE(Vec_RectStrictlyInside(&inner, &outer));
  // A rectangle shares all its edges with itself, so it is not strictly inside.
  EXPECT_FALSE(Vec_RectStrictlyInside(&outer, &outer));
  EXPECT_TRUE(Vec_RectContains(&outer, &inner));
  EXPECT_FALSE(Vec_RectsDisjoint(&outer, &inner));
}

TEST(VecTextHelpers, CodePagesAndGlyphMatrices) {
  wchar_t unused = 0;
  (void)unused;
  // U+F041 lies in the range where symbol fonts keep their characters. For character set 2 the
  // text itself decides: such a character gives the symbol code page 42, a plain letter gives
  // 1252. The unknown set 99 falls back to 1252 as well.
  WCHAR sym[] = u"\uF041";
  WCHAR plain[] = u"A";
  STROBJ s{};
  s.pwszOrg = sym;
  EXPECT_EQ(Vec_CharSetToCodePage(nullptr, &s, 2), 42u);
  s.pwszOrg = plain;
  EXPECT_EQ(Vec_CharSetToCodePage(nullptr, &s, 2), 1252u);
  EXPECT_EQ(Vec_CharSetToCodePage(nullptr, &s, 128), 932u);
  EXPECT_EQ(Vec_CharSetToCodePage(nullptr, &s, 99), 1252u);

  IFIMETRICS ifi{};
  ifi.fwdUnitsPerEm = 1000;
  const XFORML x{0.05f, 0, 0, 0.05f, 0, 0};
  FLOAT m[6];
  // The matrix is the transform scaled by the units per em: 0.05 x 1000 = 50. The vertical term is
  // negated, hence -50.
  Vec_GetGlyphMatrix(nullptr, &x, VEC_MATRIX_HORIZONTAL, &ifi, m);
  EXPECT_FLOAT_EQ(m[0], 50);
  EXPECT_FLOAT_EQ(m[3], -50);
  // Italic adds a shear in proportion to the size, here about 50 x 0.2924 = 14.62.
  Vec_GetGlyphMatrix(nullptr, &x, VEC_MATRIX_HORIZONTAL | VEC_MATRIX_ITALIC, &ifi, m);
  EXPECT_FLOAT_EQ(m[2], static_cast<FLOAT>(50 * 0.2923716902732849));
  // For vertical writing the glyph is turned a quarter: the diagonal term becomes 0 and the size
  // moves to the off-diagonal ones.
  Vec_GetGlyphMatrix(nullptr, &x, VEC_MATRIX_VERTICAL, &ifi, m);
  EXPECT_FLOAT_EQ(m[0], 0);
  EXPECT_FLOAT_EQ(m[1], -50);
  EXPECT_FLOAT_EQ(m[2], -50);

  DeviceTextFont sub{&ifi, 1, 50, 50, 0, 1};
  // The private-use test applies to substituted fonts alone: U+E000 is the first such character
  // and U+F900 the first one past the area. Once the font is not substituted, even U+E000 counts
  // as ordinary.
  EXPECT_EQ(Vec_IsNotPrivateUseChar(nullptr, 0xE000, nullptr, &sub), 0u);
  EXPECT_EQ(Vec_IsNotPrivateUseChar(nullptr, 0xF900, nullptr, &sub), 1u);
  sub.substituted = 0;
  EXPECT_EQ(Vec_IsNotPrivateUseChar(nullptr, 0xE000, nullptr, &sub), 1u);
}

}  // namespace
