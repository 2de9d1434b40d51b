// Device enable, completion, reset and destruction.
#pragma once

#include "contracts/device/device_sources.h"
#include "core/device/slot_loading.h"
#include "plat/ddi.h"

struct PDEV;

// The driver's own sources: the linked PDL module, the driver's slot sources, the configuration
// library's creation.
const DeviceSources* DEV_DriverSources();
// The sources a device was built from; the driver's own for a device that was not enabled.
const DeviceSources* DEV_SourcesOf(const PDEV* pdev);

// DrvEnablePDEV with the device built from `pSources` (DrvEnablePDEV passes the driver's own); a
// member left empty, or no record at all, means the driver's own. The device keeps a copy.
DHPDEV DEV_EnablePDEVFrom(const DeviceSources* pSources, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                          HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi,
                          HDEV hdev, LPWSTR pwszDeviceName, HANDLE hPrinter);

// Releases everything a device holds and destroys its private heap, in the fixed order of the
// device's end. Also the failure path of DrvEnablePDEV once the PDEV exists.
void DEV_DestroyPDEV(PDEV* pdev);
