// The heap of the configuration library: zero-filled blocks that the configuration object owns
// and hands out. It is the process-wide heap of the driver.
#pragma once

#include "contracts/owners/heap_block.h"
#include "plat/basetypes.h"

HANDLE CFG_Heap();
// A zero-filled block; null when memory is short or the size is 0.
void* CFG_Alloc(SIZE_T size);
// Frees a block of the configuration heap; a null pointer is ignored. TRUE when freed.
BOOL CFG_HeapFree(void* block);
struct CfgHeapFree {
  void operator()(void* block) const { CFG_HeapFree(block); }
};
// A block of the configuration heap with one owner.
template <typename T>
using CfgBlock = HeapBlock<T, CfgHeapFree>;
static_assert(sizeof(CfgBlock<BYTE>) == sizeof(BYTE*), "an owned block stands where its pointer stood");
// An owned block is freed by its owner (Reset), never behind its back.
template <typename T>
BOOL CFG_HeapFree(const CfgBlock<T>& block) = delete;
// Heap copy of a wide string; null for a null or empty string or when memory is short.
PWSTR CFG_DupStringW(PCWSTR text);
// The same, also for an empty string.
PWSTR CFG_DupStringAlloc(PCWSTR text);
// Length of a wide string, at most `limit` characters.
SIZE_T CFG_WideLength(PCWSTR text, SIZE_T limit = 0x7FFFFFFF);
// Bounded wide copy: at most count - 1 characters and a terminator; FALSE when cut or invalid.
BOOL CFG_CopyWide(PWSTR destination, SIZE_T count, PCWSTR source);
