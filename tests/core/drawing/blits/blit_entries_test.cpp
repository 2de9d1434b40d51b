// DrvStretchBlt, DrvStretchBltROP, DrvAlphaBlend, DrvTransparentBlt and DrvGradientFill through
// the driver's DDI table with its own PDL module, on a monochrome and a colour model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/device/device_enable.h"
#include "contracts/device/pdev.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "plat/kernel.h"
#include "plat/spooler_control.h"
#include "tests/core/drawing/blits/page_canvas.h"
#include "support/session/session_host.h"
#include "support/session/started_page.h"
#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using blittest::PageCanvas;
using blittest::Rgb;
using blittest::kWhite;

using PFN_StretchBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                RECTL*, POINTL*, ULONG);
using PFN_StretchBltROP = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                   RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD);
using PFN_AlphaBlend = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*);
using PFN_TransparentBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG);
using PFN_GradientFill = BOOL (*)(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*,
                                  ULONG);

// A top-down 24-bit bitmap; pixels given as 0xRRGGBB, stored blue, green, red.
struct Bitmap24 {
  // Takes the pixels row by row from the top, so rgb must hold at least w * h values. The bitmap
  // stays locked for the object's whole life, which is why the tests can pass so straight to the
  // driver.
  Bitmap24(LONG w, LONG h, const std::vector<ULONG>& rgb) : w(w), h(h) {
    hbm = EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        // Rows are stepped by lDelta because the engine pads them to four bytes: two pixels fill 6
        // bytes, yet the next row starts 8 bytes on.
        BYTE* p = static_cast<BYTE*>(so->pvScan0) + y * so->lDelta + 3 * x;
        const ULONG v = rgb[static_cast<size_t>(y * w + x)];
        p[0] = static_cast<BYTE>(v);
        p[1] = static_cast<BYTE>(v >> 8);
        p[2] = static_cast<BYTE>(v >> 16);
      }
  }
  // The lock has to go before the bitmap, since an engine surface is not to be deleted while it is
  // locked.
  ~Bitmap24() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
  // Splits the 0xRRGGBB value into red, green, blue, the order in which PageCanvas holds its
  // pixels, so that the two compare directly.
  Rgb At(LONG x, LONG y) const {
    const ULONG v = pixel(x, y);
    return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  }
  // Puts the three stored bytes together again as the bitmap's own pixel value. The transparent
  // tests pass this value as the key, because the key is given in the source's format, not the
  // page's.
  ULONG pixel(LONG x, LONG y) const {
    const BYTE* p = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta + 3 * x;
    return p[0] | (p[1] << 8) | (static_cast<ULONG>(p[2]) << 16);
  }
  LONG w, h;
  HBITMAP hbm = nullptr;
  SURFOBJ* so = nullptr;
};

// One printer model to run the tests on: dataFile selects it, and colour decides which
// expectations apply, as exact colours can be compared on the colour model alone.
struct Model {
  const char16_t* dataFile;
  bool colour;
};

// Opens a job and a page before the test body. A test makes its DDI calls, then calls Finish to
// get the decoded job, and after that composes the job on a PageCanvas and compares pixels;
// nothing can be drawn once Finish has closed the page.
class BlitEntries : public ::testing::TestWithParam<Model> {
 protected:
  BlitEntries() : host(GetParam().dataFile, u"Blit Printer") {}
  void SetUp() override {
    // A failure here leaves SetUp at once with clip still null. GoogleTest runs TearDown even
    // then, hence the null test there.
    ASSERT_NO_FATAL_FAILURE(sessiontest::StartPageOnBuiltInModule(host));
    clip = EngBld_TrivialClip(&page);
  }
  void TearDown() override {
    if (clip != nullptr) EngDeleteClip(clip);
    for (XLATEOBJ* xlo : xlates) EngBld_DeleteXlate(xlo);
  }
  // Ends the page and the job; the decoded job.
  xlstream::JobView Finish() {
    return sessiontest::FinishPage(host);
  }
  // Builds the translation from the source's colours to the page surface. The fixture keeps the
  // pointer until TearDown, so a test that leaves early through an ASSERT still has its
  // translations deleted.
  XLATEOBJ* Xlate(SURFOBJ* src) {
    xlates.push_back(EngBld_XlateForSurfaces(src, host.Surface()));
    return xlates.back();
  }

