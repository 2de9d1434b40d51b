// Bands across the page and the band loop: the origins each orientation gives, which bands reach
// the band-output hook, and the half-turn decision.
#include <gtest/gtest.h>

#include <vector>

#include "contracts/function_cast.h"
#include "render/raster/renderer_factory.h"
#include "render/raster/band_setup.h"
#include "render/raster/drawn_bounds.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

using rastertest::kTestClass;
using rastertest::RasterDevice;
using rastertest::ScopedClass;

// Origins may lie off the page: the last band keeps its full size and hangs over the edge.
struct BandCase {
  LONG lOrientation;
  SIZEL page;
  SIZEL band;
  LONG cBands;
  std::vector<POINTL> origins;  // every band's origin in turn
};

class BandLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Rnd_CreateRenderer(dev.pdev(), 0x228, 0));
    dev.InstallBandOutput();
  }
  RendererStateHead* state() { return Rnd_State(dev.pdev()); }
  BOOL StartBanding(POINTL* origin) {
    // The renderer's methods are untyped entries, so the slot must be cast to the signature it
    // really has.
    auto start = EntryAs<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(Rnd_Method(Rnd_Object(dev.pdev()), RND_SLOT_START_BANDING));
    return start(dev.pdev(), dev.surface(), origin);
  }
  BOOL NextBand(POINTL* origin) {
    auto next = EntryAs<BOOL (*)(PDEV*, SURFOBJ*, POINTL*)>(Rnd_Method(Rnd_Object(dev.pdev()), RND_SLOT_NEXT_BAND));
    return next(dev.pdev(), dev.surface(), origin);
  }
  // A band counts as drawn once its bounds are not empty, and NextBand empties them again, so this
  // is needed once per band.
  void DrawSomething() { Rnd_ExtendDrawnBounds(state(), {1, 1, 5, 5}); }

  RasterDevice dev;
  // The members exist before SetUp runs, so the class is in place when the renderer is created.
  ScopedClass cls{RND_CLASS_F, &kTestClass};
};

TEST_F(BandLoop, OriginsFollowTheOrientation) {
  // Four bands of 300 cover 1000 rows, the last one partly. At 180 the first starts at 1000 - 300
  // = 700 and the steps go down to -200; at 90 the same happens across the width, from 1000 - 400
  // = 600.
  const BandCase cases[] = {
      {0, {800, 1000}, {800, 300}, 4, {{0, 0}, {0, 300}, {0, 600}, {0, 900}}},
      {180, {800, 1000}, {800, 300}, 4, {{0, 700}, {0, 400}, {0, 100}, {0, -200}}},
      {90, {1000, 800}, {400, 800}, 3, {{600, 0}, {200, 0}, {-200, 0}}},
      {270, {1000, 800}, {400, 800}, 3, {{0, 0}, {400, 0}, {800, 0}}},
  };
  for (const BandCase& c : cases) {
    dev.bands.clear();
    Rnd_SetupBands(state(), c.page, c.band, c.lOrientation, 0);
    EXPECT_EQ(state()->band.bBanded, 1);
    EXPECT_EQ(state()->band.cBands, c.cBands);
    POINTL origin{};
    ASSERT_TRUE(StartBanding(&origin));
    std::vector<POINTL> seen;
    // The end of the page is reported as (-1, -1). Both values are tested because one coordinate
    // can be negative in a real origin, and the guard ends the loop if the mark never comes.
    for (int guard = 0; guard < 10 && !(origin.x == -1 && origin.y == -1); ++guard) {
      seen.push_back(origin);
      DrawSomething();
      ASSERT_TRUE(NextBand(&origin));
    }
    ASSERT_EQ(seen.size(), c.origins.size()) << c.lOrientation;
    ASSERT_EQ(dev.bands.size(), c.origins.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].x, c.origins[i].x) << c.lOrientation << " band " << i;
      EXPECT_EQ(seen[i].y, c.origins[i].y) << c.lOrientation << " band " << i;
      // The band-output hook sees the band's own origin on the page.
      EXPECT_EQ(dev.bands[i].ptlOrigin.x, c.origins[i].x);
      EXPECT_EQ(dev.bands[i].ptlOrigin.y, c.origins[i].y);
    }
  }
}

TEST_F(BandLoop, ABandAsTallAsThePageLeavesItUnbanded) {
  // Both orientations band along the height, where page and band agree.
  for (LONG lOrientation : {0, 180}) {
    Rnd_SetupBands(state(), {800, 1000}, {800, 1000}, lOrientation, 0);
    EXPECT_EQ(state()->band.bBanded, 0);
    EXPECT_EQ(state()->band.cBands, 1);
    DrawSomething();
    POINTL origin{};
    EXPECT_TRUE(NextBand(&origin));
    // Nothing advances on an unbanded page.
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
  }
}

TEST_F(BandLoop, BlankBandsReachTheHookOnlyWhenEveryBandIsEmitted) {
  Rnd_SetupBands(state(), {800, 1000}, {800, 500}, 0, 0);
  POINTL origin{};
  StartBanding(&origin);
  // The blank first band advances without calling the hook.
  EXPECT_TRUE(NextBand(&origin));
  EXPECT_TRUE(dev.bands.empty());
  // From here a blank band is sent as well; this is the second of two, so the origin becomes the
  // end mark.
  state()->bAlwaysEmit = 1;
  EXPECT_TRUE(NextBand(&origin));
  EXPECT_EQ(dev.bands.size(), 1u);
  EXPECT_EQ(origin.x, -1);
  EXPECT_EQ(origin.y, -1);
}

