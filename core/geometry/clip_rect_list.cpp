// Interface 7: a clip region as a list of rectangles inside a bound, merged on the way in along
// bands, then optionally down columns and into chains. Everything lives in the object's own heap.
#include "core/geometry/clip_rect_list.h"

#include "contracts/services/gdi_services_interface.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"

// A header followed in the same allocation by capacity rectangles, of which rects[1] is the first.
// count never exceeds capacity.
struct ClipRectBlock {
  HANDLE heap;
  ULONG count;
  ULONG capacity;
  RECTL rects[1];
};

namespace {

constexpr SIZE_T kObjectHeapSize = 8192;
constexpr ULONG kGrowth = 1024;
constexpr ULONG kChainCap = 1024;

void Order(RECTL* r) {
  if (r->left > r->right) {
    const LONG t = r->left;
    r->left = r->right;
    r->right = t;
  }
  if (r->top > r->bottom) {
    const LONG t = r->top;
    r->top = r->bottom;
    r->bottom = t;
  }
}

// Clips a in place and returns false when nothing is left. Right and bottom are exclusive, so
// rectangles that merely touch do not intersect; a is changed even then.
bool Intersect(RECTL* a, const RECTL& b) {
  if (a->left < b.left) a->left = b.left;
  if (a->top < b.top) a->top = b.top;
  if (a->right > b.right) a->right = b.right;
  if (a->bottom > b.bottom) a->bottom = b.bottom;
  return a->top < a->bottom && a->left < a->right;
}

// The struct already contains one rectangle, so capacity 10 adds nine.
SIZE_T BlockBytes(ULONG capacity) { return sizeof(ClipRectBlock) + sizeof(RECTL) * (capacity == 0 ? 0 : capacity - 1); }

// The zeroed memory makes count start at 0. A capacity of 0 is raised to 1 so that rects[0]
// exists.
ClipRectBlock* NewBlock(HANDLE heap, ULONG capacity) {
  if (capacity == 0) capacity = 1;
  auto* block = static_cast<ClipRectBlock*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, BlockBytes(capacity)));
  if (block == nullptr) return nullptr;
  block->heap = heap;
  block->capacity = capacity;
  return block;
}

// Clearing the pointer makes a second call harmless and lets CLIP_GetCount report 0 if the
// following build fails.
void FreeList(ClipRectList* self) {
  if (self->list != nullptr) HeapFree(self->heap, 0, self->list);
  self->list = nullptr;
}

// Both ends count as inside, so 0..10 and 10..20 overlap: pieces that meet at a corner may join
// one chain.
bool Overlaps(LONG aLeft, LONG aRight, LONG bLeft, LONG bRight) {
  return (bLeft >= aLeft && bLeft <= aRight) || (bRight >= aLeft && bRight <= aRight) ||
         (aLeft >= bLeft && aLeft <= bRight) || (aRight >= bLeft && aRight <= bRight);
}

// Compares each rectangle with the one written last, so a column joins only where its pieces
// follow one another in the list. If the new block cannot be allocated, the unmerged list stays,
// which covers the same area.
void MergeVertical(ClipRectList* self) {
  ClipRectBlock* in = self->list;
  if (in->count == 0) return;
  // Merging never adds rectangles, so the input's capacity is enough and the loop needs no growth
  // check.
  ClipRectBlock* out = NewBlock(self->heap, in->capacity);
  if (out == nullptr) return;
  RECTL* current = &out->rects[0];
  *current = in->rects[0];
  out->count = 1;
  for (ULONG i = 1; i < in->count; ++i) {
    const RECTL& r = in->rects[i];
    // {0,0,10,5} followed by {0,5,10,9} becomes {0,0,10,9}. A start inside the current rectangle
    // also joins, and the test below keeps the larger bottom.
    if (r.left == current->left && r.right == current->right && current->top <= r.top && r.top <= current->bottom) {
      if (r.bottom > current->bottom) current->bottom = r.bottom;
    } else {
      out->rects[out->count] = r;
      current = &out->rects[out->count++];
    }
  }
  HeapFree(self->heap, 0, in);
  self->list = out;
}

// A growing run of rectangles, each starting on the line where the one before it ends.
struct Chain {
  ULONG capacity;
  ULONG count;
  LONG top;
  // Points into rects of this same allocation, so it must be set again after the chain moves.
  RECTL* last;
  RECTL rects[1];
};

