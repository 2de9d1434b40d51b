// Device values that the colour interface objects record when they are created.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// The 16-bit PDL kind of the private devmode (the colour engines' level), 0 when the devmode does
// not reach it.
WORD CIV_EngineLevel(const PDEV* pdev);
// The model name from the services block in the ANSI code page; empty when there is none.
void CIV_ReadModelName(PDEV* pdev, CHAR* name, DWORD cbName);
// 1 when the current devmode's orientation is portrait (1), else 2; 2 without a devmode.
WORD CIV_Orientation(const PDEV* pdev);
