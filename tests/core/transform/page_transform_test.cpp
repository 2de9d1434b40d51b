/*
 * Compares the mapping from page to device coordinates with expected values worked out by hand,
 * for quarter turns, mirroring, scaling and an offset. Most tests build a TransformedDevice, whose
 * constructor fills the capability block and runs the setup, and then map single values through
 * its transform. Tests that need a different setup, or none, fill a bare TestPdev and pair
 * XF_Create with XF_Destroy themselves. Because setup reads the capabilities, a value written
 * after it counts only once XF_ApplyOffset has run.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/transform/page_transform.h"
#include "tests/core/transform/transform_device.h"

namespace {

POINTL MapPoint(PageTransform* xf, POINTL p) {
  POINTL out{};
  // An ASSERT cannot be used in a function that returns a value, so a refused mapping is reported
  // here and the caller carries on with what out holds.
  EXPECT_TRUE(XF_Map(xf, &out, &p, XF_KIND_POINTL, XF_MATRIX_PAGE, nullptr));
  return out;
}

RECTL MapRect(PageTransform* xf, RECTL r) {
  RECTL out{};
  EXPECT_TRUE(XF_Map(xf, &out, &r, XF_KIND_RECTL, XF_MATRIX_PAGE, nullptr));
  return out;
}

// Compares edge by edge, so an inverted rectangle does not equal the same area with its corners
// put in order.
bool Same(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PageTransform, NeutralCapsLeaveTheTransformInactiveAndEveryKindCopies) {
  TestPdev pdev;
  ASSERT_TRUE(XF_Create(&pdev->pXform));
  EXPECT_EQ(XF_Setup(pdev.get()), 0);
  PageTransform* xf = &pdev->pXform->xf;
  EXPECT_EQ(xf->bActive, 0u);
  POINTL p = {-7, 12345};
  EXPECT_EQ(MapPoint(xf, p).x, -7);
  EXPECT_EQ(MapPoint(xf, p).y, 12345);
  // Left lies beyond right and top beyond bottom: an inactive transform must copy the corners, not
  // sort them.
  RECTL inverted = {30, 40, 10, 20};
  EXPECT_TRUE(Same(MapRect(xf, inverted), inverted));
  XF_Destroy(pdev->pXform);
  // The pdev outlives the transform until the end of the test, so it must not keep the stale
  // pointer.
  pdev->pXform = nullptr;
}

TEST(PageTransform, QuarterTurnMapsPointsAndRectanglesExactly) {
  TransformedDevice device(90, false, 1000, 2000);
  ASSERT_EQ(device.xf()->bActive, 1u);
  POINTL p = MapPoint(device.xf(), {10, 20});
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, 1990);
  // Corner (0, 0) goes to (0, 2000) and (100, 50) to (50, 1900); the edges are then ordered again,
  // which makes 1900 the top.
  EXPECT_TRUE(Same(MapRect(device.xf(), {0, 0, 100, 50}), {0, 1900, 50, 2000}));
  // 28.4 points turn the same way without rounding.
  POINTFIX fx = {10 * 16 + 3, 20 * 16 + 5}, out{};
  XF_Map(device.xf(), &out, &fx, XF_KIND_POINTFIX, XF_MATRIX_PAGE, nullptr);
  EXPECT_EQ(out.x, 20 * 16 + 5);
  EXPECT_EQ(out.y, 2000 * 16 - (10 * 16 + 3));
}

TEST(PageTransform, EveryTurnAndMirrorAgreesWithThePlainFormula) {
  struct Case {
    DWORD angle;
    bool mirror;
    LONG x, y;  // expected image of (10, 20) on a 1000 x 2000 page
  };
  // A half turn gives (1000 - x, 2000 - y) and 270 degrees gives (1000 - y, x). Mirroring flips
  // the device x at 0 and 180 degrees but the device y at 90 and 270: the point (20, 1990) becomes
  // (20, 10).
  const Case cases[] = {
      {0, false, 10, 20},    {90, false, 20, 1990},  {180, false, 990, 1980}, {270, false, 980, 10},
      {0, true, 990, 20},    {90, true, 20, 10},     {180, true, 10, 1980},   {270, true, 980, 1990},
  };
  for (const Case& c : cases) {
    TransformedDevice device(c.angle, c.mirror, 1000, 2000);
    POINTL p = MapPoint(device.xf(), {10, 20});
    EXPECT_EQ(p.x, c.x) << c.angle << " mirror " << c.mirror;
    EXPECT_EQ(p.y, c.y) << c.angle << " mirror " << c.mirror;
  }
}

TEST(PageTransform, MirrorWorksInTheExactAndTheGeneralForm) {
  TransformedDevice exact(0, true, 1000, 2000);
  // The point is scaled first and then mirrored against the unscaled width: x is 1000 - 2 * 10 =
  // 980 and y is 2 * 20 = 40.
  TransformedDevice general(0, true, 1000, 2000, 200.0f);
  POINTL a = MapPoint(exact.xf(), {10, 20});
  POINTL b = MapPoint(general.xf(), {10, 20});
  EXPECT_EQ(a.x, 990);
  EXPECT_EQ(a.y, 20);
  EXPECT_EQ(b.x, 980);
  EXPECT_EQ(b.y, 40);
  // The next float above 100 already scales: the general form rounds up.
  TransformedDevice barely(0, true, 1000, 2000, 100.00000762939453f);
  EXPECT_TRUE(XF_IsScaled(barely.xf()->eScale));
  EXPECT_EQ(MapPoint(barely.xf(), {10, 20}).y, 21);
}

TEST(PageTransform, FloatToFixKeepsSmallFractionsAsOneSixteenth) {
  // In sixteenths, -2.3 is -36.8 and becomes -37. 0.01 is only 0.16 of a sixteenth, which rounding
  // to nearest would lose, yet it must come out as 1; a true zero stays zero.
  EXPECT_EQ(XF_FloatToFix(-2.3f), -37);
  EXPECT_EQ(XF_FloatToFix(0.01f), 1);
  EXPECT_EQ(XF_FloatToFix(0.0f), 0);
  EXPECT_EQ(XF_FloatToFix(3.5f), 56);
}

TEST(PageTransform, LengthsRoundUpAndSizesOnlyExchange) {
  struct Case {
    FLOAT scale;
    LONG in, out;
  };
  // 3 at 50 percent is 1.5 and becomes 2, and 3 at 33 percent is 0.99 and becomes 1.
  for (const Case& c : {Case{50.0f, 3, 2}, Case{33.0f, 3, 1}, Case{200.0f, 3, 6}}) {
    TransformedDevice device(0, false, 1000, 2000, c.scale);
    LONG out = 0;
    XF_ScaleLong(device.xf(), &out, &c.in);
    EXPECT_EQ(out, c.out) << c.scale;
  }
  // The 200 percent scale must show in the float width below but not in the size, whose two sides
  // just change places.
  TransformedDevice turned(270, false, 1000, 2000, 200.0f);
  SIZEL size = {300, 200}, mapped{};
  XF_Map(turned.xf(), &mapped, &size, XF_KIND_SIZEL, XF_MATRIX_PAGE, nullptr);
  EXPECT_EQ(mapped.cx, 200);
  EXPECT_EQ(mapped.cy, 300);
  FLOAT width = 2.5f, wide = 0;
  XF_ScaleFloat(turned.xf(), &wide, &width);
  EXPECT_FLOAT_EQ(wide, 5.0f);
}

TEST(PageTransform, InvertedRectangleStaysInvertedWhenScaledAndTurned) {
  TransformedDevice device(180, false, 1000, 2000, 50.0f);
  // Mapped edge by edge, left 100 would go to 950 and right 20 to 990, which would undo the
  // inversion. The result must still have left beyond right, while top and bottom stay in order.
  RECTL out = MapRect(device.xf(), {100, 10, 20, 80});
  EXPECT_GT(out.left, out.right);
  EXPECT_LT(out.top, out.bottom);
}

TEST(PageTransform, ScaleGoesToTheTransformOrToGdiInfoByItsMode) {
  {
    // With no scale flag set, the 150 percent in the capability block is ignored.
    TransformedDevice none(0, false, 1000, 2000, 150.0f, 0);
    EXPECT_FLOAT_EQ(none.xf()->eScale, 100.0f);
  }
  {
    TestPdev pdev;
    pdev->Caps[PDEV_CAPS_PAGE_WIDTH] = 1000;
    pdev->Caps[PDEV_CAPS_SCALE_FLAGS] = XF_ENLARGE_GDIINFO;
    const FLOAT scale = 150.0f;
    // The capability holds the bits of the float; a plain assignment would store the integer 150
    // instead.
    std::memcpy(&pdev->Caps[PDEV_CAPS_SCALE], &scale, sizeof(scale));
    pdev->GdiInfo.ulHorzRes = 1000;
    pdev->GdiInfo.ulLogPixelsX = 600;
    ASSERT_TRUE(XF_Create(&pdev->pXform));
    XF_Setup(pdev.get());
    // The enlargement goes into the GDI information, 1000 to 1500 and 600 to 900, so the transform
    // has to stay at 100 or the page would be scaled twice.
    EXPECT_FLOAT_EQ(pdev->pXform->xf.eScale, 100.0f);
    EXPECT_EQ(pdev->GdiInfo.ulHorzRes, 1500u);
    EXPECT_EQ(pdev->GdiInfo.ulPanningHorzRes, 1500u);
    EXPECT_EQ(pdev->GdiInfo.ulLogPixelsX, 900u);
    XF_Destroy(pdev->pXform);
    pdev->pXform = nullptr;
  }
}

TEST(PageTransform, OffsetIsTurnedAndReReadAtPageStart) {
  TransformedDevice device(90, false, 1000, 2000);
  // Setup has already run in the constructor, so these values can reach the mapping only if
  // XF_ApplyOffset reads the capabilities again.
  device.pdev->Caps[PDEV_CAPS_OFFSET_X] = 5;
  device.pdev->Caps[PDEV_CAPS_OFFSET_Y] = 7;
  ASSERT_TRUE(XF_ApplyOffset(device.pdev.get()));
  POINTL p = MapPoint(device.xf(), {10, 20});
  // The offset (5, 7) turned by 90 degrees is (7, -5).
  EXPECT_EQ(p.x, 20 + 7);
  EXPECT_EQ(p.y, 1990 - 5);
}

// A device whose transform was never set up (its GDI information went to an attached DDI filter
// module instead) keeps it inactive at every page start: switched on with nothing set, every
// point would map to the origin and the page would print blank.
TEST(PageTransform, PageStartLeavesATransformThatWasNeverSetUpInactive) {
  TestPdev pdev;
  pdev->Caps[PDEV_CAPS_FLCAPS2] = PDEV_FLCAPS2_PAGE_TRANSFORM;
  pdev->Caps[PDEV_CAPS_ORIENTATION] = 1;
  // The capabilities ask for a quarter turn, so it is the missing XF_Setup, not a neutral setting,
  // that must keep the transform off.
  XF_Create(&pdev->pXform);
  EXPECT_FALSE(XF_ApplyOffset(pdev.get()));
  EXPECT_EQ(pdev->pXform->xf.bActive, 0u);
  POINTL p = MapPoint(&pdev->pXform->xf, {10, 20});
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  XF_Destroy(pdev->pXform);
  pdev->pXform = nullptr;
}

TEST(PageTransform, MapRefusesUnknownKindsAndMatrices) {
  TransformedDevice device(90, false, 1000, 2000);
  // The 9s show whether a refused call wrote to its output.
  POINTL p = {1, 2}, out = {9, 9};
  EXPECT_FALSE(XF_Map(device.xf(), &out, &p, XF_KIND_POINTL, 3, nullptr));
  EXPECT_EQ(out.x, 9);
  EXPECT_FALSE(XF_Map(device.xf(), &out, &p, 9, XF_MATRIX_PAGE, nullptr));
  EXPECT_FALSE(XF_MapArray(device.pdev.get(), &out, &p, 1, 9, nullptr));
  // A null destination counts as success, unlike an unknown kind.
  EXPECT_TRUE(XF_MapArray(device.pdev.get(), nullptr, &p, 1, XF_KIND_POINTL, nullptr));
}

}  // namespace
