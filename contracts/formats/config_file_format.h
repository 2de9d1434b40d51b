// The configuration file of a printer model: the container of the printer description file (an
// 80-byte header, 16-bit tokens, a data section) holding numbered items. An item keyword is
// followed by a type token; the item's value lies at the data cursor, laid out by its type and
// padded to the reader's alignment.
// The driver reads the file; the product's build writes it (tools/cfgfilec).
#pragma once

#include "contracts/formats/qmd_format.h"
#include "plat/basetypes.h"

inline constexpr DWORD CFF_HEADER_SIZE = QMD_HEADER_SIZE;
inline constexpr DWORD CFF_HDR_END_OFFSET = QMD_HDR_END_OFFSET;
inline constexpr DWORD CFF_HDR_TOKEN_OFFSET = QMD_HDR_TOKEN_OFFSET;
inline constexpr DWORD CFF_HDR_DATA_OFFSET = QMD_HDR_DATA_OFFSET;
inline constexpr DWORD CFF_HDR_NAME = 48;  // ANSI base name of the per-printer files, 28 bytes
inline constexpr DWORD CFF_HDR_NAME_BYTES = 28;
inline constexpr DWORD CFF_HDR_END_MARK = QMD_HDR_END_MARK;
inline constexpr DWORD CFF_END_MARK = QMD_END_MARK;

inline constexpr WORD CFF_FIRST_ITEM = 0x808;
inline constexpr WORD CFF_LAST_ITEM = 0x824;
inline constexpr DWORD CFF_ITEM_COUNT = CFF_LAST_ITEM - CFF_FIRST_ITEM + 1;
inline constexpr WORD CFF_FIRST_BLOCK = 0x101;
inline constexpr WORD CFF_LAST_VALUE_TOKEN = 0x100;
inline constexpr DWORD CFF_MAX_OPEN_BLOCKS = 50;

// Item types.
inline constexpr WORD CFF_TYPE_BYTES = 0x808;   // u32 length L, L bytes
inline constexpr WORD CFF_TYPE_BYTES2 = 0x809;  // u32 length L, u32 second length, L bytes
inline constexpr WORD CFF_TYPE_ANSI = 0x80A;    // ANSI string and NUL
inline constexpr WORD CFF_TYPE_WIDE = 0x80B;    // UTF-16 string and NUL
inline constexpr WORD CFF_TYPE_DWORD = 0x80C;   // 4 bytes

// Items this driver uses.
inline constexpr DWORD CFF_ITEM_HEADER = 0x808;          // 320 bytes when present
inline constexpr DWORD CFF_ITEM_STAMP = 0x810;           // version stamp, u32
inline constexpr DWORD CFF_ITEM_DEVMODE = 0x811;         // stored default devmode
inline constexpr DWORD CFF_ITEM_DEVICE_OPTIONS = 0x812;  // device-option record
inline constexpr DWORD CFF_ITEM_SETTINGS_NAME = 0x813;   // at most 64 bytes
inline constexpr DWORD CFF_ITEM_PROFILES = 0x81D;        // settings profiles
inline constexpr DWORD CFF_ITEM_PROFILE_COUNT = 0x81E;   // u32
inline constexpr DWORD CFF_ITEM_PROFILE_NAME = 0x81F;    // name of the current profile
inline constexpr DWORD CFF_HEADER_ITEM_SIZE = 320;

// A settings profile of item 0x81D: a record of the user interface, whose wide name (at most 32
// characters with its terminator) starts at byte 2, followed by an exported devmode. The printer
// data's profiles carry the same record.
inline constexpr DWORD CFF_PROFILE_RECORD_BYTES = 584;
inline constexpr DWORD CFF_PROFILE_NAME_AT = 2;
inline constexpr DWORD CFF_PROFILE_NAME_CHARS = 32;
// Item 0x813: the settings name as read, at most 64 bytes (a wide string of 31 characters).
inline constexpr DWORD CFF_SETTINGS_NAME_BYTES = 64;
