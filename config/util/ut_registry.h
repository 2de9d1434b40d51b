// Registry reads under a root key (keys are opened for reading, access 0x20019).
#pragma once

#include "plat/basetypes.h"

BOOL UT_RegQueryValue(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszName, LPBYTE pBuffer, LPDWORD pcbSize);
DWORD UT_RegGetDword(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszName, DWORD dwDefault);
// When the key does not open, the default is copied and the result is FALSE; otherwise TRUE when
// the value was read (the text is always terminated within the buffer; a failed read leaves the
// buffer as it was).
BOOL UT_RegGetString(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszName, LPCWSTR pszDefault, LPWSTR pszBuffer,
                     LPDWORD pcbSize);
