// Enable, reset and disable of a device's model profile: every class built, heap failure at each
// allocation, level variants, the copy on a reset and an unknown model id.
#include <gtest/gtest.h>

#include <cstring>

#include "model/profiles/class_catalogue.h"
#include "model/profiles/model_profile.h"
#include "model/profiles/op_bindings.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "support/profiles/fake_profile_device.h"

namespace {

using profiles_test::FakeDevice;

// Last error and the recorded events outlive a single test, so both are cleared before each one.
// The unknown-model test expects exactly one event and would fail on one left behind by an earlier
// test.
class ProfileLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLastError(0);
    XlClearRecordedEvents();
  }
};

// The call fills n and returns the catalogue's own pointer array. Only the pointers are copied
// into the vector, so the descriptions still belong to the catalogue and must not be freed or
// changed through it.
std::vector<const ModelClassDescription*> AllClasses() {
  size_t n = 0;
  const ModelClassDescription* const* all = PRF_AllClassDescriptions(&n);
  return {all, all + n};
}

// What a complete build of the class must hold, whatever the device level.
void ExpectBuilt(const FakeDevice& dev, const ModelClassDescription& d) {
  // ASSERT macros return from the function they stand in, so this helper has to return void, and a
  // fatal failure ends the helper but not the test that called it.
  const ModelProfile& p = dev.profile;
  ASSERT_NE(p.general, nullptr);
  ASSERT_NE(p.ops, nullptr);
  // Sizes in the profile are in bytes while the catalogue counts entries, so each count is
  // multiplied by its record size. They are checked before the contents because the same sizes
  // then serve as the memcmp lengths.
  EXPECT_EQ(p.paperSizeMapSize, d.paperSizeCount * sizeof(PaperSizeEntry));
  EXPECT_EQ(p.paperSourceMapSize, d.paperSourceCount * sizeof(PaperSourceEntry));
  EXPECT_EQ(p.printableAreaTableSize, d.printableAreaCount * sizeof(PrintableAreaRecord));
  EXPECT_EQ(std::memcmp(p.paperSizeMap, d.paperSizes, p.paperSizeMapSize), 0);
  EXPECT_EQ(std::memcmp(p.paperSourceMap, d.paperSources, p.paperSourceMapSize), 0);
  EXPECT_EQ(std::memcmp(p.printableAreaTable, d.printableAreas, p.printableAreaTableSize), 0);
  // A form table is optional. A class without one must give a null pointer together with a size of
  // zero, so that a scan bounded by the size has nothing to read.
  if (d.forms) {
    EXPECT_EQ(p.formTableSize, d.formCount * sizeof(FormEntry));
    EXPECT_EQ(std::memcmp(p.formTable, d.forms, p.formTableSize), 0);
  } else {
    EXPECT_EQ(p.formTable, nullptr);
    EXPECT_EQ(p.formTableSize, 0u);
  }
}

TEST_F(ProfileLifecycle, EveryClassBuildsFromItsModelId) {
  for (const ModelClassDescription* d : AllClasses()) {
    SCOPED_TRACE(d->modelClass);
    FakeDevice dev;
    dev.view.modelId = d->modelIds[0];
    // Level 1 keeps the later checks simple: the flags and the media types must equal the plain
    // description, and only the older-ops rule can choose the patched entry table.
    dev.SetDeviceLevel(1);
    ASSERT_EQ(PRF_InitModelProfile(dev.pdev()), 1u);
    ExpectBuilt(dev, *d);
    const ModelOpsTemplates* t = PRF_OpsTemplates(d);
    const bool patched = d->level.rule == kLevelRuleOlderOpsAtOrBelow;  // level 1 takes the older set
    EXPECT_EQ(std::memcmp(dev.profile.ops, patched ? &t->patched : &t->base, sizeof(ModelOpsTable)), 0);
    EXPECT_EQ(dev.profile.mediaTypeMap != nullptr, d->mediaTypes != nullptr);
    EXPECT_EQ(dev.profile.general->flags, d->general->flags);
    PRF_FreeModelProfile(dev.pdev());
    EXPECT_TRUE(dev.heap.live.empty());
    EXPECT_FALSE(dev.heap.freedUnknown);
    // Freeing must also reset the pointers in the profile, so that a freed profile reads as one
    // that was not built.
    EXPECT_EQ(dev.profile.general, nullptr);
    EXPECT_EQ(dev.profile.mediaTypeMap, nullptr);
  }
}

