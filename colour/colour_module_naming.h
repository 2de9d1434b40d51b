// Which colour module serves a printer and which colour class its engines use, from the printer's
// model name (ANSI) and its 16-bit PDL kind.
#pragma once

#include "plat/basetypes.h"

inline constexpr SIZE_T CMN_MODULE_NAME_BYTES = 32;

// True when both names are present and equal byte for byte (case matters).
bool CMN_StringsEqual(const char* a, const char* b);

// Writes the module's file name into buffer (cbBuffer bytes) and returns buffer; null without a
// buffer, when the model's row names no module, or when the name does not fit.
char* CMN_GetModuleFileName(const char* modelName, WORD pdlKind, char* buffer, SIZE_T cbBuffer);

// The colour class of the model's row, or 0 when the model has no row.
WORD CMN_GetModelColourClass(const char* modelName);

// The colour class of the model's row, else the one its PDL kind implies.
WORD CMN_GetColourClass(const char* modelName, WORD pdlKind);