  SessionHost host;
  // The clip is built from this rectangle. The off-page and oversized destinations further down
  // are chosen against its 4000 x 6000 pixels.
  const RECTL page{0, 0, 4000, 6000};
  CLIPOBJ* clip = nullptr;
  std::vector<XLATEOBJ*> xlates;
};

// Mirrored and upright destinations: the source lands scaled, flipped where the destination is.
TEST_P(BlitEntries, StretchBltDrawsTheSourceScaledToTheDestination) {
  const ULONG B = 0x000000, W = 0xFFFFFF;
  // The rows read BWBW, WBWB and BBWW. Reversing a row or the order of the rows gives a different
  // picture, so a missing flip cannot go unnoticed, and pure black and white hold on both models.
  Bitmap24 src(4, 3, {B, W, B, W, W, B, W, B, B, B, W, W});
  auto stretch = host.Ddi<PFN_StretchBlt>(INDEX_DrvStretchBlt);
  struct Case {
    RECTL dst;
    bool flipX, flipY;
  };
  // A mirrored destination is one whose edges are swapped: 308 to 300 runs right to left, 306 to
  // 300 bottom to top. Each covers 8 x 6 pixels, twice the source in both directions.
  const Case cases[] = {{{200, 300, 208, 306}, false, false},
                        {{308, 300, 300, 306}, true, false},
                        {{400, 306, 408, 300}, false, true}};
  RECTL from{0, 0, 4, 3};
  XLATEOBJ* xlo = Xlate(src.so);
  for (const Case& c : cases) {
    // The entry takes a non-const rectangle, so it gets a copy and the table stays intact for the
    // comparison below.
    RECTL dst = c.dst;
    ASSERT_TRUE(stretch(host.Surface(), src.so, nullptr, clip, xlo, nullptr, nullptr, &dst, &from, nullptr,
                        COLORONCOLOR))
        << GetLastError();
  }
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  EXPECT_EQ(job.count("BeginImage"), 3u);
  // The window spans 190 to 420 across and 290 to 320 down, which takes in the three destinations
  // and a margin, so the checks of neighbouring pixels look at real canvas.
  PageCanvas canvas(190, 290, 230, 30);
  ASSERT_TRUE(canvas.Paint(job)) << canvas.error();
  for (const Case& c : cases) {
    // Swapped edges are put in order first, because the canvas is read from the upper left corner
    // whatever the direction of the drawing.
    const LONG left = std::min(c.dst.left, c.dst.right), top = std::min(c.dst.top, c.dst.bottom);
    for (LONG y = 0; y < 6; ++y)
      for (LONG x = 0; x < 8; ++x) {
        // The flip is applied to the destination pixel before halving. Column 1 maps to source
        // column 0 when upright, and to (7 - 1) / 2 = 3 when mirrored.
        const LONG sx = (c.flipX ? 7 - x : x) / 2, sy = (c.flipY ? 5 - y : y) / 2;
        ASSERT_EQ(canvas.At(left + x, top + y), src.At(sx, sy)) << left << ": " << x << "," << y;
      }
    // The pixels just outside two opposite corners must still be paper, which catches an image
    // placed or sized one pixel off.
    EXPECT_EQ(canvas.At(left - 1, top), kWhite);
    EXPECT_EQ(canvas.At(left + 8, top + 5), kWhite);
  }
}

