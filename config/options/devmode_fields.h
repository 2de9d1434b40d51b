// Byte positions in the driver devmode that the module reads or writes directly: fields of the
// public DEVMODEW part and of the private header. The devmode is a stored format, so these
// are reached field by field through the little-endian helpers, never through a cast.
#pragma once

#include "config/options/little_endian.h"
#include "plat/basetypes.h"

struct DEVMODEW;

namespace devmode_offset {
// Public part (220 bytes).
inline constexpr DWORD kDriverVersion = 66;  // u16
inline constexpr DWORD kFields = 72;         // u32
inline constexpr DWORD kOrientation = 76;    // i16
inline constexpr DWORD kDefaultSource = 88;  // i16
inline constexpr DWORD kPrintQuality = 90;   // i16
inline constexpr DWORD kDuplex = 94;         // i16
inline constexpr DWORD kColour = 92;         // i16
inline constexpr DWORD kTTOption = 98;       // i16
inline constexpr DWORD kCollate = 100;       // i16
inline constexpr DWORD kICMMethod = 188;     // u32
inline constexpr DWORD kICMIntent = 192;     // u32
inline constexpr DWORD kPublicSize = 220;
// Private header.
inline constexpr DWORD kFixedSize = 248;          // i16: also where the settings block starts
inline constexpr DWORD kSettingsBlockSize = 250;  // i16
inline constexpr DWORD kPdlId = 252;              // u16
inline constexpr DWORD kLanguageId = 254;         // i16
inline constexpr DWORD kPrinterModelId = 256;     // i16
inline constexpr DWORD kPrivateHeaderEnd = 348;
}  // namespace devmode_offset

inline constexpr DWORD kDmFieldCollate = 0x00008000;
inline constexpr DWORD kDmFieldColour = 0x00000800;
inline constexpr DWORD kIcmMethodNone = 1;
inline constexpr DWORD kIcmMethodSystem = 2;
inline constexpr DWORD kIcmMethodDriver = 3;
inline constexpr SHORT kDmColourMonochrome = 1;
inline constexpr SHORT kDmColourColour = 2;
inline constexpr SHORT kDmTTDownload = 2;
inline constexpr SHORT kDmTTDownloadOutline = 4;

inline BYTE* DevmodeBytes(DEVMODEW* dm) { return reinterpret_cast<BYTE*>(dm); }
inline const BYTE* DevmodeBytes(const DEVMODEW* dm) { return reinterpret_cast<const BYTE*>(dm); }

inline WORD DevmodeU16(const DEVMODEW* dm, DWORD offset) { return LoadLe16(DevmodeBytes(dm) + offset); }
inline SHORT DevmodeI16(const DEVMODEW* dm, DWORD offset) { return static_cast<SHORT>(DevmodeU16(dm, offset)); }
inline DWORD DevmodeU32(const DEVMODEW* dm, DWORD offset) { return LoadLe32(DevmodeBytes(dm) + offset); }
inline void SetDevmodeU16(DEVMODEW* dm, DWORD offset, DWORD v) { StoreLe16(DevmodeBytes(dm) + offset, v); }
inline void SetDevmodeU32(DEVMODEW* dm, DWORD offset, DWORD v) { StoreLe32(DevmodeBytes(dm) + offset, v); }
