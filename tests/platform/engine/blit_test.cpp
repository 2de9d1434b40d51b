// Blits between formats, orientations and overlapping areas; stretching, parallelograms,
// alpha, transparency, gradients and run-length sources, against hand-computed results.
#include <gtest/gtest.h>

#include "engine_test_util.h"

using namespace engtest;

namespace {

// The edges are taken as given, without sorting, so a test can write a mirrored or empty rectangle
// on purpose, such as R(2, 0, 0, 2) in the stretch tests.
RECTL R(LONG l, LONG t, LONG r, LONG b) { return RECTL{l, t, r, b}; }

// Runs each case along two paths that must agree: a real EngCopyBits through the translation built
// for the two surfaces, and a direct XLATEOBJ_iXlate lookup of the same pixel value.
TEST(ColourTranslation, HandComputedCases) {
  struct Case {
    ULONG srcFmt;
    ULONG srcPixel;
    ULONG dstFmt;
    // Gives the 16-bit destination 5-6-5 masks in place of its default 5-5-5 layout. The same red,
    // index 9 of the 4-bit palette, is then wanted as 0xF800 instead of 0x7C00.
    bool dst565;
    // Widening a 5-bit channel repeats its top bits in the low ones: 0x4210 holds 16 in each
    // channel, and (16 << 3) | (16 >> 2) = 132 = 0x84, hence 0x848484. Towards one bit the cut
    // lies between 0x7F and 0x80.
    ULONG want;
  } cases[] = {
      {BMF_1BPP, 0, BMF_24BPP, false, 0x000000},  {BMF_1BPP, 1, BMF_24BPP, false, 0xFFFFFF},
      {BMF_4BPP, 9, BMF_16BPP, true, 0xF800},     {BMF_4BPP, 9, BMF_16BPP, false, 0x7C00},
      {BMF_4BPP, 10, BMF_16BPP, true, 0x07E0},    {BMF_24BPP, 0x808080, BMF_1BPP, false, 1},
      {BMF_24BPP, 0x7F7F7F, BMF_1BPP, false, 0},  {BMF_24BPP, 0x202020, BMF_8BPP, false, 0x20},
      {BMF_24BPP, 0x0000FF, BMF_4BPP, false, 12}, {BMF_16BPP, 0x7FFF, BMF_24BPP, false, 0xFFFFFF},
      {BMF_16BPP, 0x4210, BMF_32BPP, false, 0x848484}, {BMF_8BPP, 0x40, BMF_24BPP, false, 0x404040},
  };
  HPALETTE p565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  ASSERT_NE(p565, nullptr);
  for (const Case& c : cases) {
    // The destination is bottom-up. Together with the test pixel at (1, 1), which is neither in
    // the first row nor first in its byte at 1 or 4 bits, this makes a wrong row or bit offset
    // show up as a wrong colour.
    Surface src = MakeBitmap(3, 2, c.srcFmt), dst = MakeBitmap(3, 2, c.dstFmt, false);
    if (c.dst565) {
      // The palette has to be in place before the translation is built below, because that is
      // derived from the two surfaces as they stand at that moment.
      ASSERT_TRUE(EngCtl_SetSurfacePalette(dst->hsurf, p565));
    }
    EngCtl_SetPixel(src.get(), 1, 1, c.srcPixel);
    Xlate x(EngBld_XlateForSurfaces(src.get(), dst.get()));
    RECTL r = R(0, 0, 3, 2);
    POINTL p{0, 0};
    ASSERT_TRUE(EngCopyBits(dst.get(), src.get(), nullptr, x.get(), &r, &p));
    EXPECT_EQ(EngCtl_GetPixel(dst.get(), 1, 1), c.want) << c.srcFmt << "->" << c.dstFmt << " " << c.srcPixel;
    EXPECT_EQ(XLATEOBJ_iXlate(x.get(), c.srcPixel), c.want);
  }
  // Deleted after the loop, when the surfaces that were given this palette have already gone out
  // of scope.
  EngDeletePalette(p565);
}

// An indexed source against a direct-colour destination gives a table translation: one entry per
// source index, holding the finished destination pixel.
TEST(ColourTranslation, TableAndPaletteQueries) {
  ULONG colours[2] = {0x0000FF, 0x00FF00};
  HPALETTE src = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0);
  HPALETTE dst = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  Xlate x(EngBld_CreateXlate(src, dst));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->flXlate & XO_TABLE, XO_TABLE);
  EXPECT_EQ(x->cEntries, 2u);
  EXPECT_EQ(x->pulXlate[1], 0x00FF00u);
  EXPECT_EQ(x->iSrcType, PAL_INDEXED);
  ULONG out[4] = {};
  // There is room for four colours but the palette has two, so the return value is the number
  // written and not the size of the buffer.
  EXPECT_EQ(XLATEOBJ_cGetPalette(x.get(), XO_SRCPALETTE, 4, out), 2u);
  EXPECT_EQ(out[0], 0x0000FFu);
  // The three masks come back red first. For a PAL_BGR palette red is the high byte, 0xFF0000,
  // matching the 0xRRGGBB pixel values used throughout these tests.
  EXPECT_EQ(XLATEOBJ_cGetPalette(x.get(), XO_DESTBITFIELDS, 3, out), 3u);
  EXPECT_EQ(out[0], 0xFF0000u);
  EXPECT_EQ(XLATEOBJ_iXlate(x.get(), 7), 0u);  // out of the table
  // A null translation stands for identity and returns the pixel unchanged, which is why blits
  // between equal formats in this file pass nullptr for it.
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 7), 7u);
  // Two creations that must fail: a palette kind that does not exist, and an indexed palette that
  // claims three colours but brings no array.
  EXPECT_EQ(EngCreatePalette(0x77, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 3, nullptr, 0, 0, 0), nullptr);
  EngDeletePalette(src);
  EngDeletePalette(dst);
}

