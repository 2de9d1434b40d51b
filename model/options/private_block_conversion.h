// Conversion of module parts written by older drivers into the current private block.
#pragma once

#include "plat/basetypes.h"

// The accessory mask of the older layouts as FinisherCode and AccessoryFlags. The first form
// writes the code and adds flag bits; the second, whose codes depend on the model, sets both.
void MDL_MapAccessoryMaskA(BYTE* block, DWORD mask, LONG model);
void MDL_MapAccessoryMaskB(BYTE* block, DWORD mask, LONG model);
// Brings an option count outside the model's valid set to its replacement and marks the block
// with the current version; a block that already carries a version only gets the current one.
void MDL_NormaliseOptionCount(BYTE* block, LONG model);
// Fills `block` (zeroed first) from an older module part of `oldSize` bytes; fields the old part
// does not reach stay 0. FALSE when a stored text has no terminator within its field.
BOOL MDL_ConvertPrivateBlockPart(BYTE* block, const BYTE* oldPart, DWORD oldSize, LONG model);
