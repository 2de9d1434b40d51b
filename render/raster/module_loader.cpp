/*
 * Turns the module record in the renderer state into a loaded library and looks up its entry
 * point. Rnd_LoadModule has the path built from the driver directory and the record's name, which
 * must first pass as a plain file name. Rnd_ModuleEntry then takes the resulting handle and the
 * same kind of record.
 */
#include "render/raster/module_loader.h"

#include <cstring>

#include "contracts/device/pdev.h"
#include "plat/errors.h"
#include "plat/sync.h"
#include "render/raster/renderer_object.h"

namespace {

constexpr WCHAR kPathSeparator = u'\\';

}  // namespace

BOOL Rnd_IsBareModuleName(const RendererModuleRecord* record) {
  if (record == nullptr) return FALSE;
  const char* name = record->szModule;
  // The terminator must lie inside the fixed field; otherwise strcmp and the loop below would read
  // past it.
  const void* end = std::memchr(name, 0, RND_MODULE_NAME_BYTES);
  if (end == nullptr || name[0] == 0) return FALSE;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return FALSE;
  for (const char* p = name; *p != 0; ++p) {
    // Unsigned, so that bytes from 0x80 up are not taken for negative values and refused as
    // control characters.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\' || c == '/' || c == ':' || c < 0x20) return FALSE;
  }
  return TRUE;
}

BOOL Rnd_BuildModulePath(const PDEV* pdev, const RendererModuleRecord* record, WCHAR* pszPath) {
  if (pszPath == nullptr) return FALSE;
  pszPath[0] = 0;
  if (pdev == nullptr || pdev->pszDriverDir == nullptr || !Rnd_IsBareModuleName(record)) return FALSE;
  DWORD cch = 0;
  const auto put = [&](WCHAR c) {
    // The limit excludes the terminator, so the caller's buffer needs RND_MODULE_PATH_CHARS + 1
    // characters. A path that is too long is emptied, not truncated.
    if (cch >= RND_MODULE_PATH_CHARS) return false;
    pszPath[cch++] = c;
    return true;
  };
  for (const WCHAR* p = pdev->pszDriverDir; *p != 0; ++p) {
    if (!put(*p)) return pszPath[0] = 0, FALSE;
  }
  if (!put(kPathSeparator)) return pszPath[0] = 0, FALSE;
  for (const char* p = record->szModule; *p != 0; ++p) {
    // Each byte becomes one character of the same value, with no code page conversion.
    if (!put(static_cast<WCHAR>(static_cast<unsigned char>(*p)))) return pszPath[0] = 0, FALSE;
  }
  pszPath[cch] = 0;
  return TRUE;
}

HMODULE Rnd_LoadModule(PDEV* pdev) {
  const RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr) return nullptr;
  WCHAR szPath[RND_MODULE_PATH_CHARS + 1];
  if (!Rnd_BuildModulePath(pdev, &state->record, szPath)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The caller owns the returned handle. On null, the last error is the loader's own.
  return LoadLibraryW(szPath);
}

FARPROC Rnd_ModuleEntry(HMODULE hModule, const RendererModuleRecord* record) {
  if (hModule == nullptr || record == nullptr) return nullptr;
  if (std::memchr(record->szEntry, 0, RND_ENTRY_NAME_BYTES) == nullptr || record->szEntry[0] == 0) return nullptr;
  return GetProcAddress(hModule, record->szEntry);
}
