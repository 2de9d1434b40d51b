// The module frame: the state's size, device enable, disable and reset.
#pragma once

#include "contracts/device/pdl_interface.h"
#include "plat/basetypes.h"

struct PDEV;
struct SURFOBJ;

inline constexpr DWORD kPdlLifecycleCount = 17;
inline constexpr DWORD kPdlDrawHookCount = 9;
inline constexpr DWORD kPdlPrimitiveCount = 44;

// The module's table query is the core's PDL_QueryInterface (contracts/device/pdl_interface.h).

ULONG PDL_GetStateSize();
BOOL PDL_EnablePDEV(PDEV* pdev, PVOID state);
void PDL_DisablePDEV(PDEV* pdev, PVOID state);
BOOL PDL_ResetPDEV(PDEV* oldPdev, PDEV* newPdev);

// Fills the state's view for the model profile code and hands it to the device; the state holds
// the device's heap object and model id by then.
struct PdlModuleState;
void PDL_InstallProfileView(PDEV* pdev, PdlModuleState* state);
