// The colour library the ICC engine and the image colour management transforms load from the
// folder of the driver file: its exported names, the records it receives and the signature of
// each entry. Every entry answers 0 for success and a non-zero status otherwise.
#pragma once

#include "plat/basetypes.h"

// File names: the library of the PDL kinds with bit 8, and that of every other kind.
inline constexpr const char16_t* TRV_LIBRARY_PLAIN = u"TRV32.DLL";
inline constexpr const char16_t* TRV_LIBRARY_DEFAULT = u"TRV32P.DLL";

// First word of the start-up record both callers hand TRVInitialize.
inline constexpr DWORD TRV_INIT_RECORD_VERSION = 0x02020000;

// A profile as the library receives it: the whole ICC file in memory and its size. The library
// reads no more than the size, and refuses a profile whose header claims more.
inline constexpr DWORD TRV_PROFILE_REF_VERSION = 0x02000000;
inline constexpr DWORD TRV_PROFILE_REF_MEMORY = 4;
inline constexpr SIZE_T TRV_PROFILE_REF_RESERVED_BYTES = 328;
struct IccProfileRef {
  DWORD dwVersion;  // TRV_PROFILE_REF_VERSION
  DWORD dwKind;     // TRV_PROFILE_REF_MEMORY
  DWORD dwReserved[2];
  const BYTE* pbProfile;  // null: no profile data
  SIZE_T cbProfile;       // bytes readable at pbProfile
  BYTE Reserved[TRV_PROFILE_REF_RESERVED_BYTES];
};

// Pixels as three channel pointers into the first pixel, stepped by the pixel stride.
inline constexpr WORD TRV_PIXMAP_VERSION = 1;
inline constexpr WORD TRV_PIXMAP_CHANNELS = 3;
inline constexpr WORD TRV_PIXMAP_CHANNEL_BITS = 8;
struct IccPixmapDesc {
  WORD wVersion;   // TRV_PIXMAP_VERSION
  WORD wChannels;  // TRV_PIXMAP_CHANNELS
  BYTE* pChannel[TRV_PIXMAP_CHANNELS];
  DWORD dwReserved;
  DWORD dwPixels;
  WORD wChannelBits[TRV_PIXMAP_CHANNELS];  // TRV_PIXMAP_CHANNEL_BITS each
  WORD wReserved;
  WORD wPixelStride;  // bytes from one pixel to the next
  WORD wReserved2;
  DWORD dwRowStride;
  BYTE Reserved[24];
};

// Where a gamut check writes one byte a pixel: 0 in gamut, TRV_OUT_OF_GAMUT outside.
inline constexpr BYTE TRV_OUT_OF_GAMUT = 255;
struct IccGamutResultDesc {
  WORD wReserved;
  BYTE* pResults;
  DWORD dwPixels;
  WORD wReserved2;
  DWORD dwSourceRowStride;
};

// Creation flags: the plain set both callers pass, and the bits of the extended set.
inline constexpr DWORD TRV_FLAG_DEFAULT = 0x2;
inline constexpr DWORD TRV_FLAG_BLACK_POINT = 0x100;
inline constexpr DWORD TRV_FLAG_FINE_TABLES = 0x400;
inline constexpr DWORD TRV_FLAGS_EXTENDED = TRV_FLAG_DEFAULT | TRV_FLAG_BLACK_POINT | TRV_FLAG_FINE_TABLES;

// Intents as the callers number them; anything else counts as perceptual.
inline constexpr DWORD TRV_INTENT_PERCEPTUAL = 1;
inline constexpr DWORD TRV_INTENT_RELATIVE = 2;
inline constexpr DWORD TRV_INTENT_SATURATION = 3;
inline constexpr DWORD TRV_INTENT_ABSOLUTE = 4;

// Statuses.
inline constexpr DWORD TRV_OK = 0;
inline constexpr DWORD TRV_ERROR_ARGUMENT = 1;
inline constexpr DWORD TRV_ERROR_PROFILE = 2;
inline constexpr DWORD TRV_ERROR_TRANSFORM = 3;
inline constexpr DWORD TRV_ERROR_NOT_STARTED = 4;
inline constexpr DWORD TRV_ERROR_MEMORY = 5;
inline constexpr DWORD TRV_ERROR_BUFFER = 6;

using TRVXFORM = void*;
using TRVPROFILE = void*;

// Colours of TRVMatchColors and TRVCheckColors: four 16-bit values each, the fourth not read.
inline constexpr DWORD TRV_COLOUR_WORDS = 4;

using PFN_TRVInitialize = DWORD (*)(const DWORD* record);
using PFN_TRVTerminate = DWORD (*)();
using PFN_TRVCreateColorMatchingXform = DWORD (*)(const IccProfileRef* source, const IccProfileRef* destination,
                                                  const IccProfileRef* target, TRVXFORM* transform, DWORD reserved1,
                                                  DWORD reserved2, DWORD flags, DWORD intent);
