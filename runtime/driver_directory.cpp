// The driver directory string and the loader of libraries that live in it.
//
// The library is loaded by its absolute path ("<directory>\<file>"), so the process's current
// directory is never switched: another thread of the host that reads or changes it meanwhile
// cannot make the load pick another file or leave the directory wrong.
#include "runtime/driver_state.h"

namespace {

// The driver-directory lock exists between DrvEnableDriver and driver-wide cleanup; outside
// that time no device exists and nothing else touches the string.
struct DirectoryLock {
  DriverState* s = DDI_State();
  bool held = s->fInitialised != 0;
  DirectoryLock() {
    if (held) EnterCriticalSection(&s->csDriverDir);
  }
  ~DirectoryLock() {
    if (held) LeaveCriticalSection(&s->csDriverDir);
  }
};

constexpr DWORD kPathCapacity = 2 * MAX_PATH;

}  // namespace

BOOL DDI_SetDriverDirectory(LPCWSTR pDriverPath) {
  if (pDriverPath == nullptr) return FALSE;
  int length = lstrlenW(pDriverPath);
  int end = length;
  while (end > 0 && pDriverPath[end - 1] != u'\\') --end;
  // Without a directory part the path is the file alone: the directory becomes empty.
  int dirLength = end > 0 ? end - 1 : 0;
  if (dirLength >= static_cast<int>(MAX_PATH)) return FALSE;
  DirectoryLock lock;
  for (int i = 0; i < dirLength; ++i) lock.s->szDriverDir[i] = pDriverPath[i];
  lock.s->szDriverDir[dirLength] = 0;
  return TRUE;
}

BOOL DDI_GetDriverDirectory(LPWSTR pszBuffer, DWORD cchBuffer) {
  if (pszBuffer == nullptr) return FALSE;
  DirectoryLock lock;
  DWORD length = static_cast<DWORD>(lstrlenW(lock.s->szDriverDir));
  if (cchBuffer <= length) return FALSE;
  lstrcpynW(pszBuffer, lock.s->szDriverDir, static_cast<int>(length + 1));
  return TRUE;
}

HMODULE DDI_LoadDriverDirLibrary(LPCWSTR pszFileName) {
  if (pszFileName == nullptr) return nullptr;
  WCHAR szDirectory[MAX_PATH];
  {
    DirectoryLock lock;
    lstrcpynW(szDirectory, lock.s->szDriverDir, MAX_PATH);
  }
  WCHAR szPath[kPathCapacity];
  if (StringCchPrintfW(szPath, kPathCapacity, u"%s\\%s", szDirectory, pszFileName) != S_OK) return nullptr;
  return LoadLibraryW(szPath);
}
