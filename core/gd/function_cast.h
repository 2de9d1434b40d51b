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
