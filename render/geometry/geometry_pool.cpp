// The pool allocator of the geometry engines. Blocks carry a pointer-sized size word in front;
// free blocks hold their size, their level count and one pair of links (next by address, next
// by size) per level, so both skip lists run through the same nodes.
#include "render/geometry/geometry_pool.h"

#include <cstring>

#include "runtime/driver_state.h"
#include "plat/heap.h"

namespace {

constexpr SIZE_T kWord = sizeof(SIZE_T);
constexpr SIZE_T kHeader = kWord;  // the size word in front of a block
constexpr SIZE_T kAlign = 8;
constexpr DWORD kMaxNodeLevels = POOL_MAX_LEVELS - 1;
// A draw from 0..32767 below this continues to the next level: one chance in four.
constexpr DWORD kLevelThreshold = 8191;

struct FreeLinks {
  struct FreeNode* pNextByAddress;
  struct FreeNode* pNextBySize;
};

struct FreeNode {
  // Lies at the same place as the size word of an allocated block, so a block's size is found at
  // its start in either state.
  SIZE_T cb;       // the whole block
  SIZE_T cLevels;  // link pairs in use (1..15; 16 for the list head)
  // Declared at full length, but a free block has room for just cLevels pairs; touching a higher
  // pair would write into the neighbouring block.
  FreeLinks links[POOL_MAX_LEVELS];
};

// The room a node with n link pairs needs.
constexpr SIZE_T NodeBytes(SIZE_T cLevels) { return 2 * kWord + cLevels * sizeof(FreeLinks); }

// Stands at the start of the chunk's own memory, so freeing the record frees the chunk.
struct ChunkRecord {
  ChunkRecord* pNext;
  ChunkRecord* pPrev;
  SIZE_T cbChunk;
  BYTE* pStart;  // usable area
  SIZE_T cbUsable;
};

SIZE_T RoundUp(SIZE_T v, SIZE_T m) { return (v + m - 1) / m * m; }

}  // namespace

struct GeoPool {
  SIZE_T cbLastRequest;
  // Counts requests, including failed ones, and does not go down on a free. In a root pool, zero
  // also means that the space behind its header is unused.
  DWORD cAllocations;
  SIZE_T cbChunk;
  // Tells POOL_Destroy whether the header has its own block to give back to the parent.
  DWORD bHeaderFromParent;
  DWORD bSystem;
  // Null in the root. Callbacks are set in the root alone, so other pools reach them through this
  // chain.
  GeoPool* pParent;
  PoolCallbacks callbacks;
  ChunkRecord* pChunks;
  // Head links at or above this level are not valid; Insert clears them before raising it.
  DWORD cTopLevel;
  DWORD uRandom;
  BYTE* pFirstArea;  // the free area that came with the header's block
  SIZE_T cbFirstArea;
  // Start of both lists. It is not a block, so its size is not used and it must not be merged.
  FreeNode head;
};

