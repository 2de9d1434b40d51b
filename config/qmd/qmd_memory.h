// Memory of printer descriptions: zero-filled blocks that outlive any one device, so they come
// from the process, not from a device heap.
#pragma once

#include "plat/basetypes.h"

void* QMD_Alloc(SIZE_T size);
void QMD_Free(void* block);