TEST_P(BlitEntries, StretchBltROPChoosesNothingAFillOrAnImage) {
  const ULONG B = 0x000000, W = 0xFFFFFF;
  // The two diagonals differ, so a copy that is mirrored in one direction would not match.
  Bitmap24 src(2, 2, {B, W, W, B});
  auto stretchRop = host.Ddi<PFN_StretchBltROP>(INDEX_DrvStretchBltROP);
  BRUSHOBJ* brush = EngBld_SolidBrush(0);
  RECTL from{0, 0, 2, 2};
  RECTL untouched{100, 100, 140, 140}, filled{300, 100, 340, 140}, imaged{500, 100, 504, 104};
  XLATEOBJ* xlo = Xlate(src.so);
  // Both bytes of the operation are equal, so no mask is involved. 0xAA keeps the destination,
  // 0xF0 takes the brush and 0xCC takes the source; the three calls differ in nothing but this
  // code and the rectangle.
  EXPECT_TRUE(stretchRop(host.Surface(), src.so, nullptr, clip, xlo, nullptr, nullptr, &untouched, &from, nullptr,
                         COLORONCOLOR, brush, 0xAAAA));
  EXPECT_TRUE(stretchRop(host.Surface(), src.so, nullptr, clip, xlo, nullptr, nullptr, &filled, &from, nullptr,
                         COLORONCOLOR, brush, 0xF0F0));
  EXPECT_TRUE(stretchRop(host.Surface(), src.so, nullptr, clip, xlo, nullptr, nullptr, &imaged, &from, nullptr,
                         COLORONCOLOR, brush, 0xCCCC));
  EngBld_DeleteBrush(brush);
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  // The pattern copy is one painted area, the source copy one image; the 0xAAAA call writes nothing.
  EXPECT_EQ(job.count("PaintPath") + job.count("Rectangle"), 1u);
  // The destination is 4 x 4 for a 2 x 2 source, and the one image counted here is the one whose
  // pixels are compared below.
  EXPECT_EQ(job.count("BeginImage"), 1u);
  // The window holds the copied image alone. PageCanvas composes images and no painted paths, so
  // the brush-filled rectangle is checked by its operator count instead.
  PageCanvas canvas(490, 90, 30, 30);
  ASSERT_TRUE(canvas.Paint(job)) << canvas.error();
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(500 + x, 100 + y), src.At(x / 2, y / 2)) << x << "," << y;
}

// The threshold of the dither at a page position (a 16 x 16 tile).
int Threshold(long x, long y) {
  // An 8 x 8 matrix of the values 0 to 63, spread over 0 to 255 by the factor 4; the quarter table
  // shifts each 8 x 8 part of the tile by -1 to 2, so the four parts are not identical.
  static const int m[8][8] = {{15, 47, 31, 3, 40, 60, 48, 16}, {27, 63, 51, 35, 8, 20, 36, 4},
                              {43, 55, 59, 19, 14, 46, 30, 2}, {11, 23, 39, 7, 26, 54, 58, 34},
                              {13, 45, 29, 1, 42, 62, 50, 18}, {25, 61, 49, 33, 10, 22, 38, 6},
                              {41, 53, 57, 17, 12, 44, 28, 0}, {9, 21, 37, 5, 24, 52, 56, 32}};
  static const int quarter[2][2] = {{0, 1}, {-1, 2}};
  // Page coordinates are taken as non-negative, since a negative remainder would index outside the
  // tables.
  x %= 16;
  y %= 16;
  // At (0, 0) this gives 4 * 15 + 2 + 0 = 62. The lowest result is 1, at (7, 14): 4 * 0 + 2 - 1.
  // The highest sum, 4 * 63 + 2 + 2 = 256 at (9, 9), is capped at 255. Hence alpha 0 reaches no
  // threshold and alpha 255 reaches them all.
  return std::min(255, 4 * m[y % 8][x % 8] + 2 + quarter[y / 8][x / 8]);
}