namespace {

constexpr SIZE_T kPoolHeaderBytes = (sizeof(GeoPool) + 15) / 16 * 16;
static_assert(2 * kPoolHeaderBytes + POOL_MIN_BLOCK <= POOL_CHUNK_BYTES, "the root block holds a pool header");
static_assert(NodeBytes(1) <= POOL_MIN_BLOCK, "the smallest block holds a node of one level");

// A xorshift step whose 15 result bits give 0..32767. A state of 0 would stay 0, so seeds must not
// be 0.
DWORD NextDraw(GeoPool* p) {
  DWORD x = p->uRandom;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  p->uRandom = x;
  return (x >> 9) & 0x7FFF;
}

SIZE_T MaxLevelsFor(SIZE_T cb) {
  // With 8-byte words a 64-byte block has (64 - 16) / 16 = 3 link pairs. The first test keeps the
  // subtraction from wrapping.
  const SIZE_T byRoom = cb < NodeBytes(1) ? 1 : (cb - 2 * kWord) / sizeof(FreeLinks);
  return byRoom < kMaxNodeLevels ? byRoom : kMaxNodeLevels;
}

SIZE_T DrawLevels(GeoPool* p, SIZE_T cb) {
  SIZE_T levels = 1;
  while (levels < kMaxNodeLevels && NextDraw(p) < kLevelThreshold) ++levels;
  // The cap keeps the links of a small block within its own bytes.
  const SIZE_T cap = MaxLevelsFor(cb);
  return levels < cap ? levels : cap;
}

bool AddressBefore(const FreeNode* a, const FreeNode* key) { return a < key; }
// Equal sizes are ordered by address, so each node has one exact place and Remove can find it
// among blocks of the same size.
bool SizeBefore(const FreeNode* a, SIZE_T cb, const FreeNode* key) { return a->cb < cb || (a->cb == cb && a < key); }

// Stores the last node before the key for each level in use and leaves higher entries of update
// unset. The key's memory is not read, so it may be an allocated block.
void FindByAddress(GeoPool* p, const FreeNode* key, FreeNode** update) {
  FreeNode* x = &p->head;
  for (DWORD i = p->cTopLevel; i-- > 0;) {
    while (x->links[i].pNextByAddress != nullptr && AddressBefore(x->links[i].pNextByAddress, key)) {
      x = x->links[i].pNextByAddress;
    }
    update[i] = x;
  }
}

// Finds a listed node by its size, so a node must be removed before its cb changes.
void FindBySize(GeoPool* p, SIZE_T cb, const FreeNode* key, FreeNode** update) {
  FreeNode* x = &p->head;
  for (DWORD i = p->cTopLevel; i-- > 0;) {
    while (x->links[i].pNextBySize != nullptr && SizeBefore(x->links[i].pNextBySize, cb, key)) {
      x = x->links[i].pNextBySize;
    }
    update[i] = x;
  }
}

void Insert(GeoPool* p, FreeNode* n) {
  // New levels start empty and are counted before the searches, so that update is filled for each
  // level the node joins.
  for (DWORD i = p->cTopLevel; i < n->cLevels; ++i) p->head.links[i] = {nullptr, nullptr};
  if (n->cLevels > p->cTopLevel) p->cTopLevel = static_cast<DWORD>(n->cLevels);
  FreeNode* update[POOL_MAX_LEVELS];
  FindByAddress(p, n, update);
  for (SIZE_T i = 0; i < n->cLevels; ++i) {
    n->links[i].pNextByAddress = update[i]->links[i].pNextByAddress;
    update[i]->links[i].pNextByAddress = n;
  }
  // The size list has different predecessors, so update is filled again.
  FindBySize(p, n->cb, n, update);
  for (SIZE_T i = 0; i < n->cLevels; ++i) {
    n->links[i].pNextBySize = update[i]->links[i].pNextBySize;
    update[i]->links[i].pNextBySize = n;
  }
}

// Unlinks the node from both lists and leaves its own words as they are; ReleaseBlock still reads
// its size afterwards. Empty top levels are then dropped.
void Remove(GeoPool* p, FreeNode* n) {
  FreeNode* update[POOL_MAX_LEVELS];
  FindByAddress(p, n, update);
  for (SIZE_T i = 0; i < n->cLevels; ++i) {
    if (update[i]->links[i].pNextByAddress == n) update[i]->links[i].pNextByAddress = n->links[i].pNextByAddress;
  }
  FindBySize(p, n->cb, n, update);
  for (SIZE_T i = 0; i < n->cLevels; ++i) {
    if (update[i]->links[i].pNextBySize == n) update[i]->links[i].pNextBySize = n->links[i].pNextBySize;
  }
  while (p->cTopLevel > 0 && p->head.links[p->cTopLevel - 1].pNextByAddress == nullptr) --p->cTopLevel;
}

// Writes just the two leading words; Insert fills the links.
FreeNode* MakeNode(BYTE* at, SIZE_T cb, SIZE_T cLevels) {
  auto* n = reinterpret_cast<FreeNode*>(at);
  n->cb = cb;
  n->cLevels = cLevels;
  return n;
}

// The free node that starts exactly at `at`, or NULL.
FreeNode* FreeNodeAt(GeoPool* p, BYTE* at) {
  FreeNode* update[POOL_MAX_LEVELS];
  auto* key = reinterpret_cast<FreeNode*>(at);
  FindByAddress(p, key, update);
  // With no level in use the search has stored nothing, so update must not be read.
  if (p->cTopLevel == 0) return nullptr;
  FreeNode* next = update[0]->links[0].pNextByAddress;
  return next == key ? next : nullptr;
}

// Skips the nodes that are too small; the next one in the size list is the smallest that fits, at
// the lowest address among equals.
FreeNode* BestFit(GeoPool* p, SIZE_T cb) {
  FreeNode* x = &p->head;
  for (DWORD i = p->cTopLevel; i-- > 0;) {
    while (x->links[i].pNextBySize != nullptr && x->links[i].pNextBySize->cb < cb) x = x->links[i].pNextBySize;
  }
  return p->cTopLevel == 0 ? nullptr : x->links[0].pNextBySize;
}

SIZE_T& SizeWord(BYTE* block) { return *reinterpret_cast<SIZE_T*>(block); }
BYTE* BlockOf(PVOID pv) { return static_cast<BYTE*>(pv) - kHeader; }
PVOID UserOf(BYTE* block) { return block + kHeader; }

// The block size for a request: a multiple of 8 with the size word, at least the minimum.
bool RequestBytes(SIZE_T cb, SIZE_T* out) {
  // The limit keeps the rounding below from overflowing. With an 8-byte word, a request of 20
  // becomes 24 + 8 = 32, raised to the minimum block if that is larger.
  if (cb > (SIZE_T{1} << 48)) return false;
  SIZE_T r = RoundUp(cb, kAlign) + kHeader;
  *out = r < POOL_MIN_BLOCK ? POOL_MIN_BLOCK : r;
  return true;
}

SIZE_T RoundSize(GeoPool* p, SIZE_T cb) {
  while (!p->bSystem) p = p->pParent;
  return p->callbacks.pfnRound(cb);
}

void AddFreeArea(GeoPool* p, BYTE* start, SIZE_T cb);

// Returns a free block to the lists, merged with its free neighbours; a block that is a whole
// chunk again goes back to the parent.
void ReleaseBlock(GeoPool* p, BYTE* block, SIZE_T cb) {
  FreeNode* update[POOL_MAX_LEVELS];
  auto* key = reinterpret_cast<FreeNode*>(block);
  FindByAddress(p, key, update);
  if (p->cTopLevel > 0) {
    // The predecessor may be the list head, which the next test excludes from merging.
    FreeNode* before = update[0];
    FreeNode* after = before->links[0].pNextByAddress;
    if (before != &p->head && reinterpret_cast<BYTE*>(before) + before->cb == block) {
      Remove(p, before);
      cb += before->cb;
      block = reinterpret_cast<BYTE*>(before);
    }
    // A merge with the lower neighbour moves the start but not the end, so this test holds in both
    // cases.
    if (after != nullptr && block + cb == reinterpret_cast<BYTE*>(after)) {
      Remove(p, after);
      cb += after->cb;
    }
  }
  // The block is in no list at this point, so its chunk can go back without leaving links into
  // freed memory. The first area has no chunk record and stays with the pool.
  for (ChunkRecord* c = p->pChunks; c != nullptr; c = c->pNext) {
    if (c->pStart == block && c->cbUsable == cb) {
      if (c->pPrev != nullptr)
        c->pPrev->pNext = c->pNext;
      else
        p->pChunks = c->pNext;
      if (c->pNext != nullptr) c->pNext->pPrev = c->pPrev;
      // The record is unlinked first because it lies in the memory being freed.
      POOL_Free(p->pParent, c);
      return;
    }
  }
  Insert(p, MakeNode(block, cb, DrawLevels(p, cb)));
}

void AddFreeArea(GeoPool* p, BYTE* start, SIZE_T cb) {
  // An area below the minimum cannot hold a node and stays unused.
  if (cb < POOL_MIN_BLOCK) return;
  Insert(p, MakeNode(start, cb, DrawLevels(p, cb)));
}

bool FetchChunk(GeoPool* p, SIZE_T cbBlock) {
  const SIZE_T overhead = sizeof(ChunkRecord) + kAlign;
  SIZE_T cb = p->cbChunk;
  // A request too large for the usual chunk gets a chunk of its own size, rounded by the root's
  // callback.
  if (cb <= cbBlock + overhead) cb = RoundSize(p->pParent, cbBlock + overhead);
  auto* raw = static_cast<BYTE*>(POOL_Alloc(p->pParent, cb, FALSE));
  if (raw == nullptr) return false;
  auto* c = reinterpret_cast<ChunkRecord*>(raw);
  BYTE* start = raw + RoundUp(sizeof(ChunkRecord), kAlign);
  // Rounded down to a multiple of 8, so that splitting and merging keep all block sizes aligned.
  const SIZE_T usable = (cb - static_cast<SIZE_T>(start - raw)) / kAlign * kAlign;
  *c = {p->pChunks, nullptr, cb, start, usable};
  if (p->pChunks != nullptr) p->pChunks->pPrev = c;
  p->pChunks = c;
  // No merge is needed: the record in front of each usable area separates it from a chunk that
  // lies directly below.
  Insert(p, MakeNode(start, usable, DrawLevels(p, usable)));
  return true;
}

// Takes r bytes of a free node: whole when the rest could not stand as a free block.
BYTE* TakeFrom(GeoPool* p, FreeNode* n, SIZE_T r, BOOL bFromHead) {
  const SIZE_T s = n->cb;
  const SIZE_T levels = n->cLevels;
  // The rest keeps the node's level count, so it must have room for that many link pairs, not just
  // for a minimum block.
  const SIZE_T keep = NodeBytes(levels) > POOL_MIN_BLOCK ? NodeBytes(levels) : POOL_MIN_BLOCK;
  Remove(p, n);
  auto* at = reinterpret_cast<BYTE*>(n);
  if (s < r + keep) {
    // The size word takes in the surplus, so a later free returns all of it.
    SizeWord(at) = s;
    return at;
  }
  // From the head, the block takes the low end and the free rest moves up; otherwise the rest
  // stays in place and the block is cut from the high end.
  if (bFromHead) {
    Insert(p, MakeNode(at + r, s - r, levels));
    SizeWord(at) = r;
    return at;
  }
  Insert(p, MakeNode(at, s - r, levels));
  BYTE* block = at + (s - r);
  SizeWord(block) = r;
  return block;
}

}  // namespace

