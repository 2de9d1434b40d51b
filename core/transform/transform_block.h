// The page transform's per-device block as the core creates and frees it.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"
#include "contracts/device/transform_block.h"

struct PDEV;

// Allocates the zero-filled block from the driver heap and fills its call table. FALSE for a
// NULL out pointer or no memory (out is then NULL).
BOOL XF_Create(TransformBlock** ppBlock);
// Frees the block; NULL is ignored. TRUE.
BOOL XF_Destroy(TransformBlock* pBlock);

// The engine column of the call table, pair by pair.
const PFN* XF_EngineColumn();
// The transform-aware column; pair 29 (surface lock) has none, its slot decides itself.
const PFN* XF_TransformColumn();
