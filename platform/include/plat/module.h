// Modules: real shared objects loaded by their platform name.
//
// Name mapping: a module name such as "QPF10S.DLL" names the file of that name, compared
// without regard to case, in the directory the path gives; a name without an extension gets
// ".DLL". A name without a directory is looked for in the current directory, then in the
// system module directory (the build's driver directory: $XL_SYSTEM_DIR, else $XL_DRIVER_DIR,
// else <directory of libxlplatform.so>/../driver). The project builds each sibling module with
// that file name (xl_module OUTPUT). A loaded module is known by its full path; loading it again
// only counts a reference.
//
// A module's "DllMain" export (if any) is called with DLL_PROCESS_ATTACH when it is first loaded
// (a FALSE answer unloads it and the load fails with ERROR_DLL_INIT_FAILED) and with
// DLL_PROCESS_DETACH when its last reference is freed; a module loaded with
// LOAD_LIBRARY_AS_DATAFILE (for its resources) does not run it. A module handle is the module's
// load address, as on the platform.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;
inline constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;

inline constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

// The generic export pointer. Declared without parameters or result so that casting it to the
// export's real type is the one step the compiler accepts without a warning.
using FARPROC = void (*)();
using PFN_DllMain = BOOL (*)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL FreeLibrary(HMODULE hLibModule);
// Only the module's own exports are found (not those of the libraries it links).
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// NULL names the executable. Returns characters copied (without terminator); when the buffer
// is too small the path is cut, terminated, and ERROR_INSUFFICIENT_BUFFER set.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
// NULL gives the executable; a name finds a module loaded by LoadLibrary (by file name).
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
BOOL DisableThreadLibraryCalls(HMODULE hLibModule);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, lpModuleName is an address inside the module
// wanted (code or data). Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT a module loaded by
// LoadLibrary gains a reference.
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
