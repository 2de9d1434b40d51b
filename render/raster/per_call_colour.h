// The per-call colour context: around each drawing call the renderer gives the module's colour
// entries a fresh colour-matching object for the call's brush or translation, keeping the one
// of an enclosing call aside until the inner call is done.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "render/raster/callback_set.h"

void Rnd_OpenBrushColor(ModuleCallbackSet* set, BRUSHOBJ* pbo);
void Rnd_OpenXlateColor(ModuleCallbackSet* set, XLATEOBJ* pxlo);
void Rnd_CloseColor(ModuleCallbackSet* set);