PVOID DrvHeap_AllocZeroed(SIZE_T cb) { return HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, cb); }
void DrvHeap_Free(PVOID pv) {
  if (pv != nullptr) HeapFree(DDI_DriverHeap(), 0, pv);
}
// Zero is treated as 1, so the result is at least one chunk.
SIZE_T POOL_RoundChunk(SIZE_T cb) { return RoundUp(cb == 0 ? 1 : cb, POOL_CHUNK_BYTES); }

const PoolCallbacks* POOL_DefaultCallbacks() {
  static const PoolCallbacks callbacks{DrvHeap_AllocZeroed, DrvHeap_Free, POOL_RoundChunk};
  return &callbacks;
}

GeoPool* POOL_CreateRoot(const PoolCallbacks* pCallbacks) {
  const PoolCallbacks& cb = pCallbacks != nullptr ? *pCallbacks : *POOL_DefaultCallbacks();
  if (cb.pfnAlloc == nullptr || cb.pfnFree == nullptr || cb.pfnRound == nullptr) return nullptr;
  // Takes a whole chunk although the root needs just its header; POOL_Create puts the first child
  // pool into the remainder.
  auto* root = static_cast<GeoPool*>(cb.pfnAlloc(POOL_CHUNK_BYTES));
  if (root == nullptr) return nullptr;
  std::memset(static_cast<void*>(root), 0, sizeof(GeoPool));
  root->cbChunk = POOL_CHUNK_BYTES;
  root->bSystem = 1;
  root->callbacks = cb;
  root->uRandom = 0x2545F491u;
  root->head.cLevels = POOL_MAX_LEVELS;
  return root;
}

