// Devmodes stored outside the driver: the default devmode of the model's configuration file,
// and the settings profiles kept in the printer data (a 584-byte record of the user interface
// followed by an exported devmode, in chunks of 768 bytes).
#pragma once

#include "contracts/formats/config_file_format.h"
#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;

inline constexpr DWORD kProfileRecordBytes = CFF_PROFILE_RECORD_BYTES;
inline constexpr DWORD kProfileChunkBytes = 768;
inline constexpr DWORD kProfileMaxChunks = 99;
inline constexpr DWORD kStoredSettingsNameBytes = CFF_SETTINGS_NAME_BYTES;
// The smallest stored default devmode: public part, private header and the first offset words,
// in the wide form and in the ANSI form.
inline constexpr DWORD kStoredDevmodeMinimum = 340;
inline constexpr DWORD kStoredAnsiDevmodeMinimum = 230;  // the ANSI tag area's start

// Whether a stored devmode item of size bytes holds what its public part says it holds: a devmode
// that says it is longer than its item would send the import past the item.
BOOL DM_StoredDevmodeFitsItem(const BYTE* item, DWORD size);
// Fills buffer (the internal devmode size) from item 0x811 of the configuration file.
BOOL DM_LoadConfigFileDevmode(ConfigObject* object, DEVMODEW* buffer);
// The current profile's devmode of the printer data (heap, the exported size), or null.
DEVMODEW* DM_LoadCurrentProfile(ConfigObject* object);
// The named profile's devmode of the printer data (heap, the exported size), or null.
DEVMODEW* DM_LoadNamedProfile(ConfigObject* object, PCWSTR name);
// The chunks "<base>01", "<base>02", ... of dataSize bytes into a zero-filled heap block of
// bufferSize bytes; null when a chunk cannot be read.
BYTE* DM_ReadChunkedPrinterData(ConfigObject* object, PCWSTR base, DWORD bufferSize, DWORD dataSize);
// Stores a profile: "SIZE-<name>" and the chunks of "DATA-<name>" (the record, then the devmode
// of exportedBytes), and makes it the current profile ("PPCurPName").
BOOL DM_WriteProfile(ConfigObject* object, PCWSTR name, const BYTE* record, const BYTE* exported, DWORD exportedBytes);
