// Heaps: each block carries a header linking it into its heap's list, so a heap knows its live
// blocks, can free them all at destruction and can refuse a pointer that is not its own.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define XL_HEAP_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XL_HEAP_POISONS 1
#endif
#endif
#if defined(XL_HEAP_POISONS)
#include <sanitizer/asan_interface.h>
#endif

#include "plat/guard.h"
#include "plat/heap.h"
#include "platform/spin_lock.h"
#include "platform/kernel/kernel_internal.h"

namespace {

constexpr std::uint64_t kHeapMagic = 0x5048454150484541ull;   // live heap
constexpr std::uint64_t kBlockMagic = 0x4B434F4C42484541ull;  // live block
constexpr DWORD kStatusNoMemory = 0xC0000017u;

struct XlHeap;

struct alignas(16) BlockHeader {
  BlockHeader* prev;
  BlockHeader* next;  // of a kept block: the next kept block of its size
  XlHeap* heap;
  SIZE_T size;
  SIZE_T capacity;  // bytes behind the header
  std::uint64_t magic;
};

// Freed blocks of the small sizes are kept on their heap, a list for each size class, and handed
// out again: a driver that allocates and frees the same few sizes on every drawing call asks the
// system allocator once, not on every call. What a heap keeps is bounded.
constexpr SIZE_T kClassBytes = 16;
constexpr std::size_t kClasses = 32;  // blocks of up to 512 bytes
constexpr SIZE_T kMostKeptBytes = 256 * 1024;

constexpr std::size_t kNotKept = kClasses;
constexpr std::size_t ClassOf(SIZE_T size) {
  const SIZE_T cls = size == 0 ? 0 : (size - 1) / kClassBytes;
  return cls < kClasses ? static_cast<std::size_t>(cls) : kNotKept;
}
constexpr SIZE_T ClassCapacity(std::size_t cls) { return (cls + 1) * kClassBytes; }

struct XlHeap {
  std::uint64_t magic = kHeapMagic;
  xlplat::SpinLock lock;  // blocks are taken and given back in a few instructions
  BlockHeader list{};  // sentinel of a circular list
  BlockHeader* kept[kClasses] = {};
  SIZE_T keptBytes = 0;
  SIZE_T liveBlocks = 0;
  SIZE_T liveBytes = 0;
  SIZE_T maximumSize = 0;  // 0: grows without limit
  DWORD options = 0;
  ULONG failCountdown = 0;  // the allocation at which this reaches 1 fails
  bool isProcessHeap = false;
  XlHeap() { list.prev = list.next = &list; }
};

std::atomic<ULONG> g_failAnywhere{0};
std::atomic<ULONG> g_failCreate{0};
std::atomic<SIZE_T> g_liveHeaps{0};
std::atomic<SIZE_T> g_liveBlocksAll{0};
std::atomic<SIZE_T> g_badPointers{0};

// Counts an allocation against a countdown; true when this one must fail.
bool TakeCountdown(std::atomic<ULONG>& countdown) {
  ULONG n = countdown.load();
  while (n != 0) {
    if (countdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

XlHeap* ProcessHeap() {
  static XlHeap* heap = [] {
    auto* h = new XlHeap;  // never destroyed: blocks may be freed during exit
    h->isProcessHeap = true;
    return h;
  }();
  return heap;
}

XlHeap* AsHeap(HANDLE h) {
  auto* heap = static_cast<XlHeap*>(h);
  if (heap == nullptr || heap->magic != kHeapMagic) return nullptr;
  return heap;
}

BlockHeader* HeaderOf(LPCVOID p) {
  return const_cast<BlockHeader*>(reinterpret_cast<const BlockHeader*>(p) - 1);
}

// Reads the header words in front of a pointer that may not be a block at all (another
// allocator's memory): a best-effort check, so the sanitizer must not count the read itself.
__attribute__((no_sanitize("address"))) bool LooksLikeBlockOf(const BlockHeader* b, const XlHeap* heap) {
  return b->magic == kBlockMagic && b->heap == heap;
}

// The block's header when p is a live block of heap; the caller holds the heap's lock.
BlockHeader* OwnBlock(XlHeap* heap, LPCVOID p) {
  if (p == nullptr) return nullptr;
  BlockHeader* b = HeaderOf(p);
  if (!LooksLikeBlockOf(b, heap)) {
    g_badPointers++;
    return nullptr;
  }
  return b;
}

// The sanitizer reports a use of a kept block as a use after free.
void MarkKept(BlockHeader* b, bool kept) {
#if defined(XL_HEAP_POISONS)
  if (kept) ASAN_POISON_MEMORY_REGION(b + 1, b->capacity);
  else ASAN_UNPOISON_MEMORY_REGION(b + 1, b->capacity);
#else
  (void)b;
  (void)kept;
#endif
}

// Storage for a block of size bytes: a kept block of its class, else the system allocator's.
BlockHeader* TakeStorage(XlHeap* heap, SIZE_T size) {
  const std::size_t cls = ClassOf(size);
  if (cls != kNotKept && heap->kept[cls] != nullptr) {
    BlockHeader* b = heap->kept[cls];
    heap->kept[cls] = b->next;
    heap->keptBytes -= b->capacity;
    MarkKept(b, false);
    return b;
  }
  const SIZE_T capacity = cls != kNotKept ? ClassCapacity(cls) : size;
  auto* b = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + capacity));
  if (b != nullptr) b->capacity = capacity;
  return b;
}

// An unlinked block's storage: kept for the next block of its class while the heap's bound allows.
void GiveStorage(XlHeap* heap, BlockHeader* b) {
  const std::size_t cls = ClassOf(b->capacity);
  if (cls == kNotKept || ClassCapacity(cls) != b->capacity || heap->keptBytes + b->capacity > kMostKeptBytes) {
    std::free(b);
    return;
  }
  b->next = heap->kept[cls];
  heap->kept[cls] = b;
  heap->keptBytes += b->capacity;
  MarkKept(b, true);
}

void FreeKept(XlHeap* heap) {
  for (BlockHeader*& first : heap->kept) {
    while (first != nullptr) {
      BlockHeader* next = first->next;
      MarkKept(first, false);
      std::free(first);
      first = next;
    }
  }
  heap->keptBytes = 0;
}

void Link(XlHeap* heap, BlockHeader* b, SIZE_T size) {
  b->heap = heap;
  b->size = size;
  b->magic = kBlockMagic;
  b->next = heap->list.next;
  b->prev = &heap->list;
  heap->list.next->prev = b;
  heap->list.next = b;
  heap->liveBlocks++;
  heap->liveBytes += size;
  g_liveBlocksAll++;
}

void Unlink(XlHeap* heap, BlockHeader* b) {
  b->prev->next = b->next;
  b->next->prev = b->prev;
  b->magic = 0;
  heap->liveBlocks--;
  heap->liveBytes -= b->size;
  g_liveBlocksAll--;
}

// True when an allocation of size must be refused (injected failure or heap limit).
bool MustFail(XlHeap* heap, SIZE_T size) {
  bool fail = false;
  if (heap->failCountdown != 0) {
    fail = heap->failCountdown == 1;
    heap->failCountdown--;
  }
  if (TakeCountdown(g_failAnywhere)) fail = true;
  if (size > (SIZE_T{1} << 46)) fail = true;
  if (heap->maximumSize != 0 && heap->liveBytes + size > heap->maximumSize) fail = true;
  return fail;
}

LPVOID Fail(XlHeap* heap, DWORD flags) {
  if ((flags | heap->options) & HEAP_GENERATE_EXCEPTIONS) RaiseException(kStatusNoMemory, 0, 0, nullptr);
  return nullptr;
}

}  // namespace

HANDLE HeapCreate(DWORD flOptions, SIZE_T /*dwInitialSize*/, SIZE_T dwMaximumSize) {
  if (TakeCountdown(g_failCreate)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* heap = new XlHeap;
  heap->options = flOptions;
  heap->maximumSize = dwMaximumSize;
  g_liveHeaps++;
  return heap;
}

BOOL HeapDestroy(HANDLE hHeap) {
  XlHeap* heap = AsHeap(hHeap);
  if (heap == nullptr || heap->isProcessHeap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  BlockHeader* b = heap->list.next;
  while (b != &heap->list) {
    BlockHeader* next = b->next;
    b->magic = 0;
    g_liveBlocksAll--;
    std::free(b);
    b = next;
  }
  FreeKept(heap);
  heap->magic = 0;
  delete heap;
  g_liveHeaps--;
  return TRUE;
}

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  XlHeap* heap = AsHeap(hHeap);
  if (heap == nullptr) return nullptr;
  std::lock_guard<xlplat::SpinLock> hold(heap->lock);
  if (MustFail(heap, dwBytes)) return Fail(heap, dwFlags);
  BlockHeader* b = TakeStorage(heap, dwBytes);
  if (b == nullptr) return Fail(heap, dwFlags);
  Link(heap, b, dwBytes);
  void* p = b + 1;
  if (dwFlags & HEAP_ZERO_MEMORY) std::memset(p, 0, dwBytes);
  return p;
}

LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  XlHeap* heap = AsHeap(hHeap);
  if (heap == nullptr) return nullptr;
  std::lock_guard<xlplat::SpinLock> hold(heap->lock);
  BlockHeader* old = OwnBlock(heap, lpMem);
  if (old == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SIZE_T oldSize = old->size;
  if (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) {
    if (dwBytes > oldSize) return Fail(heap, dwFlags);
    heap->liveBytes -= oldSize - dwBytes;
    old->size = dwBytes;
    return lpMem;
  }
  if (MustFail(heap, dwBytes > oldSize ? dwBytes - oldSize : 0)) return Fail(heap, dwFlags);
  BlockHeader* b = TakeStorage(heap, dwBytes);
  if (b == nullptr) return Fail(heap, dwFlags);
  void* p = b + 1;
  std::memcpy(p, lpMem, oldSize < dwBytes ? oldSize : dwBytes);
  if ((dwFlags & HEAP_ZERO_MEMORY) && dwBytes > oldSize)
    std::memset(static_cast<BYTE*>(p) + oldSize, 0, dwBytes - oldSize);
  Unlink(heap, old);
  GiveStorage(heap, old);
  Link(heap, b, dwBytes);
  return p;
}

BOOL HeapFree(HANDLE hHeap, DWORD /*dwFlags*/, LPVOID lpMem) {
  if (lpMem == nullptr) return TRUE;
  XlHeap* heap = AsHeap(hHeap);
  if (heap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<xlplat::SpinLock> hold(heap->lock);
  BlockHeader* b = OwnBlock(heap, lpMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Unlink(heap, b);
  GiveStorage(heap, b);
  return TRUE;
}

SIZE_T HeapSize(HANDLE hHeap, DWORD /*dwFlags*/, LPCVOID lpMem) {
  XlHeap* heap = AsHeap(hHeap);
  if (heap == nullptr) return static_cast<SIZE_T>(-1);
  std::lock_guard<xlplat::SpinLock> hold(heap->lock);
  BlockHeader* b = OwnBlock(heap, lpMem);
  return b == nullptr ? static_cast<SIZE_T>(-1) : b->size;
}

BOOL HeapValidate(HANDLE hHeap, DWORD /*dwFlags*/, LPCVOID lpMem) {
  XlHeap* heap = AsHeap(hHeap);
  if (heap == nullptr) return FALSE;
  if (lpMem == nullptr) return TRUE;
  std::lock_guard<xlplat::SpinLock> hold(heap->lock);
  return LooksLikeBlockOf(HeaderOf(lpMem), heap);
}

HANDLE GetProcessHeap() { return ProcessHeap(); }

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  void* p = HeapAlloc(ProcessHeap(), (uFlags & LMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0, uBytes);
  if (p == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

HLOCAL LocalFree(HLOCAL hMem) {
  if (hMem == nullptr) return nullptr;
  return HeapFree(ProcessHeap(), 0, hMem) ? nullptr : hMem;
}

SIZE_T LocalSize(HLOCAL hMem) {
  SIZE_T n = HeapSize(ProcessHeap(), 0, hMem);
  return n == static_cast<SIZE_T>(-1) ? 0 : n;
}

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return LocalAlloc(uFlags, dwBytes); }
HGLOBAL GlobalFree(HGLOBAL hMem) { return LocalFree(hMem); }
SIZE_T GlobalSize(HGLOBAL hMem) { return LocalSize(hMem); }
LPVOID GlobalLock(HGLOBAL hMem) { return hMem; }
BOOL GlobalUnlock(HGLOBAL /*hMem*/) { return FALSE; }

void XlHeapFailNthAllocation(HANDLE h, ULONG n) {
  XlHeap* heap = AsHeap(h);
  if (heap == nullptr) return;
  std::lock_guard<xlplat::SpinLock> hold(heap->lock);
  heap->failCountdown = n;
}
void XlHeapFailNthAllocationAnywhere(ULONG n) { g_failAnywhere = n; }
void XlHeapFailNthCreate(ULONG n) { g_failCreate = n; }

SIZE_T XlHeapLiveBlocks(HANDLE h) {
  XlHeap* heap = AsHeap(h);
  if (heap == nullptr) return 0;
  std::lock_guard<xlplat::SpinLock> hold(heap->lock);
  return heap->liveBlocks;
}
SIZE_T XlHeapLiveBlocksAll() { return g_liveBlocksAll; }
SIZE_T XlHeapLiveHeaps() { return g_liveHeaps; }
SIZE_T XlHeapBadPointerCount() { return g_badPointers; }

void xlk::HeapResetForTest() {
  g_failAnywhere = 0;
  g_failCreate = 0;
  g_badPointers = 0;
}
