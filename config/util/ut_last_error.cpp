// The process-wide saved last error and the user's temporary folder.
#include "config/util/ut_last_error.h"

#include <atomic>

#include "plat/kernel.h"

namespace {

// One word for the whole process: two threads using it at once may see each other's code.
std::atomic<DWORD> g_savedError{0};

using PFN_ExpandForUser = BOOL (*)(HANDLE hToken, LPCWSTR lpSrc, LPWSTR lpDest, DWORD dwSize);

// One string expanded for the thread's user; TRUE with the folder (final backslash added) in the
// buffer, or FALSE.
BOOL ExpandForThreadUser(LPCWSTR pszVariable, DWORD cch, LPWSTR pszBuffer, DWORD* pcchResult) {
  *pcchResult = 0;
  HMODULE hUserEnv = LoadLibraryW(u"USERENV.DLL");
  if (hUserEnv == nullptr) return FALSE;
  BOOL bDone = FALSE;
  auto pfnExpand = reinterpret_cast<PFN_ExpandForUser>(GetProcAddress(hUserEnv, "ExpandEnvironmentStringsForUserW"));
  HANDLE hToken = nullptr;
  if (pfnExpand != nullptr && OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &hToken)) {
    if (pfnExpand(hToken, pszVariable, pszBuffer, cch - 1)) {
      DWORD length = static_cast<DWORD>(lstrlenW(pszBuffer));
      // A variable the user does not have comes back unexpanded; it names no folder.
      if (length != 0 && length < cch && lstrcmpiW(pszBuffer, pszVariable) != 0) {
        bDone = TRUE;
        if (pszBuffer[length - 1] != u'\\') {
          if (length + 1 < cch) {
            pszBuffer[length++] = u'\\';
            pszBuffer[length] = 0;
          } else {
            length = 0;  // found, but it does not fit with its backslash
          }
        }
        *pcchResult = length;
      }
    }
    CloseHandle(hToken);
  }
  FreeLibrary(hUserEnv);
  return bDone;
}

}  // namespace

void UT_SetLastError(DWORD dwError) {
  g_savedError.store(dwError, std::memory_order_relaxed);
  SetLastError(dwError);
}

void UT_RestoreLastError() {
  DWORD saved = g_savedError.load(std::memory_order_relaxed);
  if (GetLastError() == 0 && saved != 0) SetLastError(saved);
  g_savedError.store(0, std::memory_order_relaxed);
}

DWORD UT_GetUserTempPath(DWORD cch, LPWSTR pszBuffer) {
  if (pszBuffer == nullptr || cch == 0) return 0;
  for (DWORD i = 0; i < cch; ++i) pszBuffer[i] = 0;
  for (LPCWSTR pszVariable : {u"%TMP%", u"%TEMP%"}) {
    DWORD cchResult = 0;
    if (ExpandForThreadUser(pszVariable, cch, pszBuffer, &cchResult)) return cchResult;
    for (DWORD i = 0; i < cch; ++i) pszBuffer[i] = 0;
  }
  return GetTempPathW(cch, pszBuffer);
}
