// Queries of a printer description: properties by 32-bit id, info values, feature flags and lists.
//
// Property id: bits 31..24 the section (1 general, 2 device, 3 supplement, 4 option units),
// bits 19..16 the result form (1: the address of the field, block or list array; otherwise the
// scalar value widened to 32 bits), bits 15..0 the item.
//
// Size-query protocol: info queries answer TRUE to a size query without a buffer; list queries
// store the needed size and count and answer FALSE unless a large enough buffer is given.
#pragma once

#include "config/qmd/qmd_description.h"
#include "contracts/config/description_properties.h"
#include "plat/basetypes.h"

// The value or address the id names (pointer-sized, as addresses are); 0 for a NULL description,
// an unknown section or an id the section does not know.
ULONG_PTR QMD_GetProperty(const PrinterDescription* description, DWORD id);
ULONG_PTR QMD_GetGeneralProperty(const GeneralSection* section, DWORD id);
ULONG_PTR QMD_GetDeviceProperty(const DeviceSection* section, DWORD id);
ULONG_PTR QMD_GetSupplementProperty(const SupplementSection* section, DWORD id);
ULONG_PTR QMD_GetUnitProperty(const OptionUnitSection* section, DWORD id);

// Info kinds 1 and 2 (default paper id, first custom-size record).
BOOL QMD_GetBasicInfo(const PrinterDescription* description, DWORD kind, void* buffer, DWORD size, DWORD* needed);
// Info kinds 1 .. 18.
BOOL QMD_GetInfo(const PrinterDescription* description, DWORD kind, void* buffer, DWORD size, DWORD* needed);
// Feature flags 1 .. 32: *value is 1 when the field is not 0 (for a state: not DISABLE).
BOOL QMD_GetFeature(const PrinterDescription* description, DWORD flag, DWORD* value);

// List kinds. Records are written little-endian at the byte positions below.
// 1 paper size (156 bytes), selector 0 every paper, 1 the default paper.
BOOL QMD_GetPaperSizes(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                       DWORD* count);
// 2 output bin (66 bytes), selector 0 every bin, 1 the default bin.
BOOL QMD_GetOutputBins(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                       DWORD* count);
// 3 resolutions: selector 0 every value (i32), 1 the default, 2 the largest, 3 the smallest.
BOOL QMD_GetResolutions(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                        DWORD* count);
// 4 resident font ids (u32): selector 0 every font, 1 the default font id.
BOOL QMD_GetFontIds(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed, DWORD* count);
// 5 resident font records (134 bytes): selector 0 every font, 1 the default font's record.
BOOL QMD_GetFontRecords(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                        DWORD* count);
// 7 font units (68 bytes each).
BOOL QMD_GetRecords68(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                      DWORD* count);
// 8 font units with their fonts: one QmdFontUnitHeader per unit, then every unit's font records.
struct QmdFontUnitHeader {
  WCHAR name[32];
  WORD unitId;
  WORD fontCount;
  const BYTE* firstFont;  // inside the caller's buffer
};
BOOL QMD_GetFontUnits(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                      DWORD* count);
// 9 fold kinds of the device's finishing set (u32 each).
BOOL QMD_GetU16List(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed, DWORD* count);
// 10 one paper by id (156 bytes); the selector is the paper id.
BOOL QMD_GetPaperById(const PrinterDescription* d, DWORD paperId, void* buffer, DWORD size, DWORD* needed,
                      DWORD* count);
// 11 custom-size records (40 bytes).
BOOL QMD_GetRecords40(const PrinterDescription* d, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                      DWORD* count);

// Every list kind by number; kind 6 and unknown kinds report 0 and 0 and fail.
BOOL QMD_GetList(const PrinterDescription* d, DWORD kind, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                 DWORD* count);

inline constexpr DWORD QMD_PAPER_RECORD_SIZE = 156;
inline constexpr DWORD QMD_BIN_RECORD_SIZE = 66;
inline constexpr DWORD QMD_FONT_UNIT_RECORD_SIZE = 68;
inline constexpr DWORD QMD_FONT_RECORD_SIZE = 134;
inline constexpr DWORD QMD_CUSTOM_SIZE_RECORD_SIZE = 40;
