// Reading and writing one private devmode setting by property number or item code.
//
// Sizes are signed 16-bit byte counts. Scalars are read into a buffer of 1, 2 or 4 bytes
// (sign-extended for signed fields); records and texts need a buffer of at least the field's
// size. Writes of scalars take the value from a buffer of the field's width, or, with size 0,
// the value itself passed in place of the pointer; any other size fails and leaves the field.
#pragma once

#include "plat/basetypes.h"

struct DEVMODEW;

BOOL DM_GetProperty(const DEVMODEW* devmode, DWORD id, void* buffer, DWORD size);

// The writer without a configuration object: the name checksums are not recomputed. On
// success *item receives the item code written (when item is given).
BOOL DM_WriteProperty(DEVMODEW* devmode, DWORD id, const void* value, DWORD size, DWORD* item = nullptr);

// The field of an item code inside the devmode, or null when the devmode lacks its block.
const BYTE* DM_ItemField(const DEVMODEW* devmode, DWORD itemCode);
