// Printer-data reads and writes with defaults, and binary values stored in chunks of 1024 bytes
// under the value name followed by two digits (01 .. 99). These are what the spooler-handle layer
// does for a real printer handle.
#pragma once

#include "plat/basetypes.h"

BOOL SPL_RealGetString(HANDLE printer, LPCWSTR name, LPCWSTR defaultValue, WCHAR* buffer, DWORD* size);
DWORD SPL_RealGetDword(HANDLE printer, LPCWSTR name, DWORD defaultValue);
BOOL SPL_RealSetDword(HANDLE printer, LPCWSTR name, DWORD value);
BOOL SPL_RealWriteChunked(HANDLE printer, LPCWSTR name, const BYTE* data, DWORD size);
BOOL SPL_RealReadChunked(HANDLE printer, LPCWSTR name, BYTE* buffer, DWORD* size);
DWORD SPL_RealChunkedSize(HANDLE printer, LPCWSTR name);
BOOL SPL_RealDeleteChunked(HANDLE printer, LPCWSTR name);
