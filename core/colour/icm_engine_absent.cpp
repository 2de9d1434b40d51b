// The image colour management transforms while no colour matching library is part of the build:
// no transform can be made, so the entries fall back to what the PDL module provides, and a
// gamut check reports every pixel in gamut rather than leaving the caller's buffer as it was.
// Each definition goes away when the colour matching transforms are linked in.
#include <cstring>

#include "core/colour/icm_transform.h"

IcmTransform* ICM_CreateTransform(LPCSTR, DWORD, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, BYTE,
                                  BYTE, signed char, DWORD) {
  return nullptr;
}

IcmTransform* ICM_CreateTransformEx(LPCSTR, DWORD, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, BYTE,
                                    BYTE, signed char, DWORD, LPCWSTR) {
  return nullptr;
}

void ICM_DeleteTransform(IcmTransform*) {}

LONG ICM_CheckBitmapBits(IcmTransform*, const BYTE*, BYTE* pbResult, DWORD cPixels, DWORD) {
  if (pbResult != nullptr) std::memset(pbResult, 0, cPixels);
  return 0;
}