TEST_F(ProfileLifecycle, HeapFailureAtEachAllocationLeavesNoLeak) {
  for (const ModelClassDescription* d : AllClasses()) {
    // Level 1 stays below the level variants and level 7 reaches those checked in LevelVariants. A
    // variant can add a media type map and with it one more allocation, so both build paths need
    // their own failure run.
    for (SHORT level : {SHORT(1), SHORT(7)}) {
      FakeDevice probe;
      probe.view.modelId = d->modelIds[0];
      probe.SetDeviceLevel(level);
      ASSERT_EQ(PRF_InitModelProfile(probe.pdev()), 1u);
      // A clean build gives the number of allocations, which is the upper bound for failAt. It is
      // measured again for each class and level because the number of tables differs.
      const int allocations = probe.heap.allocations;
      PRF_FreeModelProfile(probe.pdev());
      for (int failAt = 1; failAt <= allocations; ++failAt) {
        SCOPED_TRACE(testing::Message() << "class " << d->modelClass << " level " << level << " fail " << failAt);
        FakeDevice dev;
        dev.view.modelId = d->modelIds[0];
        dev.SetDeviceLevel(level);
        dev.heap.failAt = failAt;
        EXPECT_EQ(PRF_InitModelProfile(dev.pdev()), 0u);
        // A failed build does not roll back. With failAt 3, the two blocks made before it are
        // still live, and nothing is allocated after the failure. The caller must therefore free
        // the profile even when the build returns 0.
        EXPECT_EQ(static_cast<int>(dev.heap.live.size()), failAt - 1);
        PRF_FreeModelProfile(dev.pdev());
        EXPECT_TRUE(dev.heap.live.empty());
        EXPECT_FALSE(dev.heap.freedUnknown);
      }
    }
  }
}

TEST_F(ProfileLifecycle, FailedThirdAllocationKeepsWhatWasMade) {
  FakeDevice dev;
  dev.view.modelId = 2064;  // class 58
  // The build order shows here: the general block comes first, the paper size map second and the
  // printable area table third. Failing the third leaves the first two set and all the later
  // pointers checked below null.
  dev.heap.failAt = 3;
  EXPECT_EQ(PRF_InitModelProfile(dev.pdev()), 0u);
  EXPECT_NE(dev.profile.general, nullptr);
  EXPECT_NE(dev.profile.paperSizeMap, nullptr);
  // The size goes with the table that was made: 11 entries, stored as bytes.
  EXPECT_EQ(dev.profile.paperSizeMapSize, 11 * sizeof(PaperSizeEntry));
  EXPECT_EQ(dev.profile.printableAreaTable, nullptr);
  EXPECT_EQ(dev.profile.paperSourceMap, nullptr);
  EXPECT_EQ(dev.profile.ops, nullptr);
  PRF_FreeModelProfile(dev.pdev());
  EXPECT_TRUE(dev.heap.live.empty());
}

TEST_F(ProfileLifecycle, UnknownModelIdFailsWithErrorAndEvent) {
  FakeDevice dev;
  dev.view.modelId = 1014;
  EXPECT_EQ(PRF_InitModelProfile(dev.pdev()), 0u);
  EXPECT_EQ(GetLastError(), kErrorUnknownModel);
  const std::vector<XlRecordedEvent> events = XlRecordedEvents();
  // The count is asserted, not just expected, because the next lines index the first event. The
  // same holds for its strings.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, EVENTLOG_ERROR_TYPE);
  ASSERT_EQ(events[0].strings.size(), 1u);
  EXPECT_NE(events[0].strings[0].find(u"1014"), std::u16string::npos);
  EXPECT_EQ(dev.profile.general, nullptr);
  // No allocation was even tried, so the model id is looked up before the heap is touched and an
  // unknown id leaves nothing to free.
  EXPECT_EQ(dev.heap.attempts, 0);
}

MopProc Entry(const FakeDevice& dev, int e) { return dev.profile.ops->entry[e]; }
// Finds the procedure that the binding list gives for a variant name and an entry index, or null
// when there is no such pair. Tests compare it with Entry, which reads the same index from a built
// table and so needs a successful build.
MopProc Bound(const char* variant, int e) {
  const MopBinding* b = PRF_FindBinding(variant, e);
  return b ? b->proc : nullptr;
}

