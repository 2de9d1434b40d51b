// The device check every DDI entry that receives a device runs first.
#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "core/device/pdev_lifecycle.h"
#include "core/entry/driver_entry.h"

BOOL DDI_IsValidPDEV(const PDEV* pdev) { return pdev != nullptr && PDEV_HasSignatures(pdev); }
