// The driver file's process-wide runtime, one per loaded driver file as a library keeps its own
// data: the driver heap, the module handle, the host executable's name, the three driver-wide
// locks, the cached glyph sets, the driver directory, the fixed-pitch setting, the
// font-management hook slot and the index of live page-transform wrappers. Everything per device lives in the PDEV.
#pragma once

#include "plat/ddi.h"
#include "plat/kernel.h"

inline constexpr SIZE_T DRIVER_HEAP_INITIAL_SIZE = 8192;
inline constexpr ULONG DDI_TABLE_ENTRIES = 41;

struct DriverState {
  HANDLE hDriverHeap;
  HMODULE hModule;
  WCHAR szHostExeName[MAX_PATH];
  DWORD fInitialised;
  CRITICAL_SECTION csGlyphSet;      // guards both glyph-set slots
  CRITICAL_SECTION csFilterModule;  // lent to configuration objects (their description fetch)
  CRITICAL_SECTION csDriverDir;     // guards szDriverDir
  FD_GLYPHSET* pGlyphSetDefault;
  FD_GLYPHSET* pGlyphSetDoubleByte;
  WCHAR szDriverDir[MAX_PATH];
  DWORD fFixedPitch;
};

// The process's one instance (all zero at load).
DriverState* DDI_State();

HANDLE DDI_DriverHeap();
HMODULE DDI_ModuleHandle();
LPCWSTR DDI_HostExeName();
// Takes the host executable's base name from its path (done when the driver file attaches).
void DDI_CaptureHostExeName();
DWORD DDI_FixedPitchFlag();
BOOL DDI_IsInitialised();
CRITICAL_SECTION* DDI_FilterModuleLock();
CRITICAL_SECTION* DDI_GlyphSetLock();
// The glyph-set slots; written under DDI_GlyphSetLock. The default set is built at driver
// enable, or on first use when that build failed; null only when it cannot be built.
FD_GLYPHSET* DDI_DefaultGlyphSet();
FD_GLYPHSET** DDI_DoubleByteGlyphSetSlot();

// Driver directory: set from the installed driver's path (its last element dropped) by every
// DrvEnablePDEV; copied out under the driver-directory lock. FALSE when the capacity does not
// exceed the directory's length.
BOOL DDI_SetDriverDirectory(LPCWSTR pDriverPath);
BOOL DDI_GetDriverDirectory(LPWSTR pszBuffer, DWORD cchBuffer);
// Loads "<driver directory>\<file name>" by its absolute path, leaving the current directory
// alone (see driver_directory.cpp); NULL when the load fails.
HMODULE DDI_LoadDriverDirLibrary(LPCWSTR pszFileName);

// The process-wide font-management hook: the PDL module's lifecycle entry 15. Set and release
// count uses; the slot is cleared when the last use is released. All three are atomic with
// respect to each other.
void DDI_SetFontMgmtHook(PFN pfnHook);
void DDI_ReleaseFontMgmtHook();
PFN DDI_GetFontMgmtHook();
LONG DDI_FontMgmtHookUses();

// The live wrappers the page transform hands the drawing code, by address. The transform-aware
// GDI services take the engine's own arguments, without the device, so this driver-wide index is
// how an address is known to be a wrapper before the word in front of it is read. Guarded, since
// devices may be driven from several threads; FALSE from the track call when it cannot grow.
BOOL DDI_TrackWrappedObject(const void* pvObject);
void DDI_UntrackWrappedObject(const void* pvObject);
BOOL DDI_IsWrappedObject(const void* pvObject);

// The host executable's base name from its full path: after the last '\' or ':', at most
// MAX_PATH - 1 characters, always terminated.
void DDI_BaseNameOfPath(LPCWSTR pszPath, LPWSTR pszName /* MAX_PATH */);
