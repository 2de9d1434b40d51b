/*
 * Loads a library by a full path built from the driver module's own location, and looks up its
 * entry points as a set that is either complete or empty.
 */
#include "colour/icc/icc_library_loader.h"

#include "runtime/driver_state.h"
#include "plat/wstring.h"

namespace {
constexpr DWORD kPathChars = 520;
}

HMODULE ICC_LoadLibraryBesideDriver(LPCWSTR fileName) {
  if (fileName == nullptr) return nullptr;
  WCHAR path[kPathChars];
  const DWORD n = GetModuleFileNameW(DDI_ModuleHandle(), path, kPathChars);
  // A length that reaches the buffer's end may mean a truncated path, so it counts as failure.
  if (n == 0 || n >= kPathChars - 1) return nullptr;
  DWORD cut = n;
  while (cut > 0 && path[cut - 1] != u'\\') --cut;
  if (cut == 0) return nullptr;
  DWORD i = 0;
  for (; fileName[i] != 0; ++i) {
    if (cut + i >= kPathChars - 1) return nullptr;
    path[cut + i] = fileName[i];
  }
  path[cut + i] = 0;
  return LoadLibraryW(path);
}

bool ICC_ResolveEntries(HMODULE module, const char* const* names, FARPROC* slots, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    slots[i] = GetProcAddress(module, names[i]);
    if (slots[i] == nullptr) {
      // Earlier slots are cleared too, so no partial set remains.
      for (DWORD j = 0; j < count; ++j) slots[j] = nullptr;
      return false;
    }
  }
  return true;
}
