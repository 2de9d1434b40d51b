// Code pages: the ANSI code page (1252 unless a test sets another, plat/kernel_control.h),
// 1252 from its table, 932, 936, 949 and 950 character by character through tables built once
// from the system's converters, UTF-8 and US-ASCII (20127).
//
// As on the platform, a character the target cannot hold becomes the default character ("?",
// or the caller's) and sets *lpUsedDefaultChar; an invalid multi-byte sequence becomes U+FFFD
// for UTF-8 and the page's default character otherwise, or fails with
// ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS. No best-fit mapping is done.
#pragma once

#include "plat/basetypes.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_SYMBOL = 42;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
inline constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

using LPBOOL = BOOL*;

UINT GetACP();
UINT GetOEMCP();
// Returns the length written (or, with an output size of 0, needed) in bytes or characters,
// including the terminator when the input length is -1; 0 on failure (ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_PARAMETER for an unknown code page or bad arguments).
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
BOOL IsDBCSLeadByte(BYTE TestChar);
BOOL IsValidCodePage(UINT CodePage);

inline constexpr UINT MAX_LEADBYTES = 12;
inline constexpr UINT MAX_DEFAULTCHAR = 2;
struct CPINFO {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
};
using LPCPINFO = CPINFO*;
BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);

// ANSI code page to UTF-16 as the kernel's run-time library does it; sizes in bytes.
using NTSTATUS = LONG;
inline constexpr NTSTATUS STATUS_SUCCESS = 0;
NTSTATUS RtlMultiByteToUnicodeN(WCHAR* UnicodeString, ULONG MaxBytesInUnicodeString, ULONG* BytesInUnicodeString,
                                const CHAR* MultiByteString, ULONG BytesInMultiByteString);