GeoPool* POOL_Create(GeoPool* pParent) {
  if (pParent == nullptr) return nullptr;
  // Rounding 1 yields the smallest chunk size the callback allows.
  const SIZE_T cbChunk = RoundSize(pParent, 1);
  BYTE* block = nullptr;
  SIZE_T cbBlock = 0;
  bool fromParent = false;
  // The first pool of an unused root lives in the root's own block and needs no allocation.
  // Setting the count to 1 makes the next pool request memory.
  if (pParent->bSystem && pParent->cAllocations == 0) {
    block = reinterpret_cast<BYTE*>(pParent) + kPoolHeaderBytes;
    cbBlock = POOL_CHUNK_BYTES - kPoolHeaderBytes;
    pParent->cAllocations = 1;
  } else {
    block = static_cast<BYTE*>(POOL_Alloc(pParent, cbChunk, TRUE));
    if (block == nullptr) return nullptr;
    cbBlock = cbChunk;
    fromParent = true;
  }
  auto* pool = reinterpret_cast<GeoPool*>(block);
  std::memset(static_cast<void*>(pool), 0, sizeof(GeoPool));
  pool->cbChunk = cbChunk;
  pool->bHeaderFromParent = fromParent ? 1 : 0;
  pool->pParent = pParent;
  pool->uRandom = 0x9E3779B9u ^ static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(block) >> 4);
  // Draws from a zero state would all be 0 and give each node the maximum level its size allows.
  if (pool->uRandom == 0) pool->uRandom = 1;
  pool->head.cLevels = POOL_MAX_LEVELS;
  pool->pFirstArea = block + kPoolHeaderBytes;
  pool->cbFirstArea = (cbBlock - kPoolHeaderBytes) / kAlign * kAlign;
  AddFreeArea(pool, pool->pFirstArea, pool->cbFirstArea);
  return pool;
}

