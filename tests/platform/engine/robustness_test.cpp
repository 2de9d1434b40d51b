// Random and extreme coordinates for every drawing call on small bitmaps of every format:
// nothing may be touched outside the bitmaps (the sanitizer build checks every access).
#include <gtest/gtest.h>

#include <vector>

#include "engine_test_util.h"

using namespace engtest;

namespace {

// Three of the six cases fall through to the default and give -10..29, which straddles the edges
// of the small bitmaps drawn on here. The others give values within 3 of 0x7FFFFFFF or
// -0x7FFFFFFF, where adding a width overflows a LONG, and a middle range of -50000..49999.
LONG Coord(Rng& r) {
  switch (r.Next() % 6) {
    case 0: return static_cast<LONG>(0x7FFFFFFF - r.Next() % 4);
    case 1: return static_cast<LONG>(-0x7FFFFFFF + r.Next() % 4);
    case 2: return static_cast<LONG>(r.Next() % 100000) - 50000;
    default: return static_cast<LONG>(r.Next() % 40) - 10;
  }
}

// The four sides are drawn independently, so left may lie right of right and top below bottom.
// Rectangles can be empty, inverted, or too wide for a LONG: from -0x7FFFFFFF to 0x7FFFFFFF is
// 0xFFFFFFFE pixels.
RECTL Rect(Rng& r) { return RECTL{Coord(r), Coord(r), Coord(r), Coord(r)}; }

// The bytes of a bitmap, to see that a call that only reads it left it as it was.
std::vector<BYTE> BitsOf(const SURFOBJ* so) {
  // Copies cjBits bytes starting at pvBits, so the result is a snapshot that later drawing cannot
  // change.
  const BYTE* bits = static_cast<const BYTE*>(so->pvBits);
  return std::vector<BYTE>(bits, bits + so->cjBits);
}

// Drawing calls with random coordinates, depths, clips and operations write only into their
// destination: the source, mask and pattern bitmaps come out of every call unchanged. Writes
// outside any bitmap are what the sanitizer run of this test catches.
TEST(Robustness, RandomCoordinatesWriteOnlyTheirDestination) {
  const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
  // The fixed seed makes a build repeat the same rounds, so the round number in a failure message
  // is enough to find the case again. Adding, removing or moving a call to rng changes everything
  // drawn after it.
  Rng rng(2024);
  for (int i = 0; i < 2000; ++i) {
    ULONG fd = formats[rng.Next() % 6], fs = formats[rng.Next() % 6];
    // Widths of 1..23 and heights of 1..17 are rarely a multiple of 8, so rows of the packed
    // formats often end inside a byte. Source and destination formats are picked separately, and
    // most rounds therefore convert between depths.
    Surface dst = MakeBitmap(1 + rng.Next() % 23, 1 + rng.Next() % 17, fd, rng.Next() & 1);
    Surface src = MakeBitmap(1 + rng.Next() % 19, 1 + rng.Next() % 13, fs, rng.Next() & 1);
    Surface mask = MakeBitmap(1 + rng.Next() % 9, 1 + rng.Next() % 9, BMF_1BPP);
    // The pattern shares the source's format fs, not the destination's.
    Surface pat = MakeBitmap(1 + rng.Next() % 9, 1 + rng.Next() % 9, fs);
    FillRandom(src.get(), rng);
    FillRandom(mask.get(), rng);
    FillRandom(pat.get(), rng);
    // Taken after the random fill and before the first drawing call. The destination has no
    // snapshot because it is expected to change.
    const std::vector<BYTE> srcBits = BitsOf(src.get()), maskBits = BitsOf(mask.get()), patBits = BitsOf(pat.get());
    Xlate x(EngBld_XlateForSurfaces(src.get(), dst.get()));
    Brush brush(rng.Next() & 1 ? EngBld_PatternBrush(pat.get(), nullptr, nullptr) : EngBld_SolidBrush(rng.Next()));
    RECTL clipRects[3] = {Rect(rng), Rect(rng), Rect(rng)};
    // About half the rounds draw without a clip. In the others the three rectangles may overlap,
    // be inverted, or lie far outside the bitmap.
    Clip clip(rng.Next() & 1 ? EngBld_ClipFromRects(clipRects, 3) : nullptr);
    RECTL r1 = Rect(rng), r2 = Rect(rng);
    POINTL p1{Coord(rng), Coord(rng)}, p2{Coord(rng), Coord(rng)}, org{Coord(rng), Coord(rng)};
    // Sixteen random bits give separate foreground and background codes, so nearly every round
    // needs the mask to choose between them.
    ROP4 rop = rng.Next() & 0xFFFF;
    // Results of this and the following drawing calls are ignored, since a call may draw or refuse
    // such arguments. What counts is which memory it touches.
    EngBitBlt(dst.get(), src.get(), mask.get(), clip.get(), x.get(), &r1, &p1, &p2, brush.get(), &org, rop);
    // The stretch mode is drawn from 1..4, and r1 and r2 are unrelated, so scaling may be extreme
    // in either direction or mirrored.
    EngStretchBltROP(dst.get(), src.get(), mask.get(), clip.get(), x.get(), nullptr, nullptr, &r1, &r2, &p2,
                     1 + rng.Next() % 4, brush.get(), rop);
    // Three corners define the parallelogram. The fourth follows as the second plus the third
    // minus the first, which can leave the LONG range when the corners are extreme.
    POINTFIX plg[3] = {{Coord(rng), Coord(rng)}, {Coord(rng), Coord(rng)}, {Coord(rng), Coord(rng)}};
    EngPlgBlt(dst.get(), src.get(), mask.get(), clip.get(), x.get(), nullptr, nullptr, plg, &r2, &p2, COLORONCOLOR);
    // The constant alpha covers 0..255, and the random last bit switches per-pixel alpha on for
    // sources of any depth, including those with no alpha channel.
    BLENDOBJ bo{{AC_SRC_OVER, 0, static_cast<BYTE>(rng.Next()), static_cast<BYTE>(rng.Next() & 1)}};
    EngAlphaBlend(dst.get(), src.get(), clip.get(), x.get(), &r1, &r2, &bo);
    EngTransparentBlt(dst.get(), src.get(), clip.get(), x.get(), &r1, &r2, rng.Next() & 0xFF, 0);
    TRIVERTEX v[3] = {{Coord(rng), Coord(rng), 0xFF00, 0, 0, 0}, {Coord(rng), Coord(rng), 0, 0xFF00, 0, 0},
                      {Coord(rng), Coord(rng), 0, 0, 0xFF00, 0}};
    GRADIENT_TRIANGLE tri{0, 1, 2};
    GRADIENT_RECT gr{0, 1};
    EngGradientFill(dst.get(), clip.get(), nullptr, v, 3, &tri, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE);
    // The rectangle entry uses vertices 0 and 1 of the three; the low random bit picks between the
    // two rectangle modes.
    EngGradientFill(dst.get(), clip.get(), nullptr, v, 3, &gr, 1, nullptr, nullptr, rng.Next() & 1);
    POINTFIX poly[5];
    for (POINTFIX& q : poly) q = POINTFIX{Coord(rng), Coord(rng)};
    Path path(EngBld_PathFromPoints(poly, 5, rng.Next() & 1));
    // Each byte holds a binary mix of 1..16, the low one for the foreground and the high one for
    // the background. Adding 1 after the remainder keeps 0, which is no mix, out of both.
    MIX mix = (1 + rng.Next() % 16) | ((1 + rng.Next() % 16) << 8);
    EngFillPath(dst.get(), path.get(), clip.get(), brush.get(), &org, mix, rng.Next() & 3);
    // Fields not set below stay zero, so the line has no dash style. Widths run from 0 to 7, so a
    // zero-width geometric line occurs too.
    LINEATTRS la{};
    la.fl = rng.Next() & 1 ? LA_GEOMETRIC : 0;
    la.elWidth.e = static_cast<float>(rng.Next() % 8);
    la.iJoin = rng.Next() % 3;
    la.iEndCap = rng.Next() % 3;
    EngStrokePath(dst.get(), path.get(), clip.get(), nullptr, brush.get(), &org, &la, mix);
    EngLineTo(dst.get(), clip.get(), brush.get(), Coord(rng), Coord(rng), Coord(rng), Coord(rng), nullptr, mix);
    EngPaint(dst.get(), clip.get(), brush.get(), &org, mix);
    EngEraseSurface(dst.get(), &r1, rng.Next());
    // The comparison comes once, after all the drawing calls of the round, so a failure names the
    // round but not the call. The asserts stop the test at the first damaged bitmap.
    ASSERT_EQ(BitsOf(src.get()), srcBits) << "round " << i;
    ASSERT_EQ(BitsOf(mask.get()), maskBits) << "round " << i;
    ASSERT_EQ(BitsOf(pat.get()), patBits) << "round " << i;
  }
}

}  // namespace

