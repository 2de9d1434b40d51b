// A loaded library with one owner: its reference goes back to the loader once.
#pragma once

#include "contracts/owners/unique_handle.h"
#include "plat/basetypes.h"
#include "plat/module.h"

struct LibraryFree {
  void operator()(HMODULE library) const { FreeLibrary(library); }
};
using LibraryHandle = UniqueHandle<HMODULE, LibraryFree>;
static_assert(sizeof(LibraryHandle) == sizeof(HMODULE), "an owned library stands where its handle stood");
