// The driver's own slot sources through the core's loader: the PDL module's path hooks hand the
// call to the vector path through the default handlers.
#include <gtest/gtest.h>

#include "contracts/function_cast.h"
#include "render/rendering_interface.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "plat/engine_builders.h"
#include "tests/render/vector/vec_test_device.h"
#include "core/device/slot_loading.h"

namespace {

TEST(DriverSlotSources, ModulePathHooksReachTheVectorPathThroughTheDefaults) {
  vectest::VecDevice d;
  PDEV* pdev = d.pdev();
  for (PFN& slot : pdev->slots.apfnSlot) slot = nullptr;
  SVC_LoadSlotTablesFrom(pdev, SVC_DriverSlotSources());
  EXPECT_EQ(pdev->slots.apfnSlot[GFX_STROKEPATH], AsEntry(&PDL_StrokePath));
  EXPECT_EQ(pdev->slots.apfnSlot[GFX_BITBLT], AsEntry(&Vec_BitBlt));
  PATHOBJ* ppo = vectest::PathFromPixels({{0, 0}, {40, 40}}, false);
  BRUSHOBJ* black = EngBld_SolidBrush(0);
  LINEATTRS la{};
  la.iJoin = JOIN_MITER;
  la.elWidth.l = 1;
  using PFN_Stroke = BOOL (*)(PDEV*, SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
  ASSERT_TRUE(Vec_Slot<PFN_Stroke>(pdev, GFX_STROKEPATH)(pdev, nullptr, ppo, nullptr, nullptr, black, nullptr, &la,
                                                         0x0D0D));
  EXPECT_EQ(d.Take().count("PaintPath"), 1u);
  // Without a default handler the hook has nothing to hand the call to.
  pdev->services.apfnDefault[GFX_STROKEPATH] = nullptr;
  EXPECT_FALSE(PDL_StrokePath(pdev, nullptr, ppo, nullptr, nullptr, black, nullptr, &la, 0x0D0D));
  EngBld_DeleteBrush(black);
  EngDeletePath(ppo);
}

}  // namespace
