// The module state's heap (the device's heap object; blocks come zero-filled).
#pragma once

#include "plat/basetypes.h"

struct PdlModuleState;

// Null on failure or without a heap object.
void* PDL_Alloc(PdlModuleState* state, SIZE_T size);
void PDL_Free(PdlModuleState* state, void* block);
// Copies `size` bytes of `source` into a new block. A null source or a size of 0 stores size 0
// and succeeds; an allocation failure stores size 0 and fails.
BOOL PDL_DupBlock(PdlModuleState* state, void** out, const void* source, DWORD* outSize, DWORD size);