namespace {

// Text whose position lies near the limits of a LONG or across a bitmap edge must still be
// reported as drawn, even when no pixel of it lands on the bitmap.
TEST(Robustness, TextFarOutsideAndAtTheEdges) {
  FONTOBJ* f = EngBld_CreateFontFromFile("LiberationSans-Regular.ttf", 30, nullptr, 0, 600);
  ASSERT_NE(f, nullptr);
  Surface dst = MakeBitmap(50, 40, BMF_1BPP);
  Brush b(EngBld_SolidBrush(1));
  // 0x7FFFFFF0 is 15 below the largest LONG, so adding the width of a glyph passes the limit. On
  // the 50 x 40 bitmap, {-5, 5} crosses the left edge and {45, 35} the right and bottom ones.
  const POINTL origins[] = {{0x7FFFFFF0, 10}, {-0x7FFFFFF0, 10}, {10, 0x7FFFFFF0}, {-5, 5}, {45, 35}, {0, 0}};
  for (const POINTL& o : origins) {
    STROBJ* s = EngBld_CreateString(f, u"Wg\u00C5", 3, o, nullptr, FALSE);
    ASSERT_NE(s, nullptr);
    // The opaque rectangle is the string's own background box, so it moves with the origin and
    // reaches the same extremes as the glyphs.
    RECTL opaque = s->rclBkGround;
    EXPECT_TRUE(EngTextOut(dst.get(), s, f, nullptr, nullptr, &opaque, b.get(), b.get(), nullptr, 0x0D0D));
    // The string was made from the font, so it goes first and the font is deleted after the loop.
    EngBld_DeleteString(s);
  }
  EngBld_DeleteFont(f);
}

}  // namespace

