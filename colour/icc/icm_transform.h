// The image colour management transforms of the colour code, as the driver's colour transform
// entries call them: creation from the device's colour-space and profile arguments, release,
// and the gamut check of a row of 24-bit pixels.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"

struct IcmTransform;

IcmTransform* ICM_CreateTransform(LPCSTR pszDeviceName, DWORD flFlags, LPLOGCOLORSPACEW pLogColorSpace, PVOID pvSource,
                                  ULONG cbSource, PVOID pvDest, ULONG cbDest, PVOID pvTarget, ULONG cbTarget,
                                  BYTE bIntent1, BYTE bIntent2, signed char cIntent3, DWORD dwReserved);
IcmTransform* ICM_CreateTransformEx(LPCSTR pszDeviceName, DWORD flFlags, LPLOGCOLORSPACEW pLogColorSpace,
                                    PVOID pvSource, ULONG cbSource, PVOID pvDest, ULONG cbDest, PVOID pvTarget,
                                    ULONG cbTarget, BYTE bIntent1, BYTE bIntent2, signed char cIntent3,
                                    DWORD dwReserved, LPCWSTR pszLibrary);
void ICM_DeleteTransform(IcmTransform* pTransform);
// One gamut result byte per pixel. A transform without a gamut check, and a missing transform,
// give 0 (in gamut) for every pixel: the result is never left as it was.
LONG ICM_CheckBitmapBits(IcmTransform* pTransform, const BYTE* pbPixels24, BYTE* pbResult, DWORD cPixels,
                         DWORD dwLayout);
