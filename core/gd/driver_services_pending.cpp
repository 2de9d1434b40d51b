// Services and defaults whose algorithms belong to the device session (service families, spool
// output, escapes, brush realisation), as the core answers them until those are built: the
// failure result of each slot, nothing written, nothing loaded. Each definition goes away when
// the real one is linked in.
#include "core/gd/driver_services.h"

#include "core/gd/pdev.h"

BOOL SVC_GetCallBounds(PDEV*, RECTL*) { return FALSE; }
BOOL SVC_GetCallOpaqueBounds(PDEV*, RECTL*) { return FALSE; }
ULONG SVC_GetModelNameCrc(PDEV*) { return 0; }
PVOID SVC_GetJobInfo(PDEV*, DWORD) { return nullptr; }
PVOID SVC_GetPrinterInfo(PDEV*, DWORD) { return nullptr; }
PVOID SVC_GetDriverInfo(PDEV*, DWORD) { return nullptr; }
PVOID SVC_GetRealizedBrush(PDEV*, BRUSHOBJ*) { return nullptr; }
LPCWSTR SVC_GetUserName(PDEV*) { return nullptr; }
HMODULE SVC_LoadDriverLibrary(PDEV*, LPCWSTR) { return nullptr; }
HMODULE SVC_LoadDriverLibraryEx(PDEV*, LPCWSTR, DWORD) { return nullptr; }
DWORD* SVC_GetTranslatePalette(PDEV*, PVOID, ULONG, FLONG, ULONG* pcEntries) {
  if (pcEntries != nullptr) *pcEntries = 0;
  return nullptr;
}
BOOL SVC_QueryDescriptionList(PDEV*, DWORD, DWORD, PVOID, DWORD, DWORD* pcbNeeded, DWORD* pcItems) {
  if (pcbNeeded != nullptr) *pcbNeeded = 0;
  if (pcItems != nullptr) *pcItems = 0;
  return FALSE;
}
BOOL SVC_GetFontSlotValue(PDEV*, DWORD, PVOID, ULONG_PTR*) { return FALSE; }
BOOL SVC_GetFontCacheValue(PDEV*, DWORD, ULONG_PTR*) { return FALSE; }
BOOL SVC_GetFontValue(PDEV*, DWORD, PVOID, ULONG_PTR*) { return FALSE; }
BOOL SVC_SetFontValue(PDEV*, DWORD, PVOID, ULONG_PTR) { return FALSE; }
BOOL SVC_GetFontSubstitute(PDEV*, LPCWSTR, LPWSTR, DWORD) { return FALSE; }
ULONG_PTR SVC_OpenUiFocalDot(PDEV*, ULONG_PTR, ULONG_PTR, PVOID, DWORD, const DWORD*, DWORD, ULONG_PTR) { return 0; }
ULONG_PTR SVC_TemporaryRendererCall33(PDEV*, ULONG_PTR) { return 0; }

ULONG ESC_DrawEscapeDefault(PDEV*, SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { return 0; }
BOOL DDI_RealizeBrushDefault(PDEV*, BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return FALSE; }