// Blended over white paper: the source where the constant alpha reaches the dither, white
// elsewhere; alpha 0 leaves the paper white and 255 covers it.
TEST_P(BlitEntries, AlphaBlendShowsTheSourceWhereTheAlphaReachesTheDither) {
  // The monochrome model halftones images, so a tone between black and white would not come back
  // as one exact value there; black does.
  const ULONG ink = GetParam().colour ? 0x2050A0 : 0x000000;
  Bitmap24 src(4, 4, std::vector<ULONG>(16, ink));
  auto alphaBlend = host.Ddi<PFN_AlphaBlend>(INDEX_DrvAlphaBlend);
  const BYTE alphas[] = {128, 0, 255};
  RECTL from{0, 0, 4, 4};
  XLATEOBJ* xlo = Xlate(src.so);
  for (int i = 0; i < 3; ++i) {
    // The blocks are 32 pixels wide and start 40 apart, at 400, 440 and 480, which leaves 8
    // columns of paper between neighbours for the edge checks.
    RECTL dst{400 + 40 * i, 600, 432 + 40 * i, 632};
    // The source has no alpha channel of its own in play (the last field is 0), so the constant
    // alpha decides alone.
    BLENDOBJ blend{{AC_SRC_OVER, 0, alphas[i], 0}};
    ASSERT_TRUE(alphaBlend(host.Surface(), src.so, clip, xlo, &dst, &from, &blend)) << GetLastError();
  }
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  PageCanvas canvas(390, 590, 140, 60);
  ASSERT_TRUE(canvas.Paint(job)) << canvas.error();
  for (int i = 0; i < 3; ++i) {
    size_t inked = 0;
    for (LONG y = 600; y < 632; ++y)
      for (LONG x = 400 + 40 * i; x < 432 + 40 * i; ++x) {
        // The tile is anchored to the page, not to the destination. Row 600 is row 8 of the tile
        // (600 % 16), so pixel (400, 600) has the threshold 4 * 15 + 2 - 1 = 61, which alpha 128
        // reaches.
        const bool shows = alphas[i] >= Threshold(x, y);
        inked += shows;
        ASSERT_EQ(canvas.At(x, y), shows ? src.At(0, 0) : kWhite) << "alpha " << int(alphas[i]) << ": " << x << "," << y;
      }
    if (alphas[i] == 128) {
      // Alpha 128 reaches the thresholds made from matrix values up to 31, half of them. A 32 x 32
      // block holds four whole tiles, so about 512 of 1024 pixels are inked; the bounds keep the
      // formula itself from drifting unnoticed.
      EXPECT_GT(inked, 400u);
      EXPECT_LT(inked, 624u);
    }
    // Alpha 0 must ink nothing and 255 the full 32 * 32 = 1024 pixels. For 128 the count is
    // compared with itself, its limits being tested just above.
    EXPECT_EQ(inked, alphas[i] == 0 ? 0u : alphas[i] == 255 ? 1024u : inked);
    EXPECT_EQ(canvas.At(399 + 40 * i, 600), kWhite);
    EXPECT_EQ(canvas.At(432 + 40 * i, 631), kWhite);
  }
}

// An 8-bit source is blended like its 24-bit copy: each index in the colour the translation
// gives it.
TEST_P(BlitEntries, AlphaBlendOfAnEightBitSourceUsesItsColours) {
  HBITMAP hbm = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  // The left two columns hold index 0 and the right two index 9. Enlarged from 4 to 16 pixels, the
  // change of colour falls at destination column 8.
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) static_cast<BYTE*>(src->pvScan0)[y * src->lDelta + x] = (x < 2) ? 0 : 9;
  XLATEOBJ* xlo = Xlate(src);
  // The translation yields red in the low byte, the reverse of Bitmap24's 0xRRGGBB, so the bytes
  // are taken in the opposite order here.
  auto colourOf = [&](ULONG index) {
    const ULONG v = XLATEOBJ_iXlate(xlo, index);
    return Rgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
  };
  // If both indices had the same colour, the comparison could not tell a right lookup from a wrong
  // one.
  ASSERT_NE(colourOf(9), colourOf(0));
  RECTL dst{800, 800, 816, 816};
  RECTL from{0, 0, 4, 4};
  // Full alpha reaches each dither threshold, so no paper shows through and the pixels must equal
  // the translated colours.
  BLENDOBJ blend{{AC_SRC_OVER, 0, 255, 0}};
  ASSERT_TRUE(host.Ddi<PFN_AlphaBlend>(INDEX_DrvAlphaBlend)(host.Surface(), src, clip, xlo, &dst, &from, &blend))
      << GetLastError();
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  PageCanvas canvas(790, 790, 40, 40);
  ASSERT_TRUE(canvas.Paint(job)) << canvas.error();
  if (GetParam().colour) {
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x)
        ASSERT_EQ(canvas.At(800 + x, 800 + y), colourOf(x < 8 ? 0 : 9)) << x << "," << y;
  } else {
    EXPECT_EQ(canvas.At(800, 800), (Rgb{0, 0, 0}));  // index 0 is black
  }
  EngUnlockSurface(src);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

