// A blit from the vector path down to the image writer: DrvBitBlt's vector routine sends the
// source through the image primitive, and the decoded image shows the source pixels under the clip.
#include <gtest/gtest.h>

#include <vector>

#include "plat/engine.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/engine_builders.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

TEST(RasterVectorBlit, SourceCopyUnderARectangleClipDecodesToTheSource) {
  vectest::VecDevice dev(true);
  const BYTE rgb[] = {0xC0, 0x02, 0xF8, 0x03, 0x6A};  // the colour page's colour space
  XL_WriteData(dev.pdev(), rgb, sizeof(rgb));
  std::vector<BYTE> bits(24 * 6);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 7 + 1);
  HBITMAP hbm = EngCreateBitmap(SIZEL{8, 6}, 24, BMF_24BPP, BMF_TOPDOWN, bits.data());
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  HBITMAP htrg = EngCreateBitmap(SIZEL{64, 64}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* trg = EngLockSurface(reinterpret_cast<HSURF>(htrg));
  const RECTL clipRect{12, 11, 16, 14};
  CLIPOBJ* pco = EngBld_ClipFromRects(&clipRect, 1);
  RECTL dst{10, 10, 18, 16};
  POINTL from{0, 0};
  ASSERT_TRUE(Vec_BitBlt(dev.pdev(), trg, src, nullptr, pco, nullptr, &dst, &from, nullptr, nullptr, nullptr, 0xCCCC));
  const auto view = dev.Take();
  ASSERT_TRUE(view.ok()) << view.errorText();
  ASSERT_EQ(view.count("BeginImage"), 1u);
  const auto image = view.image();
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_EQ(image.width, 4u);
  ASSERT_EQ(image.height, 3u);
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 12; ++c) ASSERT_EQ(image.rows[r][c], bits[(r + 1) * 24 + 2 * 3 + c]) << r << "," << c;
  EngDeleteClip(pco);
  EngUnlockSurface(trg);
  EngDeleteSurface(reinterpret_cast<HSURF>(htrg));
  EngUnlockSurface(src);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

}  // namespace