// Copies random pixels from a top-down to a bottom-up bitmap and compares by coordinate, so the
// opposite signs of lDelta must cancel out. The width of 13 ends a row inside a byte at 1 and 4
// bits and needs padding at 24 bits.
TEST(Blit, TopDownAndBottomUpKeepTheImage) {
  for (ULONG fmt : {BMF_1BPP, BMF_4BPP, BMF_24BPP}) {
    // Seeding with the format keeps the pixels the same from run to run, so a failure can be
    // repeated.
    Rng rng(fmt);
    Surface a = MakeBitmap(13, 7, fmt, true), b = MakeBitmap(13, 7, fmt, false);
    FillRandom(a.get(), rng);
    EXPECT_GT(a->lDelta, 0);
    EXPECT_LT(b->lDelta, 0);
    RECTL r = R(0, 0, 13, 7);
    POINTL p{0, 0};
    ASSERT_TRUE(EngCopyBits(b.get(), a.get(), nullptr, nullptr, &r, &p));
    for (LONG y = 0; y < 7; ++y)
      for (LONG x = 0; x < 13; ++x) ASSERT_EQ(EngCtl_GetPixel(b.get(), x, y), EngCtl_GetPixel(a.get(), x, y));
  }
}

// Moves a 15 x 15 area two pixels right and one down within the same bitmap. A plain copy from the
// top left would overwrite source pixels before reading them, so the engine has to pick its order
// or use a buffer.
TEST(Blit, OverlappingCopyWithinOneSurface) {
  for (ULONG fmt : {BMF_1BPP, BMF_8BPP}) {
    Rng rng(3);
    Surface s = MakeBitmap(20, 20, fmt), ref = MakeBitmap(20, 20, fmt);
    FillRandom(s.get(), rng);
    RECTL all = R(0, 0, 20, 20);
    POINTL z{0, 0};
    // The snapshot must be taken before the overlapping copy, since afterwards the original pixels
    // are gone from s.
    EngCopyBits(ref.get(), s.get(), nullptr, nullptr, &all, &z);
    RECTL trg = R(3, 2, 18, 17);
    POINTL src{1, 1};
    ASSERT_TRUE(EngCopyBits(s.get(), s.get(), nullptr, nullptr, &trg, &src));
    for (LONG y = 0; y < 20; ++y)
      for (LONG x = 0; x < 20; ++x) {
        // Inside the target the expected pixel lies at the offset between the target corner (3, 2)
        // and the source point (1, 1): pixel (3, 2) comes from (1, 1). Outside it nothing may
        // change.
        bool in = x >= 3 && x < 18 && y >= 2 && y < 17;
        ULONG want = in ? EngCtl_GetPixel(ref.get(), x - 2, y - 1) : EngCtl_GetPixel(ref.get(), x, y);
        ASSERT_EQ(EngCtl_GetPixel(s.get(), x, y), want) << x << "," << y;
      }
  }
}

TEST(Blit, SourceOutsideItsBitmapIsCut) {
  Surface src = MakeBitmap(4, 4, BMF_8BPP), dst = MakeBitmap(10, 10, BMF_8BPP);
  RECTL all = R(0, 0, 4, 4);
  Brush b(EngBld_SolidBrush(9));
  // Raster operation 0xF0F0 copies the brush alone, so source, mask and translation can be null.
  // It fills the small bitmap with 9.
  EngBitBlt(src.get(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, b.get(), nullptr, 0xF0F0);
  RECTL trg = R(0, 0, 10, 10);
  // With this origin destination pixel (x, y) reads source (x - 2, y - 2). The 4 x 4 source
  // therefore covers destination 2 to 5 in both directions; (1, 1) would read (-1, -1) and (6, 6)
  // would read (4, 4), so both keep their 0.
  POINTL p{-2, -2};
  ASSERT_TRUE(EngCopyBits(dst.get(), src.get(), nullptr, nullptr, &trg, &p));
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 1, 1), 0u);
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 2, 2), 9u);
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 5, 5), 9u);
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 6, 6), 0u);
}