TEST_F(BandLoop, TheHooksAnswerIsTheBandsAndBoundsAreEmptiedWhatever) {
  Rnd_SetupBands(state(), {800, 1000}, {800, 500}, 0, 0);
  POINTL origin{};
  StartBanding(&origin);
  DrawSomething();
  dev.bandResult = FALSE;
  EXPECT_FALSE(NextBand(&origin));
  // The failure is returned, yet the origin has moved on and the bounds are emptied; left greater
  // than right means empty.
  EXPECT_EQ(origin.y, 500);
  EXPECT_GT(state()->rclDrawn.left, state()->rclDrawn.right);
}

TEST_F(BandLoop, WithoutABandOutputFunctionADueBandFailsAndNothingIsCalled) {
  dev.pdev()->pfnPdlHook.dwHook17Result = nullptr;
  Rnd_SetupBands(state(), {800, 1000}, {800, 500}, 0, 0);
  POINTL origin{};
  StartBanding(&origin);
  DrawSomething();
  // The missing function fails the drawn band, but the loop still advances, so the next call is
  // already on the last band.
  EXPECT_FALSE(NextBand(&origin));
  // A blank band is not due, so it still succeeds.
  EXPECT_TRUE(NextBand(&origin));
  EXPECT_EQ(origin.y, -1);
}

TEST_F(BandLoop, TheLastBandClearsTheHalfTurn) {
  Rnd_SetupBands(state(), {800, 1000}, {800, 500}, 0, 0);
  // Set after the band setup. Neither band is drawn on, which shows that clearing depends on the
  // last band alone and not on output.
  state()->bHalfTurn = 1;
  POINTL origin{};
  StartBanding(&origin);
  NextBand(&origin);
  EXPECT_EQ(state()->bHalfTurn, 1);
  NextBand(&origin);
  EXPECT_EQ(state()->bHalfTurn, 0);
}

TEST_F(BandLoop, UnbandedSendEmitsThePageOnceAndResetsIt) {
  Rnd_SetupBands(state(), {800, 1000}, {800, 1000}, 0, 0);
  DrawSomething();
  state()->bHalfTurn = 1;
  EXPECT_TRUE(Rnd_SendUnbandedPage(dev.pdev(), dev.surface()));
  EXPECT_EQ(dev.bands.size(), 1u);
  EXPECT_EQ(state()->bHalfTurn, 0);
  EXPECT_GT(state()->rclDrawn.left, state()->rclDrawn.right);
}

TEST_F(BandLoop, BandStepFollowsARotation) {
  Rnd_SetupBands(state(), {1000, 1000}, {400, 300}, 0, 0);
  struct StepCase {
    LONG lRotation;
    POINTL first;
    POINTL step;
  };
  const StepCase cases[] = {
      {0, {0, 0}, {0, 300}}, {90, {600, 0}, {-400, 0}}, {180, {0, 700}, {0, -300}}, {270, {0, 0}, {400, 0}}};
  for (const StepCase& c : cases) {
    // The rotation is changed alone and the step recomputed, without a new setup. At 90 the bands
    // start at 1000 - 400 = 600 and step by -400; at 180 they start at 1000 - 300 = 700 and step
    // by -300.
    state()->band.lRotation = c.lRotation;
    Rnd_ComputeBandStep(state());
    EXPECT_EQ(state()->band.ptlFirst.x, c.first.x) << c.lRotation;
    EXPECT_EQ(state()->band.ptlFirst.y, c.first.y) << c.lRotation;
    EXPECT_EQ(state()->band.ptlStep.x, c.step.x) << c.lRotation;
    EXPECT_EQ(state()->band.ptlStep.y, c.step.y) << c.lRotation;
  }
}

TEST_F(BandLoop, PageRotationDecidesTheHalfTurn) {
  struct RotationCase {
    LONG lSurface;
    LONG lAngle;
    BOOL bResult;
    LONG bHalfTurn;  // after the call, from a flag of 0 (or 1 when refused from 1)
  };
  // An angle equal to the surface's gives no half turn and one 180 degrees away gives one, as with
  // 90 and 270. An angle of -1 asks for it on both surfaces tried here, and other differences are
  // refused.
  const RotationCase cases[] = {
      {0, 0, TRUE, 0},    {0, 180, TRUE, 1}, {90, 270, TRUE, 1}, {0, -1, TRUE, 1},  {270, -1, TRUE, 1},
      {0, 90, FALSE, 0},  {90, 0, FALSE, 0}, {0, 45, FALSE, 0},  {180, 180, TRUE, 0},
  };
  for (const RotationCase& c : cases) {
    state()->lSurfaceOrientation = c.lSurface;
    state()->bHalfTurn = 0;
    EXPECT_EQ(Rnd_SetPageRotation(dev.pdev(), c.lAngle), c.bResult) << c.lSurface << " " << c.lAngle;
    EXPECT_EQ(state()->bHalfTurn, c.bHalfTurn) << c.lSurface << " " << c.lAngle;
  }
  state()->bHalfTurn = 1;
  // The surface is still at 180 from the last case, so 90 is refused and the flag keeps its old
  // value.
  EXPECT_FALSE(Rnd_SetPageRotation(dev.pdev(), 90));
  EXPECT_EQ(state()->bHalfTurn, 1);
}

}  // namespace
