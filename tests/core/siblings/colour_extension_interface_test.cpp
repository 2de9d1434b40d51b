/*
 * Checks the colour extension object that a device hands out through SVC_QueryInterface: for which
 * output modes it exists, and what copying one object's state into another moves. Both tests set
 * the device up first, query it, and then call through the function table held inside the object.
 * The copy test fills the source object by hand, so state words, state buffer and extension bytes
 * can be compared separately. It ends on a driver heap block count, which fails if a buffer
 * outlives its object.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "core/colour/colour_extension_interface.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "plat/kernel_control.h"
#include "support/core/sibling_device.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {


// The result of the query call is dropped on purpose: object starts as null, so a refused query
// reaches the caller as null.
ColourExtensionObject* Query(SiblingDevice& device) {
  PVOID object = nullptr;
  SVC_QueryInterface(device.get(), QIF_COLOR_EXTENSION, &object);
  return static_cast<ColourExtensionObject*>(object);
}

const ColourExtensionEntries* Entries(const ColourExtensionObject* object) {
  return reinterpret_cast<const ColourExtensionEntries*>(object->apfnEntry);
}

TEST(ColourExtension, OnlyAJobOutputModeOfTwoHasTheSlot) {
  for (WORD mode : {0, 1, 2, 0x10}) {
    SCOPED_TRACE(mode);
    SiblingDevice device;
    device->wJobOutputMode = mode;
    device->wRenderPath = 1;
    ColourExtensionObject* object = Query(device);
    // Of the four modes tried only 2 passes this check; 0, 1 and 0x10 must give no object even
    // though the render path is the same.
    if (mode != CX_JOB_OUTPUT_MODE) {
      EXPECT_EQ(object, nullptr);
      continue;
    }
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->adwState[0], 1u) << "the raster path marks the first state word";
    const ColourExtensionEntries* e = Entries(object);
    EXPECT_FALSE(e->pfnEntry1(object, nullptr));
    EXPECT_EQ(e->pfnEntry5(object), 0);
    e->pfnRelease(object);
  }
}

// The state words and buffer move to the other device's slot, and so does the devmode's extension
// part, but only into a part that can hold it.
TEST(ColourExtension, CopyStateTakesTheStateAndTheExtensionPart) {
  struct Case {
    WORD mine, theirs;
    BOOL result;
    bool copied;
  };
  // 8 <- 6 copies six bytes into a larger part and 6 <- 6 fits exactly. 4 <- 6 has too little
  // room, and 8 <- 0 has room but nothing to take; both return FALSE.
  for (const Case c : {Case{8, 6, TRUE, true}, Case{6, 6, TRUE, true}, Case{4, 6, FALSE, false},
                       Case{8, 0, FALSE, false}}) {
    SCOPED_TRACE(testing::Message() << c.mine << " <- " << c.theirs);
    // Counted before the inner scope opens and compared after it closes, so the two devices are
    // gone as well by the time of the comparison.
    const SIZE_T blocks = XlHeapLiveBlocks(QIF_DriverHeap());
    {
      BYTE mySettings[8] = {};
      BYTE theirSettings[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      SiblingDevice mine, theirs;
      mine->wJobOutputMode = theirs->wJobOutputMode = CX_JOB_OUTPUT_MODE;
      mine.SetWord(DM_Id(DevmodeItem::ExtensionSize), c.mine);
      mine.SetPointer(DM_Id(DevmodeItem::ExtensionAddress), mySettings);
      theirs.SetWord(DM_Id(DevmodeItem::ExtensionSize), c.theirs);
      theirs.SetPointer(DM_Id(DevmodeItem::ExtensionAddress), theirSettings);
      ColourExtensionObject* a = Query(mine);
      ColourExtensionObject* b = Query(theirs);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      b->adwState[3] = 33;
      b->cbStateAllocated = 16;
      b->cbStateUsed = 5;
      // The buffer comes from the driver heap because releasing the object has to give it back
      // there.
      b->pbState = static_cast<BYTE*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, 16));
      ASSERT_NE(b->pbState, nullptr);
      std::memcpy(b->pbState, "state", 5);
      EXPECT_EQ(Entries(a)->pfnCopyState(a, b), c.result);
      // These checks run for the FALSE cases too: a refused extension part does not hold back the
      // state words or the buffer.
      EXPECT_EQ(a->adwState[3], 33u);
      ASSERT_NE(a->pbState, nullptr);
      EXPECT_NE(a->pbState, b->pbState) << "a copy of its own";
      EXPECT_EQ(std::memcmp(a->pbState, "state", 5), 0);
      EXPECT_EQ(a->cbStateUsed, 5u);
      EXPECT_EQ(a->cbStateAllocated, 16u);
      const BYTE untouched[8] = {};
      if (c.copied) {
        EXPECT_EQ(std::memcmp(mySettings, theirSettings, c.theirs), 0);
        EXPECT_EQ(std::memcmp(mySettings + c.theirs, untouched, sizeof(mySettings) - c.theirs), 0);
      } else {
        EXPECT_EQ(std::memcmp(mySettings, untouched, sizeof(mySettings)), 0);
      }
      CX_Release(a);
      CX_Release(b);
    }
    EXPECT_EQ(XlHeapLiveBlocks(QIF_DriverHeap()), blocks) << "both buffers are freed with their objects";
  }
}

}  // namespace
