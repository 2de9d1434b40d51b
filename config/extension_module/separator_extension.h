// Layout of the extension library's parts, shared with its callers' tests.
#pragma once

#include "plat/basetypes.h"

namespace sepext {
// Its part of the devmode.
inline constexpr DWORD kDevmodePartBytes = 8;
inline constexpr DWORD kMagicAt = 0;         // u32
inline constexpr DWORD kSheetsAt = 4;        // u16: separator sheets between copies
inline constexpr DWORD kMagic = 0x54584553;  // "SEXT"
inline constexpr WORD kMaxSheets = 9;
// Its part of the device options.
inline constexpr DWORD kOptionsPartBytes = 4;
inline constexpr DWORD kFeederAt = 0;  // u32: 1 when the separator feeder is installed
}  // namespace sepext
