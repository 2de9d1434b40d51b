// The halftoning engine, as far as the gray rows of monochrome output use it: its screens'
// threshold matrices.
#pragma once

#include "color/lut/colour_engine_params.h"
#include "plat/basetypes.h"

struct HalftoneEngine;

// Builds the engine (its screens and its colour module); null when either cannot be had.
HalftoneEngine* HT_Create(const ColourEngineParams* params, const char* modelName, WORD pdlKind);
// Destroys the engine; a null engine is accepted.
void HT_Delete(HalftoneEngine* engine);
// Exports the threshold matrix of the screen of type (objectType & 3): the size needed without a
// buffer, 0 once written, -1 without an engine or a matrix.
LONG HT_ExportMatrix(HalftoneEngine* engine, BYTE* buffer, DWORD mode, DWORD objectType);
