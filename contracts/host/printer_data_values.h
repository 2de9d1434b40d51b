// Printer-data values a host may store for the driver to read at device creation.
#pragma once

#include "plat/basetypes.h"

// DWORDs that ask the PDL module to have the page printed through the driver's page transform:
// turned by 90, 180 or 270 degrees (any other angle: not turned), mirrored (non-zero), and
// enlarged or reduced to a percentage (10 to 400; any other value: not scaled), by the transform
// itself or, with the scale mode 2, by the page size GDI is shown. None of them, or all at their
// neutral values, leaves the page transform off.
inline constexpr WCHAR kPdlPageTransformValue[] = u"PageTransform";
inline constexpr DWORD kPdlPageTransformQuarterTurn = 90;
inline constexpr WCHAR kPdlPageMirrorValue[] = u"PageMirror";
inline constexpr WCHAR kPdlPageScaleValue[] = u"PageScale";
inline constexpr DWORD kPdlPageScaleLeast = 10;
inline constexpr DWORD kPdlPageScaleMost = 400;
inline constexpr WCHAR kPdlPageScaleModeValue[] = u"PageScaleMode";
inline constexpr DWORD kPdlPageScaleThroughGdiInfo = 2;
