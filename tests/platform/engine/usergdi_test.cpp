// User-mode glyph re-rasterising as the driver does it: a memory context over a 1-bit bitmap,
// a font, glyph metrics, one character drawn and read back; DIB stretching; image writers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine_test_util.h"
#include "plat/bitmap_io.h"
#include "plat/usergdi.h"

using namespace engtest;

namespace {

// Comparing totals of set bits lets the drawn character be matched with the glyph bitmap although
// the two have different row lengths and positions.
long CountBits(const BYTE* p, std::size_t n) {
  long c = 0;
  for (std::size_t i = 0; i < n; ++i) c += __builtin_popcount(p[i]);
  return c;
}

TEST(UserGdi, DrawsAGlyphIntoAMemoryBitmapAndReadsItBack) {
  // Eight bytes hold exactly 64 pixels and are a multiple of both 2 and 4, so the same layout
  // suits SetBitmapBits, with its 16-bit row alignment, and GetDIBits, with its 32-bit one.
  const int W = 64, H = 64, rowBytes = 8;
  HBITMAP bm = CreateBitmap(W, H, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(bm && dc);
  // SelectObject returns what was selected before. It is kept so that the bitmap can be selected
  // out again before it is deleted.
  HGDIOBJ oldBm = SelectObject(dc, bm);
  ASSERT_NE(oldBm, nullptr);
  EXPECT_EQ(SetTextAlign(dc, 0), TA_LEFT | TA_TOP);
  // Set bits are white paper; the text is drawn in the default black and clears them.
  std::vector<BYTE> white(rowBytes * H, 0xFF);
  EXPECT_EQ(SetBitmapBits(bm, static_cast<DWORD>(white.size()), white.data()), rowBytes * H);
  LOGFONTW lf{};
  // A negative height asks for a character height of 40 without the internal leading; a positive
  // one would mean the whole cell.
  lf.lfHeight = -40;
  lf.lfWeight = 400;
  std::u16string face = u"Arial";
  // Copies the five letters without a terminator, which the zeroed structure already supplies.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_NE(font, nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font);
  GLYPHMETRICS gm{};
  // Each entry is a fixed-point number with the fraction first, so {0, 1} is 1.0 and the matrix
  // changes nothing.
  MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  // Without a buffer the call returns the number of bytes needed; the second call fills a buffer
  // of that size.
  DWORD need = GetGlyphOutlineW(dc, u'A', GGO_BITMAP, &gm, 0, nullptr, &identity);
  ASSERT_NE(need, GDI_ERROR);
  std::vector<BYTE> glyph(need);
  ASSERT_EQ(GetGlyphOutlineW(dc, u'A', GGO_BITMAP, &gm, need, glyph.data(), &identity), need);
  EXPECT_GT(gm.gmBlackBoxX, 20u);
  EXPECT_GT(gm.gmptGlyphOrigin.y, 20);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  EXPECT_GT(tm.tmAscent, 30);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // The return value is the previous mode, which is OPAQUE in a new context.
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  RECT clip{0, 0, W, H};
  ASSERT_TRUE(ExtTextOutW(dc, 2, 2, ETO_CLIPPED, &clip, u"A", 1, nullptr));
  // BITMAPINFO declares room for one colour, while a 1-bit image has two. This layout gives
  // GetDIBits space to write both.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } bi{};
  bi.h.biSize = sizeof(BITMAPINFOHEADER);
  bi.h.biWidth = W;
  // A negative height asks for rows from the top down, which the search for the first ink row
  // relies on.
  bi.h.biHeight = -H;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 1;
  bi.h.biClrUsed = bi.h.biClrImportant = 2;
  std::vector<BYTE> back(rowBytes * H);
  ASSERT_EQ(GetDIBits(dc, bm, 0, H, back.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS), H);
  // Colour 1 is white, so ink comes back as 0 bits and has to be inverted before counting.
  EXPECT_EQ(bi.colors[1].rgbRed, 0xFF);
  for (BYTE& b : back) b = static_cast<BYTE>(~b);  // ink is 1
  // Equal totals mean that no ink was clipped and that drawing rasterises the glyph just as
  // GetGlyphOutlineW does.
  EXPECT_EQ(CountBits(back.data(), back.size()), CountBits(glyph.data(), glyph.size()));
  // The ink starts at the glyph origin below the top: the cell's ascent minus the glyph's top.
  LONG firstInkRow = -1;
  for (int y = 0; y < H && firstInkRow < 0; ++y)
    for (int i = 0; i < rowBytes; ++i)
      if (back[y * rowBytes + i]) firstInkRow = y;
  // The 2 is the y passed to ExtTextOutW, where the cell begins. With an ascent of 37 and a glyph
  // top of 29, the first ink row would be 10.
  EXPECT_EQ(firstInkRow, 2 + tm.tmAscent - gm.gmptGlyphOrigin.y);
  EXPECT_EQ(SelectObject(dc, oldFont), font);
  EXPECT_TRUE(DeleteObject(font));
  // GDI does not delete a bitmap that is selected into a context, so the old one goes back first.
  SelectObject(dc, oldBm);
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

TEST(UserGdi, StretchDIBitsScalesAMonoImage) {
  HBITMAP bm = CreateBitmap(32, 4, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bm);
  // A 2 x 2 top-down DIB, colour 0 white and 1 black: black on the diagonal.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } bi{};
  bi.h.biSize = sizeof(BITMAPINFOHEADER);
  bi.h.biWidth = 2;
  bi.h.biHeight = -2;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 1;
  bi.h.biClrUsed = 2;
  bi.colors[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
  bi.colors[1] = RGBQUAD{0, 0, 0, 0};
  // Rows of a DIB are padded to 4 bytes. 0x80 sets pixel 0 of the first row and 0x40 sets pixel 1
  // of the second.
  BYTE bits[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  // The return value counts source rows, hence 2 although 4 rows are drawn.
  ASSERT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, SRCCOPY), 2);
  BYTE out[4 * 4] = {};
  ASSERT_EQ(GetBitmapBits(bm, sizeof(out), out), 16);
  EXPECT_EQ(out[0] & 0xF0, 0x30);  // black (0) at x 0..1 of row 0, white at 2..3
  // Row 3 comes from the second source row, white then black, so x 0..1 are set. The mask 0xF0
  // limits the check to the four columns drawn.
  EXPECT_EQ(out[3 * 4] & 0xF0, 0xC0);
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, SRCCOPY),
            static_cast<INT>(GDI_ERROR));
  bi.h.biBitCount = 3;
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, SRCCOPY),
            static_cast<INT>(GDI_ERROR));
  // The bitmap is still selected, so the context goes first.
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST(UserGdi, BadHandlesFailCleanly) {
  EXPECT_EQ(SelectObject(nullptr, nullptr), nullptr);
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(0x1234)));
  // A zero width is refused with null.
  EXPECT_EQ(CreateBitmap(0, 4, 1, 1, nullptr), nullptr);
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
  GLYPHMETRICS gm;
  EXPECT_EQ(GetGlyphOutlineW(nullptr, 'A', GGO_METRICS, &gm, 0, nullptr, nullptr), GDI_ERROR);
  EXPECT_FALSE(ExtTextOutW(nullptr, 0, 0, 0, nullptr, u"A", 1, nullptr));
  EXPECT_FALSE(GetTextMetricsW(nullptr, nullptr));
}

