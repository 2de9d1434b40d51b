// The GDI-services interface (number 17) of a device whose page is never turned: every entry
// goes straight to the engine's own function, which is what the driver's interface does while the
// page transform is off. The source-area question has no answer without a transform, and erasing
// is the engine's erase of a bitmap surface (no renderer object stands behind the device).
#pragma once

#include "contracts/services/gdi_services_interface.h"

namespace rendertest {

const GdiServicesEntries* EngineGdiServices();

// A new interface object for pdev with those entries; delete it when done.
GdiServicesInterface* NewEngineGdiServices(PDEV* pdev);

}  // namespace rendertest
