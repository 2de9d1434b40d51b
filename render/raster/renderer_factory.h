// The renderer object's creation and deletion, called by the device session at surface set-up
// and at the surface's end.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

BOOL Rnd_CreateRenderer(PDEV* pdev, DWORD flRenderMode, DWORD dwReserved);
void Rnd_DeleteRenderer(PDEV* pdev);
