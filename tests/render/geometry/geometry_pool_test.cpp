/*
 * Exercises a pool allocator that carves blocks out of larger chunks, and the growable arrays
 * built on it. A root pool gets memory through callbacks, and further pools are created under it
 * or under each other. The callbacks here count live allocations, so a test can check that a chunk
 * is given back once its last block is freed. Pools have to be destroyed from child to parent, and
 * block contents and the pool's own consistency check are verified along the way.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "runtime/driver_state.h"
#include "plat/kernel_control.h"
#include "render/geometry/geometry_pool.h"
#include "support/render/render_test_device.h"

namespace {

// Callbacks that count what they hand out, so tests see chunks come and go.
struct CountingHeap {
  // Static because the callbacks receive no context pointer. Each test therefore has to reset both
  // counters before it creates a root.
  static inline int live = 0;
  static inline int failAfter = -1;  // allocations still allowed; -1 no limit
  static PVOID Alloc(SIZE_T cb) {
    // A refused request returns before `live` is raised, so the count covers only memory really
    // handed out.
    if (failAfter == 0) return nullptr;
    if (failAfter > 0) --failAfter;
    ++live;
    return DrvHeap_AllocZeroed(cb);
  }
  static void Free(PVOID pv) {
    --live;
    DrvHeap_Free(pv);
  }
};
const PoolCallbacks kCounting{CountingHeap::Alloc, CountingHeap::Free, POOL_RoundChunk};

class GeometryPool : public ::testing::Test {
 protected:
  void SetUp() override {
    rendertest::EnsureDriverHeap();
    CountingHeap::live = 0;
    CountingHeap::failAfter = -1;
    root = POOL_CreateRoot(&kCounting);
    ASSERT_NE(root, nullptr);
    pool = POOL_Create(root);
    ASSERT_NE(pool, nullptr);
  }
  // The child goes before the root, whose memory it uses. A count above 0 afterwards means that
  // memory taken through the callbacks was not returned.
  void TearDown() override {
    POOL_Destroy(pool);
    POOL_Destroy(root);
    EXPECT_EQ(CountingHeap::live, 0) << "a chunk was not given back";
  }
  GeoPool* root = nullptr;
  GeoPool* pool = nullptr;
};

TEST_F(GeometryPool, SmallRequestsTakeTheSmallestBlockAndLargeOnesAChunkOfTheirOwn) {
  void* one = POOL_Alloc(pool, 1, TRUE);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(POOL_BlockSize(one), POOL_MIN_BLOCK);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 8, 0u) << "blocks hold doubles";
  // The first pool's header shares the root's block: no chunk yet for small requests.
  EXPECT_EQ(CountingHeap::live, 1);
  // 40000 bytes are more than the 16384-byte chunk unit, so the request gets a chunk of its own,
  // which raises the live count from 1 to 2.
  void* big = POOL_Alloc(pool, 40000, FALSE);
  ASSERT_NE(big, nullptr);
  std::memset(big, 0xAB, 40000);
  EXPECT_EQ(POOL_ChunkCount(pool), 1u);
  EXPECT_EQ(CountingHeap::live, 2);
  POOL_Free(pool, big);
  EXPECT_EQ(POOL_ChunkCount(pool), 0u) << "the large block's chunk goes back when it is freed";
  EXPECT_EQ(CountingHeap::live, 1);
  POOL_Free(pool, one);
  POOL_Free(pool, nullptr);
  EXPECT_TRUE(POOL_CheckConsistency(pool));
}

TEST_F(GeometryPool, FreeingEveryBlockOfAChunkReturnsIt) {
  // Fill the header block's free area, then a chunk.
  std::vector<void*> blocks;
  // The root's block has some free space, so this loops until a request no longer fits and the
  // first chunk appears; the last block pushed is already in it.
  while (POOL_ChunkCount(pool) == 0) {
    void* p = POOL_Alloc(pool, 200, TRUE);
    ASSERT_NE(p, nullptr);
    blocks.push_back(p);
  }
  for (int i = 0; i < 20; ++i) blocks.push_back(POOL_Alloc(pool, 200, FALSE));
  EXPECT_EQ(POOL_ChunkCount(pool), 1u);
  // Free in an order that needs coalescing on both sides.
  for (size_t i = 0; i < blocks.size(); i += 2) POOL_Free(pool, blocks[i]);
  ASSERT_TRUE(POOL_CheckConsistency(pool));
  for (size_t i = 1; i < blocks.size(); i += 2) POOL_Free(pool, blocks[i]);
  ASSERT_TRUE(POOL_CheckConsistency(pool));
  EXPECT_EQ(POOL_ChunkCount(pool), 0u);
  EXPECT_EQ(CountingHeap::live, 1);
}

// Two equal requests in a fresh pool are expected to lie side by side. Freeing b puts its space
// directly behind a, so a can grow from 64 to 120 bytes without moving.
TEST_F(GeometryPool, ReallocationGrowsInPlaceIntoTheFollowingFreeBlock) {
  void* a = POOL_Alloc(pool, 64, TRUE);
  void* b = POOL_Alloc(pool, 64, TRUE);
  ASSERT_NE(b, nullptr);
  std::memset(a, 0x5A, 64);
  POOL_Free(pool, b);
  // The new size comes before the old one in this call.
  void* grown = POOL_Realloc(pool, a, 120, 64, TRUE);
  EXPECT_EQ(grown, a) << "the neighbour was free";
  for (int i = 0; i < 64; ++i) ASSERT_EQ(static_cast<unsigned char*>(grown)[i], 0x5A);
  // Shrinking by 40 bytes or more splits the tail off.
  void* shrunk = POOL_Realloc(pool, grown, 8, 120, TRUE);
  EXPECT_EQ(shrunk, grown);
  // The expected size is the larger of 16 and POOL_MIN_BLOCK, because a block never gets smaller
  // than the minimum.
  EXPECT_EQ(POOL_BlockSize(shrunk), 16u < POOL_MIN_BLOCK ? POOL_MIN_BLOCK : 16u);
  EXPECT_EQ(POOL_Realloc(pool, shrunk, 0, 8, TRUE), nullptr);  // new size 0 frees
  EXPECT_TRUE(POOL_CheckConsistency(pool));
}

// An array created for 0 elements starts with capacity 1 and grows as values are pushed. The heap
// is then made to refuse everything.
TEST_F(GeometryPool, ExhaustionLeavesBlocksIntactAndArraysUnchanged) {
  GeoArray a{};
  ASSERT_TRUE(ARR_Init(pool, &a, sizeof(double), 0));
  EXPECT_EQ(a.cCapacity, 1u);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(ARR_Push(&a, static_cast<double>(i)));
  CountingHeap::failAfter = 0;
  const DWORD capacity = a.cCapacity;
  // 65536 doubles are 524288 bytes, far beyond what the pool holds, so this has to ask the
  // callback and is refused. The check on capacity shows the failure.
  ARR_Resize(&a, sizeof(double), 1u << 16);
  EXPECT_EQ(a.cCapacity, capacity) << "a failed resize leaves the array as it was";
  for (int i = 0; i < 100; ++i) ASSERT_EQ(ARR_Data<double>(a)[i], i);
  EXPECT_EQ(POOL_Alloc(pool, 100000, TRUE), nullptr);
  CountingHeap::failAfter = -1;
  ARR_Free(&a);
  EXPECT_TRUE(POOL_CheckConsistency(pool));
}

// Random traffic against a plain model of what each live block must hold.
TEST_F(GeometryPool, RandomTrafficKeepsContentsAndListsSound) {
  // The fixed seed gives the same sequence on each run with a given standard library, so a failing
  // step can be reproduced. The map records the size and fill byte that each live block should
  // have.
  std::mt19937 rng(28);
  std::map<void*, std::pair<size_t, unsigned char>> live;
  auto fill = [](void* p, size_t n, unsigned char v) { std::memset(p, v, n); };
  auto check = [](void* p, size_t n, unsigned char v) {
    for (size_t i = 0; i < n; ++i) {
      if (static_cast<unsigned char*>(p)[i] != v) return false;
    }
    return true;
  };
  // Sizes start at 1 because reallocating to 0 frees the block and returns null. Fill bytes start
  // at 1 so that zeroed memory cannot pass for kept contents.
  std::uniform_int_distribution<int> op(0, 9), small(1, 600), large(1, 40000), tag(1, 255);
  for (int step = 0; step < 6000; ++step) {
    const int o = op(rng);
    // Of the ten values, 0 to 3 allocate, 4 to 6 free and 7 to 9 reallocate; 0 and 9 use the large
    // sizes. With no live block, any value allocates.
    if (o < 4 || live.empty()) {
      const size_t n = (o == 0) ? large(rng) : small(rng);
      void* p = POOL_Alloc(pool, n, o % 2);
      ASSERT_NE(p, nullptr);
      // The block size includes the size word kept with each block, so it has to exceed the
      // request by at least that much.
      ASSERT_GE(POOL_BlockSize(p), n + sizeof(SIZE_T));
      const unsigned char v = static_cast<unsigned char>(tag(rng));
      fill(p, n, v);
      ASSERT_EQ(live.count(p), 0u) << "a live block was handed out again";
      live[p] = {n, v};
    } else {
      auto it = live.begin();
      std::advance(it, std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng));
      void* p = it->first;
      const auto [n, v] = it->second;
      ASSERT_TRUE(check(p, n, v)) << "a block's contents changed, step " << step;
      // The entry is removed before the call because a reallocation may move the block, or return
      // the same address with a new size and fill.
      live.erase(it);
      if (o < 7) {
        POOL_Free(pool, p);
      } else {
        const size_t m = (o == 9) ? large(rng) : small(rng);
        void* q = POOL_Realloc(pool, p, m, n, TRUE);
        ASSERT_NE(q, nullptr);
        // Only the bytes common to the old and new size have to survive; the block is then
        // refilled over its full new size.
        ASSERT_TRUE(check(q, std::min(n, m), v)) << "reallocation lost bytes, step " << step;
        fill(q, m, v);
        live[q] = {m, v};
      }
    }
    if (step % 500 == 0) {
      ASSERT_TRUE(POOL_CheckConsistency(pool)) << "step " << step;
    }
  }
  for (auto& [p, nv] : live) {
    ASSERT_TRUE(check(p, nv.first, nv.second));
    POOL_Free(pool, p);
  }
  EXPECT_TRUE(POOL_CheckConsistency(pool));
  EXPECT_EQ(POOL_ChunkCount(pool), 0u) << "all chunks go back once everything is freed";
}

// 30000 bytes need a chunk, which the child gets from its parent instead of from the callbacks.
// Destroying the child must return all of that, leaving the parent consistent and without chunks.
TEST(GeometryPoolTree, APoolUnderAPoolTakesItsChunksFromItsParent) {
  rendertest::EnsureDriverHeap();
  CountingHeap::live = 0;
  CountingHeap::failAfter = -1;
  GeoPool* root = POOL_CreateRoot(&kCounting);
  GeoPool* parent = POOL_Create(root);
  GeoPool* child = POOL_Create(parent);
  ASSERT_NE(child, nullptr);
  void* p = POOL_Alloc(child, 30000, TRUE);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 30000);
  EXPECT_TRUE(POOL_CheckConsistency(parent));
  POOL_Free(child, p);
  POOL_Destroy(child);
  EXPECT_TRUE(POOL_CheckConsistency(parent));
  EXPECT_EQ(POOL_ChunkCount(parent), 0u);
  POOL_Destroy(parent);
  POOL_Destroy(root);
  EXPECT_EQ(CountingHeap::live, 0);
}

// Sizes are rounded up to multiples of 16384: 1 and 16384 both give 16384, and 16385 gives 32768.
TEST(GeometryPoolDefaults, TheDefaultCallbacksUseTheDriverHeapAndRoundToChunks) {
  EXPECT_EQ(POOL_RoundChunk(1), 16384u);
  EXPECT_EQ(POOL_RoundChunk(16384), 16384u);
  EXPECT_EQ(POOL_RoundChunk(16385), 32768u);
  rendertest::EnsureDriverHeap();
  // The driver heap is shared and may already hold blocks, so the test compares against the count
  // taken here.
  const SIZE_T before = XlHeapLiveBlocks(DDI_DriverHeap());
  GeoPool* root = POOL_CreateRoot(nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(XlHeapLiveBlocks(DDI_DriverHeap()), before + 1);
  POOL_Destroy(root);
  EXPECT_EQ(XlHeapLiveBlocks(DDI_DriverHeap()), before);
}

}  // namespace
