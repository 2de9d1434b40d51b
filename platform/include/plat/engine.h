// The graphics engine as a printer driver sees it: engine types, objects, object services,
// surfaces and drawing functions.
#pragma once

#include "plat/ddi.h"
#include "plat/engine_draw.h"
#include "plat/engine_info.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