TEST_F(ProfileLifecycle, LevelVariants) {
  const ModelClassDescription& c60 = *PRF_FindClassDescription(60);
  const ModelClassDescription& c63 = *PRF_FindClassDescription(63);
  struct Case {
    DWORD modelId;
    SHORT level;
    bool variant;
    DWORD flags;
    DWORD mediaTypes;
  };
  // Cases come in pairs on the two sides of a class's level limit: 1 and 2 for models 2072 and
  // 2079, 6 and 7 for 2081. Crossing the limit adds the flag bit 0x20, as in 0x3D9 becoming 0x3F9,
  // and brings a media type map of 11 or 14 entries.
  const Case cases[] = {
      {2072, 1, false, 0x3D9, 0}, {2072, 2, true, 0x3F9, 11}, {2081, 6, false, 0x200, 0},
      {2081, 7, true, 0x220, 14}, {2079, 1, false, 0x208, 0}, {2079, 2, true, 0x228, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.modelId << " level " << c.level);
    FakeDevice dev;
    dev.view.modelId = c.modelId;
    dev.SetDeviceLevel(c.level);
    ASSERT_EQ(PRF_InitModelProfile(dev.pdev()), 1u);
    EXPECT_EQ(dev.profile.general->flags, c.flags);
    EXPECT_EQ(dev.profile.mediaTypeMapSize, c.mediaTypes * sizeof(MediaTypeEntry));
    // These classes have no media types below their limit, so the map must be null there and not
    // merely empty.
    EXPECT_EQ(dev.profile.mediaTypeMap != nullptr, c.variant);
    const ModelClassDescription* d = PRF_FindClassDescription(PRF_LookupModelClass(nullptr, c.modelId));
    const ModelOpsTemplates* t = PRF_OpsTemplates(d);
    // Here the patched table belongs to the higher levels. Class 55 works the other way round and
    // takes it at the lower ones, so the direction has to come from the rule in the description.
    EXPECT_EQ(std::memcmp(dev.profile.ops, c.variant ? &t->patched : &t->base, sizeof(ModelOpsTable)), 0);
  }
  // The variant map of class 63 is the class-55 one; class 60's lacks media type 7.
  EXPECT_EQ(c63.level.mediaTypes[8].MediaTypeId, 7);
  EXPECT_EQ(c63.level.mediaTypes[8].MediumCode, 42);
  for (DWORD i = 0; i < c60.level.mediaTypeCount; ++i) EXPECT_NE(c60.level.mediaTypes[i].MediaTypeId, 7);
}

TEST_F(ProfileLifecycle, Class55DeviceLevelChoosesTheEntrySet) {
  FakeDevice older;
  older.view.modelId = 2047;
  // Levels 4 and 5 lie on the two sides of the class 55 limit: 4 still gets the patched entries
  // and 5 gets the base ones.
  older.SetDeviceLevel(4);
  ASSERT_EQ(PRF_InitModelProfile(older.pdev()), 1u);
  FakeDevice newer;
  newer.view.modelId = 2047;
  newer.SetDeviceLevel(5);
  ASSERT_EQ(PRF_InitModelProfile(newer.pdev()), 1u);
  const ModelOpsTemplates* t = PRF_OpsTemplates(PRF_FindClassDescription(55));
  EXPECT_EQ(std::memcmp(older.profile.ops, &t->patched, sizeof(ModelOpsTable)), 0);
  EXPECT_EQ(std::memcmp(newer.profile.ops, &t->base, sizeof(ModelOpsTable)), 0);
  // Entry 102 is built and not touched by the level.
  EXPECT_NE(Entry(older, MOPE_MOP_HasSpineImage), nullptr);
  EXPECT_EQ(Entry(older, MOPE_MOP_HasSpineImage), Entry(newer, MOPE_MOP_HasSpineImage));
  // Looks the entry up by its variant name, which ties the built table to the binding list and not
  // only to the template it was copied from.
  EXPECT_EQ(Entry(newer, MOPE_MOP_IsFormMatchSource), Bound("MOP_IsFormMatchSource_C55", MOPE_MOP_IsFormMatchSource));
}

TEST_F(ProfileLifecycle, TwoDevicesHoldIndependentCopies) {
  FakeDevice a, b;
  a.view.modelId = b.view.modelId = 2076;
  ASSERT_EQ(PRF_InitModelProfile(a.pdev()), 1u);
  ASSERT_EQ(PRF_InitModelProfile(b.pdev()), 1u);
  EXPECT_NE(a.profile.printableAreaTable, b.profile.printableAreaTable);
  // Writes 999 into one device's table. The other device and the shared catalogue must still read
  // 118, which holds only if each build copies the records and does not point into the catalogue.
  a.profile.printableAreaTable[0].TopMargin = 999;
  EXPECT_EQ(b.profile.printableAreaTable[0].TopMargin, 118);
  EXPECT_EQ(PRF_FindClassDescription(61)->printableAreas[0].TopMargin, 118);
}

