// Fonts: glyph bitmaps against FreeType's rendering of the same glyph, outlines, metrics, glyph
// sets, font file bytes, strings and text drawing.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <fstream>

#include "engine_test_util.h"

using namespace engtest;

namespace {

// Realises fonts, strings and glyph sets through the engine's builders, reads them back through
// driver-style calls, and checks the answers against FreeType, the font file on disk or arithmetic
// on the em size. Glyph handles, taken from the runs of a glyph set or from FreeType's index,
// select the glyph data whose bits and outlines are then compared. Device positions are whole
// pixels or FIX values of 16 units a pixel, with y growing downwards. The string test carries this
// through to drawing, counting the ink of the glyphs and then the pixels on the surface.
const char* kSans = "LiberationSans-Regular.ttf";

// The bitmap comparison needs this lookup to give the same face as kSans, because the engine opens
// its font by that name and FreeType by this path.
std::string SansPath() { return EngBld_FindFontFile(u"Arial", FALSE, FALSE); }

TEST(Fonts, GlyphBitmapsMatchFreeTypeRendering) {
  Font f(EngBld_CreateFontFromFile(kSans, 50, nullptr, 0, 600));
  ASSERT_TRUE(f);
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, SansPath().c_str(), 0, &face), 0);
  // The units per em cancel, leaving 50 * 64 = 3200 in FreeType's 26.6 format. At 72 dpi a point
  // is a pixel, so this is the engine's em of 50 pixels.
  ASSERT_EQ(FT_Set_Char_Size(face, 0, 50 * face->units_per_EM * 64 / face->units_per_EM, 72, 72), 0);
  for (char16_t ch : std::u16string(u"AgQ&%@j")) {
    FT_UInt gi = FT_Get_Char_Index(face, ch);
    // FT_LOAD_NO_BITMAP keeps strikes embedded in the font out of the comparison, so the reference
    // is rendered from the outline, with hinting meant for monochrome.
    ASSERT_EQ(FT_Load_Glyph(face, gi, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP), 0);
    ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    // FreeType's glyph index goes in directly as the engine's handle, so the test also requires
    // the two numberings to agree.
    GLYPHDATA* gd = Glyph(f.get(), gi, FO_GLYPHBITS);
    ASSERT_NE(gd, nullptr);
    GLYPHBITS* gb = gd->gdf.pgb;
    ASSERT_EQ(gb->sizlBitmap.cx, static_cast<LONG>(bm.width));
    ASSERT_EQ(gb->sizlBitmap.cy, static_cast<LONG>(bm.rows));
    EXPECT_EQ(gb->ptlOrigin.x, face->glyph->bitmap_left);
    // FreeType measures bitmap_top upwards from the baseline, while the engine's origin is in
    // y-down coordinates: a top of 36 becomes -36.
    EXPECT_EQ(gb->ptlOrigin.y, -face->glyph->bitmap_top);
    // Engine rows are packed to whole bytes, so 9 pixels take 2. FreeType's rows can be wider,
    // hence a separate stride for each buffer. Whole bytes are compared, so the unused bits at the
    // end of a row must match too.
    std::size_t rb = (bm.width + 7) / 8;
    for (unsigned y = 0; y < bm.rows; ++y)
      for (std::size_t i = 0; i < rb; ++i) ASSERT_EQ(gb->aj[y * rb + i], bm.buffer[y * bm.pitch + i]) << char(ch);
    // Converts 26.6 to 28.4 with rounding: an advance of 27 pixels is 1728, and (1728 + 2) / 4
    // gives 432, which is 27 * 16.
    EXPECT_EQ(gd->ptqD.x.u.HighPart, (face->glyph->advance.x + 2) / 4);
    EXPECT_EQ(gd->hg, gi);
  }
  // The face goes first, because FT_Done_FreeType also destroys the faces still open in the
  // library.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

