/*
 * Checks what the glyph, string and transform wrappers hand to the driver when the page is scaled
 * or turned. Text is built with the engine's objects, wrapped, enumerated and then asked for glyph
 * bitmaps, which are compared with FreeType's rendering or with the engine's own glyph. The
 * transform tests feed points through a wrapped matrix as a font and as a pen, because only the
 * font's follows the page. Wrappers are released before the engine objects they were made from.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>

#include "core/transform/glyph_scaling.h"
#include "core/transform/transform_object_services.h"
#include "core/transform/wrapped_objects.h"
#include "plat/engine_builders.h"
#include "tests/core/transform/transform_device.h"

namespace {

// The size of the inked part of a glyph, which leaves out blank margins; zero by zero means no ink
// at all.
struct InkBox {
  LONG cx = 0, cy = 0;
};

// Finds the smallest box around the set bits. The limits start inside out, with left at the full
// width and right at -1, so the first ink pixel sets them all, and a right that is still negative
// marks an empty glyph.
InkBox InkOf(const GLYPHBITS* gb) {
  LONG left = gb->sizlBitmap.cx, right = -1, top = gb->sizlBitmap.cy, bottom = -1;
  // Glyph rows are padded to whole bytes, not to 4 as surface rows are: 13 pixels take 2 bytes.
  const LONG rb = (gb->sizlBitmap.cx + 7) / 8;
  for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < gb->sizlBitmap.cx; ++x)
      if (gb->aj[y * rb + x / 8] & (0x80 >> (x % 8))) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return right < 0 ? InkBox{} : InkBox{right - left + 1, bottom - top + 1};
}

// The glyph wrapper's answer for one character of a string in the font.
struct ScaledText {
  FONTOBJ* font;
  STROBJ* string;
  FONTOBJ* wrappedFont;
  STROBJ* wrappedString;
  ScaledText(TransformedDevice& device, LONG emPixels, LONG dpi, const char16_t* text) {
    // The em is given in pixels at the stated resolution, so the same pixel count means another
    // point size at another dpi.
    font = EngBld_CreateFontFromFace(u"Arial", FALSE, FALSE, emPixels, nullptr, dpi);
    string = EngBld_CreateString(font, reinterpret_cast<LPCWSTR>(text), static_cast<ULONG>(std::u16string(text).size()),
                                 {100, 100}, nullptr, FALSE);
    wrappedString = XF_WrapString(string, device.pdev->pXform, nullptr);
    wrappedFont = XF_WrapFont(font, device.pdev->pXform);
    // The whole string is enumerated before a test asks for glyphs, in the order a driver works.
    // The batches themselves are not needed; the call returns false with the last one, which ends
    // the loop.
    XF_STROBJ_vEnumStart(wrappedString);
    ULONG c = 0;
    GLYPHPOS* pgp = nullptr;
    while (XF_STROBJ_bEnum(wrappedString, &c, &pgp)) {
    }
  }
  // The wrappers go first because they refer to the engine's font and string.
  ~ScaledText() {
    XF_UnwrapFont(wrappedFont);
    XF_UnwrapString(wrappedString);
    EngBld_DeleteString(string);
    EngBld_DeleteFont(font);
  }
  // Anything but exactly one glyph returned counts as failure and gives null.
  GLYPHDATA* Glyph(HGLYPH hg) {
    GLYPHDATA* gd = nullptr;
    return XF_FONTOBJ_cGetGlyphs(wrappedFont, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) == 1 ? gd : nullptr;
  }
  FontWrapHeader* Header() { return reinterpret_cast<FontWrapHeader*>(XF_HeaderOf(wrappedFont)); }
};

TEST(GlyphScaling, GlyphsRedrawnAtTheScaledSizeMatchFreeType) {
  TransformedDevice device(0, false, 1000, 2000, 150.0f);
  const char16_t* text = u"AgQ&W";
  ScaledText t(device, 40, 600, text);
  ASSERT_NE(t.wrappedFont, nullptr);
  ASSERT_NE(t.wrappedString, nullptr);
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, EngBld_FindFontFile(u"Arial", FALSE, FALSE), 0, &face), 0);
  // 40 pixels at 150 percent are 60, so FreeType draws at the size the wrapper should have chosen.
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 60), 0);
  for (const char16_t* p = text; *p; ++p) {
    const FT_UInt gi = FT_Get_Char_Index(face, *p);
    // Hinted and rendered for one bit per pixel, like the glyphs it is compared with; an
    // antialiased rendering would have other edges.
    ASSERT_EQ(FT_Load_Glyph(face, gi, FT_LOAD_TARGET_MONO), 0);
    ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), 0);
    // FreeType's glyph index serves as the engine's glyph handle, which works because both sides
    // load the same font file.
    GLYPHDATA* gd = t.Glyph(gi);
    ASSERT_NE(gd, nullptr) << static_cast<char>(*p);
    const InkBox ink = InkOf(gd->gdf.pgb);
    // One pixel of difference is allowed for rounding at the edges.
    EXPECT_NEAR(ink.cx, static_cast<LONG>(face->glyph->bitmap.width), 1) << static_cast<char>(*p);
    EXPECT_NEAR(ink.cy, static_cast<LONG>(face->glyph->bitmap.rows), 1) << static_cast<char>(*p);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

// A reduced glyph gets a correction that depends on its point size, larger for small text: 10 at
// 12 points and 6 at 30. The points follow from pixels * 72 / 600.
TEST(GlyphScaling, ReductionsLeaveAMarginByPointSize) {
  struct Case {
    LONG emPixels;  // at 600 dpi: 100 pixels is 12 points, 250 is 30
    USHORT margin;
  };
  for (const Case& c : {Case{100, 10}, Case{250, 6}}) {
    TransformedDevice device(0, false, 1000, 2000, 50.0f);
    ScaledText t(device, c.emPixels, 600, u"H");
    ASSERT_NE(t.wrappedFont, nullptr);
    FT_UInt gi = 0;
    {
      ULONG count = 0;
      GLYPHPOS* pgp = nullptr;
      // The handle is read from the engine's string, not the wrapped one. Enumeration is restarted
      // because the constructor has already run through the string.
      STROBJ_vEnumStart(t.string);
      STROBJ_bEnum(t.string, &count, &pgp);
      ASSERT_EQ(count, 1u);
      gi = static_cast<FT_UInt>(pgp[0].hg);
    }
    // The glyph is asked for before the correction is read from the header, so that the wrapper
    // has had a glyph to work on.
    ASSERT_NE(t.Glyph(gi), nullptr);
    EXPECT_EQ(t.Header()->wCorrection, c.margin) << c.emPixels;
  }
}

// Turning alone is not scaling: even after a string has been enumerated, no glyph positions may
// have been set up.
TEST(GlyphScaling, NothingHappensWithoutScale) {
  TransformedDevice device(90, false, 1000, 2000);
  EXPECT_FALSE(GLS_InForce(device.xf()));
  ScaledText t(device, 40, 600, u"A");
  EXPECT_EQ(device.xf()->pGlyphPositions, nullptr);
}

}  // namespace

namespace {

// Tests one pixel, leftmost in the high bit. The coordinates are not checked, so they must lie
// inside the bitmap.
bool Bit(const GLYPHBITS* gb, LONG x, LONG y) {
  const LONG rb = (gb->sizlBitmap.cx + 7) / 8;
  return (gb->aj[y * rb + x / 8] & (0x80 >> (x % 8))) != 0;
}

TEST(GlyphTurning, QuarterTurnedGlyphHoldsEveryInkPixelWhereThePageGoes) {
  TransformedDevice device(90, false, 1000, 2000);
  FONTOBJ* font = EngBld_CreateFontFromFace(u"Arial", FALSE, FALSE, 30, nullptr, 600);
  ASSERT_NE(font, nullptr);
  FONTOBJ* wrapped = XF_WrapFont(font, device.pdev->pXform);
  ASSERT_NE(wrapped, nullptr);
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, EngBld_FindFontFile(u"Arial", FALSE, FALSE), 0, &face), 0);
  HGLYPH hg = FT_Get_Char_Index(face, 'F');
  GLYPHDATA* engine = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&engine)), 1u);
  const GLYPHBITS* before = engine->gdf.pgb;
  const LONG W = before->sizlBitmap.cx, H = before->sizlBitmap.cy;
  // The ink is copied out before the wrapped font is asked, so the expected pixels stay right even
  // if that call reused or changed the engine's record.
  std::vector<bool> ink;
  for (LONG y = 0; y < H; ++y)
    for (LONG x = 0; x < W; ++x) ink.push_back(Bit(before, x, y));
  const RECTL inkBox = engine->rclInk;
  GLYPHDATA* turned = nullptr;
  ASSERT_EQ(XF_FONTOBJ_cGetGlyphs(wrapped, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&turned)), 1u);
  ASSERT_NE(turned, engine) << "the engine's record is never changed";
  const GLYPHBITS* after = turned->gdf.pgb;
  // A quarter turn swaps width and height.
  ASSERT_EQ(after->sizlBitmap.cx, H);
  ASSERT_EQ(after->sizlBitmap.cy, W);
  // Pixel (x, y) lands at (y, W - 1 - x): in a glyph 20 wide, the left column becomes row 19, the
  // bottom one.
  for (LONG y = 0; y < H; ++y)
    for (LONG x = 0; x < W; ++x) EXPECT_EQ(Bit(after, y, W - 1 - x), ink[y * W + x]) << x << "," << y;
  // The ink box turns like a page rectangle: (l, t, r, b) -> (t, -r, b, -l).
  EXPECT_EQ(turned->rclInk.left, inkBox.top);
  EXPECT_EQ(turned->rclInk.top, -inkBox.right);
  // The bitmap's origin must move with the ink box, or the glyph would be drawn away from its
  // place.
  EXPECT_EQ(after->ptlOrigin.x, turned->rclInk.left);
  XF_UnwrapFont(wrapped);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  EngBld_DeleteFont(font);
}

TEST(GlyphTurning, FontTransformComposesWithThePageTurn) {
  TransformedDevice device(90, false, 1000, 2000);
  // With an identity matrix, whatever the wrapper returns comes from the page turn alone.
  const XFORML identity = {1, 0, 0, 1, 0, 0};
  XFORMOBJ* pxo = EngBld_CreateXform(&identity);
  ASSERT_NE(pxo, nullptr);
  XFORMOBJ* wrapped = XF_WrapXform(pxo, device.pdev->pXform);
  XFORML m{};
  XF_XFORMOBJ_iGetXform(wrapped, &m);
  // x' = y, y' = -x: the text direction (1, 0) becomes (0, -1) on the device.
  EXPECT_FLOAT_EQ(m.eM11, 0.0f);
  EXPECT_FLOAT_EQ(m.eM12, -1.0f);
  EXPECT_FLOAT_EQ(m.eM21, 1.0f);
  EXPECT_FLOAT_EQ(m.eM22, 0.0f);
  // The plain variant gives the engine's matrix without the page turn, so the identity comes back.
  XFORML plain{};
  XF_XFORMOBJ_iGetXformPlain(wrapped, &plain);
  EXPECT_FLOAT_EQ(plain.eM11, 1.0f);
  // A font's transform maps its units onto the turned page as its matrix says; a pen's leaves
  // the vectors as the engine maps them.
  XFORMOBJ* font = XF_WrapFontXform(pxo, device.pdev->pXform);
  // 1000 units along the text direction must point up the device page through the font's wrapper
  // and stay as they are through the pen's.
  POINTL in{1000, 0}, out{};
  ASSERT_TRUE(XF_XFORMOBJ_bApplyXform(font, XF_LTOL, 1, &in, &out));
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, -1000);
  ASSERT_TRUE(XF_XFORMOBJ_bApplyXform(wrapped, XF_LTOL, 1, &in, &out));
  EXPECT_EQ(out.x, 1000);
  EXPECT_EQ(out.y, 0);
  XF_UnwrapXform(font);
  XF_UnwrapXform(wrapped);
  EngBld_DeleteXform(pxo);
}

// At 50 percent a font's em maps to half its device length, in pixels and in 28.4, and its
// matrix carries the scale; a pen's transform maps a width the page scale has already scaled.
TEST(GlyphScaling, AFontsTransformScalesWithThePageAndAPensDoesNot) {
  TransformedDevice device(0, false, 1000, 2000, 50.0f);
  const XFORML identity = {1, 0, 0, 1, 0, 0};
  XFORMOBJ* pxo = EngBld_CreateXform(&identity);
  ASSERT_NE(pxo, nullptr);
  XFORMOBJ* font = XF_WrapFontXform(pxo, device.pdev->pXform);
  XFORMOBJ* pen = XF_WrapXform(pxo, device.pdev->pXform);
  // One point on each axis, so both are seen to scale: 2048 becomes 1024 and 1000 becomes 500.
  POINTL in[2] = {{0, 2048}, {1000, 0}};
  POINTL out[2] = {};
  ASSERT_TRUE(XF_XFORMOBJ_bApplyXform(font, XF_LTOL, 2, in, out));
  EXPECT_EQ(out[0].y, 1024);
  EXPECT_EQ(out[1].x, 500);
  POINTFIX fixed{};
  ASSERT_TRUE(XF_XFORMOBJ_bApplyXform(font, XF_LTOFX, 1, &in[0], &fixed));
  // 28.4 fixed point has 16 steps to a pixel, so 1024 pixels are 16384.
  EXPECT_EQ(fixed.y, 1024 * 16);
  // The output array still holds the font's 1024 here, so reading 2048 afterwards proves that the
  // pen call wrote it.
  ASSERT_TRUE(XF_XFORMOBJ_bApplyXform(pen, XF_LTOL, 2, in, out));
  EXPECT_EQ(out[0].y, 2048);
  XFORML m{};
  XF_XFORMOBJ_iGetXform(font, &m);
  EXPECT_FLOAT_EQ(m.eM11, 0.5f);
  EXPECT_FLOAT_EQ(m.eM22, 0.5f);
  XF_XFORMOBJ_iGetXform(pen, &m);
  EXPECT_FLOAT_EQ(m.eM11, 1.0f);
  XF_UnwrapXform(font);
  XF_UnwrapXform(pen);
  EngBld_DeleteXform(pxo);
}

TEST(GlyphScaling, RotatedTextStretchesTheEngineBitmap) {
  TransformedDevice device(0, false, 1000, 2000, 150.0f);
  // A rotation by 30 degrees: the cosine is 0.866 and the sine 0.5.
  const XFORML turned = {0.8660254f, -0.5f, 0.5f, 0.8660254f, 0, 0};
  FONTOBJ* font = EngBld_CreateFontFromFace(u"Arial", FALSE, FALSE, 40, &turned, 600);
  ASSERT_NE(font, nullptr);
  STROBJ* string = EngBld_CreateString(font, reinterpret_cast<LPCWSTR>(u"H"), 1, {100, 100}, nullptr, FALSE);
  STROBJ* wrappedString = XF_WrapString(string, device.pdev->pXform, nullptr);
  FONTOBJ* wrappedFont = XF_WrapFont(font, device.pdev->pXform);
  ASSERT_NE(wrappedString, nullptr);
  ULONG c = 0;
  GLYPHPOS* pgp = nullptr;
  XF_STROBJ_vEnumStart(wrappedString);
  XF_STROBJ_bEnum(wrappedString, &c, &pgp);
  ASSERT_EQ(c, 1u);
  HGLYPH hg = pgp[0].hg;
  GLYPHDATA* engine = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&engine)), 1u);
  // Measured before the scaled glyph is asked for, so a change to the engine's record could not
  // alter the values compared against.
  const InkBox before = InkOf(engine->gdf.pgb);
  const RECTL ink = engine->rclInk;
  GLYPHDATA* scaled = nullptr;
  ASSERT_EQ(XF_FONTOBJ_cGetGlyphs(wrappedFont, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&scaled)), 1u);
  const GLYPHBITS* gb = scaled->gdf.pgb;
  // One pixel is added to the ink width before scaling and the result is rounded up: a width of 20
  // gives 21 * 1.5 = 31.5, hence 32.
  EXPECT_EQ(gb->sizlBitmap.cx, static_cast<LONG>(std::ceil((ink.right - ink.left + 1) * 1.5)));
  const InkBox after = InkOf(gb);
  // The ink is compared more loosely than the bitmap size, since stretching a one-bit picture can
  // move each edge by a pixel.
  EXPECT_NEAR(after.cx, before.cx * 1.5, 2.0);
  EXPECT_NEAR(after.cy, before.cy * 1.5, 2.0);
  XF_UnwrapFont(wrappedFont);
  XF_UnwrapString(wrappedString);
  EngBld_DeleteString(string);
  EngBld_DeleteFont(font);
}

}  // namespace
