// Registry reads under a root key.
#include "config/util/ut_registry.h"

#include "config/util/ut_strings.h"
#include "plat/kernel.h"

namespace {

// Opens a key under the given root for each read, queries one value and closes the key before
// looking at the outcome, so no handle outlives a call. UT_RegGetDword builds on UT_RegQueryValue,
// while UT_RegGetString opens the key itself to tell a missing key from a failed read. Value types
// are not checked.
constexpr REGSAM kReadAccess = 0x20019;

}  // namespace

BOOL UT_RegQueryValue(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszName, LPBYTE pBuffer, LPDWORD pcbSize) {
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(hRoot, pszSubKey, 0, kReadAccess, &hKey) != ERROR_SUCCESS) return FALSE;
  DWORD dwType = 0;
  LONG status = RegQueryValueExW(hKey, pszName, nullptr, &dwType, pBuffer, pcbSize);
  RegCloseKey(hKey);
  return status == ERROR_SUCCESS;
}

DWORD UT_RegGetDword(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszName, DWORD dwDefault) {
  // Starting from 0 keeps the upper bytes defined when the stored value is shorter than 4 bytes; a
  // longer one yields the default.
  DWORD dwValue = 0, cb = sizeof(dwValue);
  return UT_RegQueryValue(hRoot, pszSubKey, pszName, reinterpret_cast<LPBYTE>(&dwValue), &cb) ? dwValue : dwDefault;
}

BOOL UT_RegGetString(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszName, LPCWSTR pszDefault, LPWSTR pszBuffer,
                     LPDWORD pcbSize) {
  if (pszBuffer == nullptr || pcbSize == nullptr) return FALSE;
  DWORD cbBuffer = *pcbSize;
  DWORD cch = cbBuffer / sizeof(WCHAR);
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(hRoot, pszSubKey, 0, kReadAccess, &hKey) != ERROR_SUCCESS) {
    UT_CopyStringW(pszBuffer, pszDefault != nullptr ? pszDefault : u"", cch);
    return FALSE;
  }
  DWORD dwType = 0;
  LONG status = RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(pszBuffer), pcbSize);
  RegCloseKey(hKey);
  // Without room for one character there is no place for a terminator.
  if (status != ERROR_SUCCESS || cch == 0) return FALSE;
  // A stored text need not carry its terminator.
  DWORD used = *pcbSize / sizeof(WCHAR);
  if (used < cch) {
    if (used == 0 || pszBuffer[used - 1] != 0) pszBuffer[used] = 0;
  } else {
    pszBuffer[cch - 1] = 0;
  }
  return TRUE;
}