TEST(Blit, PatternBrushFollowsItsOrigin) {
  Surface pat = MakeBitmap(2, 2, BMF_8BPP);
  EngCtl_SetPixel(pat.get(), 0, 0, 1);
  EngCtl_SetPixel(pat.get(), 1, 0, 2);
  EngCtl_SetPixel(pat.get(), 0, 1, 3);
  EngCtl_SetPixel(pat.get(), 1, 1, 4);
  Brush b(EngBld_PatternBrush(pat.get(), nullptr, nullptr));
  Surface dst = MakeBitmap(6, 6, BMF_8BPP);
  RECTL r = R(0, 0, 6, 6);
  // The origin shifts the pattern so that its pixel (0, 0) lands on (1, 0). The pattern column is
  // (x - 1) modulo 2 and must wrap for negative values too: x = 0 gives column 1, hence 2 at (0,
  // 0), while (5, 5) gives column 0, row 1, hence 3.
  POINTL org{1, 0};
  ASSERT_TRUE(EngBitBlt(dst.get(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, b.get(), &org, 0xF0F0));
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 1, 0), 1u);
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 0), 2u);
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 2, 1), 4u);
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 5, 5), 3u);
  // The horizontal hatch draws its line in row 3 of the cell with the foreground 7; the rows
  // between lines get the background 8.
  Brush h(EngBld_HatchBrush(HS_HORIZONTAL, 7, 8, nullptr));
  ASSERT_TRUE(EngBitBlt(dst.get(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, h.get(), nullptr, 0xF0F0));
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 3), 7u);
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 2), 8u);
}

