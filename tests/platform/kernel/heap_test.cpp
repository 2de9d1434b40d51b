/*
 * Checks the private heap calls, the Local and Global allocators and the test hooks that count
 * live blocks and inject failures. Most cases use the fixture's heap and read the hook counters
 * before and after a step, because a leak or a refused pointer shows up there and not in the
 * return value alone. Failure injection is armed first and then consumed by the allocations that
 * follow, so adding an allocation between the two shifts which one fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "plat/kernel.h"
#include "plat/kernel_control.h"

namespace {

// Resets the kernel state before creating the heap, so counters and injected failures from an
// earlier test do not reach this one. The maximum size of 0 makes the heap growable. A test that
// destroys heap_ itself must set it to null, or TearDown would destroy it a second time.
class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlKernelResetForTest();
    heap_ = HeapCreate(0, 8192, 0);
    ASSERT_NE(heap_, nullptr);
  }
  void TearDown() override {
    if (heap_ != nullptr) HeapDestroy(heap_);
  }
  HANDLE heap_ = nullptr;
};

TEST_F(HeapTest, ZeroFilledBlocksKeepTheirSizeAndContentThroughRealloc) {
  auto* p = static_cast<BYTE*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, 100));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(HeapSize(heap_, 0, p), 100u);
  std::memset(p, 0xAB, 100);
  // The zero flag covers only the bytes added: 0 to 99 keep 0xAB, and 100 to 299 read as zero. The
  // block may move, so p is not used after this call.
  auto* q = static_cast<BYTE*>(HeapReAlloc(heap_, HEAP_ZERO_MEMORY, p, 300));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(HeapSize(heap_, 0, q), 300u);
  EXPECT_EQ(q[99], 0xAB);
  EXPECT_EQ(q[100], 0);
  EXPECT_EQ(q[299], 0);
  EXPECT_EQ(XlHeapLiveBlocks(heap_), 1u);
  EXPECT_TRUE(HeapFree(heap_, 0, q));
  EXPECT_EQ(XlHeapLiveBlocks(heap_), 0u);
}

// Freed blocks are handed out again: a block that comes back keeps none of its old bytes when
// it is asked for zero-filled, reports the size asked for, and a second free of the old pointer
// is refused while its storage waits for reuse.
TEST_F(HeapTest, ReusedBlocksAreZeroFilledSizedAndFreedOnce) {
  // The sizes sit on both sides of 16 and 512, and 0 must still give a non-null block whose
  // reported size is 0.
  for (SIZE_T size : {SIZE_T{0}, SIZE_T{1}, SIZE_T{15}, SIZE_T{16}, SIZE_T{17}, SIZE_T{100}, SIZE_T{512},
                      SIZE_T{513}, SIZE_T{4000}}) {
    SCOPED_TRACE(size);
    auto* dirty = static_cast<BYTE*>(HeapAlloc(heap_, 0, size));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xCD, size);
    ASSERT_TRUE(HeapFree(heap_, 0, dirty));
    // The second free has to come before the next allocation, which could hand the same address
    // out again and make the pointer valid.
    const SIZE_T bad = XlHeapBadPointerCount();
    EXPECT_FALSE(HeapFree(heap_, 0, dirty));
    EXPECT_EQ(XlHeapBadPointerCount(), bad + 1);
    auto* clean = static_cast<BYTE*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, size));
    ASSERT_NE(clean, nullptr);
    for (SIZE_T i = 0; i < size; ++i) ASSERT_EQ(clean[i], 0) << i;
    EXPECT_EQ(HeapSize(heap_, 0, clean), size);
    auto* grown = static_cast<BYTE*>(HeapReAlloc(heap_, HEAP_ZERO_MEMORY, clean, size + 40));
    ASSERT_NE(grown, nullptr);
    for (SIZE_T i = 0; i < size + 40; ++i) ASSERT_EQ(grown[i], 0) << i;
    EXPECT_EQ(XlHeapLiveBlocks(heap_), 1u);
    EXPECT_TRUE(HeapFree(heap_, 0, grown));
  }
  EXPECT_EQ(XlHeapLiveBlocks(heap_), 0u);
}

// Blocks live at once never share storage, however often their sizes come and go.
TEST_F(HeapTest, BlocksAliveTogetherKeepTheirOwnBytes) {
  constexpr int kBlocks = 200;
  // Sizes stay between 1 and 600 and are recomputed from the index: block 17 gets 1 + 629 % 600 =
  // 30 bytes.
  auto sizeOf = [](int i) { return 1 + static_cast<SIZE_T>((i * 37) % 600); };
  BYTE* blocks[kBlocks] = {};
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kBlocks; ++i) {
      blocks[i] = static_cast<BYTE*>(HeapAlloc(heap_, 0, sizeOf(i)));
      ASSERT_NE(blocks[i], nullptr);
      // i + round is at most 199 + 2 = 201, so it fits a byte and no two blocks of a round share a
      // fill value. An overlap would therefore show as a wrong byte.
      std::memset(blocks[i], i + round, sizeOf(i));
    }
    for (int i = 0; i < kBlocks; ++i)
      for (SIZE_T at = 0; at < sizeOf(i); ++at) ASSERT_EQ(blocks[i][at], static_cast<BYTE>(i + round)) << i;
    // Half the blocks go back before the others, so the next round takes them in another order.
    for (int odd = 0; odd < 2; ++odd)
      for (int i = (round + odd) % 2; i < kBlocks; i += 2) EXPECT_TRUE(HeapFree(heap_, 0, blocks[i]));
  }
  EXPECT_EQ(XlHeapLiveBlocks(heap_), 0u);
}

TEST_F(HeapTest, DestroyFreesEveryBlockLeft) {
  // Taken as a baseline because this count spans all heaps and blocks may already be live
  // elsewhere.
  SIZE_T before = XlHeapLiveBlocksAll();
  for (int i = 0; i < 10; ++i) ASSERT_NE(HeapAlloc(heap_, 0, 16 + i), nullptr);
  EXPECT_EQ(XlHeapLiveBlocks(heap_), 10u);
  EXPECT_EQ(XlHeapLiveBlocksAll(), before + 10);
  SIZE_T heaps = XlHeapLiveHeaps();
  EXPECT_TRUE(HeapDestroy(heap_));
  heap_ = nullptr;
  EXPECT_EQ(XlHeapLiveBlocksAll(), before);
  EXPECT_EQ(XlHeapLiveHeaps(), heaps - 1);
}

TEST_F(HeapTest, TheNthAllocationFailsOnceAndOnlyThere) {
  // Counts allocations from this call on: the third returns null, the fourth succeeds again, and
  // three blocks stay live.
  XlHeapFailNthAllocation(heap_, 3);
  void* a = HeapAlloc(heap_, 0, 8);
  void* b = HeapAlloc(heap_, 0, 8);
  void* c = HeapAlloc(heap_, 0, 8);
  void* d = HeapAlloc(heap_, 0, 8);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  EXPECT_EQ(XlHeapLiveBlocks(heap_), 3u);
}

TEST_F(HeapTest, FailureAnywhereReachesHeapsCreatedLaterAndLocalAlloc) {
  // The count is shared between heaps. The allocation in the new heap is the first, and LocalAlloc
  // makes the second and fails.
  XlHeapFailNthAllocationAnywhere(2);
  HANDLE other = HeapCreate(0, 0, 0);
  EXPECT_NE(HeapAlloc(other, 0, 4), nullptr);
  EXPECT_EQ(LocalAlloc(LPTR, 4), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HLOCAL l = LocalAlloc(LPTR, 4);
  EXPECT_NE(l, nullptr);
  // LocalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(LocalFree(l), nullptr);
  HeapDestroy(other);
}

TEST_F(HeapTest, CreateCanBeMadeToFail) {
  XlHeapFailNthCreate(1);
  EXPECT_EQ(HeapCreate(0, 8192, 0), nullptr);
  HANDLE h = HeapCreate(0, 8192, 0);
  EXPECT_NE(h, nullptr);
  HeapDestroy(h);
}

TEST_F(HeapTest, ForeignAndBadPointersAreRefused) {
  HANDLE other = HeapCreate(0, 0, 0);
  void* p = HeapAlloc(other, 0, 32);
  SIZE_T bad = XlHeapBadPointerCount();
  // A block belongs to the heap that made it. Each of the three calls through the wrong heap is
  // refused and adds one to the bad pointer count, and the block stays intact so that its own heap
  // can free it below.
  EXPECT_FALSE(HeapFree(heap_, 0, p));
  EXPECT_EQ(HeapSize(heap_, 0, p), static_cast<SIZE_T>(-1));
  EXPECT_EQ(HeapReAlloc(heap_, 0, p, 64), nullptr);
  EXPECT_EQ(XlHeapBadPointerCount(), bad + 3);
  EXPECT_TRUE(HeapFree(other, 0, p));
  void* foreign = std::malloc(64);  // another allocator's block
  EXPECT_FALSE(HeapFree(heap_, 0, foreign));
  std::free(foreign);
  EXPECT_TRUE(HeapFree(heap_, 0, nullptr));
  EXPECT_EQ(HeapAlloc(nullptr, 0, 8), nullptr);
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
  HeapDestroy(other);
}

TEST_F(HeapTest, MaximumSizeAndInPlaceReallocAreHonoured) {
  // The maximum is 100 bytes, so a second block of 60 would make 120 and is refused. Growing in
  // place to 80 fails as well, while shrinking to 20 keeps the pointer and leaves room: 20 + 60 =
  // 80.
  HANDLE small = HeapCreate(0, 0, 100);
  void* p = HeapAlloc(small, 0, 60);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HeapAlloc(small, 0, 60), nullptr);
  EXPECT_EQ(HeapReAlloc(small, HEAP_REALLOC_IN_PLACE_ONLY, p, 80), nullptr);
  EXPECT_EQ(HeapReAlloc(small, HEAP_REALLOC_IN_PLACE_ONLY, p, 20), p);
  EXPECT_NE(HeapAlloc(small, 0, 60), nullptr);
  HeapDestroy(small);
}

TEST_F(HeapTest, GenerateExceptionsRaisesOnFailure) {
  XlHeapFailNthAllocation(heap_, 1);
  DWORD code = 0;
  try {
    // With this flag a failed allocation raises instead of returning null. The exception arrives
    // as an XlPlatformException whose record carries the platform's no-memory status.
    HeapAlloc(heap_, HEAP_GENERATE_EXCEPTIONS, 8);
  } catch (const XlPlatformException& e) {
    code = e.record.ExceptionCode;
  }
  EXPECT_EQ(code, 0xC0000017u);
}

TEST(GlobalMemory, StatusReportsInjectedAvailablePhysicalMemory) {
  XlSetAvailablePhysicalMemory(12345678);
  MEMORYSTATUS status{};
  GlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwAvailPhys, 12345678u);
  EXPECT_GE(status.dwTotalPhys, status.dwAvailPhys);
  XlSetAvailablePhysicalMemory(0);
  void* g = GlobalAlloc(GPTR, 10);
  EXPECT_EQ(GlobalSize(g), 10u);
  // GPTR asks for fixed memory, for which the handle is the pointer itself, so locking returns the
  // same value.
  EXPECT_EQ(GlobalLock(g), g);
  EXPECT_EQ(GlobalFree(g), nullptr);
}

}  // namespace
