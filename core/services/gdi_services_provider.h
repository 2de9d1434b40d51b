// The core's provider of the GDI-services interface (number 17) and the template it copies.
#pragma once

#include "contracts/services/gdi_services_interface.h"
#include "core/services/service_providers.h"

// Provider of registry number 17: clears *ppObject, then allocates a new object from the driver
// heap. FALSE when memory runs out.
BOOL QIF_CreateGdiServices(PDEV* pdev, PVOID* ppObject);

// The template the provider copies.
const GdiServicesEntries* GDIIF_Template();
