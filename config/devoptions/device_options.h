// The device options: how the installed printer is equipped, kept per printer in the printer
// data and independent of any job. A record is a 36-byte header owned by the library, then the
// model option module's private block, then the extension's part; every record the object
// holds has the object's device-option size.
#pragma once

#include "config/devmode/device_option_record.h"
#include "plat/basetypes.h"

struct ConfigObject;
struct PrinterDescription;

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
