// The host object the driver gives the add-ins of a device: values of the device, the driver UI's
// device-mode call, and the next stage of the output chain.
#pragma once

#include "contracts/addins/addin_interface.h"

struct PDEV;

// A new host object with one reference, from the driver heap; NULL when that fails.
XlAddinHost* AddinHost_Create(PDEV* pdev);

// Passes bytes from the filter at the current chain depth to the next filter, or to the raw
// output after the last one.
BOOL Addin_PassOn(PDEV* pdev, const void* pvBytes, DWORD cb, DWORD* pcbWritten);
