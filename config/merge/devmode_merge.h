// Bringing a devmode from outside into a devmode of this printer: first the public fields (by
// dmFields and against the printer description), then each private block by its own rules,
// then the model option module's settings. Values the printer cannot use are replaced
// silently; the source devmode is never written.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;
struct PaperRecord;
struct PaperSourceRecord;

// Merges source into destination (both internal devmodes). The mode goes on to the module.
// FALSE without a printer description, or when the module refuses the result.
BOOL DM_MergeDevmode(ConfigObject* object, DWORD mode, const DEVMODEW* source, DEVMODEW* destination);

// Merges a devmode that has only a public part. sourceBytes: what the caller really holds
// (0: trust dmSize). FALSE for a public part longer than the 220 bytes of DEVMODEW.
BOOL DM_MergePublicOnly(ConfigObject* object, const DEVMODEW* source, DEVMODEW* destination, SIZE_T sourceBytes = 0);

// Block merges: the destination's block takes the source's, then the block's rules run.
// DM_MergeBlock20000 merges the page-setup block.
BOOL DM_MergeBlock20000(ConfigObject* object, const BYTE* source, DEVMODEW* destination);
void DM_MergeFixedBlock(ConfigObject* object, DWORD blockId, const BYTE* source, DEVMODEW* destination);

const PaperRecord* DM_FindPaperById(const ConfigObject* object, SHORT paperId);
// Keeps an id the source list holds (or a special id with bit 14 when allowed), else 7.
SHORT DM_CheckSourceId(SHORT id, const PaperSourceRecord* list, DWORD listBytes, BOOL specialAllowed);