TEST(BitmapIo, WritesPbmAndPpmAndPng) {
  std::string dir = ::testing::TempDir();
  Surface mono = MakeBitmap(10, 3, BMF_1BPP), rgb = MakeBitmap(2, 1, BMF_24BPP);
  EngCtl_SetPixel(mono.get(), 0, 0, 1);  // white
  EngCtl_SetPixel(rgb.get(), 1, 0, 0x102030);
  ASSERT_TRUE(EngIO_WritePnm(mono.get(), (dir + "m.pbm").c_str()));
  ASSERT_TRUE(EngIO_WritePnm(rgb.get(), (dir + "c.ppm").c_str()));
  ASSERT_TRUE(EngIO_WritePng(rgb.get(), (dir + "c.png").c_str()));
  ASSERT_TRUE(EngIO_WritePng(mono.get(), (dir + "m.png").c_str()));
  std::ifstream pbm(dir + "m.pbm", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(pbm)), {});
  ASSERT_EQ(all.substr(0, 8), "P4\n10 3\n");
  // A row of 10 pixels takes 2 bytes, so 3 rows add 6 bytes to the 8-byte header.
  ASSERT_EQ(all.size(), 8u + 6u);
  // In a PBM file 1 is black, the reverse of the bitmap, so the single white pixel becomes the one
  // 0 bit.
  EXPECT_EQ(static_cast<BYTE>(all[8]), 0x7F);  // first pixel white, the others black
  // Pixels 8 and 9 are black and the six padding bits are 0.
  EXPECT_EQ(static_cast<BYTE>(all[9]), 0xC0);
  std::ifstream ppm(dir + "c.ppm", std::ios::binary);
  std::string c((std::istreambuf_iterator<char>(ppm)), {});
  ASSERT_EQ(c.substr(0, 11), "P6\n2 1\n255\n");
  // After the 11-byte header, pixel 0 takes bytes 11..13 and pixel 1 takes 14..16 in the order
  // red, green, blue, so 0x102030 puts 0x10 at 14 and 0x30 at 16.
  EXPECT_EQ(static_cast<BYTE>(c[14]), 0x10);
  EXPECT_EQ(static_cast<BYTE>(c[16]), 0x30);
  std::ifstream png(dir + "c.png", std::ios::binary);
  char sig[8];
  png.read(sig, 8);
  // The first signature byte is not a letter; the name follows it.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  EXPECT_FALSE(EngIO_WritePng(nullptr, (dir + "x.png").c_str()));
  EXPECT_FALSE(EngIO_WritePnm(rgb.get(), "/nonexistent-dir/x.ppm"));
  std::remove((dir + "m.pbm").c_str());
  std::remove((dir + "c.ppm").c_str());
  std::remove((dir + "c.png").c_str());
  std::remove((dir + "m.png").c_str());
}

}  // namespace
