// The halftoned writer over a gray and halftone object made of the colour layer's gray rows:
// whatever its screen, a black source prints nearly all ink and a white one none, in decodable
// 1-bit images of the visible size.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "contracts/services/service_objects.h"
#include "pdl/pclxl/colour/xl_screens.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_image.h"
#include "pdl/pclxl/session/xl_session.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "plat/engine.h"
#include "support/colour/engine_screen.h"
#include "support/colour/driver_heap.h"
#include "support/pdl/fake_core_device.h"
#include "support/pdl/gray_halftone_double.h"
#include "support/xlstream/xl_job_view.h"

namespace {

// A monochrome device halftoning its images, whose interface query answers the gray halftone
// object; the query is put back and the job closed after each test.
class RasterHalftoneEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    colourtest::EnsureDriverHeap();  // the gray rows live on the driver's heap
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetGraphicsState(dev.pdev());
    PDL_ResetPageState(dev.pdev());
    dev.state()->modes.colorMode = 0;
    dev.state()->modes.isColor = 0;
    dev.state()->raster.deviceHalftoning = 1;
    halftone = std::make_unique<pdltest::GrayHalftoneDouble>(dev.pdev());
    hooked = true;
  }

  void TearDown() override {
    if (!hooked) return;
    halftone.reset();
    PDL_EndDocReset(dev.pdev());
    dev.Disable();
  }

  pdltest::FakeCoreDevice dev;
  std::unique_ptr<pdltest::GrayHalftoneDouble> halftone;
  bool hooked = false;
};

TEST_F(RasterHalftoneEngine, BlackPrintsInkWhitePaper) {
  for (BYTE level : {BYTE{0x00}, BYTE{0xFF}}) {
    SCOPED_TRACE(level);
    std::vector<BYTE> bits(static_cast<size_t>(120) * 10, level);
    HBITMAP hbm = EngCreateBitmap(SIZEL{40, 10}, 120, BMF_24BPP, BMF_TOPDOWN, bits.data());
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    XlImageColourBlock colors{1, nullptr, nullptr};
    const RECTL src{0, 0, 40, 10}, dst{100, 100, 180, 120}, clip{110, 100, 180, 115};
    ASSERT_TRUE(PDL_DrawImage(dev.pdev(), so, &colors, nullptr, &dst, &src, &clip));
    XL_FlushOutput(dev.pdev());
    const xlstream::JobView view = xlstream::JobView::Fragment(dev.output);
    ASSERT_TRUE(view.ok()) << view.errorText();
    const auto image = view.image();
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.width, 70u);
    ASSERT_EQ(image.height, 15u);
    ASSERT_EQ(image.bitsPerComponent * image.components, 1u);
    size_t ink = 0;
    for (const auto& row : image.rows)
      for (size_t x = 0; x < 70; ++x) ink += ((row[x / 8] >> (7 - x % 8)) & 1) == 0;
    if (level == 0) {
      EXPECT_GE(ink, 70u * 15 * 9 / 10) << "black is nearly all ink";
    } else {
      EXPECT_EQ(ink, 0u) << "white is paper";
    }
    dev.output.clear();
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
}

// A gray ramp at its own size: every decoded pixel is the source's gray through the screen that
// the halftoning engine gives the device's model for the image's object class, pixel by pixel
// at its page position.
TEST_F(RasterHalftoneEngine, DecodedImageIsTheSourceThroughTheEnginesScreen) {
  const screentest::EngineScreen screen =
      screentest::EngineScreenOf(halftone->modelName.c_str(), halftone->engineLevel,
                                 PDL_HalftoneScreenFor(dev.pdev(), PDL_CurrentObjectClass(dev.pdev())));
  ASSERT_GT(screen.n, 0);

  const LONG w = 48, h = 20, left = 101, top = 37;
  const LONG stride = w * 3;
  std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
  auto level = [](LONG x, LONG y) { return static_cast<BYTE>((x * 11 + y * 29) % 256); };
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) bits[static_cast<size_t>(y * stride + x * 3 + c)] = level(x, y);
  HBITMAP hbm = EngCreateBitmap(SIZEL{w, h}, stride, BMF_24BPP, BMF_TOPDOWN, bits.data());
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  XlImageColourBlock colors{1, nullptr, nullptr};
  const RECTL src{0, 0, w, h}, dst{left, top, left + w, top + h};
  ASSERT_TRUE(PDL_DrawImage(dev.pdev(), so, &colors, nullptr, &dst, &src, &dst));
  XL_FlushOutput(dev.pdev());
  const xlstream::JobView view = xlstream::JobView::Fragment(dev.output);
  ASSERT_TRUE(view.ok()) << view.errorText();
  const auto image = view.image();
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_EQ(image.width, static_cast<uint32_t>(w));
  ASSERT_EQ(image.height, static_cast<uint32_t>(h));
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      // Equal components: the gray (ink amount) is 255 less the level; the image's bits count paper.
      const bool ink = screen.Ink(static_cast<BYTE>(255 - level(x, y)), left + x, top + y);
      const bool paper = (image.rows[static_cast<size_t>(y)][static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(paper, !ink) << x << "," << y;
    }
  }
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

}  // namespace
