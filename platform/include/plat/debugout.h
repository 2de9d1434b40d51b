// The debugger output: captured for tests (plat/kernel_control.h), echoed to stderr when the
// environment variable XL_DEBUG_OUTPUT is set to 1.
#pragma once

#include "plat/basetypes.h"

void OutputDebugStringW(LPCWSTR lpOutputString);
void OutputDebugStringA(LPCSTR lpOutputString);
// Narrow printf-style text to the debugger output ("%s" narrow, "%ls"/"%S" wide); returns 0.
ULONG DbgPrint(PCSTR Format, ...);
