// The renderer object as the core sees it: entry n is the object's n-th word, each called with
// the PDEV first. What the entries compute belongs to the renderer.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "contracts/device/renderer_entries.h"

struct PDEV;

// Entry n of the PDEV's renderer object, NULL without one.
PFN RDR_Entry(const PDEV* pdev, DWORD iEntry);
