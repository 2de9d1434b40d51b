// Loading the colour library from the folder of the driver file.
#pragma once

#include "plat/basetypes.h"
#include "plat/module.h"

// PDL kinds whose value 0x8 is set use the plain library.
inline constexpr WORD ICC_PDL_KIND_PLAIN_LIBRARY = 0x8;

// Loads fileName from the folder the driver file was loaded from; null when the path does not
// fit or the load fails.
HMODULE ICC_LoadLibraryBesideDriver(LPCWSTR fileName);

// Resolves each name into the matching slot; false (nothing resolved kept) when one is missing.
bool ICC_ResolveEntries(HMODULE module, const char* const* names, FARPROC* slots, DWORD count);
