// The model profile's general block and the entry formats of its five code tables.
//
// One struct per kind: the class templates, the builder, the readers and the device reset all
// use these, so a table's byte size is always its entry count times sizeof(entry).
#pragma once

#include "plat/basetypes.h"

// Paper id to the PCL XL MediaSize value of BeginPage and the printer's own paper code.
struct PaperSizeEntry {
  DWORD PaperId;         // devmode paper number; 256 = user-defined size
  DWORD MediaSizeCode;   // below 256 sent as a byte, from 256 on as a 16-bit value
  WORD DevicePaperCode;  // 0 in classes without device codes; 19 = custom size
};

// Paper-source (bin) id to the PCL XL MediaSource value and the printer's tray code.
struct PaperSourceEntry {
  DWORD BinId;
  DWORD MediaSourceCode;  // sent as a byte
  BYTE TrayCode;          // 0 in classes without device codes
};

// Margins and printable extents of one paper, in dots at the class's base resolution.
struct PrintableAreaRecord {
  DWORD PaperId;
  LONG TopMargin;
  LONG LeftMargin;
  LONG BottomMargin;
  LONG RightMargin;
  LONG PrintableLength;
  LONG PrintableWidth;
};

// One of the printer's own form sizes (tenths of a millimetre); a table ends with an all-zero entry.
struct FormEntry {
  WORD MediaSizeCode;
  WORD DevicePaperCode;
  DWORD Width;
  DWORD Length;
};

// The driver's media type id to the printer's medium code.
struct MediaTypeEntry {
  WORD MediaTypeId;
  WORD MediumCode;
};

inline constexpr int kScreenIdCount = 8;

// Model-wide switches of a profile. Copied from the class template; afterwards only a level
// variant changes it (flag 0x20) while the profile is being built.
struct ModelGeneralBlock {
  DWORD profileNumber;
  BYTE jobFraming;      // 0 PJL framing, 2 job-attribute packet framing
  DWORD packetVersion;  // 1 with packet framing, else 0
  BYTE jobInfoDefault;
  BYTE mediaTypeMode;             // bit set, see kMediaTypeMode*
  LONG screenId[kScreenIdCount];  // 300, 600 (and unlisted), 1200, 2400 dpi; -1 = none
  BYTE fontSet;
  BYTE modelKind;
  BYTE headerStyle;
  BYTE interleaveStyle;
  BYTE offsetKind;
  BYTE skipNoOpPaint;
  BYTE lineJoinReset;
  WORD jobInfoKind;
  DWORD glyphMode;
  DWORD flags;  // kGeneralFlag*
};

inline constexpr BYTE kJobFramingPjl = 0;
inline constexpr BYTE kJobFramingPackets = 2;

inline constexpr BYTE kMediaTypeModeSendType = 0x02;
inline constexpr BYTE kMediaTypeModeFromSettings = 0x04;

inline constexpr DWORD kGeneralFlagExtendedPackets = 0x1;
inline constexpr DWORD kGeneralFlagOneCopy = 0x2;
inline constexpr DWORD kGeneralFlagNoQuarterTurn = 0x8;
inline constexpr DWORD kGeneralFlagNoErrorReport = 0x10;
inline constexpr DWORD kGeneralFlagMediumIdentifiers = 0x20;
inline constexpr DWORD kGeneralFlagCustomForms = 0x800;
inline constexpr DWORD kGeneralFlagXl30Header = 0x4000;

// Readers count entries in 8 bits.
inline constexpr DWORD kMaxTableEntries = 255;
