// Printer-data values a host may store for the driver to read at device creation.
#pragma once

#include "plat/basetypes.h"

// A DWORD that asks the PDL module to have the page printed through the driver's page transform,
// turned by 90 degrees; a diagnostic. Any other value, or none, leaves the page transform off.
inline constexpr WCHAR kPdlPageTransformValue[] = u"PageTransform";
inline constexpr DWORD kPdlPageTransformQuarterTurn = 90;
