// Device (printer-resident) fonts: the device font record built from a font's PFM metrics, and
// the name tables that tie a device font to the PCL XL stream (PCL XL font names, PostScript
// names with their selection strings, face replacements of fonts 37..46).
#pragma once

#include "pdl/pclxl/state/font_state.h"
#include "plat/basetypes.h"

struct PDEV;
struct IFIMETRICS;
struct PdlModuleState;

inline constexpr DWORD kDeviceFontRecordVersion = 0x10000;
inline constexpr DWORD kDeviceFontSelectionMax = 128;  // bytes of a selection string
inline constexpr DWORD kDeviceFontFaceMax = 256;       // characters of the face name
inline constexpr DWORD kXLFontNameCount = 113;
inline constexpr DWORD kXLFontNameChars = 16;
inline constexpr DWORD kShiftJisLeadBytes = 0xFC - 0x81 + 1;
inline constexpr DWORD kShiftJisRowWords = 189;  // trail bytes 0x40..0xFC

// Style bits of DeviceFontRecord::style.
inline constexpr BYTE kDeviceFontItalic = 0x01;
inline constexpr BYTE kDeviceFontBold = 0x10;

// One heap block: this fixed part, the face name (UTF-16, terminated), the IFIMETRICS copy
// (pointer-aligned) and the kerning pairs. Offsets are from the start of the block.
struct DeviceFontRecord {
  DWORD dwVersion;  // kDeviceFontRecordVersion
  DWORD cjThis;     // the whole block
  DWORD dpFaceName;
  DWORD dpIfiMetrics;
  DWORD cKernPairs;
  DWORD dpKernPairs;  // FD_KERNINGPAIR array, 0 without pairs
  DWORD dwReserved;
  DWORD etm[13];      // the font's 26 extended-metric words, two a DWORD, low word first
  DWORD dwListValue;  // the font's value from the device font list
  BYTE selection[kDeviceFontSelectionMax + 1];
  DWORD cbSelection;
  WORD widths[256];
  BYTE style;            // kDeviceFontItalic, kDeviceFontBold
  DWORD dwDeviceFontId;  // the font number, matched by the font substitution table
  // Proportional Shift-JIS fonts: a row number per lead byte 0x81..0xFC (0 = no row), then rows
  // of kShiftJisRowWords widths, row r at word r x kShiftJisRowWords. 0 = none.
  DWORD dpShiftJisWidths;
  DWORD cShiftJisWidthWords;
};

inline const IFIMETRICS* DeviceFontMetrics(const DeviceFontRecord* r) {
  return reinterpret_cast<const IFIMETRICS*>(reinterpret_cast<const BYTE*>(r) + r->dpIfiMetrics);
}
inline IFIMETRICS* DeviceFontMetrics(DeviceFontRecord* r) {
  return reinterpret_cast<IFIMETRICS*>(reinterpret_cast<BYTE*>(r) + r->dpIfiMetrics);
}

// Builds the record of a PFM file (or of the next file of a PFM directory, see
// PDL_NextDirectoryIndex). `size` bounds every read. Null on damaged metrics, a PFM of another
// version or a failed allocation. The block comes from the state's heap (PDL_Free releases it).
DeviceFontRecord* PDL_BuildDeviceFont(PDEV* pdev, const BYTE* data, DWORD size, DWORD unused, DWORD fontNumber,
                                      DWORD fontIndex);
// Loads resource (type, id) of the driver file and builds its record.
DeviceFontRecord* PDL_LoadDeviceFont(PDEV* pdev, HMODULE module, DWORD resourceType, DWORD resourceId, DWORD fontNumber,
                                     DWORD listValue);

// The resident fonts the printer description lists (its device-font ids, in list order), each
// loaded from resource (type, id) of `module`: type 259 when the profile's font set is 2, else
// 258. Device font f of the engine is the list's entry f. FALSE, with the outputs zero, when the
// description lists none, a font's resource is missing or damaged, or memory runs out.
BOOL PDL_LoadResidentFonts(PDEV* pdev, HMODULE module, PVOID** ppFonts, ULONG* pcFonts);
// Frees the list and its records, and forgets the ids.
void PDL_FreeResidentFonts(PDEV* pdev, PVOID* fonts, ULONG count);
// The id the description gives device font f (1-based); 0 when there is no such font.
DWORD PDL_DeviceFontId(PDEV* pdev, DWORD f);
void PDL_ForgetDeviceFontIds(PDEV* pdev);

// The record's device font number f as seen by the engine: entry f of the PDEV's list (1-based).
DeviceFontRecord* PDL_DeviceFontRecord(PDEV* pdev, DWORD f);

// The 16-character PCL XL name of name index 1..113 (not terminated within the 16), else null.
const char* PDL_XLFontNameByIndex(DWORD index);
// The PCL XL name of device font f through the font list; null when it has none.
const char* PDL_GetXLFontName(PDEV* pdev, DWORD f);

// Copies the selection string of a PostScript name into buffer (cbBuffer bytes); nothing when the
// name is not listed or the buffer is too small. *length gets the bytes copied (0 when none).
void PDL_GetPSSelection(const char* psName, DWORD* length, BYTE* buffer, DWORD cbBuffer);

// Drops the keyword of every "#HEIGHT" / "#PITCH" placeholder, keeping the '#'; returns the new
// length.
DWORD PDL_StripSelectionPlaceholders(BYTE* text, DWORD length);

DWORD PDL_NextDirectoryIndex(DeviceFontDirectoryRun* run, DWORD listValue);
