// Initialisation files: "[section]" lines and "key=value" lines, section and key names compared
// without regard to the case of A-Z, the file read as UTF-8 text.
#pragma once

#include "plat/basetypes.h"

// Copies the value (or lpDefault when the file, section or key is missing) into the buffer, cut
// to nSize - 1 characters and terminated; returns the characters copied.
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName);
// The value's leading decimal digits (with an optional sign) as a number, nDefault when missing.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
