// The factory: the class each class bit chooses, the object the core reads word by word, and a
// refusal that leaves nothing behind.
#include <gtest/gtest.h>

#include "contracts/function_cast.h"
#include "contracts/device/renderer_entries.h"
#include "render/raster/renderer_factory.h"
#include "plat/errors.h"
#include "plat/heap.h"
#include "plat/kernel_control.h"
#include "plat/sync.h"
#include "render/raster/common_methods.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

using rastertest::kTestClass;
using rastertest::RasterDevice;
using rastertest::ScopedClass;

// One row for both tables below. The choice test compares id with what the flags select; the build
// test uses it to name the class that gets the test definition.
struct ClassCase {
  DWORD flMode;
  RendererClassId id;
};

// The rows with several class bits set fix the precedence: 0x200 beats 0x400, which beats 0x100,
// which beats 0x800. 0x40000000 only turns the 0x400 class into its sibling and chooses nothing by
// itself. 0x1000000 lies outside the mask 0x2F00000, so that row still records colour use.
TEST(RendererClassChoice, FirstRuleThatHoldsChoosesTheClass) {
  const ClassCase table[] = {
      {0x200 | 0x400 | 0x800 | 0x100, RND_CLASS_F},
      {0x400 | 0x100 | 0x800, RND_CLASS_D},
      {0x400 | 0x40000000, RND_CLASS_E},
      {0x100 | 0x11, RND_CLASS_C},
      {0x100 | 0x18, RND_CLASS_B},             // depth bit 8 records colour use
      {0x100 | 0x18 | 0x100000, RND_CLASS_C},  // unless one of 0x2F00000 is set
      {0x100 | 0x18 | 0x2000000, RND_CLASS_C},
      {0x100 | 0x18 | 0x1000000, RND_CLASS_B},
      {0x800 | 0x28, RND_CLASS_A},
      {0x800 | 0x100 | 0x11, RND_CLASS_C},
      {0x18, RND_CLASS_NONE},
      {0x40000000, RND_CLASS_NONE},
  };
  for (const ClassCase& c : table) EXPECT_EQ(Rnd_SelectClass(c.flMode), c.id) << std::hex << c.flMode;
}

TEST(RendererFactory, RefusesFlagsWithoutAClassOrABuiltClassLeavingNothing) {
  RasterDevice dev;
  ScopedClass noC(RND_CLASS_C, nullptr);
  // The first two values select no class at all. 0x111 does select class C, whose definition is
  // null for this test, so both kinds of refusal must look the same to the caller.
  for (DWORD flMode : {0x18u, 0x40000000u, 0x111u}) {
    SetLastError(0);
    EXPECT_FALSE(Rnd_CreateRenderer(dev.pdev(), flMode, 0)) << std::hex << flMode;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(dev.pdev()->pRenderer, nullptr);
    EXPECT_EQ(dev.LiveBlocks(), 0u);
  }
}

