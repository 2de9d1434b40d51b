/*
 * Checks that a DeviceHeapBlock gives its memory back to the heap it was allocated from, however
 * ownership ends: at scope exit, by Reset, by a move or by Release. The tests allocate from one or
 * both of the fixture's heaps and then read the live block count of each heap, so a leaked or
 * misdirected block shows as a wrong number. The last test makes an allocation fail and expects an
 * owner that holds nothing.
 */
#include <gtest/gtest.h>

#include <utility>

#include "contracts/owners/device_heap_block.h"
#include "plat/heap.h"
#include "plat/kernel_control.h"

namespace {

// Two private heaps, so that a test sees which heap a block goes back to.
class DeviceHeapBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = HeapCreate(0, 0, 0);
    second_ = HeapCreate(0, 0, 0);
    ASSERT_NE(first_, nullptr);
    ASSERT_NE(second_, nullptr);
  }
  void TearDown() override {
    HeapDestroy(first_);
    HeapDestroy(second_);
  }
  HANDLE first_ = nullptr;
  HANDLE second_ = nullptr;
};

TEST_F(DeviceHeapBlockTest, ZeroFilledBlockGoesBackToItsHeapAtTheOwnersEnd) {
  {
    auto block = DeviceHeapBlock<BYTE>::Allocate(first_, 32);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeapSize(first_, 0, block), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], 0) << i;
    EXPECT_EQ(XlHeapLiveBlocks(first_), 1u);
  }
  EXPECT_EQ(XlHeapLiveBlocks(first_), 0u);
}

TEST_F(DeviceHeapBlockTest, ResetFreesTheOldBlockIntoItsOwnHeap) {
  auto block = DeviceHeapBlock<BYTE>::Allocate(first_, 8);
  // Old and new block lie in different heaps, so Reset must free with the old heap handle before
  // it takes over the new one. Counts of 0 and 1 show that the two were not mixed up.
  block.Reset(second_, static_cast<BYTE*>(HeapAlloc(second_, 0, 8)));
  EXPECT_EQ(XlHeapLiveBlocks(first_), 0u);
  EXPECT_EQ(XlHeapLiveBlocks(second_), 1u);
  block.Reset();
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(XlHeapLiveBlocks(second_), 0u);
  block.Reset();  // an empty owner frees nothing
}

TEST_F(DeviceHeapBlockTest, MovedBlockKeepsItsHeapAndIsFreedOnce) {
  auto moved = DeviceHeapBlock<BYTE>::Allocate(first_, 8);
  // Kept because the source is null after the move. Equal addresses later show that the block
  // itself changed owner and was not copied.
  BYTE* const address = moved;
  auto target = DeviceHeapBlock<BYTE>::Allocate(second_, 8);

  target = std::move(moved);
  EXPECT_EQ(moved, nullptr);
  EXPECT_EQ(target, address);
  EXPECT_EQ(XlHeapLiveBlocks(second_), 0u) << "the block the target held goes back to its own heap";
  EXPECT_EQ(XlHeapLiveBlocks(first_), 1u);

  DeviceHeapBlock<BYTE> constructed(std::move(target));
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(constructed, address);
  constructed.Reset();
  EXPECT_EQ(XlHeapLiveBlocks(first_), 0u) << "a moved block goes back to the heap it came from";
}

TEST_F(DeviceHeapBlockTest, ReleasedBlockIsTheCallersToFree) {
  BYTE* released = nullptr;
  {
    auto block = DeviceHeapBlock<BYTE>::Allocate(first_, 8);
    released = block.Release();
    EXPECT_EQ(block, nullptr);
  }
  EXPECT_EQ(XlHeapLiveBlocks(first_), 1u);
  // The count is still 1 after the owner's scope has ended, so this call is the block's only free,
  // and it must name the heap the block came from.
  EXPECT_TRUE(HeapFree(first_, 0, released));
}

TEST_F(DeviceHeapBlockTest, FailedAllocationLeavesAnEmptyOwner) {
  XlHeapFailNthAllocationAnywhere(1);
  auto block = DeviceHeapBlock<BYTE>::Allocate(first_, 8);
  XlHeapFailNthAllocationAnywhere(0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(XlHeapLiveBlocks(first_), 0u);
}

}  // namespace
