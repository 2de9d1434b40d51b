// What a band records of its drawing calls: their extents, and rows of equal-width images.
#include <gtest/gtest.h>

#include "contracts/function_cast.h"
#include "render/raster/renderer_factory.h"
#include "plat/engine_objects.h"
#include "render/raster/drawn_bounds.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

using rastertest::kTestClass;
using rastertest::RasterDevice;
using rastertest::ScopedClass;

// Each test creates a renderer on a test device, feeds calls to the recording functions and reads
// back what they left in the renderer state: the accumulated rectangle rclDrawn and the usage
// slots behind the tile size. The device and the class are members, so both exist before SetUp
// creates the renderer. The band is set to 640 x 200, smaller than the 1000 x 300 surface, so a
// result shows which of the two limited it.
class DrawnBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Rnd_CreateRenderer(dev.pdev(), 0x218, 0));
    state()->cxBand = 640;
    state()->cyBand = 200;
  }
  RendererStateHead* state() { return Rnd_State(dev.pdev()); }
  void Stretch(RECTL rcl) {
    Rnd_RecordStretchBlt(dev.surface(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr,
                         0);
  }
  static void ExpectRect(const RECTL& got, const RECTL& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
  }

  RasterDevice dev;
  ScopedClass cls{RND_CLASS_F, &kTestClass};
};

TEST_F(DrawnBounds, PathBoundsInFixedPointWidenToWholePixels) {
  struct FixCase {
    RECTFX fx;
    RECTL px;
  };
  // Sixteen units make a pixel; left and top round down, right and bottom round up. So -1 becomes
  // -1 rather than 0, 31 becomes 2, and an exact 16 stays 1.
  const FixCase cases[] = {
      {{-16, -16, 31, 31}, {-1, -1, 2, 2}},
      {{0, 0, 16, 16}, {0, 0, 1, 1}},
      {{-1, 17, 1, 33}, {-1, 1, 1, 3}},
  };
  for (const FixCase& c : cases) ExpectRect(Rnd_PathExtent(c.fx), c.px);
}

TEST_F(DrawnBounds, ClipFirstThenTheCallsRectangleThenTheWholeBand) {
  CLIPOBJ clip{};
  clip.rclBounds = {10, 20, 30, 40};
  RECTL rcl = {50, 60, 5, 6};  // corners out of order
  Rnd_RecordBitBlt(dev.surface(), nullptr, nullptr, &clip, nullptr, &rcl, nullptr, nullptr, nullptr, nullptr, 0);
  ExpectRect(state()->rclDrawn, {10, 20, 30, 40});
  // Without a clip the call's own rectangle counts, its corners put in order. It encloses the
  // earlier (10, 20, 30, 40), so the accumulated bounds equal it.
  Rnd_RecordCopyBits(dev.surface(), nullptr, nullptr, nullptr, &rcl, nullptr);
  ExpectRect(state()->rclDrawn, {5, 6, 50, 60});
  Rnd_RecordPaint(dev.surface(), nullptr, nullptr, nullptr, 0);
  ExpectRect(state()->rclDrawn, {0, 0, 640, 200});
}

TEST_F(DrawnBounds, ASurfaceWithoutAPdevRecordsNothing) {
  SURFOBJ foreign{};
  RECTL rcl = {1, 2, 3, 4};
  EXPECT_TRUE(Rnd_RecordCopyBits(&foreign, nullptr, nullptr, nullptr, &rcl, nullptr));
  // Left beyond right is the empty state, still untouched by the call.
  EXPECT_GT(state()->rclDrawn.left, state()->rclDrawn.right);
}

TEST_F(DrawnBounds, ClipToDrawnBoundsIntersects) {
  RECTL out{};
  EXPECT_FALSE(Rnd_ClipToDrawnBounds(dev.pdev(), dev.surface(), &out, nullptr));
  Rnd_ExtendDrawnBounds(state(), {100, 50, 2000, 400});
  ASSERT_TRUE(Rnd_ClipToDrawnBounds(dev.pdev(), dev.surface(), &out, nullptr));
  ExpectRect(out, {100, 50, 1000, 300});  // the surface is 1000 x 300
  const RECTL outside = {0, 0, 100, 50};
  // Right and bottom are exclusive: this rectangle ends at (100, 50), just where the drawn bounds
  // begin, so nothing is left.
  EXPECT_FALSE(Rnd_ClipToDrawnBounds(dev.pdev(), dev.surface(), &out, &outside));
}

TEST_F(DrawnBounds, ARowOfEqualWidthImagesIsATile) {
  SIZEL tile{};
  Stretch({0, 10, 64, 42});
  EXPECT_FALSE(Rnd_GetTileSize(dev.pdev(), &tile));  // a single image is no tile
  Stretch({64, 10, 128, 42});
  Stretch({256, 10, 192, 42});  // mirrored: left is the smaller x
  ASSERT_TRUE(Rnd_GetTileSize(dev.pdev(), &tile));
  // The slot is the width modulo 13, here 12. The third image starts at 192, three widths from the
  // first, so it counts despite the gap at 128.
  EXPECT_EQ(state()->aUsage[64 % 13].cCount, 3u);
  EXPECT_EQ(tile.cx, 64);
  EXPECT_EQ(tile.cy, 32);
  // An image off the grid does not join the row, and the row of three is kept.
  Stretch({100, 10, 164, 42});
  // 100 is not a whole number of 64-pixel steps from the row's start at 0.
  EXPECT_EQ(state()->aUsage[64 % 13].cCount, 3u);
}

TEST_F(DrawnBounds, ZeroWidthImagesAreRecordedWithoutDividing) {
  Stretch({5, 0, 5, 10});
  Stretch({9, 0, 9, 10});
  SIZEL tile{};
  EXPECT_FALSE(Rnd_GetTileSize(dev.pdev(), &tile));
}

}  // namespace
