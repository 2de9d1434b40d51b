// The image blit entry: which calls it draws, the ROP and clip it sends first, and one image
// per clip rectangle of a complex clip, each decoded to the source pixels it must show.
#include <gtest/gtest.h>

#include <vector>

#include "pdl/pclxl/pdl_core.h"
#include "pdl/pclxl/pdl_module.h"
#include "pdl/pclxl/xl_output.h"
#include "pdl/pclxl/xl_raster_blit.h"
#include "pdl/pclxl/xl_session.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "tests/support/pdl/fake_core_device.h"
#include "tests/support/xlstream/xl_job_view.h"

namespace {

using pdltest::FakeCoreDevice;
using xlstream::AttrInt;
using xlstream::AttrXY;
using xlstream::JobView;

// Fixture that blits one 16 by 8 pixel, 24-bit source bitmap through the image entry and decodes
// what the writer put out. The teardown frees the surface before the device goes, then checks that
// the device heap holds nothing.
class RasterBlit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetGraphicsState(pdev());
    PDL_ResetPageState(pdev());
    dev.state()->modes.colorMode = 1;
    const BYTE rgb[] = {0xC0, 0x02, 0xF8, 0x03, 0x6A};  // the colour page's colour space
    XL_WriteData(pdev(), rgb, sizeof(rgb));
    // 29 is odd, so the byte values run through 256 steps before they repeat. A row is 48 bytes
    // and 256 is no multiple of that, so the 8 rows all differ and a wrong row or column shows up
    // in the comparison.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 29 + 3);
    // 16 pixels of 3 bytes make 48, already a multiple of 4, so rows carry no padding and row r
    // starts at byte 48 * r.
    hbm = EngCreateBitmap(SIZEL{16, 8}, 48, BMF_24BPP, BMF_TOPDOWN, bits.data());
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  }
  void TearDown() override {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    PDL_EndDocReset(pdev());
    dev.Disable();
    EXPECT_TRUE(dev.heap.live.empty());
  }
  PDEV* pdev() { return dev.pdev(); }
  JobView Decode() {
    // Buffered bytes reach dev.output at the flush, so decoding without it could miss the end of
    // the stream.
    XL_FlushOutput(pdev());
    JobView view = JobView::Fragment(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText();
    return view;
  }
  // Source and destination are both 16 by 8, so the blit is unscaled and destination pixel (200 +
  // x, 100 + y) shows source pixel (x, y).
  BOOL Blit(CLIPOBJ* pco, DWORD ddi, DWORD rop4) {
    XlImageParams params{32, ddi, rop4, {0, 0}, 0, 0, 0};
    RECTL dst{200, 100, 216, 108}, src{0, 0, 16, 8};
    return PDL_BitBltImage(pdev(), nullptr, so, nullptr, pco, &colors, &dst, &src, nullptr, nullptr, nullptr, &params);
  }
  FakeCoreDevice dev;
  std::vector<BYTE> bits = std::vector<BYTE>(48 * 8);
  HBITMAP hbm = nullptr;
  SURFOBJ* so = nullptr;
  XlImageColorBlock colors{1, nullptr, nullptr};
};

TEST_F(RasterBlit, CallsWithoutSourcePixelsAreLeftToTheVectorLayer) {
  EXPECT_FALSE(Blit(nullptr, kDdiIndexBitBlt, 0xF0F0));  // pattern copy
  EXPECT_FALSE(Blit(nullptr, kDdiIndexBitBlt, 0x0000));  // blackness
  XlImageParams params{32, kDdiIndexBitBlt, 0xCCCC, {0, 0}, 0, 0, 0};
  RECTL dst{0, 0, 4, 4}, src{0, 0, 4, 4};
  // The ROP here is a plain source copy; it is the null source surface that makes the call fail.
  EXPECT_FALSE(PDL_BitBltImage(pdev(), nullptr, nullptr, nullptr, nullptr, &colors, &dst, &src, nullptr, nullptr,
                               nullptr, &params));
  EXPECT_EQ(Decode().count("BeginImage"), 0u);
}

TEST_F(RasterBlit, MaskedRopWithSourceInTheBackgroundDrawsTheSource) {
  // The low byte 0xAA is the foreground ROP and leaves the destination alone; the high byte 0xCC
  // is the background ROP and copies the source.
  ASSERT_TRUE(Blit(nullptr, kDdiIndexStretchBltROP, 0xCCAA));
  const JobView v = Decode();
  EXPECT_EQ(v.count("BeginImage"), 1u);
  EXPECT_EQ(v.count("SetROP"), 0u);  // two different ROP3s: none is sent
}

TEST_F(RasterBlit, SourceCopySendsItsRopThenTheImage) {
  ASSERT_TRUE(Blit(nullptr, kDdiIndexBitBlt, 0xCCCC));
  const JobView v = Decode();
  ASSERT_TRUE(v.containsInOrder({"SetROP", "BeginImage", "ReadImage", "EndImage"}));
  EXPECT_EQ(AttrInt(*v.first("SetROP"), "ROP3"), 0xCC);
  const auto image = v.image();
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.rows[3], std::vector<uint8_t>(bits.begin() + 48 * 3, bits.begin() + 48 * 4));
}

TEST_F(RasterBlit, ComplexClipSendsOneImagePerRectangle) {
  // Three separate rectangles of 4 by 3, 4 by 3 and 13 by 3 pixels, all inside the destination.
  const RECTL rects[] = {{200, 100, 204, 103}, {208, 100, 212, 103}, {202, 105, 215, 108}};
  CLIPOBJ* pco = EngBld_ClipFromRects(rects, 3);
  ASSERT_NE(pco, nullptr);
  ASSERT_EQ(pco->iDComplexity, DC_COMPLEX);
  ASSERT_TRUE(Blit(pco, kDdiIndexBitBlt, 0xCCCC));
  const JobView v = Decode();
  ASSERT_EQ(v.count("BeginImage"), 3u);
  size_t pixels = 0;
  for (size_t n = 0; n < 3; ++n) {
    const auto image = v.image(n);
    ASSERT_TRUE(image.ok) << image.error;
    // The n-th cursor is paired with the n-th image, which holds as long as each image is preceded
    // by one cursor move of its own.
    const auto begin = v.all("BeginImage")[n];
    const auto at = AttrXY(*v.all("SetCursor")[n], "Point");
    EXPECT_EQ(AttrXY(*begin, "DestinationSize")->x, static_cast<double>(image.width));
    for (size_t r = 0; r < image.height; ++r)
      for (size_t c = 0; c < image.width; ++c) {
        // The cursor is in device pixels, so taking off the destination origin gives the source
        // pixel: a cursor at (202, 105) starts at source pixel (2, 5), byte 5 * 48 + 2 * 3 = 246.
        const size_t sx = static_cast<size_t>(at->x) + c - 200, sy = static_cast<size_t>(at->y) + r - 100;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(image.rows[r][3 * c + k], bits[sy * 48 + sx * 3 + k]);
        ++pixels;
      }
  }
  // 12 + 12 + 39 = 63 pixels; a rectangle sent short or twice changes the sum even when its pixels
  // match.
  EXPECT_EQ(pixels, 4u * 3 + 4 * 3 + 13 * 3);
  EngDeleteClip(pco);
}

}  // namespace
