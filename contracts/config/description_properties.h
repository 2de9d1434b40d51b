// Properties of a printer description that callers outside the configuration library ask for by
// id (the description queries' property ids: bits 31..24 the section, bits 19..16 the result
// form, 1 for the address of a field or list array, bits 15..0 the item), and the records those
// addresses point at.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD QMD_PROP_MODEL_ID = 0x1000001;
inline constexpr DWORD QMD_PROP_MODEL_NAME = 0x1010006;
inline constexpr DWORD QMD_PROP_COLOR_STATE = 0x2000001;
inline constexpr DWORD QMD_PROP_MAX_COPIES = 0x2000002;
inline constexpr DWORD QMD_PROP_PRINTER_CLASS = 0x2000011;
inline constexpr DWORD QMD_PROP_TRUETYPE_COUNT = 0x3000007;
// The device's page layouts: their count and the address of their records.
inline constexpr DWORD QMD_PROP_LAYOUT_COUNT = 0x20000E2;
inline constexpr DWORD QMD_PROP_LAYOUT_ITEMS = 0x20100E3;

// One page layout of the device.
struct LayoutEntry {
  WCHAR name[64];
  WORD layout;  // LayoutKeywords; end mark 0xFFFF
};
