// The driver-wide state and its accessors.
#include "runtime/driver_state.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "plat/engine.h"

namespace {

DriverState g_state;

// The font-management hook changes when devices are enabled and destroyed, possibly on several
// threads at once, and DrvFontManagement may read it at any time without a device.
struct FontMgmtHook {
  std::mutex lock;
  PFN pfn = nullptr;
  LONG uses = 0;
};
FontMgmtHook g_fontHook;

struct WrappedObjects {
  std::mutex lock;
  std::unordered_set<const void*> live;
};
WrappedObjects g_wrapped;

}  // namespace

DriverState* DDI_State() { return &g_state; }
HANDLE DDI_DriverHeap() { return g_state.hDriverHeap; }
HMODULE DDI_ModuleHandle() { return g_state.hModule; }
LPCWSTR DDI_HostExeName() { return g_state.szHostExeName; }
DWORD DDI_FixedPitchFlag() { return g_state.fFixedPitch; }
BOOL DDI_IsInitialised() { return g_state.fInitialised != 0; }
CRITICAL_SECTION* DDI_FilterModuleLock() { return &g_state.csFilterModule; }
CRITICAL_SECTION* DDI_GlyphSetLock() { return &g_state.csGlyphSet; }
FD_GLYPHSET* DDI_DefaultGlyphSet() {
  std::atomic_ref<FD_GLYPHSET*> slot(g_state.pGlyphSetDefault);
  if (FD_GLYPHSET* set = slot.load(std::memory_order_acquire)) return set;
  // The set built at driver enable could not be computed then (or the driver was not enabled):
  // it is built on first use, once, while the driver-wide lock exists.
  if (!g_state.fInitialised) return nullptr;
  EnterCriticalSection(&g_state.csGlyphSet);
  FD_GLYPHSET* set = slot.load(std::memory_order_relaxed);
  if (set == nullptr) {
    set = EngComputeGlyphSet(0, 0, 256);
    slot.store(set, std::memory_order_release);
  }
  LeaveCriticalSection(&g_state.csGlyphSet);
  return set;
}
FD_GLYPHSET** DDI_DoubleByteGlyphSetSlot() { return &g_state.pGlyphSetDoubleByte; }

void DDI_SetFontMgmtHook(PFN pfnHook) {
  std::lock_guard<std::mutex> hold(g_fontHook.lock);
  g_fontHook.pfn = pfnHook;
  g_fontHook.uses++;
}

void DDI_ReleaseFontMgmtHook() {
  std::lock_guard<std::mutex> hold(g_fontHook.lock);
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

BOOL DDI_TrackWrappedObject(const void* pvObject) {
  std::lock_guard<std::mutex> hold(g_wrapped.lock);
  try {
    g_wrapped.live.insert(pvObject);
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

void DDI_UntrackWrappedObject(const void* pvObject) {
  std::lock_guard<std::mutex> hold(g_wrapped.lock);
  g_wrapped.live.erase(pvObject);
}

BOOL DDI_IsWrappedObject(const void* pvObject) {
  std::lock_guard<std::mutex> hold(g_wrapped.lock);
  return g_wrapped.live.count(pvObject) != 0;
}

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
