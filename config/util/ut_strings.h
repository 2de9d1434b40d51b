// Bounded string copy and formatting.
#pragma once

#include <cstdarg>

#include "plat/basetypes.h"

// Copies at most cch characters, filling the rest of the destination with NULs. TRUE when the
// source fitted; otherwise the last position is set to NUL and the result is FALSE. FALSE for
// a NULL pointer or a count of 0.
BOOL UT_CopyStringW(LPWSTR pszDest, LPCWSTR pszSrc, DWORD cch);
// Formats at most cch - 1 characters; the destination is always terminated. The formatter's
// result (negative when the text was cut); 0 for a NULL destination or a count of 0.
int UT_FormatStringV(LPWSTR pszDest, DWORD cch, LPCWSTR pszFormat, va_list args);
int UT_FormatString(LPWSTR pszDest, DWORD cch, LPCWSTR pszFormat, ...);
