// The device check every DDI entry that receives a device runs first.
#include "core/gd/driver_state.h"
#include "core/gd/pdev.h"

BOOL DDI_IsValidPDEV(const PDEV* pdev) { return pdev != nullptr && PDEV_HasSignatures(pdev); }
