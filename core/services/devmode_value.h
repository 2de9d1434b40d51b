// A devmode property of the device's current devmode as a number, read through its
// configuration object: what the device's enable, its surface and the page transform decide by.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// The devmode property as a number of `cb` bytes (1, 2 or 4), zero-extended; FALSE when it cannot
// be read.
BOOL DEV_ReadDevmodeValue(PDEV* pdev, DWORD dwId, DWORD cb, DWORD* pdwValue);
