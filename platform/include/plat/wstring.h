// Wide (UTF-16) and narrow string helpers of the platform, and its printf-style formatters.
//
// Formatting follows the platform's rules, which differ from the C library's on this system:
//   wide formatters:   %s and %ls take a WCHAR string, %hs and %S a narrow one, %c a WCHAR;
//   narrow formatters: %s and %hs take a narrow string, %ls and %S a WCHAR one, %c a char.
// Also supported: flags - + space # 0, width and precision (numbers or *), h/l/ll/I64/I32/z
// size prefixes, d i u x X o c p n-less, %%. "%p" prints the pointer as 16 upper-case hex digits.
// A NULL string argument prints "(null)".
#pragma once

#include <cstdarg>

#include "plat/basetypes.h"

int lstrlenW(LPCWSTR lpString);
int lstrlenA(LPCSTR lpString);
LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// Upper-casing of UTF-16 text (Latin-1, Latin Extended-A, Greek and Cyrillic letters and the
// full-width Latin letters; everything else unchanged).
WCHAR XlUpcaseW(WCHAR c);
LPWSTR CharUpperW(LPWSTR lpsz);

// Bounded formatters. _vsnwprintf/_snwprintf write at most count characters and return the
// length written, or -1 when the text did not fit (then the buffer is full and not terminated).
int _vsnwprintf(WCHAR* buffer, SIZE_T count, const WCHAR* format, va_list args);
int _snwprintf(WCHAR* buffer, SIZE_T count, const WCHAR* format, ...);
int _vsnprintf(char* buffer, SIZE_T count, const char* format, va_list args);
int _snprintf(char* buffer, SIZE_T count, const char* format, ...);
// Unbounded platform formatters, limited to 1024 characters as the platform limits them.
int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args);
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

// Counted string functions: the destination is always terminated; S_OK,
// STRSAFE_E_INSUFFICIENT_BUFFER when the result was cut, E_INVALIDARG for a zero or too large size.
inline constexpr SIZE_T STRSAFE_MAX_CCH = 2147483647;
HRESULT StringCchCopyW(LPWSTR pszDest, SIZE_T cchDest, LPCWSTR pszSrc);
HRESULT StringCchCopyNW(LPWSTR pszDest, SIZE_T cchDest, LPCWSTR pszSrc, SIZE_T cchToCopy);
HRESULT StringCchCatW(LPWSTR pszDest, SIZE_T cchDest, LPCWSTR pszSrc);
HRESULT StringCchLengthW(LPCWSTR psz, SIZE_T cchMax, SIZE_T* pcchLength);
HRESULT StringCchPrintfW(LPWSTR pszDest, SIZE_T cchDest, LPCWSTR pszFormat, ...);
HRESULT StringCchVPrintfW(LPWSTR pszDest, SIZE_T cchDest, LPCWSTR pszFormat, va_list argList);
HRESULT StringCbCopyW(LPWSTR pszDest, SIZE_T cbDest, LPCWSTR pszSrc);
HRESULT StringCbPrintfW(LPWSTR pszDest, SIZE_T cbDest, LPCWSTR pszFormat, ...);
HRESULT StringCchCopyA(LPSTR pszDest, SIZE_T cchDest, LPCSTR pszSrc);
HRESULT StringCchCatA(LPSTR pszDest, SIZE_T cchDest, LPCSTR pszSrc);
HRESULT StringCchLengthA(LPCSTR psz, SIZE_T cchMax, SIZE_T* pcchLength);
HRESULT StringCchPrintfA(LPSTR pszDest, SIZE_T cchDest, LPCSTR pszFormat, ...);
HRESULT StringCchVPrintfA(LPSTR pszDest, SIZE_T cchDest, LPCSTR pszFormat, va_list argList);

// a * b / c with a 64-bit intermediate, rounded half away from zero; -1 when c is 0 or the
// result does not fit.
int MulDiv(int nNumber, int nNumerator, int nDenominator);
