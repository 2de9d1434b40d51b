// File and resource access.
#include "config/util/ut_files.h"

#include "plat/kernel.h"

// Wraps Win32 file and resource calls so that failure comes back as FALSE, NULL or
// INVALID_HANDLE_VALUE. UT_CreateFileA first passes the caller's variable to UT_CloseFile, so that
// variable must hold INVALID_HANDLE_VALUE or an open handle beforehand. The two probing functions
// really open or create the file and close it again, so their answer holds only for that moment.
BOOL UT_MapFileReadOnly(LPCWSTR pszPath, PVOID* ppView, PVOID* ppBase, LPDWORD pcbSize) {
  if (pszPath == nullptr || ppView == nullptr || ppBase == nullptr) return FALSE;
  *ppView = nullptr;
  *ppBase = nullptr;
  HANDLE hFile =
      CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return FALSE;
  if (pcbSize != nullptr) {
    *pcbSize = GetFileSize(hFile, nullptr);
    if (*pcbSize == INVALID_FILE_SIZE) {
      CloseHandle(hFile);
      return FALSE;
    }
  }
  // An empty file cannot be mapped, so it ends in FALSE although *pcbSize has already been set to
  // 0.
  HANDLE hMapping = CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
  PVOID pView = hMapping != nullptr ? MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  // The view keeps the mapping alive by itself, so both handles can go now.
  if (hMapping != nullptr) CloseHandle(hMapping);
  CloseHandle(hFile);
  if (pView == nullptr) return FALSE;
  *ppView = pView;
  *ppBase = pView;
  return TRUE;
}

PVOID UT_LoadResource(HMODULE hModule, WORD wId, WORD wType, LPDWORD pcbSize) {
  HRSRC hResource = FindResourceW(hModule, MAKEINTRESOURCEW(wId), MAKEINTRESOURCEW(wType));
  if (pcbSize != nullptr) *pcbSize = hResource != nullptr ? SizeofResource(hModule, hResource) : 0;
  if (hResource == nullptr) return nullptr;
  HGLOBAL hData = LoadResource(hModule, hResource);
  // The pointer refers to the module's own image: it is not freed and is valid only while the
  // module stays loaded.
  return hData != nullptr ? LockResource(hData) : nullptr;
}

BOOL UT_CloseFile(HANDLE* phFile) {
  if (phFile == nullptr || *phFile == INVALID_HANDLE_VALUE) return TRUE;
  BOOL bClosed = CloseHandle(*phFile);
  // Marking the variable makes a second call harmless; after a failed close it keeps its handle.
  if (bClosed) *phFile = INVALID_HANDLE_VALUE;
  return bClosed;
}

HANDLE UT_CreateFileA(HANDLE* phFile, LPCSTR pszPath, DWORD dwAccess, DWORD dwShare, LPSECURITY_ATTRIBUTES pSecurity,
                      DWORD dwDisposition, DWORD dwFlags, HANDLE hTemplate) {
  if (phFile == nullptr) return nullptr;
  UT_CloseFile(phFile);
  *phFile = CreateFileA(pszPath, dwAccess, dwShare, pSecurity, dwDisposition, dwFlags, hTemplate);
  return *phFile;
}

BOOL UT_FileMissingA(LPCSTR pszPath) {
  if (pszPath == nullptr || pszPath[0] == 0) return TRUE;
  HANDLE hFile =
      CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that exists but is denied to this caller, or is open elsewhere for writing, also counts
  // as missing.
  if (hFile == INVALID_HANDLE_VALUE) return TRUE;
  CloseHandle(hFile);
  return FALSE;
}

BOOL UT_CanCreateFileA(LPCSTR pszPath) {
  if (pszPath == nullptr || pszPath[0] == 0) return FALSE;
  // CREATE_NEW fails on an existing file, so the delete below can only hit the file made here.
  HANDLE hFile = CreateFileA(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(hFile);
  DeleteFileA(pszPath);
  return TRUE;
}

LPCSTR UT_FileNamePartA(LPCSTR pszPath) {
  if (pszPath == nullptr) return nullptr;
  LPCSTR pszName = pszPath;
  for (LPCSTR p = pszPath; *p != 0; ++p) {
    // The check of p[1] keeps a lone lead byte at the end from carrying the loop past the
    // terminator.
    if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != 0) {
      ++p;  // a trail byte may have the value of a backslash
    } else if (*p == '\\') {
      pszName = p + 1;
    }
  }
  return pszName;
}