TEST(Stretch, EnlargeShrinkAndMirror) {
  Surface src = MakeBitmap(2, 2, BMF_8BPP);
  EngCtl_SetPixel(src.get(), 0, 0, 10);
  EngCtl_SetPixel(src.get(), 1, 0, 20);
  EngCtl_SetPixel(src.get(), 0, 1, 30);
  EngCtl_SetPixel(src.get(), 1, 1, 40);
  Surface big = MakeBitmap(4, 4, BMF_8BPP);
  RECTL d = R(0, 0, 4, 4), s = R(0, 0, 2, 2);
  ASSERT_TRUE(EngStretchBlt(big.get(), src.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  ULONG want[4][4] = {{10, 10, 20, 20}, {10, 10, 20, 20}, {30, 30, 40, 40}, {30, 30, 40, 40}};
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(EngCtl_GetPixel(big.get(), x, y), want[y][x]);
  // Mirrored horizontally by an inverted destination rectangle.
  Surface mir = MakeBitmap(2, 2, BMF_8BPP);
  // Left and right are swapped, so the destination's left column takes the source's right one: (0,
  // 0) becomes 20 and (1, 1) becomes 30.
  RECTL dm = R(2, 0, 0, 2);
  ASSERT_TRUE(EngStretchBlt(mir.get(), src.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &dm, &s, nullptr, COLORONCOLOR));
  EXPECT_EQ(EngCtl_GetPixel(mir.get(), 0, 0), 20u);
  EXPECT_EQ(EngCtl_GetPixel(mir.get(), 1, 1), 30u);
  // Shrinking 4 -> 2 samples the pixel under each centre: source columns 1 and 3.
  Surface wide = MakeBitmap(4, 1, BMF_8BPP), narrow = MakeBitmap(2, 1, BMF_8BPP);
  // Each pixel holds its column plus one, so the result names the column sampled. Destination
  // centre 0.5 times the scale of 2 is 1.0, which is column 1 and value 2.
  for (LONG x = 0; x < 4; ++x) EngCtl_SetPixel(wide.get(), x, 0, static_cast<ULONG>(x + 1));
  RECTL dn = R(0, 0, 2, 1), sn = R(0, 0, 4, 1);
  EngStretchBlt(narrow.get(), wide.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &dn, &sn, nullptr, COLORONCOLOR);
  EXPECT_EQ(EngCtl_GetPixel(narrow.get(), 0, 0), 2u);
  EXPECT_EQ(EngCtl_GetPixel(narrow.get(), 1, 0), 4u);
}

// Shrinks 4 x 4 blocks to one pixel in two modes. BLACKONWHITE combines the block with AND, so a
// single black pixel wins; COLORONCOLOR drops the pixels it does not sample and loses it.
TEST(Stretch, BlackOnWhiteKeepsThinBlackLines) {
  Surface src = MakeBitmap(8, 8, BMF_1BPP), c = MakeBitmap(2, 2, BMF_1BPP), b = MakeBitmap(2, 2, BMF_1BPP);
  RECTL all = R(0, 0, 8, 8);
  // The white fill has to come first, as it would wipe out the black pixel set next.
  EngEraseSurface(src.get(), &all, 1);
  EngCtl_SetPixel(src.get(), 0, 0, 0);  // one black pixel in the first 4 x 4 block
  RECTL d = R(0, 0, 2, 2);
  ASSERT_TRUE(EngStretchBlt(b.get(), src.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &all, nullptr, BLACKONWHITE));
  ASSERT_TRUE(EngStretchBlt(c.get(), src.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &all, nullptr, COLORONCOLOR));
  EXPECT_EQ(EngCtl_GetPixel(b.get(), 0, 0), 0u);
  EXPECT_EQ(EngCtl_GetPixel(b.get(), 1, 1), 1u);
  // The sample for the first block is the pixel under its centre, (2, 2), which is white, so the
  // black one at (0, 0) is missed.
  EXPECT_EQ(EngCtl_GetPixel(c.get(), 0, 0), 1u);
}

// The steps build on each other's result in the same destination, so their order matters: 0 | 0x0F
// = 0x0F, then 0xF0 | 0x0F = 0xFF, then two masked copies of 0x11.
TEST(Stretch, RopWithBrushAndMask) {
  Surface src = MakeBitmap(1, 1, BMF_8BPP), dst = MakeBitmap(2, 2, BMF_8BPP), mask = MakeBitmap(1, 1, BMF_1BPP);
  EngCtl_SetPixel(src.get(), 0, 0, 0x0F);
  RECTL d = R(0, 0, 2, 2), s = R(0, 0, 1, 1);
  Brush b(EngBld_SolidBrush(0xF0));
  ASSERT_TRUE(EngStretchBltROP(dst.get(), src.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                               COLORONCOLOR, b.get(), 0xEEEE));  // S | D
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 1, 1), 0x0Fu);
  ASSERT_TRUE(EngStretchBltROP(dst.get(), src.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                               COLORONCOLOR, b.get(), 0xFAFA));  // P | D
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 0), 0xFFu);
  // A mask of 0 keeps the destination.
  EngCtl_SetPixel(src.get(), 0, 0, 0x11);
  ASSERT_TRUE(EngStretchBlt(dst.get(), src.get(), mask.get(), nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 0), 0xFFu);
  // The same call with the mask bit set now writes the source. This shows that the mask, and not
  // some other cause, held the destination back before.
  EngCtl_SetPixel(mask.get(), 0, 0, 1);
  ASSERT_TRUE(EngStretchBlt(dst.get(), src.get(), mask.get(), nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 0), 0x11u);
}

// A parallelogram with sides along the axes is just a rectangle, so the general mapping must
// sample exactly like the stretch. The whole surfaces are compared, which also catches pixels
// drawn outside the area.
TEST(PlgBlt, AxisParallelParallelogramEqualsStretch) {
  Rng rng(5);
  Surface src = MakeBitmap(5, 3, BMF_8BPP), p = MakeBitmap(20, 12, BMF_8BPP), q = MakeBitmap(20, 12, BMF_8BPP);
  FillRandom(src.get(), rng);
  // Corners are in 28.4 fixed point, 16 units to a pixel, in the order upper left, upper right,
  // lower left. The fourth follows from these three: here it is (12, 7), the same area as the
  // rectangle d.
  POINTFIX pts[3] = {{2 * 16, 1 * 16}, {12 * 16, 1 * 16}, {2 * 16, 7 * 16}};
  RECTL s = R(0, 0, 5, 3), d = R(2, 1, 12, 7);
  ASSERT_TRUE(EngPlgBlt(p.get(), src.get(), nullptr, nullptr, nullptr, nullptr, nullptr, pts, &s, nullptr, COLORONCOLOR));
  ASSERT_TRUE(EngStretchBlt(q.get(), src.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  for (LONG y = 0; y < 12; ++y)
    for (LONG x = 0; x < 20; ++x) ASSERT_EQ(EngCtl_GetPixel(p.get(), x, y), EngCtl_GetPixel(q.get(), x, y)) << x << "," << y;
}

TEST(AlphaBlend, ConstantAndPerPixelAlpha) {
  Surface src = MakeBitmap(1, 1, BMF_32BPP), dst = MakeBitmap(1, 1, BMF_24BPP);
  EngCtl_SetPixel(src.get(), 0, 0, 0xFFFFFF);
  RECTL r = R(0, 0, 1, 1);
  // Constant alpha 128 without per-pixel alpha. White over the black destination gives (255 * 128
  // + 0 * 127 + 127) / 255 = 128, or 0x80 in each channel.
  BLENDOBJ bo{{AC_SRC_OVER, 0, 128, 0}};
  ASSERT_TRUE(EngAlphaBlend(dst.get(), src.get(), nullptr, nullptr, &r, &r, &bo));
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 0), 0x808080u);
  // Premultiplied half-transparent red over white: red 128 + 127, others 0 + 127.
  EngCtl_SetPixel(src.get(), 0, 0, 0x80800000);
  RECTL all = r;
  EngEraseSurface(dst.get(), &all, 0xFFFFFF);
  // A constant alpha of 255 leaves the source's own alpha byte as the sole weight. The colour
  // channels are already multiplied by it, so they are added without being scaled again.
  BLENDOBJ pp{{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
  ASSERT_TRUE(EngAlphaBlend(dst.get(), src.get(), nullptr, nullptr, &r, &r, &pp));
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 0), 0xFF7F7Fu);
}