namespace {

// Every fake is a zeroed object on the stack with just its public fields. An engine that read
// private data behind those fields would read past the object, so the refusal has to come before
// any such access.
TEST(Robustness, NullAndForeignObjectsFailCleanly) {
  // Objects the engine did not make are refused the same way as null ones.
  SURFOBJ fakeSurface{};
  CLIPOBJ fakeClip{};
  // Claims a region that has to be enumerated, so the refusal cannot be a shortcut for a trivial
  // clip.
  fakeClip.iDComplexity = DC_COMPLEX;
  PATHOBJ fakePath{};
  STROBJ fakeString{};
  FONTOBJ fakeFont{};
  XFORMOBJ fakeXform{};
  BRUSHOBJ fakeBrush{};
  // 0xFFFFFFFF marks a brush that is not a solid colour, so its realization would have to be
  // looked up.
  fakeBrush.iSolidColor = 0xFFFFFFFF;
  ULONG buf[8] = {};
  PATHDATA pd{};
  RECTFX bounds{};
  // Starts at a nonzero value so that the check for 0 below shows that a failed STROBJ_bEnum
  // clears the count.
  ULONG c = 5;
  GLYPHPOS* gp = reinterpret_cast<GLYPHPOS*>(buf);
  for (CLIPOBJ* pco : {static_cast<CLIPOBJ*>(nullptr), &fakeClip}) {
    EXPECT_EQ(CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(CLIPOBJ_bEnum(pco, sizeof(buf), buf));
  }
  EXPECT_EQ(CLIPOBJ_ppoGetPath(&fakeClip), nullptr);
  for (PATHOBJ* ppo : {static_cast<PATHOBJ*>(nullptr), &fakePath}) {
    // Calls that return nothing, such as this one, PATHOBJ_vGetBounds and the deletes, are tested
    // simply by coming back. Deleting the fake must not free it, since it is stack memory.
    PATHOBJ_vEnumStart(ppo);
    EXPECT_FALSE(PATHOBJ_bEnum(ppo, &pd));
    PATHOBJ_vGetBounds(ppo, &bounds);
    EXPECT_FALSE(PATHOBJ_bMoveTo(ppo, POINTFIX{0, 0}));
    EXPECT_FALSE(PATHOBJ_bCloseFigure(ppo));
    PATHOBJ_vEnumStartClipLines(ppo, nullptr, nullptr, nullptr);
    EXPECT_FALSE(PATHOBJ_bEnumClipLines(ppo, sizeof(buf), reinterpret_cast<CLIPLINE*>(buf)));
    EngDeletePath(ppo);
  }
  for (STROBJ* pstro : {static_cast<STROBJ*>(nullptr), &fakeString}) {
    STROBJ_vEnumStart(pstro);
    EXPECT_FALSE(STROBJ_bEnum(pstro, &c, &gp));
    EXPECT_EQ(c, 0u);
    EXPECT_FALSE(STROBJ_bEnumPositionsOnly(pstro, &c, &gp));
    EXPECT_EQ(STROBJ_dwGetCodePage(pstro), 0u);
    EXPECT_FALSE(STROBJ_bGetAdvanceWidths(pstro, 0, 1, reinterpret_cast<POINTQF*>(buf)));
  }
  for (FONTOBJ* pfo : {static_cast<FONTOBJ*>(nullptr), &fakeFont}) {
    HGLYPH hg = 1;
    PVOID pv = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv), 0u);
    EXPECT_EQ(FONTOBJ_pifi(pfo), nullptr);
    EXPECT_EQ(FONTOBJ_pxoGetXform(pfo), nullptr);
    FONTOBJ_vGetInfo(pfo, sizeof(buf), reinterpret_cast<FONTINFO*>(buf));
    EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(pfo, nullptr), 0u);
    EXPECT_EQ(FONTOBJ_pQueryGlyphAttrs(pfo, FO_ATTR_MODE_ROTATE), nullptr);
    EXPECT_EQ(FONTOBJ_pfdg(pfo), nullptr);
    EngBld_DeleteFont(pfo);
  }
  EXPECT_EQ(XFORMOBJ_iGetXform(&fakeXform, nullptr), DDI_ERROR);
  EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(nullptr, nullptr), DDI_ERROR);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&fakeBrush, 16), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&fakeBrush), nullptr);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(XLATEOBJ_cGetPalette(nullptr, XO_SRCPALETTE, 8, buf), 0u);
  EXPECT_EQ(XLATEOBJ_piVector(nullptr), nullptr);
  EXPECT_EQ(PALOBJ_cGetColors(nullptr, 0, 8, buf), 0u);
  EXPECT_FALSE(EngDeletePalette(nullptr));
  EXPECT_FALSE(EngAssociateSurface(nullptr, nullptr, 0));
  EXPECT_EQ(EngCtl_GetPixel(&fakeSurface, 0, 0), 0xFFFFFFFFu);
  RECTL r{0, 0, 4, 4};
  POINTL p{0, 0};
  Surface s = MakeBitmap(4, 4, BMF_8BPP);
  // Code 0 gives 0 for every combination of pattern, source and destination, so no source or brush
  // is needed and the foreign destination is what makes the call fail.
  EXPECT_FALSE(EngBitBlt(&fakeSurface, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0));
  // Code 0xF0 has its bits set exactly where the pattern bit is 1, so the result is the pattern
  // and the call depends on the foreign brush.
  EXPECT_FALSE(EngBitBlt(s.get(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &fakeBrush, nullptr, 0xF0F0));
  EXPECT_FALSE(EngCopyBits(s.get(), &fakeSurface, nullptr, nullptr, &r, &p));
  EXPECT_FALSE(EngTextOut(s.get(), &fakeString, &fakeFont, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D));
  EXPECT_FALSE(EngFillPath(s.get(), &fakePath, nullptr, nullptr, nullptr, 0x0D0D, 0));
  EXPECT_FALSE(EngStrokePath(s.get(), &fakePath, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D));
  // Mix 0x0D copies the pen, so painting without a brush has nothing to paint with.
  EXPECT_FALSE(EngPaint(s.get(), nullptr, nullptr, nullptr, 0x0D0D));
  EXPECT_FALSE(EngAlphaBlend(s.get(), s.get(), nullptr, nullptr, &r, &r, nullptr));
}

}  // namespace