// The page shows through wherever the source has the key colour; elsewhere the source, scaled.
TEST_P(BlitEntries, TransparentBltLeavesThePageWhereTheSourceHasTheKey) {
  const ULONG B = 0x000000, W = 0xFFFFFF, K = 0x00FF00;
  // The rows read B K K W, K B W K and B B K K. Black, white and key occur side by side, so a
  // keyed hole in the wrong place meets an opaque pixel.
  Bitmap24 src(4, 3, {B, K, K, W, K, B, W, K, B, B, K, K});
  auto transparentBlt = host.Ddi<PFN_TransparentBlt>(INDEX_DrvTransparentBlt);
  RECTL same{1000, 1000, 1004, 1003}, scaled{1100, 1000, 1108, 1006};
  RECTL from{0, 0, 4, 3};
  XLATEOBJ* xlo = Xlate(src.so);
  // Drawn once at the source's size and once doubled. The key is read from pixel (1, 0), which
  // holds K, and so has the form of a source pixel value.
  ASSERT_TRUE(transparentBlt(host.Surface(), src.so, clip, xlo, &same, &from, src.pixel(1, 0), 0)) << GetLastError();
  ASSERT_TRUE(transparentBlt(host.Surface(), src.so, clip, xlo, &scaled, &from, src.pixel(1, 0), 0)) << GetLastError();
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  const Rgb beneath{90, 60, 30};
  PageCanvas canvas(990, 990, 140, 30);
  // The fill must come before Paint, because the images are combined with what the canvas already
  // holds. Its brown occurs nowhere in the source and is not white either, so a pixel left alone
  // differs from one painted white.
  canvas.Fill(1000, 1000, 1004, 1003, beneath);
  canvas.Fill(1100, 1000, 1108, 1006, beneath);
  ASSERT_TRUE(canvas.Paint(job)) << canvas.error();
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) {
      const Rgb want = src.pixel(x, y) == K ? beneath : src.At(x, y);
      EXPECT_EQ(canvas.At(1000 + x, 1000 + y), want) << x << "," << y;
    }
  for (LONG y = 0; y < 6; ++y)
    for (LONG x = 0; x < 8; ++x) {
      // Each source pixel covers 2 x 2 page pixels, and the holes must grow in the same way:
      // destination column 3 belongs to source column 1, which has the key in the first row.
      const Rgb want = src.pixel(x / 2, y / 2) == K ? beneath : src.At(x / 2, y / 2);
      EXPECT_EQ(canvas.At(1100 + x, 1000 + y), want) << x << "," << y;
    }
}

// An 8-bit source keyed by an index: the other indices print in their colours.
TEST_P(BlitEntries, TransparentBltOfAnEightBitSourceKeysAnIndex) {
  HBITMAP hbm = EngCreateBitmap(SIZEL{4, 2}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  // Index 9 is the key and appears next to 0 and 200 in both rows, so opaque and transparent
  // pixels alternate within a row.
  const BYTE indices[2][4] = {{0, 9, 9, 200}, {9, 200, 0, 9}};
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) static_cast<BYTE*>(src->pvScan0)[y * src->lDelta + x] = indices[y][x];
  XLATEOBJ* xlo = Xlate(src);
  auto colourOf = [&](ULONG index) {
    const ULONG v = XLATEOBJ_iXlate(xlo, index);
    return Rgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
  };
  // Two printed indices of the same colour would hide a mix-up between them.
  ASSERT_NE(colourOf(0), colourOf(200));
  RECTL dst{1500, 1500, 1504, 1502};
  RECTL from{0, 0, 4, 2};
  // For an 8-bit source the key is the palette index, here 9, not the colour that index stands
  // for.
  ASSERT_TRUE(host.Ddi<PFN_TransparentBlt>(INDEX_DrvTransparentBlt)(host.Surface(), src, clip, xlo, &dst, &from, 9, 0))
      << GetLastError();
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  const Rgb beneath{90, 60, 30};
  PageCanvas canvas(1490, 1490, 20, 20);
  canvas.Fill(1500, 1500, 1504, 1502, beneath);
  ASSERT_TRUE(canvas.Paint(job)) << canvas.error();
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) {
      const Rgb want = indices[y][x] == 9 ? beneath : colourOf(indices[y][x]);
      // A pixel left out must show the fill beneath on both models. The translated colours are
      // compared on the colour model alone, as the monochrome one would halftone them.
      if (GetParam().colour || indices[y][x] == 9) {
        EXPECT_EQ(canvas.At(1500 + x, 1500 + y), want) << x << "," << y;
      }
    }
  EngUnlockSurface(src);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

