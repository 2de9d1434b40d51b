// What a device is built from: the PDL module's query, the sources of its graphics slot table and
// the creation of its configuration object. Every device the engine enables is built from the
// driver's own record; a host that enables a device through the core's enable with sources hands
// in its own. The device keeps a copy, from which it loads its slot tables again at surface
// enable, reset and document continuation, so two devices of one process never take each
// other's modules.
#pragma once

#include "contracts/device/pdl_interface.h"

struct ConfigCreateParams;
struct DriverConfigInterface;
struct SlotTableSources;

using PFN_CreateConfig = DriverConfigInterface* (*)(const ConfigCreateParams* pParams, DWORD dwMode);

struct DeviceSources {
  PFN_PDL_QueryInterface pfnPdlQuery;  // asked for the lifecycle table at enable
  const SlotTableSources* pSlotSources;
  PFN_CreateConfig pfnCreateConfig;
};