TEST_F(ProfileLifecycle, ResetCopiesAllButTheMediaTypeMap) {
  FakeDevice oldDev, newDev;
  oldDev.view.modelId = newDev.view.modelId = 2072;  // class 60
  // The levels differ on purpose. The old device has flags 0x3F9 and a media type map, the new one
  // 0x3D9 and no map, so the checks can tell what was copied from what was kept.
  oldDev.SetDeviceLevel(2);
  newDev.SetDeviceLevel(1);
  ASSERT_EQ(PRF_InitModelProfile(oldDev.pdev()), 1u);
  ASSERT_EQ(PRF_InitModelProfile(newDev.pdev()), 1u);
  ASSERT_TRUE(PRF_CopyProfileOnReset(oldDev.pdev(), newDev.pdev()));
  EXPECT_EQ(newDev.profile.general->flags, 0x3F9u);
  EXPECT_EQ(std::memcmp(newDev.profile.ops, oldDev.profile.ops, sizeof(ModelOpsTable)), 0);
  EXPECT_EQ(newDev.profile.formTableSize, oldDev.profile.formTableSize);
  EXPECT_EQ(newDev.profile.mediaTypeMap, nullptr) << "the new device keeps its own (none at level 1)";
  // The copy must come from the new device's own heap. Otherwise freeing the old device first, as
  // done below, would leave the new one with dangling pointers.
  EXPECT_TRUE(newDev.heap.live.count(newDev.profile.general));
  // Six blocks are the general block, paper sizes, printable areas, paper sources, forms and the
  // entry table. Had the replaced ones been kept, twelve would be live.
  EXPECT_EQ(static_cast<int>(newDev.heap.live.size()), 6);  // superseded blocks were released
  PRF_FreeModelProfile(oldDev.pdev());
  PRF_FreeModelProfile(newDev.pdev());
  EXPECT_TRUE(oldDev.heap.live.empty());
  EXPECT_TRUE(newDev.heap.live.empty());
}

TEST_F(ProfileLifecycle, ResetWithoutFormTableAndFailureAtEachCopy) {
  for (DWORD modelId : {2003u, 2047u}) {  // class 7 has no form table, class 55 has every table
    FakeDevice probe, probeNew;
    probe.view.modelId = probeNew.view.modelId = modelId;
    ASSERT_EQ(PRF_InitModelProfile(probe.pdev()), 1u);
    ASSERT_EQ(PRF_InitModelProfile(probeNew.pdev()), 1u);
    const int before = probeNew.heap.attempts;
    ASSERT_TRUE(PRF_CopyProfileOnReset(probe.pdev(), probeNew.pdev()));
    // The attempt counter runs on from the build, so the difference counts the copies alone: six
    // with a form table, five without. The media type map is not copied and adds none.
    const int copies = probeNew.heap.attempts - before;
    EXPECT_EQ(copies, modelId == 2003 ? 5 : 6);
    if (modelId == 2003) {
      EXPECT_EQ(probeNew.profile.formTable, nullptr);
    }
    for (int k = 1; k <= copies; ++k) {
      SCOPED_TRACE(testing::Message() << modelId << " failing copy " << k);
      FakeDevice oldDev, newDev;
      oldDev.view.modelId = newDev.view.modelId = modelId;
      ASSERT_EQ(PRF_InitModelProfile(oldDev.pdev()), 1u);
      ASSERT_EQ(PRF_InitModelProfile(newDev.pdev()), 1u);
      // A shallow snapshot: it holds the pointers and sizes, not the tables, and must not be
      // freed.
      const ModelProfile own = newDev.profile;
      // failAt counts from the device's first attempt, so the build's attempts are added. After a
      // build with 7 attempts, k = 2 fails attempt 9, the second copy.
      newDev.heap.failAt = newDev.heap.attempts + k;
      EXPECT_FALSE(PRF_CopyProfileOnReset(oldDev.pdev(), newDev.pdev()));
      const ModelProfile& now = newDev.profile;
      // The reset is all or nothing. Pointers are compared, not contents, so the old blocks may be
      // given up only once every copy has succeeded.
      EXPECT_TRUE(own.general == now.general && own.paperSizeMap == now.paperSizeMap &&
                  own.printableAreaTable == now.printableAreaTable && own.paperSourceMap == now.paperSourceMap &&
                  own.formTable == now.formTable && own.ops == now.ops && own.mediaTypeMap == now.mediaTypeMap &&
                  own.formTableSize == now.formTableSize)
          << "the new device keeps its own profile";
      PRF_FreeModelProfile(newDev.pdev());
      PRF_FreeModelProfile(oldDev.pdev());
      // Also shows that the failed reset released the k - 1 copies it had already made, since no
      // profile pointer leads to them.
      EXPECT_TRUE(newDev.heap.live.empty());
      EXPECT_TRUE(oldDev.heap.live.empty());
    }
  }
}

