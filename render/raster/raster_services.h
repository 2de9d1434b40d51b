// The driver services the renderers use, reached through the services block at the head of the
// PDEV: the raster layer calls no function of the core by address.
#pragma once

#include "contracts/device/pdev.h"

inline BOOL RndSvc_GetDevmodeProperty(PDEV* pdev, DWORD dwId, PVOID pvBuffer, DWORD cbBuffer) {
  auto fn = pdev != nullptr ? pdev->services.svc.pfnGetDevmodeProperty : nullptr;
  return fn != nullptr ? fn(pdev, dwId, pvBuffer, cbBuffer) : FALSE;
}

// The render option, devmode property RenderOption.
inline ULONG RndSvc_GetRenderOption(PDEV* pdev) {
  auto fn = pdev != nullptr ? pdev->services.svc.pfnGetRenderOption : nullptr;
  return fn != nullptr ? fn(pdev) : 0;
}

// The render value: the devmode's resolution.
inline ULONG RndSvc_GetRenderValue(PDEV* pdev) {
  auto fn = pdev != nullptr ? pdev->services.svc.pfnGetDevmodeResolution : nullptr;
  return fn != nullptr ? fn(pdev) : 0;
}

inline BOOL RndSvc_IsColourDevice(PDEV* pdev) {
  auto fn = pdev != nullptr ? pdev->services.svc.pfnIsColourJob : nullptr;
  return fn != nullptr ? fn(pdev) : FALSE;
}

inline HMODULE RndSvc_LoadDriverModule(PDEV* pdev, LPCWSTR pszFileName) {
  auto fn = pdev != nullptr ? pdev->services.svc.pfnLoadDriverLibrary : nullptr;
  return fn != nullptr ? fn(pdev, pszFileName) : nullptr;
}

inline BOOL RndSvc_QueryInterface(PDEV* pdev, ULONG ulNumber, PVOID* ppObject) {
  auto fn = pdev != nullptr ? pdev->services.svc.pfnQueryInterface : nullptr;
  return fn != nullptr ? fn(pdev, ulNumber, ppObject) : FALSE;
}

inline DWORD* RndSvc_GetTranslatePalette(PDEV* pdev, PVOID pColourRecord, ULONG iFormat, FLONG flRequest,
                                         ULONG* pcEntries) {
  auto fn = pdev != nullptr ? pdev->services.svc.pfnGetTranslatePalette : nullptr;
  if (fn != nullptr) return fn(pdev, pColourRecord, iFormat, flRequest, pcEntries);
  if (pcEntries != nullptr) *pcEntries = 0;
  return nullptr;
}

inline BOOL RndSvc_SetOutputFlags(PDEV* pdev, DWORD dwOperation, DWORD dwValue) {
  auto fn = pdev != nullptr ? pdev->services.svc.pfnSetOutputFlags : nullptr;
  return fn != nullptr ? fn(pdev, dwOperation, dwValue) : FALSE;
}

// Saves the call record and describes a sub-call instead (service 53); the result always goes
// to RndSvc_DdiRecPop, also when it is null.
template <typename... Args>
DdiCallRecord* RndSvc_DdiRecPush(PDEV* pdev, DWORD iDdi, DWORD dwPath, Args... args) {
  auto fn = pdev != nullptr ? pdev->services.svc.pfnDdiRecPush : nullptr;
  return fn != nullptr ? fn(pdev, iDdi, dwPath, args...) : nullptr;
}

inline BOOL RndSvc_DdiRecPop(PDEV* pdev, DdiCallRecord* pSaved) {
  auto fn = pdev != nullptr ? pdev->services.svc.pfnDdiRecPop : nullptr;
  return fn != nullptr ? fn(pdev, pSaved) : FALSE;
}
