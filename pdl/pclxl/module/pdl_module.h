// The module frame: the state's size, device enable, disable and reset, the state helpers of
// the job hooks, and the module's heap.
#pragma once

#include "contracts/device/pdl_interface.h"
#include "plat/basetypes.h"

struct PDEV;
struct PdlModuleState;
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

// Heap of the state (flags 8 = zero-filled); null on failure or without a heap object.
void* PDL_Alloc(PdlModuleState* state, SIZE_T size);
void PDL_Free(PdlModuleState* state, void* block);
// Copies `size` bytes of `source` into a new block. A null source or a size of 0 stores size 0
// and succeeds; an allocation failure stores size 0 and fails.
BOOL PDL_DupBlock(PdlModuleState* state, void** out, const void* source, DWORD* outSize, DWORD size);

// Sets the model profile code's tables in the device being enabled.
void PDL_InstallProfileServices(PDEV* pdev);