TEST(Fonts, OutlineFillsTheSameInkAsTheBitmap) {
  Font f(EngBld_CreateFontFromFile(kSans, 120, nullptr, 0, 600));
  ASSERT_TRUE(f);
  FD_GLYPHSET* gs = FONTOBJ_pfdg(f.get());
  ASSERT_NE(gs, nullptr);
  HGLYPH hgO = 0;
  // A run covers consecutive characters from wcLow, with their handles in phg. In a run starting
  // at 0x20, for example, 'O' (0x4F) is entry 47. The handle stays 0 if no run covers it.
  for (ULONG r = 0; r < gs->cRuns; ++r)
    if (gs->awcrun[r].wcLow <= u'O' && u'O' < gs->awcrun[r].wcLow + gs->awcrun[r].cGlyphs)
      hgO = gs->awcrun[r].phg[u'O' - gs->awcrun[r].wcLow];
  ASSERT_NE(hgO, 0u);
  GLYPHDATA* bits = Glyph(f.get(), hgO, FO_GLYPHBITS);
  ASSERT_NE(bits, nullptr);
  long ink = 0;
  GLYPHBITS* gb = bits->gdf.pgb;
  std::size_t rb = (gb->sizlBitmap.cx + 7) / 8;
  // The leftmost pixel is the high bit of its byte: x = 10 is read from byte 1 with a shift of 5.
  for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) ink += (gb->aj[y * rb + x / 8] >> (7 - x % 8)) & 1;
  GLYPHDATA* outline = Glyph(f.get(), hgO, FO_PATHOBJ);
  ASSERT_NE(outline, nullptr);
  PATHOBJ* ppo = outline->gdf.ppo;
  ASSERT_NE(ppo, nullptr);
  EXPECT_TRUE(ppo->fl & PO_BEZIERS);
  // Fill the outline shifted into a bitmap: the glyph's origin at (20, 140).
  Surface s = MakeBitmap(200, 200, BMF_1BPP);
  Path moved(EngCreatePath());
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  BOOL more;
  do {
    // A FALSE return still delivers a record, the last one, so the loop body handles the record
    // before testing the result.
    more = PATHOBJ_bEnum(ppo, &pd);
    std::vector<POINTFIX> pts(pd.pptfx, pd.pptfx + pd.count);
    // The shift is 320 by 2240 in FIX. Ink above the baseline has negative y and would otherwise
    // fall outside the surface.
    for (auto& p : pts) p = POINTFIX{p.x + 20 * 16, p.y + 140 * 16};
    std::size_t k = 0;
    // Only a record that begins a subpath carries its start point, so k skips that point there. A
    // first record of four Bézier points is one move and one curve.
    if (pd.flags & PD_BEGINSUBPATH) PATHOBJ_bMoveTo(moved.get(), pts[k++]);
    if (pd.flags & PD_BEZIERS) PATHOBJ_bPolyBezierTo(moved.get(), pts.data() + k, static_cast<ULONG>(pts.size() - k));
    else PATHOBJ_bPolyLineTo(moved.get(), pts.data() + k, static_cast<ULONG>(pts.size() - k));
    if (pd.flags & PD_CLOSEFIGURE) PATHOBJ_bCloseFigure(moved.get());
  } while (more);
  Brush b(EngBld_SolidBrush(1));
  ASSERT_TRUE(EngFillPath(s.get(), moved.get(), nullptr, b.get(), nullptr, R2_COPYPEN | (R2_COPYPEN << 8), FP_WINDINGMODE));
  long filled = 0;
  for (LONG y = 0; y < 200; ++y)
    for (LONG x = 0; x < 200; ++x) filled += EngCtl_GetPixel(s.get(), x, y);
  // Edge pixels may differ between the two rasterisers, so 1000 pixels of ink allow a difference
  // of 60.
  EXPECT_NEAR(filled, ink, ink * 0.06);
  // The bitmap's data is still valid after the outline was asked for.
  EXPECT_EQ(Glyph(f.get(), hgO, FO_GLYPHBITS)->gdf.pgb->sizlBitmap.cx, gb->sizlBitmap.cx);
}