Chain* NewChain(HANDLE heap, ULONG hint, const RECTL& first) {
  // A hint of 5 gives room for 6; above 1024 the chain starts at 1024 and grows when full.
  const ULONG capacity = hint <= kChainCap ? hint + 1 : kChainCap;
  auto* chain = static_cast<Chain*>(HeapAlloc(heap, 0, sizeof(Chain) + sizeof(RECTL) * (capacity - 1)));
  if (chain == nullptr) return nullptr;
  chain->capacity = capacity;
  chain->count = 1;
  chain->top = first.top;
  chain->rects[0] = first;
  chain->last = &chain->rects[0];
  return chain;
}

// Reorders the list so that pieces continuing one another downwards stand together. The chains
// hold copies and the list is rewritten only after every chain is built, so a failed allocation
// leaves it as it was.
void GroupChains(ClipRectList* self) {
  ClipRectBlock* list = self->list;
  if (list->count <= 1) return;
  HANDLE heap = self->heap;
  // In the worst case every rectangle starts its own chain, so one slot per rectangle is enough.
  auto** chains = static_cast<Chain**>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(Chain*) * list->count));
  if (chains == nullptr) return;
  ULONG chainCount = 0;
  bool failed = false;
  chains[chainCount] = NewChain(heap, list->count, list->rects[0]);
  if (chains[chainCount] == nullptr)
    failed = true;
  else
    ++chainCount;
  for (ULONG i = 1; i < list->count && !failed; ++i) {
    const RECTL& r = list->rects[i];
    Chain* match = nullptr;
    ULONG matchIndex = 0;
    for (ULONG c = 0; c < chainCount; ++c) {
      const RECTL* last = chains[c]->last;
      // The first chain whose tail ends exactly at this top and overlaps sideways takes the
      // rectangle; later candidates are not compared.
      if (last->bottom == r.top && Overlaps(last->left, last->right, r.left, r.right)) {
        match = chains[c];
        matchIndex = c;
        break;
      }
    }
    if (match == nullptr) {
      Chain* chain = NewChain(heap, list->count - i + 1, r);
      if (chain == nullptr) {
        failed = true;
        break;
      }
      chains[chainCount++] = chain;
      continue;
    }
    // With equal sides the tail simply grows downwards and no entry is added.
    if (match->last->left == r.left && match->last->right == r.right) {
      match->last->bottom = r.bottom;
      continue;
    }
    if (match->count == match->capacity) {
      const ULONG capacity = match->capacity * 2 + 1;
      auto* bigger = static_cast<Chain*>(HeapReAlloc(heap, 0, match, sizeof(Chain) + sizeof(RECTL) * (capacity - 1)));
      // The old chain is still in chains[] when the reallocation fails, so the clean-up below
      // frees it.
      if (bigger == nullptr) {
        failed = true;
        break;
      }
      bigger->capacity = capacity;
      // The block may have moved, so the table entry must follow it. last still holds the old
      // address here and is set again by the append below.
      chains[matchIndex] = match = bigger;
    }
    match->rects[match->count] = r;
    match->last = &match->rects[match->count++];
  }
  if (!failed) {
    ULONG n = 0;
    for (ULONG c = 0; c < chainCount; ++c) {
      // Each input rectangle added at most one entry, so n cannot pass the old count.
      for (ULONG k = 0; k < chains[c]->count; ++k) list->rects[n++] = chains[c]->rects[k];
    }
    list->count = n;
  }
  for (ULONG c = 0; c < chainCount; ++c) HeapFree(heap, 0, chains[c]);
  HeapFree(heap, 0, chains);
}

