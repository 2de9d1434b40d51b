// The device's table of the PDL module's lookups.
#include "model/profiles/profile_device.h"

#include "contracts/device/pdev.h"

void PRF_SetServices(PDEV* device, const ProfileServices* services) {
  if (device != nullptr) device->Bridges.profile = services;
}
const ProfileServices* PRF_Services(PDEV* device) { return device != nullptr ? device->Bridges.profile : nullptr; }

// Dereferences without a test, so the device must exist and hold a table; PRF_Services is the form
// that tolerates a null device.
const ProfileServices& PRF_Svc(PDEV* device) { return *device->Bridges.profile; }