TEST(TransparentBlt, SkipsTheTransparentColour) {
  Surface src = MakeBitmap(3, 1, BMF_8BPP), dst = MakeBitmap(3, 1, BMF_8BPP);
  EngCtl_SetPixel(src.get(), 0, 0, 5);
  EngCtl_SetPixel(src.get(), 1, 0, 6);
  EngCtl_SetPixel(src.get(), 2, 0, 5);
  RECTL r = R(0, 0, 3, 1);
  EngEraseSurface(dst.get(), &r, 9);
  // The key 5 is a source pixel value. Where it matches, the destination keeps its 9; the 6
  // between is copied.
  ASSERT_TRUE(EngTransparentBlt(dst.get(), src.get(), nullptr, nullptr, &r, &r, 5, 0));
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 0), 9u);
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 1, 0), 6u);
}

TEST(Gradient, RectanglesAndTriangles) {
  Surface dst = MakeBitmap(256, 4, BMF_24BPP);
  // Vertex colours have 16 bits per channel with the visible level in the high byte, so 0xFF00
  // means 255 and 0x8000 means 128.
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {256, 4, 0xFF00, 0x8000, 0, 0}};
  GRADIENT_RECT gr{0, 1};
  ASSERT_TRUE(EngGradientFill(dst.get(), nullptr, nullptr, v, 2, &gr, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 0), 0u);
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 128, 2), 0x804000u);  // halfway: red 127.5 rounds up
  // The right edge is exclusive and the end colour belongs to column 256, so the last column stays
  // just short of it: 255 * 255 / 256 is about 254.
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 255, 3) >> 16, 254u);
  ASSERT_TRUE(EngGradientFill(dst.get(), nullptr, nullptr, v, 2, &gr, 1, nullptr, nullptr, GRADIENT_FILL_RECT_V));
  // The vertical fill goes over the horizontal one on the same surface. Column 100 was already
  // coloured, so a 0 in row 0 proves that the second fill replaced it.
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 100, 0), 0u);
  EXPECT_EQ(EngCtl_GetPixel(dst.get(), 100, 2) >> 16, 128u);

  Surface t = MakeBitmap(100, 100, BMF_24BPP);
  TRIVERTEX tv[3] = {{0, 0, 0xFF00, 0, 0, 0}, {100, 0, 0, 0xFF00, 0, 0}, {0, 100, 0, 0, 0xFF00, 0}};
  GRADIENT_TRIANGLE tri{0, 1, 2};
  ASSERT_TRUE(EngGradientFill(t.get(), nullptr, nullptr, tv, 3, &tri, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
  // The corner checks are lower bounds because a pixel near a vertex still mixes in a little of
  // the others: at (98, 0) green is about 255 * 0.98 = 249.
  EXPECT_GE(EngCtl_GetPixel(t.get(), 0, 0) >> 16, 250u);
  EXPECT_GE((EngCtl_GetPixel(t.get(), 98, 0) >> 8) & 0xFF, 245u);
  EXPECT_GE(EngCtl_GetPixel(t.get(), 0, 98) & 0xFF, 245u);
  EXPECT_EQ(EngCtl_GetPixel(t.get(), 90, 90), 0u);  // outside
  // Counting non-black pixels counts the drawn ones. Inside, the three vertex weights add up to 1,
  // so the largest channel is at least about a third of 255 and cannot be 0.
  long inside = 0;
  for (LONG y = 0; y < 100; ++y)
    for (LONG x = 0; x < 100; ++x) inside += EngCtl_GetPixel(t.get(), x, y) != 0;
  // The triangle is half of 100 x 100. The tolerance covers the roughly 100 pixels on the
  // diagonal, whichever way the edge rule decides them.
  EXPECT_NEAR(inside, 5000, 120);
  // Bad meshes and modes fail without drawing.
  GRADIENT_TRIANGLE bad{0, 1, 7};
  EXPECT_FALSE(EngGradientFill(t.get(), nullptr, nullptr, tv, 3, &bad, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
  EXPECT_FALSE(EngGradientFill(t.get(), nullptr, nullptr, tv, 3, &tri, 1, nullptr, nullptr, 9));
  EXPECT_FALSE(EngGradientFill(t.get(), nullptr, nullptr, nullptr, 3, &tri, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
}

TEST(RunLength, Rle8AndRle4SourcesDecode) {
  // Rows from the bottom: four 5s; end of line; three literal pixels 1 2 3 (padded) and one 7;
  // end of bitmap.
  BYTE rle8[] = {4, 5, 0, 0, 0, 3, 1, 2, 3, 0, 1, 7, 0, 1};
  // For run-length formats the second argument is the length of the data in bytes, where other
  // formats take the stride.
  HBITMAP h = EngCreateBitmap(SIZEL{4, 2}, sizeof(rle8), BMF_8RLE, 0, rle8);
  ASSERT_NE(h, nullptr);
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(h));
  Surface dst = MakeBitmap(4, 2, BMF_8BPP);
  RECTL r = R(0, 0, 4, 2);
  POINTL p{0, 0};
  ASSERT_TRUE(EngCopyBits(dst.get(), src, nullptr, nullptr, &r, &p));
  // Rows are listed from the top, so the run of 5s, which is encoded first, is expected in the
  // second row.
  ULONG want[2][4] = {{1, 2, 3, 7}, {5, 5, 5, 5}};
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(EngCtl_GetPixel(dst.get(), x, y), want[y][x]);
  EngDeleteSurface(reinterpret_cast<HSURF>(h));
  // In the 4-bit form a run alternates between the two halves of its byte: five pixels of 0x12 are
  // 1 2 1 2 1, so an odd run ends on the high half.
  BYTE rle4[] = {5, 0x12, 0, 1};
  HBITMAP h4 = EngCreateBitmap(SIZEL{5, 1}, sizeof(rle4), BMF_4RLE, 0, rle4);
  ASSERT_NE(h4, nullptr);
  SURFOBJ* s4 = EngLockSurface(reinterpret_cast<HSURF>(h4));
  EXPECT_EQ(EngCtl_GetPixel(s4, 0, 0), 1u);
  EXPECT_EQ(EngCtl_GetPixel(s4, 1, 0), 2u);
  EXPECT_EQ(EngCtl_GetPixel(s4, 4, 0), 1u);
  EngDeleteSurface(reinterpret_cast<HSURF>(h4));
  // Damaged data stops the decode but keeps what came before.
  BYTE broken[] = {2, 9, 0, 200, 1};
  HBITMAP hb = EngCreateBitmap(SIZEL{4, 1}, sizeof(broken), BMF_8RLE, 0, broken);
  ASSERT_NE(hb, nullptr);
  EXPECT_EQ(EngCtl_GetPixel(EngLockSurface(reinterpret_cast<HSURF>(hb)), 1, 0), 9u);
  EngDeleteSurface(reinterpret_cast<HSURF>(hb));
}

TEST(Surfaces, BadInputFailsCleanly) {
  EXPECT_EQ(EngCreateBitmap(SIZEL{0, 5}, 0, BMF_8BPP, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap(SIZEL{5, -1}, 0, BMF_8BPP, 0, nullptr), nullptr);
  // At four bytes a pixel this would take 2^42 bytes, so the size calculation must not wrap in 32
  // bits and come out small.
  EXPECT_EQ(EngCreateBitmap(SIZEL{1 << 20, 1 << 20}, 0, BMF_32BPP, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap(SIZEL{5, 5}, 0, 99, 0, nullptr), nullptr);
  BYTE bits[16];
  EXPECT_EQ(EngCreateBitmap(SIZEL{8, 2}, 4, BMF_8BPP, 0, bits), nullptr);  // stride below a row
  EXPECT_EQ(EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8RLE, 0, nullptr), nullptr);
  EXPECT_EQ(EngLockSurface(nullptr), nullptr);
  // The address of a local array is no surface handle and must be refused with FALSE.
  EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(bits)));
  EXPECT_FALSE(EngMarkBandingSurface(nullptr));
  Surface s = MakeBitmap(4, 4, BMF_8BPP);
  RECTL inverted = R(3, 3, 1, 1);
  POINTL p{0, 0};
  // An inverted rectangle does not make a blit fail. The next calls show that it does not excuse
  // missing arguments either: 0xCCCC copies the source, so a null source is still an error, as is
  // a null destination.
  EXPECT_TRUE(EngBitBlt(s.get(), s.get(), nullptr, nullptr, nullptr, &inverted, &p, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_FALSE(EngBitBlt(s.get(), nullptr, nullptr, nullptr, nullptr, &inverted, &p, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_FALSE(EngBitBlt(nullptr, s.get(), nullptr, nullptr, nullptr, &inverted, &p, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_FALSE(EngBitBlt(s.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  // The width of this rectangle, 0xFFFFFFFE, does not fit a signed 32-bit LONG and would turn into
  // -2. It has to be clipped to the surface before its size is computed.
  RECTL huge = R(-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF);
  EXPECT_TRUE(EngEraseSurface(s.get(), &huge, 3));
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 3, 3), 3u);
  EXPECT_FALSE(EngStretchBlt(s.get(), s.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &huge, &inverted, nullptr, HALFTONE));
  // Without bits a wider stride is kept and a narrower one raised to what a row needs.
  HBITMAP wide = EngCreateBitmap(SIZEL{5, 2}, 64, BMF_8BPP, BMF_TOPDOWN, nullptr);
  HBITMAP narrow = EngCreateBitmap(SIZEL{5, 2}, 4, BMF_8BPP, BMF_TOPDOWN, nullptr);
  ASSERT_TRUE(wide && narrow);
  EXPECT_EQ(EngLockSurface(reinterpret_cast<HSURF>(wide))->lDelta, 64);
  // A row of five 8-bit pixels needs 5 bytes, rounded up to a multiple of four: 8. The requested 4
  // would make rows overlap.
  EXPECT_EQ(EngLockSurface(reinterpret_cast<HSURF>(narrow))->lDelta, 8);
  EngDeleteSurface(reinterpret_cast<HSURF>(wide));
  EngDeleteSurface(reinterpret_cast<HSURF>(narrow));
  // A caller's bits, bottom-up: row 0 is the last in memory.
  BYTE mine[8] = {};
  HBITMAP h = EngCreateBitmap(SIZEL{4, 2}, 4, BMF_8BPP, 0, mine);
  ASSERT_NE(h, nullptr);
  EngCtl_SetPixel(EngLockSurface(reinterpret_cast<HSURF>(h)), 1, 0, 7);
  // The bitmap writes straight into the caller's array, which must therefore outlive it. Row 0 of
  // two starts at byte 4, and column 1 makes it byte 5.
  EXPECT_EQ(mine[5], 7);
  EngDeleteSurface(reinterpret_cast<HSURF>(h));
}

}  // namespace

namespace {

// Counts white pixels instead of checking positions, so the test fixes the density of the screen
// and not its pattern. The 16 x 16 target holds four 8 x 8 cells: gray 0x80 gives 128 * 64 / 255 =
// 32 per cell, 128 in total.
TEST(Stretch, HalftoneDithersGrayOntoBlackAndWhite) {
  Surface src = MakeBitmap(4, 4, BMF_24BPP), dst = MakeBitmap(16, 16, BMF_1BPP);
  RECTL s = R(0, 0, 4, 4), d = R(0, 0, 16, 16);
  for (ULONG gray : {0x000000u, 0x808080u, 0xFFFFFFu, 0x404040u}) {
    EngEraseSurface(src.get(), &s, gray);
    ASSERT_TRUE(EngStretchBlt(dst.get(), src.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, HALFTONE));
    long white = 0;
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x) white += EngCtl_GetPixel(dst.get(), x, y);
    // Each 8 x 8 cell lights as many of its 64 thresholds as the gray level reaches.
    long want = static_cast<long>((gray & 0xFF) * 64 / 255) * 4;
    EXPECT_EQ(white, want) << std::hex << gray;
  }
  // Onto colour the average is matched to the nearest colour: a 2 x 2 black and white checker
  // shrunk to one pixel is middle gray on an 8-bit gray surface.
  Surface checker = MakeBitmap(2, 2, BMF_24BPP), one = MakeBitmap(1, 1, BMF_8BPP);
  EngCtl_SetPixel(checker.get(), 0, 0, 0xFFFFFF);
  EngCtl_SetPixel(checker.get(), 1, 1, 0xFFFFFF);
  RECTL c = R(0, 0, 2, 2), o = R(0, 0, 1, 1);
  ASSERT_TRUE(EngStretchBlt(one.get(), checker.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &o, &c, nullptr, HALFTONE));
  // Two white and two black pixels average 510 / 4 = 127.5, which is cut to 127. On the gray
  // palette the index equals the level.
  EXPECT_EQ(EngCtl_GetPixel(one.get(), 0, 0), 127u);
}

// The colours a blend, a keyed blit, a halftoned parallelogram and a gradient put on black and
// white are screened like the halftoning stretch's: each 8 x 8 cell lights as many of its 64
// thresholds as the colour's gray level reaches.
TEST(OneBitDestination, ComputedAndCopiedColoursAreScreened) {
  enum class Draw { Blend, Keyed, Parallelogram, Gradient };
  struct Case {
    Draw draw;
    ULONG gray;       // of the source, the vertices or the blend's result
    long wantWhite;   // of the 16 x 16 pixels
  };
  // Multiplies before dividing so that the integer result is cut once, per cell, and then counted
  // for four cells: 159 gives 10176 / 255 = 39, so 156 white pixels.
  auto screened = [](ULONG gray) { return static_cast<long>(gray * 64 / 255) * 4; };
  // Half of 0x404040 over white paper: (64 * 128 + 255 * 127 + 127) / 255 = 159.
  const Case cases[] = {{Draw::Blend, 0x40, screened(159)},         {Draw::Keyed, 0x80, screened(0x80)},
                        {Draw::Parallelogram, 0x60, screened(0x60)}, {Draw::Gradient, 0xA0, screened(0xA0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.draw));
    Surface src = MakeBitmap(4, 4, BMF_24BPP), dst = MakeBitmap(16, 16, BMF_1BPP);
    RECTL s = R(0, 0, 4, 4), d = R(0, 0, 16, 16);
    EngEraseSurface(src.get(), &s, c.gray * 0x010101u);
    // The white paper is part of the blend's expected value, which mixes the source with 255.
    EngEraseSurface(dst.get(), &d, 1);
    // In 28.4 units these corners span the full 16 x 16 target, so the parallelogram covers every
    // counted pixel.
    POINTFIX corners[3] = {{0, 0}, {16 * 16, 0}, {0, 16 * 16}};
    // Both vertices carry the same gray, shifted into the high byte, so the gradient is flat and
    // its white count can be predicted.
    TRIVERTEX v[2] = {{0, 0, static_cast<COLOR16>(c.gray << 8), static_cast<COLOR16>(c.gray << 8),
                       static_cast<COLOR16>(c.gray << 8), 0},
                      {16, 16, static_cast<COLOR16>(c.gray << 8), static_cast<COLOR16>(c.gray << 8),
                       static_cast<COLOR16>(c.gray << 8), 0}};
    GRADIENT_RECT mesh{0, 1};
    BLENDOBJ half{{AC_SRC_OVER, 0, 128, 0}};
    switch (c.draw) {
      case Draw::Blend: ASSERT_TRUE(EngAlphaBlend(dst.get(), src.get(), nullptr, nullptr, &d, &s, &half)); break;
      // The key is pure blue, which the gray source does not contain, so no pixel is skipped and
      // the whole target is screened.
      case Draw::Keyed: ASSERT_TRUE(EngTransparentBlt(dst.get(), src.get(), nullptr, nullptr, &d, &s, 0x0000FF, 0)); break;
      case Draw::Parallelogram:
        ASSERT_TRUE(EngPlgBlt(dst.get(), src.get(), nullptr, nullptr, nullptr, nullptr, nullptr, corners, &s, nullptr, HALFTONE));
        break;
      case Draw::Gradient:
        ASSERT_TRUE(EngGradientFill(dst.get(), nullptr, nullptr, v, 2, &mesh, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
        break;
    }
    long white = 0;
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x) white += EngCtl_GetPixel(dst.get(), x, y);
    EXPECT_EQ(white, c.wantWhite);
  }
}

}  // namespace

namespace {

TEST(ColourTranslation, BlackAndWhiteSurviveEveryFormatPair) {
  const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
  // The white pixel of each format's default palette; black is 0 everywhere.
  const ULONG white[] = {0, 1, 15, 255, 0x7FFF, 0xFFFFFF, 0xFFFFFF};
  for (ULONG fs : formats)
    for (ULONG fd : formats) {
      Surface src = MakeBitmap(2, 1, fs), dst = MakeBitmap(2, 1, fd);
      // Pixel 0 keeps the 0 of a new bitmap and serves as the black one.
      EngCtl_SetPixel(src.get(), 1, 0, white[fs]);
      Xlate x(EngBld_XlateForSurfaces(src.get(), dst.get()));
      RECTL r{0, 0, 2, 1};
      POINTL p{0, 0};
      ASSERT_TRUE(EngCopyBits(dst.get(), src.get(), nullptr, x.get(), &r, &p));
      EXPECT_EQ(EngCtl_GetPixel(dst.get(), 0, 0), 0u) << fs << "->" << fd;
      EXPECT_EQ(EngCtl_GetPixel(dst.get(), 1, 0), white[fd]) << fs << "->" << fd;
      // Reads the colour through the destination's palette as well, so a right-looking index that
      // stands for another colour would be caught.
      EXPECT_EQ(EngCtl_GetPixelRgb(dst.get(), 1, 0), 0xFFFFFFu);
    }
}

}  // namespace
