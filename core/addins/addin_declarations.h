// The add-in declarations of the installed driver: dependent files with the extension ".ZPI",
// switched on or off per model by the driver's switch file, each naming its add-in DLL.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// Fills pszNames (*pcNames slots of MAX_PATH characters) with the DLL names of the enabled
// declarations in call order and reports their count; TRUE when at least one was delivered.
BOOL Addin_EnumerateZpi(PDEV* pdev, const GUID* pCategory, LPWSTR pszNames, DWORD* pcNames);
