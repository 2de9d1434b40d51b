// The driver file's entry into the process and the graphics engine: the library entry and the
// three driver-level DDI functions.
#include "config/qmd/qmd_cache.h"
#include "core/gate/ddi_guard.h"
#include "runtime/driver_state.h"
#include "core/fonts/glyph_sets.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "core/entry/driver_entry.h"

namespace {

constexpr ULONG kMinimumEngineVersion = DDI_DRIVER_VERSION_NT4;  // 0x20000
constexpr ULONG kEngineVersionXp = DDI_DRIVER_VERSION_NT5_01;    // 0x30100

const WCHAR kFixedPitchKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\GRE_Initialize";
const WCHAR kFixedPitchValue[] = u"Jpn98FixPitch";

// 1 unless the operating system's "Jpn98FixPitch" value is set to a non-zero number.
DWORD ReadFixedPitchFlag() {
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFixedPitchKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return 1;
  DWORD dwValue = 0, dwType = 0, cbValue = sizeof(dwValue);
  LONG status = RegQueryValueExW(hKey, kFixedPitchValue, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbValue);
  RegCloseKey(hKey);
  return (status == ERROR_SUCCESS && dwValue != 0) ? 0 : 1;
}

void DriverWideInitialise() {
  DriverState* s = DDI_State();
  InitializeCriticalSection(&s->csFilterModule);
  InitializeCriticalSection(&s->csGlyphSet);
  InitializeCriticalSection(&s->csDriverDir);
  EnterCriticalSection(&s->csGlyphSet);
  s->pGlyphSetDefault = EngComputeGlyphSet(0, 0, 256);
  LeaveCriticalSection(&s->csGlyphSet);
  QMD_CacheInit();
  s->fInitialised = 1;
}

void DriverWideCleanup() {
  DriverState* s = DDI_State();
  if (!s->fInitialised) return;
  s->fInitialised = 0;
  QMD_CacheTerm();
  DeleteCriticalSection(&s->csDriverDir);
  DeleteCriticalSection(&s->csFilterModule);
  EnterCriticalSection(&s->csGlyphSet);
  // The engine computed the set in its own memory, so it goes back to the engine's allocator.
  if (s->pGlyphSetDefault != nullptr) EngFreeMem(s->pGlyphSetDefault);
  if (s->pGlyphSetDoubleByte != nullptr) HeapFree(s->hDriverHeap, 0, s->pGlyphSetDoubleByte);
  s->pGlyphSetDefault = nullptr;
  s->pGlyphSetDoubleByte = nullptr;
  FNT_ReleaseGlyphSets();
  LeaveCriticalSection(&s->csGlyphSet);
  DeleteCriticalSection(&s->csGlyphSet);
}

}  // namespace

void DDI_CaptureHostExeName() {
  DriverState* s = DDI_State();
  WCHAR szPath[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, szPath, MAX_PATH) != 0) {
    DDI_BaseNameOfPath(szPath, s->szHostExeName);
  } else {
    s->szHostExeName[0] = 0;
  }
}

XL_EXPORT BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID /*lpvReserved*/) {
  DriverState* s = DDI_State();
  if (fdwReason == DLL_PROCESS_ATTACH) {
    s->hModule = hinstDLL;
    s->hDriverHeap = HeapCreate(0, DRIVER_HEAP_INITIAL_SIZE, 0);
    DisableThreadLibraryCalls(hinstDLL);
    DDI_CaptureHostExeName();
  } else if (fdwReason == DLL_PROCESS_DETACH) {
    DriverWideCleanup();
    if (s->hDriverHeap != nullptr) HeapDestroy(s->hDriverHeap);
    s->hDriverHeap = nullptr;
  }
  return TRUE;
}

XL_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  return DDI_Guarded(u"DrvEnableDriver", FALSE, [&]() -> BOOL {
    if (iEngineVersion < kMinimumEngineVersion) {
      SetLastError(XL_ERROR_ENGINE_VERSION);
      return FALSE;
    }
    // The record holds a table pointer, so its size is this build's, not the 32-bit 12 bytes.
    if (pded == nullptr || cj < sizeof(DRVENABLEDATA)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    pded->iDriverVersion = iEngineVersion >= kEngineVersionXp ? DDI_DRIVER_VERSION_NT5_01 : DDI_DRIVER_VERSION_NT5;
    pded->c = DDI_TABLE_ENTRIES;
    pded->pdrvfn = const_cast<DRVFN*>(DDI_Table());

    DriverState* s = DDI_State();
    if (!s->fInitialised) DriverWideInitialise();
    s->fFixedPitch = iEngineVersion >= kEngineVersionXp ? ReadFixedPitchFlag() : 0;
    return s->pGlyphSetDefault != nullptr ? TRUE : FALSE;
  });
}

XL_EXPORT VOID DrvDisableDriver() {
  DDI_GuardedVoid(u"DrvDisableDriver", [] { DriverWideCleanup(); });
}

XL_EXPORT BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  return DDI_Guarded(u"DrvQueryDriverInfo", FALSE, [&]() -> BOOL {
    if (dwMode != DRVQUERY_USERMODE) return FALSE;
    if (pcbNeeded != nullptr) *pcbNeeded = sizeof(DWORD);
    if (pBuffer != nullptr) {
      // The answer is a DWORD: a smaller buffer is refused rather than overrun.
      if (cbBuf < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      *static_cast<DWORD*>(pBuffer) = TRUE;
    }
    return TRUE;
  });
}
