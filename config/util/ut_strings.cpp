// Bounded string copy and formatting.
#include "config/util/ut_strings.h"

#include "plat/kernel.h"

// Copies and formats wide text into buffers of a fixed number of characters, leaving them
// terminated even when the text is cut. UT_FormatString only packs its arguments for
// UT_FormatStringV.
BOOL UT_CopyStringW(LPWSTR pszDest, LPCWSTR pszSrc, DWORD cch) {
  if (pszDest == nullptr || pszSrc == nullptr || cch == 0) return FALSE;
  DWORD i = 0;
  for (; i < cch && pszSrc[i] != 0; ++i) pszDest[i] = pszSrc[i];
  for (DWORD j = i; j < cch; ++j) pszDest[j] = 0;
  if (pszDest[cch - 1] == 0) return TRUE;
  pszDest[cch - 1] = 0;
  return FALSE;
}

int UT_FormatStringV(LPWSTR pszDest, DWORD cch, LPCWSTR pszFormat, va_list args) {
  if (pszDest == nullptr || cch == 0) return 0;
  if (pszFormat == nullptr) {
    pszDest[0] = 0;
    return -1;
  }
  int result = _vsnwprintf(pszDest, cch - 1, pszFormat, args);
  // A text of exactly cch - 1 characters comes back without a terminator, as does a cut one, which
  // the next line ends.
  if (result >= 0 && static_cast<DWORD>(result) < cch) pszDest[result] = 0;
  pszDest[cch - 1] = 0;
  return result;
}

int UT_FormatString(LPWSTR pszDest, DWORD cch, LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  int result = UT_FormatStringV(pszDest, cch, pszFormat, args);
  va_end(args);
  return result;
}
