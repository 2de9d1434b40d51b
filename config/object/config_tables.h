// Functions of the configuration object shared between its source files: the method table
// templates, the caches it fills on first use, and the devmode work done on its behalf.
#pragma once

#include "contracts/config/devmode_items.h"
#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;
struct HostInterface;
struct PaperRecord;
struct PrinterDescription;

// Copies both method table templates into the object and sets their offset words.
void CFG_CopyTableTemplates(ConfigObject* object);

// The devmode's kind (DevmodeKind) with the description's PDL id as reference.
WORD CFG_ClassifyDevmode(ConfigObject* object, const DEVMODEW* devmode, WORD* charset, DWORD* convertFlag);
DWORD CFG_GetExportedDevmodeSize(ConfigObject* object);

// The printer description, acquired once; null when there is none.
PrinterDescription* CFG_GetDescriptionCached(ConfigObject* object);
WORD CFG_DescriptionPdlId(const PrinterDescription* description);

// Paper list (built on first use or on rebuild) and the paper key of a paper id.
PaperRecord* DM_GetPaperList(ConfigObject* object, DWORD rebuild);
WORD DM_PaperNameCrc(ConfigObject* object, const PaperRecord* record, SHORT paperId);
WORD DM_Crc16Arc(const BYTE* data, SIZE_T size);
PaperRecord* DM_BuildPaperList(HostInterface* host, DWORD* size);

// Default devmode of the object (a heap copy when wantCopy is not 0).
DEVMODEW* DM_BuildDefaultDevmode(ConfigObject* object, DWORD wantCopy, DWORD tryConfigFile);
DEVMODEW* DM_GetDefaultDevmode(ConfigObject* object, DWORD wantCopy);
BOOL DM_SetPublicDefaults(HostInterface* host, DEVMODEW* devmode);
BOOL DM_MergePublicFields(HostInterface* host, DEVMODEW* source, DEVMODEW* destination);

// Devmodes kept by the object: the default merged with the printer's own, and the current.
DEVMODEW* CFG_GetDefaultDevmodeCached(ConfigObject* object, DWORD copy);
DEVMODEW* CFG_GetCurrentDevmode(ConfigObject* object);

// A block of the devmode (or the object's default-filled cache block when the module flags ask
// for it); a property number is turned into its item code first.
BYTE* DM_FindBlock(ConfigObject* object, DEVMODEW* devmode, DWORD id);
inline BYTE* DM_FindBlock(ConfigObject* object, DEVMODEW* devmode, DevmodeBlock block) {
  return DM_FindBlock(object, devmode, DM_Id(block));
}
// Writes a property; with an object, a new paper id also renews its name checksum.
BOOL DM_SetProperty(ConfigObject* object, DEVMODEW* devmode, DWORD id, const void* value, DWORD size);

// Resource library and host application.
PCWSTR CFG_BuildResourceDllName(ConfigObject* object);
BOOL CFG_LoadResourceDll(ConfigObject* object);
void CFG_FreeResourceDll(ConfigObject* object);
PCWSTR CFG_GetHostModuleNameCached(ConfigObject* object);
DWORD CFG_GetHostFeatures(ConfigObject* object);
