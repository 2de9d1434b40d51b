// Device colour of the colour models: the application's RGB goes through the LUT colour engine
// (interface 2) to the printer's CMYK, and that goes out as the RGB whose plain complement the
// printer turns back into the same inks (each channel 255 less its ink and black).
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// Obtains the interface and creates its engine on a colour device; TRUE also when there is
// nothing to convert (a monochrome device).
BOOL PDL_OpenDeviceColour(PDEV* pdev);
void PDL_CloseDeviceColour(PDEV* pdev);
// TRUE while colours of the page are converted.
BOOL PDL_DeviceColourActive(PDEV* pdev);
// Converts one colour in place.
void PDL_DeviceColourTriplet(PDEV* pdev, BYTE* red, BYTE* green, BYTE* blue);
// Converts count R, G, B triples in place (an image row or a palette).
void PDL_DeviceColourRow(PDEV* pdev, BYTE* rgb, DWORD count);
// The RGB that carries a packed device colour (cyan in the low byte).
void PDL_DeviceColourToRgb(DWORD cmyk, BYTE* red, BYTE* green, BYTE* blue);
// Turns count pixels of the engine's scanline (K, Y, M, C bytes) into the RGB that carries each.
void PDL_InksToRgbRow(const BYTE* kymc, BYTE* rgb, DWORD count);
