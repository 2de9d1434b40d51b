// A device whose PDL module asks for the page transform, enabled and driven through the driver's
// DDI table: the page is turned at enable, every page start re-reads the offset, and the drawing
// slots see device coordinates.
#include <gtest/gtest.h>

#include <cstring>

#include "contracts/function_cast.h"
#include "core/transform/page_transform.h"
#include "contracts/device/pdev.h"
#include "core/transform/transform_block.h"
#include "core/transform/wrapped_objects.h"
#include "plat/spooler.h"
#include "support/session/scripted_pdl.h"
#include "support/session/session_host.h"

namespace {

constexpr LONG kPageWidth = 4800;
constexpr LONG kPageHeight = 6800;

BOOL TurnedCaps(PDEV*, ULONG, DWORD* caps) {
  caps[PDEV_CAPS_FLCAPS2] = PDEV_FLCAPS2_PAGE_TRANSFORM;
  caps[PDEV_CAPS_ORIENTATION] = 1;  // a quarter turn
  caps[PDEV_CAPS_PAGE_WIDTH] = kPageWidth;
  caps[PDEV_CAPS_PAGE_HEIGHT] = kPageHeight;
  return TRUE;
}

RECTL g_slotRect;
bool g_slotWrapped;
BOOL RecordingBitBlt(PDEV*, SURFOBJ* pso, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* prcl, POINTL*, POINTL*,
                     BRUSHOBJ*, POINTL*, ROP4) {
  g_slotWrapped = XF_HeaderOf(pso) != nullptr;
  g_slotRect = *prcl;
  return TRUE;
}

TEST(PageTransformSession, TurnedDeviceDrawsInDeviceCoordinatesThroughTheDdiTable) {
  ScriptedPdl script;
  script.module.lifecycle[PDL_GET_CAPS_BLOCK] = AsEntry(TurnedCaps);
  script.module.Install();
  SessionHost host;
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr);
  ASSERT_EQ(pdev->bXformMode, 1u);
  const PageTransform& xf = pdev->pXform->xf;
  EXPECT_EQ(xf.bActive, 1u);
  EXPECT_EQ(xf.ulAngle, 90u);
  // A quarter turn shows GDI the other orientation: the current devmode is the merged copy.
  EXPECT_EQ(pdev->pDevmode, pdev->pXformWork);
  EXPECT_NE(static_cast<const DEVMODEW*>(pdev->pDevmode)->dmOrientation,
            static_cast<const DEVMODEW*>(pdev->pDevmodeEnabled)->dmOrientation);
  ASSERT_NE(host.EnableSurface(), nullptr);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  pdev->Caps[PDEV_CAPS_OFFSET_X] = 3;  // as the offset service would set it
  ASSERT_TRUE(host.StartPage());
  pdev->slots.apfnSlot[2] = AsEntry(&RecordingBitBlt);
  pdev->slots.apfnSlot[3] = AsEntry(&RecordingBitBlt);
  auto bitBlt = host.Ddi<BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                  BRUSHOBJ*, POINTL*, ROP4)>(INDEX_DrvBitBlt);
  ASSERT_NE(bitBlt, nullptr);
  RECTL rcl = {10, 20, 110, 70};
  ASSERT_TRUE(bitBlt(host.Surface(), nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, nullptr, nullptr,
                     0xF0F0));
  EXPECT_TRUE(g_slotWrapped);
  // (x, y) -> (y, height - x), shifted by the offset (3, 0) turned to (0, -3).
  EXPECT_EQ(g_slotRect.left, 20);
  EXPECT_EQ(g_slotRect.right, 70);
  EXPECT_EQ(g_slotRect.top, kPageHeight - 110 - 3);
  EXPECT_EQ(g_slotRect.bottom, kPageHeight - 10 - 3);
  ASSERT_TRUE(host.SendPage());
  ASSERT_TRUE(host.EndDoc());
  EXPECT_TRUE(host.EndSpoolerJob());
  host.DisableSurface();
  host.DisablePdev();
}

}  // namespace
