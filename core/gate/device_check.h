// The device check every DDI entry that receives a device runs first.
#pragma once

#include "contracts/device/pdev.h"

// TRUE when the pointer is a PDEV whose two signatures hold.
inline BOOL DDI_IsValidPDEV(const PDEV* pdev) { return pdev != nullptr && PDEV_HasSignatures(pdev) ? TRUE : FALSE; }
