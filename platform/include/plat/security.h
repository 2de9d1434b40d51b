// Security tokens and the identity of the user and the machine. The current user's SID is
// derived from the Unix user: S-1-22-1-<uid>. Names come from the real machine unless a test
// sets them (plat/kernel_control.h).
#pragma once

#include "plat/basetypes.h"

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
using PSID = void*;
inline constexpr BYTE SID_REVISION = 1;
inline constexpr int SID_MAX_SUB_AUTHORITIES = 15;

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
using PTOKEN_USER = TOKEN_USER*;

enum TOKEN_INFORMATION_CLASS { TokenUser = 1 };

inline constexpr DWORD TOKEN_ASSIGN_PRIMARY = 0x0001;
inline constexpr DWORD TOKEN_DUPLICATE = 0x0002;
inline constexpr DWORD TOKEN_IMPERSONATE = 0x0004;
inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_QUERY_SOURCE = 0x0010;
inline constexpr DWORD TOKEN_READ = 0x00020008;
inline constexpr DWORD ERROR_NO_TOKEN = 1008;

// The thread's token exists only while the thread impersonates (a test can make it,
// plat/kernel_control.h); without one OpenThreadToken fails with ERROR_NO_TOKEN.
BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, HANDLE* TokenHandle);
BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle);
BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength);
BOOL IsValidSid(PSID pSid);
DWORD GetLengthSid(PSID pSid);
BOOL EqualSid(PSID pSid1, PSID pSid2);
BOOL CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid);
// "S-1-22-1-1000"; free with LocalFree.
BOOL ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid);

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
inline constexpr DWORD UNLEN = 256;
// Sizes in characters including the terminator; too small a buffer gives ERROR_BUFFER_OVERFLOW
// (computer) or ERROR_INSUFFICIENT_BUFFER (user) with the size needed.
inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);
BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);

// Workstation user information (level 1 only): user name, logon domain, other domains, logon
// server; the block is one allocation freed by NetApiBufferFree.
using NET_API_STATUS = DWORD;
inline constexpr NET_API_STATUS NERR_Success = 0;
struct WKSTA_USER_INFO_1 {
  LPWSTR wkui1_username;
  LPWSTR wkui1_logon_domain;
  LPWSTR wkui1_oth_domains;
  LPWSTR wkui1_logon_server;
};
NET_API_STATUS NetWkstaUserGetInfo(LPWSTR reserved, DWORD level, LPBYTE* bufptr);
NET_API_STATUS NetApiBufferFree(LPVOID Buffer);
