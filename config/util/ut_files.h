// File and resource access.
#pragma once

#include "plat/basetypes.h"
#include "plat/fileio.h"

// Maps the whole file read-only; *ppView and *ppBase receive the view (unmapped by the caller
// with UnmapViewOfFile), *pcbSize (when given) the file size. The handles are closed before
// returning.
BOOL UT_MapFileReadOnly(LPCWSTR pszPath, PVOID* ppView, PVOID* ppBase, LPDWORD pcbSize);
// The data of the resource (integer id and type) or NULL; *pcbSize (when given) its size, 0 when
// not found.
PVOID UT_LoadResource(HMODULE hModule, WORD wId, WORD wType, LPDWORD pcbSize);
// TRUE at once for an invalid handle; otherwise CloseHandle's result, and on success the
// variable becomes INVALID_HANDLE_VALUE.
BOOL UT_CloseFile(HANDLE* phFile);
// Closes the handle the variable holds, then opens into it. NULL for a NULL variable.
HANDLE UT_CreateFileA(HANDLE* phFile, LPCSTR pszPath, DWORD dwAccess, DWORD dwShare, LPSECURITY_ATTRIBUTES pSecurity,
                      DWORD dwDisposition, DWORD dwFlags, HANDLE hTemplate);
// TRUE when the path is NULL, empty or cannot be opened for reading.
BOOL UT_FileMissingA(LPCSTR pszPath);
// TRUE when a file of that name can be created (it is created and deleted again).
BOOL UT_CanCreateFileA(LPCSTR pszPath);
// The text after the last backslash (double-byte characters of the ANSI code page are
// stepped over whole), or the path itself.
LPCSTR UT_FileNamePartA(LPCSTR pszPath);
