// The renderer module record: which module a renderer class loads, and the depth it renders at.
// A fixed binary layout shared by the classes' record tables.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD RND_MODULE_NAME_BYTES = 13;
inline constexpr DWORD RND_ENTRY_NAME_BYTES = 35;
// The low bits of the mode flags that pick a record of a class's table.
inline constexpr DWORD RND_MODE_KEY_MASK = 0x7F;

struct RendererModuleRecord {
  char szModule[RND_MODULE_NAME_BYTES];  // bare file name, NUL-terminated
  char szEntry[RND_ENTRY_NAME_BYTES];    // entry-point name, NUL-terminated
  DWORD dwModeId;                        // mode handed to the module; class F: engine bitmap format
  WORD wPlanes;
  WORD wBitsPerPixel;
  DWORD dwModuleFlag;  // 1 when szModule names a module to load
  DWORD dwModeKey;
};
static_assert(sizeof(RendererModuleRecord) == 64);

// A class's table: a count followed by that many records.
struct RendererModuleTable {
  DWORD cRecords;
  const RendererModuleRecord* pRecords;
};

// The first record whose mode key agrees with the mode flags in the low seven bits, or none.
const RendererModuleRecord* Rnd_FindModuleRecord(const RendererModuleTable* table, DWORD flMode);