TEST(Fonts, MetricsGlyphSetAndFileBytes) {
  Font f(EngBld_CreateFontFromFace(u"Times New Roman", FALSE, FALSE, 40, nullptr, 300));
  ASSERT_TRUE(f);
  IFIMETRICS* ifi = FONTOBJ_pifi(f.get());
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
  // The family name is stored as a byte offset from the start of the structure, so the base must
  // be cast to BYTE* before adding it.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(ifi) + ifi->dpwszFamilyName)),
            u"Liberation Serif");
  EXPECT_GT(ifi->fwdWinAscender, 0);
  EXPECT_GT(ifi->rclFontBox.top, 0);
  EXPECT_LT(ifi->rclFontBox.bottom, 0);
  EXPECT_EQ(ifi->jWinPitchAndFamily & 3, 2);  // variable pitch
  EXPECT_TRUE(ifi->flInfo & FM_INFO_TECH_TRUETYPE);
  ULONG cj = 0;
  PVOID bytes = FONTOBJ_pvTrueTypeFontFile(f.get(), &cj);
  ASSERT_NE(bytes, nullptr);
  // Opening at the end makes tellg return the file's size.
  std::ifstream in(EngBld_FindFontFile(u"Times New Roman", FALSE, FALSE), std::ios::binary | std::ios::ate);
  EXPECT_EQ(static_cast<ULONG>(in.tellg()), cj);
  EXPECT_EQ(std::memcmp(bytes, "\0\1\0\0", 4), 0);  // a TrueType file
  // With a null buffer the call only returns the count, which sizes the vector for the second
  // call.
  ULONG n = FONTOBJ_cGetAllGlyphHandles(f.get(), nullptr);
  EXPECT_EQ(n, FONTOBJ_pfdg(f.get())->cGlyphsSupported);
  std::vector<HGLYPH> all(n);
  EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(f.get(), all.data()), n);
  XFORML xf;
  EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(f.get()), &xf), GX_SCALE);
  EXPECT_FLOAT_EQ(xf.eM22 * 2048, 40.0f);
  // The em vector through the font transform gives the em height in FIX.
  POINTL em{0, ifi->fwdUnitsPerEm}, out;
  // XF_LTOFX gives FIX results: 2048 units * 40 / 2048 is 40 pixels, or 640.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(f.get()), XF_LTOFX, 1, &em, &out));
  EXPECT_EQ(out.y, 40 * 16);
  FONTINFO fi{};
  FONTOBJ_vGetInfo(f.get(), sizeof(fi), &fi);
  EXPECT_EQ(fi.cjThis, sizeof(FONTINFO));
  EXPECT_GT(fi.cjMaxGlyph1, 40u * 5);
  EXPECT_EQ(f->sizLogResPpi.cx, 300);
  EXPECT_NE(FONTOBJ_pQueryGlyphAttrs(f.get(), FO_ATTR_MODE_ROTATE), nullptr);
  // Metric-compatible faces from the URW set.
  Font h(EngBld_CreateFontFromFace(u"Helvetica", TRUE, FALSE, 40, nullptr, 300));
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->flFontType & FO_CFF);
  // cj still holds the size of the previous font's file, so the zero below shows that a refusal
  // overwrites it.
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(h.get(), &cj), nullptr);  // no TrueType outlines to hand out
  EXPECT_EQ(cj, 0u);
}

TEST(Fonts, RotatedFontTurnsItsGlyphs) {
  XFORML up{0, -1, 1, 0, 0, 0};  // baseline pointing up the page
  Font r(EngBld_CreateFontFromFile(kSans, 60, &up, 0, 600)), n(EngBld_CreateFontFromFile(kSans, 60, nullptr, 0, 600));
  ASSERT_TRUE(r && n);
  HGLYPH hg = 0;
  FD_GLYPHSET* gs = FONTOBJ_pfdg(n.get());
  for (ULONG i = 0; i < gs->cRuns; ++i)
    if (gs->awcrun[i].wcLow <= u'L' && u'L' < gs->awcrun[i].wcLow + gs->awcrun[i].cGlyphs)
      hg = gs->awcrun[i].phg[u'L' - gs->awcrun[i].wcLow];
  // The handle was looked up in the upright font but serves both, as the transform does not change
  // glyph handles.
  GLYPHBITS* a = Glyph(n.get(), hg, FO_GLYPHBITS)->gdf.pgb;
  GLYPHDATA* gd = Glyph(r.get(), hg, FO_GLYPHBITS);
  GLYPHBITS* b = gd->gdf.pgb;
  EXPECT_NEAR(a->sizlBitmap.cx, b->sizlBitmap.cy, 2);
  EXPECT_NEAR(a->sizlBitmap.cy, b->sizlBitmap.cx, 2);
  EXPECT_EQ(gd->ptqD.x.u.HighPart, 0);
  EXPECT_LT(gd->ptqD.y.u.HighPart, 0);  // advancing up the page
  XFORML xf;
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(r.get()), &xf);
  // The baseline vector is (0, -1) times the scale, so atan2 gives -90 degrees and the negation
  // makes it 90.
  EXPECT_NEAR(-std::atan2(xf.eM12, xf.eM11) * 180 / M_PI, 90, 1e-3);
}

