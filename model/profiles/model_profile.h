// The model profile of a device: its class lookup, construction, reset copy and release.
#pragma once

#include "contracts/model/model_ops_table.h"
#include "contracts/model/profile_tables.h"
#include "plat/basetypes.h"

struct PDEV;
struct PdlModuleState;

// Members of the PDL module state, in this order. A missing optional table is a null pointer
// with size 0; every size is a whole number of entries.
struct ModelProfile {
  ModelGeneralBlock* general;
  PaperSizeEntry* paperSizeMap;
  PaperSourceEntry* paperSourceMap;
  PrintableAreaRecord* printableAreaTable;
  FormEntry* formTable;  // ends with an all-zero entry
  MediaTypeEntry* mediaTypeMap;
  ModelOpsTable* ops;
  DWORD paperSizeMapSize;
  DWORD paperSourceMapSize;
  DWORD printableAreaTableSize;
  DWORD formTableSize;
  DWORD mediaTypeMapSize;
};

// Last error of an enable whose printer model id has no model class.
inline constexpr DWORD kErrorUnknownModel = 1797;  // ERROR_UNKNOWN_PRINTER_DRIVER

// Class of the last pair of the model id, 0 when none.
DWORD PRF_LookupModelClass(PDEV* device, DWORD modelId);

// Builds the profile of the device's model class into the PDL module state; 1 on success.
// A model id without a class sets the last error kErrorUnknownModel and writes an event-log line.
DWORD PRF_InitModelProfile(PDEV* device);

// The builder of one class (looked up by number); 0 when an allocation failed or no such class.
DWORD PRF_BuildProfile(PDEV* device, DWORD modelClass);

// Device reset: gives the new device copies of the old device's blocks from its own heap (all but
// the media-type map, which the new device keeps). 0 when an allocation failed; the new device
// then still holds a complete profile of its own.
BOOL PRF_CopyProfileOnReset(PDEV* oldDevice, PDEV* newDevice);

// Device disable: frees every block of the profile that is not null and clears it.
void PRF_FreeModelProfile(PDEV* device);
