// The module part (tag 101) of the tagged settings stream: the four primitives, the writer of
// the whole part and the current-generation reader.
//
// Writers return packed counts, descriptor bytes << 16 | value bytes, 16-bit halves that wrap;
// a null context counts without writing. Readers clear the context's status at the first fault
// and never read a byte outside either area.
#pragma once

#include "config/options/settings_stream_context.h"
#include "plat/basetypes.h"

inline constexpr BYTE kStreamTagModulePart = 101;
inline constexpr BYTE kStreamTypeSection = 100;
inline constexpr BYTE kStreamTagSec3Values = 3;

constexpr DWORD PackStreamCounts(DWORD descriptor, DWORD value) {
  return ((descriptor & 0xFFFF) << 16) | (value & 0xFFFF);
}
// Adds the halves of b to those of a, each half wrapping on its own.
constexpr DWORD AddStreamCounts(DWORD a, DWORD b) {
  return PackStreamCounts((a >> 16) + (b >> 16), (a & 0xFFFF) + (b & 0xFFFF));
}

WORD MDL_StreamPutByte(BYTE value, SettingsStreamContext* context);
WORD MDL_StreamPutBytes(const BYTE* source, DWORD n, SettingsStreamContext* context);

// Everything of the module part after its tag and type bytes: sections 1, 2, 4, 5, 6, 7, 8, 10,
// the tag-3 record and the end byte.
DWORD MDL_WriteSettingsSections(const BYTE* block, SettingsStreamContext* context);
// One section's field records and end byte (its tag and type are the caller's).
DWORD MDL_WriteSection(BYTE sectionTag, const BYTE* block, SettingsStreamContext* context);

// The value of the type code under the descriptor cursor, widened to 32 bits; 0 after a fault.
LONG MDL_StreamReadValue(SettingsStreamContext* context);
// The length after the type byte under the cursor; returns the status word.
DWORD MDL_StreamReadLength(SettingsStreamContext* context, LONG maximum, BOOL check, DWORD* length,
                           DWORD* extensionCount);

// Reads the module part; the descriptor cursor stands on the part's type byte. The outcome is
// the context's status word.
DWORD MDL_ReadSettingsSections(SettingsStreamContext* context, BYTE* block);
// The cursor stands on the section's type byte; returns after its end byte.
void MDL_ReadSection(BYTE sectionTag, SettingsStreamContext* context, BYTE* block);

// The first section of older generations, into its seven-member record.
struct OldSection1Record {
  DWORD id4;
  SHORT id1;
  DWORD id2;
  SHORT id3;
  SHORT id5;
  DWORD id6;
  SHORT id7;
};
void MDL_ReadOldSection1(SettingsStreamContext* context, OldSection1Record* record);