// Searches the free lists and, if nothing fits, fetches one chunk and searches again. bFromHead
// selects the end of the free block that is used; a root pool ignores it.
PVOID POOL_Alloc(GeoPool* pPool, SIZE_T cb, BOOL bFromHead) {
  if (pPool == nullptr) return nullptr;
  ++pPool->cAllocations;
  pPool->cbLastRequest = cb;
  // Memory from a root has no size word, so POOL_BlockSize must not be used on it.
  if (pPool->bSystem) return pPool->callbacks.pfnAlloc(cb);
  SIZE_T r = 0;
  if (!RequestBytes(cb, &r)) return nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (FreeNode* n = BestFit(pPool, r)) return UserOf(TakeFrom(pPool, n, r, bFromHead));
    if (!FetchChunk(pPool, r)) return nullptr;
  }
  return nullptr;
}

// The block must come from this same pool, because its neighbours are looked up in this pool's
// lists.
void POOL_Free(GeoPool* pPool, PVOID pv) {
  if (pPool == nullptr || pv == nullptr) return;
  if (pPool->bSystem) {
    pPool->callbacks.pfnFree(pv);
    return;
  }
  BYTE* block = BlockOf(pv);
  ReleaseBlock(pPool, block, SizeWord(block));
}

// Tries to shrink in place, then to grow into a free block directly behind, and moves the data
// last. If it fails, the old block stays valid and unchanged; a new size of 0 frees it and returns
// null.
PVOID POOL_Realloc(GeoPool* pPool, PVOID pv, SIZE_T cbNew, SIZE_T cbInUse, BOOL bFromHead) {
  if (pPool == nullptr) return nullptr;
  if (pv == nullptr) return POOL_Alloc(pPool, cbNew, bFromHead);
  if (cbNew == 0) {
    POOL_Free(pPool, pv);
    return nullptr;
  }
  if (pPool->bSystem) {
    PVOID moved = POOL_Alloc(pPool, cbNew, bFromHead);
    if (moved == nullptr) return nullptr;
    // The old size is unknown here, so cbInUse must not exceed it.
    std::memcpy(moved, pv, cbInUse < cbNew ? cbInUse : cbNew);
    POOL_Free(pPool, pv);
    return moved;
  }
  SIZE_T r = 0;
  if (!RequestBytes(cbNew, &r)) return nullptr;
  BYTE* block = BlockOf(pv);
  const SIZE_T s = SizeWord(block);
  if (r <= s) {
    // A surplus too small to be a block stays in this one; a larger one is freed and may merge
    // with a free block behind it.
    if (s - r >= POOL_MIN_BLOCK) {
      SizeWord(block) = r;
      ReleaseBlock(pPool, block + r, s - r);
    }
    return pv;
  }
  // Joining needs a free node exactly at the end of this block, large enough together with it. The
  // user pointer does not change.
  if (FreeNode* next = FreeNodeAt(pPool, block + s); next != nullptr && s + next->cb >= r) {
    const SIZE_T total = s + next->cb;
    const SIZE_T levels = next->cLevels;
    const SIZE_T keep = NodeBytes(levels) > POOL_MIN_BLOCK ? NodeBytes(levels) : POOL_MIN_BLOCK;
    Remove(pPool, next);
    // As in TakeFrom, a rest without room for its links is handed out with the block.
    if (total - r < keep) {
      SizeWord(block) = total;
    } else {
      SizeWord(block) = r;
      Insert(pPool, MakeNode(block + r, total - r, levels));
    }
    return pv;
  }
  PVOID moved = POOL_Alloc(pPool, cbNew, bFromHead);
  if (moved == nullptr) return nullptr;
  // The copy is limited by the old payload, the bytes in use and the new size, whichever is
  // smallest.
  SIZE_T copy = s - kHeader;
  if (cbInUse < copy) copy = cbInUse;
  if (cbNew < copy) copy = cbNew;
  std::memcpy(moved, pv, copy);
  POOL_Free(pPool, pv);
  return moved;
}

