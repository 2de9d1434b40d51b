// The graphics engine as a printer driver sees it: engine types, objects, object services,
// surfaces and drawing functions.
//
// A host playing the engine for a driver: DrvEnableDriver gives the driver's DRVFN table;
// EngCtl_CreateDevice (plat/engine_control.h) makes the engine device from it, which goes to
// DrvEnablePDEV as the engine device handle; EngCtl_SetDevicePdev records the PDEV before
// DrvCompletePDEV. Surfaces the driver associates with that device then reach its DrvRealizeBrush
// (BRUSHOBJ_pvGetRbrush) and DrvCopyBits (engine drawing on surfaces the driver manages). Objects
// for the drawing calls come from plat/engine_builders.h; plat/bitmap_io.h writes bitmaps out.
#pragma once

#include "plat/ddi.h"
#include "plat/engine_draw.h"
#include "plat/engine_info.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
