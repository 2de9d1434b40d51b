// The template the provider of the GDI-services interface (number 17, QIF_CreateGdiServices in
// the providers' list) copies: the engine's calls, each through the column of the device's call
// table that the page-transform switch selects.
#pragma once

#include "contracts/services/gdi_services_interface.h"
#include "core/services/service_providers.h"

const GdiServicesEntries* GDIIF_Template();
