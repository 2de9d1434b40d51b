// Range tests of the module settings block, one table row per tested field.
#pragma once

#include "plat/basetypes.h"

// TRUE when every test passes; runs every test (no early stop) and changes nothing.
BOOL MDL_ValidateSettingsBlock(const BYTE* block);
// 1 when a 0 character lies within the first `capacity` characters of the wide string.
BOOL DM_WideStringFits(const BYTE* text, DWORD capacity);