// 0x121 selects class C, which is present here, so the refusal comes from the later search for a
// module record: the key is the low seven bits, 0x21.
TEST(RendererFactory, RefusesModeFlagsWithoutAModuleRecord) {
  RasterDevice dev;
  ScopedClass cls(RND_CLASS_C, &kTestClass);
  SetLastError(0);
  // The test class has records for keys 0x18 and 0x28 only.
  EXPECT_FALSE(Rnd_CreateRenderer(dev.pdev(), 0x100 | 0x21, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(dev.pdev()->pRenderer, nullptr);
  EXPECT_EQ(dev.LiveBlocks(), 0u);
}

TEST(RendererFactory, BuildsEachClassBitIntoAnObjectTheCoreReadsBySlot) {
  // The class C row carries 0x200000, a bit of 0x2F00000. Without it depth 0x28 would select the
  // colour-use class, and the inner slot would not be expected to be null.
  const ClassCase table[] = {
      {0x200 | 0x28, RND_CLASS_F}, {0x400 | 0x28, RND_CLASS_D}, {0x400 | 0x40000028, RND_CLASS_E},
      {0x100 | 0x200028, RND_CLASS_C}, {0x800 | 0x18, RND_CLASS_A},
  };
  for (const ClassCase& c : table) {
    RasterDevice dev;
    ScopedClass cls(c.id, &kTestClass);
    ASSERT_TRUE(Rnd_CreateRenderer(dev.pdev(), c.flMode, 0)) << std::hex << c.flMode;
    RendererObject* object = Rnd_Object(dev.pdev());
    ASSERT_NE(object, nullptr);
    // Word n of the object is slot n: the core calls entry n as the object's n-th word.
    EXPECT_EQ(EntryAt(dev.pdev()->pRenderer, RND_SLOT_GET_PLANES), AsEntry(Rnd_GetPlanes));
    EXPECT_EQ(EntryAt(dev.pdev()->pRenderer, RDR_ENTRY_GET_BITS_PER_PIXEL), AsEntry(Rnd_GetBitsPerPixel));
    EXPECT_EQ(EntryAt(dev.pdev()->pRenderer, RND_SLOT_INNER), nullptr);
    const RendererStateHead* state = object->pState;
    ASSERT_NE(state, nullptr);
    // The drawn rectangle starts inverted, with the largest LONG at left and top and the smallest
    // at right and bottom. It is therefore empty, and a min/max union with a first rectangle
    // yields just that rectangle.
    EXPECT_EQ(state->rclDrawn.left, 0x7FFFFFFF);
    EXPECT_EQ(state->rclDrawn.top, 0x7FFFFFFF);
    EXPECT_EQ(state->rclDrawn.right, static_cast<LONG>(0x80000000u));
    EXPECT_EQ(state->rclDrawn.bottom, static_cast<LONG>(0x80000000u));
    EXPECT_EQ(state->bInvert, (c.flMode & 0x40000000) ? 1 : 0);
    // The record whose key matches the low seven bits was copied into the state.
    const WORD wBpp = (c.flMode & 0x7F) == 0x28 ? 24 : 8;
    EXPECT_EQ(state->record.wBitsPerPixel, wBpp);
    auto bpp = EntryAs<WORD (*)(PDEV*)>(EntryAt(dev.pdev()->pRenderer, RDR_ENTRY_GET_BITS_PER_PIXEL));
    EXPECT_EQ(bpp(dev.pdev()), wBpp);
    // The object is destroyed through its own slot, the way the core reaches it, and that entry
    // has to clear the device's pointer as well as free the blocks.
    auto destroy = EntryAs<void (*)(PDEV*)>(EntryAt(dev.pdev()->pRenderer, RDR_ENTRY_DESTROY));
    destroy(dev.pdev());
    EXPECT_EQ(dev.pdev()->pRenderer, nullptr);
    EXPECT_EQ(dev.LiveBlocks(), 0u);
  }
}

TEST(RendererFactory, AFailedAllocationLeavesNoRenderer) {
  // A build makes at least two allocations. Failing the second one shows that the first is given
  // back. The flags 0x228 have both a class and a record, so memory is the sole reason to refuse.
  for (ULONG failAt : {1u, 2u}) {
    RasterDevice dev;
    ScopedClass cls(RND_CLASS_F, &kTestClass);
    XlHeapFailNthAllocation(dev.pdev()->hHeap, failAt);
    SetLastError(0);
    EXPECT_FALSE(Rnd_CreateRenderer(dev.pdev(), 0x228, 0)) << failAt;
    XlHeapFailNthAllocation(dev.pdev()->hHeap, 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(dev.pdev()->pRenderer, nullptr);
    EXPECT_EQ(dev.LiveBlocks(), 0u);
  }
}

// 0x118 selects the colour-use class, which wraps an inner renderer. Having class C present is not
// enough when the wrapper itself has no definition.
TEST(RendererFactory, ColourUseClassNeedsItsWrapperBuilt) {
  RasterDevice dev;
  ScopedClass c(RND_CLASS_C, &kTestClass);
  ScopedClass b(RND_CLASS_B, nullptr);
  SetLastError(0);
  EXPECT_FALSE(Rnd_CreateRenderer(dev.pdev(), 0x118, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(dev.LiveBlocks(), 0u);
}

}  // namespace
