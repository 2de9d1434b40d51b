// Function tables hold entry points of many signatures in one entry type; these convert between
// an entry and the signature its caller knows.
#pragma once

#include "plat/ddi.h"

template <typename F>
inline PFN AsEntry(F fn) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

template <typename F>
inline F EntryAs(PFN pfn) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(pfn));
}

// Entry n of a table of entry points at the start of an object, whatever the table's declared
// member types: read as a word, so that no typed member is accessed through another type.
inline PFN EntryAt(const void* pTable, unsigned iEntry) {
  PFN pfn;
  __builtin_memcpy(&pfn, static_cast<const unsigned char*>(pTable) + iEntry * sizeof(PFN), sizeof(pfn));
  return pfn;
}