// Returns the chunks and then the header to the parent, so child pools must be destroyed before
// their parent. For a root just its own block is freed.
void POOL_Destroy(GeoPool* pPool) {
  if (pPool == nullptr) return;
  if (pPool->bSystem) {
    pPool->callbacks.pfnFree(pPool);
    return;
  }
  for (ChunkRecord* c = pPool->pChunks; c != nullptr;) {
    // Read before the free, since the record is part of the chunk.
    ChunkRecord* next = c->pNext;
    POOL_Free(pPool->pParent, c);
    c = next;
  }
  pPool->pChunks = nullptr;
  // A pool placed in the root's block is not freed here; its memory goes with the root.
  if (pPool->bHeaderFromParent) POOL_Free(pPool->pParent, pPool);
}

// The result includes the size word and rounding, so it is larger than the number of bytes the
// user may write.
SIZE_T POOL_BlockSize(PVOID pv) { return pv == nullptr ? 0 : SizeWord(BlockOf(pv)); }

DWORD POOL_ChunkCount(GeoPool* pPool) {
  DWORD n = 0;
  if (pPool != nullptr) {
    for (ChunkRecord* c = pPool->pChunks; c != nullptr; c = c->pNext) ++n;
  }
  return n;
}

DWORD POOL_AllocationCount(GeoPool* pPool) { return pPool == nullptr ? 0 : pPool->cAllocations; }

