// Printer data of a spooler printer handle: plain reads and writes with defaults, and binary
// values stored in chunks of at most 1024 bytes named "<name>01" .. "<name>99".
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD UT_CHUNK_BYTES = 1024;
inline constexpr DWORD UT_MAX_CHUNKS = 99;
inline constexpr DWORD UT_MAX_CHUNK_NAME = 64;  // characters of the value name
inline constexpr DWORD UT_SIZE_QUERY_CHUNKS = 30;

// The reserved second argument of each is not read.
BOOL UT_GetPrinterDataRaw(HANDLE hPrinter, PVOID pReserved, LPCWSTR pszName, LPBYTE pBuffer, LPDWORD pcbSize);
DWORD UT_GetPrinterDataDword(HANDLE hPrinter, PVOID pReserved, LPCWSTR pszName, DWORD dwDefault);
// TRUE when read (the text is always terminated within the buffer); otherwise the default is
// copied and the result is FALSE.
BOOL UT_GetPrinterDataString(HANDLE hPrinter, PVOID pReserved, LPCWSTR pszName, LPCWSTR pszDefault, LPWSTR pszBuffer,
                             LPDWORD pcbSize);
BOOL UT_SetPrinterDataDword(HANDLE hPrinter, PVOID pReserved, LPCWSTR pszName, DWORD dwValue);
BOOL UT_SetPrinterDataBinary(HANDLE hPrinter, PVOID pReserved, LPCWSTR pszName, const BYTE* pData, DWORD cbData);

BOOL UT_WriteChunkedPrinterData(HANDLE hPrinter, PVOID pReserved, LPCWSTR pszName, const BYTE* pData, DWORD cbData);
// Reads as many chunks as the buffer size asks for. TRUE only when every chunk was read;
// *pcbSize receives the bytes read.
BOOL UT_ReadChunkedPrinterData(HANDLE hPrinter, PVOID pReserved, LPCWSTR pszName, LPBYTE pBuffer, LPDWORD pcbSize);
// The size of chunks 01 to 30 up to the first that cannot be read.
DWORD UT_GetChunkedPrinterDataSize(HANDLE hPrinter, PVOID pReserved, LPCWSTR pszName);
BOOL UT_DeleteChunkedPrinterData(HANDLE hPrinter, LPCWSTR pszName);