// The engine shades the rectangle and hands it back as an image: each column has the colour
// of its share of the way from the first vertex to the second.
TEST_P(BlitEntries, GradientFillShadesTheRectangle) {
  auto gradientFill = host.Ddi<PFN_GradientFill>(INDEX_DrvGradientFill);
  // Vertex channels are 16 bits wide with the 8-bit value in the upper byte: 0xFF00 is 255 and
  // 0x8000 is 128, the two factors used in the expected colours below.
  TRIVERTEX v[2] = {{2000, 100, 0x0000, 0x0000, 0x0000, 0}, {2064, 164, 0xFF00, 0xFF00, 0xFF00, 0}};
  if (GetParam().colour) v[1] = {2064, 164, 0xFF00, 0x8000, 0x0000, 0};
  // The mesh refers to vertices by index: 0 is the upper left corner and 1 the lower right.
  GRADIENT_RECT mesh{0, 1};
  RECTL extents{2000, 100, 2064, 164};
  POINTL dither{0, 0};
  ASSERT_TRUE(gradientFill(host.Surface(), clip, nullptr, v, 2, &mesh, 1, &extents, &dither, GRADIENT_FILL_RECT_H))
      << GetLastError();
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  // A lower bound, so the shaded area may arrive in one image or in several.
  EXPECT_GE(job.count("BeginImage"), 1u);
  PageCanvas canvas(1990, 90, 90, 90);
  ASSERT_TRUE(canvas.Paint(job)) << canvas.error();
  if (GetParam().colour) {
    for (LONG y = 100; y < 164; ++y)
      for (LONG x = 0; x < 64; ++x) {
        // The share is taken over 64 columns. Column 32 gives 127.5, which lround takes up to 128,
        // and green 64; the last column, 63, gives 251 and does not reach the end colour.
        const auto red = static_cast<uint8_t>(std::lround(255.0 * x / 64));
        const auto green = static_cast<uint8_t>(std::lround(128.0 * x / 64));
        ASSERT_EQ(canvas.At(2000 + x, y), (Rgb{red, green, 0})) << x << "," << y;
      }
  } else {
    // The monochrome model halftones images (its tone curve is the halftoning's): ink is black
    // or white, and every band of 16 columns is lighter than the band before it.
    double previous = -1;
    // Pixels are 0 or 255, so the sum over a band's 16 x 64 pixels measures how much of it is
    // white. The start value of -1 lets the first band pass even when it is wholly black.
    for (LONG band = 0; band < 4; ++band) {
      double sum = 0;
      for (LONG y = 100; y < 164; ++y)
        for (LONG x = 16 * band; x < 16 * band + 16; ++x) {
          const Rgb c = canvas.At(2000 + x, y);
          ASSERT_TRUE(c == kWhite || c == (Rgb{0, 0, 0})) << x << "," << y;
          sum += c[0];
        }
      EXPECT_GT(sum, previous) << "band " << band;
      previous = sum;
    }
    EXPECT_EQ(canvas.At(2000, 100), (Rgb{0, 0, 0}));
  }
  // Column 2000 is the first shaded and 2063 the last, so the pixels on either side must be
  // untouched paper.
  EXPECT_EQ(canvas.At(1999, 101), kWhite);
  EXPECT_EQ(canvas.At(2064, 101), kWhite);
}

// Calls of the four image entries on one destination rectangle; their answers and last errors.
struct Answers {
  // Both arrays are indexed by entry, in the order of kEntryNames and of the switch in CallAll;
  // the three have to change together.
  BOOL result[4];
  DWORD error[4];
};
const char* const kEntryNames[4] = {"DrvStretchBlt", "DrvStretchBltROP", "DrvAlphaBlend", "DrvTransparentBlt"};

