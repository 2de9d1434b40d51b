// The image colour management transform object: its own copy of the colour library, one
// matching transform per object class from the profiles the graphics engine hands over, and a
// gamut check.
#pragma once

#include "colour/icc/colour_library.h"
#include "colour/icc/icm_transform.h"
#include "plat/module.h"

inline constexpr DWORD ICM_ENTRY_COUNT = 13;

struct IcmLibraryEntries {
  PFN_TRVCreateColorMatchingXform create;
  PFN_TRVDisposeXform dispose;
  PFN_TRVMatchColors matchColours;
  PFN_TRVMatchPixmap matchPixmap;
  PFN_TRVInitialize initialize;
  PFN_TRVTerminate terminate;
  PFN_TRVCreateGamutCheckingXform createGamut;
  PFN_TRVCheckColors checkColours;
  PFN_TRVCheckPixmap checkPixmap;
  PFN_TRVOpenProfile openProfile;
  PFN_TRVCloseProfile closeProfile;
  PFN_TRVGetProfileInfo profileInfo;
  PFN_TRVGetTagText tagText;
};

struct IcmTransform {
  DWORD reserved[6];
  const void* views[3];  // profile views; the graphics engine's memory is not mapped here
  TRVXFORM transforms[3];
  TRVXFORM gamut;
  HMODULE hLibrary;
  IcmLibraryEntries lib;
};

// Formats of the matching calls: 0 three bytes with byte 0 first, 1 three bytes with byte 2
// first, 2 and above four bytes with byte 2 first.
LONG ICM_MatchColor(IcmTransform* transform, DWORD colour, DWORD objectId, DWORD format);
// Each colour replaced by what ICM_MatchColor gives it.
void ICM_MatchColors(IcmTransform* transform, DWORD* colours, DWORD count, DWORD objectId, DWORD format);
// 0, or -1 for failure.
LONG ICM_MatchScanline(IcmTransform* transform, const BYTE* source, BYTE* destination, DWORD pixelCount, DWORD objectId,
                       DWORD format);
