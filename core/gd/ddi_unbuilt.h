// Entry points of the DDI table whose implementations are not built yet (see ddi_unbuilt.cpp).
#pragma once

#include "plat/ddi.h"

#define XL_UNBUILT(ret, name, params, failure) ret UNBUILT_##name params;
#define XL_UNBUILT_VOID(name, params) VOID UNBUILT_##name params;
#include "core/gd/ddi_unbuilt_list.h"
#undef XL_UNBUILT
#undef XL_UNBUILT_VOID
