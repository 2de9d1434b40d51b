// Names of the DDI functions by their index, for listings.
#pragma once

#include "plat/basetypes.h"

// "DrvTextOut" for INDEX_DrvTextOut; NULL for an index without a function.
const char* XlpDdiName(ULONG index);
