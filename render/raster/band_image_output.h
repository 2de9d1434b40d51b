// The band output of a device whose page-description module hands out none: each finished band
// goes to the page as an image through the vector path's blit, so the band's pixels reach the
// printer as the PCL XL image writer sends any other image.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"

struct PDEV;

// (PDEV, band in the engine's surface-object layout, band origin on the page) -> the blit's
// result. The band's depth and planes are those of the renderer's module record.
BOOL Rnd_WriteBandImage(PDEV* pdev, SURFOBJ* psoBand, POINTL* pptlOrigin);

// TRUE when the bands of the surface being made will go out through Rnd_WriteBandImage: the
// page-description module hands out no band output of its own. Such a band is an image to the
// vector path, whose image path matches its colours to the printer.
BOOL Rnd_BandsGoOutAsImages(PDEV* pdev);

// The 24-bit colour (red lowest) of pixel x of a band row in the record's depth: one gray plane,
// or four planes C, M, Y, K of cbPlane bytes each (set bits are ink).
DWORD Rnd_BandPixelColour(const BYTE* pbRow, LONG x, DWORD cPlanes, DWORD cBits, LONG cbPlane);