// Adds one call of all four image entries with the same destination to the page fixture, for tests
// that look at results and error codes more than at pixels.
class BlitArguments : public BlitEntries {
 protected:
  // Source may be null, to test a refusal; the translation is made from the fixture's own bitmap,
  // so it is valid even then.
  Answers CallAll(RECTL dst, SURFOBJ* source) {
    Answers a{};
    RECTL from{0, 0, 4, 4};
    BLENDOBJ blend{{AC_SRC_OVER, 0, 128, 0}};
    XLATEOBJ* xlo = Xlate(src.so);
    for (int i = 0; i < 4; ++i) {
      // Fresh rectangles for each entry, so that a call which altered its arguments could not
      // affect the next one.
      RECTL d = dst, s = from;
      // The last error is cleared before and read right after each call, so the code stored
      // belongs to that entry and not to an earlier one.
      SetLastError(0);
      switch (i) {
        case 0:
          a.result[i] = host.Ddi<PFN_StretchBlt>(INDEX_DrvStretchBlt)(host.Surface(), source, nullptr, clip, xlo, nullptr,
                                                                      nullptr, &d, &s, nullptr, COLORONCOLOR);
          break;
        case 1:
          // A source copy uses no pattern, so the null brush is a legal argument here.
          a.result[i] = host.Ddi<PFN_StretchBltROP>(INDEX_DrvStretchBltROP)(
              host.Surface(), source, nullptr, clip, xlo, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR, nullptr, 0xCCCC);
          break;
        case 2:
          a.result[i] = host.Ddi<PFN_AlphaBlend>(INDEX_DrvAlphaBlend)(host.Surface(), source, clip, xlo, &d, &s, &blend);
          break;
        default:
          a.result[i] =
              host.Ddi<PFN_TransparentBlt>(INDEX_DrvTransparentBlt)(host.Surface(), source, clip, xlo, &d, &s, 0, 0);
          break;
      }
      a.error[i] = GetLastError();
    }
    return a;
  }
  // A black 4 x 4 bitmap, the size of the source rectangle that CallAll passes.
  Bitmap24 src{4, 4, std::vector<ULONG>(16, 0)};
};

// Empty destinations and destinations wholly off the page are done without a byte of output.
TEST_P(BlitArguments, EmptyAndOffPageDestinationsDrawNothing) {
  // In order: no width, no height, beyond the right and lower edges, and wholly left of the page.
  // The calls must report success, since having nothing to draw is not a failure.
  for (const RECTL& dst : {RECTL{50, 50, 50, 80}, RECTL{50, 50, 90, 50}, RECTL{90000, 90000, 90010, 90010},
                           RECTL{-500, 10, -100, 40}}) {
    const Answers a = CallAll(dst, src.so);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(a.result[i]) << kEntryNames[i] << " " << dst.left << "," << dst.top;
  }
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  EXPECT_EQ(job.count("BeginImage"), 0u);
}

