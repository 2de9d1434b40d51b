// The handle the driver hands the engine for a colour transform: both providers' transforms.
#pragma once

#include "color/icc/icm_transform.h"
#include "plat/basetypes.h"

// The first word says who made the handle; the routers to the filter module dispatch on it.
inline constexpr DWORD COLOR_TRANSFORM_OWNER_FILTER = 0;
inline constexpr DWORD COLOR_TRANSFORM_OWNER_DRIVER = 1;

struct ColorTransformHandle {
  DWORD dwOwner;
  IcmTransform* pIcm;
  ULONG_PTR hPdl;  // the PDL module's transform, 0 without one
};
