// The device check every DDI entry that receives a device runs first.
#include "core/device/driver_state.h"
#include "core/device/pdev.h"

BOOL DDI_IsValidPDEV(const PDEV* pdev) { return pdev != nullptr && PDEV_HasSignatures(pdev); }
