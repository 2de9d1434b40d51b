// The user-environment system module: expands environment strings for the user of a token.
// Every token here belongs to the one user of the process, whose environment is the process's.
#include "plat/kernel.h"
#include "plat/kernel_control.h"

XL_EXPORT BOOL ExpandEnvironmentStringsForUserW(HANDLE hToken, LPCWSTR lpSrc, LPWSTR lpDest, DWORD dwSize) {
  if (lpSrc == nullptr || lpDest == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hToken != nullptr) {
    // Only a real token names a user; its information must be readable.
    DWORD needed = 0;
    GetTokenInformation(hToken, TokenUser, nullptr, 0, &needed);
    if (needed == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // A token names the logged-on user, whose own values come first; without one the process expands.
  DWORD n = hToken != nullptr ? XlExpandEnvironmentStringsForUser(lpSrc, lpDest, dwSize)
                              : ExpandEnvironmentStringsW(lpSrc, lpDest, dwSize);
  if (n == 0) return FALSE;
  if (n > dwSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}
