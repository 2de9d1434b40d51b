// The handle the driver hands the engine for a colour transform: both providers' transforms.
#pragma once

#include "colour/icc/icm_transform.h"
#include "plat/basetypes.h"

// The first word says who made the handle; the routers to the filter module dispatch on it.
inline constexpr DWORD COLOR_TRANSFORM_OWNER_FILTER = 0;
inline constexpr DWORD COLOR_TRANSFORM_OWNER_DRIVER = 1;

struct ColourTransformHandle {
  DWORD dwOwner;
  IcmTransform* pIcm;
  ULONG_PTR hPdl;  // the PDL module's transform, 0 without one
};

struct PDEV;

// Whether the handle is one the device made and has not yet deleted. A handle made through the
// filter module carries the filter's mark in its first word although the driver made it; the
// application colour management asks here before it reads anything of a handle, so a transform
// some other module or device made, or one already deleted, is never read as one of ours.
BOOL ICM_IsDriverTransform(const PDEV* pdev, HANDLE hcmXform);
// The re-created device takes over the transforms of the old one (the engine deletes them
// through it). FALSE when its list cannot hold them; the old device then keeps them.
BOOL ICM_ResetDevice(PDEV* pdevOld, PDEV* pdevNew);
