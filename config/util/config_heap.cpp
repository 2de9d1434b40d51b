/*
 * Allocates zero-filled blocks from one heap and builds wide-string copies on them; a block from
 * CFG_Alloc or the duplicating functions goes back through CFG_HeapFree, so both use the same
 * heap.
 */
#include "config/util/config_heap.h"

#include <cstring>

#include "plat/heap.h"

// The driver's process-wide heap is the process heap until the driver entry hands its own out.
HANDLE CFG_Heap() { return GetProcessHeap(); }

void* CFG_Alloc(SIZE_T size) {
  if (size == 0) return nullptr;
  return HeapAlloc(CFG_Heap(), HEAP_ZERO_MEMORY, size);
}

BOOL CFG_HeapFree(void* block) {
  if (block == nullptr) return FALSE;
  return HeapFree(CFG_Heap(), 0, block);
}

SIZE_T CFG_WideLength(PCWSTR text, SIZE_T limit) {
  if (text == nullptr) return 0;
  SIZE_T n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

PWSTR CFG_DupStringAlloc(PCWSTR text) {
  if (text == nullptr) return nullptr;
  SIZE_T n = CFG_WideLength(text);
  auto* copy = static_cast<PWSTR>(CFG_Alloc((n + 1) * sizeof(WCHAR)));
  // The terminator is not copied; the extra character of the zero-filled block supplies it.
  if (copy != nullptr) std::memcpy(copy, text, n * sizeof(WCHAR));
  return copy;
}

PWSTR CFG_DupStringW(PCWSTR text) {
  if (text == nullptr || text[0] == 0) return nullptr;
  return CFG_DupStringAlloc(text);
}

BOOL CFG_CopyWide(PWSTR destination, SIZE_T count, PCWSTR source) {
  if (destination == nullptr || count == 0) return FALSE;
  if (source == nullptr) {
    destination[0] = 0;
    return FALSE;
  }
  SIZE_T i = 0;
  for (; i + 1 < count && source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
  // FALSE reports a cut copy: "abcd" with a count of 4 stores "abc".
  return source[i] == 0;
}
