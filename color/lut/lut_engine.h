// The LUT colour conversion engine, as far as the gray rows of monochrome output use it.
#pragma once

#include "color/lut/colour_engine_params.h"
#include "plat/basetypes.h"

struct LutEngine;

// Builds the engine and loads its colour module; null when either cannot be had.
LutEngine* CM_Create(const ColourEngineParams* params, const char* modelName, WORD pdlKind);
// Releases the colour module and the tables; a null engine is accepted.
void CM_Delete(LutEngine* engine);
// The black value of a gray level (0..255, 255 white) for an object id; -1 for a null engine.
LONG CM_ConvertChannelValue(LutEngine* engine, DWORD grayLevel, DWORD objectId);
