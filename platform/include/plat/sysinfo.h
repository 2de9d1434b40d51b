// Time, operating-system version and locale. Every value can be fixed by a test
// (plat/kernel_control.h).
#pragma once

#include "plat/basetypes.h"

void GetSystemTime(SYSTEMTIME* lpSystemTime);
void GetLocalTime(SYSTEMTIME* lpSystemTime);
void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime);
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);

// Version records; dwOSVersionInfoSize must be the record's size.
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOW) == 276, "version record of the platform");
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "extended version record of the platform");
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr BYTE VER_NT_WORKSTATION = 1;
// Accepts OSVERSIONINFOW or OSVERSIONINFOEXW (by the size word); default 6.1 build 7601.
BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
// Low byte major, next byte minor, high word build (bit 31 clear on the NT platform).
DWORD GetVersion();

// Processor features the machine reports (a test may fix the answer, plat/kernel_control.h).
inline constexpr DWORD PF_MMX_INSTRUCTIONS_AVAILABLE = 3;
BOOL IsProcessorFeaturePresent(DWORD ProcessorFeature);

// Locales (default 0x409) and their code pages.
using LCID = DWORD;
using LANGID = WORD;
using LCTYPE = DWORD;
inline constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x0000000B;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x00000059;
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x0000005A;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
LCID GetSystemDefaultLCID();
LANGID GetSystemDefaultLangID();
LCID GetUserDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetUserDefaultUILanguage();
// Text of the locale item with its terminator; with cchData 0 the size needed. 0 on failure
// (ERROR_INVALID_PARAMETER for an unknown locale or item, ERROR_INSUFFICIENT_BUFFER).
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
