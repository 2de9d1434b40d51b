// The digital-registration parameter block handed to the registration module at surface
// creation (412 bytes, little-endian, a fixed layout), filled from the printer's "digi_" data
// values or expanded from the compact 128-byte set a surface request may carry.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD DIGI_BLOCK_BYTES = 412;
inline constexpr DWORD DIGI_BLOCK_ALLOCATED = 416;
inline constexpr DWORD DIGI_COMPACT_BYTES = 128;
inline constexpr DWORD DIGI_VALUE_COUNT = 199;

// One printer-data value of the block: its name, its byte offset and its width (1 or 4).
struct DigiField {
  LPCWSTR pszName;
  DWORD dwOffset;
  DWORD cbField;
};
extern const DigiField kDigiFields[DIGI_VALUE_COUNT];

// A kind's shift and revise groups (24 bytes each) and the offsets inside a group.
inline constexpr DWORD DIGI_GROUP_BYTES = 24;
inline constexpr DWORD DIGI_GROUP_SCF = 0;
inline constexpr DWORD DIGI_GROUP_CTH = 4;
inline constexpr DWORD DIGI_GROUP_SINGULAR_DARK = 8;
inline constexpr DWORD DIGI_GROUP_SINGULAR_LIGHT = 12;
inline constexpr DWORD DIGI_GROUP_PLURAL_DARK = 16;
inline constexpr DWORD DIGI_GROUP_PLURAL_LIGHT = 20;

// Where each kind's shift group starts (its revise group follows it).
enum DigiKind : DWORD {
  DIGI_KIND_FILL,
  DIGI_KIND_TEXT_LARGE,
  DIGI_KIND_TEXT_SMALL,
  DIGI_KIND_LINE_THICK,
  DIGI_KIND_LINE_THIN,
  DIGI_KIND_BITMAP_IMAGE,
  DIGI_KIND_BITMAP_EDGE,
  DIGI_KIND_BITMAP_ISOLATION,
  DIGI_KIND_COUNT,
};
extern const DWORD kDigiShiftGroupOffset[DIGI_KIND_COUNT];

inline constexpr DWORD DIGI_FILL_COUNT = 48;
inline constexpr DWORD DIGI_TEXT_POINT_THRESHOLD = 148;
inline constexpr DWORD DIGI_TEXT_COUNT = 152;
inline constexpr DWORD DIGI_LINE_WIDTH_THRESHOLD = 252;
inline constexpr DWORD DIGI_LINE_COUNT = 256;
inline constexpr DWORD DIGI_BITMAP_AREA_THRESHOLD = 404;
inline constexpr DWORD DIGI_BITMAP_COUNT = 408;

// Reads the 199 values from the PDEV's printer into the block; a value that cannot be read
// keeps the field as it was. FALSE when any was missing.
BOOL RndA_ReadDigiParameters(PDEV* pdev, BYTE* pbBlock);
// Expands the compact set into the block.
void RndA_ExpandDigiParameters(const BYTE* pbCompact, BYTE* pbBlock);
