// The job-file interface (interface 5 of the service registry): for one device, the settings of
// the form-overlay feature (registration of a job into a job file, overlay selection, the
// overlay files by entry) and the operations on the job file. The PDL module is its user; the
// same object answers the private escapes 0x2106 to 0x2109.
//
// Job files live in the user's own job-file folder and are named by a bare name: every name the
// object takes (from the devmode, an escape or a caller) is checked to be one, and every path it
// opens is that folder and the name.
#pragma once

#include "contracts/services/job_file_interface.h"
#include "pdl/overlay/job_file_record.h"
#include "plat/basetypes.h"
#include "plat/ddi.h"

struct JobFileEntry {
  char name[kJobFileNameBytes];  // a bare job-file name, empty when the entry is free
  DWORD value;                   // 1 once the overlay was sent to the printer in this job
};

struct JobFileState {
  WORD kind;  // 0 none, 1 registration, 2 overlay mode; 2..256 as an application sets it
  DWORD registering;
  DWORD singleEntry;
  char name[kJobFileNameBytes];
  WORD savedKind;
  DWORD entryCount;
  BYTE* workArea;
  JobFileEntry* entries;
  // The job file this object created and has not finished: its handle, its full path, and the
  // output routing it replaced.
  HANDLE file;
  DWORD fileOpen;
  char createdPath[kJobFileNameBytes];
  DWORD savedOutputMode;
  HANDLE savedOutputFile;
  // The path the last space check found free: a file there at creation is another writer's,
  // made since, and is never replaced (empty: none).
  char checkedFreePath[kJobFileNameBytes];
};

// The registry's provider of interface 5.
BOOL JobFile_CreateInterface(PDEV* pdev, PVOID* ppObject);

void JobFile_Release(JobFileInterface* self);
BOOL JobFile_Init(JobFileInterface* self, DWORD entryCount, DWORD workAreaBytes);
PVOID JobFile_GetWorkArea(JobFileInterface* self);
WORD JobFile_GetKind(JobFileInterface* self);
BOOL JobFile_SetKind(JobFileInterface* self, WORD kind);
DWORD JobFile_GetSingleEntry(JobFileInterface* self);
BOOL JobFile_SetSingleEntry(JobFileInterface* self, DWORD value);
DWORD JobFile_GetRegistering(JobFileInterface* self);
BOOL JobFile_SetRegistering(JobFileInterface* self, DWORD value);
const char* JobFile_GetName(JobFileInterface* self);
BOOL JobFile_SetName(JobFileInterface* self, const char* name);
const char* JobFile_GetEntry(JobFileInterface* self, DWORD entry);
BOOL JobFile_SetEntryName(JobFileInterface* self, DWORD entry, const char* name);
DWORD JobFile_GetEntryValue(JobFileInterface* self, DWORD entry);
BOOL JobFile_SetEntryValue(JobFileInterface* self, DWORD entry, DWORD value);
BOOL JobFile_CopyFrom(JobFileInterface* self, JobFileInterface* source);
BOOL JobFile_BuildHeader(JobFileInterface* self, jobfile::Header* header);
DWORD JobFile_CheckSpace(JobFileInterface* self);
DWORD JobFile_CheckFile(JobFileInterface* self, DWORD entry);
BOOL JobFile_Reset(JobFileInterface* self);
BOOL JobFile_Query(JobFileInterface* self, PDEV* device, DWORD id, const void* in, DWORD inSize, void* out,
                   DWORD outSize, JobFileSelectionCallback callback);
DWORD JobFile_FinishHeader(JobFileInterface* self);
BOOL JobFile_CreateFile(JobFileInterface* self);
BOOL JobFile_SetOutputStatus(JobFileInterface* self, DWORD value);
DWORD JobFile_GetOutputStatus(JobFileInterface* self);
BOOL JobFile_SetOutputFailed(JobFileInterface* self, DWORD value);
DWORD JobFile_GetOutputFailed(JobFileInterface* self);
WORD JobFile_GetSavedKind(JobFileInterface* self);
BOOL JobFile_SetSavedKind(JobFileInterface* self, WORD kind);