TEST(Strings, PositionsEnumerationAndDrawing) {
  Font f(EngBld_CreateFontFromFile(kSans, 40, nullptr, 0, 600));
  const char16_t* text = u"Hello, world";
  String s(EngBld_CreateString(f.get(), text, 12, POINTL{10, 60}, nullptr, FALSE));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->cGlyphs, 12u);
  EXPECT_TRUE(s->flAccel & SO_HORIZONTAL);
  EXPECT_EQ(std::u16string(s->pwszOrg, 12), text);
  EXPECT_EQ(s->pgp[0].ptl.x, 10);
  EXPECT_EQ(s->pgp[0].ptl.y, 60);
  for (int i = 1; i < 12; ++i) EXPECT_GT(s->pgp[i].ptl.x, s->pgp[i - 1].ptl.x);
  EXPECT_LT(s->rclBkGround.top, 60 - 30);
  EXPECT_GT(s->rclBkGround.bottom, 60);
  POINTQF adv[12];
  ASSERT_TRUE(STROBJ_bGetAdvanceWidths(s.get(), 0, 12, adv));
  // Glyphs 5 to 16 run past the twelve in the string, so the whole range is refused.
  EXPECT_FALSE(STROBJ_bGetAdvanceWidths(s.get(), 5, 12, adv));
  EXPECT_EQ(STROBJ_dwGetCodePage(s.get()), 1252u);
  ULONG c;
  GLYPHPOS* gp;
  STROBJ_vEnumStart(s.get());
  // FALSE means that nothing follows this batch, not that the call failed: all twelve positions
  // are delivered, without glyph data.
  EXPECT_FALSE(STROBJ_bEnumPositionsOnly(s.get(), &c, &gp));
  EXPECT_EQ(c, 12u);
  EXPECT_EQ(gp[0].pgdf, nullptr);
  // The enumeration is used up and must be restarted before STROBJ_bEnum can deliver the glyphs
  // with their bits.
  STROBJ_vEnumStart(s.get());
  EXPECT_FALSE(STROBJ_bEnum(s.get(), &c, &gp));
  ASSERT_NE(gp[0].pgdf, nullptr);
  long bitsSet = 0;
  for (ULONG i = 0; i < c; ++i) {
    GLYPHBITS* gb = gp[i].pgdf->pgb;
    std::size_t rb = (gb->sizlBitmap.cx + 7) / 8;
    for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) bitsSet += (gb->aj[y * rb + x / 8] >> (7 - x % 8)) & 1;
  }
  Surface dst = MakeBitmap(400, 100, BMF_8BPP);
  Brush fore(EngBld_SolidBrush(1)), back(EngBld_SolidBrush(2));
  RECTL opaque = s->rclBkGround;
  ASSERT_TRUE(EngTextOut(dst.get(), s.get(), f.get(), nullptr, nullptr, &opaque, fore.get(), back.get(), nullptr,
                         R2_COPYPEN | (R2_COPYPEN << 8)));
  long ones = 0, twos = 0;
  for (LONG y = 0; y < 100; ++y)
    for (LONG x = 0; x < 400; ++x) {
      ULONG v = EngCtl_GetPixel(dst.get(), x, y);
      ones += v == 1;
      twos += v == 2;
    }
  // Equality also needs the whole string to lie on the surface, since ink clipped away would count
  // in bitsSet alone.
  EXPECT_EQ(ones, bitsSet);  // the glyphs do not overlap in this text
  EXPECT_GT(twos, 0);
  EXPECT_FALSE(EngTextOut(dst.get(), nullptr, f.get(), nullptr, nullptr, nullptr, fore.get(), nullptr, nullptr, 0x0D0D));
  // Given advances place the glyphs.
  LONG dx[3] = {30, 30, 30};
  String t(EngBld_CreateString(f.get(), u"iii", 3, POINTL{0, 50}, dx, FALSE));
  // The third glyph follows two advances: 0 + 30 + 30.
  EXPECT_EQ(t->pgp[2].ptl.x, 60);
  EXPECT_FALSE(t->flAccel & SO_FLAG_DEFAULT_PLACEMENT);
}

