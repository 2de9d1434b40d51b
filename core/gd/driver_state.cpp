// The driver-wide state and its accessors.
#include "core/gd/driver_state.h"

#include <mutex>

namespace {

DriverState g_state;

// The font-management hook changes when devices are enabled and destroyed, possibly on several
// threads at once, and DrvFontManagement may read it at any time without a device.
struct FontMgmtHook {
  // Guards pfn and uses together, so a reader never sees a pointer whose use count is half
  // updated.
  std::mutex lock;
  PFN pfn = nullptr;
  // Number of DDI_SetFontMgmtHook calls not yet matched by a release.
  LONG uses = 0;
};
FontMgmtHook g_fontHook;

}  // namespace

DriverState* DDI_State() { return &g_state; }
HANDLE DDI_DriverHeap() { return g_state.hDriverHeap; }
HMODULE DDI_ModuleHandle() { return g_state.hModule; }
LPCWSTR DDI_HostExeName() { return g_state.szHostExeName; }
DWORD DDI_FixedPitchFlag() { return g_state.fFixedPitch; }
BOOL DDI_IsInitialised() { return g_state.fInitialised != 0; }
CRITICAL_SECTION* DDI_FilterModuleLock() { return &g_state.csFilterModule; }
CRITICAL_SECTION* DDI_GlyphSetLock() { return &g_state.csGlyphSet; }
FD_GLYPHSET* DDI_DefaultGlyphSet() { return g_state.pGlyphSetDefault; }
FD_GLYPHSET** DDI_DoubleByteGlyphSetSlot() { return &g_state.pGlyphSetDoubleByte; }

// The newest hook replaces the one before it, and the call counts as one more use even when
// pfnHook is null.
void DDI_SetFontMgmtHook(PFN pfnHook) {
  std::lock_guard<std::mutex> hold(g_fontHook.lock);
  g_fontHook.pfn = pfnHook;
  g_fontHook.uses++;
}

void DDI_ReleaseFontMgmtHook() {
  std::lock_guard<std::mutex> hold(g_fontHook.lock);
  // After two sets and one release the second hook stays in place; the second release clears it. A
  // release at zero changes nothing, so the count cannot go negative.
  if (g_fontHook.uses > 0 && --g_fontHook.uses == 0) g_fontHook.pfn = nullptr;
}

PFN DDI_GetFontMgmtHook() {
  std::lock_guard<std::mutex> hold(g_fontHook.lock);
  return g_fontHook.pfn;
}

LONG DDI_FontMgmtHookUses() {
  std::lock_guard<std::mutex> hold(g_fontHook.lock);
  return g_fontHook.uses;
}

// pszName must have room for MAX_PATH characters. "C:\dir\app.exe" gives "app.exe"; a null path or
// one ending in a separator gives an empty name.
void DDI_BaseNameOfPath(LPCWSTR pszPath, LPWSTR pszName) {
  pszName[0] = 0;
  if (pszPath == nullptr) return;
  LPCWSTR start = pszPath;
  for (LPCWSTR p = pszPath; *p; ++p)
    if (*p == u'\\' || *p == u':') start = p + 1;
  DWORD i = 0;
  for (; i < MAX_PATH - 1 && start[i]; ++i) pszName[i] = start[i];
  pszName[i] = 0;
}