BOOL BuildComplex(ClipRectList* self, CLIPOBJ* pco, const RECTL& bound) {
  GDIIF gdi = self->owner != nullptr ? self->owner->pGdiServices : nullptr;
  const long long height = static_cast<long long>(bound.bottom) - bound.top;
  // The first guess is two rectangles per row, kept between 1 and 0x100000: a bound 100 rows high
  // starts with 200.
  const long long wanted = 2 * height;
  ClipRectBlock* block = NewBlock(self->heap, static_cast<ULONG>(wanted < 1          ? 1
                                                                 : wanted > 0x100000 ? 0x100000
                                                                                     : wanted));
  if (block == nullptr) return FALSE;
  // A device without its GDI-services object still has the engine's own enumeration; an empty
  // list here would report a clipped call drawn while nothing of it went out.
  if (gdi != nullptr) {
    gdi->entries.pfnCLIPOBJ_cEnumStart(gdi, pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  } else {
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  }
  RECTL* last = nullptr;
  for (BOOL more = TRUE; more;) {
    if (block->count == block->capacity) {
      const ULONG capacity = block->capacity + kGrowth;
      auto* bigger = static_cast<ClipRectBlock*>(HeapReAlloc(self->heap, 0, block, BlockBytes(capacity)));
      // A failed reallocation leaves the old block allocated, so it is freed here.
      if (bigger == nullptr) {
        HeapFree(self->heap, 0, block);
        return FALSE;
      }
      block = bigger;
      block->capacity = capacity;
      // The block may have moved, so the pointer to the last rectangle is taken again from its
      // index.
      last = block->count != 0 ? &block->rects[block->count - 1] : nullptr;
    }
    // Room for one rectangle per call, so checking for one free slot at the top of each pass is
    // enough.
    struct {
      ULONG c;
      RECTL arcl[1];
    } one{};
    more = gdi != nullptr ? gdi->entries.pfnCLIPOBJ_bEnum(gdi, pco, sizeof(one), reinterpret_cast<ULONG*>(&one))
                          : CLIPOBJ_bEnum(pco, sizeof(one), reinterpret_cast<ULONG*>(&one));
    // An empty or failed answer adds nothing, but more still decides whether to ask again.
    if (one.c == 0 || one.c == static_cast<ULONG>(-1)) continue;
    RECTL r = one.arcl[0];
    Order(&r);
    if (!Intersect(&r, bound)) continue;
    // Joins rectangles of the same band that overlap or touch: {0,0,10,4} then {10,0,20,4} becomes
    // {0,0,20,4}. Only the last stored rectangle is compared.
    if (last != nullptr && r.top == last->top && r.bottom == last->bottom &&
        ((r.left >= last->left && r.left <= last->right) || (r.right >= last->left && r.right <= last->right))) {
      if (r.left < last->left) last->left = r.left;
      if (r.right > last->right) last->right = r.right;
    } else {
      block->rects[block->count] = r;
      last = &block->rects[block->count++];
    }
  }
  self->list = block;
  return TRUE;
}

const ClipRectListEntries kTemplate = {&CLIP_Release, &CLIP_SetClip, &CLIP_GetCount, &CLIP_GetRects};

}  // namespace

void CLIP_Release(ClipRectList* self) {
  if (self == nullptr) return;
  // The object lives in the heap it owns, so the handle is copied before the object is freed.
  HANDLE heap = self->heap;
  FreeList(self);
  HeapFree(heap, 0, self);
  HeapDestroy(heap);
}

BOOL CLIP_SetClip(ClipRectList* self, CLIPOBJ* pco, const RECTL* prclBound, DWORD mode) {
  if (self == nullptr) return FALSE;
  // The old list goes first, so pointers from CLIP_GetRects end here even if this call fails. With
  // neither a clip nor a bound, the call just empties the object.
  FreeList(self);
  if (pco == nullptr && prclBound == nullptr) return TRUE;
  // A complex region is always limited by the bound: without one there is nothing to limit it.
  if (prclBound == nullptr && pco->iDComplexity == DC_COMPLEX) return FALSE;
  RECTL bound{};
  if (prclBound != nullptr) {
    bound = *prclBound;
    Order(&bound);
  }
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) {
    ClipRectBlock* block = NewBlock(self->heap, 1);
    if (block == nullptr) return FALSE;
    block->rects[0] = pco != nullptr ? pco->rclBounds : bound;
    block->count = 1;
    self->list = block;
    return TRUE;
  }
  if (!BuildComplex(self, pco, bound)) return FALSE;
  // A single rectangle has nothing to merge with. Chains are built from the vertically merged
  // list, so that step comes first.
  if (self->list->count != 1 && mode != CLIP_MERGE_NONE) {
    MergeVertical(self);
    if (mode >= CLIP_MERGE_CHAINS) GroupChains(self);
  }
  return TRUE;
}

ULONG CLIP_GetCount(ClipRectList* self) { return self != nullptr && self->list != nullptr ? self->list->count : 0; }

// The array belongs to the object and lasts until the next CLIP_SetClip or CLIP_Release; it is
// null when there is no list.
RECTL* CLIP_GetRects(ClipRectList* self) {
  return self != nullptr && self->list != nullptr ? self->list->rects : nullptr;
}

BOOL QIF_CreateClipList(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  // A maximum size of 0 lets the heap grow past its initial size, which large regions need.
  HANDLE heap = HeapCreate(0, kObjectHeapSize, 0);
  if (heap == nullptr) return FALSE;
  auto* self = static_cast<ClipRectList*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(ClipRectList)));
  if (self == nullptr) {
    HeapDestroy(heap);
    return FALSE;
  }
  self->entries = kTemplate;
  self->owner = pdev;
  self->heap = heap;
  *ppObject = self;
  return TRUE;
}
