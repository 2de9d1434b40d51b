// The spooler-handle layer: every spooler call of the configuration library goes through these
// wrappers, which accept a real spooler handle or an EmulatedPrinterHandle. The library's retry
// rule (error 87, up to 1000 tries 10 ms apart) belongs to the callers that need it.
#pragma once

#include "config/spooler/spl_emulated_handle.h"
#include "plat/spooler.h"
#include "plat/sysinfo.h"

// Value codes: which emulated field a printer-data value maps to (real handles ignore the code).
enum SplValueCode : DWORD {
  SPL_VALUE_OTHER = 0,               // reads give the default, writes are accepted and ignored
  SPL_VALUE_DEVICE_OPTION = 1,       // "DeviceOption" (binary)
  SPL_VALUE_DEVICE_OPTION_SIZE = 2,  // "DeviceOptionSize" (DWORD)
  SPL_VALUE_FONT_SUBST_TABLE = 3,
  SPL_VALUE_FONT_SUBST_NUM = 4,
  SPL_VALUE_FONT_SUBST_SIZE = 5,
  SPL_VALUE_PERMIT_SELECT = 6,  // "PermitSelect" (DWORD)
  SPL_VALUE_CODE7 = 7,
  SPL_VALUE_CURRENT_PAPER = 8,  // "PPCurPName" (string)
};

BOOL SPL_OpenPrinter(LPCWSTR name, HANDLE* handle, PRINTER_DEFAULTSW* defaults);
BOOL SPL_IsEmulatedHandle(HANDLE handle);
DWORD SPL_GetEmulatedKind(HANDLE handle);
BOOL SPL_ClosePrinter(HANDLE handle);
BOOL SPL_SetPrinter(HANDLE handle, DWORD level, BYTE* data, DWORD command);
BOOL SPL_GetPrinter(HANDLE handle, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
// GetPrinterW into a new zero-filled block of the process heap (SPL_FreeBuffer); NULL on failure.
BYTE* SPL_GetPrinterAlloc(HANDLE handle, DWORD level);
void SPL_FreeBuffer(void* buffer);
BOOL SPL_GetPrinterDriver(HANDLE handle, LPCWSTR environment, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
DWORD SPL_SetPrinterData(HANDLE handle, LPCWSTR name, DWORD type, const BYTE* data, DWORD size);
DWORD SPL_GetPrinterData(HANDLE handle, LPCWSTR name, DWORD* type, BYTE* buffer, DWORD size, DWORD* needed);
DWORD SPL_DeletePrinterData(HANDLE handle, LPCWSTR name);
BOOL SPL_EnumForms(HANDLE handle, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* count);
// `size` is in bytes; on failure the buffer holds the default (size / 2 characters).
BOOL SPL_GetStringData(HANDLE handle, void* reserved, LPCWSTR name, LPCWSTR defaultValue, WCHAR* buffer, DWORD* size,
                       DWORD code);
BOOL SPL_SetDwordData(HANDLE handle, void* reserved, LPCWSTR name, DWORD value, DWORD code);
DWORD SPL_GetDwordData(HANDLE handle, void* reserved, LPCWSTR name, DWORD defaultValue, DWORD code);
BOOL SPL_WriteBinaryData(HANDLE handle, void* reserved, LPCWSTR name, const BYTE* data, DWORD size, DWORD code);
// `size` in: the buffer's size; out: the bytes read (for the emulated blob, its stored size).
BOOL SPL_ReadBinaryData(HANDLE handle, void* reserved, LPCWSTR name, BYTE* buffer, DWORD* size, DWORD code);
DWORD SPL_GetBinaryDataSize(HANDLE handle, void* reserved, LPCWSTR name, DWORD code);
BOOL SPL_DeleteBinaryData(HANDLE handle, LPCWSTR name, DWORD code);
BOOL SPL_GetVersion(HANDLE handle, OSVERSIONINFOW* version);
// Emulated queries 1 .. 13; `buffer` must hold what the query copies (up to 520 bytes).
BOOL SPL_QueryEmulated(HANDLE handle, DWORD query, void* buffer, DWORD* size);
