// The device options: how the installed printer is equipped, kept per printer in the printer
// data and independent of any job. A record is a 36-byte header owned by the library, then the
// model option module's private block, then the extension's part; every record the object
// holds has the object's device-option size.
#pragma once

#include "config/devmode/device_option_record.h"
#include "plat/basetypes.h"

struct ConfigObject;
struct PrinterDescription;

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
