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

// The handles this driver made and has not yet deleted. A handle made through the filter module
// carries the filter's mark in its first word although the driver made it; the application
// colour management asks here before it reads anything of a handle not marked as the driver's,
// so a transform some other module made is never read as one of ours.
BOOL ICM_IsDriverTransform(HANDLE hcmXform);
