/*
 * Tests how a PDEV is created in a private heap, laid out, signed and torn down, and that no
 * failure on the way leaks a block or a heap. The order used throughout is creation,
 * SVC_InitServices, then the tail signature, with PDEV_DestroyHeap last. Smaller tests cover the
 * hook order and the allocation-failure flag. The final test builds a whole device again and
 * again, failing a later allocation on each pass, and compares global heap and block counts with
 * those taken before.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "contracts/services/gdi_services_interface.h"
#include "core/transform/page_transform_switch.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "support/core/fake_tables.h"
#include "plat/kernel_control.h"
#include "support/core/pdl_module_double.h"
#include "support/core/test_pdev.h"
#include "core/device/pdev_lifecycle.h"
#include "core/services/service_functions.h"
#include "core/callrecord/call_recording.h"
#include "core/device/slot_loading.h"

namespace {

class PdevTest : public ::testing::Test {
 protected:
  // Heaps may already be alive when a test starts, so the check at the end compares with this
  // count and not with zero.
  void SetUp() override { heapsBefore_ = XlHeapLiveHeaps(); }
  void TearDown() override {
    // The fault switches are global. Clearing them here keeps a test that stopped at an ASSERT
    // from making allocations fail in the next one.
    XlHeapFailNthCreate(0);
    XlHeapFailNthAllocationAnywhere(0);
    EXPECT_EQ(XlHeapLiveHeaps(), heapsBefore_) << "a private heap was left behind";
  }
  SIZE_T heapsBefore_ = 0;
};

TEST_F(PdevTest, CreatedInItsOwnHeapWithStateBehindTheFixedPart) {
  PDEV* pdev = PDEV_Create(10032);
  ASSERT_NE(pdev, nullptr);
  ASSERT_NE(pdev->hHeap, nullptr);
  EXPECT_EQ(XlHeapLiveBlocks(pdev->hHeap), 1u);
  EXPECT_GE(HeapSize(pdev->hHeap, 0, pdev), PDEV_FIXED_SIZE + 10032);

  // Zero-filled, state included.
  const BYTE* bytes = reinterpret_cast<const BYTE*>(pdev);
  bool allZeroButHeap = true;
  for (SIZE_T i = 0; i < PDEV_FIXED_SIZE + 10032; ++i) {
    // The heap handle is the one field already set at this point, so its bytes are left out of the
    // zero check.
    if (i >= offsetof(PDEV, hHeap) && i < offsetof(PDEV, hHeap) + sizeof(HANDLE)) continue;
    if (bytes[i] != 0) allZeroButHeap = false;
  }
  EXPECT_TRUE(allZeroButHeap);

  SVC_InitServices(pdev);
  EXPECT_EQ(pdev->services.pPdlState, bytes + PDEV_FIXED_SIZE);
  EXPECT_EQ(pdev->services.cbSize, sizeof(DriverServices));
  EXPECT_FALSE(PDEV_HasSignatures(pdev)) << "the tail signature is written later in the enable";
  PDEV_SetTailSignature(pdev);
  EXPECT_TRUE(PDEV_HasSignatures(pdev));
  // The PDEV lies inside the heap destroyed here, so it needs no free of its own and must not be
  // touched afterwards.
  PDEV_DestroyHeap(pdev);
}

TEST_F(PdevTest, SignaturesAreKyddAtHeadAndTail) {
  TestPdev pdev;
  DWORD head = pdev->services.dwSignature;
  EXPECT_EQ(std::memcmp(&head, "KYDD", 4), 0);
  EXPECT_EQ(pdev->dwTailSignature, head);
  // The tail signature is the fixed part's last word, directly before the PDL state.
  EXPECT_EQ(reinterpret_cast<BYTE*>(&pdev->dwTailSignature) + sizeof(DWORD),
            static_cast<BYTE*>(pdev->services.pPdlState));

  // Flipping one bit is enough to spoil the tail. The second flip restores it, so the later
  // failure can only come from the head signature.
  pdev->dwTailSignature ^= 1;
  EXPECT_FALSE(PDEV_HasSignatures(pdev.get()));
  pdev->dwTailSignature ^= 1;
  pdev->services.dwSignature = 0;
  EXPECT_FALSE(PDEV_HasSignatures(pdev.get()));
  EXPECT_FALSE(PDEV_HasSignatures(nullptr));
}

TEST_F(PdevTest, HeapOrBlockFailureLeavesNothingBehind) {
  SIZE_T liveBefore = XlHeapLiveBlocksAll();
  // The first fault hits the heap creation. The second lets the heap be made and fails the block
  // inside it, so PDEV_Create has to destroy that heap again; the fixture's heap count checks
  // this.
  XlHeapFailNthCreate(1);
  EXPECT_EQ(PDEV_Create(64), nullptr);
  XlHeapFailNthAllocationAnywhere(1);
  EXPECT_EQ(PDEV_Create(64), nullptr);
  EXPECT_EQ(XlHeapLiveBlocksAll(), liveBefore);
}

TEST_F(PdevTest, StateSizeThatWouldWrapIsRefused) {
  EXPECT_EQ(PDEV_Create(static_cast<SIZE_T>(-1)), nullptr);
  // The smallest size that overflows: added to PDEV_FIXED_SIZE it gives exactly SIZE_MAX + 1,
  // which wraps to 0. The size above would wrap to PDEV_FIXED_SIZE - 1. Either sum would pass for
  // a small, valid request if it were not checked first.
  EXPECT_EQ(PDEV_Create(static_cast<SIZE_T>(-1) - PDEV_FIXED_SIZE + 1), nullptr);
}

TEST_F(PdevTest, AllocatedInAHeapTheEnableCreatedEarlier) {
  HANDLE hHeap = HeapCreate(0, PDEV_INITIAL_HEAP_SIZE, 0);
  ASSERT_NE(hHeap, nullptr);
  PVOID printerInfo = HeapAlloc(hHeap, 0, 64);  // what the enable reads before the PDEV exists
  PDEV* pdev = PDEV_Allocate(hHeap, 16);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->hHeap, hHeap);
  // The printer info and the PDEV share the heap, so destroying it at the end releases both.
  EXPECT_EQ(XlHeapLiveBlocks(hHeap), 2u);
  EXPECT_EQ(PDEV_Allocate(nullptr, 16), nullptr);
  EXPECT_EQ(PDEV_Allocate(hHeap, static_cast<SIZE_T>(-1)), nullptr);
  (void)printerInfo;
  PDEV_DestroyHeap(pdev);
}

TEST_F(PdevTest, LifecycleEntriesAreFiledInTheirHookOrder) {
  TestPdev pdev;
  PFN lifecycle[PDL_LIFECYCLE_COUNT];
  // Each slot gets the entry for its own index, so a stored hook can be traced back to the
  // lifecycle index it came from.
  for (DWORD i = 0; i < PDL_LIFECYCLE_COUNT; ++i) lifecycle[i] = PdlDouble_Entry(i);
  PDEV_StorePdlHooks(pdev.get(), lifecycle);

  // The kept entries in the order of the fixed part: 28, 2, 7..20, one result word, 21..26.
  const DWORD order[] = {28, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  // The hooks are read as a flat array of pointers, which holds only while the struct is 16 + 1 +
  // 6 = 23 words without padding.
  const PFN* words = reinterpret_cast<const PFN*>(&pdev->pfnPdlHook);
  static_assert(sizeof(PdlHooks) == 23 * sizeof(PFN));
  for (DWORD i = 0; i < 16; ++i) EXPECT_EQ(words[i], lifecycle[order[i]]) << "hook word " << i;
  EXPECT_EQ(words[16], nullptr) << "the entry-17 result word is not a lifecycle entry";
  // The result word shifts the rest by one: word 17 holds entry 21 and word 22 holds entry 26.
  for (DWORD i = 0; i < 6; ++i) EXPECT_EQ(words[17 + i], lifecycle[21 + i]) << "hook word " << 17 + i;

  // The standard module lacks the optional entries: they stay empty.
  PFN standard[PDL_LIFECYCLE_COUNT] = {};
  PdlModuleDouble module;
  module.UseStandardLifecycle();
  for (const auto& [index, pfn] : module.lifecycle) standard[index] = pfn;
  TestPdev other;
  PDEV_StorePdlHooks(other.get(), standard);
  EXPECT_EQ(other->pfnPdlHook.pfnSurfaceHook, nullptr);
  EXPECT_EQ(other->pfnPdlHook.pfnOrientationChanged, nullptr);
  EXPECT_EQ(other->pfnPdlHook.pfnStartDoc, PdlDouble_Entry(PDL_START_DOC));
  EXPECT_EQ(other->pfnPdlHook.pfnQueryDeviceInfo, PdlDouble_Entry(PDL_QUERY_DEVICE_INFO));
}

TEST_F(PdevTest, StaleAllocationFailureIsClearedAtTheNextEntry) {
  TestPdev pdev;
  // A call that succeeded after a component failed to allocate leaves the flag behind.
  pdev->services.svc.pfnSetStateFlags(pdev.get(), PDEV_STATE_ALLOC_FAILED | PDEV_STATE_DOC_STARTED);

  // The next entry clears it, so its own unrelated failure does not report out of memory.
  DDI_ClearAllocFailure(pdev.get());
  EXPECT_EQ(pdev->dwState, PDEV_STATE_DOC_STARTED);
  // Set to a known value so that a take with no failure pending can be seen to leave the last
  // error alone.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(DDI_TakeAllocFailure(pdev.get()));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  // A failure during this call is reported as error 8 once, and the flag is consumed.
  pdev->services.svc.pfnSetStateFlags(pdev.get(), PDEV_STATE_ALLOC_FAILED);
  EXPECT_TRUE(DDI_TakeAllocFailure(pdev.get()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(pdev->dwState, PDEV_STATE_DOC_STARTED);
  EXPECT_FALSE(DDI_TakeAllocFailure(pdev.get()));

  DDI_ClearAllocFailure(nullptr);
  EXPECT_FALSE(DDI_TakeAllocFailure(nullptr));
}

// The core's share of a device's life, as the enable and disable run it: each step that
// allocates reports its failure, and the teardown releases whatever the steps made.
struct DeviceParts {
  PDEV* pdev = nullptr;
  PVOID heapInterface = nullptr;
  DdiCallRecord* saved = nullptr;
};

// Stops at the first step that fails and leaves what was made so far in parts, so the caller must
// run TearDownDevice after false as well as after true.
bool BuildDevice(DeviceParts& parts) {
  parts.pdev = PDEV_Create(10032);
  if (parts.pdev == nullptr) return false;
  PDEV* pdev = parts.pdev;
  SVC_InitServices(pdev);
  PDEV_SetTailSignature(pdev);
  if (!XF_Create(&pdev->pXform)) return false;
  if (!XF_InitSwitch(pdev)) return false;
  SVC_LoadSlotTablesFrom(pdev, FakeSlotSources());
  if (!SVC_QueryInterface(pdev, QIF_HEAP, &parts.heapInterface)) return false;
  // Pushed only to put the saved record's allocation among those that can fail; it is popped at
  // once, so no call stays recorded.
  parts.saved = DdiRec_Push(pdev, INDEX_DrvPaint, DDIREC_PATH_VECTOR, nullptr, nullptr, nullptr, nullptr, ULONG{13});
  if (parts.saved == nullptr) return false;
  DdiRec_Pop(pdev, parts.saved);
  return true;
}

// Must cope with a device built only in part, where later members are still null. The heap goes
// last because the pointers to the other parts are read from the PDEV inside it.
void TearDownDevice(DeviceParts& parts) {
  PDEV* pdev = parts.pdev;
  if (pdev == nullptr) return;
  QIF_Release(QIF_HEAP, parts.heapInterface);
  if (pdev->pGdiServices != nullptr) pdev->pGdiServices->entries.pfnRelease(pdev->pGdiServices);
  XF_Destroy(pdev->pXform);
  PDEV_DestroyHeap(pdev);
}

TEST_F(PdevTest, EveryAllocationFailureOfTheDeviceLeavesNothingBehind) {
  PdlModuleDouble module;
  module.drawHooks = FakePairTable::Of(FakeTable::Pdl, {8, 10});
  module.Install();
  ResetFakeRenderingTables();
  SIZE_T blocksBefore = XlHeapLiveBlocksAll();

  DWORD failures = 0;
  // Pass n lets n - 1 allocations succeed and fails the next. With five allocations, passes 1 to 5
  // fail and pass 6 builds the device and ends the loop. A step that hid its failure would end the
  // loop early, which the minimum of five failures below is there to catch.
  for (ULONG n = 1;; ++n) {
    XlHeapFailNthAllocationAnywhere(n);
    DeviceParts parts;
    bool built = BuildDevice(parts);
    // Switched off before the teardown so that the fault can strike only while the device is being
    // built.
    XlHeapFailNthAllocationAnywhere(0);
    TearDownDevice(parts);
    EXPECT_EQ(XlHeapLiveBlocksAll(), blocksBefore) << "allocation " << n << " failed";
    EXPECT_EQ(XlHeapLiveHeaps(), heapsBefore_) << "allocation " << n << " failed";
    if (built) break;
    ++failures;
    ASSERT_LT(n, 100u);
  }
  EXPECT_GE(failures, 5u) << "the PDEV, the transform block, interface 17, the heap interface and the saved record";

  // Building must fail for the first and for the second heap creation, so a device needs at least
  // one heap besides the PDEV's own.
  for (ULONG n = 1; n <= 2; ++n) {
    XlHeapFailNthCreate(n);
    DeviceParts parts;
    EXPECT_FALSE(BuildDevice(parts));
    XlHeapFailNthCreate(0);
    TearDownDevice(parts);
    EXPECT_EQ(XlHeapLiveHeaps(), heapsBefore_) << "heap creation " << n << " failed";
  }
  EXPECT_EQ(XlHeapLiveBlocksAll(), blocksBefore);
}

}  // namespace