BOOL POOL_CheckConsistency(GeoPool* pPool) {
  if (pPool == nullptr) return FALSE;
  if (pPool->bSystem) return TRUE;
  // A free block must lie completely within the first area or one chunk's usable area.
  auto inside = [&](const BYTE* a, SIZE_T cb) {
    if (a >= pPool->pFirstArea && a + cb <= pPool->pFirstArea + pPool->cbFirstArea) return true;
    for (ChunkRecord* c = pPool->pChunks; c != nullptr; c = c->pNext) {
      if (a >= c->pStart && a + cb <= c->pStart + c->cbUsable) return true;
    }
    return false;
  };
  SIZE_T byAddress = 0;
  for (FreeNode* n = pPool->cTopLevel ? pPool->head.links[0].pNextByAddress : nullptr; n != nullptr;
       n = n->links[0].pNextByAddress) {
    ++byAddress;
    auto* a = reinterpret_cast<BYTE*>(n);
    if (n->cb < POOL_MIN_BLOCK || n->cb % kAlign != 0 || n->cLevels == 0 || n->cLevels > MaxLevelsFor(n->cb)) {
      return FALSE;
    }
    if (!inside(a, n->cb)) return FALSE;
    FreeNode* next = n->links[0].pNextByAddress;
    // Blocks that touch are rejected too, because ReleaseBlock should have merged them.
    if (next != nullptr && (next <= n || a + n->cb >= reinterpret_cast<BYTE*>(next))) return FALSE;
  }
  SIZE_T bySize = 0;
  for (FreeNode* n = pPool->cTopLevel ? pPool->head.links[0].pNextBySize : nullptr; n != nullptr;
       n = n->links[0].pNextBySize) {
    ++bySize;
    FreeNode* next = n->links[0].pNextBySize;
    if (next != nullptr && !SizeBefore(n, next->cb, next)) return FALSE;
  }
  // Each free block has to be in both lists.
  if (bySize != byAddress) return FALSE;
  // Higher levels are checked in the address list for node height and order.
  for (DWORD level = 1; level < pPool->cTopLevel; ++level) {
    for (FreeNode* n = pPool->head.links[level].pNextByAddress; n != nullptr; n = n->links[level].pNextByAddress) {
      if (n->cLevels <= level) return FALSE;
      FreeNode* next = n->links[level].pNextByAddress;
      if (next != nullptr && next <= n) return FALSE;
    }
  }
  return TRUE;
}

BOOL ARR_Init(GeoPool* pPool, GeoArray* pArray, SIZE_T cbElement, DWORD cInitial) {
  if (pArray == nullptr) return FALSE;
  *pArray = {pPool, nullptr, 0, 0};
  if (cInitial == 0) cInitial = 1;
  pArray->pvData = POOL_Alloc(pPool, cbElement * cInitial, TRUE);
  if (pArray->pvData == nullptr) return FALSE;
  pArray->cCapacity = cInitial;
  return TRUE;
}

void ARR_Resize(GeoArray* pArray, SIZE_T cbElement, DWORD cCapacity) {
  if (pArray == nullptr) return;
  if (cCapacity == 0) cCapacity = 1;
  PVOID data = POOL_Realloc(pArray->pPool, pArray->pvData, cbElement * cCapacity, cbElement * pArray->cCapacity, TRUE);
  // On failure the array stays as it was; callers notice by looking at the capacity.
  if (data == nullptr) return;
  pArray->pvData = data;
  pArray->cCapacity = cCapacity;
  // Shrinking below the count drops the elements at the end.
  if (pArray->cCount > cCapacity) pArray->cCount = cCapacity;
}

BOOL ARR_Reserve(GeoArray* pArray, SIZE_T cbElement, DWORD cNeeded) {
  if (pArray == nullptr || pArray->pvData == nullptr) return FALSE;
  if (cNeeded <= pArray->cCapacity) return TRUE;
  // The limit keeps the doubling from wrapping around 32 bits.
  if (cNeeded > 0x3FFFFFFF) return FALSE;
  // Doubling keeps repeated growth rare: a capacity of 4 with 9 needed goes to 8, then 16.
  DWORD want = pArray->cCapacity == 0 ? 1 : pArray->cCapacity;
  while (want < cNeeded) want *= 2;
  ARR_Resize(pArray, cbElement, want);
  return pArray->cCapacity >= cNeeded;
}

// The pool pointer is kept, so ARR_Resize can allocate again, while ARR_Reserve answers FALSE
// until then.
void ARR_Free(GeoArray* pArray) {
  if (pArray == nullptr) return;
  POOL_Free(pArray->pPool, pArray->pvData);
  pArray->pvData = nullptr;
  pArray->cCapacity = 0;
  pArray->cCount = 0;
}
