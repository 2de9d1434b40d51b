#include <gtest/gtest.h>

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/services/gdi_services_interface.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/kernel_control.h"
#include "support/core/sibling_device.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {

class ServiceObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A device printing to fax, in the job output mode that has the colour extension slot, so
    // that every number has its object.
    pdev_.SetWord(DMPROP_OutputMode_102, 2);
    pdev_->wJobOutputMode = 2;
    heaps_ = XlHeapLiveHeaps();
    driverBlocks_ = XlHeapLiveBlocks(QIF_DriverHeap());
  }
  void TearDown() override {
    XlHeapFailNthCreate(0);
    XlHeapFailNthAllocationAnywhere(0);
    EXPECT_EQ(XlHeapLiveHeaps(), heaps_) << "a heap was left behind";
    EXPECT_EQ(XlHeapLiveBlocks(QIF_DriverHeap()), driverBlocks_) << "a driver heap block was left behind";
  }

  PVOID Query(ULONG number) {
    PVOID object = reinterpret_cast<PVOID>(0x1);
    BOOL result = SVC_QueryInterface(pdev_.get(), number, &object);
    EXPECT_EQ(result != FALSE, object != nullptr) << "number " << number;
    return object;
  }

  SIZE_T heaps_ = 0;
  SIZE_T driverBlocks_ = 0;
  SiblingDevice pdev_;
};

TEST_F(ServiceObjectsTest, EveryNumberHandsOutAnObjectItsReleaseEntryEnds) {
  for (ULONG number = 0; number < QIF_INTERFACE_COUNT; ++number) {
    PVOID first = Query(number);
    PVOID second = Query(number);
    ASSERT_NE(first, nullptr) << "number " << number;
    ASSERT_NE(second, nullptr) << "number " << number;
    EXPECT_NE(first, second) << "objects are not shared, number " << number;
    // Entry 0 releases, except for the fax job-language interface whose entry 1 does.
    DWORD release = number == 13 ? 1 : 0;
    EXPECT_EQ(QIF_ReleaseEntry(number), release);
    EntryAs<void (*)(PVOID)>(EntryAt(first, release))(first);
    QIF_Release(number, second);
  }
  QIF_Release(0, nullptr);
}

TEST_F(ServiceObjectsTest, FaxInterfaceEntryZeroDoesNotRelease) {
  PVOID fax = Query(QIF_FAX_LANGUAGE);
  ASSERT_NE(fax, nullptr);
  SIZE_T blocks = XlHeapLiveBlocks(QIF_DriverHeap());
  // Entry 0 loads the language information: the object stays and gains its copy.
  EXPECT_EQ(EntryAs<BOOL (*)(PVOID, DWORD)>(EntryAt(fax, 0))(fax, 0), TRUE);
  EXPECT_EQ(XlHeapLiveBlocks(QIF_DriverHeap()), blocks + 1);
  QIF_Release(QIF_FAX_LANGUAGE, fax);
}

TEST_F(ServiceObjectsTest, UnknownNumbersGiveNothing) {
  for (ULONG number : {20u, 21u, 0xFFFFFFFFu}) {
    PVOID object = reinterpret_cast<PVOID>(0x1);
    EXPECT_EQ(SVC_QueryInterface(pdev_.get(), number, &object), FALSE);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(SVC_QueryInterface(pdev_.get(), 0, nullptr), FALSE);
  // The services block reaches the same registry.
  PVOID object = nullptr;
  EXPECT_EQ(pdev_->services.svc.pfnQueryInterface(pdev_.get(), 20, &object), FALSE);
  EXPECT_EQ(pdev_->services.svc.pfnQueryInterface(pdev_.get(), 17, &object), TRUE);
  QIF_Release(17, object);
}

TEST_F(ServiceObjectsTest, HeapInterfacesHaveHeapsOfTheirOwn) {
  auto* a = static_cast<HeapInterface*>(Query(QIF_HEAP));
  auto* b = static_cast<HeapInterface*>(Query(QIF_HEAP));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->hHeap, b->hHeap);
  EXPECT_NE(a->hHeap, pdev_->hHeap) << "the heap interface is independent of the device";

  auto* block = static_cast<BYTE*>(a->entries.pfnAlloc(a, HEAP_ZERO_MEMORY, 100));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0) << i;
  EXPECT_GE(a->entries.pfnSize(a, block), 100u);
  std::memset(block, 0x5A, 100);
  block = static_cast<BYTE*>(a->entries.pfnReAlloc(a, 0, block, 300));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[99], 0x5A);
  EXPECT_GE(a->entries.pfnSize(a, block), 300u);

  auto* kept = static_cast<BYTE*>(b->entries.pfnAlloc(b, 0, 16));
  ASSERT_NE(kept, nullptr);
  std::memset(kept, 7, 16);
  EXPECT_EQ(b->entries.pfnFree(b, b->entries.pfnAlloc(b, 0, 8)), TRUE);

  // Releasing a frees its blocks and the object with its heap; b's blocks stay good.
  a->entries.pfnRelease(a);
  EXPECT_EQ(kept[15], 7);
  EXPECT_EQ(XlHeapLiveBlocks(b->hHeap), 2u) << "the object itself and the kept block";
  b->entries.pfnRelease(b);
}

TEST_F(ServiceObjectsTest, FailedCreationLeavesNothingAndReportsNoObject) {
  // The heap interface: no heap, or no room in the new heap for the object.
  XlHeapFailNthCreate(1);
  EXPECT_EQ(Query(QIF_HEAP), nullptr);
  XlHeapFailNthAllocationAnywhere(1);
  EXPECT_EQ(Query(QIF_HEAP), nullptr);

  // Every object from the driver heap.
  for (ULONG number = 1; number < QIF_INTERFACE_COUNT; ++number) {
    XlHeapFailNthAllocationAnywhere(1);
    EXPECT_EQ(Query(number), nullptr) << "number " << number;
  }
}

}  // namespace
