// The device options: how the installed printer is equipped, kept per printer in the printer
// data and independent of any job. A record is a 36-byte header owned by the library, then the
// model option module's private block, then the extension's part; every record the object
// holds has the object's device-option size.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct PrinterDescription;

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

DWORD DOPT_MakeSignature(const PrinterDescription* description);

// The object's device-option data, built once; null without a printer description or memory.
BYTE* DOPT_GetData(ConfigObject* object);
// The stored record of the printer data: a zero-filled block of at least twice the device-option
// size (so that every item and the module's part of a short record can be read within it), its
// stored bytes in front. *size receives the stored bytes. Null when there is none.
BYTE* DOPT_ReadStored(ConfigObject* object, DWORD* size);
// Item 2066 of the configuration file, in a block like the one DOPT_ReadStored gives.
BYTE* DOPT_ReadConfigFile(ConfigObject* object, DWORD* size);
BOOL DOPT_InitDefault(ConfigObject* object, BYTE* record);
// Merges the per-user lock-button state into the record's flags.
void DOPT_ReadLockButton(ConfigObject* object, BYTE* record);
// Replaces the stored record by this one (the device-option size).
BOOL DOPT_Write(ConfigObject* object, const BYTE* record);

// An item into out as 1, 2 or 4 bytes (the low bytes of the item's value).
BOOL DOPT_GetItem(const BYTE* record, DWORD item, void* out, DWORD width);
// An item of a current-layout record. The value is passed itself: a 32-bit argument cannot carry
// the address the item would otherwise be read from, so widths 0, 2 and 4 all take it as is.
BOOL DOPT_SetItem(BYTE* record, DWORD item, DWORD value, DWORD width);
