// The device capabilities the core gives the engine before the PDL module adjusts them: the
// default GDIINFO with its page geometry, and the default DEVINFO with the device palette.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct GDIINFO;
struct DEVINFO;

inline constexpr ULONG CAPS_DEFAULT_HT_PATTERN_SIZE = 7;  // 8 x 8, modified

// Builds the default GDIINFO and copies min(cb, its size) bytes into pGdiInfo. FALSE (nothing
// copied) when a resolution it divides by, from the devmode or the description, is not positive.
BOOL CAPS_BuildDefaultGdiInfo(PDEV* pdev, ULONG cb, GDIINFO* pGdiInfo);

// Fills the page geometry members (sizes, resolutions, offset, physical size, panning). FALSE
// for a resolution that is not positive.
BOOL CAPS_FillPageGeometry(PDEV* pdev, GDIINFO* pGdiInfo);

// Builds the default DEVINFO, creates the device palette into the PDEV's hpal (deleting an
// earlier one) and copies min(cb, its size) bytes into pDevInfo. FALSE when the palette cannot
// be created.
BOOL CAPS_BuildDefaultDevInfo(PDEV* pdev, ULONG cb, DEVINFO* pDevInfo, ULONG ulPatternSize);

// The character set of the default font for an ANSI code page; 0 when the page has none listed.
BYTE CAPS_CharSetOfCodePage(UINT uCodePage);
