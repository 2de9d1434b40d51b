// The header of a device-options record, the 36-byte part in front of the model option module's
// private block: its layout, the readers and writer of its items (the current layout and the two
// older ones still found in printer data) and the locator of the private block behind it. It
// sits below the configuration object so that the configuration object, the core and the model
// profile code read the record through the same table.
#pragma once

#include "plat/basetypes.h"

// Header of the current layout (format 512).
namespace dopt {
inline constexpr DWORD kHeaderSize = 36;
inline constexpr DWORD kSignatureAt = 0;        // item 257: (PDL id << 16) | 0x200
inline constexpr DWORD kModuleSignatureAt = 4;  // item 258
inline constexpr DWORD kWord8At = 8;            // item 259
inline constexpr DWORD kHeaderSizeAt = 12;      // item 260: offset of the module's part
inline constexpr DWORD kModuleSizeAt = 14;      // item 261
inline constexpr DWORD kWord16At = 16;          // item 262
inline constexpr DWORD kFlagsAt = 20;           // item 513; bit 1 is the lock button
inline constexpr DWORD kValuesAt = 24;          // items 514..519
inline constexpr DWORD kModeWordAt = 34;        // item 519
inline constexpr DWORD kLockButton = 0x2;
inline constexpr WORD kFormatCurrent = 512;
inline constexpr WORD kFormat256 = 256;
inline constexpr WORD kFormat28 = 28;
}  // namespace dopt

// Items of a record (257..262, 513..519).
enum DeviceOptionItem : DWORD {
  DOPT_Signature = 257,
  DOPT_ModuleSignature = 258,
  DOPT_HeaderSize = 260,
  DOPT_ModuleSize = 261,
  DOPT_Flags = 513,
  DOPT_ModeWord = 519,
};

// The model option module's private block of a record: at the offset the header's word 12
// gives. Null without a record.
BYTE* DOPT_PrivateBlockOfRecord(PVOID record);

// An item into out as 1, 2 or 4 bytes (the low bytes of the item's value).
BOOL DOPT_GetItem(const BYTE* record, DWORD item, void* out, DWORD width);
// An item of a current-layout record. The value is passed itself: a 32-bit argument cannot carry
// the address the item would otherwise be read from, so widths 0, 2 and 4 all take it as is.
BOOL DOPT_SetItem(BYTE* record, DWORD item, DWORD value, DWORD width);
