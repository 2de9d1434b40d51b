// Resources of a module: typed data blocks and string tables linked into the module.
//
// Registration: any source file of a module (the driver file, a sibling module, a test
// program) contributes resources with XL_RESOURCES / XL_STRING_RESOURCES at namespace scope.
// The registration runs at static initialisation and files the entries under the module that
// holds the source file (found through that module's own __dso_handle), so several components
// add resources to one module without a central list; a module's entries disappear when it is
// unloaded. FindResourceW(hModule, ...) looks in the table of that module (NULL: the
// executable). A registering object file must be linked into the module: the driver file links
// its components whole; a test that links a component archive directly must also reference
// something of that object file, or load the driver file.
//
// String resources are also answered as the platform's RT_STRING blocks (block n holds the
// strings 16(n-1)..16n-1, each a little-endian 16-bit length and that many UTF-16 units).
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

inline bool IS_INTRESOURCE(const void* r) { return (reinterpret_cast<ULONG_PTR>(r) >> 16) == 0; }
inline LPWSTR MAKEINTRESOURCEW(ULONG_PTR id) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))); }
inline LPSTR MAKEINTRESOURCEA(ULONG_PTR id) { return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))); }

inline const LPCWSTR RT_CURSOR = MAKEINTRESOURCEW(1);
inline const LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_MENU = MAKEINTRESOURCEW(4);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_FONTDIR = MAKEINTRESOURCEW(7);
inline const LPCWSTR RT_FONT = MAKEINTRESOURCEW(8);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
inline const LPCWSTR RT_VERSION = MAKEINTRESOURCEW(16);

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL FreeResource(HGLOBAL hResData);
// Copies at most cchBufferMax - 1 characters and terminates; returns the characters copied,
// 0 when there is no such string. With cchBufferMax 0 stores a pointer to the read-only,
// terminated string in *(LPCWSTR*)lpBuffer and returns its length.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// An integer id or a name (compared without regard to case).
struct XlResourceId {
  ULONG_PTR id = 0;
  const WCHAR* name = nullptr;
  constexpr XlResourceId(int n) : id(static_cast<ULONG_PTR>(static_cast<WORD>(n))) {}
  XlResourceId(const WCHAR* s) {  // MAKEINTRESOURCEW values and RT_* are integer ids
    if (IS_INTRESOURCE(s)) {
      id = reinterpret_cast<ULONG_PTR>(s);
    } else {
      name = s;
    }
  }
};
struct XlResourceEntry {
  XlResourceId type;
  XlResourceId name;
  const void* data;
  DWORD size;
  WORD language = 0;
};
struct XlStringResource {
  UINT id;
  const WCHAR* text;
};

class XlResourceRegistration {
 public:
  XlResourceRegistration(const void* moduleAnchor, const XlResourceEntry* entries, std::size_t count);
  XlResourceRegistration(const void* moduleAnchor, const XlStringResource* strings, std::size_t count);
  ~XlResourceRegistration();
  XlResourceRegistration(const XlResourceRegistration&) = delete;
  XlResourceRegistration& operator=(const XlResourceRegistration&) = delete;

 private:
  void* token_;
};

// Every module (shared object or executable) has its own hidden __dso_handle.
extern "C" void* __dso_handle;

// XL_RESOURCES(tag, array): files the XlResourceEntry array under the current module.
#define XL_RESOURCES(tag, entries)                                                          \
  static const XlResourceRegistration xl_resource_registration_##tag(&__dso_handle, entries, \
                                                                     sizeof(entries) / sizeof((entries)[0]))
// XL_STRING_RESOURCES(tag, array): files the XlStringResource array under the current module.
#define XL_STRING_RESOURCES(tag, strings) \
  static const XlResourceRegistration xl_string_registration_##tag(&__dso_handle, strings,  \
                                                                   sizeof(strings) / sizeof((strings)[0]))