TEST_F(ProfileLifecycle, SameProfileForBothModelIdsOfAClass) {
  FakeDevice a, b;
  a.view.modelId = 2012;
  b.view.modelId = 2024;
  ASSERT_EQ(PRF_InitModelProfile(a.pdev()), 1u);
  ASSERT_EQ(PRF_InitModelProfile(b.pdev()), 1u);
  // Both ids lead to the same class description, so the blocks must agree byte for byte and may
  // hold nothing that depends on the id itself.
  EXPECT_EQ(std::memcmp(a.profile.general, b.profile.general, sizeof(ModelGeneralBlock)), 0);
  EXPECT_EQ(std::memcmp(a.profile.ops, b.profile.ops, sizeof(ModelOpsTable)), 0);
  EXPECT_EQ(a.profile.paperSizeMapSize, b.profile.paperSizeMapSize);
}

// A heap interface object like the one at the head of the PDL module state.
PVOID TestInterfaceAlloc(HeapInterface* self, DWORD flags, SIZE_T cb) { return HeapAlloc(self->hHeap, flags, cb); }
// Both callbacks take the heap handle from the object they are called on, so a block is returned
// to the heap it came from as long as the same object is used for both calls.
BOOL TestInterfaceFree(HeapInterface* self, PVOID pv) { return HeapFree(self->hHeap, 0, pv); }

TEST_F(ProfileLifecycle, BuildsThroughTheHeapInterfaceObject) {
  HeapInterface object{};
  object.entries.pfnAlloc = TestInterfaceAlloc;
  object.entries.pfnFree = TestInterfaceFree;
  // A maximum size of 0 makes the heap growable, so the build is not limited by the initial 8192
  // bytes.
  object.hHeap = HeapCreate(0, 8192, 0);
  ASSERT_NE(object.hHeap, nullptr);
  FakeDevice dev;
  dev.view.heap = &object;
  dev.view.modelId = 2047;
  ASSERT_EQ(PRF_InitModelProfile(dev.pdev()), 1u);
  // Class 55 has all the tables, so seven blocks are live: the six that a reset copies and the
  // media type map. Counting them on this heap proves that the build went through the object.
  EXPECT_EQ(XlHeapLiveBlocks(object.hHeap), 7u);
  EXPECT_EQ(dev.profile.general->profileNumber, 55u);
  PRF_FreeModelProfile(dev.pdev());
  EXPECT_EQ(XlHeapLiveBlocks(object.hHeap), 0u);
  EXPECT_TRUE(HeapDestroy(object.hHeap));
}

TEST_F(ProfileLifecycle, KernelHeapFailureAtEachAllocationLeavesNoLeak) {
  for (DWORD modelId : {2047u, 2072u, 2064u}) {  // classes 55, 60 (with its level variant) and 58
    // The loop has no fixed end: n rises until it passes the last allocation and the build
    // succeeds. With seven allocations, n = 1 to 7 fail and n = 8 breaks out.
    for (ULONG n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << modelId << " failing allocation " << n);
      HANDLE heap = HeapCreate(0, 8192, 0);
      ASSERT_NE(heap, nullptr);
      HeapInterface object{};
      object.entries.pfnAlloc = TestInterfaceAlloc;
      object.entries.pfnFree = TestInterfaceFree;
      object.hHeap = heap;
      FakeDevice dev;
      dev.view.heap = &object;
      dev.view.modelId = modelId;
      // Level 2 puts model 2072 on its variant, so the allocation of the variant's media type map
      // is among those failed.
      dev.SetDeviceLevel(2);
      XlHeapFailNthAllocation(heap, n);
      const DWORD built = PRF_InitModelProfile(dev.pdev());
      // The failure setting is taken back before the cleanup, so that the free runs on a heap
      // behaving normally.
      XlHeapFailNthAllocation(heap, 0);
      PRF_FreeModelProfile(dev.pdev());
      EXPECT_EQ(XlHeapLiveBlocks(heap), 0u);
      EXPECT_TRUE(HeapDestroy(heap));
      if (built) break;
      // Stops the test if a build never succeeds, which would otherwise keep the loop running for
      // ever.
      ASSERT_LT(n, 20u);
    }
  }
}

}  // namespace
