// The module frame: the state's size, device enable, disable and reset, and the state helpers of
// the job hooks.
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

// State helpers of the job hooks.
BOOL PDL_ResetRasterCache(PDEV* pdev);
void PDL_ResetOutputState(PDEV* pdev);
BOOL PDL_AllocOutput(PDEV* pdev);
void PDL_FreeOutput(PDEV* pdev);
void PDL_ResetGraphicsState(PDEV* pdev);
BOOL PDL_StartDocReset(PDEV* pdev);
BOOL PDL_StartPageReset(PDEV* pdev);
void PDL_EndDocReset(PDEV* pdev);
BOOL PDL_CopyState(PDEV* newPdev, PDEV* oldPdev);


// Sets the model profile code's tables in the device being enabled.
void PDL_InstallProfileServices(PDEV* pdev);