// A destination far beyond 16 bits is cut to the page (here to its top-left corner); only the
// blend, whose mask has the destination's size, runs out of memory and says so (error 8),
// drawing nothing.
TEST_P(BlitArguments, HugeDestinationsArePrintedCutToThePageOrRefused) {
  // The rectangle measures 200050 x 200040 pixels, of which the 50 x 40 at the page's corner
  // remain. A mask of the full size would need about 5 GB even at one bit a pixel.
  const Answers large = CallAll(RECTL{-200000, -200000, 50, 40}, src.so);
  for (int i = 0; i < 4; ++i) {
    // Index 2 is DrvAlphaBlend, as in kEntryNames.
    if (i == 2) {
      EXPECT_FALSE(large.result[i]);
      EXPECT_EQ(large.error[i], static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    } else {
      EXPECT_TRUE(large.result[i]) << kEntryNames[i];
    }
  }
  // Coordinates no page can have are refused, not wrapped.
  const Answers absurd = CallAll(RECTL{-0x40000000, -0x40000000, 0x40000000, 0x40000000}, src.so);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(absurd.result[i]) << kEntryNames[i];
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  // One image at least for each of the three entries that succeeded above.
  EXPECT_GE(job.count("BeginImage"), 3u);
  for (const auto* image : job.all("BeginImage")) {
    // The limits are those of the visible corner: an image written with the uncut size would
    // exceed 50 or 40.
    const auto size = xlstream::AttrXY(*image, "DestinationSize");
    ASSERT_TRUE(size.has_value());
    EXPECT_LE(size->x, 50.0);
    EXPECT_LE(size->y, 40.0);
  }
}

TEST_P(BlitArguments, MissingObjectsAreRefused) {
  // The page surface, clip and translation are valid in these calls, so the missing source is what
  // they are refused for.
  const Answers noSource = CallAll(RECTL{10, 10, 20, 20}, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(noSource.result[i]) << kEntryNames[i];
  RECTL d{10, 10, 20, 20}, from{0, 0, 4, 4};
  XLATEOBJ* xlo = Xlate(src.so);
  auto alphaBlend = host.Ddi<PFN_AlphaBlend>(INDEX_DrvAlphaBlend);
  EXPECT_FALSE(alphaBlend(host.Surface(), src.so, clip, xlo, &d, &from, nullptr));
  // The rectangles are missing as well as the blend, so the entry has to check its pointers before
  // it reads through them.
  EXPECT_FALSE(alphaBlend(host.Surface(), src.so, clip, xlo, nullptr, nullptr, nullptr));
  EXPECT_FALSE(host.Ddi<PFN_TransparentBlt>(INDEX_DrvTransparentBlt)(host.Surface(), src.so, clip, xlo, nullptr,
                                                                     nullptr, 0, 0));
  EXPECT_FALSE(host.Ddi<PFN_StretchBlt>(INDEX_DrvStretchBlt)(host.Surface(), src.so, nullptr, clip, xlo, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, COLORONCOLOR));
  // Cleared so that the code read below can come from no earlier refusal. This call lacks the
  // target surface, which the driver must report as an invalid parameter.
  SetLastError(0);
  EXPECT_FALSE(alphaBlend(nullptr, src.so, clip, xlo, &d, &from, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A gradient whose mesh names a vertex that is not there, or of a mode that does not exist.
  auto gradientFill = host.Ddi<PFN_GradientFill>(INDEX_DrvGradientFill);
  TRIVERTEX v[2] = {{10, 10, 0, 0, 0, 0}, {20, 20, 0xFF00, 0xFF00, 0xFF00, 0}};
  // The first mesh asks for vertex 7 although two vertices are passed; the second is valid and
  // serves the calls that fail for another reason.
  GRADIENT_RECT outside{0, 7}, mesh{0, 1};
  EXPECT_FALSE(gradientFill(host.Surface(), clip, nullptr, v, 2, &outside, 1, &d, nullptr, GRADIENT_FILL_RECT_H));
  SetLastError(0);
  // Mode 3 lies just past the defined modes 0 to 2. The refusal is expected to leave the last
  // error as it was, at 0.
  EXPECT_FALSE(gradientFill(host.Surface(), clip, nullptr, v, 2, &mesh, 1, &d, nullptr, 3));
  EXPECT_EQ(GetLastError(), 0u);
  // With a vertex count of 0, even index 0 of the otherwise valid mesh is out of range.
  EXPECT_FALSE(gradientFill(host.Surface(), clip, nullptr, v, 0, &mesh, 1, &d, nullptr, GRADIENT_FILL_RECT_H));
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  EXPECT_EQ(job.count("BeginImage"), 0u);
}

// The lambda turns the parameter into the test name's suffix. Names within a suite must be unique,
// so a second colour or monochrome model would need a different rule here.
INSTANTIATE_TEST_SUITE_P(Models, BlitArguments,
                         ::testing::Values(Model{u"KYQ2048.QMD", false}, Model{u"KYQ2065.QMD", true}),
                         [](const auto& info) { return info.param.colour ? "Colour" : "Mono"; });

// Tests written on the base fixture form a suite of their own, which the instantiation of the
// derived one does not cover.
INSTANTIATE_TEST_SUITE_P(Models, BlitEntries,
                         ::testing::Values(Model{u"KYQ2048.QMD", false}, Model{u"KYQ2065.QMD", true}),
                         [](const auto& info) { return info.param.colour ? "Colour" : "Mono"; });

}  // namespace