using PFN_TRVCreateGamutCheckingXform = DWORD (*)(const IccProfileRef* source, const IccProfileRef* destination,
                                                  TRVXFORM* transform, DWORD reserved1, DWORD reserved2, DWORD flags,
                                                  DWORD intent);
using PFN_TRVDisposeXform = DWORD (*)(TRVXFORM transform);
using PFN_TRVMatchColors = DWORD (*)(TRVXFORM transform, const WORD* input, WORD* output, DWORD count);
using PFN_TRVCheckColors = DWORD (*)(TRVXFORM transform, const WORD* input, BYTE* results, DWORD count);
using PFN_TRVMatchPixmap = DWORD (*)(TRVXFORM transform, const IccPixmapDesc* source, const IccPixmapDesc* destination,
                                     DWORD reserved1, DWORD reserved2);
using PFN_TRVCheckPixmap = DWORD (*)(TRVXFORM transform, const IccPixmapDesc* source, const IccGamutResultDesc* results,
                                     DWORD reserved1, DWORD reserved2);
// The system profile folder in ANSI, ending in "\", so that a file name appends directly.
using PFN_TRVGetSysProfilePath = DWORD (*)(char* buffer, DWORD cbBuffer);
using PFN_TRVOpenProfile = DWORD (*)(const IccProfileRef* profile, TRVPROFILE* handle);
using PFN_TRVCloseProfile = DWORD (*)(TRVPROFILE handle);
// The profile's colour space and device class signatures.
using PFN_TRVGetProfileInfo = DWORD (*)(TRVPROFILE handle, DWORD* colourSpace, DWORD* deviceClass);
// The profile's description text in ANSI, terminated, cut to the buffer.
using PFN_TRVGetTagText = DWORD (*)(TRVPROFILE handle, char* buffer, DWORD cbBuffer);

inline constexpr const char* TRV_INITIALIZE = "TRVInitialize";
inline constexpr const char* TRV_TERMINATE = "TRVTerminate";
inline constexpr const char* TRV_CREATE_MATCHING = "TRVCreateColorMatchingXform";
inline constexpr const char* TRV_CREATE_GAMUT = "TRVCreateGamutCheckingXform";
inline constexpr const char* TRV_DISPOSE = "TRVDisposeXform";
inline constexpr const char* TRV_MATCH_COLORS = "TRVMatchColors";
inline constexpr const char* TRV_CHECK_COLORS = "TRVCheckColors";
inline constexpr const char* TRV_MATCH_PIXMAP = "TRVMatchPixmap";
inline constexpr const char* TRV_CHECK_PIXMAP = "TRVCheckPixmap";
inline constexpr const char* TRV_GET_SYS_PROFILE_PATH = "TRVGetSysProfilePath";
inline constexpr const char* TRV_OPEN_PROFILE = "TRVOpenProfile";
inline constexpr const char* TRV_CLOSE_PROFILE = "TRVCloseProfile";
inline constexpr const char* TRV_GET_PROFILE_INFO = "TRVGetProfileInfo";
inline constexpr const char* TRV_GET_TAG_TEXT = "TRVGetTagText";

// An 8-bit colour (channels in bytes 0, 1, 2, or 2, 1, 0 when reversed) as a colour record, and
// the 8-bit colour of a record: the high byte of each value.
inline void TRV_ColourRecord(DWORD colour, bool reversed, WORD* words) {
  for (int k = 0; k < 3; ++k) words[k] = static_cast<WORD>(((colour >> (8 * (reversed ? 2 - k : k))) & 0xFF) << 8);
  words[3] = 0;
}
inline DWORD TRV_ColourOfRecord(const WORD* words, bool reversed) {
  DWORD colour = 0;
  for (int k = 0; k < 3; ++k) colour |= static_cast<DWORD>(words[k] >> 8) << (8 * (reversed ? 2 - k : k));
  return colour;
}

// A pixmap descriptor of pixelCount pixels of three 8-bit channels at the given pointers.
inline IccPixmapDesc TRV_Pixmap(BYTE* first, BYTE* second, BYTE* third, DWORD pixelCount, WORD pixelStride) {
  IccPixmapDesc d{};
  d.wVersion = TRV_PIXMAP_VERSION;
  d.wChannels = TRV_PIXMAP_CHANNELS;
  d.pChannel[0] = first;
  d.pChannel[1] = second;
  d.pChannel[2] = third;
  d.dwPixels = pixelCount;
  for (WORD& bits : d.wChannelBits) bits = TRV_PIXMAP_CHANNEL_BITS;
  d.wPixelStride = pixelStride;
  d.dwRowStride = pixelCount * pixelStride;
  return d;
}

// A reference to a profile held in memory; a null or empty profile gives a reference without data.
inline IccProfileRef TRV_ProfileRef(const void* profile, SIZE_T bytes) {
  IccProfileRef r{};
  r.dwVersion = TRV_PROFILE_REF_VERSION;
  r.dwKind = TRV_PROFILE_REF_MEMORY;
  if (profile != nullptr && bytes != 0) {
    r.pbProfile = static_cast<const BYTE*>(profile);
    r.cbProfile = bytes;
  }
  return r;
}