TEST(GlyphSets, CodePage1252) {
  // 224 codes from 0x20 reach 0xFF. Runs are keyed by Unicode while handles are code page bytes,
  // so the euro sign, 0x20AC, must map to 0x80.
  FD_GLYPHSET* gs = EngComputeGlyphSet(1252, 0x20, 224);
  ASSERT_NE(gs, nullptr);
  bool euro = false, a = false;
  for (ULONG r = 0; r < gs->cRuns; ++r)
    for (ULONG i = 0; i < gs->awcrun[r].cGlyphs; ++i) {
      WCHAR wc = static_cast<WCHAR>(gs->awcrun[r].wcLow + i);
      if (wc == 0x20AC) euro = gs->awcrun[r].phg[i] == 0x80;
      if (wc == u'A') a = gs->awcrun[r].phg[i] == 0x41;
    }
  EXPECT_TRUE(euro);
  EXPECT_TRUE(a);
  EXPECT_LT(gs->cGlyphsSupported, 224u);  // the five unassigned codes are left out
  EXPECT_GT(gs->cGlyphsSupported, 210u);
  // The caller owns the computed glyph set and releases it with EngFreeMem.
  EngFreeMem(gs);
  EXPECT_EQ(EngComputeGlyphSet(1252, 300, 5), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(99999, 0, 5), nullptr);
}

TEST(Fonts, BadInputFailsCleanly) {
  EXPECT_EQ(EngBld_CreateFontFromFile("no-such-font.ttf", 10, nullptr, 0, 600), nullptr);
  EXPECT_EQ(EngBld_CreateFontFromFile(kSans, 0, nullptr, 0, 600), nullptr);
  // This matrix sends every y to 0, so its determinant is 0 and glyphs would have no height.
  XFORML flat{1, 0, 0, 0, 0, 0};
  EXPECT_EQ(EngBld_CreateFontFromFile(kSans, 10, &flat, 0, 600), nullptr);
  EXPECT_EQ(FONTOBJ_pifi(nullptr), nullptr);
  ULONG cj = 5;
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(nullptr, &cj), nullptr);
  EXPECT_EQ(cj, 0u);
  Font f(EngBld_CreateFontFromFile(kSans, 10, nullptr, 0, 600));
  HGLYPH bad = 0xFFFFFF;
  PVOID pv = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(f.get(), FO_GLYPHBITS, 1, &bad, &pv), 0u);
  EXPECT_EQ(EngBld_CreateString(nullptr, u"x", 1, POINTL{0, 0}, nullptr, FALSE), nullptr);
  // A file that is not a font.
  EXPECT_EQ(EngBld_CreateFontFromFile("/etc/hostname", 10, nullptr, 0, 600), nullptr);
}

}  // namespace

namespace {

TEST(Fonts, DeviceFontCarriesTheDriversMetrics) {
  IFIMETRICS ifi{};
  ifi.cjThis = sizeof(IFIMETRICS);
  ifi.fwdUnitsPerEm = 1000;
  ifi.fwdAveCharWidth = 600;
  ifi.fwdMaxCharInc = 600;
  ifi.fwdWinAscender = 800;
  ifi.fwdWinDescender = 200;
  ifi.jWinPitchAndFamily = 0x31;
  Font f(EngBld_CreateDeviceFont(3, &ifi, 50, nullptr, 600));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->flFontType & FO_TYPE_DEVICE, FO_TYPE_DEVICE);
  EXPECT_EQ(f->iFace, 3u);
  IFIMETRICS* got = FONTOBJ_pifi(f.get());
  ASSERT_NE(got, nullptr);
  EXPECT_NE(got, &ifi);  // a copy
  EXPECT_EQ(got->fwdAveCharWidth, 600);
  POINTL em{0, 1000}, out;
  ASSERT_TRUE(XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(f.get()), XF_LTOFX, 1, &em, &out));
  EXPECT_EQ(out.y, 50 * 16);
  // The engine has only metrics for a device font: no glyph set, no file bytes and no bitmaps.
  EXPECT_EQ(FONTOBJ_pfdg(f.get()), nullptr);
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(f.get(), nullptr), nullptr);
  HGLYPH hg = 'A';
  PVOID pv;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(f.get(), FO_GLYPHBITS, 1, &hg, &pv), 0u);
  String s(EngBld_CreateString(f.get(), u"AB", 2, POINTL{100, 100}, nullptr, FALSE));
  ASSERT_TRUE(s);
  // With no glyph set to map through, the character code itself becomes the handle.
  EXPECT_EQ(s->pgp[0].hg, static_cast<HGLYPH>('A'));
  EXPECT_EQ(s->pgp[1].ptl.x, 130);  // 600 units of a 1000-unit em at 50 pixels
  // A cjThis smaller than the structure is refused.
  ifi.cjThis = 4;
  EXPECT_EQ(EngBld_CreateDeviceFont(1, &ifi, 50, nullptr, 600), nullptr);
  EXPECT_EQ(EngBld_CreateDeviceFont(0, nullptr, 50, nullptr, 600), nullptr);
}

}  // namespace
